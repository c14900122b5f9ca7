#include "sim_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "acquisition/register_image.h"

namespace sim {
namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;
constexpr double Words_Per_Hz = 703687.44177664;  // DDS word per hertz: 2^48 / 400 MHz
constexpr double Tick_Seconds = 5e-9;             // the pulse generator's clock
// The depth words at full depth (100 %): AM (for an amplitude of 4096 mV) and SUM; per hertz of
// FM deviation; per quarter turn of PM.
constexpr double Full_Depth = 32767.75;
constexpr double FM_Words_Per_Hz = 0.67141648007816315;
constexpr double PM_Words_Per_Quarter = 8196;
// With A1 or A2 as the source the input counts in divisions: the AM and SUM words carry four
// times the depth, of which a division gives a quarter; PM gives a fifth of a quarter turn a
// division per 13107.2.
constexpr double Channel_Divisions = 16;
constexpr double PM_Channel_Words_Per_Quarter = 13107.2 / 0.2;
constexpr double Max_Search_Steps = 400000;

enum Kind { Plain = 0, Sweep = 1, AM = 2, FM = 3, PM = 4, Sum = 5, Program = 6, Pulse = 7 };
enum Source { Internal = 0, Source_A1 = 1, Source_A2 = 2, Source_D4 = 6, Source_Pulse = 7 };
enum Wave { Sine = 0, Ramp_Up = 1, Ramp_Down = 2, Square = 3, Triangle = 4, Constant = 5,
            Constant_Top = 6, Noise = 7 };

uint64_t Reg(const Register_Space& r, Reg_Field f) { return Reg_Read(r.data(), f); }

double Frac(double x) { return x - std::floor(x); }

// A waveform at phase p (turns, 0..1) between -1 and 1; a sine starts rising through 0.
double Shape(int wave, double p) {
  switch (wave) {
    case Sine: return std::sin(Two_Pi * p);
    case Ramp_Up: return 2 * p - 1;
    case Ramp_Down: return 1 - 2 * p;
    case Square: return p < 0.5 ? 1 : -1;
    case Triangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Constant_Top: return 1;
    default: return 0;
  }
}

// The integral of Shape over 0..p (turns); each shape's mean is 0, so it repeats every turn.
double Shape_Integral(int wave, double p) {
  switch (wave) {
    case Sine: return (1 - std::cos(Two_Pi * p)) / Two_Pi;
    case Ramp_Up: return p * p - p;
    case Ramp_Down: return p - p * p;
    case Square: return p < 0.5 ? p : 1 - p;
    case Triangle: return p < 0.5 ? 2 * p * p - p : -2 * p * p + 3 * p - 1;
    default: return 0;
  }
}

// Uniform noise in 0..1, a new value every 5 ns; `seed` tells the carrier's noise from the
// modulating one.
double Noise_At(double t, uint64_t seed) {
  uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(std::floor(t / Tick_Seconds))) ^ seed;
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<double>(x >> 11) / 9007199254740992.0;
}

}  // namespace

