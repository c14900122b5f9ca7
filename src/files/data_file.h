// .kvd data files: one oscillogram as it is on show, with a .kvs settings file beside it.
//
// A file is, in this order (all numbers little-endian): the tag "KVD_Korvix:" and a zero byte;
// the 624-byte frame record; the channel blocks A1, A2, D1..D4 of the record's channel mask
// (Analog_Count entries for A1/A2, Digital_Count for D1..D4, each entry a uint16 minimum and,
// with the peak detector, a uint16 maximum; 0xFFFF = no value); the analyser sweep (Analog_Count
// doubles of the real parts, then of the imaginary parts) when Analyser_Kind is not 0; the A1
// and A2 spectra (FFT_Points / 2 doubles each) whose status is 1; and, optionally, the
// background part: the tag "KVD_Korvix_BG:" and a zero byte, the background record and its
// channel blocks.
//
// Reading is done in two steps: Kvd_Check measures the whole file against the counts of its
// records before anything is copied, so a truncated, foreign or damaged file changes nothing;
// Kvd_Apply then copies a checked file into the live (and background) arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/services.h"

class TMFrm;

constexpr char Kvd_Tag[] = "KVD_Korvix:";        // 12 bytes with its zero
constexpr char Kvd_BG_Tag[] = "KVD_Korvix_BG:";  // 15 bytes with its zero
constexpr size_t Kvd_Tag_Size = sizeof Kvd_Tag, Kvd_BG_Tag_Size = sizeof Kvd_BG_Tag;
// Far beyond the largest file the program writes (a few megabytes).
constexpr size_t Kvd_Max_File_Size = size_t{64} << 20;

// Compares two zero-terminated byte strings as unsigned bytes: -1, 0 or 1.
int Str_Compare(const char* a, const char* b);

enum class Kvd_Status {
  Ok,
  Invalid_Format,   // foreign tag, or a count no array can take
  Version_1,        // a file of the 1.xx programs
  Version_2,        // a file of the 2.xx programs
  Truncated,        // the file ends before what its record announces
  Checksum,         // the record's checksum is wrong
  BG_Checksum,      // the background record's checksum is wrong
  BG_Truncated,     // the file ends inside its background part
};

// Where each part of a checked file starts (byte offsets; 0 = the part is absent).
struct Kvd_Layout {
  size_t blocks[6] = {};
  size_t analyser = 0;
  size_t spectrum_a1 = 0, spectrum_a2 = 0;
  size_t bg_record = 0;
  size_t bg_blocks[6] = {};
};

// Checks a whole file; Ok fills `layout`. Touches no global.
Kvd_Status Kvd_Check(std::string_view file, Kvd_Layout& layout);
// Copies a file that Kvd_Check passed into the frame record, traces, analyser sweep and
// spectra (and, when it has one, the background record and traces). Call with the worker
// paused.
void Kvd_Apply(std::string_view file, const Kvd_Layout& layout);
// The bytes of a data file of what is on show; the background part is added when
// `with_background` and the background record holds points. As the file format asks, the live
// record's reserved words are zeroed and both records get their checksum. Call with the worker
// paused.
std::string Kvd_Encode(bool with_background);

// The reader as Load_Data_File runs it, without the user interface: checks the bytes and, when
// they pass, copies them into the live (and background) arrays. The entry of the fuzzing
// harness.
Kvd_Status Kvd_Read(std::string_view file);

// The display name of a data file's background: scan.kvd gives scan_BG.kvd.
std::string BG_Display_Name(const std::string& path);

// Load_Data_File (services.h) switches the interface to the record's model too; failures and
// warnings are shown in message boxes, and a file that fails its checks changes nothing.

// Saves what is on show as a data file at `path` (replacing one that is there) and puts it on
// view under that name, as File > Save... does before it writes the settings file beside it;
// false with the reason when the file could not be written (then nothing changed).
bool Save_Data_File(TMFrm& form, const std::string& path, std::string& reason);

// File > Save... and File > Open...
void Menu_Save_AsClick(TMFrm& form);
void Menu_OpenClick(TMFrm& form);
