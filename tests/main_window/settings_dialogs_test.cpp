// The settings dialogs through the user's path (trigger, serial decoders, FFT, advanced, About)
// and their openers: what each change writes and sends, and what Cancel puts back and sends
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/rs232.h"
#include "files/temp_dir.h"
#include "main_window/dialogs/about.h"
#include "main_window/dialogs/aset.h"
#include "main_window/dialogs/colorset.h"
#include "main_window/dialogs/decoders.h"
#include "main_window/dialogs/fftset.h"
#include "main_window/dialogs/trigset.h"
#include "main_window/main_window_fixture.h"
#include "main_window/menus/dialog_openers.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "window_state/busy.h"
#include "window_state/colors.h"

namespace {

class Settings_Dialogs : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Set_Decimal_Separator('.');
    setenv("KORVIX_INI", (dir.path / "korvix.ini").c_str(), 1);
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    Lower_Requests();
    Single_Instance_Event.Reset();  // idle, as after start-up
  }
  static void Lower_Requests() {
    Settings_Changed = 0;
    Redraw_Req = 0;
    Trig_Changed = 0;
  }
  // Shows a dialog through its opener; `user` acts inside it, then the dialog ends with `result`.
  // The window is busy meanwhile (the About box alone leaves it as it is).
  void Open(void (*opener)(TMFrm&), const char* form, std::function<void()> user, int result) {
    const bool busy = std::string(form) != "AboutBox";
    ui.Expect_Modal(form, [&] {
      EXPECT_EQ(Single_Instance_Event.Is_Set(), busy) << "busy while the dialog is shown";
      if (user) user();
    }, result);
    opener(*f);
  }

  Temp_Dir dir;
};

// ---- Trigger dialog ------------------------------------------------------------------------

TEST_F(Settings_Dialogs, TriggerConditionsWriteTheModeTheEdgeAndTheWire) {
  TForm_TrigSet& t = *Form_TrigSet;
  t.FormShow();
  EXPECT_EQ(Settings_Changed, 0) << "showing applies nothing";
  t.SpeedButton_Fall_Runt.User_Click();
  EXPECT_EQ(Trig_Mode, 3);
  EXPECT_TRUE(f->SpeedButton_TrigEdge.Down()) << "a falling condition presses the main window's edge";
  EXPECT_EQ(Trig_Changed, 1);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_TRUE(Device_Register_Image.Bit(Reg_Trig_Flags, 6)) << "runt reaches the register image";
  EXPECT_EQ(t.Label_Trig_Mode.Caption(), "Runt Time Trigger");

  Trig_Changed = 0;
  t.SpeedButton_Rise_Pul.User_Click();
  EXPECT_EQ(Trig_Mode, 1);
  EXPECT_FALSE(f->SpeedButton_TrigEdge.Down());
  t.SpeedButton_Rise_Pul.User_Click();  // released again: no condition
  EXPECT_EQ(Trig_Mode, 0);

  const uint64_t threshold = Device_Register_Image.Get(Reg_D_Thresh_1);
  t.ScrollBar_Lev_D123.User_Scroll(ctl::Scroll_Code::Position, 500);
  EXPECT_EQ(Trig_D123_Lev, 500);
  EXPECT_NE(Device_Register_Image.Get(Reg_D_Thresh_1), threshold);
  EXPECT_EQ(t.Label_Lev_D123.Caption(), "D1 - D3 = 5.00 V");
  t.SpeedButton_Same_Lev.User_Click();
  EXPECT_EQ(Trig_D4_Lev, 500) << "'=' gives D4 the D1-D3 threshold";
  t.ScrollBar_Lev_D4.User_Scroll(ctl::Scroll_Code::Position, 200);
  EXPECT_EQ(Trig_D123_Lev, 200) << "with '=' down the bars move together";
}

