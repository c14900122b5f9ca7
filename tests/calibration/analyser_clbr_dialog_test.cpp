// The two analyser calibration dialogs against the UI fake, with the per-frame hooks fed frames
// by hand: what a visit sets up, which frames measure a standard or the reference and which
// stop it, saving, loading and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "calibration/aa_clbr.h"
#include "calibration/analyser_clbr_file.h"
#include "calibration/na_clbr.h"
#include "files/temp_dir.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"
#include "support/dated_name.h"

namespace {

class Clbr_Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Lang_Russian = 0;
    Device_Connected = 1;
    AA_Use_Clbr = NA_Use_Clbr = 0;
    AA_Clbr_File.clear();
    NA_Clbr_File.clear();
    Aa_Clbr_Header = {};
    Na_Clbr_Header = {};
    Ext_F_Mult = 1;
    Gen_Ampl = 2000;
    Gen_Ampl_mVpp = 2000;
    Gen_Sinxx_Corr = 0;
    NA_m20_dB = 0;
    NA_Async_Fs_En = 0;
    File_View = 0;
    Last_Dir = dir.path.string() + "/";
    Acq_Frame_Info.Clear();
  }
  void TearDown() override {
    Settings_Changed = 0;
    Acq_Run = Acq_Single = 0;
    Device_Connected = 0;
  }

  // A frame of the calibration sweep as the acquisition thread hands it to the hooks: `count`
  // of 1000 points received, each point i reading value(i), taken with `ampl` mV from the
  // generator on A1's 0.5 V/div.
  template <class Value>
  static void Frame(int count, Value value, int32_t ampl = 2000, bool overdriven = false) {
    Settings_Changed = 0;  // these settings were sent
    Acq_Frame_Info.Set_Acq_Frame_Points(1000);
    Acq_Frame_Info.Set_Analog_Count(count);
    Acq_Frame_Info.Set_A1_Scale(500000);
    Acq_Frame_Info.Set_A1_Scale_Micro(0);
    Acq_Frame_Info.Set_Acq_Frame_Gen_Ampl(ampl);
    Acq_Frame_Info.Set_A1_Overdriven(overdriven ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      const Complex v = value(i);
      Analyser_Re[i] = v.re;
      Analyser_Im[i] = v.im;
    }
    if (Form_AA_Calibration) Aa_Clbr_Store_Step(*Form_AA_Calibration);
    if (Form_NA_Calibration) Na_Clbr_Step(*Form_NA_Calibration);
  }
  static auto Constant(Complex c) {
    return [c](int) { return c; };
  }
  // The user measures a standard: its button, then its whole sweep of the constant `c`.
  void Measure(ctl::Button& button, Complex c) {
    button.User_Click();
    Frame(1000, Constant(c));
  }
  // The modal loop's close: Exit (or Esc, or the close box) asks the form.
  static bool Close(ctl::Form& form) {
    form.Set_Modal_Result(ctl::mrNone);
    form.Set_Showing_Modal(true);
    form.Set_Modal_Result(ctl::mrCancel);
    const bool closed = form.Modal_Result() == ctl::mrCancel;
    form.Set_Showing_Modal(false);
    return closed;
  }

  Temp_Dir dir;
  fake::Ui ui;
};

class Aa_Dialog : public Clbr_Dialog {
 protected:
  void SetUp() override {
    Clbr_Dialog::SetUp();
    Form_AA_Calibration = &form;
  }
  void TearDown() override {
    Form_AA_Calibration = nullptr;
    Clbr_Dialog::TearDown();
  }
  void Measure_All() {
    Measure(form.Button_Open, {0.9, 0.1});
    Measure(form.Button_Short, {-0.8, 0.05});
    Measure(form.Button_R, {0.05, -0.02});
  }
  TForm_AA_Calibration form;
};

