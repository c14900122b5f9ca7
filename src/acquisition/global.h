// Storage shared across the program that exists before any form: the analyser calibration
// arrays, the file-name texts, and the complex numbers the analyser maths works in.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A complex number of two doubles. The quotient is scaled by the larger component of the
// divisor (no overflow for large divisors); dividing by zero or by a NaN gives NaN parts.
struct Complex {
  double re = 0, im = 0;
  constexpr Complex() = default;
  constexpr Complex(double r, double i) : re(r), im(i) {}
  void Set_Re(double r) { re = r; }
  void Set_Im(double i) { im = i; }
  double Re() const { return re; }
  double Im() const { return im; }
  double Abs() const { return std::hypot(re, im); }
  double Arg() const { return std::atan2(im, re); }
  bool Is_NaN() const { return std::isnan(re) || std::isnan(im); }
};

constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
constexpr Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
constexpr Complex operator*(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
Complex operator/(Complex a, Complex b);

constexpr int Clbr_Points_Max = 10000;

// The 25-word header of an analyser calibration file and of its image in memory: word 0 the
// point count P (0 = no calibration loaded), word 1 the start frequency in Hz, word 2 the
// frequency word that turns a frequency into a point index, (f - word 1) x P / word 2; words 3
// to 6 the generator set-up the calibration was taken with.
struct Clbr_File_Header {
  static constexpr int Words = 25;
  std::array<uint32_t, Words> Word{};
};

// Network-analyser reference and antenna-analyser error terms, Clbr_Points_Max each, with
// their headers. The GUI thread writes them (calibration files and tools) under
// Snapshot_Mutex; frame processing reads them under the same lock.
extern Clbr_File_Header Na_Clbr_Header, Aa_Clbr_Header;
extern std::vector<Complex> Na_Clbr_Data, Aa_Clbr_E1, Aa_Clbr_E2, Aa_Clbr_E3;

extern std::string NA_Clbr_File, AA_Clbr_File;  // calibration files the settings name
extern std::string Last_Dir;        // folder of the last file opened or saved, with separator
extern std::string Data_File_Name;  // data file on show
extern std::string BG_File_Name;    // display name of the background oscillogram
extern std::string AWG_File;        // generator program in use
extern std::string Awg_Message;     // generator-program message shown on the generator panel
// Seconds left to show Awg_Message; the supervisor counts it down while no FPGA load runs.
extern int32_t Awg_Msg_Countdown;

// The antenna analyser's corrected reflection for a measured reflection gm and the error terms
// of its frequency: (e1 - e3 gm) / (e2 gm - 1).
inline Complex Osl_Corrected(Complex e1, Complex e2, Complex e3, Complex gm) {
  return (e1 - e3 * gm) / (e2 * gm - Complex{1, 0});
}

// Interpolates between two complex values in polar form (magnitude linearly, phase along the
// shorter way round); t in [0, 1].
Complex Complex_Polar_Interp(Complex a, Complex b, double t);

// The next index of a walk around the instrument's ring buffer that started at `start`;
// returns `length` when the walk is back at its start.
int Ring_Next_Index(int i, int start, int length);
