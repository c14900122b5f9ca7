#include "window_state/mfrm_controls.h"

namespace {

using ctl::Anchor_Bottom;
using ctl::Anchor_Left;
using ctl::Anchor_Right;
using ctl::Anchor_Top;

// Speed-button groups. Buttons of one group share a parent; every index is used once.
enum Button_Group_Index : int {
  G_Time_Div = 1, G_Volts_A1, G_Volts_A2, G_Run, G_BW_A1, G_AC_A1, G_BW_A2, G_AC_A2, G_Strobo,
  G_Trig_On, G_Trig_Edge, G_Auto, G_TPlus, G_Waveform, G_Range, G_Gen_Mode, G_Gen_On
};

// Radio groups of the menus.
enum Menu_Group_Index : int {
  M_Model = 1, M_WPS, M_Probe_A1, M_Probe_A2, M_Length, M_FM_Mode, M_FM_Source, M_Language,
  M_Draw, M_NA_Amp, M_AA_R0, M_AA_SWR, M_AA_Imp, M_AA_Q, M_AA_G1, M_AA_G2, M_AA_G3, M_IQ_Zoom,
  M_Popup_Left, M_Popup_Right
};

constexpr ctl::Shortcut Key(int key) { return ctl::Shortcut{key, 0}; }

// ---- Design geometry ----------------------------------------------------------------------
// Scope control panel: one column of controls 155 px wide, 4 px from the panel's left edge.
constexpr int Scope_W = TMFrm_Controls::Design_Client_W - TMFrm_Controls::Design_Signal_W;
constexpr int Col_Left = 4;
// Time/div grid: 3 columns of 51 px at a pitch of 52, rows of 15 px. The V/div grids use the
// same pitch with 3 columns (0.5 V steps) and a pitch of 39 with 4 columns (low V/div), so both
// grids span the same 155 px.
constexpr int Time_W = 51, Time_H = 15, Time_Top = 67;
constexpr int Pitch3 = Time_W + 1, Pitch4 = 39;
// V/div blocks: a header row of Volts_H above three rows of Volts_H.
constexpr int Volts_H = 18;
constexpr int A1_Buttons_Top = 269, A2_Buttons_Top = 345;
// Trigger rows, held at the panel's bottom edge.
constexpr int Trig_Row1 = 404, Trig_Row2 = 428, Trig_H = 21;
// Generator panel.
constexpr int Gen_H = TMFrm_Controls::Design_Client_H - TMFrm_Controls::Design_Signal_H;

constexpr const char* Time_Div_Captions[36] = {
  "1000 S", "500 S", "200 S", "100 S", "50 S", "20 S", "10 S", "5 S", "2 S", "1 S",
  "0.5 S", "0.2 S", "0.1 S", "50 mS", "20 mS", "10 mS", "5 mS", "2 mS", "1 mS",
  "0.5 mS", "0.2 mS", "0.1 mS", "50 uS", "20 uS", "10 uS", "5 uS", "2 uS", "1 uS",
  "0.5 uS", "0.2 uS", "0.1 uS", "50 nS", "20 nS", "10 nS", "5 nS", "2 nS"};

constexpr const char* Volts_Div_Captions[12] = {
  "2 V", "1 V", "0.5 V", "0.2 V", "0.1 V", "50 mV", "20 mV", "10 mV", "5 mV",
  "2 mV", "1 mV", "0.5 mV"};

}  // namespace

TMFrm_Controls::TMFrm_Controls() : ctl::Form("MFrm") {
  Set_Caption("Korvix");
  Key_Preview = true;  // the form sees every key before the focused control
  Set_Client_Size(Design_Client_W, Design_Client_H);
  Menu = &Main_Menu1;
  Register(Main_Menu1);
  Build_File_Menu();
  Build_Options_Menu();
  Build_View_Menu();
  Build_Tools_Menu();
  Build_Help_And_Popups();
  Build_Signal_Panel();
  Build_Scope_Panel();
  Build_Gen_Panel();
  Build_Timers();
}

// ---------------------------------------------------------------------------------------------
// Lookup

void TMFrm_Controls::Register(ctl::Control& c) {
  if (by_name_.emplace(c.Name(), &c).second) all_.push_back(&c);
}

