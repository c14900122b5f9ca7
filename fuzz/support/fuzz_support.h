// What the entry points share: UI services that answer every box with its safe default and
// cancel every dialog, the program's forms (created once per process, or afresh with the whole
// program state for each input), and a scratch folder for inputs that a loader must read from
// a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TMFrm;

namespace fuzz {

// Installs the quiet UI services, points the program INI into the scratch folder (no INI there:
// every setting starts from its default) and creates every form, on the first call, built as
// Start_Program builds it; then returns the main window.
TMFrm& Program_Window();

// The program as it starts, afresh for each input (an entry point uses this or Program_Window):
// every global back to its value at program load, every form created anew (the main window's
// constructor reads the program INI: `ini` when given, else none), then the plot at the design
// size and what the first paint does with the settings (without the worker and the instrument):
// the interface for the device type, the view, the layout, the language, Controls_To_Settings.
TMFrm& Start_Program(const uint8_t* ini = nullptr, size_t size = 0);

// Writes `size` bytes to the scratch file "input<extension>" (the same file every time) and
// returns its path.
std::string Input_File(const uint8_t* data, size_t size, const char* extension);

// The scratch folder: in $TMPDIR when set, else in /dev/shm, else in /tmp; created on first use,
// removed when the process ends.
const std::string& Scratch_Folder();

// Message boxes shown so far (a loader reports bad input in one; the count shows it did).
int Boxes_Shown();

}  // namespace fuzz