class Na_Dialog : public Clbr_Dialog {
 protected:
  void SetUp() override {
    Clbr_Dialog::SetUp();
    Form_NA_Calibration = &form;
  }
  void TearDown() override {
    Form_NA_Calibration = nullptr;
    Clbr_Dialog::TearDown();
  }
  TForm_NA_Calibration form;
};

}  // namespace

TEST_F(Aa_Dialog, ShowRunsTheCalibrationSweepUncorrected) {
  AA_Use_Clbr = 1;
  Device_Connected = 0;
  form.FormShow();
  EXPECT_TRUE(form.CheckBox_AA_Use_Clbr.Checked());
  EXPECT_EQ(AA_Use_Clbr, 0) << "the standards are measured without the calibration";
  for (ctl::Button* b : {&form.Button_Open, &form.Button_Short, &form.Button_R}) EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(Acq_Run, 1);
  EXPECT_EQ(Acq_Single, 0);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_TRUE(Device_Register_Image.Bit(Reg_Run_Control, 0));
  EXPECT_EQ(Device_Register_Image.Get(Reg_Post_Trig_Count), 2000u);
  EXPECT_EQ(form.ProgressBar_AA_Clbr.Max, 1000);
  EXPECT_EQ(form.CheckBox_AA_Use_Clbr.Caption(), "Use Calibration (file not loaded)");
  EXPECT_EQ(form.Label_Info.Caption(), "");
  EXPECT_EQ(form.Label_Open.Caption(), "-");
  EXPECT_FALSE(form.Button_Save.Enabled());

  Lang_Russian = 1;
  form.FormShow();
  EXPECT_EQ(form.Caption(), "Калибровка АА: ХХ, КЗ, нагрузка");
  EXPECT_EQ(form.Button_Short.Caption(), "КЗ");
  EXPECT_EQ(form.CheckBox_AA_Use_Clbr.Caption(), "Использовать калибровку (файл не загружен)");
}

TEST_F(Aa_Dialog, AStandardIsStoredFromItsCompleteSweepOnly) {
  form.FormShow();
  form.Button_OpenClick();
  EXPECT_EQ(Acq_Single, 1) << "one sweep";
  EXPECT_EQ(Aa_Clbr_Step, 1);
  Frame(400, Constant({0.9, 0}));  // a frame of the settings before the press is never looked at
  Settings_Changed = 1;
  Aa_Clbr_Store_Step(form);
  EXPECT_EQ(form.ProgressBar_AA_Clbr.Position(), 400);
  Frame(1000, [](int i) { return Complex{0.001 * i, -1}; });
  EXPECT_EQ(Aa_Clbr_Step, 0);
  EXPECT_EQ(form.Label_Open.Caption(), "Done");
  EXPECT_EQ(form.ProgressBar_AA_Clbr.Position(), 1000);
  EXPECT_EQ(Aa_Clbr_Open_Raw[999].re, 0.999);
  EXPECT_EQ(Aa_Clbr_Open_Raw[999].im, -1);

  // Open, Short, then Open again: Open is unmeasured until its new sweep completes.
  Measure(form.Button_Short, {-1, 0});
  form.Button_OpenClick();
  Frame(10, Constant({0, 0}));
  EXPECT_EQ(form.Label_Open.Caption(), "-");
  EXPECT_EQ(form.Label_Short.Caption(), "Done");
  form.Button_RClick();  // abandons the open standard
  Frame(1000, Constant({0, 0}));
  EXPECT_EQ(form.Label_Open.Caption(), "-");
  EXPECT_EQ(form.Label_50_Ohm.Caption(), "Done");
  EXPECT_FALSE(form.Button_Save.Enabled());
  EXPECT_EQ(Aa_Clbr_Open_Raw[999].re, 0.999) << "an abandoned sweep stores nothing";
}

