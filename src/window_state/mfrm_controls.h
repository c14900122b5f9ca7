// The main window's components as plain control-model objects: every menu, button, scroll bar,
// panel, label, timer and the plot control, with their captions, groups, shortcuts, design-time
// states and design geometry. TMFrm derives from this class and adds the handlers; every
// subsystem may read (and, on the GUI thread, set) the controls by their names.
#pragma once

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ctl/controls.h"

// Declares a component whose name is the member's own name.
#define MFRM_CONTROL(Type, Name) ctl::Type Name{#Name}

// Holds the main window's controls as direct members and makes them reachable in three ways: by
// member, by name string, and as ordered button or item arrays. The declaring macro turns the
// member's identifier into the control's name, so renaming a member also changes the string that
// Find_Control needs, and a caller still using the old string gets nullptr instead of a compile
// error. The private Build_ steps set up menus, panels and timers through the small helpers below
// them, which register controls in all_ and by_name_. Those two containers point into this same
// object, so a memberwise copy would refer to the source form's controls.
class TMFrm_Controls : public ctl::Form {
 public:
  // All control members already exist with their names when the constructor body starts, so the
  // body can link them in whatever order suits the layout. The part of the object belonging to
  // TMFrm does not exist yet at this point, so its handlers can be attached only after this
  // constructor has returned.
  TMFrm_Controls();

  // The window as designed: client area, the plot area and the two control panels.
  static constexpr int Design_Client_W = 730, Design_Client_H = 455;
  // The plot area leaves 730 - 566 = 164 units of width at the right edge for the scope panel and
  // 455 - 375 = 80 units of height at the bottom edge for the generator panel. Changing one of
  // these four numbers shifts that balance, so they have to be adjusted together.
  static constexpr int Design_Signal_W = 566, Design_Signal_H = 375;

  // Every component (menus, menu items and timers included), in construction order.
  const std::vector<ctl::Control*>& All_Controls() const { return all_; }
  // The component of that name, or nullptr.
  ctl::Control* Find_Control(std::string_view name) const;
  // Typed lookup for callers that hold a name only as text. T has to be a complete class type,
  // because the cast is checked at run time. The method is const yet hands out a modifiable
  // control, since the stored pointers are not const.
  template <class T>
  T* Find_As(std::string_view name) const {
    // An unknown name gives nullptr from Find_Control, and dynamic_cast passes a null pointer
    // through as null. A name that exists but belongs to another type also gives nullptr, for
    // example asking for a ctl::Timer under "Label_F". Callers therefore have to test the result
    // and cannot tell the two cases apart.
    return dynamic_cast<T*>(Find_Control(name));
  }

  // Ordered button lists: time/div from 1000 S down to 2 nS; V/div from 2 V down to 0.5 mV;
  // waveform Sin, Rect, Trian, Up_Trian, Dn_Trian; range in the order of their range codes
  // (10K_5S ... 50uS_Noise); generator mode Sweep, Pulse, Mod, AWG.
  std::array<ctl::Speed_Button*, 36> Time_Div_Buttons();
  // The position in the array stands for the scale step: index 0 is 2 V, 4 is 100 mV, 7 is 10 mV
  // and 11 is 0.5 mV. The array is returned by value, so reordering the result does not affect the
  // form, while the pointers in it still lead to the form's own buttons.
  std::array<ctl::Speed_Button*, 12> Volts_Div_Buttons_A1();
  // Same order as the A1 list, so one index means the same V/div on both channels and channel code
  // can be shared.
  std::array<ctl::Speed_Button*, 12> Volts_Div_Buttons_A2();
  std::array<ctl::Speed_Button*, 5> Waveform_Buttons();
  // The index is the range code itself: 0 is 10K_5S and 5 is 50uS_Noise. Inserting a button in the
  // middle would shift the codes of those after it.
  std::array<ctl::Speed_Button*, 6> Range_Buttons();
  std::array<ctl::Speed_Button*, 4> Mode_Buttons();
  // Probe items of a channel: x0.1, x1, x10, x20, x100, user probe 1, user probe 2.
  std::array<ctl::Menu_Item*, 7> Probe_Items_A1();
  // Matches the A1 list position by position, so index 2 is x10 on either channel, and 5 and 6 are
  // the two user probes.
  std::array<ctl::Menu_Item*, 7> Probe_Items_A2();

