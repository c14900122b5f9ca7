// Generator programs end to end: a .kvg file opened from the File menu is assembled, uploaded to
// the simulated instrument, played on its generator into A2 and seen on the A2 trace; editing
// the file on disk makes the supervisor load it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/awg_file.h"
#include "link_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

class Awg_Link : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    Program.folder = ini_dir.path.string() + "/";  // kvg.lst
  }

  std::string Write(const char* name, const std::string& text) {
    const std::string p = (ini_dir.path / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Rewrites a file as an editor does, with a time stamp that surely differs.
  void Edit(const std::string& path, const std::string& text) {
    const auto stamp = fs::last_write_time(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(path, stamp + std::chrono::seconds(2));
  }

  static std::vector<int32_t> A2() {
    const auto t = Trace_Buffers.Min(Channel::A2);
    return {t.begin(), t.begin() + Acq_Frame_Info.Analog_Count()};
  }
  // The A2 code of generator level `level` (0..4095) at full amplitude and DC level `dc_mv`:
  // the nearest of the converter's codes, 256 apart.
  static int32_t Code_Of(int level, double dc_mv) {
    const double uv = (level * 4000.0 / 4095 + dc_mv) * 1000;
    return static_cast<int32_t>(std::floor((32768 + uv / (1000000.0 * 8 / 65536)) / 256 + 0.5)) << 8;
  }
};

TEST_F(Awg_Link, AProgramOpenedFromTheMenuPlaysOnA2) {
  // 50 steps of 1 us low, 50 high: a 10 kHz square wave from -2 V to +2 V.
  const std::string p = Write("square.kvg",
                              "#CLOCK 200\n#AMP 100\n#DC_OFFSET -2000\n"
                              "wave: OUT 0; DELAY 49\nOUT 4095; DELAY 49\nJMP wave\n");
  Start_Generator_On_A2();
  f->Menu_FM_A2.User_Click();
  ui.Expect_File(p);
  ui.Expect_Box("Open AWG File", "square.kvg\r\n\r\nLines = 6\r\nCommands = 5 (0.2%)");
  f->Menu_Open_Gen_Form.User_Click();
  EXPECT_EQ(f->ComboBox_AWG.Item_Text(2), "wave");
  ASSERT_TRUE(Program_Frames());

  const std::vector<int32_t> a2 = A2();
  ASSERT_GT(a2.size(), 1000u);
  const int32_t low = Code_Of(0, -2000), high = Code_Of(4095, -2000);
  EXPECT_EQ(std::set<int32_t>(a2.begin(), a2.end()), (std::set<int32_t>{low, high}));
  // Triggered on the rising edge: the last sample before it low, the first after it high.
  const auto trig = static_cast<size_t>(Acq_Frame_Info.Trig_Index());
  ASSERT_LT(trig + 1, a2.size());
  EXPECT_EQ(a2[trig], low);
  EXPECT_EQ(a2[trig + 1], high);
  // An edge every 50 us.
  const double span_us = static_cast<double>(a2.size()) * Acq_Frame_Info.Sample_Period_Ps() * 1e-6;
  int edges = 0;
  for (size_t i = 1; i < a2.size(); ++i) edges += a2[i] != a2[i - 1];
  EXPECT_NEAR(edges, span_us / 50, 1.5);
  // The frequency meter on A2 counts the program's repetitions: 1000 in its 0.1 s gate.
  ASSERT_TRUE(Run_Until([] { return Acq_Frame_Info.Freq_Meter_Count() == 1001; }));
}

TEST_F(Awg_Link, EditingTheProgramOnDiskReloadsIt) {
  const std::string p = Write("level.kvg", "#AMP 100\nhold: OUT 1000\nJMP hold\n");
  Start_Generator_On_A2();
  ui.Expect_File(p);
  ui.Expect_Box("Open AWG File", "level.kvg");
  f->Menu_Open_Gen_Form.User_Click();
  ASSERT_TRUE(Program_Frames());
  EXPECT_EQ(A2().front(), Code_Of(1000, 0));
  Tick();  // the first tick after the upload only notes the file's age

  // A new level: reassembled with its summary, uploaded, played.
  Edit(p, "#AMP 100\nhold: OUT 3000\nJMP hold\n");
  ui.Expect_Box("Open AWG File", "level.kvg\r\n\r\nLines = 3");
  Tick();
  EXPECT_EQ(Send_AWG_Req, 1);
  ASSERT_TRUE(Program_Frames());
  EXPECT_EQ(A2().front(), Code_Of(3000, 0));
  const auto table = AWG_Table;

  // A broken edit: its error, and the running program goes on as it was.
  Tick();
  Edit(p, "#AMP 100\nhold: OUT 5000\nJMP hold\n");
  ui.Expect_Box("Open AWG File", "Error in line 2\r\n5000 is out of range");
  Tick();
  EXPECT_EQ(ui.boxes.back().flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_EQ(Send_AWG_Req, 0);
  EXPECT_EQ(AWG_Table, table);
  EXPECT_EQ(AWG_File, p);
  Run_Cycles(20);
  EXPECT_EQ(A2().front(), Code_Of(3000, 0));

  // While the window is busy the watch waits; a file that is gone is not loaded at all.
  Edit(p, "#AMP 100\nhold: OUT 2000\nJMP hold\n");
  Single_Instance_Event.Set();
  Tick();
  EXPECT_EQ(Send_AWG_Req, 0);
  Single_Instance_Event.Reset();
  fs::remove(p);
  Tick();
  Tick();
  EXPECT_EQ(Send_AWG_Req, 0);
  EXPECT_EQ(AWG_Table, table);

  // After a recovery (or a settings load) the program is loaded again quietly.
  Write("level.kvg", "#AMP 100\nhold: OUT 2000\nJMP hold\n");
  AWG_File_State = 2;
  Tick();
  EXPECT_EQ(Awg_Message, "Lines = 3  Commands = 2");
  ASSERT_TRUE(Program_Frames());
  EXPECT_EQ(A2().front(), Code_Of(2000, 0));
}

TEST_F(Awg_Link, SineFixtureShowsItsPeriodAndAmplitude) {
  std::ifstream in(fs::path(KORVIX_TESTS_DIR) / "files" / "awg" / "sine.kvg");
  const std::string p = Write("sine.kvg", std::string(std::istreambuf_iterator<char>(in), {}));
  Start_Generator_On_A2();
  f->SpeedButton_02mS.User_Click();  // 2 ms over the screen: two periods of 1.025 ms
  Load_Awg_File(*f, p, 1);
  ASSERT_TRUE(Program_Frames());
  const std::vector<int32_t> a2 = A2();
  const auto [lo, hi] = std::minmax_element(a2.begin(), a2.end());
  // 2048 +- 2000 levels about -2000 mV: about +-1.95 V.
  EXPECT_NEAR(*hi, Code_Of(4048, -2000), 256);
  EXPECT_NEAR(*lo, Code_Of(48, -2000), 256);
  int rising = 0;
  for (size_t i = 1; i < a2.size(); ++i) rising += a2[i - 1] < 32768 && a2[i] >= 32768;
  const double span_ms = static_cast<double>(a2.size()) * Acq_Frame_Info.Sample_Period_Ps() * 1e-9;
  EXPECT_NEAR(rising, span_ms / 1.025, 1.0);
}

}  // namespace
