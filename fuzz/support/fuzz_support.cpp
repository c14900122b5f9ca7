#include "support/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "acquisition/controls_to_settings.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/layout/language.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/program_info.h"
#include "platform/ui_services.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

namespace fuzz {
namespace {

int boxes = 0;

// A user who answers every box with its safe default: OK, No to a question (nothing is
// replaced, no recovery is started), Cancel to every dialog.
class Quiet_Ui final : public ui::Services {
 public:
  int Message_Box(const std::string&, const std::string&, unsigned flags) override {
    ++boxes;
    switch (flags & ui::MB_BUTTONS_MASK) {
      case ui::MB_OK: return ui::IDOK;
      case ui::MB_YESNO: return ui::IDNO;
      default: return ui::IDCANCEL;
    }
  }
  int Show_Modal(ctl::Form&) override { return 2; }
  bool Open_File(ui::File_Dialog&) override { return false; }
  bool Save_File(ui::File_Dialog&) override { return false; }
  bool Choose_Color(int32_t&) override { return false; }
  void Popup(ctl::Popup_Menu&, int, int) override {}
  // Nothing else runs here: what is not done at once never will be.
  bool Wait_Until(const std::function<bool()>& done, const std::function<bool()>&) override {
    return done();
  }
  bool Open_Document(const std::string&, std::function<void()>) override { return false; }
  void Raise_Main_Window() override {}
};

// In $TMPDIR when set, else in memory (/dev/shm) where there is one: the loaders' files are
// written and synced thousands of times a second.
std::string Make_Scratch_Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/korvix-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void Remove_Scratch_Folder() {
  std::error_code ec;
  std::filesystem::remove_all(Scratch_Folder(), ec);
}

void Write_File(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::string Ini_File() { return Scratch_Folder() + "/korvix.ini"; }

// Once per process, before any input: the quiet user, the program's name and folder, the
// program INI in the scratch folder, and what every global holds at program load.
void Prepare_Process() {
  [[maybe_unused]] static const bool prepared = [] {
    static Quiet_Ui quiet;
    ui::Install(&quiet);
    setenv("KORVIX_INI", Ini_File().c_str(), 1);
    Program.file_name = Program.name = "korvix";
    Program.folder = Scratch_Folder() + "/";
    Program.path = Program.folder + Program.file_name;
    Keep_Program_Globals();
    return true;
  }();
}

// What the first paint does with the settings the program INI gave.
void Build_Window(TMFrm& f) {
  Setup_Interface(f);
  Set_Compact_View(f, f.Menu_Compact.Checked(), f.Menu_Gen_View.Checked());
  Calc_Screen_Geometry(f);
  Lang_Russian = f.Menu_Russian.Checked();
  Set_Language(f, Lang_Russian != 0);
  Controls_To_Settings(f);
}

// Every form created (the main window's constructor reads the program INI), the plot at the
// design size, and what the first paint builds.
TMFrm& Create_Window() {
  Create_All_Forms();
  MFrm->Image_M.Set_Align(ctl::Align::None);
  MFrm->Image_M.Set_Bounds(0, 0, 566, 375);
  Build_Window(*MFrm);
  return *MFrm;
}

}  // namespace

const std::string& Scratch_Folder() {
  static const std::string folder = Make_Scratch_Folder();
  // Registered after the name exists, so the folder goes before its name does.
  [[maybe_unused]] static const int cleanup = std::atexit(Remove_Scratch_Folder);
  return folder;
}

std::string Input_File(const uint8_t* data, size_t size, const char* extension) {
  const std::string path = Scratch_Folder() + "/input" + extension;
  Write_File(path, data, size);
  return path;
}

TMFrm& Program_Window() {
  static TMFrm* form = [] {
    Prepare_Process();
    return &Create_Window();
  }();
  return *form;
}

TMFrm& Start_Program(const uint8_t* ini, size_t size) {
  Prepare_Process();
  Destroy_All_Forms();
  Restore_Program_Globals();
  if (ini) Write_File(Ini_File(), ini, size);
  else std::remove(Ini_File().c_str());
  return Create_Window();
}

int Boxes_Shown() { return boxes; }

}  // namespace fuzz
