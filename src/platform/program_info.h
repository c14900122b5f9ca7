// Who the program is: its path, its name (which picks the device family and names the INI),
// its arguments, and where the files it keeps beside itself live.
#pragma once

#include <string>
#include <vector>

struct Program_Info {
  std::string path;       // absolute path of the executable as started (argv[0] resolved)
  std::string file_name;  // without folder, with extension
  std::string name;       // without folder and extension
  std::string folder;     // with trailing separator
  std::vector<std::string> args;  // command-line arguments after the program name
};

extern Program_Info Program;

// Fills Program from argv (a link named vyn... keeps its own name).
void Init_Program_Info(int argc, char** argv);

// The program runs where an install put it: in a system folder of programs (/usr/bin,
// /usr/local/bin, ...) or in the bin folder of an install prefix, with the installed data
// folder (../share/korvix) beside it. Not: a build tree, or a folder of its own.
bool Program_Installed();

// The folder for the files the program keeps beside itself (the INI, the generator program's
// listing): the program's own folder when a file can be created there and the program is not
// installed; else, and for an installed program always (root's too, who may write anywhere),
// $XDG_CONFIG_HOME/<name>/ (created when missing). An install's folders stay as the package
// left them.
std::string Program_Files_Folder();

// The user's documents folder: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (the XDG
// user directories) when that folder exists, else $HOME; "" when neither is known. With
// trailing separator.
std::string Documents_Folder();
// The folder the file dialogs (and the recorder's default file) start in: for an installed
// program the user's documents folder (nothing is written into the install's folders), else
// the program's own folder.
std::string First_Dialog_Folder();

// The program INI: $KORVIX_INI when set, else <folder>/<name>.ini with the folder above.
std::string Ini_Path();

// Where an install puts the program's read-only data (the manuals, the FPGA image):
// <prefix>/share/korvix/ for a program in <prefix>/bin/. With trailing separator.
std::string Installed_Data_Folder();