  // ---- Menus --------------------------------------------------------------------------------
  MFRM_CONTROL(Main_Menu, Main_Menu1);

  // File
  MFRM_CONTROL(Menu_Item, Menu_File);
  MFRM_CONTROL(Menu_Item, Menu_Open);
  MFRM_CONTROL(Menu_Item, Menu_Open_Settings);
  MFRM_CONTROL(Menu_Item, Menu_Open_Gen_Form);
  MFRM_CONTROL(Menu_Item, N_File_Save);
  MFRM_CONTROL(Menu_Item, Menu_Save_As);
  MFRM_CONTROL(Menu_Item, Menu_Save_Settings_As);
  MFRM_CONTROL(Menu_Item, Menu_Export);
  MFRM_CONTROL(Menu_Item, Menu_Image);
  MFRM_CONTROL(Menu_Item, Menu_Text);
  MFRM_CONTROL(Menu_Item, Menu_CSV);
  MFRM_CONTROL(Menu_Item, Menu_Sigrok);
  MFRM_CONTROL(Menu_Item, Menu_VCD);
  MFRM_CONTROL(Menu_Item, Menu_Touchstone);
  MFRM_CONTROL(Menu_Item, Menu_Row_Binary);
  MFRM_CONTROL(Menu_Item, Menu_EBin_A1);
  MFRM_CONTROL(Menu_Item, Menu_EBin_A2);
  MFRM_CONTROL(Menu_Item, Menu_EBin_D1);
  MFRM_CONTROL(Menu_Item, Menu_EBin_D2);
  MFRM_CONTROL(Menu_Item, Menu_EBin_D3);
  MFRM_CONTROL(Menu_Item, Menu_EBin_D4);
  MFRM_CONTROL(Menu_Item, N_File_Recorder);
  MFRM_CONTROL(Menu_Item, Menu_Recorder);
  MFRM_CONTROL(Menu_Item, N_File_Device);
  MFRM_CONTROL(Menu_Item, Menu_Device);
  MFRM_CONTROL(Menu_Item, Menu_Mk1);
  MFRM_CONTROL(Menu_Item, Menu_Mk2);
  MFRM_CONTROL(Menu_Item, Menu_Mk3);
  MFRM_CONTROL(Menu_Item, Menu_Mk4);
  // Separators are full Menu_Item members with names of their own, not anonymous lines. That is
  // what allows one to be hidden together with the items it sets apart, so no stray line remains
  // in the menu.
  MFRM_CONTROL(Menu_Item, N_Device_Analysers);  // shown with the two analyser models
  MFRM_CONTROL(Menu_Item, Menu_Vynard);
  MFRM_CONTROL(Menu_Item, Menu_Vynard_M);
  MFRM_CONTROL(Menu_Item, Menu_Max_WPS);
  MFRM_CONTROL(Menu_Item, Menu_WPS_8);
  MFRM_CONTROL(Menu_Item, Menu_WPS_15);
  MFRM_CONTROL(Menu_Item, Menu_WPS_24);
  MFRM_CONTROL(Menu_Item, Menu_WPS_40);
  MFRM_CONTROL(Menu_Item, Menu_WPS_NO_LIM);
  MFRM_CONTROL(Menu_Item, Menu_Low_V_Div);
  MFRM_CONTROL(Menu_Item, N24);  // shown with Menu_Debug
  MFRM_CONTROL(Menu_Item, Menu_Debug);
  MFRM_CONTROL(Menu_Item, N_File_Exit);
  MFRM_CONTROL(Menu_Item, Menu_Exit);

