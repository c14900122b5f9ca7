// The recorder dialog and the redraw's write: start, stop, closing, the description, a write
// that fails part-way (the file keeps whole samples and the description says what it holds).
#include "files/recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/settings_fixture.h"

namespace {

class Recorder : public Settings_Test {
 protected:
  void SetUp() override {
    Settings_Test::SetUp();
    Clear_Live_Set();
    Acq_Frame_Info.Set_Sample_Period_Ps(1000000);  // 1 MS/s
    Acq_Frame_Info.Set_A1_Scale(1000000);
    Acq_Frame_Info.Set_A1_Zero_Level(49152);
    Last_Dir = dir.path.string() + "/";
    now = Recorder_Clock::time_point{} + std::chrono::hours(24 * 365 * 40);
    Recorder_Now = [this] { return now; };
    form = Form_Recorder;
    form->Set_Showing_Modal(true);
    form->FormShow();
  }
  void TearDown() override {
    form->Set_Showing_Modal(false);
    Rec_Active = 0;
    Rec_Count = 0;
    if (Rec_File) std::fclose(Rec_File);
    Rec_File = nullptr;
    Rec_Write_Failed = 0;
    Recorder_Now = [] { return Recorder_Clock::now(); };
    Clear_Live_Set();
    Settings_Test::TearDown();
  }
  // The worker staged n items; the redraw writes them.
  void Frame(int n, int16_t first = 0) {
    for (int i = 0; i < n; ++i) Rec_Buffer[i] = static_cast<int16_t>(first + i);
    Rec_Count = n;
    Recorder_Write_Staged();
  }
  std::vector<std::string> Txt_Lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string t = Read_File(path);
    for (size_t s = 0, e; (e = t.find("\r\n", s)) != std::string::npos; s = e + 2) lines.push_back(t.substr(s, e - s));
    return lines;
  }

  Recorder_Clock::time_point now;
  TForm_Recorder* form = nullptr;
};

TEST_F(Recorder, SizesAndDurationsReadAsTheLabelShowsThem) {
  const struct {
    int64_t bytes;
    const char* text;
  } sizes[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {999999, "999 999"},
               {1000000, "1 000 000"}, {12345678901, "12345 678 901"}};
  for (const auto& s : sizes) EXPECT_EQ(Recorder_Size_Text(s.bytes), s.text);
  EXPECT_EQ(Recorder_Duration_Text(std::chrono::seconds(3 * 86400 + 3600 + 62)), "3  01:01:02");
}

TEST_F(Recorder, TheInformationFollowsTheFrameRecord) {
  const std::vector<std::string>& lines = form->Memo_Info.Lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Sampling rate = 1.00 MHz");
  EXPECT_EQ(lines[1], "Peak detector off, bytes per sample = 2");
  EXPECT_EQ(lines[2], "Data format = Signed 16 bit LSB First");
  EXPECT_EQ(lines[3], "Write speed = 6866.455078 MBytes/hour");
  EXPECT_EQ(lines[7], "Zero level = 16384");
  EXPECT_EQ(form->Edit_File.Text(), Last_Dir + "recorder.bin");
  EXPECT_TRUE(form->Button_Start.Enabled() && form->Button_Exit.Enabled() && !form->Button_Stop.Enabled());

  Acq_Frame_Info.Set_Peak_Det_Frame(1);
  EXPECT_EQ(Recorder_Info_Text(*form), 4);
  EXPECT_EQ(lines[1], "Peak detector on, bytes per sample = 4");
  EXPECT_EQ(lines[3], "Write speed = 13732.910156 MBytes/hour");

  Acq_Frame_Info.Set_Sample_Period_Ps(0);
  Last_Dir.clear();
  form->FormShow();
  EXPECT_EQ(lines, (std::vector<std::string>{"Not ready.", ""}));
  EXPECT_FALSE(form->Button_Start.Enabled());
  EXPECT_EQ(form->Edit_File.Text(), "recorder.bin");
}