TEST_F(Aa_Dialog, AnOverdrivenInputOrAWeakGeneratorStopsTheStandard) {
  struct Case {
    int32_t ampl;
    bool overdriven;
    const char* status;
  };
  // A1 at 0.5 V/div: 4000 mV full scale, which five times the amplitude must reach.
  const Case cases[] = {{200, false, "Amplitude is low"},
                        {799, false, "Amplitude is low"},
                        {800, false, "Done"},
                        {0, false, "Amplitude is low"},
                        {200, true, "Input is overdriven"},
                        {2000, true, "Input is overdriven"}};
  form.FormShow();
  for (const Case& c : cases) {
    Aa_Clbr_Short_Raw[0] = {7, 7};
    form.Button_ShortClick();
    Frame(1000, Constant({-1, 0}), c.ampl, c.overdriven);
    EXPECT_EQ(form.Label_Short.Caption(), c.status) << c.ampl << " " << c.overdriven;
    EXPECT_EQ(Aa_Clbr_Step, 0);
    const bool stored = std::string(c.status) == "Done";
    EXPECT_EQ(Aa_Clbr_Short_Raw[0].re, stored ? -1 : 7);
    EXPECT_EQ(Acq_Run, stored ? 1 : 0) << "a bad frame stops the instrument";
    EXPECT_EQ(Device_Register_Image.Bit(Reg_Run_Control, 0), stored);
  }
}

TEST_F(Aa_Dialog, SaveWritesTheCalibrationTakesItIntoUseAndCanBeRetried) {
  form.FormShow();
  Measure_All();
  ASSERT_TRUE(form.Button_Save.Enabled());

  // A folder that cannot be: its parent is a file.
  std::ofstream(dir.path / "plain") << "x";
  const std::string refused = (dir.path / "plain" / "osl.kvo").string();
  ui.Expect_File(refused);
  ui.Expect_Box("Save AA OSL Calibration", refused + "\r\nCan't open file for writing.");
  form.Button_SaveClick();
  EXPECT_EQ(ui.boxes.back().flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_TRUE(form.Button_Save.Enabled()) << "the standards stay measured";
  EXPECT_EQ(AA_Clbr_File, "");
  EXPECT_EQ(Aa_Clbr_Header.Word[0], 0u);
  ui.boxes.clear();

  const std::string name = (dir.path / "osl.kvo").string();
  ui.Expect_File(name);
  form.Button_SaveClick();
  ASSERT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.file_dialogs.back().title, "Save AA OSL Calibration");
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs.back().file_name, "osl_calibration", ".kvo");
  EXPECT_EQ(ui.file_dialogs.back().default_ext, "kvo");
  EXPECT_TRUE(ui.file_dialogs.back().overwrite_prompt);
  EXPECT_EQ(ui.file_dialogs.back().initial_dir, Last_Dir);

  Aa_Clbr_Terms t;
  Aa_Clbr_Calc_Error_Terms(t);
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::span<const Complex> arrays[] = {t.e1, t.e2, t.e3};
  EXPECT_TRUE(bytes == Clbr_File_Bytes(t.header, arrays));
  EXPECT_EQ(bytes.size(), 100u + 48u * 1000u);
  EXPECT_EQ(Aa_Clbr_Header.Word, t.header.Word);
  EXPECT_EQ(Aa_Clbr_E2[500].re, t.e2[500].re);
  EXPECT_EQ(AA_Clbr_File, name);
  EXPECT_TRUE(form.CheckBox_AA_Use_Clbr.Checked());
  EXPECT_FALSE(form.Button_Save.Enabled());
  EXPECT_EQ(form.Label_Open.Caption(), "-");
  EXPECT_EQ(form.CheckBox_AA_Use_Clbr.Caption(), "Use Calibration (osl.kvo)");
  EXPECT_EQ(form.Label_Info.Caption(),
            "Points = 1000, Fstart = 10.000 kHz, Fstop = 99.9100 MHz\r\nAmplitude = 2000 mVpp, Ext F Mult = 1");
  EXPECT_TRUE(Close(form)) << "nothing unsaved: no question";
  EXPECT_EQ(AA_Use_Clbr, 1);
  EXPECT_EQ(Last_Dir, dir.path.string() + "/") << "calibration files leave Last_Dir alone";
}

