// The command line's export, "--export FORMAT OUT IN.kvd", done instead of the window: it writes
// OUT from a saved data file and ends, with no window, no display and no single-instance
// hand-over.
#pragma once

#include <string>

struct Export_Command {
  std::string format;  // a format's name, in lower case
  std::string out, in;
};

// Runs an export without a window: the forms are created (the program INI is read as at a start
// and never written), the data file is opened as File > Open opens it (with the settings file
// beside it), the screen is composed when the format is an image (the canvas's text shapes must
// be installed for that), and Export_To_File writes OUT. Returns 0 on success; on any failure
// writes one line on stderr, leaves no file at OUT and returns 1. OUT that names IN itself or
// the settings file beside it (by any path or link to the same file) is refused so, before
// anything is read: the export never writes over what it reads.
int Run_Export_Command(const Export_Command& command);
