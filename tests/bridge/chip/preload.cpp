#include "preload.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace chip {
namespace {

constexpr const char* Preload_Library = "libumockdev-preload.so.0";

// The sanitizer runtime this program was linked with, as the loader found it ("" for none).
std::string Sanitizer_Runtime() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (name.starts_with("libasan.so") || name.starts_with("libtsan.so") ||
        name.starts_with("libclang_rt.asan") || name.starts_with("libclang_rt.tsan"))
      return line.substr(line.find('/'));
  }
  return "";
}

bool Caps(__user_cap_data_struct* data, bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned File_Caps = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;

}  // namespace

bool Preload_Loaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::string(preload).find("libumockdev-preload") != std::string::npos;
}

void Run_Under_Preload(int, char** argv) {
  if (Preload_Loaded()) return;
  std::string preload = Preload_Library;
  if (const std::string runtime = Sanitizer_Runtime(); !runtime.empty()) preload = runtime + ":" + preload;
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::perror("cannot run again under umockdev's preload");
  std::exit(2);
}

No_File_Privileges::No_File_Privileges() {
  __user_cap_data_struct caps[2] = {};
  if (!Caps(caps, false) || !(caps[0].effective & File_Caps)) return;
  saved_[0] = caps[0].effective;
  saved_[1] = caps[1].effective;
  caps[0].effective &= ~File_Caps;
  dropped_ = Caps(caps, true);
}

No_File_Privileges::~No_File_Privileges() {
  if (!dropped_) return;
  __user_cap_data_struct caps[2] = {};
  Caps(caps, false);
  caps[0].effective = saved_[0];
  caps[1].effective = saved_[1];
  Caps(caps, true);
}

}  // namespace chip