ctl::Control* TMFrm_Controls::Find_Control(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Building helpers

void TMFrm_Controls::Item(ctl::Menu_Item& parent, ctl::Menu_Item& item, const char* caption,
                          ctl::Shortcut key) {
  item.Set_Caption(caption);
  item.Short_Cut = key;
  parent.Add(item);
  Register(item);
}

void TMFrm_Controls::Separator(ctl::Menu_Item& parent, ctl::Menu_Item& item) {
  Item(parent, item, "-");
}

void TMFrm_Controls::Radio_Group(
    ctl::Menu_Item& parent, int group,
    std::initializer_list<std::pair<ctl::Menu_Item*, const char*>> items,
    ctl::Menu_Item* checked) {
  for (const auto& [item, caption] : items) {
    item->Radio_Item = true;
    item->Group_Index = group;
    Item(parent, *item, caption);
  }
  if (checked) checked->Set_Checked(true);
}

void TMFrm_Controls::Place(ctl::Control& c, ctl::Container& parent, int left, int top, int width,
                           int height, const char* caption) {
  c.Set_Parent(&parent);
  c.Set_Bounds(left, top, width, height);
  c.Set_Caption(caption);
  Register(c);
}

void TMFrm_Controls::Button_Group(std::initializer_list<ctl::Speed_Button*> buttons, int group,
                                  bool allow_all_up) {
  for (ctl::Speed_Button* b : buttons) {
    b->Set_Group_Index(group);
    b->Set_Allow_All_Up(allow_all_up);
  }
}

// ---------------------------------------------------------------------------------------------
// Ordered lists

std::array<ctl::Speed_Button*, 36> TMFrm_Controls::Time_Div_Buttons() {
  return {&SpeedButton_1000S, &SpeedButton_500S,  &SpeedButton_200S,  &SpeedButton_100S,
          &SpeedButton_50S,   &SpeedButton_20S,   &SpeedButton_10S,   &SpeedButton_5S,
          &SpeedButton_2S,    &SpeedButton_1S,    &SpeedButton_500mS, &SpeedButton_200mS,
          &SpeedButton_100mS, &SpeedButton_50mS,  &SpeedButton_20mS,  &SpeedButton_10mS,
          &SpeedButton_5mS,   &SpeedButton_2mS,   &SpeedButton_1mS,   &SpeedButton_05mS,
          &SpeedButton_02mS,  &SpeedButton_01mS,  &SpeedButton_50uS,  &SpeedButton_20uS,
          &SpeedButton_10uS,  &SpeedButton_5uS,   &SpeedButton_2uS,   &SpeedButton_1uS,
          &SpeedButton_05uS,  &SpeedButton_02uS,  &SpeedButton_01uS,  &SpeedButton_50nS,
          &SpeedButton_20nS,  &SpeedButton_10nS,  &SpeedButton_5nS,   &SpeedButton_2nS};
}

std::array<ctl::Speed_Button*, 12> TMFrm_Controls::Volts_Div_Buttons_A1() {
  return {&SpeedButton_2V_A1,   &SpeedButton_1V_A1,   &SpeedButton_05V_A1, &SpeedButton_02V_A1,
          &SpeedButton_100mV_A1, &SpeedButton_50mV_A1, &SpeedButton_20mV_A1, &SpeedButton_10mV_A1,
          &SpeedButton_5mV_A1,  &SpeedButton_2mV_A1,  &SpeedButton_1mV_A1, &SpeedButton_05mV_A1};
}

std::array<ctl::Speed_Button*, 12> TMFrm_Controls::Volts_Div_Buttons_A2() {
  return {&SpeedButton_2V_A2,   &SpeedButton_1V_A2,   &SpeedButton_05V_A2, &SpeedButton_02V_A2,
          &SpeedButton_100mV_A2, &SpeedButton_50mV_A2, &SpeedButton_20mV_A2, &SpeedButton_10mV_A2,
          &SpeedButton_5mV_A2,  &SpeedButton_2mV_A2,  &SpeedButton_1mV_A2, &SpeedButton_05mV_A2};
}

std::array<ctl::Speed_Button*, 5> TMFrm_Controls::Waveform_Buttons() {
  return {&SpeedButton_Sin, &SpeedButton_Rect, &SpeedButton_Trian, &SpeedButton_Up_Trian,
          &SpeedButton_Dn_Trian};
}

std::array<ctl::Speed_Button*, 6> TMFrm_Controls::Range_Buttons() {
  return {&SpeedButton_10K_5S,  &SpeedButton_100K_500mS, &SpeedButton_1M_50mS,
          &SpeedButton_10M_5mS, &SpeedButton_100M_500uS, &SpeedButton_50uS_Noise};
}

std::array<ctl::Speed_Button*, 4> TMFrm_Controls::Mode_Buttons() {
  return {&SpeedButton_Sweep, &SpeedButton_Pulse, &SpeedButton_Mod, &SpeedButton_AWG};
}

std::array<ctl::Menu_Item*, 7> TMFrm_Controls::Probe_Items_A1() {
  return {&Menu_A1_x01, &Menu_A1_x1,      &Menu_A1_x10,    &Menu_A1_x20,
          &Menu_A1_x100, &Menu_A1_Probe_1, &Menu_A1_Probe_2};
}

std::array<ctl::Menu_Item*, 7> TMFrm_Controls::Probe_Items_A2() {
  return {&Menu_A2_x01, &Menu_A2_x1,      &Menu_A2_x10,    &Menu_A2_x20,
          &Menu_A2_x100, &Menu_A2_Probe_1, &Menu_A2_Probe_2};
}

// ---------------------------------------------------------------------------------------------
// Menus

void TMFrm_Controls::Build_File_Menu() {
  Item(Main_Menu1, Menu_File, "File");
  Item(Menu_File, Menu_Open, "Open...", ctl::Ctrl('O'));
  Item(Menu_File, Menu_Open_Settings, "Open Settings...");
  Item(Menu_File, Menu_Open_Gen_Form, "Open AWG File...");
  Separator(Menu_File, N_File_Save);
  Item(Menu_File, Menu_Save_As, "Save...", ctl::Ctrl('S'));
  Item(Menu_File, Menu_Save_Settings_As, "Save Settings...");
  Item(Menu_File, Menu_Export, "Export");
  Item(Menu_Export, Menu_Image, "Image...");
  Item(Menu_Export, Menu_Text, "Text...");
  Item(Menu_Export, Menu_CSV, "CSV...");
  Item(Menu_Export, Menu_Sigrok, "Session (sigrok)...");
  Item(Menu_Export, Menu_VCD, "VCD...");
  Item(Menu_Export, Menu_Touchstone, "Touchstone...");
  Item(Menu_Export, Menu_Row_Binary, "Row Binary");
  Item(Menu_Row_Binary, Menu_EBin_A1, "A1...");
  Item(Menu_Row_Binary, Menu_EBin_A2, "A2...");
  Item(Menu_Row_Binary, Menu_EBin_D1, "D1...");
  Item(Menu_Row_Binary, Menu_EBin_D2, "D2...");
  Item(Menu_Row_Binary, Menu_EBin_D3, "D3...");
  Item(Menu_Row_Binary, Menu_EBin_D4, "D4...");
  Separator(Menu_File, N_File_Recorder);
  Item(Menu_File, Menu_Recorder, "Binary Recorder (A1)...");
  Separator(Menu_File, N_File_Device);

  // The model the interface is built for; the two analyser models are shown on demand.
  Item(Menu_File, Menu_Device, "Device");
  Radio_Group(Menu_Device, M_Model,
              {{&Menu_Mk1, "KorvMk1"}, {&Menu_Mk2, "KorvMk2"}, {&Menu_Mk3, "KorvMk3"},
               {&Menu_Mk4, "KorvMk4"}},
              &Menu_Mk2);
  Separator(Menu_Device, N_Device_Analysers);
  Radio_Group(Menu_Device, M_Model, {{&Menu_Vynard, "Vynard"}, {&Menu_Vynard_M, "Vynard Mini"}},
              nullptr);
  for (ctl::Menu_Item* m : {&N_Device_Analysers, &Menu_Vynard, &Menu_Vynard_M})
    m->Set_Visible(false);

  Item(Menu_File, Menu_Max_WPS, "WPS (max)");
  Radio_Group(Menu_Max_WPS, M_WPS,
              {{&Menu_WPS_8, "8"}, {&Menu_WPS_15, "15"}, {&Menu_WPS_24, "24"},
               {&Menu_WPS_40, "40"}, {&Menu_WPS_NO_LIM, "No Limit"}},
              &Menu_WPS_40);
  Item(Menu_File, Menu_Low_V_Div, "Enable 0.5..2 mV/Div");
  // Debug items stay hidden until the program INI switches them on.
  Separator(Menu_File, N24);
  Item(Menu_File, Menu_Debug, "Debug");
  N24.Set_Visible(false);
  Menu_Debug.Set_Visible(false);
  Separator(Menu_File, N_File_Exit);
  Item(Menu_File, Menu_Exit, "Exit");
}

void TMFrm_Controls::Build_Options_Menu() {
  Item(Main_Menu1, Menu_Options, "Options");
  Item(Menu_Options, Menu_Trigger, "Trigger...", ctl::Ctrl('T'));
  Item(Menu_Options, Menu_GeneratorSet, "Generator...", ctl::Ctrl('G'));
  Item(Menu_Options, Menu_ASet, "Advanced Settings...", ctl::Ctrl('X'));
  Separator(Menu_Options, N_Options_Probes);

  // The user probes' captions are rebuilt from their attenuation when Options opens.
  Item(Menu_Options, Menu_Probe_A1, "Probe A1");
  Radio_Group(Menu_Probe_A1, M_Probe_A1,
              {{&Menu_A1_x01, "x0.1"}, {&Menu_A1_x1, "x1"}, {&Menu_A1_x10, "x10"},
               {&Menu_A1_x20, "x20"}, {&Menu_A1_x100, "x100"},
               {&Menu_A1_Probe_1, "46.0 dB (x200)"}, {&Menu_A1_Probe_2, "60.0 dB (x1000)"}},
              &Menu_A1_x1);
  Item(Menu_Options, Menu_Probe_A2, "Probe A2");
  Radio_Group(Menu_Probe_A2, M_Probe_A2,
              {{&Menu_A2_x01, "x0.1"}, {&Menu_A2_x1, "x1"}, {&Menu_A2_x10, "x10"},
               {&Menu_A2_x20, "x20"}, {&Menu_A2_x100, "x100"},
               {&Menu_A2_Probe_1, "46.0 dB (x200)"}, {&Menu_A2_Probe_2, "60.0 dB (x1000)"}},
              &Menu_A2_x1);

  Item(Menu_Options, Menu_Sampling, "Sampling");
  Item(Menu_Sampling, Menu_SmplPeakDet, "Peak Detect", ctl::Ctrl('P'));
  Item(Menu_Sampling, Menu_Smpl_Hi_Res, "Average (Hi Res)", ctl::Ctrl('A'));
  Separator(Menu_Sampling, N_Sampling_Length);
  Radio_Group(Menu_Sampling, M_Length,
              {{&Menu_Smpl_2000, "2000"}, {&Menu_Smpl_5000, "5000"},
               {&Menu_Smpl_10000, "10000"}, {&Menu_Smpl_20000, "20000"},
               {&Menu_Smpl_Max, "40000 (1xA + 2xD)"}},
              &Menu_Smpl_5000);

  // Two radio groups under one parent: the meter's mode and its source.
  Item(Menu_Options, Menu_FreqMeter, "Freq. Meter");
  Radio_Group(Menu_FreqMeter, M_FM_Mode,
              {{&Menu_FM_Off, "Off"}, {&Menu_FM_Freq, "Frequency"},
               {&Menu_FM_Period, "Period && Counter"}},
              &Menu_FM_Freq);
  Separator(Menu_FreqMeter, N_FM_Source);
  Radio_Group(Menu_FreqMeter, M_FM_Source,
              {{&Menu_FM_A1, "A1"}, {&Menu_FM_A2, "A2"}, {&Menu_FM_D1, "D1"},
               {&Menu_FM_D2, "D2"}, {&Menu_FM_D3, "D3"}, {&Menu_FM_D4, "D4"},
               {&Menu_FM_D34, "Hyst. D3, D4"}, {&Menu_FM_TRIG, "Trig. Condition"}},
              &Menu_FM_A1);
  Separator(Menu_FreqMeter, N_FM_Reset);
  Item(Menu_FreqMeter, Menu_FM_RST, "Counter Reset", ctl::Ctrl('R'));

  Separator(Menu_Options, N_Options_Calibration);
  Item(Menu_Options, Menu_Freq_Calibration, "System Freq. Calibration...");
  Item(Menu_Options, Menu_ZeroCalibration, "Zero Calibration...", ctl::Ctrl('Z'));
  Item(Menu_Options, Menu_SystemCalibration, "System Calibration...");
  Menu_SystemCalibration.Set_Visible(false);  // debug mode only
  Menu_SystemCalibration.Set_Enabled(false);
  Separator(Menu_Options, N_Options_Colors);
  Item(Menu_Options, Menu_Colors, "Colors...", ctl::Ctrl('J'));
  Item(Menu_Options, Menu_Language, "Language");
  // English until the user (or the first-run dialog) picks another language.
  Radio_Group(Menu_Language, M_Language,
              {{&Menu_Russian, "Russian"}, {&Menu_English, "English"}}, &Menu_English);
  Separator(Menu_Options, N_Options_Remote);
  Item(Menu_Options, Menu_Remote, "Remote Control");
}

void TMFrm_Controls::Build_View_Menu() {
  Item(Main_Menu1, Menu_View, "View");
  // A submenu of its own for what the plot shows: cursors, channels and readouts.
  Item(Menu_View, Menu_View_, "Display");
  Item(Menu_View_, Menu_Markers_1, "Cursors");
  Item(Menu_View_, Menu_Markers_2, "Double Cursors");
  Separator(Menu_View_, N_View_Channels);
  Item(Menu_View_, Menu_CH_A1, "A1", ctl::Ctrl('1'));
  Item(Menu_View_, Menu_CH_A2, "A2", ctl::Ctrl('2'));
  Item(Menu_View_, Menu_CH_GEN, "A2 <- Generator");
  Separator(Menu_View_, N_CH_GEN);
  Item(Menu_View_, Menu_CH_D1, "D1", Key('1'));
  Item(Menu_View_, Menu_CH_D2, "D2", Key('2'));
  Item(Menu_View_, Menu_CH_D3, "D3", Key('3'));
  Item(Menu_View_, Menu_CH_D4, "D4", Key('4'));
  Separator(Menu_View_, N_View_Readouts);
  Item(Menu_View_, Menu_Measure, "Measure", ctl::Ctrl('M'));
  Item(Menu_View_, Menu_Grid, "Grid");
  Item(Menu_View_, Menu_TrigPosL, "Trig. Position");
  Item(Menu_View_, Menu_Smpl_Info, "Sampling Info", ctl::Ctrl('Y'));
  Item(Menu_View_, Menu_Extra_Info, "Extra Info", ctl::Ctrl('I'));
  Item(Menu_View_, Menu_USB_Stat, "USB Debug Data");
  Item(Menu_View_, Menu_ETS_Stat, "ETS Debug Data");
  Item(Menu_View_, Menu_Trig_T, "Trig. Event Time", ctl::Ctrl('E'));
  Menu_USB_Stat.Set_Visible(false);  // debug mode only
  Menu_ETS_Stat.Set_Visible(false);
  // First start: both analog channels, grid, trigger position and sampling info shown.
  for (ctl::Menu_Item* m : {&Menu_CH_A1, &Menu_CH_A2, &Menu_Grid, &Menu_TrigPosL, &Menu_Smpl_Info})
    m->Set_Checked(true);

  Separator(Menu_View, N_View_BG);
  Item(Menu_View, Menu_BG_View, "B.G. Oscillogram");
  Item(Menu_View, Menu_BG_Do, "Main <-> B.G. Oscillogram", ctl::Ctrl('B'));
  Item(Menu_View, Menu_BG_Clr, "Clear B.G. Oscillogram");
  Separator(Menu_View, N_View_Draw);
  Item(Menu_View, Menu_DrawMode, "Draw Mode");
  Item(Menu_DrawMode, Menu_Persistence, "Persistence", ctl::Ctrl('H'));
  Separator(Menu_DrawMode, N_Draw_Mode);
  // Samples joined by lines until the user picks dots or interpolation.
  Radio_Group(Menu_DrawMode, M_Draw,
              {{&Menu_Dots, "Dots"}, {&Menu_Vectors, "Vectors"}, {&Menu_Sinxx, "Sin(x)/x"}},
              &Menu_Vectors);
  Item(Menu_View, Menu_Lenta, "Scroll (0.1 .. 1000 S/Div)", ctl::Ctrl('L'));
  Separator(Menu_View, N_View_Window);
  Item(Menu_View, Menu_Gen_View, "Generator");
  Item(Menu_View, Menu_Compact, "Compact View", ctl::Ctrl('Q'));
  Item(Menu_View, Menu_On_Top, "Always On Top");
  Menu_Gen_View.Set_Checked(true);  // the generator panel is shown on models that have one
}

void TMFrm_Controls::Build_Tools_Menu() {
  Item(Main_Menu1, Menu_Tools, "Tools");
  Item(Menu_Tools, Menu_SerialDecoders, "Serial Decoders...", Key(ctl::vk::F(2)));
  Separator(Menu_Tools, N_Tools_LC);
  Item(Menu_Tools, Menu_LCMeter, "LC Meter...", Key(ctl::vk::F(3)));
  Separator(Menu_Tools, N_Tools_FFT);
  Item(Menu_Tools, Menu_FFT_A1, "Spectrum Analyser (FFT A1)", Key(ctl::vk::F(4)));
  Item(Menu_Tools, Menu_FFT_A2, "FFT A2");
  Item(Menu_Tools, Menu_FFTSet, "FFT Settings...", ctl::Ctrl(ctl::vk::F(4)));
  Build_Analyser_Menus();
  Separator(Menu_Tools, N_Tools_Zoom);
  Item(Menu_Tools, Menu_IQ_Zoom, "FRA, AA Zoom");
  Radio_Group(Menu_IQ_Zoom, M_IQ_Zoom,
              {{&Menu_IQ_Zoom_1, "1:1"}, {&Menu_IQ_Zoom_2, "1:2"}, {&Menu_IQ_Zoom_5, "1:5"},
               {&Menu_IQ_Zoom_10, "1:10"}, {&Menu_IQ_Zoom_20, "1:20"}},
              &Menu_IQ_Zoom_1);
}

void TMFrm_Controls::Build_Analyser_Menus() {
  Separator(Menu_Tools, N_Tools_NA);
  Item(Menu_Tools, Menu_NA, "Freq. Response Analyzer", Key(ctl::vk::F(5)));
  Item(Menu_Tools, Menu_NA_Settings, "Freq. Response Analyzer Settings");
  Item(Menu_NA_Settings, Menu_NA_Amp_Range, "Amplitude Range");
  Radio_Group(Menu_NA_Amp_Range, M_NA_Amp,
              {{&Menu_NA_Amp_Range0, "Linear"}, {&Menu_NA_Amp_Range1, "1 dB/Div"},
               {&Menu_NA_Amp_Range2, "2 dB/Div"}, {&Menu_NA_Amp_Range3, "5 dB/Div"},
               {&Menu_NA_Amp_Range4, "10 dB/Div"}, {&Menu_NA_Amp_Range5, "15 dB/Div"}},
              &Menu_NA_Amp_Range4);
  Separator(Menu_NA_Settings, N_NA_Graphs);
  Item(Menu_NA_Settings, Menu_NA_Ampl, "Amplitude");
  Item(Menu_NA_Settings, Menu_NA_Phase, "Phase");
  Menu_NA_Ampl.Set_Checked(true);
  Separator(Menu_NA_Settings, N_NA_Clbr);
  Item(Menu_NA_Settings, Menu_NA_Clbr, "Calibration...", ctl::Ctrl(ctl::vk::F(5)));

  Separator(Menu_Tools, N_Tools_AA);
  Item(Menu_Tools, Menu_AA, "Antenna Analyzer", Key(ctl::vk::F(6)));
  Item(Menu_Tools, Menu_AA_Settings, "Antenna Analyzer Settings");
  // The variable impedance's caption is rebuilt from its setting when Tools opens.
  Item(Menu_AA_Settings, Menu_AA_R0, "Zo");
  Radio_Group(Menu_AA_R0, M_AA_R0,
              {{&Menu_AA_R25, "25 Ohm"}, {&Menu_AA_R50, "50 Ohm"}, {&Menu_AA_R75, "75 Ohm"},
               {&Menu_AA_R100, "100 Ohm"}, {&Menu_AA_RVar, "200.0 Ohm"}},
              &Menu_AA_R50);
  Item(Menu_AA_Settings, Menu_AA_SWR_Range, "SWR Range");
  Radio_Group(Menu_AA_SWR_Range, M_AA_SWR,
              {{&Menu_AA_SWR_Range0, "1..1.08"}, {&Menu_AA_SWR_Range1, "1..3"},
               {&Menu_AA_SWR_Range2, "1..9"}, {&Menu_AA_SWR_Range3, "1..25"},
               {&Menu_AA_SWR_Range4, "1..81"}},
              &Menu_AA_SWR_Range2);
  Item(Menu_AA_Settings, Menu_AA_Imp_Range, "Impedance Range");
  Radio_Group(Menu_AA_Imp_Range, M_AA_Imp,
              {{&Menu_AA_Imp_Range0, "80 mOhm"}, {&Menu_AA_Imp_Range1, "0.24 Ohm"},
               {&Menu_AA_Imp_Range2, "0.8 Ohm"}, {&Menu_AA_Imp_Range3, "2.4 Ohm"},
               {&Menu_AA_Imp_Range4, "8 Ohm"}, {&Menu_AA_Imp_Range5, "24 Ohm"},
               {&Menu_AA_Imp_Range6, "80 Ohm"}, {&Menu_AA_Imp_Range7, "240 Ohm"},
               {&Menu_AA_Imp_Range8, "800 Ohm"}, {&Menu_AA_Imp_Range9, "2.4 kOhm"},
               {&Menu_AA_Imp_Range10, "8 kOhm"}},
              &Menu_AA_Imp_Range6);
  Item(Menu_AA_Settings, Menu_AA_Q_Range, "Q Range");
  Radio_Group(Menu_AA_Q_Range, M_AA_Q,
              {{&Menu_AA_Q_Range0, "0..80"}, {&Menu_AA_Q_Range1, "0..240"},
               {&Menu_AA_Q_Range2, "0..800"}},
              &Menu_AA_Q_Range0);

  // Graph captions get the chosen curve appended when Tools opens.
  Separator(Menu_AA_Settings, N_AA_Graphs);
  Item(Menu_AA_Settings, Menu_AA_Graph_1, "Graph 1");
  Radio_Group(Menu_AA_Graph_1, M_AA_G1,
              {{&Menu_AA_G1_Off, "Off"}, {&Menu_AA_G1_SWR, "SWR"},
               {&Menu_AA_G1_RL, "Return Loss"}, {&Menu_AA_G1_Q, "Q"}},
              &Menu_AA_G1_SWR);
  Item(Menu_AA_Settings, Menu_AA_Graph_2, "Graph 2");
  Radio_Group(Menu_AA_Graph_2, M_AA_G2,
              {{&Menu_AA_G2_Off, "Off"}, {&Menu_AA_G2_Rs, "Rs"}, {&Menu_AA_G2_Xs, "Xs"},
               {&Menu_AA_G2_Z, "|Z|"}, {&Menu_AA_G2_Ph, "Phase Z"}, {&Menu_AA_G2_Rp, "Rp"},
               {&Menu_AA_G2_Xp, "Xp"}},
              &Menu_AA_G2_Rs);
  Item(Menu_AA_Settings, Menu_AA_Graph_3, "Graph 3");
  Radio_Group(Menu_AA_Graph_3, M_AA_G3,
              {{&Menu_AA_G3_Off, "Off"}, {&Menu_AA_G3_Rs, "Rs"}, {&Menu_AA_G3_Xs, "Xs"},
               {&Menu_AA_G3_Z, "|Z|"}, {&Menu_AA_G3_Ph, "Phase Z"}, {&Menu_AA_G3_Rp, "Rp"},
               {&Menu_AA_G3_Xp, "Xp"}},
              &Menu_AA_G3_Xs);
  Separator(Menu_AA_Settings, N_AA_Smith);
  Item(Menu_AA_Settings, Menu_Smith_Chart, "Smith Chart", ctl::Ctrl('K'));
  Separator(Menu_AA_Settings, N_AA_Clbr);
  Item(Menu_AA_Settings, Menu_AA_Clbr, "OSL Calibration...", ctl::Ctrl(ctl::vk::F(6)));
}

void TMFrm_Controls::Build_Help_And_Popups() {
  Item(Main_Menu1, Menu_Help, "Help");
  Item(Menu_Help, Menu_Help_Contents, "Contents", Key(ctl::vk::F(1)));
  Separator(Menu_Help, N_Help_About);
  Item(Menu_Help, Menu_About, "About...");

  // The popups mirror graph 1 and the pair of graphs 2 and 3 of the Tools menu.
  Popups = {&PopupMenu_AA_Left, &PopupMenu_AA_Right};
  Register(PopupMenu_AA_Left);
  Radio_Group(PopupMenu_AA_Left, M_Popup_Left,
              {{&Menu_AAL_Off, "Off"}, {&Menu_AAL_SWR, "SWR"}, {&Menu_AAL_RL, "Return Loss"},
               {&Menu_AAL_Q, "Q"}},
              &Menu_AAL_SWR);
  Register(PopupMenu_AA_Right);
  Radio_Group(PopupMenu_AA_Right, M_Popup_Right,
              {{&Menu_AAR_Off, "Off"}, {&Menu_AAR_Rs_Xs, "Rs && Xs"},
               {&Menu_AAR_Z_PhZ, "|Z| && Phase Z"}, {&Menu_AAR_Z_Xs, "|Z| && Xs"},
               {&Menu_AAR_Rp_Xp, "Rp && Xp"}},
              &Menu_AAR_Rs_Xs);
}

// ---------------------------------------------------------------------------------------------
// Panels

void TMFrm_Controls::Build_Signal_Panel() {
  // The plot fills the signal panel, which grows with the window.
  Place(Panel_Signal, *this, 0, 0, Design_Signal_W, Design_Signal_H);
  Panel_Signal.Set_Anchors(Anchor_Left | Anchor_Top | Anchor_Right | Anchor_Bottom);
  Place(Image_M, Panel_Signal, 0, 0, Design_Signal_W, Design_Signal_H);
  Image_M.Set_Align(ctl::Align::Client);
}

void TMFrm_Controls::Build_Scope_Panel() {
  Place(Panel_Scope_Ctrl, *this, Design_Signal_W, 0, Scope_W, Design_Client_H);
  Panel_Scope_Ctrl.Set_Anchors(Anchor_Top | Anchor_Right | Anchor_Bottom);
  auto& p = Panel_Scope_Ctrl;

  Place(SpeedButton_Run, p, Col_Left, 4, 77, 24, "RUN");
  Place(SpeedButton_Sngl, p, Col_Left + 78, 4, 77, 24, "SINGLE");
  Button_Group({&SpeedButton_Run, &SpeedButton_Sngl}, G_Run, true);

  // Nothing to scroll before the first frame; the frame painter sets the range.
  Place(ScrollBar_X_POS, p, Col_Left, 31, 155, 16);
  ScrollBar_X_POS.Set_Params(0, 0, 0);
  ScrollBar_X_POS.Small_Change = 10;  // arrows step 10 samples, the page 500
  ScrollBar_X_POS.Large_Change = 500;

  Place(Panel_Color_TD, p, Col_Left, 52, 10, 10);
  Place(Label_TimeDiv, p, Col_Left + 14, 50, 90, 14, "Time/Div");
  Place(SpeedButton_Strobo, p, Col_Left + 135, 49, 20, 16, "S");
  Button_Group({&SpeedButton_Strobo}, G_Strobo, true);
  SpeedButton_Strobo.Set_Visible(false);  // offered only at 0.2 uS/div and faster

  Build_Time_Div_Grid();
  Build_Volts_Div_Block(1);
  Build_Volts_Div_Block(2);
  Build_Trigger_Controls();
}

void TMFrm_Controls::Build_Time_Div_Grid() {
  const auto buttons = Time_Div_Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int row = static_cast<int>(i / 3), col = static_cast<int>(i % 3);
    Place(*buttons[i], Panel_Scope_Ctrl, Col_Left + col * Pitch3, Time_Top + row * Time_H, Time_W,
          Time_H, Time_Div_Captions[i]);
    buttons[i]->Set_Group_Index(G_Time_Div);
  }
  SpeedButton_1mS.Set_Down(true);
}

