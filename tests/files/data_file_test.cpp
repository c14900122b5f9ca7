// .kvd data files: the layout byte by byte (a file built by hand from the format), round trips
// of every kind of frame, the checks that keep a bad file from changing anything, the model
// switch and the settings file beside each data file.
#include "files/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "display/frame_painter.h"
#include "files/settings_fixture.h"
#include "files/settings_store.h"
#include "main_window/layout/interface_setup.h"
#include "support/kvd_files.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"
#include "support/dated_name.h"

namespace {

void Fill_All(Trace_Set& t, int32_t v) {
  for (int k = 0; k < Trace_Set::Array_Count; ++k) std::fill(t.Array(k).begin(), t.Array(k).end(), v);
}

// Everything a load may change, to prove that a refused file changed none of it.
struct Shown_State {
  std::vector<uint8_t> record, bg_record;
  std::vector<int32_t> traces, bg_traces;
  std::vector<double> re, spectrum;
  std::string name, bg_name;
  uint8_t view = 0, bg_view = 0, clear_live = 0, clear_bg = 0;
  int32_t win_dt = 0;
  bool operator==(const Shown_State&) const = default;
};

Shown_State Take_Shown_State() {
  Shown_State s;
  s.record.assign(Acq_Frame_Info.Bytes().begin(), Acq_Frame_Info.Bytes().end());
  s.bg_record.assign(BG_Acq_Frame_Info.Bytes().begin(), BG_Acq_Frame_Info.Bytes().end());
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    s.traces.insert(s.traces.end(), Trace_Buffers.Array(k).begin(), Trace_Buffers.Array(k).end());
    s.bg_traces.insert(s.bg_traces.end(), BG_Trace_Buffers.Array(k).begin(), BG_Trace_Buffers.Array(k).end());
  }
  s.re.assign(Analyser_Re.begin(), Analyser_Re.end());
  s.spectrum.assign(Spectrum_A1.begin(), Spectrum_A1.end());
  s.name = Data_File_Name;
  s.bg_name = BG_File_Name;
  s.view = File_View;
  s.bg_view = BG_File_View;
  s.clear_live = Clear_Live_Data;
  s.clear_bg = Clear_BG_Data;
  s.win_dt = WIN_DT;
  return s;
}

class Data_File : public Settings_Test {
 protected:
  void SetUp() override {
    Settings_Test::SetUp();
    Clear_Live_Set();
    Clear_BG_Set();
    Spectrum_A1.fill(0);
    Spectrum_A2.fill(0);
    Thread_Spectrum.fill(0);
    Data_File_Name.clear();
    BG_File_Name.clear();
    File_View = BG_File_View = 0;
    Clear_Live_Data = Clear_BG_Data = 0;
    WIN_DT = 33;
    Setup_Interface(*f);
    f->Menu_BG_View.Set_Checked(false);
  }
  void TearDown() override {
    Clear_Live_Set();
    Clear_BG_Set();
    Settings_Test::TearDown();
  }
  // Loads a file that has no settings file beside it.
  void Load_Without_Settings(const std::string& path) {
    ui.Expect_Box("Open Settings", "Settings file not found  " + With_Extension(path, ".kvs"));
    EXPECT_TRUE(Load_Data_File(*f, path));
  }
  std::string With_Extension(const std::string& path, const char* ext) {
    return std::filesystem::path(path).replace_extension(ext).string();
  }
};

// ---- the layout --------------------------------------------------------------------------------

