// The settings store on the real main window: saved bytes, restart and settings-file round
// trips, the group and value rules of the keys, refused and broken files, the File-menu commands.
#include "files/settings_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "acquisition/clbr_records.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "files/ini_store.h"
#include "files/settings_fixture.h"
#include "files/settings_keys.h"
#include "platform/numbers.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/settings_globals.h"
#include "test_paths.h"
#include "support/dated_name.h"

namespace fs = std::filesystem;

namespace {

// Compares with the expected file beside this source; KORVIX_UPDATE_GOLDEN=1 rewrites it.
void Expect_Golden(const std::string& text, const char* name) {
  const std::string p = (fs::path(KORVIX_TESTS_DIR) / "files" / "golden" / name).string();
  if (std::getenv("KORVIX_UPDATE_GOLDEN")) Write_File(p, text);
  SCOPED_TRACE(std::string("golden/") + name);
  Expect_Same_Text(text, Read_File(p));
}

const char* const Kvs_Head = "[System]\r\nKorvix_KVS_FILE=1\r\n";
const char* const Ini_Head = "[System]\r\nKorvix_INI_FILE=1\r\n";

// "key=0" lines for a list of keys.
std::string All_Zero(std::initializer_list<const char*> keys) {
  std::string s;
  for (const char* k : keys) s += std::string(k) + "=0\r\n";
  return s;
}

// Makes writes beyond a few bytes fail for the scope (the file-size limit holds for root too).
class Tiny_File_Limit {
 public:
  Tiny_File_Limit() {
    getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~Tiny_File_Limit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit old_{};
  void (*handler_)(int) = nullptr;
};

// ---- Saved bytes ----------------------------------------------------------------------------

TEST_F(Settings_Test, SavedFilesMatchTheExpectedBytesAndRepeat) {
  Set_Fixed_State(*f);
  Save_Settings(*f, ini, true);
  const std::string program_ini = Read_File(ini);
  Expect_Golden(program_ini, "program.ini");
  Save_Settings(*f, ini, true);
  Expect_Same_Text(Read_File(ini), program_ini);

  const std::string kvs = Kvs_Text("a.kvs");
  Expect_Golden(kvs, "settings.kvs");
  Expect_Same_Text(Kvs_Text("b.kvs"), kvs);
}

TEST_F(Settings_Test, ProgramIniKeepsSystemAndForeignSectionsInPlace) {
  Write_File(ini,
             "; notes of the user\r\n"
             "[Foreign]\r\nColour=blue\r\n"
             "[System]\r\nDebug=1\r\nKorvix_INI_FILE=1\r\nVcc=4.90 V\r\n"
             "[Common]\r\nGrid=0\r\nStale_Key=1\r\n"
             "[Tail]\r\nx=y\r\n");
  Set_Fixed_State(*f);
  Set_Connected_Device();
  Save_Settings(*f, ini, true);
  const std::string connected = Read_File(ini);
  Expect_Golden(connected, "program_kept.ini");

  // Saved again without the instrument: the device information of the last connected save
  // stays as it was.
  Device_Connected = 0;
  FIRM_VER = 999;
  Save_Settings(*f, ini, true);
  Expect_Same_Text(Read_File(ini), connected);
}

TEST_F(Settings_Test, DeviceInformationRules) {
  Set_Connected_Device();
  Flash_Failure = 1;
  SYS_CLBR = 0;
  Save_Settings(*f, ini, true);
  Ini_Store s;
  s.Parse(Read_File(ini));
  EXPECT_EQ(s.Read_Value("System", "ON_CNT"), "...");
  EXPECT_EQ(s.Read_Value("System", "FLASH_HASH"), "...");
  EXPECT_EQ(s.Read_Value("System", "FPGA_DNA"), "00A1B2C3D4E5F607");
  EXPECT_EQ(s.Read_Value("System", "FPGA_DT"), "0x0021");
  EXPECT_FALSE(s.Value_Exists("System", "LAST_VALID_SYS_CLBR"));  // no valid record received

  // A settings file never carries device information, the record, or program-INI keys.
  Ini_Store k;
  k.Parse(Kvs_Text());
  for (const char* key : {"FIRM_VER", "Vcc", "LAST_VALID_SYS_CLBR", "Korvix_INI_FILE", "Debug"})
    EXPECT_FALSE(k.Value_Exists("System", key)) << key;
  EXPECT_FALSE(k.Section_Exists("SysClbr"));
  EXPECT_FALSE(k.Section_Exists("Colors"));
}

// ---- Round trips ----------------------------------------------------------------------------

TEST_F(Settings_Test, RestartRestoresEverySetting) {
  Set_Fixed_State(*f);
  f->FormClose();
  const std::string saved = Read_File(ini);

  // What the constructor does not reset must come from the file.
  Set_Screen_Color(Color_Index::Grid, 0x123456);
  NA_Clbr_File = "stale";
  Restart();
  EXPECT_TRUE(Ini_Loaded);
  EXPECT_TRUE(f->Menu_Smpl_5000.Checked());
  EXPECT_TRUE(f->SpeedButton_5mS.Down());
  EXPECT_FALSE(f->SpeedButton_1mS.Down());
  EXPECT_TRUE(f->Menu_Russian.Checked());
  EXPECT_EQ(f->ScrollBar_X_POS.Position(), 1234);
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), 2);
  EXPECT_EQ(A1_Zero, 40000);
  EXPECT_EQ(Trig_Lev_A1, 1235.0);  // a level comes back as whole codes
  EXPECT_EQ(WIN_DT, 53);
  EXPECT_EQ(Color_Grid, 0x404040);
  EXPECT_EQ(NA_Clbr_File, "/cal/na.kvc");
  EXPECT_EQ(AWG_File, "/data/wave.kvg");
  EXPECT_EQ(AWG_File_State, 2);  // the generator program is assembled again
  EXPECT_EQ(Ref_Freg, 4999999.5);
  EXPECT_EQ(Marker1_x, 250);  // cursors are not kept in the program INI
  EXPECT_EQ(bgD_Zero, 0);     // the background's logic slot goes with the set the start clears