TEST_F(Aa_Dialog, StandardsThatGiveNoCalibrationAreNotSaved) {
  form.FormShow();
  Measure(form.Button_Open, {0, 0});
  Measure(form.Button_Short, {0, 0});
  Measure(form.Button_R, {0, 0});  // nothing connected: D = 0 at every point
  const std::string name = (dir.path / "none.kvo").string();
  ui.Expect_File(name);
  ui.Expect_Box("Save AA OSL Calibration", "Measure them again.");
  form.Button_SaveClick();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_TRUE(form.Button_Save.Enabled());
}

TEST_F(Aa_Dialog, ClosingAsksOnlyWhileAllThreeStandardsAreUnsaved) {
  form.FormShow();
  Measure(form.Button_Open, {1, 0});
  Measure(form.Button_Short, {-1, 0});
  form.CheckBox_AA_Use_Clbr.User_Click();
  EXPECT_TRUE(Close(form)) << "two standards: no question";
  EXPECT_EQ(AA_Use_Clbr, 1) << "closing takes the check box over";

  form.FormShow();
  Measure_All();
  ui.Expect_Box("Warning", "Calibration hasn't been saved. \r\nExit?", ui::IDNO);
  EXPECT_FALSE(Close(form));
  EXPECT_EQ(AA_Use_Clbr, 0) << "still open";
  EXPECT_EQ(form.Label_50_Ohm.Caption(), "Done");
  ui.Expect_Box("Warning", "Calibration hasn't been saved.", ui::IDYES);
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(ui.boxes.back().flags, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(Aa_Clbr_Header.Word[0], 0u) << "measuring alone never changes the calibration in use";
}

TEST_F(Aa_Dialog, LoadThenExitTakesTheFilesGeneratorSettingsWhenItHasThem) {
  for (const uint32_t mult : {3u, 0u}) {
    Clbr_File_Header h;
    h.Word = {2, 30000, 300000000, 3300, 2, mult};
    const std::vector<Complex> e(2, Complex{0.5, 0});
    const std::span<const Complex> arrays[] = {e, e, e};
    const std::string name = (dir.path / ("m" + std::to_string(mult) + ".kvo")).string();
    std::ofstream(name, std::ios::binary) << Clbr_File_Bytes(h, arrays);
    Gen_Ampl = 2000;
    Gen_Sinxx_Corr = 0;
    Ext_F_Mult = 1;
    form.FormShow();
    ui.Expect_File(name);
    form.Button_LoadClick();
    EXPECT_EQ(AA_Clbr_File, name);
    EXPECT_EQ(Aa_Clbr_Loaded, 1);
    EXPECT_TRUE(Close(form));
    EXPECT_EQ(AA_Use_Clbr, 1);
    EXPECT_EQ(Gen_Ampl, mult ? 3300 : 2000) << mult;
    EXPECT_EQ(Gen_Sinxx_Corr, mult ? 2 : 0);
    EXPECT_EQ(Ext_F_Mult, mult ? 3 : 1);
  }
  // A refused file leaves the calibration in use and its name as they were.
  const std::string bad = (dir.path / "bad.kvo").string();
  std::ofstream(bad) << "not a calibration";
  form.FormShow();
  ui.Expect_File(bad);
  ui.Expect_Box("Open AA Calibration", "Wrong file format.");
  form.Button_LoadClick();
  EXPECT_EQ(AA_Clbr_File, (dir.path / "m0.kvo").string());
  EXPECT_EQ(Aa_Clbr_Header.Word[1], 30000u);
  EXPECT_EQ(Aa_Clbr_Loaded, 0);
  EXPECT_EQ(form.CheckBox_AA_Use_Clbr.Caption(), "Use Calibration (m0.kvo)");
  EXPECT_EQ(ui.file_dialogs.back().title, "Open AA OSL Calibration");
  EXPECT_EQ(ui.file_dialogs.back().initial_dir, dir.path.string() + "/");
  EXPECT_FALSE(ui.file_dialogs.back().overwrite_prompt);
}

TEST_F(Na_Dialog, TheReferenceIsStoredFromAWholeSweepWithTheGeneratorOn) {
  NA_Use_Clbr = 1;
  form.FormShow();
  EXPECT_EQ(NA_Use_Clbr, 0);
  EXPECT_TRUE(form.CheckBox_NA_Use_Clbr.Checked());
  EXPECT_EQ(form.Label_Resp.Caption(), "-");

  // Response twice: the first run's partial sweep is never stored.
  form.Button_ResponseClick();
  Frame(300, Constant({9, 9}));
  form.Button_ResponseClick();
  EXPECT_FALSE(form.CheckBox_NA_m20_dB.Enabled()) << "fixed while measuring";
  Frame(1000, [](int i) { return Complex{0.5, 0.001 * i}; });
  EXPECT_EQ(form.Label_Resp.Caption(), "Done");
  EXPECT_TRUE(form.Button_Save.Enabled());
  EXPECT_EQ(Na_Clbr_Resp_Im[999], 0.999);

  // A generator amplitude of 0 ends the run, even on a complete sweep, and stores nothing.
  form.Button_ResponseClick();
  Frame(1000, Constant({5, 5}), 0);
  EXPECT_EQ(form.Label_Resp.Caption(), "Amplitude is low");
  EXPECT_EQ(Na_Clbr_Not_Saved, 0);
  EXPECT_EQ(Na_Clbr_Resp_Re[0], 0.5);
  EXPECT_EQ(Acq_Run, 0);
  form.Button_ResponseClick();
  Frame(1000, Constant({5, 5}), 632, true);
  EXPECT_EQ(form.Label_Resp.Caption(), "Input is overdriven");
}

TEST_F(Na_Dialog, MinusTwentyDecibelsChosenBeforeTheSaveSetsTheLevelOfTheFactors) {
  form.FormShow();
  form.Button_ResponseClick();
  Frame(1000, Constant({0.25, 0}));
  form.CheckBox_NA_m20_dB.User_Click();
  EXPECT_EQ(NA_m20_dB, 1);
  ui.Expect_Box("Warning", "Calibration hasn't been saved.", ui::IDNO);
  EXPECT_FALSE(Close(form));
  EXPECT_TRUE(form.Button_Save.Enabled()) << "the reference is intact";

  const std::string name = (dir.path / "ref.kvc").string();
  ui.Expect_File(name);
  form.Button_SaveClick();
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs.back().file_name, "na_calibration", ".kvc");
  EXPECT_EQ(ui.file_dialogs.back().title, "Save NA Calibration");
  EXPECT_NEAR(Na_Clbr_Data[0].re, 0.1 * 0.3953125 / 0.25, 1e-15);
  EXPECT_EQ(NA_Clbr_File, name);
  EXPECT_EQ(form.Label_Info.Caption(),
            "Points = 1000, Fstart = 10.000 kHz, Fstop = 99.9100 MHz\r\n"
            "Amplitude = 2000 mVpp, Ext F Mult = 1, Async Fs Mode = OFF");
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(NA_Use_Clbr, 1);

  // Loaded back it is the same calibration.
  Na_Clbr_Header = {};
  EXPECT_EQ(Na_Clbr_Load_File(form, name), 0);
  EXPECT_EQ(Na_Clbr_Header.Word[0], 1000u);
  EXPECT_NEAR(Na_Clbr_Data[999].re, 0.1 * 0.3953125 / 0.25, 1e-15);
}