// One channel's V/div block: the header row (V/div caption button, colour mark, BW, AC) and
// the 3-column grid of 2 V ... 5 mV. The 2 mV ... 0.5 mV buttons (low V/div only) sit in the
// last row at their places in the 4-column grid, which keeps them where they are.
void TMFrm_Controls::Build_Volts_Div_Block(int channel) {
  const bool a1 = channel == 1;
  const int top = a1 ? A1_Buttons_Top : A2_Buttons_Top;
  const int header = top - Volts_H;
  auto& p = Panel_Scope_Ctrl;

  Place(a1 ? Panel_Color_A1 : Panel_Color_A2, p, Col_Left, header + 4, 10, 10);
  auto& volts_div = a1 ? SpeedButton_VoltsDiv_A1 : SpeedButton_VoltsDiv_A2;
  auto& bw = a1 ? SpeedButton_BW_A1 : SpeedButton_BW_A2;
  auto& ac = a1 ? SpeedButton_AC_A1 : SpeedButton_AC_A2;
  Place(volts_div, p, Col_Left + 12, header, 88, Volts_H, a1 ? "A1 V/Div" : "A2 V/Div");
  Place(bw, p, Col_Left + 102, header, 26, Volts_H, "BW");
  Place(ac, p, Col_Left + 129, header, 26, Volts_H, "AC");
  Button_Group({&bw}, a1 ? G_BW_A1 : G_BW_A2, true);
  Button_Group({&ac}, a1 ? G_AC_A1 : G_AC_A2, true);

  const auto buttons = a1 ? Volts_Div_Buttons_A1() : Volts_Div_Buttons_A2();
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto& b = *buttons[i];
    if (i < 9)
      Place(b, p, Col_Left + static_cast<int>(i % 3) * Pitch3,
            top + static_cast<int>(i / 3) * Volts_H, Pitch3 - 1, Volts_H, Volts_Div_Captions[i]);
    else
      Place(b, p, Col_Left + static_cast<int>(i - 8) * Pitch4, top + 2 * Volts_H, Pitch4 - 1,
            Volts_H, Volts_Div_Captions[i]);
    b.Set_Group_Index(a1 ? G_Volts_A1 : G_Volts_A2);
    if (i >= 9) b.Set_Visible(false);  // low V/div steps are offered on request
  }
  (a1 ? SpeedButton_1V_A1 : SpeedButton_1V_A2).Set_Down(true);
}