TEST_F(Settings_Dialogs, VideoStartsFromItsOwnNoiseRejectAndLimitsTheLineNumber) {
  TForm_TrigSet& t = *Form_TrigSet;
  Trig_Extra_N = 1000;
  Trig_Hyst = 5;
  Trig_Levels = 0x01;
  Trig_Lev_Mask = 0x03;
  t.FormShow();
  t.SpeedButton_Video.User_Click();
  EXPECT_EQ(Trig_Mode, 10);
  EXPECT_EQ(Trig_Hyst, 1) << "noise reject 0.1 Div";
  EXPECT_EQ(Trig_Lev_Mask, 0);
  EXPECT_EQ(Trig_Extra_N, 625);
  EXPECT_EQ(t.ScrollBar_Trig_Extra_N.Max(), 625);
  EXPECT_EQ(t.Label_Lev.Caption(), "En = 1");

  t.RadioGroup_NR.User_Select(4);
  t.SpeedButton_Video_Inv.User_Click();  // choosing video again keeps what was set
  EXPECT_EQ(Trig_Hyst, 4);

  t.ScrollBar_Trig_Extra_N.User_Scroll(ctl::Scroll_Code::Position, 600);
  EXPECT_EQ(t.Label_Trig_Extra_N.Caption(), "Video Line = 600  (NTSC  75)");
}

TEST_F(Settings_Dialogs, ADigitalSourceDisablesRuntSlewAndItsOwnLevelBox) {
  Trig_Src = 3;  // D2
  TForm_TrigSet& t = *Form_TrigSet;
  t.FormShow();
  EXPECT_FALSE(t.SpeedButton_Rise_Runt.Enabled());
  EXPECT_FALSE(t.SpeedButton_Fall_Slew.Enabled());
  EXPECT_FALSE(t.CheckBox_LevD2.Enabled());
  EXPECT_TRUE(t.CheckBox_LevD1.Enabled());
  // The pattern: D1 at 1, A1 at 0; D2 as the source takes no part.
  t.CheckBox_LevD1.Set_State(ctl::Check_State::Checked);
  t.CheckBox_LevA1.Set_State(ctl::Check_State::Grayed);
  t.CheckBox_LevD1.User_Click();  // checked -> grayed
  t.CheckBox_LevD1.User_Click();  // grayed -> unchecked
  t.CheckBox_LevD1.User_Click();  // unchecked -> checked
  EXPECT_EQ(Trig_Levels & 0x3F, 0x04);
  EXPECT_EQ(Trig_Lev_Mask & 0x3F, 0x05);
  EXPECT_EQ(t.CheckBox_LevA1.Caption(), "A1=0");
  EXPECT_EQ(t.CheckBox_LevD1.Caption(), "D1=1");
  EXPECT_EQ(t.Label_Lev.Caption(), "En = ~A1 && D1");
}

// The first click on an unchecked three-state box checks it, the next grays it, the third
// clears it: "inside", then "outside" for T; "=1", then "=0" for a level.
TEST_F(Settings_Dialogs, ThreeStateBoxesCycleCheckedGrayedUnchecked) {
  Trig_Src = 0;  // A1: the A2 box takes part
  Trig_Mode = 1;
  Trig_T_Mode = 0;
  Trig_Lev_Mask = 0;
  Open(Menu_TriggerClick, "Form_TrigSet", [] {
    TForm_TrigSet& t = *Form_TrigSet;
    const struct {
      int32_t t_mode;
      const char* t_caption;
      const char* level_caption;
      int32_t levels, mask;
    } steps[] = {{1, "T inside", "A2=1", 0x02, 0x02},
                 {2, "T outside", "A2=0", 0x00, 0x02},
                 {0, "T = any", "A2", 0x00, 0x00}};
    for (const auto& s : steps) {
      SCOPED_TRACE(s.level_caption);
      t.CheckBox_Trig_T_Mode.User_Click();
      t.CheckBox_LevA2.User_Click();
      EXPECT_EQ(Trig_T_Mode, s.t_mode);
      EXPECT_EQ(t.CheckBox_Trig_T_Mode.Caption().rfind(s.t_caption, 0), 0u) << t.CheckBox_Trig_T_Mode.Caption();
      EXPECT_EQ(t.CheckBox_LevA2.Caption(), s.level_caption);
      EXPECT_EQ(Trig_Levels & 0x3F, s.levels);
      EXPECT_EQ(Trig_Lev_Mask & 0x3F, s.mask);
    }
  }, ctl::mrOk);
}