  f->FormClose();
  // Every other key came back as it was saved.
  std::string expected = saved;
  expected.replace(expected.find("bgD_Zero=1"), 10, "bgD_Zero=0");
  Expect_Same_Text(Read_File(ini), expected);
}

TEST_F(Settings_Test, SettingsFileRestoresTheStateItWasSavedFrom) {
  Set_Fixed_State(*f);
  const std::string a = Kvs_Text("a.kvs");
  Restart();  // the defaults: no program INI was saved
  Gen_Match = 100;
  Set_Screen_Color(Color_Index::Grid, 0x111111);
  Last_Dir = "/elsewhere/";

  ui.Expect_File(Path("a.kvs"));
  f->Menu_Open_Settings.User_Click();
  // Program-INI settings stay as they were; so does the interface type the file names.
  EXPECT_EQ(WIN_DT, 33);
  WIN_DT = 53;
  Expect_Same_Text(Kvs_Text("b.kvs"), a);
  EXPECT_EQ(Gen_Match, 100);
  EXPECT_EQ(Color_Grid, 0x111111);
  EXPECT_TRUE(NA_Clbr_File.empty());
  EXPECT_FALSE(f->Menu_Russian.Checked());
  EXPECT_FALSE(f->Menu_Persistence.Checked());
  // The whole system was brought onto the file.
  EXPECT_EQ(Last_Dir, dir.path.string() + "/");
  EXPECT_TRUE(Trig_Changed && FFT_Restart_Ave_A1 && FFT_Restart_Ave_A2 && FFT_Recalc_A1 &&
              FFT_Recalc_A2);
  EXPECT_TRUE(Settings_Changed);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
}

// ---- Refused, missing and broken files -----------------------------------------------------

