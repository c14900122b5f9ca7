// What the running instance does with a file that a second start hands over, and with a file
// dropped on the signal panel. Both decisions are pure: the main window applies them (raises its
// window, opens the file with the matching loader, sets Last_Dir to Folder_Of(path), shows the
// "Unsupported file format." box) and keeps its busy flag around the work.
#pragma once

#include <string>

#include "files/services.h"

// A second start's message: `arg_count` is the number of its command-line arguments.
enum class Hand_Over_Action {
  Raise_Only,               // no argument, or an empty one: only restore and raise the window
  Drop,                     // busy: nothing happens, the window is not raised either
  Raise_And_Open_Awg,       // ".KVG" generator program (opened quietly)
  Raise_And_Open_Settings,  // ".KVS" settings file
  Raise_And_Open_Data,      // any other extension, or none: data file
};
Hand_Over_Action Decide_Hand_Over(int arg_count, const std::string& path, bool busy);

// A file dropped on the signal panel (the first one of a drop).
enum class Drop_Action {
  Ignore,         // busy
  Open_Awg,       // ".KVG"
  Open_Settings,  // ".KVS"
  Open_Data,      // ".KVD"
  Unsupported,    // anything else: the "Open File" box, nothing opened
};
Drop_Action Decide_Drop(const std::string& path, bool busy);

// The file name's extension with its dot, in capitals (ASCII); "" when the name has none.
std::string Extension_Upper(const std::string& path);

// The box for a dropped file of an unknown type, in the current language.
std::string Unsupported_Drop_Caption();
std::string Unsupported_Drop_Text(const std::string& path);
unsigned Unsupported_Drop_Flags();