Dds_Generator::Dds_Generator(const Register_Space& r, double sweep_start, Modulating_Input input)
    : input_(std::move(input)) {
  const auto mode = static_cast<unsigned>(Reg(r, Reg_Gen_Mode));
  const auto wave = static_cast<unsigned>(Reg(r, Reg_Gen_Wave));
  kind_ = static_cast<int>(mode & 7);
  source_ = static_cast<int>((mode >> 3) & 15);
  inverted_ = mode & 0x80;
  wave_ = static_cast<int>(wave & 7);
  mod_wave_ = static_cast<int>((wave >> 3) & 7);
  // An external multiplier scales the frequencies of the output's DDS.
  const double mult = static_cast<double>(std::max<uint64_t>(1, Reg(r, Reg_Ext_F_Mult)));
  const auto hz = [mult](uint64_t words) { return static_cast<double>(words) / Words_Per_Hz * mult; };
  f0_ = hz(Reg(r, Reg_DDS_Start));
  const double ampl_mv = static_cast<double>(Reg(r, Reg_Gen_Ampl_mV));
  ampl_uV_ = ampl_mv * 1000;
  offset_uV_ = -static_cast<double>(Reg_Read_Signed(r.data(), Reg_Gen_Offset)) / 8 * 1000;
  const auto step = static_cast<double>(Reg(r, Reg_DDS_Step));
  switch (kind_) {
    case Sweep: {
      // The step is per sample after the trigger (per raw sample with pairs); the sweep runs
      // over the record's part after the trigger.
      const bool paired = Reg(r, Reg_Timebase) > 1 && (Reg(r, Reg_Acq_Mode) & 0xC0);
      const auto post = static_cast<double>(Reg(r, Reg_Post_Trig_Count));
      const double dt = static_cast<double>(std::max<uint64_t>(1, Reg(r, Reg_Timebase))) * Tick_Seconds;
      sweep_seconds_ = (paired ? post / 2 : post) * dt;
      // The whole span (the step times the sweep's points) over the sweep's time.
      if (sweep_seconds_ > 0) sweep_rate_ = step / Words_Per_Hz * mult * (paired ? post / 2 : post) / sweep_seconds_;
      sweep_start_ = sweep_start;
      break;
    }
    case AM: depth_ = ampl_mv > 0 ? step * 4096 / (Full_Depth * ampl_mv) : 0; break;
    case Sum: depth_ = step / Full_Depth; break;
    case FM: depth_ = step / FM_Words_Per_Hz * mult; break;
    case PM: depth_ = step / PM_Words_Per_Quarter / 4; break;
    default: break;
  }
  if (source_ == Source_A1 || source_ == Source_A2) {
    if (kind_ == AM || kind_ == Sum) depth_ /= Channel_Divisions;
    if (kind_ == PM) depth_ = step / PM_Channel_Words_Per_Quarter / 4;
  }
  // The pulse train: the output in pulse mode, a modulating source in the others.
  period_ = static_cast<double>(Reg(r, Reg_Pulse_Period) + 1) * Tick_Seconds;
  width_ = static_cast<double>(Reg(r, Reg_Pulse_Width)) * Tick_Seconds;
  // The modulating oscillator is not behind the external multiplier.
  if (kind_ >= AM && kind_ <= Sum) fm_ = static_cast<double>(Reg(r, Reg_Rx_DDS_Start)) / Words_Per_Hz;
}

bool Dds_Generator::On(const Register_Space& r) {
  return (Reg(r, Reg_Gen_Wave) & 0x3F) != 45 || Reg(r, Reg_Gen_Ampl_mV) != 0 || Reg(r, Reg_Gen_Offset) != 0;
}

bool Dds_Generator::Pulse_High(double t) const { return std::fmod(t, period_) < width_; }

double Dds_Generator::Modulating(double t) const {
  if (kind_ < AM || kind_ > Sum) return 0;
  double s = 0;
  if (source_ == Internal) {
    if (mod_wave_ == Noise) s = 2 * Noise_At(t, 0x5A5A) - 1;
    else if (fm_ > 0) s = Shape(mod_wave_, Frac(fm_ * t));
  } else if (source_ == Source_Pulse) {
    s = Pulse_High(t) ? 1 : -1;
  } else if (source_ <= Source_D4 && input_) {
    s = input_(t);
  }
  return inverted_ ? -s : s;
}

double Dds_Generator::Phase(double t) const {
  double turns = f0_ * t;
  if (kind_ == Sweep && t > sweep_start_) {
    const double tau = std::min(t - sweep_start_, sweep_seconds_);
    turns += 0.5 * sweep_rate_ * tau * tau + sweep_rate_ * tau * (t - sweep_start_ - tau);
  } else if (kind_ == FM && source_ == Internal && fm_ > 0 && mod_wave_ != Noise) {
    const double s = Shape_Integral(mod_wave_, Frac(fm_ * t)) / fm_;
    turns += depth_ * (inverted_ ? -s : s);
  } else if (kind_ == PM) {
    turns += depth_ * Modulating(t);
  }
  return Frac(turns);
}

