// Where the program keeps the files the Parts put beside it (the INI, the generator program's
// listing): beside a program in a build tree or a folder of its own, but never in a folder an
// install made, for root neither.
#include "platform/program_info.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

class Scoped_Env {
 public:
  Scoped_Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Scoped_Env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Program_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = fs::temp_directory_path().string() + "/korvix_info_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    folder_ = templ;
    saved_ = Program;
  }
  void TearDown() override {
    Program = saved_;
    fs::remove_all(folder_);
  }
  // Starts "the program" as `path` would start it (the file itself need not exist).
  static void Start_As(const std::string& path) {
    std::string arg0 = path;
    char* argv[] = {arg0.data()};
    Init_Program_Info(1, argv);
  }

  fs::path folder_;
  Program_Info saved_;
};

TEST_F(Program_Files, AnInstalledProgramKeepsItsFilesInTheUsersConfigFolder) {
  const std::string config = (folder_ / "config").string();
  Scoped_Env xdg("XDG_CONFIG_HOME", config.c_str());
  Scoped_Env ini("KORVIX_INI", nullptr);
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> folders;  // made before the start
    std::string expected_folder;       // of the INI and the listing
  };
  const std::string build = (folder_ / "build/src").string();
  const std::string prefix = (folder_ / "opt/korvix").string();
  const std::string own = (folder_ / "korvix-3.16").string();
  const Case cases[] = {
      {"a build tree", build + "/korvix", {build}, build + "/"},
      {"a folder of its own, even one named bin", own + "/bin/korvix", {own + "/bin"}, own + "/bin/"},
      {"the bin folder of an install prefix", prefix + "/bin/korvix",
       {prefix + "/bin", prefix + "/share/korvix"}, config + "/korvix/"},
      {"the analyser's link in that prefix", prefix + "/bin/vynard",
       {prefix + "/bin", prefix + "/share/korvix"}, config + "/vynard/"},
      {"a system folder of programs", "/usr/bin/korvix", {}, config + "/korvix/"},
      {"another one", "/usr/local/bin/vynard", {}, config + "/vynard/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : c.folders) fs::create_directories(f);
    Start_As(c.program);
    EXPECT_EQ(Program_Files_Folder(), c.expected_folder);
    EXPECT_EQ(Ini_Path(), c.expected_folder + Program.name + ".ini");
    EXPECT_TRUE(fs::is_directory(c.expected_folder)) << "the folder is made for the first save";
  }
}

TEST_F(Program_Files, AFolderThatCannotTakeAFileSendsThemToTheConfigFolderAndTheOverrideWins) {
  const std::string config = (folder_ / "config").string();
  Scoped_Env xdg("XDG_CONFIG_HOME", config.c_str());
  const fs::path locked = folder_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  Start_As((locked / "korvix").string());
  {
    Scoped_Env ini("KORVIX_INI", nullptr);
    // Root may write into any folder, so it keeps the old rule's answer there.
    if (access(locked.c_str(), W_OK) != 0) EXPECT_EQ(Program_Files_Folder(), config + "/korvix/");
  }
  Scoped_Env ini("KORVIX_INI", (folder_ / "elsewhere.ini").c_str());
  EXPECT_EQ(Ini_Path(), (folder_ / "elsewhere.ini").string());
  fs::permissions(locked, fs::perms::owner_all);
}

// The file dialogs of an installed program start in the user's documents folder (the XDG user
// directories' name for it, else home), never in the install's folders; a program of a build
// tree or a folder of its own starts them beside itself.
TEST_F(Program_Files, TheFirstDialogFolderOfAnInstalledProgramIsTheUsersDocuments) {
  const std::string home = (folder_ / "home").string();
  const std::string config = home + "/.config";
  const std::string docs = home + "/Dokumente";
  fs::create_directories(config);
  Scoped_Env home_env("HOME", home.c_str());
  Scoped_Env xdg("XDG_CONFIG_HOME", nullptr);
  const auto user_dirs = [&](const std::string& line) { std::ofstream(config + "/user-dirs.dirs") << line; };
  const std::string own = (folder_ / "korvix-3.16").string();
  fs::create_directories(own);
  const struct {
    const char* what;
    std::string program, user_dirs;
    bool docs_exist;
    std::string expected;
  } cases[] = {
      {"installed, documents named and there", "/usr/bin/korvix",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", true,
       docs + "/"},
      {"installed, an absolute name", "/usr/local/bin/korvix", "XDG_DOCUMENTS_DIR=\"" + docs + "\"\n", true, docs + "/"},
      {"installed, the named folder missing", "/usr/bin/korvix", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", false,
       home + "/"},
      {"installed, no user directories", "/usr/bin/korvix", "", true, home + "/"},
      {"a folder of its own", own + "/korvix", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", true, own + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    user_dirs(c.user_dirs);
    if (c.docs_exist) fs::create_directories(docs);
    else fs::remove_all(docs);
    Start_As(c.program);
    EXPECT_EQ(First_Dialog_Folder(), c.expected);
  }
}

}  // namespace