TEST_F(Settings_Dialogs, TMinAndTMaxKeepTheirOrder) {
  TForm_TrigSet& t = *Form_TrigSet;
  Trig_Mode = 1;
  Trig_T_Mode = 1;
  Trig_Tmin = 10;
  Trig_Tmax = 20;
  t.FormShow();
  t.ScrollBar_Trig_Tmin.User_Scroll(ctl::Scroll_Code::Position, 20);
  EXPECT_EQ(Trig_Tmin, 20);
  EXPECT_EQ(Trig_Tmax, 21);
  t.ScrollBar_Trig_Tmax.User_Scroll(ctl::Scroll_Code::Position, 2000);
  t.ScrollBar_Trig_Tmin.User_Scroll(ctl::Scroll_Code::Position, 1999);
  EXPECT_EQ(Trig_Tmax, 2000) << "at its end T max cannot move further";
  t.ScrollBar_Trig_Tmax.User_Scroll(ctl::Scroll_Code::Position, 5);
  EXPECT_EQ(Trig_Tmin, 4);
}

TEST_F(Settings_Dialogs, TheTConditionReadsAsTheInstrumentTakesIt) {
  const struct {
    int32_t mode, t_mode, tmin, tmax, tmult;
    const char* caption;
  } cases[] = {
      {1, 0, 10, 20, 0, "T = any"},
      {6, 1, 10, 20, 0, "T - Not applicable in this mode"},
      {1, 1, 10, 20, 0, "T inside   50 nS ... 100 nS"},
      {1, 2, 10, 20, 2, "T outside   5.0 uS ... 10.0 uS"},
      {1, 1, 0, 1, 0, " T < 5 nS - never true"},
      {1, 2, 0, 1, 0, " T >= 5 nS - always true"},
      {2, 1, 1, 5, 0, "T inside   10 nS ... 25 nS"},  // the period's shortest time is 10 ns
      {4, 1, 0, 7, 0, " T < 35 nS"},                  // slew: a single bound
  };
  for (const auto& c : cases) {
    Trig_Mode = c.mode, Trig_T_Mode = c.t_mode, Trig_Tmin = c.tmin, Trig_Tmax = c.tmax, Trig_Tmult = c.tmult;
    EXPECT_EQ(TrigSet_T_Caption(), c.caption) << c.mode << " " << c.t_mode;
  }
  Lang_Russian = 1;
  Trig_Mode = 1, Trig_T_Mode = 1, Trig_Tmin = 10, Trig_Tmax = 20, Trig_Tmult = 0;
  EXPECT_EQ(TrigSet_T_Caption(), "T в интервале   50 nS ... 100 nS");
}

TEST_F(Settings_Dialogs, TriggerCancelSendsOnlyWhatDiffered) {
  // Nothing changed: nothing sent.
  Open(Menu_TriggerClick, "Form_TrigSet", {}, ctl::mrCancel);
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(Trig_Changed, 0);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  // Only the pre-trigger: restored and applied, the trigger logic untouched.
  const int32_t pre = Trig_Pre;
  Open(Menu_TriggerClick, "Form_TrigSet", [pre] { Form_TrigSet->RadioGroup_PreTrig.User_Select(pre == 3 ? 4 : 3); },
       ctl::mrCancel);
  EXPECT_EQ(Trig_Pre, pre);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(Trig_Changed, 0);

  // A condition: restored with the edge button, and the trigger-changed bit raised.
  Lower_Requests();
  const bool edge = f->SpeedButton_TrigEdge.Down();
  const int32_t mode = Trig_Mode;
  ASSERT_NE(mode, 2);
  Open(Menu_TriggerClick, "Form_TrigSet", [] { Form_TrigSet->SpeedButton_Fall_Per.User_Click(); }, ctl::mrCancel);
  EXPECT_EQ(Trig_Mode, mode);
  EXPECT_EQ(f->SpeedButton_TrigEdge.Down(), edge);
  EXPECT_EQ(Trig_Changed, 1);
  EXPECT_EQ(Settings_Changed, 1);

  // OK keeps.
  Open(Menu_TriggerClick, "Form_TrigSet", [] { Form_TrigSet->SpeedButton_Rise_Per.User_Click(); }, ctl::mrOk);
  EXPECT_EQ(Trig_Mode, 2);
}

