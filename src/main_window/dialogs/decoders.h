// The serial decoders dialog: the decoder's type, line sources and inversions, baud rate,
// parity, data and stop bits, bit order and display format, and a listing of the words decoded
// from the frame on show. Every change is live (the next drawn frame decodes with it); the
// opener restores the settings on Cancel.
#pragma once

#include <string>
#include <vector>

#include "platform/ctl/controls.h"

class TForm_S_Decoders : public ctl::Form {
 public:
  TForm_S_Decoders();

  ctl::Label Label_Decoder{"Label_Decoder"}, Label_Baud_Rate{"Label_Baud_Rate"},
      Label_PRTY{"Label_PRTY"}, Label_Data_Bits{"Label_Data_Bits"},
      Label_Stop_Bits{"Label_Stop_Bits"}, Label_RXD{"Label_RXD"}, Label_TXD{"Label_TXD"},
      Label_CLK{"Label_CLK"}, Label_CS{"Label_CS"}, Label_Display{"Label_Display"};
  ctl::Combo_Box ComboBox_Decoder{"ComboBox_Decoder"}, ComboBox_PRTY{"ComboBox_PRTY"},
      ComboBox_RXD{"ComboBox_RXD"}, ComboBox_TXD{"ComboBox_TXD"}, ComboBox_CLK{"ComboBox_CLK"},
      ComboBox_CS{"ComboBox_CS"}, ComboBox_Display{"ComboBox_Display"};
  ctl::Edit Edit_Baud_Rate{"Edit_Baud_Rate"}, Edit_Data_Bits{"Edit_Data_Bits"},
      Edit_Stop_Bits{"Edit_Stop_Bits"};
  ctl::Radio_Group RadioGroup_MSB_First{"RadioGroup_MSB_First"};
  ctl::Check_Box CheckBox_RXD_Inv{"CheckBox_RXD_Inv"}, CheckBox_TXD_Inv{"CheckBox_TXD_Inv"},
      CheckBox_CLK_Inv{"CheckBox_CLK_Inv"}, CheckBox_CS_Inv{"CheckBox_CS_Inv"};
  ctl::Memo Memo_Decoders{"Memo_Decoders"};
  ctl::Button Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  void FormShow();

  // Set while the dialog loads its own controls: every change handler does nothing then.
  bool Loading = false;
};

// RS232 chosen: its settings and the RXD/TXD lines enabled; off: all lines disabled and the
// listing cleared.
void Decoders_Relabel(TForm_S_Decoders& form);
// The listing of the decoded words (Decoders_Show_Data writes it into Memo_Decoders when it
// differs from what is shown).
std::vector<std::string> Decoders_Listing();

// The dialog (created once at start-up) and the refresh of its listing of the words decoded
// from the frame on show: the frame painter calls it after decoding, also while the dialog is
// hidden.
extern TForm_S_Decoders* Form_S_Decoders;
void Decoders_Show_Data(TForm_S_Decoders& form);
// The frame painter's hook after it decoded the frame on show: refreshes the listing of the
// dialog when it exists, also while it is hidden.
void Refresh_Decoder_Listing();
