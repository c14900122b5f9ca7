// The tools that wait for the instrument's frames, with an instrument that falls silent while
// their window is open (the simulator's faults "silent": nothing comes at all, and "noframes":
// status packets but no data frame). The supervisor interrupts none of them; each says in its
// window within the watchdog's time that no data come, and takes it back when data come again;
// the supervisor's question follows as soon as the tool is closed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "calibration/aa_clbr.h"
#include "calibration/clbr_adc.h"
#include "calibration/lcmeter.h"
#include "calibration/na_clbr.h"
#include "calibration/sysclbr.h"
#include "calibration/zeroclbr.h"
#include "files/recorder.h"
#include "main_window/link_fixture.h"
#include "main_window/menus/analyser_clbr_menus.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Silent_Instrument : public Main_Window_Link {
 protected:
  // One second: the worker reads what there is, then the supervisor ticks.
  void Second() {
    Run_Cycles(3);
    Tick();
  }
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Second();
  }
  // The instrument falls silent: what it sent before is read, then the seconds count.
  void Fall_Silent(const char* fault) {
    Switch_Faults(fault);
    Run_Cycles(3);
  }
  // Within the watchdog's time: eight seconds change nothing, the ninth brings the line.
  void Expect_No_Data_Line(const ctl::Label& line) {
    const std::string before = line.Caption();
    Seconds(8);
    EXPECT_EQ(line.Caption(), before);
    Second();
    EXPECT_EQ(line.Caption(), "No data from device for 9 s.");
  }
};

TEST_F(Silent_Instrument, LcMeterSaysSoAndTheSupervisorAsksOnceItIsClosed) {
  Switch_Faults("");
  Connect();
  ui.Expect_Modal("Form_LCMeter", [&] {
    TForm_LCMeter& m = *Form_LCMeter;
    m.Button_Clbr.User_Click();
    Fall_Silent("silent");
    Expect_No_Data_Line(m.Label_No_Data);
    Seconds(20);
    EXPECT_EQ(m.Label_No_Data.Caption(), "No data from device for 29 s.");
    EXPECT_EQ(m.ProgressBar_LCMeter.Position(), 0);
    EXPECT_TRUE(ui.boxes.empty()) << "the supervisor does not interrupt the tool";
    m.Button_Exit.User_Click();
  });
  f->Menu_LCMeter.User_Click();
  ui.Expect_Box("Warning", "Recover after Power failure.\r\nError code 3", ui::IDNO);
  Tick();
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Usb_Status, 1) << "No closed the link";
}

// Status packets still come: there is nothing for the supervisor to ask, but the recording gets
// nothing, and its description says for how long.
TEST_F(Silent_Instrument, RecorderSaysSoAndItsDescriptionKeepsEachSilence) {
  Switch_Faults("");
  Connect();
  Run_In_Roll_Mode();

  const std::string bin = (ini_dir.path / "a1.bin").string();
  ui.Expect_Modal("Form_Recorder", [&] {
    TForm_Recorder& r = Start_Recording(bin);
    ASSERT_TRUE(Run_Until([] { return Rec_Samples > 0; }));
    Fall_Silent("noframes");
    Expect_No_Data_Line(r.Label_No_Data);
    Seconds(20);
    EXPECT_EQ(r.Label_No_Data.Caption(), "No data from device for 29 s.");

    Switch_Faults("");  // data again, for a moment
    Run_Cycles(3);
    Fall_Silent("noframes");  // then silent again until the user stops
    Second();
    EXPECT_EQ(r.Label_No_Data.Caption(), "");
    ASSERT_FALSE(r.Memo_Info.Lines().empty());
    EXPECT_TRUE(r.Memo_Info.Lines().back().starts_with("No data from device = 0  00:00:29 since "))
        << r.Memo_Info.Lines().back();
    Seconds(11);
    EXPECT_EQ(r.Label_No_Data.Caption(), "No data from device for 12 s.");
    ui.Expect_Box("Warning", "Stop recording?", ui::IDYES);
    r.Button_Stop.User_Click();
    EXPECT_EQ(r.Label_No_Data.Caption(), "");
    r.Button_Exit.User_Click();
  });
  f->Menu_Recorder.User_Click();
  Tick();  // no question: the instrument answers

  const std::string text = Read((ini_dir.path / "a1.txt").string());
  const size_t first = text.find("No data from device = 0  00:00:29 since ");
  const size_t second = text.find("No data from device = 0  00:00:12 since ");
  const size_t stop = text.find("Stop recording = ");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, stop);
}

