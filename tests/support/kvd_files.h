// Data files built by hand from the format, for the tests of everything that opens one: a
// builder that assembles a file field by field, a frame record with the fields the format
// depends on, and the data files a loader must refuse, each with the reason its box gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/frame_record.h"

struct Kvd_Builder {
  std::string bytes;
  void Text(std::string_view t) { bytes.append(t.data(), t.size()); }
  void Zero() { bytes.push_back('\0'); }
  void U16(uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
  void F64(double v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
  // The record with its checksum.
  void Record(Frame_Record r);
};

// A record of model `type` with these counts, channel mask and peak-detector word, at 5 ns a
// sample.
Frame_Record Record_With(int32_t type, int32_t analog, int32_t digital, int32_t mask, int32_t peak);

struct Bad_Data_File {
  const char* name;
  std::string bytes;
  const char* text;  // what the refusal's box says after the path
};
// Empty, foreign, older, cut short at every part, wrong checksums, counts beyond the file.
std::vector<Bad_Data_File> Bad_Data_Files();