TEST_F(Data_File, AFileBuiltFromTheLayoutLoadsAndSavesBackByteForByte) {
  Kvd_Builder b;
  b.Text("KVD_Korvix:");
  b.Zero();
  Frame_Record r = Record_With(33, 3, 4, 0x01 | 0x04, 0);  // A1 and D1, no peak detector
  b.Record(r);
  for (uint16_t v : {0x1234, 0xFFFF, 0xFFFE}) b.U16(v);  // A1
  for (uint16_t v : {0, 1, 0xFFFF, 1}) b.U16(v);         // D1
  b.Text("KVD_Korvix_BG:");
  b.Zero();
  Frame_Record bg = Record_With(33, 2, 2, 0x01, 1);  // A1 with the peak detector
  bg.Set_Word(120, 0xCAFE);                            // a background record is kept as held
  b.Record(bg);
  for (uint16_t v : {100, 200, 0xFFFF, 300}) b.U16(v);
  const std::string golden = Path("golden.kvd");
  Write_File(golden, b.bytes);

  // 0xFFFF leaves what memory holds, in the maximum array too.
  Fill_All(Trace_Buffers, 7);
  Fill_All(BG_Trace_Buffers, 7);
  Load_Without_Settings(golden);
  const auto a1_min = Trace_Buffers.Min(Channel::A1), a1_max = Trace_Buffers.Max(Channel::A1);
  EXPECT_EQ((std::vector<int32_t>{a1_min[0], a1_min[1], a1_min[2], a1_min[3]}),
            (std::vector<int32_t>{0x1234, 7, 65534, 7}));
  EXPECT_EQ((std::vector<int32_t>{a1_max[0], a1_max[1], a1_max[2]}), (std::vector<int32_t>{0x1234, 7, 65534}));
  const auto d1 = Trace_Buffers.Min(Channel::D1);
  EXPECT_EQ((std::vector<int32_t>{d1[0], d1[1], d1[2], d1[3]}), (std::vector<int32_t>{0, 1, 7, 1}));
  EXPECT_EQ(Trace_Buffers.Min(Channel::A2)[0], 7) << "a channel outside the mask is not touched";
  const auto bg_min = BG_Trace_Buffers.Min(Channel::A1), bg_max = BG_Trace_Buffers.Max(Channel::A1);
  EXPECT_EQ((std::vector<int32_t>{bg_min[0], bg_max[0], bg_min[1], bg_max[1]}),
            (std::vector<int32_t>{100, 200, 7, 300}));
  EXPECT_EQ(Data_File_Name, "golden.kvd");
  EXPECT_EQ(BG_File_Name, "golden_BG.kvd");
  EXPECT_TRUE(File_View && BG_File_View && f->Menu_BG_View.Checked());
  EXPECT_EQ(FFT_Recalc_A1.load(), 1) << "no spectrum stored: it is computed again";
  EXPECT_EQ(Check_Dev_Type, 0);

  // Over empty memory the same file saves back to the same bytes, but for 65534: above 0xFF00
  // a value is written as "no value".
  std::string expected = b.bytes;
  expected[636 + 4] = '\xFF';
  Clear_Live_Set();
  Clear_BG_Set();
  Load_Without_Settings(golden);
  const std::string again = Path("again.kvd");
  ui.Expect_File(again);
  f->Menu_Save_As.User_Click();
  EXPECT_EQ(Read_File(again), expected);
  EXPECT_EQ(ui.file_dialogs.back().file_name, "golden.kvd") << "the file on show is proposed";
  EXPECT_TRUE(std::filesystem::exists(Path("again.kvs")));
  EXPECT_EQ(Data_File_Name, "again.kvd");
  EXPECT_EQ(BG_File_Name, "again_BG.kvd");
}

TEST_F(Data_File, TheWriterKeepsSixteenBitsUpTo0xFF00AndSizesEveryPart) {
  // Nothing acquired: the tag and the header only, with its checksum.
  std::string empty = Kvd_Encode(true);
  ASSERT_EQ(empty.size(), 636u);
  Frame_Record back;
  std::memcpy(back.Bytes().data(), empty.data() + 12, Frame_Record::Size);
  EXPECT_TRUE(back.Checksum_Matches());

  Acq_Frame_Info = Record_With(33, 1000, 8000, 0x01 | 0x04, 0);
  Acq_Frame_Info.Set_Word(113, 0x55);  // reserved: zeroed by the writer
  const int32_t values[] = {0xFF00, 0xFF01, No_Sample, -1, -2, 0};
  const uint16_t written[] = {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE, 0};
  for (size_t i = 0; i < std::size(values); ++i) Trace_Buffers.Min(Channel::A1)[i] = values[i];
  std::string bytes = Kvd_Encode(false);
  EXPECT_EQ(bytes.size(), 12u + 624 + 2 * 1000 + 2 * 8000);
  for (size_t i = 0; i < std::size(values); ++i) {
    uint16_t w;
    std::memcpy(&w, bytes.data() + 636 + 2 * i, 2);
    EXPECT_EQ(w, written[i]) << "value " << values[i];
  }
  EXPECT_EQ(Acq_Frame_Info.Word(113), 0u);
  EXPECT_TRUE(Acq_Frame_Info.Checksum_Matches());

  BG_Acq_Frame_Info = Record_With(33, 500, 500, 0x01, 1);
  EXPECT_EQ(Kvd_Encode(true).size(), bytes.size() + 15 + 624 + 4 * 500);
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(0);
  EXPECT_EQ(Kvd_Encode(true).size(), bytes.size()) << "an empty background is not written";
}

