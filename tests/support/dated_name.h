// What a save dialog proposes when no file of the user's is on show: the stem, the date and time,
// the extension ("scope_2026-12-15_204512.kvd"), never a pattern such as "*.kvd".
#pragma once

#include <regex>
#include <string>

inline bool Is_Dated_Name(const std::string& name, const std::string& stem, const std::string& ext) {
  return std::regex_match(name, std::regex(stem + "_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\\" + ext));
}
