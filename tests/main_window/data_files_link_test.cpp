// Keeping what the simulated instrument showed, end to end from the menus: a data file saved
// during acquisition opens to the same traces, and the recorder streams A1 in roll mode into a
// file whose description turns it back into the simulator's sine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "files/recorder.h"
#include "link_fixture.h"

namespace {

using Files_Link = Main_Window_Link;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<int32_t> Traces() {
  std::vector<int32_t> all;
  for (int k = 0; k < Trace_Set::Array_Count; ++k)
    all.insert(all.end(), Trace_Buffers.Array(k).begin(), Trace_Buffers.Array(k).end());
  return all;
}

TEST_F(Files_Link, ADataFileSavedWhileRunningOpensToTheSameTraces) {
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 3; }));
  ASSERT_GT(Acq_Frame_Info.Analog_Count(), 0);
  const std::vector<int32_t> saved = Traces();
  const std::vector<uint8_t> record(Acq_Frame_Info.Bytes().begin(), Acq_Frame_Info.Bytes().end());
  const std::string path = (ini_dir.path / "shot.kvd").string();
  ui.Expect_File(path);
  f->Menu_Save_As.User_Click();

  Frames_Good = 0;
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 2 && File_View == 0; })) << "new frames replace it";
  f->SpeedButton_Run.User_Click();  // stop, so that what is opened stays on show
  Run_Cycles(5);
  ui.Expect_File(path);
  f->Menu_Open.User_Click();
  EXPECT_EQ(Traces(), saved);
  EXPECT_EQ(File_View.load(), 1);
  EXPECT_EQ(Data_File_Name, "shot.kvd");
  Frame_Record back = Acq_Frame_Info;
  Frame_Record expected;
  std::memcpy(expected.Bytes().data(), record.data(), record.size());
  expected.Prepare_For_File();
  EXPECT_TRUE(std::equal(back.Bytes().begin(), back.Bytes().end(), expected.Bytes().begin()));
}

double Value_With_Prefix(const std::string& text, const std::string& key) {
  std::istringstream in(text.substr(text.find(key) + key.size()));
  double v = 0;
  std::string unit;
  in >> v >> unit;
  static const std::map<char, double> prefix = {{'u', 1e-6}, {'m', 1e-3}, {'k', 1e3}, {'M', 1e6}};
  const auto p = prefix.find(unit[0]);
  return p != prefix.end() && unit.size() > 1 ? v * p->second : v;
}

TEST_F(Files_Link, TheRecorderStreamsTheSimulatorsSineIntoAFileItsDescriptionExplains) {
  link_test::Set_Option("KORVIX_SIM_A1_HZ", "7");
  Connect();
  ui.Expect_Box("Binary Recorder", "Run 0.1 .. 1000 S/Div. On A1. Disable Trigger.");
  f->Menu_Recorder.User_Click();  // not running yet
  Lang_Russian = 1;               // the same instructions in Russian
  ui.Expect_Box("Двоичный самописец",
                "Запустите развертку 0.1 .. 1000 S/Div. Включите канал A1. Отключите синхронизацию.");
  f->Menu_Recorder.User_Click();
  Lang_Russian = 0;
  Run_In_Roll_Mode();

  const std::string bin = (ini_dir.path / "a1.bin").string();
  ui.Expect_Modal("Form_Recorder", [&] {
    TForm_Recorder& r = Start_Recording(bin);
    ASSERT_EQ(Rec_Active.load(), 1);
    Frames_Good = 0;
    ASSERT_TRUE(Run_Until([] { return Frames_Good >= 40; }, 4000));
    Run_Cycles(3);
    r.Timer1.Fire();
    ui.Expect_Box("Warning", "Stop recording?", ui::IDYES);
    r.Button_Stop.User_Click();
    r.Button_Exit.User_Click();
  });
  f->Menu_Recorder.User_Click();
  EXPECT_EQ(Rec_Active.load(), 0);

  const std::string text = Read((ini_dir.path / "a1.txt").string());
  const std::string data = Read(bin);
  ASSERT_GE(data.size(), 20000u);  // 40 frames of new ring samples
  EXPECT_NE(text.find("Size = " + std::to_string(data.size()) + " Bytes"), std::string::npos);
  const double step = Value_With_Prefix(text, "Voltage step = ");
  const double rate = Value_With_Prefix(text, "Sampling rate = ");
  const int zero = std::stoi(text.substr(text.find("Zero level = ") + 13));
  std::vector<double> volts(data.size() / 2);
  for (size_t i = 0; i < volts.size(); ++i) {
    int16_t w;
    std::memcpy(&w, data.data() + 2 * i, 2);
    volts[i] = (w - zero) * step;
  }
  // A 1 V sine at 7 Hz, unbroken: no sample jumps further than the sine moves in a few samples.
  EXPECT_NEAR(*std::max_element(volts.begin(), volts.end()), 1.0, 0.05);
  EXPECT_NEAR(*std::min_element(volts.begin(), volts.end()), -1.0, 0.05);
  double largest = 0;
  for (size_t i = 1; i < volts.size(); ++i) largest = std::max(largest, std::abs(volts[i] - volts[i - 1]));
  EXPECT_LT(largest, 4 * 2 * M_PI * 7 / rate + 4 * step);
}

// The program closed while a recording runs (its window, a signal, a lost display): the
// recording stops as Stop stops it, without the question, and its description tells what the
// file holds.
TEST_F(Files_Link, ClosingTheProgramStopsARecordingAsStopDoes) {
  Connect();
  Run_In_Roll_Mode();
  const std::string bin = (ini_dir.path / "closed.bin").string();
  ui.Expect_Modal("Form_Recorder", [&] {
    Start_Recording(bin);
    Frames_Good = 0;
    ASSERT_TRUE(Run_Until([] { return Frames_Good >= 10; }, 4000));
    Run_Cycles(3);
    f->Close();
    EXPECT_EQ(Rec_Active.load(), 0);
    EXPECT_EQ(Rec_File, nullptr);
  });
  f->Menu_Recorder.User_Click();
  const std::string data = Read(bin), text = Read((ini_dir.path / "closed.txt").string());
  ASSERT_GT(data.size(), 0u);
  EXPECT_NE(text.find("Stop recording = "), std::string::npos) << text;
  EXPECT_NE(text.find("Size = " + std::to_string(data.size()) + " Bytes"), std::string::npos) << text;
}

}  // namespace
