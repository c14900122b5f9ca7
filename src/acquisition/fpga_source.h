// Where the instrument's FPGA image comes from at each connection, the way firmware is put in
// place on Linux:
//   1. the path in KORVIX_FPGA_IMAGE, when set (a path that names no file is refused: it is
//      what the user asked for),
//   2. else the first file that exists of $XDG_DATA_HOME/korvix/fpga.bin (by default
//      ~/.local/share/korvix/fpga.bin) and fpga.bin in the installed data folder
//      (<prefix>/share/korvix/),
// else the placeholder built into the program. A file is taken only whole and exactly of the
// image's length; anything else is refused, and then nothing at all is sent.
//
// What a failed configuration adds to the supervisor's question is kept here as well: the
// refusal of the file, or, when the placeholder went out and the instrument did not start,
// where the instrument's own image belongs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The places in the order they are looked at (a place that cannot be named is left out).
std::vector<std::string> FPGA_Image_Places();
// The user's own place for the image: $XDG_DATA_HOME/korvix/fpga.bin ("" without a home).
std::string FPGA_User_Image_Path();

struct FPGA_Image_Choice {
  std::string path;           // the file found; empty: none, the built-in placeholder
  std::vector<uint8_t> file;  // the file's bytes when it is taken
  std::string refusal;        // why the file is not taken (program's language); empty: taken

  bool Placeholder() const { return path.empty(); }
  bool Refused() const { return !refusal.empty(); }
  // What goes to the instrument: the file, or the placeholder.
  std::span<const uint8_t> Bytes() const;
};

// Looks at the places now and reads the first file that exists.
FPGA_Image_Choice Choose_FPGA_Image();

// GUI thread, at the start of each configuration (the worker waits in Synchronize): chooses the
// image and forgets what the previous configuration left to say.
FPGA_Image_Choice Take_FPGA_Image();
// Worker: the placeholder went out whole and the instrument did not report its start.
void Note_Placeholder_Not_Started();
// GUI thread: the lines the question about a failed configuration adds, each after "\r\n":
// the refused file, or where the instrument's image belongs after the placeholder failed (the
// path on a line of its own, and the command that creates its folder when there is none yet);
// "" when the last configuration has nothing to add.
std::string FPGA_Failure_Note();
// GUI thread: nothing to add any more (the fault has been handled).
void Forget_FPGA_Failure_Note();
