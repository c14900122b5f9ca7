#include "platform/program_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

Program_Info Program;

namespace fs = std::filesystem;

void Init_Program_Info(int argc, char** argv) {
  std::error_code ec;
  fs::path p = argc > 0 && argv[0] ? fs::path(argv[0]) : fs::path("korvix");
  // A bare name was found on PATH: the executable's real folder is what /proc knows.
  if (!p.has_parent_path()) {
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) p = self.parent_path() / p.filename();
  }
  // "./korvix" names the folder without its "./".
  p = fs::absolute(p, ec).lexically_normal();
  Program.path = p.string();
  Program.file_name = p.filename().string();
  Program.name = p.stem().string();
  Program.folder = p.parent_path().string() + "/";
  Program.args.assign(argv + std::min(argc, 1), argv + argc);
}

namespace {

bool Folder_Writable(const std::string& folder) {
  return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool Is_Folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The path with its links resolved, as far as it exists.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

// One of the folders of programs that the system's own layout has (/bin may be a link to
// /usr/bin).
bool System_Program_Folder(const fs::path& folder) {
  static const char* const system[] = {"/bin",       "/sbin",           "/usr/bin",  "/usr/sbin",
                                       "/usr/games", "/usr/local/bin", "/usr/local/sbin",
                                       "/usr/local/games"};
  const fs::path real = Resolved(folder);
  for (const char* s : system)
    if (folder == s || real == Resolved(s)) return true;
  return false;
}

// $XDG_CONFIG_HOME/<name>/ (created when missing).
std::string Config_Folder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".config";
  fs::path dir = base / Program.name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir.string() + "/";
}

std::string Home_Folder() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "";
}

// The documents folder as the XDG user directories name it ("$HOME/Documents"); "" when they
// name none.
std::string Xdg_Documents(const std::string& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const fs::path config = xdg && *xdg == '/' ? fs::path(xdg) : fs::path(home) / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value.empty() || value.front() != '/' ? "" : value;
  }
  return "";
}

std::string With_Separator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string Documents_Folder() {
  const std::string home = Home_Folder();
  const std::string documents = home.empty() ? "" : Xdg_Documents(home);
  if (!documents.empty() && Is_Folder(documents)) return With_Separator(documents);
  return With_Separator(home);
}

std::string First_Dialog_Folder() {
  return Program_Installed() ? Documents_Folder() : Program.folder;
}

bool Program_Installed() {
  if (Program.folder.empty()) return false;
  const fs::path folder = fs::path(Program.folder).parent_path();
  return System_Program_Folder(folder) ||
         (folder.filename() == "bin" && Is_Folder(Installed_Data_Folder()));
}

std::string Program_Files_Folder() {
  if (!Program_Installed() && Folder_Writable(Program.folder)) return Program.folder;
  return Config_Folder();
}

std::string Ini_Path() {
  if (const char* over = std::getenv("KORVIX_INI"); over && *over) return over;
  return Program_Files_Folder() + Program.name + ".ini";
}

std::string Installed_Data_Folder() {
  const fs::path data = (fs::path(Program.folder) / ".." / "share" / "korvix").lexically_normal();
  return data.string() + "/";
}