void TMFrm_Controls::Build_Trigger_Controls() {
  auto& p = Panel_Scope_Ctrl;
  Place(SpeedButton_Trig, p, Col_Left, Trig_Row1, 58, Trig_H, "Trigger");
  Place(SpeedButton_Trig_On, p, Col_Left + 59, Trig_Row1, 30, Trig_H, "ON");
  Place(Panel_Color_Trig, p, Col_Left + 91, Trig_Row1 + 5, 10, 11);
  Place(ComboBox_Trig_Src, p, Col_Left + 103, Trig_Row1, 52, Trig_H);
  for (const char* src : {"A1", "A2", "D1", "D2", "D3", "D4"}) ComboBox_Trig_Src.Add(src);
  ComboBox_Trig_Src.Set_Item_Index(0);

  Place(SpeedButton_TrigEdge, p, Col_Left, Trig_Row2, 40, Trig_H, "Edge");
  SpeedButton_TrigEdge.Face = ctl::Speed_Button::Glyph::Edge;  // rising up, falling down
  Place(SpeedButton_Auto, p, Col_Left + 41, Trig_Row2, 40, Trig_H, "Auto");
  Place(SpeedButton_TPLUS, p, Col_Left + 82, Trig_Row2, 34, Trig_H, "T+");
  Button_Group({&SpeedButton_Trig_On}, G_Trig_On, true);
  Button_Group({&SpeedButton_TrigEdge}, G_Trig_Edge, true);
  Button_Group({&SpeedButton_Auto}, G_Auto, true);
  Button_Group({&SpeedButton_TPLUS}, G_TPlus, true);
  // First start: trigger on with automatic re-arm, so that a trace shows at once.
  SpeedButton_Trig_On.Set_Down(true);
  SpeedButton_Auto.Set_Down(true);

  // The trigger block keeps its distance to the bottom edge when the panel grows.
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &SpeedButton_Trig, &SpeedButton_Trig_On, &Panel_Color_Trig, &ComboBox_Trig_Src,
           &SpeedButton_TrigEdge, &SpeedButton_Auto, &SpeedButton_TPLUS})
    c->Set_Anchors(Anchor_Left | Anchor_Bottom);
}

