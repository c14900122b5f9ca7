// The analyser calibration files: the antenna analyser's .kvo (three error terms per point)
// and the network analyser's .kvc (one reference factor per point).
//
// Both open with the 100-byte Clbr_File_Header (25 little-endian 32-bit words: 0 points N,
// 1 start frequency in Hz, 2 span in Hz (unsigned), 3 generator amplitude in mVpp, 4 sin(x)/x
// correction, 5 external multiplier, 0 = no generator values stored, 6 asynchronous sampling,
// 7-24 zero), followed by the arrays one after the other, each of N complex elements of
// 16 bytes (real part, then imaginary part, little-endian IEEE doubles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/global.h"

constexpr size_t Clbr_Header_Bytes = 100;
constexpr size_t Clbr_Element_Bytes = 16;
constexpr int Kvo_Arrays = 3;  // E1, E2, E3
constexpr int Kvc_Arrays = 1;  // the reference factors

// The size of a file of `points` points and `arrays` arrays.
constexpr size_t Clbr_File_Size(int32_t points, int arrays) {
  return Clbr_Header_Bytes + Clbr_Element_Bytes * static_cast<size_t>(arrays) * static_cast<size_t>(points);
}

// What a reader found wrong with a file's bytes.
enum class Clbr_File_Fault {
  None,
  Too_Short,       // not above the 100 bytes of the header
  Bad_Points,      // word 0 not 1..10000
  Zero_Span,       // word 2 is 0
  Wrong_Size,      // the size is not that of N points
  Negative_Start,  // word 1 below 0
  Bad_Generator,   // generator values stored (word 5 not 0) that no setting can take
  Not_A_Number,    // an element that is not a finite number
};

// A file's contents: its header and `arrays` arrays of header.Word[0] elements.
struct Clbr_File_Contents {
  Clbr_File_Header header;
  std::vector<std::vector<Complex>> arrays;
};

// Checks and decodes a file of `arrays` arrays; `out` is filled only when the result is None.
Clbr_File_Fault Parse_Clbr_File(std::string_view bytes, int arrays, Clbr_File_Contents& out);

// The bytes of a file: the header, then the first header.Word[0] elements of each array.
std::string Clbr_File_Bytes(const Clbr_File_Header& header, std::span<const std::span<const Complex>> arrays);

// Why a file was refused, in the user's language (one sentence).
std::string Clbr_Fault_Text(Clbr_File_Fault fault);

// Reads the calibration file `name` of `arrays` arrays: 0 loaded (`out` filled), 1 the file
// cannot be opened, 2 wrong format. On 1 and 2 a box with `caption` names the file and says
// why. Nothing else changes.
int Read_Clbr_File(const std::string& name, int arrays, const std::string& caption, Clbr_File_Contents& out);
