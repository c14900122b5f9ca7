// Names a save dialog proposes when no file of the user's is on show: a stem saying what the
// file holds, and the local date and time, so that Enter gives a real file that sorts by date.
#pragma once

#include <ctime>
#include <string>

// stem + "_" + the date and time of `when` (local time) as YYYY-MM-DD_HHMMSS + ext
// ("scope_2026-12-15_204512.kvd"). `ext` has its dot.
std::string Dated_File_Name(const std::string& stem, const std::string& ext, std::time_t when);
// The same at this moment.
std::string Dated_File_Name(const std::string& stem, const std::string& ext);
