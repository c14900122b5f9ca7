// The colour settings dialog: a button and a swatch for each of the fourteen chosen colours,
// the two presets, OK and Cancel. Every change is live: the plot repaints at once; the opener
// saves the INI after OK and puts the table back after Cancel.
#pragma once

#include <array>

#include "platform/ctl/controls.h"

class TForm_ColorSet : public ctl::Form {
 public:
  TForm_ColorSet();

  ctl::Button Button_cl_A1{"Button_cl_A1"}, Button_cl_A2{"Button_cl_A2"},
      Button_cl_D1{"Button_cl_D1"}, Button_cl_D2{"Button_cl_D2"}, Button_cl_D3{"Button_cl_D3"},
      Button_cl_D4{"Button_cl_D4"}, Button_clBackground{"Button_clBackground"},
      Button_clBorder{"Button_clBorder"}, Button_clMarkers{"Button_clMarkers"},
      Button_clGrid{"Button_clGrid"}, Button_clGrid_Frame{"Button_clGrid_Frame"},
      Button_clTrig_Pos{"Button_clTrig_Pos"}, Button_clFFT{"Button_clFFT"},
      Button_Extra_Info{"Button_Extra_Info"};
  ctl::Panel Panel_cl_A1{"Panel_cl_A1"}, Panel_cl_A2{"Panel_cl_A2"}, Panel_cl_D1{"Panel_cl_D1"},
      Panel_cl_D2{"Panel_cl_D2"}, Panel_cl_D3{"Panel_cl_D3"}, Panel_cl_D4{"Panel_cl_D4"},
      Panel_clBackground{"Panel_clBackground"}, Panel_clBorder{"Panel_clBorder"},
      Panel_clMarkers{"Panel_clMarkers"}, Panel_clGrid{"Panel_clGrid"},
      Panel_clGrid_Frame{"Panel_clGrid_Frame"}, Panel_clTrig_Pos{"Panel_clTrig_Pos"},
      Panel_clFFT{"Panel_clFFT"}, Panel_clExtra_Info{"Panel_clExtra_Info"};
  ctl::Button Button_clDefault{"Button_clDefault"}, Button_clDefault2{"Button_clDefault2"},
      Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  // The colour the colour-choice dialog opens with: the one it last returned.
  int32_t ColorDialog1_Color = 0;

  void FormShow();
  void Button_clDefaultClick();
  void Button_clDefault2Click();
  // One of the fourteen colour buttons: `row` in the order of the stored colours.
  void Color_ButtonClick(int row);

  struct Row {
    ctl::Button* button;
    ctl::Panel* swatch;
  };
  std::array<Row, 14> Rows();
};

extern TForm_ColorSet* Form_ColorSet;

// Paints each swatch in its entry's colour.
void ColorSet_Show_Swatches(TForm_ColorSet& form);
