// Every export of what is on show, by the name of its format: the File > Export items, the
// command line's --export and remote control all come here.
//
// | name  | file                                                | has data when                           |
// |-------|-----------------------------------------------------|-----------------------------------------|
// | "png" | the screen as PNG (a Windows bitmap for a .bmp name) | always                                  |
// | "txt" | the text table of the shown channels                | samples of a shown channel              |
// | "csv" | the analyser sweep in CSV                           | a network- or antenna-analyser sweep    |
// | "sr"  | the shown channels as a sigrok session              | samples of a shown channel              |
// | "vcd" | the shown channels as a Value Change Dump           | samples of a shown channel              |
// | "s1p" | the antenna-analyser sweep as Touchstone S11        | an antenna-analyser sweep               |
//
// A file is written whole through the safe-save path: a failure leaves no partial file under its
// name, and an old file of that name as it was.
#pragma once

#include <string>

class TMFrm;

enum class Export_Status : int {
  Ok = 0,
  No_Data = 1,         // the format has nothing to write from what is on show
  Cannot_Write = 2,    // the file could not be written
  Cannot_Encode = 3,   // the file's contents could not be built, or the format cannot hold them
  Unknown_Format = 4,  // no format of that name
};

struct Export_Result {
  Export_Status status = Export_Status::Ok;
  std::string message;  // empty on Ok; else what went wrong, in the program's language, as the boxes say it
};

// The names of the formats, separated by ", ": "sr, vcd, s1p, csv, txt, png".
std::string Export_Format_Names();
// The name of the format called `format` in any letter case, as above ("SR" gives "sr"); empty
// when there is no such format.
std::string Export_Format_Named(const std::string& format);

// Writes what is on show in `format` (a name above, in any letter case) to `path`. Pauses the worker while it reads the frame. GUI
// thread; sets no busy flag and shows no box: the caller reports the result.
Export_Result Export_To_File(TMFrm& form, const std::string& format, const std::string& path);

// File > Export > Image..., Text..., CSV..., Session (sigrok)..., VCD..., Touchstone...: each
// refuses with "No data for writing." where its format has nothing to write, runs the save dialog
// in the last folder, calls Export_To_File and reports a failure in a box; the window is busy
// meanwhile.
void Attach_Export_Handlers(TMFrm& form);