// ---- Serial decoders ------------------------------------------------------------------------

TEST_F(Settings_Dialogs, DecoderEditsTakeOnlyValidNumbers) {
  TForm_S_Decoders& d = *Form_S_Decoders;
  Dec_Type = 3;
  d.FormShow();
  EXPECT_EQ(Dec_Type, 1) << "an unknown decoder is shown as RS232";
  const int32_t baud = Dec_Baud_Rate;
  d.Edit_Baud_Rate.User_Type("12a");
  EXPECT_EQ(Dec_Baud_Rate, baud);
  EXPECT_EQ(d.Edit_Baud_Rate.Color(), 0xFF00FF);
  d.Edit_Baud_Rate.User_Type("1");
  EXPECT_EQ(Dec_Baud_Rate, baud) << "below 2";
  d.Edit_Baud_Rate.User_Type("9600");
  EXPECT_EQ(Dec_Baud_Rate, 9600);
  EXPECT_EQ(d.Edit_Baud_Rate.Color(), 0xFFFFFF);
  EXPECT_EQ(Redraw_Req, 1);
  d.Edit_Data_Bits.User_Type("33");
  EXPECT_EQ(Dec_Data_Bits, 8);
  d.Edit_Stop_Bits.User_Type("2");
  EXPECT_EQ(Dec_Stop_Bits, 2);
}

TEST_F(Settings_Dialogs, WithoutA2TheLineListsOfferADashThatMeansA1) {
  Type_Bit01 = 0;
  TForm_S_Decoders& d = *Form_S_Decoders;
  Dec_Type = 1;
  d.FormShow();
  EXPECT_EQ(d.ComboBox_RXD.Item_Text(2), "-");
  d.ComboBox_RXD.User_Select(2);
  EXPECT_EQ(Dec_RXD, 1);
  EXPECT_EQ(d.ComboBox_RXD.Item_Index(), 1);
  EXPECT_FALSE(d.ComboBox_CLK.Visible());
  d.ComboBox_Decoder.User_Select(0);
  EXPECT_FALSE(d.ComboBox_RXD.Enabled());
  EXPECT_FALSE(d.Edit_Baud_Rate.Enabled());
}

TEST_F(Settings_Dialogs, TheListingLaysTheWordsOutByFormatAndWidth) {
  Decoded_Rxd_Count = 10;
  for (int i = 0; i < 10; ++i) Decoded_Rxd[i] = {0, static_cast<uint32_t>(0x100 + i), 0, 0};
  Decoded_Rxd[1].Flags = Decoded_Parity_Error;
  Decoded_Txd_Count = 2;
  Decoded_Txd[0] = {0, 0x41, 0, 0};
  Decoded_Txd[1] = {Decoded_Framing_Error, 0x07, 0, 0};
  Dec_Data_Bits = 9;
  Dec_Display = 0;
  auto lines = Decoders_Listing();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "RXD (Data - 10, errors - 1)");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "000:  0100,0101,0102,0103,0104,0105,0106,0107");
  EXPECT_EQ(lines[3], "008:  0108,0109");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "TXD (Data - 2, errors - 1)");
  Dec_Display = 2;
  Dec_Data_Bits = 8;
  lines = Decoders_Listing();
  EXPECT_EQ(lines.back(), "000:  A-");
  Dec_Display = 1;
  lines = Decoders_Listing();
  EXPECT_EQ(lines.back(), "000:    65,   7");
}

// ---- FFT -----------------------------------------------------------------------------------