// ---- round trips -------------------------------------------------------------------------------

struct Round_Trip_Case {
  const char* name;
  int32_t analog, digital, mask, peak, analyser_kind, fft_a1, fft_a2, thread_fft, fft_points;
  bool background;
};

TEST_F(Data_File, EveryKindOfFrameComesBackAsItWas) {
  const Round_Trip_Case cases[] = {
      {"two analog channels", 40000, 40000, 0x03, 0, 0, 0, 0, 0, 0, false},
      {"logic packed eight to a point", 5000, 40000, 0x3D, 0, 0, 0, 0, 0, 0, false},
      {"logic count beyond the arrays", 40000, 320000, 0x3C, 0, 0, 0, 0, 0, 0, false},
      {"peak detector", 20000, 20000, 0x3F, 1, 0, 0, 0, 0, 0, false},
      {"network-analyser sweep", 1000, 1000, 0, 0, 1, 0, 0, 0, 0, false},
      {"antenna sweep longer than the arrays", 12000, 12000, 0, 0, 2, 0, 0, 0, 0, false},
      {"spectra of both channels", 40000, 40000, 0x03, 0, 0, 1, 1, 0, 65536, false},
      {"the thread's spectrum", 40000, 40000, 0x01, 0, 0, 1, 0, 1, 10 * 32768, false},
      {"with a background", 10000, 10000, 0x07, 0, 0, 0, 0, 0, 0, true},
  };
  std::mt19937 rng(20);
  std::uniform_int_distribution<int32_t> code(0, 0xFF00);
  std::uniform_real_distribution<double> real(-1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear_Live_Set();
    Clear_BG_Set();
    Frame_Record r = Record_With(33, c.analog, c.digital, c.mask, c.peak);
    r.Set_Analyser_Kind(c.analyser_kind);
    r.Set_FFT_Status_A1(c.fft_a1);
    r.Set_FFT_Status_A2(c.fft_a2);
    r.Set_Thread_FFT_Channel(c.thread_fft);
    r.Set_FFT_Points(c.fft_points);
    Acq_Frame_Info = r;
    for (int ch = 0; ch < Channel_Count; ++ch) {
      if (!((c.mask >> ch) & 1)) continue;
      const int32_t n = std::min(ch < 2 ? c.analog : c.digital, Trace_Set::Length);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t lo = i % 97 == 5 ? No_Sample : code(rng);
        Trace_Buffers.Min(static_cast<Channel>(ch))[static_cast<size_t>(i)] = lo;
        Trace_Buffers.Max(static_cast<Channel>(ch))[static_cast<size_t>(i)] = c.peak ? code(rng) : lo;
      }
    }
    for (auto* a : {&Analyser_Re, &Analyser_Im})
      for (double& v : *a) v = real(rng);
    for (auto* s : {&Spectrum_A1, &Spectrum_A2})
      for (double& v : *s) v = real(rng);
    for (double& v : Thread_Spectrum) v = real(rng);
    if (c.background) {
      BG_Acq_Frame_Info = Record_With(34, 3000, 3000, 0x22, 1);
      for (int32_t i = 0; i < 3000; ++i)
        for (Channel ch : {Channel::A2, Channel::D4}) {
          BG_Trace_Buffers.Min(ch)[static_cast<size_t>(i)] = code(rng);
          BG_Trace_Buffers.Max(ch)[static_cast<size_t>(i)] = code(rng);
        }
    }
    const std::string bytes = Kvd_Encode(c.background);
    const Shown_State before = Take_Shown_State();
    const auto thread_before = Thread_Spectrum;
    const auto a2_before = Spectrum_A2;
    const auto im_before = Analyser_Im;

    Clear_Live_Set();
    Clear_BG_Set();
    Spectrum_A1.fill(0);
    Spectrum_A2.fill(0);
    Thread_Spectrum.fill(0);
    Kvd_Layout layout;
    ASSERT_EQ(Kvd_Check(bytes, layout), Kvd_Status::Ok);
    Kvd_Apply(bytes, layout);

    EXPECT_EQ(Kvd_Encode(c.background), bytes) << "byte for byte";
    const Shown_State after = Take_Shown_State();
    EXPECT_EQ(after.record, before.record);
    EXPECT_EQ(after.traces, before.traces);
    if (c.background) {
      EXPECT_EQ(after.bg_record, before.bg_record);
      EXPECT_EQ(after.bg_traces, before.bg_traces);
    }
    if (c.analyser_kind) {
      const size_t n = static_cast<size_t>(std::min(c.analog, Analyser_Points));
      EXPECT_TRUE(std::equal(Analyser_Re.begin(), Analyser_Re.begin() + n, before.re.begin()));
      EXPECT_TRUE(std::equal(Analyser_Im.begin(), Analyser_Im.begin() + n, im_before.begin()));
    }
    if (c.thread_fft) EXPECT_EQ(Thread_Spectrum, thread_before);
    if (c.fft_a1 && !c.thread_fft) EXPECT_EQ(after.spectrum, before.spectrum);
    if (c.fft_a2 && !c.thread_fft) EXPECT_EQ(Spectrum_A2, a2_before);
  }
}