void TMFrm_Controls::Build_Gen_Panel() {
  Place(Panel_Gen_Ctrl, *this, 0, Design_Signal_H, Design_Signal_W, Gen_H);
  Panel_Gen_Ctrl.Set_Anchors(Anchor_Left | Anchor_Right | Anchor_Bottom);
  auto& p = Panel_Gen_Ctrl;

  Place(SpeedButton_GenOn, p, 3, 3, 36, 20, "ON");
  Button_Group({&SpeedButton_GenOn}, G_Gen_On, true);

  const auto modes = Mode_Buttons();
  constexpr const char* mode_captions[] = {"Swp.", "Pulse", "Mod.", "AWG"};
  for (size_t i = 0; i < modes.size(); ++i)
    Place(*modes[i], p, 42 + static_cast<int>(i) * 39, 3, 38, 20, mode_captions[i]);
  Button_Group({modes[0], modes[1], modes[2], modes[3]}, G_Gen_Mode, true);

  // The waveform buttons show a glyph in the original design; short texts stand in for it.
  const auto waves = Waveform_Buttons();
  constexpr const char* wave_captions[] = {"~", "Sq", "/\\", "/|", "|\\"};
  constexpr const char* wave_hints[] = {"Sine", "Square", "Triangle", "Ramp up", "Ramp down"};
  for (size_t i = 0; i < waves.size(); ++i) {
    Place(*waves[i], p, 201 + static_cast<int>(i) * 22, 3, 21, 20, wave_captions[i]);
    waves[i]->Set_Hint(wave_hints[i]);
  }
  Button_Group({waves[0], waves[1], waves[2], waves[3], waves[4]}, G_Waveform, false);
  SpeedButton_Sin.Set_Down(true);

  const auto ranges = Range_Buttons();
  constexpr const char* range_captions[] = {"10 k", "100 k", "1 M", "10 M", "50 M", "10 uS"};
  for (size_t i = 0; i < ranges.size(); ++i)
    Place(*ranges[i], p, 313 + static_cast<int>(i) * 38, 3, 37, 20, range_captions[i]);
  Button_Group({ranges[0], ranges[1], ranges[2], ranges[3], ranges[4], ranges[5]}, G_Range,
               false);
  SpeedButton_100K_500mS.Set_Down(true);  // the range of the default frequency, 1 kHz

  // Generator-program controls replace the waveform and range buttons in AWG mode.
  Place(ComboBox_AWG, p, 201, 2, 190, 21);
  Place(Panel_AWG_Run, p, 395, 1, 46, 24);
  Place(SpeedButton_AWG_Run, Panel_AWG_Run, 3, 3, 40, 18, "RUN");
  ComboBox_AWG.Set_Visible(false);
  Panel_AWG_Run.Set_Visible(false);

  // Coarse and fine value (or the two ends of a sweep or a pulse), amplitude top-down.
  Place(ScrollBar_TF_1, p, 3, 30, 250, 17);
  ScrollBar_TF_1.Set_Params(1000, 0, 10000);
  Place(ScrollBar_TF_0, p, 3, 54, 250, 17);
  ScrollBar_TF_0.Set_Params(0, 0, 10000);
  for (ctl::Scroll_Bar* s : {&ScrollBar_TF_1, &ScrollBar_TF_0}) s->Large_Change = 100;
  Place(ScrollBar_Amplitude, p, 547, 3, 16, 74);
  ScrollBar_Amplitude.Vertical = true;
  ScrollBar_Amplitude.Set_Params(2000, 0, 4095);  // thumb at the default 2000 mVpp
  ScrollBar_Amplitude.Small_Change = 10;          // 10 mV per arrow, 100 mV per page
  ScrollBar_Amplitude.Large_Change = 100;
  ScrollBar_Amplitude.Set_Anchors(Anchor_Top | Anchor_Right);

  Build_Gen_Labels();
}

