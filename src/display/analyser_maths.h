// The quantities of one analyser sweep point, shared by the graphs, the Smith chart and the
// marker readouts: pure functions of the point and the settings they are given.
#pragma once

#include <cstdint>

#include "acquisition/global.h"

// A point's parts at or above this are "no point" (1e30 marks them).
constexpr double Analyser_No_Point = 5e29;
// What a singular quantity (Rp with Rs 0, Xp with Xs 0, Q with Rs 0) is set to.
constexpr double Analyser_Singular = 1e30;

inline bool Analyser_Point_Valid(double re, double im) {
  return re < Analyser_No_Point && im < Analyser_No_Point && !std::isnan(re) && !std::isnan(im);
}

// The network analyser's reading of a point h: the amplitude ratio a (|h| x gain x 640/253, 1
// when the input sees the full scale of the reference), a in dB and the phase in degrees.
struct NA_Values {
  double a = 0, a_db = 0, phase_deg = 0;
};
// gain: the A1 volts per division the frame was taken with over those set now (screen codes),
// or Ks = frame scale / A1_Sens_uV for the readouts (the same quantity).
NA_Values NA_Point_Values(Complex h, double gain);
// What a point h of the sweep is multiplied by to be on the screen's scale: |h| times this is
// the amplitude NA_Point_Values reads (its 20 log10 the gain in dB the screen shows).
double NA_Screen_Factor(double gain);

// The antenna analyser's reading of a point g, its reflection coefficient against 50 ohms,
// seen against the reference impedance r0.
struct AA_Values {
  Complex z;          // impedance, ohms (series Rs + j Xs)
  Complex gamma;      // reflection coefficient against r0
  double rho = 0;     // |gamma| clamped to 0.0001 .. 0.9999
  double swr = 1;
  double rl_db = 0;   // return loss, 20 log10 rho (never above 0)
  double rs = 0, xs = 0, abs_z = 0;
  double phase_deg = 0;  // angle of z; 0 for z = 0
  double rp = 0, xp = 0, q = 0;  // Analyser_Singular where Rs (Rp, Q) or Xs (Xp) is 0
};
// The parts of AA_Values a caller needs (z and gamma always come): the graphs of a frame ask
// only for the curves on show.
enum AA_Parts : unsigned {
  AA_Reflection = 1,  // rho, swr
  AA_Return_Loss = 2,  // rl_db (with rho)
  AA_Polar = 4,        // abs_z, phase_deg
  AA_Parallel = 8,     // rp, xp, q
  AA_All = 15,
};
AA_Values AA_Point_Values(Complex g, double r0, unsigned parts = AA_All);

// Equivalent component of a reactance x (ohms) at w = 2 pi f: a capacitance in pF for x < 0,
// else an inductance in nH. False (nothing to show) when w is 0 or not a number.
struct Equivalent_Component {
  bool capacitance = false;
  double value = 0;  // pF or nH
};
bool Reactance_Component(double x, double w, Equivalent_Component& out);

// Screen codes (0 bottom .. 65536 top of the plot) of the graphs; every one clamped to 0..65536
// with a value that is not a number giving 0.
int32_t Code_Clamp(double v);                   // rounds half away from zero
int32_t NA_Amplitude_Code(double a, int32_t db_per_div);  // 0 dB one division below the top
int32_t Phase_Code(double radians);             // -180 deg bottom, 0 middle, +180 top
int32_t Phase_Degrees_Code(double degrees);     // the same from degrees
int32_t SWR_Code(double swr, double swr_scale);
int32_t RL_Code(double rho);                    // 0 dB at the top, 10 dB per division
int32_t RL_Code_dB(double rl_db);               // the same from 20 log10 rho
int32_t Q_Code(double q, double q_scale);
int32_t Abs_Z_Code(double abs_z, double ohm_scale);
int32_t Ohm_Code(double ohms, double ohm_scale);  // centred: +-ohm_scale at the edges