double Dds_Generator::Unit(double t) const {
  if (kind_ == Program) return 0;  // a program that does not run holds the DC level
  if (kind_ == Pulse) return Pulse_High(t) ? 1 : 0;
  double w = wave_ == Noise ? 2 * Noise_At(t, 0) - 1 : Shape(wave_, Phase(t));
  // AM and SUM give the carrier half the swing, so that full depth fits.
  if (kind_ == AM) w *= (1 + depth_ * Modulating(t)) / 2;
  else if (kind_ == Sum) w = (w + depth_ * Modulating(t)) / 2;
  return (1 + w) / 2;
}

double Dds_Generator::Output_uV(double t) const { return offset_uV_ + ampl_uV_ * Unit(t); }

double Dds_Generator::Frequency_Hz() const {
  if (kind_ == Pulse) return width_ > 0 && width_ < period_ ? 1 / period_ : 0;
  if (kind_ == Program || wave_ == Noise || wave_ == Constant) return 0;
  if (wave_ == Constant_Top) return mod_wave_ == Noise ? 0 : fm_;
  return f0_;
}

double Dds_Generator::Crossing(double from, double uv, bool rising) const {
  if (ampl_uV_ <= 0 || kind_ == Program) return -1;
  // Steps small enough not to miss a turn of the fastest part; looked at over a few turns of
  // the slowest one.
  double fastest = 0, slowest = std::numeric_limits<double>::infinity();
  const auto part = [&](double hz) {
    if (hz <= 0) return;
    fastest = std::max(fastest, hz);
    slowest = std::min(slowest, hz);
  };
  // Noise takes a new value every tick; a passing is looked for over some hundreds of them.
  const auto noise = [&] {
    part(1 / Tick_Seconds);
    part(1 / (256 * Tick_Seconds));
  };
  if (kind_ == Pulse) {
    if (!(width_ > 0 && width_ < period_)) return -1;
    part(1 / std::min(width_, period_ - width_));
    part(1 / period_);
  } else {
    if (wave_ == Noise) noise();
    else if (wave_ != Constant && wave_ != Constant_Top) part(f0_);
    if (kind_ == Sweep) part(f0_ + sweep_rate_ * sweep_seconds_);
    if (kind_ == FM) part(f0_ + depth_);  // the highest frequency the deviation reaches
    if (kind_ >= AM && kind_ <= Sum && source_ == Internal) {
      if (mod_wave_ == Noise) noise();
      else if (mod_wave_ != Constant) part(fm_);
    }
    // An input or the pulse train changes the output at its own pace: looked at over a few
    // of the slowest inputs' turns (the 1 kHz of D4 and of A1 and A2 by default).
    if ((kind_ == AM || kind_ == Sum || kind_ == PM) && source_ != Internal) part(1e3);
  }
  if (fastest <= 0) return -1;
  const double h = 1 / (32 * fastest);
  const double steps = std::min(Max_Search_Steps, 4 / slowest / h);
  const auto beyond = [&](double v) { return rising ? v >= uv : v <= uv; };
  const auto passed = [&](double a, double b) {
    return !beyond(Output_uV(a)) && beyond(Output_uV(b));
  };
  double a = from;
  bool a_beyond = beyond(Output_uV(a));
  for (double i = 1; i <= steps; ++i) {
    double b = from + i * h;
    const bool b_beyond = beyond(Output_uV(b));
    if (!a_beyond && b_beyond) {
      // The passing lies in (a, b]: narrow it down to the first instant beyond the level.
      for (int k = 0; k < 60 && b - a > 1e-13; ++k) {
        const double m = (a + b) / 2;
        if (passed(a, m)) b = m;
        else a = m;
      }
      return b;
    }
    a = b;
    a_beyond = b_beyond;
  }
  return -1;
}

}  // namespace sim