TEST_F(Settings_Test, RefusedFilesChangeNothingAndSayWhy) {
  Set_Fixed_State(*f);
  Save_Settings(*f, ini, true);
  static const char junk[] = "\0\x01\xff[[[==\n\x80]\r\n=";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "\r\nInvalid file format."},
      {"binary junk", std::string(junk, sizeof junk - 1), "\r\nInvalid file format."},
      {"program INI", Read_File(ini), "\r\nInvalid file format."},
      {"marker elsewhere", "[Common]\r\nKorvix_KVS_FILE=1\r\nGrid=0\r\n", "\r\nInvalid file format."},
      {"version 1", "[Common]\r\nExtTrig=1\r\nGrid=0\r\n", "\r\nUse software version 1.xx to open."},
      {"version 2", "[System]\r\nKorv_KVS_FILE=1\r\n[Common]\r\nGrid=0\r\n",
       "\r\nUse software version 2.xx to open."},
      {"both", "[System]\r\nKorv_KVS_FILE=1\r\n[Common]\r\nExtTrig=1\r\nGrid=0\r\n",
       "\r\nUse software version 2.xx to open."},
      {"too large", std::string(Kvs_Head) + std::string(2u << 20, ';'), "\r\nInvalid file format."},
  };
  const std::string before = Kvs_Text("before.kvs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = Path("case.kvs");
    Write_File(p, c.text);
    ui.Expect_Box("Open Settings", p + c.message);
    Load_Settings_File(*f, p);
    Expect_Same_Text(Kvs_Text("after.kvs"), before);
  }
  // A folder opens but cannot be read.
  ui.Expect_Box("Open Settings", "Can't read file");
  Load_Settings_File(*f, dir.path.string());
  Expect_Same_Text(Kvs_Text("after.kvs"), before);
  // Nor is a pipe, at once: no writer is waited for (a second start may hand one over).
  const std::string pipe = Path("pipe.kvs");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ui.Expect_Box("Open Settings", pipe + "\r\nCan't read file");
  auto load = std::async(std::launch::async, [&] { Load_Settings_File(*f, pipe); });
  if (load.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {  // only a hang
    ADD_FAILURE() << "the load waits for a writer of the pipe";
    // Lets each blocked open go on, so that the test ends.
    while (load.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
  }
  load.get();
  Expect_Same_Text(Kvs_Text("after.kvs"), before);
}

TEST_F(Settings_Test, MissingSettingsFileIsReportedInTheUsersLanguage) {
  Trig_Changed = 0;
  ui.Expect_Box("Open Settings", "/no/such.kvs\r\nFile not found.");
  Load_Settings_File(*f, "/no/such.kvs");
  EXPECT_FALSE(Trig_Changed);  // nothing else ran
  Lang_Russian = 1;
  ui.Expect_Box("Открыть настройки", "/no/such.kvs\r\nФайл не найден.");
  Load_Settings_File(*f, "/no/such.kvs");
}

TEST_F(Settings_Test, TruncatedSettingsFileAppliesWhatItHolds) {
  Set_Fixed_State(*f);
  const std::string full = Kvs_Text();
  Restart();
  const size_t cut = full.find("[Trigger]") + 20;  // in the middle of a line
  Write_File(Path("cut.kvs"), full.substr(0, cut));
  Load_Settings(*f, Path("cut.kvs"), false);
  EXPECT_TRUE(f->Menu_Markers_2.Checked());  // before the cut
  EXPECT_TRUE(f->SpeedButton_5mS.Down());
  EXPECT_EQ(Dec_Baud_Rate, 115200);  // after it: unchanged
  EXPECT_EQ(FFT_Size, 7);
}

TEST_F(Settings_Test, ProgramIniWithoutMarkerOrUnreadable) {
  // No file: defaults, no message, the language is asked.
  EXPECT_FALSE(Ini_Loaded);

  // A marker deleted by hand: every key is still read.
  Write_File(ini, "[Common]\r\nGrid=0\r\n");
  Restart();
  EXPECT_FALSE(Ini_Loaded);
  EXPECT_FALSE(f->Menu_Grid.Checked());

}

// A program INI that cannot be read (too large, not a file) is kept whole under another name,
// the user is told once which file and why, and the settings are saved again from then on.
TEST_F(Settings_Test, UnreadableProgramIniIsSetAsideAndSavedAnew) {
  Write_File(ini + ".refused", "an older refused file");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
    bool (*still_there)(const fs::path&);
  };
  const Case cases[] = {
      {"larger than the limit", [&] { Write_File(ini, std::string(2u << 20, ';')); },
       "\r\nInvalid file format.", [](const fs::path& p) { return fs::file_size(p) == (2u << 20); }},
      {"a folder", [&] { fs::create_directory(ini); }, "it is a folder, not a file",
       [](const fs::path& p) { return fs::is_directory(p); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }, "it is a pipe (FIFO), not a file",
       [](const fs::path& p) { return fs::is_fifo(p); }},
  };
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::string aside = ini + ".refused-" + std::to_string(++n);
    ui.Expect_Box("Open Settings", ini + "\r\n");
    ui.On_Box = [&](const fake::Box& box) {
      EXPECT_NE(box.text.find(c.why), std::string::npos) << box.text;
      EXPECT_NE(box.text.find("The file was kept as " + aside + ";"), std::string::npos) << box.text;
    };
    Restart();
    ui.On_Box = nullptr;
    EXPECT_FALSE(Ini_Loaded);
    EXPECT_TRUE(c.still_there(aside)) << "the refused file is kept as it was";
    f->FormClose();  // saved without a word
    Restart();
    EXPECT_TRUE(Ini_Loaded);
    fs::remove(ini);
  }
  EXPECT_EQ(Read_File(ini + ".refused"), "an older refused file");

  // No name left to set it aside under: the file stays, and the program INI is not saved.
  for (int k = n + 1; k < 100; ++k) Write_File(ini + ".refused-" + std::to_string(k), "");
  fs::create_directory(ini);
  ui.Expect_Box("Open Settings", "The file is left as it is; the settings will not be saved");
  Restart();
  f->FormClose();
  EXPECT_TRUE(fs::is_directory(ini));
}

