// Network- and antenna-analyser sweep points: in an analyser frame each point of the record is
// one complex measurement. The in-phase part is A1's 16-bit code widened by four low bits on
// D1 and D3, the quadrature part A2's with D2 and D4: 20-bit offset-binary words around 2^19.
#pragma once

#include <span>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"

struct Frame_Settings;

// The raw value of point i: ((16 x A1 + low bits) - 2^19) x 2^-19 + j (the same of A2), with
// 0.5 x 2^-19 for a real part that would be exactly zero together with the imaginary part.
// False when A1 or A2 has no sample there.
bool Analyser_Raw_Point(const Trace_Set& traces, int i, Complex& out);

// The calibration value at f_hz of a calibration with header h and entries data (network
// reference or one antenna error term): the first entry below the start frequency, the polar
// interpolation of the two entries around it inside, the last entry at or beyond the last
// interval. The point count is taken as at most the entries there are.
Complex Clbr_Value_At(const Clbr_File_Header& h, std::span<const Complex> data, double f_hz);
// A calibration that can be applied: points loaded and a frequency word to divide by.
bool Clbr_Loaded(const Clbr_File_Header& h, std::span<const Complex> data);

// Fills re / im for the points i < Acq_Frame_Points (at most Analyser_Points) of an analyser
// frame and sets Analyser_Kind (2 antenna analyser while Menu_AA is checked, else 1 network
// analyser). Network analyser: the raw value, times the reference where NA_Use_Clbr asks for it.
// Antenna analyser: the reflection 4 Vm / A - 1 of the raw value in millivolts (A1's scale) at
// generator amplitude A, with the error terms where AA_Use_Clbr asks for them; 1e-30 (1 + j)
// without generator amplitude. A point without samples, or one whose value is no number, is
// No_Point in both arrays. The calibration arrays are read under Snapshot_Mutex.
void Analyser_Sweep_Points(const Frame_Settings& s, Frame_Record& info, const Trace_Set& traces,
                           Analyser_Array& re, Analyser_Array& im);
