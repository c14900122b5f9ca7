#include "platform/program_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
}  // namespace

std::string Program_Files_Folder() {
  if (Folder_Writable(Program.folder)) return Program.folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".config";
  fs::path dir = base / Program.name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir.string() + "/";
}

std::string Ini_Path() {
  if (const char* over = std::getenv("KORVIX_INI"); over && *over) return over;
  return Program_Files_Folder() + Program.name + ".ini";
}

std::string Installed_Data_Folder() {
  const fs::path data = (fs::path(Program.folder) / ".." / "share" / "korvix").lexically_normal();
  return data.string() + "/";
}