// What a settings file is when it is not one, said plainly.
TEST_F(Settings_Test, PathsThatAreNoFilesAreNamedForWhatTheyAre) {
  const std::string loop = Path("loop.kvs");
  fs::create_symlink("loop.kvs", loop);
  ui.Expect_Box("Open Settings", loop + "\r\nCan't read file: its symbolic links form a loop.");
  Load_Settings_File(*f, loop);
  const std::string pipe = Path("pipe.kvs");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ui.Expect_Box("Open Settings", pipe + "\r\nCan't read file: it is a pipe (FIFO), not a file.");
  Load_Settings_File(*f, pipe);
  ui.Expect_File(pipe);
  ui.Expect_Box("Save Settings", "it is a pipe (FIFO), not a file");
  Menu_Save_Settings_AsClick(*f);
  EXPECT_TRUE(fs::is_fifo(pipe));
  Lang_Russian = 1;
  ui.Expect_Box("Открыть настройки", "символические ссылки образуют петлю");
  Load_Settings_File(*f, loop);
}

// ---- Group and value rules ------------------------------------------------------------------

TEST_F(Settings_Test, ControlKeysKeepTheGroupRules) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(TMFrm&)> before;
    std::function<void(TMFrm&)> check;
  };
  const std::vector<Case> cases = {
      {"two record lengths", "[Common]\r\nSmpl_N_2000=1\r\nSmpl_N_5000=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_TRUE(f.Menu_Smpl_5000.Checked());
         EXPECT_FALSE(f.Menu_Smpl_2000.Checked());
       }},
      {"no record length",
       "[Common]\r\n" + All_Zero({"Smpl_N_2000", "Smpl_N_5000", "Smpl_N_10000", "Smpl_N_20000",
                                  "Smpl_N_40000"}),
       {},
       [](TMFrm& f) {
         for (auto* m : {&f.Menu_Smpl_2000, &f.Menu_Smpl_5000, &f.Menu_Smpl_10000,
                         &f.Menu_Smpl_20000, &f.Menu_Smpl_Max})
           EXPECT_FALSE(m->Checked()) << m->Name();
       }},
      {"no time base",
       [] {
         std::string s = "[Scope]\r\n";
         for (const Key_Def& k : Scope_Keys().first(36)) s += std::string(k.key) + "=0\r\n";
         return s;
       }(),
       [](TMFrm& f) { f.SpeedButton_20uS.Set_Down(true); },
       [](TMFrm& f) {
         int down = 0;
         for (auto* b : f.Time_Div_Buttons()) down += b->Down();
         EXPECT_EQ(down, 1);
         EXPECT_TRUE(f.SpeedButton_20uS.Down());
       }},
      {"two time bases", "[Scope]\r\n1S=1\r\n2nS=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_TRUE(f.SpeedButton_2nS.Down());
         EXPECT_FALSE(f.SpeedButton_1S.Down());
       }},
      {"two waveforms", "[Generator]\r\nRect=1\r\nTrian=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_TRUE(f.SpeedButton_Trian.Down());
         EXPECT_FALSE(f.SpeedButton_Rect.Down());
       }},
      {"no waveform", "[Generator]\r\n" + All_Zero({"Sin", "Rect", "Trian", "Up_Trian", "Dn_Trian"}),
       {}, [](TMFrm& f) { EXPECT_TRUE(f.SpeedButton_Sin.Down()); }},
      {"two modes", "[Generator]\r\nMod=1\r\nPulse=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_TRUE(f.SpeedButton_Pulse.Down());
         EXPECT_FALSE(f.SpeedButton_Mod.Down());
       }},
      {"no mode", "[Generator]\r\n" + All_Zero({"Mod", "Pulse", "F_Sweep", "AWG"}),
       [](TMFrm& f) { f.SpeedButton_AWG.Set_Down(true); },
       [](TMFrm& f) {
         for (auto* b : f.Mode_Buttons()) EXPECT_FALSE(b->Down()) << b->Name();
       }},
      {"toggle up", "[Trigger]\r\nOn=0\r\n[Scope]\r\nA1_BW=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_FALSE(f.SpeedButton_Trig_On.Down());
         EXPECT_TRUE(f.SpeedButton_BW_A1.Down());
       }},
      {"two impedances", "[NA_AA]\r\nAA_R50=1\r\nAA_R100=1\r\n", {},
       [](TMFrm& f) {
         EXPECT_TRUE(f.Menu_AA_R100.Checked());
         EXPECT_FALSE(f.Menu_AA_R50.Checked());
       }},
      {"no impedance range",
       [] {
         std::string s = "[NA_AA]\r\n";
         for (int i = 0; i <= 10; ++i) s += "AA_Imp_Range" + std::to_string(i) + "=0\r\n";
         return s;
       }(),
       {},
       [](TMFrm& f) {
         for (int i = 0; i <= 10; ++i) {
           auto* m = f.Find_As<ctl::Menu_Item>("Menu_AA_Imp_Range" + std::to_string(i));
           ASSERT_NE(m, nullptr);
           EXPECT_FALSE(m->Checked()) << m->Name();
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    if (c.before) c.before(*f);
    Write_File(Path("g.kvs"), Kvs_Head + c.text);
    EXPECT_TRUE(Load_Settings(*f, Path("g.kvs"), false));
    c.check(*f);
  }
}

TEST_F(Settings_Test, ValuesAreConvertedAndKeptInRange) {
  std::string record_128;
  for (int i = 0; i < 64; ++i) record_128 += "A5";
  struct Case {
    bool ini;
    const char* section;
    const char* key;
    std::string value;
    std::function<void()> check;
  };
  const auto record_unchanged = [] {
    EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, Default_Sys_Clbr().bytes);
  };
  const std::vector<Case> cases = {
      // Integer text
      {false, "Trigger", "Tmin", "0x20", [] { EXPECT_EQ(Trig_Tmin, 32); }},
      {false, "Trigger", "Tmin", "$3E8", [] { EXPECT_EQ(Trig_Tmin, 1000); }},
      {false, "Trigger", "Tmin", "20 mV", [] { EXPECT_EQ(Trig_Tmin, 1000); }},
      {false, "Trigger", "Tmin", "", [] { EXPECT_EQ(Trig_Tmin, 1000); }},
      {false, "Trigger", "Lev_A1", "100", [] { EXPECT_EQ(Trig_Lev_A1, 100.0); }},
      {false, "Trigger", "Lev_A1", "1.5", [] { EXPECT_EQ(Trig_Lev_A1, 49152.0); }},
      {false, "Scope", "bgD_Zero", "7", [] { EXPECT_EQ(bgD_Zero, 1); }},
      {false, "Common", "Grid", "abc", [] { EXPECT_TRUE(MFrm->Menu_Grid.Checked()); }},
      {false, "Common", "Grid", "0x0", [] { EXPECT_FALSE(MFrm->Menu_Grid.Checked()); }},
      // Choices outside their range keep the setting; positions are clamped.
      {false, "FFT", "Size", "99", [] { EXPECT_EQ(FFT_Size, 7); }},
      {false, "FFT", "Size", "-1", [] { EXPECT_EQ(FFT_Size, 7); }},
      {false, "Trigger", "Pre", "10", [] { EXPECT_EQ(Trig_Pre, 5); }},
      {false, "Decoders", "RXD", "7", [] { EXPECT_EQ(Dec_RXD, 1); }},
      {false, "Decoders", "Baud_Rate", "0", [] { EXPECT_EQ(Dec_Baud_Rate, 115200); }},
      {false, "Advanced_Set", "Ext_F_Mult", "0", [] { EXPECT_EQ(Ext_F_Mult, 1); }},
      {false, "Advanced_Set", "Ext_F_Mult", "16", [] { EXPECT_EQ(Ext_F_Mult, 1); }},
      {false, "Advanced_Set", "Ext_F_Mult", "15", [] { EXPECT_EQ(Ext_F_Mult, 15); }},
      {false, "Advanced_Set", "Vel_Factor", "0", [] { EXPECT_EQ(Vel_Factor, 1); }},
      {false, "Generator", "Gen_Extra_Sel", "300", [] { EXPECT_EQ(Gen_Extra_Sel, 0); }},
      {false, "Generator", "DC_Shift", "5000", [] { EXPECT_EQ(Gen_DC_Shift, 3300); }},
      {false, "Common", "Marker_x", "99999", [] { EXPECT_EQ(Marker_x, 5000); }},
      {false, "Common", "Marker_y", "-5", [] { EXPECT_EQ(Marker_y, 0); }},
      {false, "Scope", "A1_Zero", "70000", [] { EXPECT_EQ(A1_Zero, 65536); }},
      {false, "Common", "X_Pos", "-3",
       [] {
         EXPECT_EQ(MFrm->ScrollBar_X_POS.Position(), 0);
         EXPECT_EQ(MFrm->ScrollBar_X_POS.Max(), 0);
       }},
      {false, "Common", "X_Pos", "25000",
       [] {
         EXPECT_EQ(MFrm->ScrollBar_X_POS.Position(), 25000);
         EXPECT_EQ(MFrm->ScrollBar_X_POS.Max(), 25000);
       }},
      {false, "Common", "X_Pos", "99999", [] { EXPECT_EQ(MFrm->ScrollBar_X_POS.Position(), 40000); }},
      {false, "Trigger", "Src", "4",
       [] {
         EXPECT_EQ(Trig_Src, 4);
         EXPECT_EQ(MFrm->ComboBox_Trig_Src.Item_Index(), 4);
       }},
      {false, "Trigger", "Src", "9", [] { EXPECT_EQ(Trig_Src, 0); }},  // what the combo box shows
      {false, "Colors", "CH_A1", "255", [] { EXPECT_EQ(Color_AA_SWR, 255); }},
      {false, "Colors", "CH_A1", "16777216", [] { EXPECT_EQ(Color_CH_A1, 0x00FF00); }},
      {false, "Colors", "CH_A1", "-1", [] { EXPECT_EQ(Color_CH_A1, 0x00FF00); }},
      // Keys a settings file never changes.
      {false, "System", "WIN_DT", "0x0035", [] { EXPECT_EQ(WIN_DT, 33); }},
      {false, "Common", "Russian", "1", [] { EXPECT_FALSE(MFrm->Menu_Russian.Checked()); }},
      {false, "Common", "M_DEBUG", "1", [] { EXPECT_FALSE(MFrm->Menu_Debug.Checked()); }},
      {false, "Generator", "Gen_Match", "100", [] { EXPECT_EQ(Gen_Match, 195); }},
      {false, "Generator", "AWG_File", "/x.kvg", [] { EXPECT_TRUE(AWG_File.empty()); }},
      {false, "System", "LAST_VALID_SYS_CLBR", record_128, record_unchanged},
      // The program INI.
      {true, "System", "WIN_DT", "0x0035", [] { EXPECT_EQ(WIN_DT, 53); }},
      {true, "System", "WIN_DT", "Mk2", [] { EXPECT_EQ(WIN_DT, 33); }},
      {true, "System", "FLOW_CTRL_OFF", "1", [] { EXPECT_EQ(FLOW_CTRL_OFF, 1); }},
      {true, "System", "LAST_VALID_SYS_CLBR", record_128,
       [] { EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes[63], 0xA5); }},
      {true, "System", "LAST_VALID_SYS_CLBR", record_128.substr(2), record_unchanged},
      {true, "System", "LAST_VALID_SYS_CLBR", record_128 + "A", record_unchanged},
      {true, "System", "LAST_VALID_SYS_CLBR", record_128 + "A5", record_unchanged},
      {true, "System", "LAST_VALID_SYS_CLBR", "G" + record_128.substr(1), record_unchanged},
      {true, "Generator", "Gen_Match", "100", [] { EXPECT_EQ(Gen_Match, 100); }},
      {true, "Advanced_Set", "AD_Match", "256", [] { EXPECT_EQ(AD_Match, 240); }},
      {true, "Advanced_Set", "AA_R0_Var", "5", [] { EXPECT_EQ(AA_R0_Var, 100); }},
      {true, "Advanced_Set", "Async_ADC_Test", "1", [] { EXPECT_EQ(Async_ADC_Test, 0); }},
      {true, "SysClbr", "Ref_Freg", "4999999,5", [] { EXPECT_EQ(Ref_Freg, 4999999.5); }},
      {true, "SysClbr", "Ref_Freg", "1e", [] { EXPECT_EQ(Ref_Freg, 5000000.0); }},
      {true, "SysClbr", "Freq_Clbr", "-99999", [] { EXPECT_EQ(Freq_Clbr, -1500); }},
      {true, "NA_AA", "AA_Clbr_File", "/cal/aa.kvo", [] { EXPECT_EQ(AA_Clbr_File, "/cal/aa.kvo"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ini ? "INI " : "KVS ") + c.section + " " + c.key + "=" + c.value);
    Restart();
    // The marker's own section is not opened twice (a second one would not be read).
    std::string text = c.ini ? Ini_Head : Kvs_Head;
    if (std::string(c.section) != "System") text += "[" + std::string(c.section) + "]\r\n";
    Write_File(Path("v.ini"), text + c.key + "=" + c.value + "\r\n");
    EXPECT_TRUE(Load_Settings(*f, Path("v.ini"), c.ini));
    c.check();
  }
}

