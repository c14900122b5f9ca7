// Readers for the files the exports write for other tools, independent of the writers: the
// tools themselves where the machine has them (sigrok-cli), libzip for the session archive, and
// small parsers held to the formats' rules (VCD, Touchstone 1.1). For the export tests of every
// test program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ---- running a tool --------------------------------------------------------------------------------

struct Tool_Output {
  int status = -1;  // the exit status; -1 when it could not run
  std::string text;  // stdout and stderr together
};
Tool_Output Run_Tool(const std::string& command);

// What sigrok-cli decodes as RS232 words on `line` at `baud` (8N1): "-P uart" on the file, read as
// a sigrok session, or as VCD when `vcd`.
std::vector<uint32_t> Sigrok_Uart_Words(const std::string& path, bool vcd, const char* line, int baud);
// One analog channel of a session file as sigrok-cli reads it ("-C ch -O csv"), in volts.
std::vector<double> Sigrok_Analog(const std::string& path, const char* channel);

// ---- the session archive ------------------------------------------------------------------------

// Every member of a zip archive by name; empty when it is no archive.
std::map<std::string, std::string> Zip_Members(const std::string& bytes);
// The "key=value" lines of a session's metadata.
std::map<std::string, std::string> Metadata_Keys(const std::string& metadata);

// ---- VCD -------------------------------------------------------------------------------------------

struct Vcd_Variable {
  std::string type, code, name;
  int width = 0;
};
struct Vcd_File {
  std::string error;  // the first rule the file breaks; empty when none
  std::string timescale;
  std::vector<Vcd_Variable> vars;
  // Per variable name, each change as (time, value text without the "r" of a real).
  std::map<std::string, std::vector<std::pair<int64_t, std::string>>> changes;
  int64_t end_time = 0;  // the last time stamp
  // The value of a variable at `time` (the last change at or before it); "" before the first.
  std::string Value_At(const std::string& name, int64_t time) const;
};
Vcd_File Read_Vcd(const std::string& text);

// ---- Touchstone 1.1 -----------------------------------------------------------------------------

struct Touchstone_Row {
  double f_hz = 0;
  double re = 0, im = 0;
};
struct Touchstone_File {
  std::string error;  // the first rule the file breaks; empty when none
  std::vector<std::string> comments;  // without their "!"
  std::string option_line;
  double z0 = 0;
  std::vector<Touchstone_Row> rows;
};
// Reads a one-port file: only printable ASCII, lines ending in CR LF, "!" comments, exactly one
// option line "# Hz S RI R <z0>" before the data, each data line a frequency and two numbers,
// the frequencies strictly rising.
Touchstone_File Read_Touchstone(const std::string& text);