// ---- refused files -----------------------------------------------------------------------------

TEST_F(Data_File, ABadFileIsRefusedWithItsReasonAndChangesNothing) {
  Acq_Frame_Info = Record_With(33, 10, 10, 0x3F, 0);
  Fill_All(Trace_Buffers, 1234);
  Data_File_Name = "shown.kvd";
  File_View = 1;
  const Shown_State before = Take_Shown_State();
  for (const Bad_Data_File& c : Bad_Data_Files()) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("bad.kvd");
    Write_File(path, c.bytes);
    ui.Expect_Box("Open", c.text);
    EXPECT_FALSE(Load_Data_File(*f, path));
    EXPECT_TRUE(Take_Shown_State() == before);
  }
  ui.Expect_Box("Open", Path("missing.kvd") + "\r\nFile not found.");
  EXPECT_FALSE(Load_Data_File(*f, Path("missing.kvd")));
  ui.Expect_Box("Open", dir.path.string() + "\r\nCan't read file: it is a folder, not a file.");
  EXPECT_FALSE(Load_Data_File(*f, dir.path.string()));
  EXPECT_TRUE(Take_Shown_State() == before);
}

// ---- opening -----------------------------------------------------------------------------------

TEST_F(Data_File, OpeningSwitchesToTheRecordsModelAndAppliesItsSettingsFile) {
  const struct {
    int32_t type;
    int32_t win_dt_after;
    bool warned;
  } cases[] = {{0, 33, false}, {33, 33, false}, {35, 35, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    WIN_DT = 33;
    Setup_Interface(*f);
    Acq_Frame_Info = Record_With(c.type, 100, 100, 0x01, 0);
    Acq_Frame_Info.Set_FFT_Status_A1(1);
    Acq_Frame_Info.Set_FFT_Points(256);
    const std::string path = Path("scan.kvd");
    Write_File(path, Kvd_Encode(false));
    f->Menu_CH_D3.Set_Checked(true);
    ASSERT_TRUE(Try_Save_Settings(*f, Path("scan.kvs"), false));
    f->Menu_CH_D3.Set_Checked(false);
    Check_Dev_Type = 1;
    if (c.warned) ui.Expect_Box("Warning", "Interface has been changed for KorvMk4. ");
    Load_Data_File(*f, path);
    EXPECT_EQ(WIN_DT, c.win_dt_after);
    EXPECT_TRUE(f->Menu_Mk4.Checked() == (c.win_dt_after == 35));
    EXPECT_TRUE(f->Menu_CH_D3.Checked()) << "the settings file was applied";
    EXPECT_EQ(FFT_Recalc_A1.load(), 0) << "the stored spectrum is shown as it is";
    EXPECT_EQ(FFT_Recalc_A2.load(), 1);
    EXPECT_EQ(FFT_Restart_Ave_A1.load(), 1);
    EXPECT_EQ(Check_Dev_Type, 0);
    EXPECT_EQ(Settings_Changed.load(), 1);
  }
}

TEST_F(Data_File, TheOpenCommandStartsInTheLastFolderAndRemembersTheNewOne) {
  Last_Dir = dir.path.string() + "/";
  const std::string sub = Path("sub");
  std::filesystem::create_directory(sub);
  Write_File(sub + "/a.kvd", Kvd_Encode(false));
  ui.Expect_File(sub + "/a.kvd");
  ui.Expect_Box("Open Settings", "Settings file not found");
  f->Menu_Open.User_Click();
  EXPECT_EQ(ui.file_dialogs[0].initial_dir, dir.path.string() + "/");
  EXPECT_EQ(ui.file_dialogs[0].default_ext, "kvd");
  EXPECT_EQ(Last_Dir, sub + "/");
  EXPECT_EQ(Data_File_Name, "a.kvd");
  ui.Expect_File("");  // cancelled: nothing
  f->Menu_Open.User_Click();
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
}

// ---- saving ------------------------------------------------------------------------------------

TEST_F(Data_File, SavingNeverLeavesTheTwoFilesApartWithoutSayingSo) {
  Acq_Frame_Info = Record_With(33, 100, 100, 0x01, 0);
  // A capture saved over: one question for the data file and its settings file; No keeps both
  // old files as they were, Yes replaces both.
  const std::string path = Path("run.1.kvd");
  Write_File(path, "old data");
  Write_File(Path("run.1.kvs"), "old");
  ui.Expect_File(path);
  ui.Expect_Box("Save", path + "\r\n" + Path("run.1.kvs") + "\r\nThe files already exist. Replace them?", ui::IDNO);
  f->Menu_Save_As.User_Click();
  EXPECT_FALSE(ui.file_dialogs.back().overwrite_prompt) << "the dialog asks nothing of its own";
  EXPECT_EQ(Read_File(path), "old data");
  EXPECT_EQ(Read_File(Path("run.1.kvs")), "old");
  ui.Expect_File(path);
  ui.Expect_Box("Save", "The files already exist. Replace them?", ui::IDYES);
  f->Menu_Save_As.User_Click();
  EXPECT_EQ(Read_File(path).size(), 636u + 200);
  EXPECT_NE(Read_File(Path("run.1.kvs")), "old");

  // Only one of the two there: the question names it alone.
  std::filesystem::remove(path);
  ui.Expect_File(path);
  ui.Expect_Box("Save", Path("run.1.kvs") + "\r\nThe file already exists. Replace existing file?", ui::IDNO);
  f->Menu_Save_As.User_Click();
  EXPECT_FALSE(std::filesystem::exists(path));

  // The settings file cannot be written: the user learns that the data file stands alone.
  std::filesystem::create_directory(Path("lonely.kvs"));
  ui.Expect_File(Path("lonely.kvd"));
  ui.Expect_Box("Save", "Replace existing file?", ui::IDYES);
  ui.Expect_Box("Save Settings File", "The data file was saved without its settings file.");
  f->Menu_Save_As.User_Click();
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("lonely.kvd")));

  // The data file cannot be written: nothing is, and the file on show keeps its name.
  const std::string nowhere = Path("no/such/folder/x.kvd");
  ui.Expect_File(nowhere);
  ui.Expect_Box("Save", nowhere + "\r\nCan't open file for writing.");
  f->Menu_Save_As.User_Click();
  EXPECT_EQ(Data_File_Name, "lonely.kvd");
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
}

TEST_F(Data_File, TheBackgroundIsSavedOnlyWhileShownAndNamedAfterTheFile) {
  Acq_Frame_Info = Record_With(33, 10, 10, 0x01, 0);
  BG_Acq_Frame_Info = Record_With(33, 10, 10, 0x01, 0);
  File_View = 0;
  ui.Expect_File(Path("plain.kvd"));
  f->Menu_Save_As.User_Click();
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs[0].file_name, "scope", ".kvd");
  EXPECT_EQ(Read_File(Path("plain.kvd")).size(), 636u + 20) << "background not on show";
  EXPECT_EQ(BG_File_View.load(), 0);

  f->Menu_BG_View.Set_Checked(true);
  ui.Expect_File(Path("run.1.kvd"));
  f->Menu_Save_As.User_Click();
  EXPECT_EQ(Read_File(Path("run.1.kvd")).size(), 2 * (636u + 20) + 3);
  EXPECT_EQ(BG_File_Name, "run.1_BG.kvd");
  EXPECT_EQ(BG_Display_Name("/x/noext"), "noext_BG");
}

}  // namespace