TEST_F(Recorder, ARecordingRunsFromStartToStopAndIsDescribed) {
  const std::string bin = Path("recorder.bin");
  Write_File(bin, "old");
  ui.Expect_Box("Recorder File", bin + "\r\nThe file already exists. Replace existing file?", ui::IDNO);
  form->Button_Start.User_Click();
  EXPECT_EQ(Rec_Active.load(), 0);
  EXPECT_EQ(Read_File(bin), "old");

  ui.Expect_Box("Recorder File", "Replace existing file?", ui::IDYES);
  form->Button_Start.User_Click();
  ASSERT_EQ(Rec_Active.load(), 1);
  EXPECT_TRUE(form->Button_Stop.Enabled() && !form->Button_Exit.Enabled() && !form->Button_File.Enabled());
  EXPECT_EQ(form->Memo_Info.Lines().back().rfind("Start recording = ", 0), 0u);
  Frame(300, -150);
  Frame(200, 150);
  now += std::chrono::seconds(3);
  form->Timer1.Fire();
  EXPECT_EQ(form->Label_Size.Caption(), "Size = 1 000 Bytes    Time = 0  00:00:03");

  ui.Expect_Box("Warning", "Stop recording?", ui::IDNO);
  form->Button_StopClick();
  EXPECT_EQ(Rec_Active.load(), 1);
  // Closing asks the same; No keeps the dialog open and the recording on.
  ui.Expect_Box("Warning", "Stop recording?", ui::IDNO);
  form->Set_Modal_Result(ctl::mrCancel);
  EXPECT_EQ(form->Modal_Result(), ctl::mrNone);
  EXPECT_EQ(Rec_Active.load(), 1);
  Frame(100, 350);

  now += std::chrono::seconds(1);
  form->Timer1.Fire();
  ui.Expect_Box("Warning", "Stop recording?", ui::IDYES);
  form->Button_StopClick();
  EXPECT_EQ(Rec_Active.load(), 0);
  EXPECT_EQ(Rec_File, nullptr);
  Frame(50);  // staged after the stop: dropped
  std::string bytes = Read_File(bin);
  ASSERT_EQ(bytes.size(), 1200u);
  for (int i = 0; i < 600; ++i) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    ASSERT_EQ(v, -150 + i) << "in time order, nothing lost or repeated";
  }
  const std::vector<std::string> txt = Txt_Lines(Path("recorder.txt"));
  ASSERT_GE(txt.size(), 14u);
  EXPECT_EQ(txt[0], "Oscilloscope recorder file = recorder.bin");
  EXPECT_EQ(txt[2], "Sampling rate = 1.00 MHz");
  EXPECT_EQ(txt[txt.size() - 4].rfind("Start recording = ", 0), 0u);
  EXPECT_EQ(txt[txt.size() - 3].rfind("Stop recording = ", 0), 0u);
  EXPECT_EQ(txt[txt.size() - 2], "Size = 1200 Bytes");
  EXPECT_EQ(txt[txt.size() - 1], "Time = 0  00:00:04");
  EXPECT_TRUE(form->Button_Start.Enabled() && !form->Button_Stop.Enabled());
  form->Timer1.Fire();
  EXPECT_EQ(form->Label_Size.Caption(), "Size = 1 200 Bytes    Time = 0  00:00:04") << "kept after the stop";

  // A folder that does not exist: the dialog says so and stays idle.
  form->Edit_File.Set_Text(Path("no/such/recorder.bin"));
  ui.Expect_Box("Recorder File", "\r\nCan't open file for writing.");
  form->Button_Start.User_Click();
  EXPECT_EQ(Rec_Active.load(), 0);
}

TEST_F(Recorder, AWriteThatFailsStopsTheRecordingAndTheDescriptionSaysWhatTheFileHolds) {
  Acq_Frame_Info.Set_Peak_Det_Frame(1);  // 4 bytes a sample
  form->Button_Start.User_Click();
  ASSERT_EQ(Rec_Active.load(), 1);
  Frame(500);  // 1000 bytes
  // The medium takes 1002 more bytes and then no more: the last half sample is cut off.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 2002;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Frame(1000, 500);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(Rec_Active.load(), 0);
  EXPECT_EQ(Rec_File, nullptr);
  EXPECT_EQ(Rec_Samples, 1000);
  EXPECT_EQ(std::filesystem::file_size(Path("recorder.bin")), 2000u);
  Frame(10);  // later frames write nothing
  EXPECT_EQ(std::filesystem::file_size(Path("recorder.bin")), 2000u);

  ui.Expect_Box("Recorder File", "Write error: File too large\r\nRecording stopped.");
  form->Timer1.Fire();
  EXPECT_TRUE(form->Button_Start.Enabled() && form->Button_Exit.Enabled() && !form->Button_Stop.Enabled());
  const std::vector<std::string> txt = Txt_Lines(Path("recorder.txt"));
  ASSERT_GE(txt.size(), 3u);
  EXPECT_EQ(txt[txt.size() - 3], "Recording stopped by a write error: File too large");
  EXPECT_EQ(txt[txt.size() - 2], "Size = 2000 Bytes");
  form->Timer1.Fire();  // told once
}

// The recorder's window stands for the program: the desktop minimising it minimises the main
// window too, and restoring it brings the main window back as it was.
TEST_F(Recorder, MinimisingItsWindowMinimisesTheWholeProgram) {
  using ctl::Window_State;
  EXPECT_TRUE(form->Minimize_Box);
  for (const Window_State main_before : {Window_State::Normal, Window_State::Maximized}) {
    f->Set_State(main_before);
    form->User_Set_State(Window_State::Minimized);
    EXPECT_EQ(f->State(), Window_State::Minimized);
    form->User_Set_State(Window_State::Normal);
    EXPECT_EQ(f->State(), main_before);
  }
  // The main window restored first (the desktop brings its blocking dialog back after it).
  form->User_Set_State(Window_State::Minimized);
  f->User_Set_State(Window_State::Normal);
  form->User_Set_State(Window_State::Normal);
  EXPECT_EQ(f->State(), Window_State::Normal);
}

}  // namespace

// The redraw fell behind and frame processing found the staging full: the samples before the
// loss are written, then the recording stops and says so, so the file never hides a gap.
TEST_F(Recorder, SamplesLostForWantOfRoomStopTheRecordingAtTheLastWholeSample) {
  form->Button_Start.User_Click();
  ASSERT_EQ(Rec_Active.load(), 1);
  Frame(100);
  Rec_Lost = 1;  // as frame processing marks it
  Frame(50, 100);
  EXPECT_EQ(Rec_Active.load(), 0);
  EXPECT_EQ(Rec_Samples, 150);
  EXPECT_EQ(std::filesystem::file_size(Path("recorder.bin")), 300u);
  ui.Expect_Box("Recorder File", "Write error: samples were lost, the recording could not keep up");
  form->Timer1.Fire();
  const std::vector<std::string> txt = Txt_Lines(Path("recorder.txt"));
  ASSERT_GE(txt.size(), 2u);
  EXPECT_EQ(txt[txt.size() - 2], "Size = 300 Bytes");
}
