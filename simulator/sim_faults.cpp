/*
 * Turns fault words into flags and keeps the set in force in step with two environment variables
 * and a control file. Read_Environment starts from the variables' faults, then has Refresh replace
 * them with the file's. A first call to Refresh goes through Read_Environment, and later ones
 * parse the file only when its stamp differs.
 */
#include "sim_faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace sim {

Faults Parse_Faults(const std::string& words) {
  Faults f;
  size_t from = 0;
  while (from < words.size()) {
    const size_t end = words.find_first_of(", \t\r\n", from);
    const std::string w = words.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (w == "silent") f.silent = true;
    else if (w == "noframes") f.no_frames = true;
    else if (w == "nostart") f.no_start = true;
    else if (w == "noack") f.no_ack = true;
    else if (w == "nocts") f.no_cts = true;
    else if (w == "vanish") f.vanish = true;
    else if (w == "fpgafail") f.fpga_fail = true;
    else if (w == "flash") f.flash = true;
    else if (w == "noclbr") f.no_clbr = true;
    if (end == std::string::npos) break;
    // Neighbouring separators give an empty word, which matches no name: in "silent,,flash" the
    // words start at 0, 7 and 8.
    from = end + 1;
  }
  return f;
}

bool Fault_Control::Read_Environment() {
  // Set before the call to Refresh below, which would otherwise call back here without end.
  read_once_ = true;
  const char* path = std::getenv("KORVIX_SIM_CONTROL");
  path_ = path ? path : "";
  const char* env = std::getenv("KORVIX_SIM_FAULT");
  from_environment_ = Parse_Faults(env ? env : "");
  // Makes Refresh read even an unchanged file, as current_ is reset to the environment's faults.
  file_seen_ = false;
  const Faults before = current_;
  current_ = from_environment_;
  Refresh();
  return current_ != before;
}

bool Fault_Control::Refresh() {
  if (!read_once_) return Read_Environment();
  if (path_.empty()) return false;
  const Faults before = current_;
  struct stat st {};
  // Only a regular file is read (a pipe would block every driver call waiting for a writer, a
  // device never end), and only its beginning: a list of faults is a line.
  if (stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    file_seen_ = false;  // no file (any more): the faults of the environment
    current_ = from_environment_;
    return current_ != before;
  }
  const long long stamp[4] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size,
                              static_cast<long long>(st.st_ino)};
  if (file_seen_ && std::equal(stamp, stamp + 4, stamp_)) return false;
  constexpr std::streamsize Max_Control_Bytes = 4096;
  std::ifstream in(path_, std::ios::binary);
  std::string text(static_cast<size_t>(Max_Control_Bytes), '\0');
  in.read(text.data(), Max_Control_Bytes);
  // Cuts the unread zero bytes, which would otherwise cling to the last word and keep it from
  // matching.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  file_seen_ = true;
  std::copy(stamp, stamp + 4, stamp_);
  current_ = Parse_Faults(text);
  return current_ != before;
}

}  // namespace sim