TEST_F(Settings_Dialogs, FFTChangesRestartTheSpectraOnlyWhereTheyMust) {
  TForm_FFTSet& d = *Form_FFTSet;
  auto flags = [] { return FFT_Restart_Ave_A1 + FFT_Restart_Ave_A2 + FFT_Recalc_A1 + FFT_Recalc_A2; };
  auto lower = [] { FFT_Restart_Ave_A1 = FFT_Restart_Ave_A2 = FFT_Recalc_A1 = FFT_Recalc_A2 = 0; };
  lower();
  d.FormShow();
  EXPECT_EQ(flags(), 0) << "showing restarts nothing";
  d.RadioGroup_FFT_Ave.User_Select(5);
  EXPECT_EQ(FFT_Ave, 5);
  EXPECT_EQ(flags(), 0) << "the depth alone";
  d.RadioGroup_FFT_Win.User_Select(4);
  EXPECT_EQ(FFT_Win, 4);
  EXPECT_EQ(flags(), 4);
  EXPECT_EQ(Redraw_Req, 1);

  // Cancel: a changed size restarts the spectra again after the restore; a zoom alone does not.
  lower();
  Open(Menu_FFTSetClick, "Form_FFTSet", [] { Form_FFTSet->RadioGroup_FFT_Zoom.User_Select(3); }, ctl::mrCancel);
  EXPECT_EQ(FFT_Zoom, 0);
  EXPECT_EQ(flags(), 0);
  const int32_t size = FFT_Size;
  Open(Menu_FFTSetClick, "Form_FFTSet", [] { Form_FFTSet->RadioGroup_FFT_Size.User_Select(2); }, ctl::mrCancel);
  EXPECT_EQ(FFT_Size, size);
  EXPECT_EQ(flags(), 4);
}

// ---- Advanced settings -----------------------------------------------------------------------

TEST_F(Settings_Dialogs, AdvancedSettingsTakeValidTextAndLabelTheirValues) {
  TForm_ASet& d = *Form_ASet;
  d.FormShow();
  EXPECT_EQ(Settings_Changed, 0) << "showing fires no handler";
  d.Edit_Vel_Factor.User_Type("12,5");
  EXPECT_EQ(Vel_Factor, 1000);
  EXPECT_EQ(d.Edit_Vel_Factor.Color(), 0xFF00FF);
  d.Edit_Vel_Factor.User_Type("98.5");
  EXPECT_EQ(Vel_Factor, 985);
  EXPECT_EQ(d.Edit_Vel_Factor.Color(), 0xFFFFFF);
  d.Edit_Vel_Factor.User_Type("250");
  EXPECT_EQ(Vel_Factor, 985) << "a velocity factor above 100 % is refused";
  EXPECT_EQ(Settings_Changed, 0) << "the velocity factor is display-only";

  NA_Rx_Shift_En = 1;
  d.Edit_NA_Rx_Shift_F.User_Type("1500");
  EXPECT_EQ(NA_Rx_Shift_F, 1500);
  EXPECT_EQ(Settings_Changed, 1);
  d.Edit_NA_Rx_Shift_F.User_Type("");
  EXPECT_EQ(NA_Rx_Shift_F, 1500);
  EXPECT_EQ(d.Edit_NA_Rx_Shift_F.Color(), 0xFF00FF);

  Settings_Changed = 0;
  d.ScrollBar_Probe_1_Att.User_Scroll(ctl::Scroll_Code::Position, -200);
  EXPECT_EQ(Probe_1_Att, -200);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(d.Label_Probe_1_Att.Caption(), "-20.0 dB (Gain 10.0)");
  EXPECT_EQ(Probe_Att_Text(460), "46.0 dB (x200)");
  EXPECT_EQ(Probe_Att_Text(0), "0.0 dB (x1.00)");

  d.ComboBox_Ext_F_Mult.User_Select(14);
  EXPECT_EQ(Ext_F_Mult, 15);
  d.Button_DefaultClick();
  EXPECT_EQ(Async_Fs_NF, 2);
  EXPECT_EQ(d.ComboBox_Async_Fs_NF.Item_Index(), 1);
  EXPECT_EQ(Probe_1_Att, 460);
  EXPECT_EQ(Ext_F_Mult, 1);
}

