// The program's command line, read before anything else (no display is needed to refuse it):
//
//   korvix [--remote[=PORT]] [--remote-address=ADDRESS] [--] [FILE]
//   korvix --export FORMAT OUT IN.kvd
//   korvix --help | -h
//   korvix --version
//
// An unknown option, a malformed or missing value, or an argument too many is Wrong: the
// program says so on stderr, names --help, and ends with status 2 without a window.
#pragma once

#include <string>
#include <vector>

#include "main_window/start/export_command.h"
#include "remote/remote_options.h"

enum class Command_Line_Action {
  Window,  // the window starts (and opens `file` when one is named)
  Help,
  Version,
  Export,
  Wrong,  // `error` says what is wrong, in one line
};

struct Command_Line {
  Command_Line_Action action = Command_Line_Action::Window;
  Export_Command export_command;  // Export
  std::string file;               // Window: the file to open; empty: none
  Remote_Options remote;          // Window: the remote control as the options ask for it
  std::string error;              // Wrong
};

// Reads the arguments after the program's name.
Command_Line Read_Command_Line(const std::vector<std::string>& args);

// What --help prints: the usage of the program named `program`.
std::string Usage_Text(const std::string& program);
// What --version prints: the program's name and version, and the package's version when the
// build was told it.
std::string Version_Output(const std::string& program);