TEST(SettingsKeys, TriggerLevelConversion) {
  struct Case {
    double v;
    int32_t expected;
  };
  const Case cases[] = {
      {0.5, 1}, {-0.5, -1}, {1.4999, 1}, {-2.5, -3}, {3.0e9, INT32_MAX}, {-3.0e9, INT32_MIN},
      {NAN, INT32_MIN}, {2147483647.4, INT32_MAX}, {2147483647.6, INT32_MAX},
      {-2147483648.0, INT32_MIN}, {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Level_To_Int(c.v), c.expected) << c.v;
}

TEST_F(Settings_Test, GeneratorProgramFileRules) {
  // Kept only while the program is uploaded and the AWG mode is on.
  f->SpeedButton_AWG.Set_Down(true);
  AWG_File = "/w.kvg";
  Save_Settings(*f, ini, true);
  Ini_Store s;
  s.Parse(Read_File(ini));
  EXPECT_FALSE(s.Value_Exists("Generator", "AWG_File"));

  // AWG on and no key: the name is emptied and nothing is assembled.
  Load_Settings(*f, ini, true);
  EXPECT_TRUE(AWG_File.empty());
  EXPECT_EQ(AWG_File_State, 0);

  // AWG off: the key is not read at all.
  AWG_File = "/kept.kvg";
  Write_File(ini, std::string(Ini_Head) + "[Generator]\r\nAWG=0\r\nAWG_File=/other.kvg\r\n");
  Load_Settings(*f, ini, true);
  EXPECT_EQ(AWG_File, "/kept.kvg");
  EXPECT_EQ(AWG_File_State, 0);

  // AWG on with a name: assembled again by the supervisor.
  Write_File(ini, std::string(Ini_Head) + "[Generator]\r\nAWG=1\r\nAWG_File=/other.kvg\r\n");
  Load_Settings(*f, ini, true);
  EXPECT_EQ(AWG_File, "/other.kvg");
  EXPECT_EQ(AWG_File_State, 2);
}

TEST_F(Settings_Test, ColoursAndTheAnalyserColoursThatFollowThem) {
  // A program INI without "Colors" gives the fixed colours.
  Set_Screen_Color(Color_Index::CH_D1, 0x010203);
  Write_File(ini, Ini_Head);
  Load_Settings(*f, ini, true);
  EXPECT_EQ(Color_CH_D1, 0xFFFF00);
  EXPECT_EQ(Color_NA_Ampl, 0xFFFF00);
  EXPECT_EQ(Color_AA_Rp, 0xFFFF00);
  EXPECT_EQ(Color_AA_SWR, 0x00FF00);
  EXPECT_EQ(Color_AA_Xp, 0xFF00FF);

  // A settings file without them keeps the colours and still refills the followers.
  Screen_Colors[Color_Index::CH_D1] = 0x010203;
  Write_File(Path("c.kvs"), Kvs_Head);
  Load_Settings(*f, Path("c.kvs"), false);
  EXPECT_EQ(Color_CH_D1, 0x010203);
  EXPECT_EQ(Color_NA_Ampl, 0x010203);

  // Saved as a decimal integer, read back unchanged.
  Save_Settings(*f, ini, true);
  Ini_Store s;
  s.Parse(Read_File(ini));
  EXPECT_EQ(s.Read_Value("Colors", "CH_A1"), "65280");
  EXPECT_EQ(s.Read_Value("Colors", "CH_D1"), "66051");
}

// ---- The File-menu commands ------------------------------------------------------------------

TEST_F(Settings_Test, SaveSettingsAsProposesTheDataFileName) {
  File_View = 1;
  Data_File_Name = "/data/run/scope1.kvd";
  Last_Dir = dir.path.string() + "/";
  ui.Expect_File(Path("s.kvs"));
  f->Menu_Save_Settings_As.User_Click();
  ASSERT_EQ(ui.file_dialogs.size(), 1u);
  const ui::File_Dialog& d = ui.file_dialogs[0];
  EXPECT_EQ(d.title, "Save Settings");
  EXPECT_EQ(d.initial_dir, Last_Dir);
  EXPECT_EQ(d.default_ext, "kvs");
  EXPECT_EQ(d.filter, "Settings File (*.kvs)|*.kvs");
  EXPECT_EQ(d.file_name, "scope1.kvs");
  EXPECT_TRUE(d.overwrite_prompt);
  Ini_Store s;
  s.Parse(Read_File(Path("s.kvs")));
  EXPECT_TRUE(s.Value_Exists("System", "Korvix_KVS_FILE"));
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  // Without a data file on show a dated name is proposed; cancelling changes nothing.
  File_View = 0;
  Last_Dir = "/unchanged/";
  ui.Expect_File("");
  f->Menu_Save_Settings_As.User_Click();
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs.back().file_name, "scope", ".kvs");
  EXPECT_EQ(Last_Dir, "/unchanged/");

  // The open dialog, in Russian.
  Lang_Russian = 1;
  ui.Expect_File("");
  f->Menu_Open_Settings.User_Click();
  EXPECT_EQ(ui.file_dialogs.back().title, "Открыть настройки");
  EXPECT_EQ(ui.file_dialogs.back().filter, "Файл настроек (*.kvs)|*.kvs|Все файлы (*.*)|*.*");
  EXPECT_TRUE(ui.file_dialogs.back().file_name.empty());
}