TEST_F(Settings_Dialogs, AdvancedCancelAppliesOnlyForInstrumentValues) {
  Open(Menu_ASetClick, "Form_ASet", [] { Form_ASet->Edit_Vel_Factor.User_Type("50"); }, ctl::mrCancel);
  EXPECT_EQ(Vel_Factor, 1000);
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(Redraw_Req, 1);
  Lower_Requests();
  Open(Menu_ASetClick, "Form_ASet", [] { Form_ASet->ScrollBar_AD_Match.User_Scroll(ctl::Scroll_Code::Position, 40); },
       ctl::mrCancel);
  EXPECT_EQ(AD_Match, 128);
  EXPECT_EQ(Settings_Changed, 1);
}

// ---- Colours, decoders, About, help -------------------------------------------------------------

TEST_F(Settings_Dialogs, ColorsCancelPutsTheFollowersBackAndOkSavesTheIni) {
  const int32_t d1 = Color_CH_D1, ampl = Color_NA_Ampl;
  ui.Expect_Modal("Form_ColorSet", [this] {
    ui.Expect_Color(0x123456);
    Form_ColorSet->Button_cl_D1.User_Click();
    EXPECT_EQ(Color_NA_Ampl, 0x123456) << "the network amplitude follows D1";
  }, ctl::mrCancel);
  Menu_ColorsClick(*f);
  EXPECT_EQ(Color_CH_D1, d1);
  EXPECT_EQ(Color_NA_Ampl, ampl);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "korvix.ini"));

  Open(Menu_ColorsClick, "Form_ColorSet", {}, ctl::mrOk);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "korvix.ini")) << "OK writes the program INI at once";
  EXPECT_EQ(Redraw_Req, 1);
}

TEST_F(Settings_Dialogs, DecodersCancelRestoresAndSendsNothing) {
  Open(Menu_SerialDecodersClick, "Form_S_Decoders", [] {
    Form_S_Decoders->ComboBox_Decoder.User_Select(1);
    Form_S_Decoders->ComboBox_Display.User_Select(2);
  }, ctl::mrCancel);
  EXPECT_EQ(Dec_Type, 0);
  EXPECT_EQ(Dec_Display, 0);
  EXPECT_EQ(Settings_Changed, 0);
}

TEST_F(Settings_Dialogs, AboutReadsTheInstrumentWhenItIsThere) {
  Program.name = "scope7";
  Open(Menu_AboutClick, "AboutBox", {}, ctl::mrOk);
  EXPECT_EQ(AboutBox->ProductName.Caption(), "scope7");
  EXPECT_EQ(AboutBox->Version.Caption(), "Software Version  3.16");
  EXPECT_EQ(AboutBox->Version1.Caption(), "Firmware Version  ...");
  EXPECT_EQ(AboutBox->Version2.Caption(), "FPGA Version  ...");
  EXPECT_FALSE(AboutBox->Label_Device_Code.Visible());

  Device_Connected = 1;
  FPGA_DT = 53;
  FIRM_VER = 207;
  FPGA_DNA = 0x0123456789ABCDEFull;
  FLASH_HASH = 0xBEEF;
  Debug_Mode = 1;
  Open(Menu_AboutClick, "AboutBox", {}, ctl::mrOk);
  EXPECT_EQ(AboutBox->ProductName.Caption(), "scope7  (Vynard Mini)");
  EXPECT_EQ(AboutBox->Version1.Caption(), "Firmware Version  2.07");
  EXPECT_EQ(AboutBox->Label_Device_Code.Caption(), "Device Code 0035");
  EXPECT_EQ(AboutBox->Edit_SN.Text(), "Serial Number  0123456789ABCDEF - BEEF");
}