// The label panel grows with the window; the rms label keeps to its right edge, so that at a
// width above 530 px it no longer covers the modulation label.
void TMFrm_Controls::Build_Gen_Labels() {
  Place(Panel_Gen, Panel_Gen_Ctrl, 257, 26, 286, 51);
  Panel_Gen.Set_Anchors(Anchor_Left | Anchor_Top | Anchor_Right);
  Panel_Gen.Set_Color(0x000000);  // the default border colour, until the painter sets it
  Place(Label_F, Panel_Gen, 4, 2, 278, 15, "...");
  Place(Label_Pulse, Panel_Gen, 4, 18, 278, 15, "...");
  Place(Label_V, Panel_Gen, 4, 34, 100, 15, "...");
  Place(Label_Mod, Panel_Gen, 108, 34, 174, 15, "...");
  Place(Label_Vrms, Panel_Gen, 186, 34, 96, 15, "...");
  Label_Vrms.Set_Anchors(Anchor_Top | Anchor_Right);
  for (ctl::Label* l : {&Label_F, &Label_Pulse, &Label_V, &Label_Mod, &Label_Vrms})
    l->Set_Font_Color(0xC08000);  // the default grid-frame colour
  Label_Pulse.Set_Visible(false);  // pulse mode only
  Label_Mod.Set_Visible(false);    // modulation and AWG modes only
}

void TMFrm_Controls::Build_Timers() {
  Timer1.Set_Interval(1000);
  Timer2.Set_Interval(50);
  Timers = {&Timer1, &Timer2};
  Register(Timer1);
  Register(Timer2);
}
