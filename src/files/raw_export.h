// Raw export of one channel (File > Export > Row Binary): the samples of the shown frame as a
// headerless file of little-endian 16-bit words (".bin"; the minimum, and the maximum with the
// peak detector; analog words offset to signed, code - 32768) and beside it a ".txt" that says
// how to read them: time step, layout, and for A1/A2 the voltage step and zero level.
#pragma once

#include <string>

class TMFrm;

// Channel numbers: 0 A1, 1 A2, 2 D1 ... 5 D4.
// The words of the binary file; it ends at the first entry above 0xFF00 (no sample).
std::string Raw_Binary(int channel);
// The lines of the description, for a binary file of the given name (without folder).
std::string Raw_Description(int channel, const std::string& bin_name);
// The zero level of a record's zero-level field in the file's signed units: code 32768 is 0,
// a level not ready (65536 or more) gives 32767.
int Raw_Zero_Level(int zero_level_field);

// Asks for the file and writes both; everything it finds wrong is told in a message box.
void Export_Raw_Binary(TMFrm& form, int channel);
// The six items A1... to D4...
void Attach_Raw_Export_Handlers(TMFrm& form);