// The program's icon, built in, fills its place in the box: the screen with the A1 trace, the
// corners in the dialog's face colour.
TEST_F(Settings_Dialogs, TheAboutBoxShowsTheProgramsIcon) {
  const ctl::Image& icon = AboutBox->ProgramIcon;
  ASSERT_TRUE(icon.Source);
  const ctl::Pixel_View v = icon.Source();
  ASSERT_NE(v.bits, nullptr);
  EXPECT_EQ(v.width, icon.Width());
  EXPECT_EQ(v.height, icon.Height());
  EXPECT_EQ(v.bits[0], 0xF0F0F0u);
  const uint32_t* end = v.bits + v.stride * v.height;
  EXPECT_NE(std::find(v.bits, end, 0x00FF00u), end) << "no pixel of the A1 trace";
}

// Help > Contents opens the manual of the interface and the language through the desktop's
// opener: the Russian one when the program speaks Russian and it exists, else the English one,
// beside the program before the installed data folder.
TEST_F(Settings_Dialogs, HelpOpensTheManualOfTheInterfaceAndTheLanguage) {
  const struct {
    int32_t win_dt;
    const char* manual;
  } interfaces[] = {{33, "korvix"}, {49, "Vynard"}, {53, "Vynard_Mini"}};
  const auto touch = [](const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "%PDF";
  };
  int n = 0;
  for (const auto& interface : interfaces)
    for (const bool russian : {false, true})
      for (const bool installed : {false, true})
        for (const bool with_russian : {false, true}) {
          // A program in <root>/bin with its data in <root>/share/korvix.
          const std::filesystem::path root = dir.path / std::to_string(n++);
          Init_Program_Info(1, std::array{const_cast<char*>((root / "bin/korvix").c_str())}.data());
          const std::filesystem::path folder = installed ? root / "share/korvix" : root / "bin";
          touch(folder / (std::string(interface.manual) + ".pdf"));
          if (with_russian) touch(folder / (std::string(interface.manual) + "_ru.pdf"));
          WIN_DT = interface.win_dt;
          Lang_Russian = russian;
          Menu_Help_ContentsClick(*f);
          const std::string expected =
              (folder / (std::string(interface.manual) + (russian && with_russian ? "_ru" : "") +
                         ".pdf")).string();
          ASSERT_FALSE(ui.documents.empty());
          EXPECT_EQ(ui.documents.back(), expected)
              << "WIN_DT " << interface.win_dt << (russian ? " Russian" : " English")
              << (installed ? " installed" : " beside the program")
              << (with_russian ? " with" : " without") << " the Russian manual";
        }
  EXPECT_EQ(ui.documents.size(), static_cast<size_t>(n));
  EXPECT_TRUE(ui.boxes.empty());

  // Beside the program wins over the installed copy; a Russian manual anywhere wins over an
  // English one beside the program.
  const std::filesystem::path root = dir.path / "both";
  Init_Program_Info(1, std::array{const_cast<char*>((root / "bin/korvix").c_str())}.data());
  WIN_DT = 49;
  touch(root / "bin/Vynard.pdf");
  touch(root / "share/korvix/Vynard.pdf");
  Lang_Russian = 0;
  Menu_Help_ContentsClick(*f);
  EXPECT_EQ(ui.documents.back(), (root / "bin/Vynard.pdf").string());
  touch(root / "share/korvix/Vynard_ru.pdf");
  Lang_Russian = 1;
  Menu_Help_ContentsClick(*f);
  EXPECT_EQ(ui.documents.back(), (root / "share/korvix/Vynard_ru.pdf").string());
}

// No manual: the box names the English one by a clean absolute path, where the program looks
// for it: the installed data folder when there is one, else beside the program.
TEST_F(Settings_Dialogs, HelpWithoutAManualSaysWhereItIsMissing) {
  const std::filesystem::path root = dir.path / "x";
  std::filesystem::create_directories(root / "bin");
  const std::string old_dir = std::filesystem::current_path().string();
  std::filesystem::current_path(root / "bin");
  char arg0[] = "./korvix";
  char* argv[] = {arg0};
  Init_Program_Info(1, argv);
  std::filesystem::current_path(old_dir);

  const struct {
    int32_t win_dt;
    bool russian, installed;
    std::string caption, text;
  } cases[] = {
      {33, false, false, "Open Help File", (root / "bin/korvix.pdf").string() + "\r\nFile not found."},
      {53, true, false, "Открытие файла справки",
       (root / "bin/Vynard_Mini.pdf").string() + "\r\nФайл не найден."},
      {49, false, true, "Open Help File",
       (root / "share/korvix/Vynard.pdf").string() + "\r\nFile not found."},
  };
  for (const auto& c : cases) {
    if (c.installed) std::filesystem::create_directories(root / "share/korvix");
    WIN_DT = c.win_dt;
    Lang_Russian = c.russian;
    ui.Expect_Box(c.caption, "");
    Menu_Help_ContentsClick(*f);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, c.text);
  }
  EXPECT_TRUE(ui.documents.empty());
}