// The zero calibration waits for its frames inside its Start; the line takes the place of its
// request to wait, which comes back with the frames, and the run completes.
TEST_F(Silent_Instrument, ZeroCalibrationSaysSoWhileItWaitsAndGoesOnWhenDataCome) {
  link_test::Set_Option("KORVIX_SIM_ANALOG_OPEN", "1");
  Switch_Faults("");
  Connect();
  ui.Expect_Modal("Form_ZeroCalibrate", [&] {
    TForm_ZeroCalibrate& d = *Form_ZeroCalibrate;
    Fall_Silent("noframes");
    int seconds = 0;
    std::vector<std::string> shown;  // the instruction at each second of the wait
    ui.Pump = [&] {
      Scope_Thread_Execute();
      Tick();
      shown.push_back(d.Label_Info.Caption());
      if (++seconds == 12) Switch_Faults("");
    };
    d.Button_Start.User_Click();
    ui.Pump = nullptr;
    ASSERT_GE(shown.size(), 14u);
    EXPECT_EQ(shown[7], "Calibration, please wait...");
    EXPECT_EQ(shown[8], "No data from device for 9 s.");
    EXPECT_EQ(shown[11], "No data from device for 12 s.");
    EXPECT_EQ(shown[13], "Calibration, please wait...");
    EXPECT_EQ(d.Label_Info.Caption(), "Calibration OK.");
    d.Button_Cancel.User_Click();
  });
  f->Menu_ZeroCalibration.User_Click();
}

// The calibrations that measure a sweep show the line where they show the sweep's state.
struct Sweep_Tool {
  const char* name;
  const char* dialog;
  std::function<void(TMFrm&)> open;
  std::function<void()> start;
  std::function<const ctl::Label&()> line;
  std::function<void()> close;
};

TEST_F(Silent_Instrument, SweepCalibrationsSayWhichSweepGetsNoData) {
  const Sweep_Tool tools[] = {
      {"antenna analyser", "Form_AA_Calibration", Menu_AA_ClbrClick,
       [] { Form_AA_Calibration->Button_Open.User_Click(); },
       []() -> const ctl::Label& { return Form_AA_Calibration->Label_Open; },
       [] { Form_AA_Calibration->Button_Exit.User_Click(); }},
      {"network analyser", "Form_NA_Calibration", Menu_NA_ClbrClick,
       [] { Form_NA_Calibration->Button_Response.User_Click(); },
       []() -> const ctl::Label& { return Form_NA_Calibration->Label_Resp; },
       [] { Form_NA_Calibration->Button_Exit.User_Click(); }},
      {"system calibration", "Form_CLBR",
       [](TMFrm& w) {
         w.Menu_Debug.Set_Visible(true);
         w.Menu_Debug.User_Click();
         w.Menu_SystemCalibration.User_Click();
       },
       [] { Form_CLBR->SpeedButton_ADC_Clbr_Auto.User_Click(); },
       []() -> const ctl::Label& { return Form_CLBR->Label_No_Data; },
       [] { Form_CLBR->Button_Cancel.User_Click(); }},
  };
  Switch_Faults("");
  Connect();
  for (const Sweep_Tool& t : tools) {
    SCOPED_TRACE(t.name);
    ui.Expect_Modal(t.dialog, [&] {
      Fall_Silent("noframes");
      t.start();
      Expect_No_Data_Line(t.line());
      Switch_Faults("");  // data again
      Second();
      EXPECT_EQ(t.line().Caption().find("No data"), std::string::npos) << t.line().Caption();
      t.close();
    });
    t.open(*f);
  }
}

}  // namespace