TEST_F(Settings_Test, SaveThatCannotWriteLeavesTheOldFileWholeAndSaysSo) {
  const std::string p = Path("old.kvs");
  Write_File(p, "the settings of yesterday");
  Write_File(ini, "[System]\r\nKorvix_INI_FILE=1\r\n");
  const std::string old_ini = Read_File(ini);
  {
    Tiny_File_Limit limit;
    ui.Expect_File(p);
    ui.Expect_Box("Save Settings", p + "\r\nCan't open file for writing.\r\nCan't write file: ");
    f->Menu_Save_Settings_As.User_Click();
    ui.Expect_Box("Save Settings", ini + "\r\nCan't write file: ");
    f->FormClose();
  }
  EXPECT_EQ(Read_File(p), "the settings of yesterday");
  EXPECT_EQ(Read_File(ini), old_ini);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  ui.Expect_File(Path("no_such_folder/x.kvs"));
  ui.Expect_Box("Save Settings", "Can't open file for writing.");
  f->Menu_Save_Settings_As.User_Click();
}

// ---- Hostile files ----------------------------------------------------------------------------

// Accepts every message box (a randomized file may give any).
class Any_Box_Ui : public ui::Services {
 public:
  int Message_Box(const std::string&, const std::string&, unsigned) override {
    ++boxes;
    return ui::IDOK;
  }
  int Show_Modal(ctl::Form&) override { return ctl::mrCancel; }
  bool Open_File(ui::File_Dialog&) override { return false; }
  bool Save_File(ui::File_Dialog&) override { return false; }
  bool Choose_Color(int32_t&) override { return false; }
  void Popup(ctl::Popup_Menu&, int, int) override {}
  bool Wait_Until(const std::function<bool()>&, const std::function<bool()>&) override {
    return false;
  }
  bool Open_Document(const std::string&, std::function<void()>) override { return false; }
  void Raise_Main_Window() override {}
  int boxes = 0;
};

