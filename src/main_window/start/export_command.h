// The command line's own work, done before (and instead of) the window: "--help", and
// "--export FORMAT OUT IN.kvd", which writes OUT from a saved data file and ends, with no window,
// no display and no single-instance hand-over.
#pragma once

#include <string>

struct Export_Command {
  std::string format;  // a format's name, in lower case
  std::string out, in;
};

enum class Command_Line_Action {
  Window,  // nothing of ours: the window starts (a file named is opened there)
  Help,
  Export,
  Wrong,   // an option of ours with wrong arguments
};

struct Command_Line {
  Command_Line_Action action = Command_Line_Action::Window;
  Export_Command export_command;
  std::string error;  // Wrong: what is wrong, one line
};

// Reads the first argument: "--help" (or "-h") alone, or "--export" with exactly its three
// arguments and a known format. Anything else is left to the window.
Command_Line Read_Command_Line(int argc, char** argv);

// What "--help" prints: the usage of the program named `program`, with its options and the
// export formats.
std::string Usage_Text(const std::string& program);

// Runs an export without a window: the forms are created (the program INI is read as at a start
// and never written), the data file is opened as File > Open opens it (with the settings file
// beside it), the screen is composed when the format is an image (the canvas's text shapes must
// be installed for that), and Export_To_File writes OUT. Returns 0 on success; on any failure
// writes one line on stderr, leaves no file at OUT and returns 1.
int Run_Export_Command(const Export_Command& command);