  // Options
  MFRM_CONTROL(Menu_Item, Menu_Options);
  MFRM_CONTROL(Menu_Item, Menu_Trigger);
  MFRM_CONTROL(Menu_Item, Menu_GeneratorSet);
  MFRM_CONTROL(Menu_Item, Menu_ASet);
  MFRM_CONTROL(Menu_Item, N_Options_Probes);
  MFRM_CONTROL(Menu_Item, Menu_Probe_A1);
  // The names drop the decimal point, which an identifier cannot contain: x01 is the factor 0.1,
  // while x1 on the next line is 1. Mixing them up gives a tenfold error.
  MFRM_CONTROL(Menu_Item, Menu_A1_x01);
  MFRM_CONTROL(Menu_Item, Menu_A1_x1);
  MFRM_CONTROL(Menu_Item, Menu_A1_x10);
  MFRM_CONTROL(Menu_Item, Menu_A1_x20);
  MFRM_CONTROL(Menu_Item, Menu_A1_x100);
  MFRM_CONTROL(Menu_Item, Menu_A1_Probe_1);
  MFRM_CONTROL(Menu_Item, Menu_A1_Probe_2);
  MFRM_CONTROL(Menu_Item, Menu_Probe_A2);
  MFRM_CONTROL(Menu_Item, Menu_A2_x01);
  MFRM_CONTROL(Menu_Item, Menu_A2_x1);
  MFRM_CONTROL(Menu_Item, Menu_A2_x10);
  MFRM_CONTROL(Menu_Item, Menu_A2_x20);
  MFRM_CONTROL(Menu_Item, Menu_A2_x100);
  MFRM_CONTROL(Menu_Item, Menu_A2_Probe_1);
  MFRM_CONTROL(Menu_Item, Menu_A2_Probe_2);
  MFRM_CONTROL(Menu_Item, Menu_Sampling);
  MFRM_CONTROL(Menu_Item, Menu_SmplPeakDet);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_Hi_Res);
  MFRM_CONTROL(Menu_Item, N_Sampling_Length);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_2000);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_5000);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_10000);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_20000);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_Max);
  MFRM_CONTROL(Menu_Item, Menu_FreqMeter);
  MFRM_CONTROL(Menu_Item, Menu_FM_Off);
  MFRM_CONTROL(Menu_Item, Menu_FM_Freq);
  MFRM_CONTROL(Menu_Item, Menu_FM_Period);
  MFRM_CONTROL(Menu_Item, N_FM_Source);
  MFRM_CONTROL(Menu_Item, Menu_FM_A1);
  MFRM_CONTROL(Menu_Item, Menu_FM_A2);
  MFRM_CONTROL(Menu_Item, Menu_FM_D1);
  MFRM_CONTROL(Menu_Item, Menu_FM_D2);
  MFRM_CONTROL(Menu_Item, Menu_FM_D3);
  MFRM_CONTROL(Menu_Item, Menu_FM_D4);
  MFRM_CONTROL(Menu_Item, Menu_FM_D34);
  MFRM_CONTROL(Menu_Item, Menu_FM_TRIG);
  MFRM_CONTROL(Menu_Item, N_FM_Reset);
  MFRM_CONTROL(Menu_Item, Menu_FM_RST);
  MFRM_CONTROL(Menu_Item, N_Options_Calibration);
  MFRM_CONTROL(Menu_Item, Menu_Freq_Calibration);
  MFRM_CONTROL(Menu_Item, Menu_ZeroCalibration);
  MFRM_CONTROL(Menu_Item, Menu_SystemCalibration);
  MFRM_CONTROL(Menu_Item, N_Options_Colors);
  MFRM_CONTROL(Menu_Item, Menu_Colors);
  // Lookup goes by member name and not by caption, so showing the captions in another language
  // leaves Find_Control and Find_As working with the same strings.
  MFRM_CONTROL(Menu_Item, Menu_Language);
  MFRM_CONTROL(Menu_Item, Menu_Russian);
  MFRM_CONTROL(Menu_Item, Menu_English);
  MFRM_CONTROL(Menu_Item, N_Options_Remote);
  MFRM_CONTROL(Menu_Item, Menu_Remote);  // remote control (SCPI), checked while it listens

  // View
  MFRM_CONTROL(Menu_Item, Menu_View);
  // Differs from its neighbour Menu_View only by the trailing underscore. Lookup compares whole
  // names, so "Menu_View" and "Menu_View_" reach two different items, and losing the underscore
  // compiles without complaint but addresses the wrong one.
  MFRM_CONTROL(Menu_Item, Menu_View_);  // "Display": cursors, channels and readouts
  MFRM_CONTROL(Menu_Item, Menu_Markers_1);
  MFRM_CONTROL(Menu_Item, Menu_Markers_2);
  MFRM_CONTROL(Menu_Item, N_View_Channels);
  MFRM_CONTROL(Menu_Item, Menu_CH_A1);
  MFRM_CONTROL(Menu_Item, Menu_CH_A2);
  MFRM_CONTROL(Menu_Item, Menu_CH_GEN);
  MFRM_CONTROL(Menu_Item, N_CH_GEN);  // shown with Menu_CH_GEN
  MFRM_CONTROL(Menu_Item, Menu_CH_D1);
  MFRM_CONTROL(Menu_Item, Menu_CH_D2);
  MFRM_CONTROL(Menu_Item, Menu_CH_D3);
  MFRM_CONTROL(Menu_Item, Menu_CH_D4);
  MFRM_CONTROL(Menu_Item, N_View_Readouts);
  MFRM_CONTROL(Menu_Item, Menu_Measure);
  MFRM_CONTROL(Menu_Item, Menu_Grid);
  MFRM_CONTROL(Menu_Item, Menu_TrigPosL);
  MFRM_CONTROL(Menu_Item, Menu_Smpl_Info);
  MFRM_CONTROL(Menu_Item, Menu_Extra_Info);
  MFRM_CONTROL(Menu_Item, Menu_USB_Stat);
  MFRM_CONTROL(Menu_Item, Menu_ETS_Stat);
  MFRM_CONTROL(Menu_Item, Menu_Trig_T);
  MFRM_CONTROL(Menu_Item, N_View_BG);
  MFRM_CONTROL(Menu_Item, Menu_BG_View);
  MFRM_CONTROL(Menu_Item, Menu_BG_Do);
  MFRM_CONTROL(Menu_Item, Menu_BG_Clr);
  MFRM_CONTROL(Menu_Item, N_View_Draw);
  MFRM_CONTROL(Menu_Item, Menu_DrawMode);
  MFRM_CONTROL(Menu_Item, Menu_Persistence);
  MFRM_CONTROL(Menu_Item, N_Draw_Mode);
  MFRM_CONTROL(Menu_Item, Menu_Dots);
  MFRM_CONTROL(Menu_Item, Menu_Vectors);
  MFRM_CONTROL(Menu_Item, Menu_Sinxx);
  MFRM_CONTROL(Menu_Item, Menu_Lenta);
  MFRM_CONTROL(Menu_Item, N_View_Window);
  MFRM_CONTROL(Menu_Item, Menu_Gen_View);
  MFRM_CONTROL(Menu_Item, Menu_Compact);
  MFRM_CONTROL(Menu_Item, Menu_On_Top);

  // Tools. The N_Tools_* separators before LC meter, network analyser, antenna analyser and
  // zoom belong to the generator items: they are shown and hidden with them.
  MFRM_CONTROL(Menu_Item, Menu_Tools);
  MFRM_CONTROL(Menu_Item, Menu_SerialDecoders);
  MFRM_CONTROL(Menu_Item, N_Tools_LC);
  MFRM_CONTROL(Menu_Item, Menu_LCMeter);
  MFRM_CONTROL(Menu_Item, N_Tools_FFT);
  MFRM_CONTROL(Menu_Item, Menu_FFT_A1);
  MFRM_CONTROL(Menu_Item, Menu_FFT_A2);
  MFRM_CONTROL(Menu_Item, Menu_FFTSet);
  MFRM_CONTROL(Menu_Item, N_Tools_NA);
  MFRM_CONTROL(Menu_Item, Menu_NA);
  MFRM_CONTROL(Menu_Item, Menu_NA_Settings);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range);
  // The suffixes of the range items count from 0, so the six items here end at 5. The antenna
  // analyser's range items below follow the same scheme.
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range0);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range1);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range2);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range3);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range4);
  MFRM_CONTROL(Menu_Item, Menu_NA_Amp_Range5);
  MFRM_CONTROL(Menu_Item, N_NA_Graphs);
  MFRM_CONTROL(Menu_Item, Menu_NA_Ampl);
  MFRM_CONTROL(Menu_Item, Menu_NA_Phase);
  MFRM_CONTROL(Menu_Item, N_NA_Clbr);
  MFRM_CONTROL(Menu_Item, Menu_NA_Clbr);
  MFRM_CONTROL(Menu_Item, N_Tools_AA);
  MFRM_CONTROL(Menu_Item, Menu_AA);
  MFRM_CONTROL(Menu_Item, Menu_AA_Settings);
  MFRM_CONTROL(Menu_Item, Menu_AA_R0);
  MFRM_CONTROL(Menu_Item, Menu_AA_R25);
  MFRM_CONTROL(Menu_Item, Menu_AA_R50);
  MFRM_CONTROL(Menu_Item, Menu_AA_R75);
  MFRM_CONTROL(Menu_Item, Menu_AA_R100);
  MFRM_CONTROL(Menu_Item, Menu_AA_RVar);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range0);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range1);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range2);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range3);
  MFRM_CONTROL(Menu_Item, Menu_AA_SWR_Range4);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range0);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range1);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range2);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range3);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range4);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range5);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range6);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range7);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range8);
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range9);
  // The eleventh choice, since counting starts at 0, and the only range item with a two-digit
  // suffix. Code that takes just the last character of the name as the index would read 0 here,
  // and sorting by name would put it between 1 and 2.
  MFRM_CONTROL(Menu_Item, Menu_AA_Imp_Range10);
  MFRM_CONTROL(Menu_Item, Menu_AA_Q_Range);
  MFRM_CONTROL(Menu_Item, Menu_AA_Q_Range0);
  MFRM_CONTROL(Menu_Item, Menu_AA_Q_Range1);
  MFRM_CONTROL(Menu_Item, Menu_AA_Q_Range2);
  MFRM_CONTROL(Menu_Item, N_AA_Graphs);
  MFRM_CONTROL(Menu_Item, Menu_AA_Graph_1);
  MFRM_CONTROL(Menu_Item, Menu_AA_G1_Off);
  MFRM_CONTROL(Menu_Item, Menu_AA_G1_SWR);
  MFRM_CONTROL(Menu_Item, Menu_AA_G1_RL);
  MFRM_CONTROL(Menu_Item, Menu_AA_G1_Q);
  // Graphs 2 and 3 offer the same seven choices in the same order, Off, Rs, Xs, Z, Ph, Rp and Xp,
  // unlike graph 1 with its four. Keeping the two lists parallel lets one index select the same
  // quantity for either graph.
  MFRM_CONTROL(Menu_Item, Menu_AA_Graph_2);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Off);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Rs);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Xs);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Z);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Ph);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Rp);
  MFRM_CONTROL(Menu_Item, Menu_AA_G2_Xp);
  MFRM_CONTROL(Menu_Item, Menu_AA_Graph_3);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Off);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Rs);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Xs);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Z);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Ph);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Rp);
  MFRM_CONTROL(Menu_Item, Menu_AA_G3_Xp);
  MFRM_CONTROL(Menu_Item, N_AA_Smith);
  MFRM_CONTROL(Menu_Item, Menu_Smith_Chart);
  MFRM_CONTROL(Menu_Item, N_AA_Clbr);
  MFRM_CONTROL(Menu_Item, Menu_AA_Clbr);
  MFRM_CONTROL(Menu_Item, N_Tools_Zoom);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom_1);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom_2);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom_5);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom_10);
  MFRM_CONTROL(Menu_Item, Menu_IQ_Zoom_20);

  // Help
  MFRM_CONTROL(Menu_Item, Menu_Help);
  MFRM_CONTROL(Menu_Item, Menu_Help_Contents);
  MFRM_CONTROL(Menu_Item, N_Help_About);
  MFRM_CONTROL(Menu_Item, Menu_About);

  // The antenna analyser's popups on the plot: graph 1 (left) and the pair of graphs 2 and 3
  // (right).
  MFRM_CONTROL(Popup_Menu, PopupMenu_AA_Left);
  // These popup items are objects separate from the Menu_AA_G1_ items, though they offer the same
  // four choices. Checking one does not by itself check the other, so a change of graph 1 has two
  // sets of marks to keep in step.
  MFRM_CONTROL(Menu_Item, Menu_AAL_Off);
  MFRM_CONTROL(Menu_Item, Menu_AAL_SWR);
  MFRM_CONTROL(Menu_Item, Menu_AAL_RL);
  MFRM_CONTROL(Menu_Item, Menu_AAL_Q);
  MFRM_CONTROL(Popup_Menu, PopupMenu_AA_Right);
  // One item here covers graphs 2 and 3 as a pair. The main menu lists seven choices for each
  // graph, 7 x 7 = 49 combinations, while this popup names only five. A pair such as Rs with Ph
  // has no matching item, so code that marks the current choice must cope with finding none.
  MFRM_CONTROL(Menu_Item, Menu_AAR_Off);
  MFRM_CONTROL(Menu_Item, Menu_AAR_Rs_Xs);
  MFRM_CONTROL(Menu_Item, Menu_AAR_Z_PhZ);
  MFRM_CONTROL(Menu_Item, Menu_AAR_Z_Xs);
  MFRM_CONTROL(Menu_Item, Menu_AAR_Rp_Xp);

  // ---- Signal panel: the plot ---------------------------------------------------------------
  MFRM_CONTROL(Panel, Panel_Signal);
  MFRM_CONTROL(Image, Image_M);

  // ---- Scope control panel (right edge) -----------------------------------------------------
  MFRM_CONTROL(Panel, Panel_Scope_Ctrl);
  MFRM_CONTROL(Speed_Button, SpeedButton_Run);
  MFRM_CONTROL(Speed_Button, SpeedButton_Sngl);
  MFRM_CONTROL(Scroll_Bar, ScrollBar_X_POS);
  MFRM_CONTROL(Panel, Panel_Color_TD);
  MFRM_CONTROL(Label, Label_TimeDiv);
  MFRM_CONTROL(Speed_Button, SpeedButton_Strobo);

  // The 36 buttons follow a 1-2-5 sequence with three steps to a decade, so in Time_Div_Buttons
  // the powers of ten fall on multiples of three: 1000 S at index 0, 1 S at 9, 1 mS at 18 and 1 uS
  // at 27. The last, 2 nS, is at 35. A button added or removed here changes the array size and the
  // later indexes.
  MFRM_CONTROL(Speed_Button, SpeedButton_1000S);
  MFRM_CONTROL(Speed_Button, SpeedButton_500S);
  MFRM_CONTROL(Speed_Button, SpeedButton_200S);
  MFRM_CONTROL(Speed_Button, SpeedButton_100S);
  MFRM_CONTROL(Speed_Button, SpeedButton_50S);
  MFRM_CONTROL(Speed_Button, SpeedButton_20S);
  MFRM_CONTROL(Speed_Button, SpeedButton_10S);
  MFRM_CONTROL(Speed_Button, SpeedButton_5S);
  MFRM_CONTROL(Speed_Button, SpeedButton_2S);
  MFRM_CONTROL(Speed_Button, SpeedButton_1S);
  MFRM_CONTROL(Speed_Button, SpeedButton_500mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_200mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_100mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_50mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_20mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_10mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_5mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_2mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_1mS);
  // The leading zero marks a lost decimal point: 05mS is 0.5 mS, which is why it stands between
  // 1mS and 50uS. SpeedButton_5mS is a different button, ten times slower. The 05uS, 02uS and 01uS
  // names work the same way.
  MFRM_CONTROL(Speed_Button, SpeedButton_05mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_02mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_01mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_50uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_20uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_10uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_5uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_2uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_1uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_05uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_02uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_01uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_50nS);
  MFRM_CONTROL(Speed_Button, SpeedButton_20nS);
  MFRM_CONTROL(Speed_Button, SpeedButton_10nS);
  MFRM_CONTROL(Speed_Button, SpeedButton_5nS);
  MFRM_CONTROL(Speed_Button, SpeedButton_2nS);

  // The block for A1 and the one for A2 below hold the same sixteen controls in the same order,
  // with only the suffix changed. Build_Volts_Div_Block takes a channel number so that one routine
  // can serve both, which means a control added to one block needs its twin in the other.
  MFRM_CONTROL(Panel, Panel_Color_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_VoltsDiv_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_BW_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_AC_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_2V_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_1V_A1);
  // Read as 0.5 V, and the next as 0.2 V. At the fine end 05mV is 0.5 mV, not to be confused with
  // 5mV three places before it.
  MFRM_CONTROL(Speed_Button, SpeedButton_05V_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_02V_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_100mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_50mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_20mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_10mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_5mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_2mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_1mV_A1);
  MFRM_CONTROL(Speed_Button, SpeedButton_05mV_A1);

  MFRM_CONTROL(Panel, Panel_Color_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_VoltsDiv_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_BW_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_AC_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_2V_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_1V_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_05V_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_02V_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_100mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_50mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_20mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_10mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_5mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_2mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_1mV_A2);
  MFRM_CONTROL(Speed_Button, SpeedButton_05mV_A2);

  MFRM_CONTROL(Speed_Button, SpeedButton_Trig);
  MFRM_CONTROL(Speed_Button, SpeedButton_Trig_On);
  MFRM_CONTROL(Panel, Panel_Color_Trig);
  MFRM_CONTROL(Combo_Box, ComboBox_Trig_Src);
  MFRM_CONTROL(Speed_Button, SpeedButton_TrigEdge);
  MFRM_CONTROL(Speed_Button, SpeedButton_Auto);
  MFRM_CONTROL(Speed_Button, SpeedButton_TPLUS);

  // ---- Generator panel (bottom edge) --------------------------------------------------------
  MFRM_CONTROL(Panel, Panel_Gen_Ctrl);
  MFRM_CONTROL(Speed_Button, SpeedButton_GenOn);
  MFRM_CONTROL(Speed_Button, SpeedButton_Sweep);
  MFRM_CONTROL(Speed_Button, SpeedButton_Pulse);
  MFRM_CONTROL(Speed_Button, SpeedButton_Mod);
  MFRM_CONTROL(Speed_Button, SpeedButton_AWG);
  MFRM_CONTROL(Speed_Button, SpeedButton_Sin);
  MFRM_CONTROL(Speed_Button, SpeedButton_Rect);
  MFRM_CONTROL(Speed_Button, SpeedButton_Trian);
  MFRM_CONTROL(Speed_Button, SpeedButton_Up_Trian);
  MFRM_CONTROL(Speed_Button, SpeedButton_Dn_Trian);
  // Each name joins two scales that move in opposite directions: from one button to the next the
  // first figure grows tenfold, 10K to 100K, while the second shrinks tenfold, 5S to 500mS. The
  // last button continues the second scale down to 50uS, but has Noise in place of a first figure.
  MFRM_CONTROL(Speed_Button, SpeedButton_10K_5S);
  MFRM_CONTROL(Speed_Button, SpeedButton_100K_500mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_1M_50mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_10M_5mS);
  MFRM_CONTROL(Speed_Button, SpeedButton_100M_500uS);
  MFRM_CONTROL(Speed_Button, SpeedButton_50uS_Noise);
  MFRM_CONTROL(Combo_Box, ComboBox_AWG);
  MFRM_CONTROL(Panel, Panel_AWG_Run);
  MFRM_CONTROL(Speed_Button, SpeedButton_AWG_Run);
  MFRM_CONTROL(Scroll_Bar, ScrollBar_TF_1);
  MFRM_CONTROL(Scroll_Bar, ScrollBar_TF_0);
  MFRM_CONTROL(Scroll_Bar, ScrollBar_Amplitude);
  // A different panel from Panel_Gen_Ctrl, so both the full name and the member have to be checked
  // when one of them is shown, hidden or resized.
  MFRM_CONTROL(Panel, Panel_Gen);
  MFRM_CONTROL(Label, Label_F);
  MFRM_CONTROL(Label, Label_Pulse);
  MFRM_CONTROL(Label, Label_V);
  MFRM_CONTROL(Label, Label_Mod);
  MFRM_CONTROL(Label, Label_Vrms);

  // ---- Timers -------------------------------------------------------------------------------
  MFRM_CONTROL(Timer, Timer1);  // 1 s supervisor
  // At 50 ms this timer is due 20 times for each 1 s period of Timer1, so work added to its
  // handler costs far more than the same work in the supervisor.
  MFRM_CONTROL(Timer, Timer2);  // 50 ms persistence fade

 private:
  // The Build_ steps take no control arguments, apart from the channel number of one, because they
  // work directly on the members. A new control needs both its declaration above and a place in
  // one of these steps, or it will exist without being registered, and lookup by name will not
  // find it.
  void Build_File_Menu();
  void Build_Options_Menu();
  void Build_View_Menu();
  void Build_Tools_Menu();
  void Build_Analyser_Menus();
  void Build_Help_And_Popups();
  void Build_Signal_Panel();
  void Build_Scope_Panel();
  void Build_Time_Div_Grid();
  void Build_Volts_Div_Block(int channel);
  void Build_Trigger_Controls();
  void Build_Gen_Panel();
  void Build_Gen_Labels();
  void Build_Timers();

  // Registration and placement helpers; each registers the control once.
  void Register(ctl::Control& c);
  // Leaving out key passes a default-constructed shortcut. Since the helper registers the item
  // itself, do not also call Register for it.
  void Item(ctl::Menu_Item& parent, ctl::Menu_Item& item, const char* caption,
            ctl::Shortcut key = {});
  void Separator(ctl::Menu_Item& parent, ctl::Menu_Item& item);
  // The group number lets one parent hold several independent sets of choices, which is why it is
  // passed separately from the parent. The list's backing array lasts only for the duration of the
  // call, so the items must be used at once and the list itself not kept.
  void Radio_Group(ctl::Menu_Item& parent, int group,
                   std::initializer_list<std::pair<ctl::Menu_Item*, const char*>> items,
                   ctl::Menu_Item* checked);
  // For controls with a position and size. The empty default caption suits those without text,
  // such as scroll bars and colour panels.
  void Place(ctl::Control& c, ctl::Container& parent, int left, int top, int width, int height,
             const char* caption = "");
  // With allow_all_up set, the group may have no button down; otherwise one choice stays selected.
  // Like Radio_Group, it receives a temporary list that must not be stored.
  void Button_Group(std::initializer_list<ctl::Speed_Button*> buttons, int group,
                    bool allow_all_up);

  // Non-owning pointers to the members above. Being declared after the controls, this vector is
  // created after them and destroyed before them, so its entries do not outlive their targets
  // during teardown. Keep it below the controls.
  std::vector<ctl::Control*> all_;
  // The keys are views that do not own their characters, so the text behind each one must stay
  // alive and unchanged as long as the map does. Inserting a key made from a temporary string
  // would leave a dangling view and break later lookups.
  std::unordered_map<std::string_view, ctl::Control*> by_name_;
};

#undef MFRM_CONTROL