// Every setting the tables range-check is in its range; every exclusive group has its button.
void Expect_Sound_State(TMFrm& f) {
  for (const Section_Def& s : Settings_Sections())
    for (const Key_Def& k : s.keys) {
      if (k.bind == Bind::Int32) {
        EXPECT_GE(*k.i32, k.range.lo) << k.key;
        EXPECT_LE(*k.i32, k.range.hi) << k.key;
      } else if (k.bind == Bind::Byte_Int) {
        EXPECT_GE(*k.u8, k.range.lo) << k.key;
        EXPECT_LE(*k.u8, k.range.hi) << k.key;
      } else if (k.bind == Bind::Byte_Bool) {
        EXPECT_LE(*k.u8, 1) << k.key;
      }
    }
  for (int32_t c : Screen_Colors) EXPECT_TRUE(c >= 0 && c <= Color_Value_Max) << c;
  const auto down = [](const auto& buttons) {
    int n = 0;
    for (auto* b : buttons) n += b->Down();
    return n;
  };
  EXPECT_EQ(down(f.Time_Div_Buttons()), 1);
  EXPECT_EQ(down(f.Volts_Div_Buttons_A1()), 1);
  EXPECT_EQ(down(f.Volts_Div_Buttons_A2()), 1);
  EXPECT_EQ(down(f.Waveform_Buttons()), 1);
  EXPECT_LE(down(f.Mode_Buttons()), 1);
  EXPECT_TRUE(Trig_Src >= 0 && Trig_Src < f.ComboBox_Trig_Src.Count());
  EXPECT_EQ(f.ComboBox_Trig_Src.Item_Index(), Trig_Src);
  EXPECT_TRUE(bgD_Zero <= 1);
}