// A manual that is there but that no program opens: the box says so, with the manual's path, and
// not that the file is broken; whether the desktop has no opener at all (no xdg-utils) or its
// opener starts and then finds no viewer for the type.
TEST_F(Settings_Dialogs, HelpWithoutAProgramToOpenTheManualSaysSo) {
  const std::filesystem::path root = dir.path / "viewerless";
  std::filesystem::create_directories(root / "bin");
  std::ofstream(root / "bin/korvix.pdf") << "%PDF-1.4\n";
  Init_Program_Info(1, std::array{const_cast<char*>((root / "bin/korvix").c_str())}.data());
  WIN_DT = 33;
  for (const bool no_opener : {true, false})
  for (const bool russian : {false, true}) {
    ui.documents_open = !no_opener;
    ui.viewer_fails = !no_opener;
    Lang_Russian = russian;
    const std::string text =
        (root / "bin/korvix.pdf").string() +
        (russian ? "\r\nНе найдена программа для открытия руководства: установите программу просмотра PDF и xdg-utils."
                 : "\r\nNo program to open the manual was found: install a PDF viewer and xdg-utils.");
    ui.Expect_Box(russian ? "Открытие файла справки" : "Open Help File", text);
    Menu_Help_ContentsClick(*f);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, text);
  }
  EXPECT_EQ(ui.documents.size(), 4u);
}

TEST_F(Settings_Dialogs, EachDialogOpensFromItsMenuItemAndShortcut) {
  const struct {
    ctl::Menu_Item TMFrm_Controls::*item;
    const char* form;
  } cases[] = {
      {&TMFrm_Controls::Menu_Trigger, "Form_TrigSet"},     {&TMFrm_Controls::Menu_ASet, "Form_ASet"},
      {&TMFrm_Controls::Menu_Colors, "Form_ColorSet"},      {&TMFrm_Controls::Menu_SerialDecoders, "Form_S_Decoders"},
      {&TMFrm_Controls::Menu_FFTSet, "Form_FFTSet"},        {&TMFrm_Controls::Menu_About, "AboutBox"},
  };
  for (const auto& c : cases) {
    ctl::Menu_Item& item = f->*c.item;
    ui.Expect_Modal(c.form);
    item.User_Click();
    if (!item.Short_Cut) continue;
    ui.Expect_Modal(c.form);
    EXPECT_TRUE(f->Main_Menu1.Dispatch_Shortcut(item.Short_Cut)) << c.form;
  }
  ui.Expect_Modal("Form_TrigSet");
  f->SpeedButton_Trig.User_Click();
}

}  // namespace

namespace {

// The program is closed while a dialog is open (the window's close box, SIGTERM): the dialog
// counts as cancelled, and what it changed on trial is not saved.
TEST_F(Settings_Dialogs, ClosingWithADialogOpenSavesTheSettingsAsTheyWere) {
  const int32_t pre = Trig_Pre;
  ui.Expect_Modal("Form_TrigSet", [&] {
    Form_TrigSet->RadioGroup_PreTrig.User_Select(pre == 3 ? 4 : 3);
    f->FormClose();
  });
  Menu_TriggerClick(*f);
  EXPECT_EQ(Trig_Pre, pre);
  std::ifstream in(dir.path / "korvix.ini", std::ios::binary);
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(ini.find("Pre=" + std::to_string(pre) + "\r\n"), std::string::npos);
}

}  // namespace
