// One-way exports of what is on show, from File > Export: the composed screen as a PNG (or a
// Windows bitmap when the name ends in .bmp), the shown channels as a fixed-width text table,
// and the analyser sweeps in CSV (the antenna analyser's impedance, the network analyser's gain
// and phase per frequency).
//
// The encoders build the whole file in memory from the frame record and arrays (called with the
// worker paused); export_entry.h saves what they give through the safe-file path.
#pragma once

#include <cstdint>
#include <string>

class Bitmap;
class TMFrm;

// A name ending in ".bmp", in any letter case: the image export writes a Windows bitmap there.
bool Is_Bmp_Name(const std::string& path);
// The bitmap as a PNG file (8-bit RGB, every pixel kept); false when the encoder failed.
bool Encode_Png(const Bitmap& bitmap, std::string& out);
// The bitmap as a Windows bitmap file in its own format: 32 bits a pixel, bottom-up.
std::string Encode_Bmp(const Bitmap& bitmap);

// The channels of the text table and of the sample exports: bit 0 A1 ... bit 5 D4, those
// checked in the View menu that the frame holds.
int Text_Channel_Mask(TMFrm& form);
// One line of the table (with its CR LF) for sample index i.
std::string Text_Export_Line(TMFrm& form, int32_t i, int mask);
// The whole table: heading, column line and one line per logic sample.
std::string Text_Table(TMFrm& form, int mask);

// The sweeps as CSV, one row per point up to the first empty one, the frequency in Hz first.
// With Comma_CSV the numbers take "." (and the field separator ","), else the program's decimal
// separator (and ";" when that is ",").
// The antenna analyser: "Frequency Hz", "Rs ohms", "Xs ohms".
std::string Antenna_Csv();
// The network analyser: "Frequency Hz", "Gain dB", "Phase deg", as the markers read them.
std::string Network_Csv();
