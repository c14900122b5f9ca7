// Where the program keeps the files the Parts put beside it (the INI, the generator program's
// listing): beside a program in a build tree or a folder of its own, but never in a folder an
// install made, for root neither.
#include "platform/program_info.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