TEST_F(Settings_Test, RandomlyDamagedFilesNeverBreakTheProgram) {
  Set_Fixed_State(*f);
  Save_Settings(*f, ini, true);
  const std::string base = Kvs_Text("base.kvs") + Read_File(ini);
  Any_Box_Ui any;
  ui::Install(&any);
  std::mt19937 rng(20240611);
  const char junk[] = "=[]\r\n;x0$-9AZaz \t\x80\xff";
  const std::string p = Path("r.kvs");
  for (int round = 0; round < 150; ++round) {
    std::string t = base;
    const int edits = 1 + static_cast<int>(rng() % 40);
    for (int e = 0; e < edits && !t.empty(); ++e) {
      const size_t at = rng() % t.size();
      switch (rng() % 4) {
        case 0: t[at] = junk[rng() % (sizeof junk - 1)]; break;            // change a byte
        case 1: t.erase(at, 1 + rng() % 8); break;                          // drop a few
        case 2: t.insert(at, 1, junk[rng() % (sizeof junk - 1)]); break;   // add one
        case 3: t.insert(at, "=-2147483648\r\n"); break;                   // an extreme value
      }
    }
    if (round % 5 == 0) t.resize(rng() % (t.size() + 1));  // truncated
    Write_File(p, t);
    Load_Settings(*f, p, round % 2 == 0);
    Expect_Sound_State(*f);
    if (HasFailure()) break;
  }
  // What a damaged file left behind saves and loads as itself.
  const std::string state = Kvs_Text("s1.kvs");
  Load_Settings(*f, Path("s1.kvs"), false);
  Expect_Same_Text(Kvs_Text("s2.kvs"), state);
  ui::Install(&ui);
}

}  // namespace
