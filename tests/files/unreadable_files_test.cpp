// Every loader says the same about a path that gives it no file: the path, then on its own line
// what it is (a folder, a pipe, a device, a loop of links), that it is missing, or why it could
// not be read; once, in the user's language, and nothing that is in use changes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "acquisition/global.h"
#include "calibration/aa_clbr.h"
#include "calibration/na_clbr.h"
#include "calibration/services.h"
#include "files/awg_file.h"
#include "files/services.h"
#include "files/settings_fixture.h"
#include "files/settings_store.h"
#include "window_state/settings_globals.h"

namespace {

namespace fs = std::filesystem;

struct Loader {
  const char* name;
  const char* caption_en;
  const char* caption_ru;
  std::function<void(TMFrm&, const std::string&)> load;
};

const Loader Loaders[] = {
    {"settings", "Open Settings", "Открыть настройки", [](TMFrm& f, const std::string& p) { Load_Settings_File(f, p); }},
    {"generator program", "Open AWG file", "Открыть файл генератора ПФ",
     [](TMFrm& f, const std::string& p) { Load_Awg_File(f, p, 1); }},
    {"data file", "Open", "Открыть", [](TMFrm& f, const std::string& p) { Load_Data_File(f, p); }},
    {"antenna calibration", "Open AA Calibration", "Открытие калибровки АА",
     [](TMFrm&, const std::string& p) { EXPECT_EQ(Aa_Clbr_Load_File(*Form_AA_Calibration, p), 1); }},
    {"network calibration", "Open NA Calibration", "Открытие калибровки ИАЧХ",
     [](TMFrm&, const std::string& p) { EXPECT_EQ(Na_Clbr_Load_File(*Form_NA_Calibration, p), 1); }},
};

class Unreadable_Files : public Settings_Test {};

TEST_F(Unreadable_Files, EveryLoaderSaysWhatThePathIs) {
  const std::string folder = Path("folder"), pipe = Path("pipe"), loop = Path("loop"), missing = Path("missing");
  fs::create_directory(folder);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("loop", loop);
  struct Case {
    std::string path;
    const char* en;
    const char* ru;
  };
  const Case cases[] = {
      {folder, "\r\nCan't read file: it is a folder, not a file.",
       "\r\nНевозможно прочитать файл: это папка, а не файл."},
      {pipe, "\r\nCan't read file: it is a pipe (FIFO), not a file.",
       "\r\nНевозможно прочитать файл: это канал (FIFO), а не файл."},
      {"/dev/null", "\r\nCan't read file: it is a device, not a file.",
       "\r\nНевозможно прочитать файл: это устройство, а не файл."},
      {loop, "\r\nCan't read file: its symbolic links form a loop.",
       "\r\nНевозможно прочитать файл: символические ссылки образуют петлю."},
      {missing, "\r\nFile not found.", "\r\nФайл не найден."},
      // A file whose reads fail, even for root: the process's memory at address 0.
      {"/proc/self/mem", "\r\nCan't read file: Input/output error.",
       "\r\nНевозможно прочитать файл: ошибка ввода-вывода."},
  };
  const std::string awg_file = AWG_File, data_file = Data_File_Name;
  const uint32_t na_points = Na_Clbr_Header.Word[0], aa_points = Aa_Clbr_Header.Word[0];
  for (const bool russian : {false, true}) {
    Lang_Russian = russian;
    for (const Loader& l : Loaders)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(l.name) + ": " + c.path + (russian ? " (ru)" : ""));
        const size_t shown = ui.boxes.size();
        const std::string text = c.path + (russian ? c.ru : c.en);
        ui.Expect_Box(russian ? l.caption_ru : l.caption_en, text);
        l.load(*f, c.path);
        ASSERT_EQ(ui.boxes.size(), shown + 1);
        EXPECT_EQ(ui.boxes.back().text, text);
      }
  }
  EXPECT_EQ(AWG_File, awg_file);
  EXPECT_EQ(Data_File_Name, data_file);
  EXPECT_EQ(Na_Clbr_Header.Word[0], na_points);
  EXPECT_EQ(Aa_Clbr_Header.Word[0], aa_points);
  EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
