#include "sim_frames.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "acquisition/crc16.h"
#include "acquisition/link_format.h"
#include "acquisition/range_codes.h"
#include "acquisition/register_image.h"
#include "sim_adc.h"
#include "sim_calibration.h"
#include "sim_awg.h"
#include "sim_frontend.h"
#include "sim_generator.h"

namespace sim {
namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;
constexpr size_t Max_Record = 40000;  // samples per channel the instrument's memory holds
// The four sample rates of a multi-rate (strobe) frame.
constexpr double Multi_Rates[4] = {200e6, 200e6 * 35 / 36, 200e6 * 29 / 31, 200e6 * 29 / 32};
constexpr double Roll_Frame_Seconds = 0.05;
constexpr double Phase_Per_Hz = 703687.44177664;  // DDS word per hertz: 2^48 / 400 MHz
constexpr int64_t Analyser_Mid = 1 << 19;          // offset of the 20-bit receiver words
const Inputs Default_Inputs;
const Calibration_Model Ideal_Instrument;

uint64_t Reg(const Register_Space& r, Reg_Field f) { return Reg_Read(r.data(), f); }

double Point_Seconds(const Register_Space& r) {
  return static_cast<double>(std::max<uint64_t>(1, Reg(r, Reg_Timebase))) * 5e-9;
}

// Peak detection and high resolution carry each point as a pair of raw samples.
bool Paired(const Register_Space& r) {
  return Reg(r, Reg_Timebase) > 1 && (Reg(r, Reg_Acq_Mode) & 0xC0);
}

double Input_uV(const Inputs& in, int channel, double t) {
  if (in.analog_open) return 0;
  return channel == 0 ? A1_Ampl_uV * std::sin(Two_Pi * in.a1_freq_hz * t)
                      : A2_Ampl_uV * std::sin(Two_Pi * A2_Freq_Hz * t - std::numbers::pi / 2);
}

// 0xFF41 bit 7 routes the generator into A2: its program while one runs, else its DDS output
// while it is on. A generator that is off leaves A2 its own input.
bool Generator_Routed(const Register_Space& r) {
  return (Reg(r, Reg_A2_Atten) & 0x80) && Dds_Generator::On(r);
}
const Awg_Player* Generator_On_A2(const Register_Space& r, const Awg_Player* awg) {
  return awg && awg->Running() && (Reg(r, Reg_A2_Atten) & 0x80) ? awg : nullptr;
}

int Parity_Of(uint32_t v) { return __builtin_popcount(v) & 1; }

// The serial line at time t: idle high, then each word's start bit, data bits (least
// significant first), parity bit and stop bits.
int Uart_Level(const Uart_Line& u, double t) {
  const double word = u.Word_Seconds();
  const double period = word * static_cast<double>(u.words.size() + 3);
  double x = std::fmod(t - Logic_Phase_Seconds, period);
  if (x < 0) x += period;
  const auto index = static_cast<size_t>(x / word);
  if (index >= u.words.size()) return 1;
  const Uart_Line::Word& w = u.words[index];
  const auto bit = static_cast<int>((x - static_cast<double>(index) * word) * u.baud);
  if (bit == 0) return 0;
  if (bit <= u.data_bits) return static_cast<int>((w.value >> (bit - 1)) & 1);
  int after = bit - u.data_bits - 1;
  if (u.parity != 'N') {
    if (after == 0) {
      const int parity = Parity_Of(w.value & ((uint64_t{1} << u.data_bits) - 1)) ^ (u.parity == 'O');
      return parity ^ (w.bad_parity ? 1 : 0);
    }
    --after;
  }
  return after == 0 && w.low_stop ? 0 : 1;
}

int Logic_Level(const Inputs& in, int d, double t) {
  if (d == 0 && in.uart.baud > 0 && !in.uart.words.empty()) return Uart_Level(in.uart, t);
  const auto count = static_cast<int64_t>(std::floor((t - Logic_Phase_Seconds) * Logic_Count_Hz));
  return static_cast<int>((count >> d) & 1);
}

// What the receiver reads through a direct connection: the scale on which it reads every
// network, so that a sweep calibrated on the through reads each network's own transfer.
constexpr double Through_Reading = 0.5;

// The transfer at f of the network connected (a through: 1); false for a load or a standard of
// the antenna analyser.
bool Network_Transfer(const Analyser_Response& a, double f, std::complex<double>& h) {
  switch (a.kind) {
    case Analyser_Response::Kind::Through: h = 1; return true;
    case Analyser_Response::Kind::Low_Pass: h = 1.0 / std::complex<double>(1, f / a.corner_hz); return true;
    case Analyser_Response::Kind::Model: return Load_Transfer(a.model, f, h);
    default: return false;
  }
}

// The receiver's reading at f: a network's transfer on the through's scale, or for a load the
// bridge voltage whose reflection the antenna analyser reads with A1's scale and the generator's
// amplitude; both through the front end.
std::complex<double> Receiver_Value(const Analyser_Response& a, const Register_Space& r, double uv_per_div_a1,
                                    double f) {
  std::complex<double> h, gamma;
  if (Network_Transfer(a, f, h)) return Front_End_Transfer(a.front_end, Through_Reading * h, f);
  if (a.kind == Analyser_Response::Kind::Open) gamma = 1;
  else if (a.kind == Analyser_Response::Kind::Short) gamma = -1;
  else if (!Load_Reflection(a.model, f, gamma)) return {};
  gamma = Front_End_Reflection(a.front_end, gamma, f);
  const double ampl_mv = static_cast<double>(Reg_Read(r.data(), Reg_Gen_Ampl_mV));
  const double mv_per_unit = uv_per_div_a1 * 8 * 0.001;
  return ampl_mv * (1.0 + gamma) / (4 * mv_per_unit);
}

int64_t Receiver_Word(double v) {
  if (!std::isfinite(v)) return Analyser_Mid;
  return std::clamp<int64_t>(std::llround(v * static_cast<double>(Analyser_Mid)) + Analyser_Mid, 0,
                             2 * Analyser_Mid - 1);
}

// Turns the inputs into sample codes as the registers set the front ends up.
class Sampler {
 public:
  // `sweep_start`: where a generator sweep leaves its start frequency (the record's trigger
  // point; the probe that looks for the trigger sees the steady start tone before it).
  Sampler(const Capture& c, const Inputs& in, double origin, size_t n,
          double sweep_start = std::numeric_limits<double>::infinity())
      : r_(*c.regs), in_(in), awg_(Generator_On_A2(r_, c.awg)), origin_(origin), dt_(Point_Seconds(r_)), n_(n), paired_(Paired(r_)),
        peak_(Reg(r_, Reg_Acq_Mode) & 0x80), multi_(Reg(r_, Reg_Capture_En) & 0x20),
        analyser_(paired_ && (Reg(r_, Reg_Sampling) & 0x04)),
        connected_(analyser_ ? Connected_Analyser(in.analyser, in.analyser_file) : in.analyser),
        frame_(c.frame_number), lc_(in.lc, r_, origin),
        cable_(Test_Cable_Connected(in.test_cable, in.test_cable_file)) {
    const Register_Space& r = r_;
    if (cable_ && Dds_Generator::On(r)) cable_gen_.emplace(r, sweep_start);
    const Calibration_Model& model = c.calibration ? *c.calibration : Ideal_Instrument;
    adc_ = &model.converters;
    dither_ = model.dither && !paired_ && (Reg(r, Reg_Options) & 0x01);
    for (int ch = 0; ch < 2; ++ch) {
      const bool a1 = ch == 0;
      double uv_div = a1 && (c.device_type & 4) ? 100000
                                       : Range_Code_uV_Per_Div(static_cast<int>(Reg(r, a1 ? Reg_A1_Range : Reg_A2_Range)));
      const int gain_code = static_cast<int>(Reg(r, a1 ? Reg_A1_Atten : Reg_A2_Atten) & 15);
      const int gain = Gain_Code_Divisor(gain_code);
      uv_div /= gain;
      // The offset DAC places the converter's zero; the digital path (any gain code but 0)
      // magnifies the codes about the middle and puts the middle at the zero position
      // (0xFF5F/0xFF61 x 16).
      const double converter_zero = Zero_Code(r, model, ch, c.vcc_raw);
      zero_[ch] = gain_code == 0 ? converter_zero
                            : static_cast<double>(Reg(r, a1 ? Reg_A1_Zero_Pos : Reg_A2_Zero_Pos)) * 16 +
                                  (converter_zero - 32768) * gain;
      uv_per_code_[ch] = uv_div * 8 / 65536;
      uv_per_div_[ch] = uv_div;
      for (int core = 0; core < 2; ++core) {
        trim_[ch][core] = (Offset_Trim_Codes(r, ch, core) + Core_Offset_Codes(*adc_, ch, core)) *
                          (gain_code == 0 ? 1 : gain);
        core_gain_[ch][core] = Core_Gain(r, *adc_, ch, core);
      }
    }
    if (!awg_ && Generator_Routed(r)) dds_.emplace(r, sweep_start, [this](double t) { return Modulating_Input(t); });
  }

  // Time of raw sample a (walk step a of a multi-rate frame).
  double Time_Of(int64_t a) const {
    if (multi_) return origin_ + static_cast<double>(a % n_) / Multi_Rates[std::min<int64_t>(3, a / n_)];
    if (paired_) return origin_ + static_cast<double>(a >> 1) * dt_;
    return origin_ + static_cast<double>(a) * dt_;
  }

  // The level channel ch brings to its converter at time t, on the 16-bit scale of the sample
  // words (beyond 0 .. 65535 it overdrives the converter). `extra`: what the front end adds
  // before the converter (trims, the converter's dither); `core_gain`: the gain of the converter
  // core that takes the sample.
  double Level(int ch, double t, double extra = 0, double core_gain = 1) const {
    const bool lc = ch == 0 && lc_.Active();
    const double uv = lc                 ? lc_.A1_uV(t)
                      : ch == 1 && awg_ ? awg_->Output_uV(r_, t)
                      : ch == 1 && dds_ ? dds_->Output_uV(t)
                      : cable_          ? Cable_Analog_uV(r_, Cable_Generator(), t)
                                        : Input_uV(in_, ch, t);
    const double code = zero_[ch] + core_gain * uv / uv_per_code_[ch] + extra +
                        (lc ? lc_.Dither_Codes(t) : 0) + Dither_Residual_Codes(r_, *adc_, ch, t);
    if (code < 0 || code > 65535) overdriven_[ch] = true;
    return code;
  }

  // The receiver words of the sweep point raw sample a belongs to: in-phase and quadrature.
  std::array<int64_t, 2> Receiver_Words(int64_t a) const {
    const int64_t point = (a % n_) / 2;
    const std::complex<double> v = Receiver_Value(connected_, r_, uv_per_div_[0], Sweep_Point_Hz(r_, point));
    return {Receiver_Word(v.real()), Receiver_Word(v.imag())};
  }

  uint8_t Analog_Byte(int ch, int64_t a) const {
    if (analyser_) {
      const int64_t word = Receiver_Words(a)[ch];
      return static_cast<uint8_t>(a % 2 == 0 ? word >> 12 : word >> 4);
    }
    // Odd samples come from the channel's converter core 0, even ones from core 1.
    const int core = a & 1 ? 0 : 1;
    const double trim = trim_[ch][core], g = core_gain_[ch][core];
    // The LC meter's circuit brings its own dither.
    const bool dither = dither_ && !(ch == 0 && lc_.Active());
    if (!paired_) {
      const double extra = trim + (dither ? Dither_Codes(frame_, ch, a) : 0);
      return static_cast<uint8_t>(Converter_Code(Level(ch, Time_Of(a), extra, g), 8));
    }
    const double t = Time_Of(a);
    if (peak_) {
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (int j = 0; j <= 8; ++j) {
        const double level = Level(ch, t + dt_ * j / 8, trim, g);
        lo = std::min(lo, level);
        hi = std::max(hi, level);
      }
      return static_cast<uint8_t>(Converter_Code(a & 1 ? hi : lo, 8));
    }
    double sum = 0;
    for (int j = 0; j < 16; ++j) sum += Converter_Code(Level(ch, t + dt_ * (j + 0.5) / 16, trim, g), 16);
    const int mean = Converter_Code(sum / 16, 16);
    return static_cast<uint8_t>(a & 1 ? mean & 0xFF : mean >> 8);
  }

  int Digital_Bit(int d, int64_t a) const {
    if (analyser_) {
      // D1 and D3 carry the in-phase word's low bits, D2 and D4 the quadrature's: bits 3 and 2
      // with the pair's first sample, bits 1 and 0 with its second.
      const int64_t word = Receiver_Words(a)[d % 2];
      const int bit = (a % 2 == 0 ? 2 : 0) + (d < 2 ? 1 : 0);
      return static_cast<int>((word >> bit) & 1);
    }
    if (!paired_) return Logic(d, Time_Of(a));
    const double t = Time_Of(a);
    int lo = 1, hi = 0;
    for (int j = 0; j <= 8; ++j) {
      const int v = Logic(d, t + dt_ * j / 8);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return a & 1 ? hi : lo;
  }

  // Fast digital capture: sample j (0..7) of walk position p, at an eighth of the period.
  int Packed_Bit(int d, int64_t p, int j) const {
    return Logic(d, origin_ + (static_cast<double>(p) + j / 8.0) * dt_);
  }

  // Logic input d at time t: the counter (or the serial line), or through the test cable the
  // generator's output against the input's threshold.
  int Logic(int d, double t) const {
    if (cable_) return Cable_Logic_uV(r_, Cable_Generator(), t) > Logic_Threshold_uV(r_, *adc_, d) ? 1 : 0;
    return Logic_Level(in_, d, t);
  }
  bool Cable() const { return cable_; }
  const Dds_Generator* Cable_Generator() const { return cable_gen_ ? &*cable_gen_ : nullptr; }

  // An input as the generator's modulating source (0xFF70 bits 3-6): A1 and A2 in divisions of
  // their range (A2's own input, not the generator's output), D1..D4 as -1 or 1.
  double Modulating_Input(double t) const {
    const int source = static_cast<int>((Reg(r_, Reg_Gen_Mode) >> 3) & 15);
    if (source == 1 || source == 2) return Input_uV(in_, source - 1, t) / uv_per_div_[source - 1];
    if (source >= 3 && source <= 6) return Logic_Level(in_, source - 3, t) ? 1 : -1;
    return 0;
  }

  bool Overdriven(int ch) const { return overdriven_[ch]; }
  // The input voltage at which channel ch's samples step up to the 8-bit trigger level `level`
  // (half a converter step below level x 256, as the converter rounds), so that the sample
  // after a crossing reads the level or beyond it and the one before does not.
  double Input_For_Level(int ch, uint64_t level) const {
    return (256.0 * static_cast<double>(level) - 128 - zero_[ch]) * uv_per_code_[ch];
  }
  double Point_Period() const { return dt_; }
  const Awg_Player* Generator() const { return awg_; }
  const Dds_Generator* Dds() const { return dds_ ? &*dds_ : nullptr; }

 private:
  const Register_Space& r_;
  const Inputs& in_;
  const Awg_Player* awg_;  // the program generator when it plays on A2
  std::optional<Dds_Generator> dds_;  // the generator's DDS output when it is on A2
  double origin_, dt_;
  int64_t n_;
  bool paired_, peak_, multi_, analyser_, dither_ = false;
  Analyser_Response connected_;  // what the analyser measures in this frame
  uint32_t frame_;
  double zero_[2], uv_per_code_[2], uv_per_div_[2];
  double trim_[2][2];  // offset trims of each channel's two converter cores, in codes
  double core_gain_[2][2];  // gain of each channel's two converter cores
  const Adc_Model* adc_ = nullptr;
  Lc_Signal lc_;
  bool cable_;  // the test cable carries the generator's output to the inputs
  std::optional<Dds_Generator> cable_gen_;  // the generator on the test cable while it is on
  mutable bool overdriven_[2] = {false, false};
};

// Where a frame's record lies in time and what its trailer reports about it.
struct Frame_Plan {
  double origin = 0;        // time of raw sample 0 (of the ring's address 0 in roll records)
  uint8_t status = 0;       // trailer byte 0 without the overdrive bits
  uint16_t ring_pos = 0;
  bool roll = false;
  int64_t wrapped = 0;      // roll: whole turns of the ring
  int64_t start = 0;        // raw index of the streams' first sample (the ring's rotation)
};

// The input voltage of analog trigger source 0 (A1) or 1 (A2) at its level: the window's upper
// bound for a rising edge, its lower bound for a falling one.
double Trigger_Level_uV(const Register_Space& r, const Sampler& s, int source, bool falling) {
  const Reg_Field level_reg = falling ? (source == 0 ? Reg_A1_Trig_Low : Reg_A2_Trig_Low)
                                      : (source == 0 ? Reg_A1_Trig_High : Reg_A2_Trig_High);
  return s.Input_For_Level(source, Reg(r, level_reg));
}

// First time at or after `from` when the trigger source crosses its level the chosen way;
// negative when it never does.
double Crossing_Time(const Register_Space& r, const Inputs& in, const Sampler& s, int source,
                     double from) {
  const bool falling = Reg(r, Reg_Acq_Mode) & 0x10;
  if (s.Cable() && !(source == 1 && (s.Generator() || s.Dds()))) {
    // The generator's output through the test cable; the logic inputs do not trigger then.
    const Dds_Generator* g = s.Cable_Generator();
    if (source >= 2 || !g) return -1;
    const double uv = Trigger_Level_uV(r, s, source, falling);
    return g->Crossing(from, uv - Cable_Analog_uV(r, g, from) + g->Output_uV(from), !falling);
  }
  if (source == 2 && in.uart.baud > 0 && !in.uart.words.empty()) {
    // The serial line: the first edge the chosen way, found in steps of a sixteenth of a bit
    // within two repetitions of its words.
    const double step = 1 / (16 * in.uart.baud);
    const double end = from + 2 * in.uart.Word_Seconds() * static_cast<double>(in.uart.words.size() + 3);
    int level = Uart_Level(in.uart, from);
    for (double t = from + step; t < end; t += step) {
      const int next = Uart_Level(in.uart, t);
      if (next != level && next == (falling ? 0 : 1)) return t;
      level = next;
    }
    return -1;
  }
  if (source >= 2) {
    if (source > 5) return -1;
    const int d = source - 2;
    const double unit = 1 / Logic_Count_Hz;
    const double cycle = unit * (2 << d);
    const double offset = Logic_Phase_Seconds + (falling ? 0 : unit * (1 << d));
    return offset + std::ceil((from - offset) / cycle) * cycle;
  }
  const bool a1 = source == 0;
  const double level_uv = Trigger_Level_uV(r, s, source, falling);
  if (!a1 && s.Generator()) return s.Generator()->Crossing(r, from, level_uv, !falling);
  if (!a1 && s.Dds()) return s.Dds()->Crossing(from, level_uv, !falling);
  const double ampl = a1 ? A1_Ampl_uV : A2_Ampl_uV;
  const double x = level_uv / ampl;
  if (!(std::fabs(x) < 1)) return -1;
  const double freq = a1 ? in.a1_freq_hz : A2_Freq_Hz;
  const double phase0 = a1 ? 0 : -std::numbers::pi / 2;
  const double target = falling ? std::numbers::pi - std::asin(x) : std::asin(x);
  const double now = std::fmod(Two_Pi * freq * from + phase0, Two_Pi);
  double ahead = std::fmod(target - now, Two_Pi);
  if (ahead < 0) ahead += Two_Pi;
  return from + ahead / (Two_Pi * freq);
}

// A triggered or free-running record: false when the trigger found nothing and auto is off.
bool Plan_Record(const Register_Space& r, const Capture& c, size_t pre, Frame_Plan& plan) {
  const double dt = Point_Seconds(r);
  const int64_t pre_points = Paired(r) ? pre / 2 : pre;
  const double grid = std::ceil(c.nominal_time / dt) * dt;
  plan.origin = grid;
  if (!(Reg(r, Reg_Trig_Flags) & 0x80)) return true;  // free-running
  const Inputs& in = c.inputs ? *c.inputs : Default_Inputs;
  const Sampler probe(c, in, 0, 1);
  const double t = Crossing_Time(r, in, probe, static_cast<int>(Reg(r, Reg_Acq_Mode) & 7),
                                 grid + static_cast<double>(pre_points) * dt);
  if (t >= 0) {
    // The last sample before the crossing sits at index pre, the first after it at pre + 1.
    const double before = std::ceil(t / dt) - 1;
    plan.origin = (before - static_cast<double>(pre_points)) * dt;
    return true;
  }
  if (!(Reg(r, Reg_Acq_Mode) & 0x20)) return false;
  plan.status |= 0x04;  // not triggered
  return true;
}

// A roll record: the whole ring as the instrument has written it since the settings changed.
void Plan_Roll(const Register_Space& r, const Capture& c, size_t n, Frame_Plan& plan) {
  const double raw_rate = (Paired(r) ? 2 : 1) / Point_Seconds(r);
  int64_t written = static_cast<int64_t>(std::max(0.0, (c.nominal_time - c.run_start) * raw_rate));
  const bool continuous = Reg(r, Reg_Acq_Mode) & 0x08;
  const auto size = static_cast<int64_t>(n);
  plan.roll = true;
  plan.origin = c.run_start;
  if (!continuous && written >= size) {
    written = size;
    plan.status = 0x02;
  } else {
    plan.status = written >= size ? 0x03 : 0x01;
  }
  plan.wrapped = written / size;
  plan.ring_pos = static_cast<uint16_t>(written % size);
}

// Absolute raw index of ring address i in a roll record; negative when not yet written.
int64_t Roll_Index(const Frame_Plan& plan, int64_t i, int64_t n) {
  const int64_t turn = i < plan.ring_pos ? plan.wrapped : plan.wrapped - 1;
  return turn < 0 ? -1 : turn * n + i;
}

struct Streams {
  std::vector<uint8_t> analog, digital;
};

Streams Build_Streams(uint8_t m, size_t n, const Sampler& s, const Frame_Plan& plan) {
  Streams out;
  const auto size = static_cast<int64_t>(n);
  const int64_t steps = m & 0x20 ? 4 * size : size;
  std::vector<int> logic;  // enabled logic channels, D1..D4 as 0..3
  if (m & 4) logic.insert(logic.end(), {0, 1});
  if (m & 8) logic.insert(logic.end(), {2, 3});
  const bool packed = m & 0x10;
  // The streams start at raw index `start` and wrap at the record's end; the later records of a
  // multi-rate frame follow in order.
  auto raw_index = [&](int64_t step) {
    if (plan.roll) return Roll_Index(plan, step, size);
    return step < size ? (plan.start + step) % size : step;
  };
  std::vector<int64_t> walk(4, 0);
  int bits = 0;
  for (int64_t step = 0; step < steps; ++step) {
    const int64_t a = raw_index(step);
    for (int ch = 0; ch < 2; ++ch)
      if (m & (1 << ch)) out.analog.push_back(a < 0 ? 0 : s.Analog_Byte(ch, a));
    if (packed || logic.empty()) continue;
    bits += static_cast<int>(logic.size());
    if (bits < 8) continue;
    bits = 0;
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) {
      const int d = logic[b % logic.size()];
      const int64_t da = raw_index(walk[d]++);
      if (da >= 0 && s.Digital_Bit(d, da)) byte |= 1 << b;
    }
    out.analog.push_back(byte);
  }
  if (packed)
    for (int64_t step = 0; step < size; ++step)
      for (int d : logic) {
        const int64_t p = raw_index(step);
        uint8_t byte = 0;
        for (int j = 0; j < 8; ++j) byte |= s.Packed_Bit(d, p, j) << j;
        out.digital.push_back(byte);
      }
  // The receiver takes the sizes from the mask byte; keep the frame consistent with them.
  const Frame_Sizes sizes = Data_Frame_Sizes(m, n);
  out.analog.resize(sizes.analog);
  out.digital.resize(sizes.digital);
  return out;
}

// Upper 16 bits of the generator's 48-bit phase accumulator (400 MHz clock) at time t, latched
// 102.1 clocks ahead.
uint16_t Generator_Phase(const Register_Space& r, double t) {
  const unsigned __int128 word = Reg(r, Reg_DDS_Start);
  const auto clocks = static_cast<unsigned __int128>(std::max(0.0, t) * 4e8);
  const unsigned __int128 acc = word * clocks + word * 1021 / 10;
  return static_cast<uint16_t>((acc & ((static_cast<unsigned __int128>(1) << 48) - 1)) >> 32);
}

void Fill_Trigger_Samples(const Register_Space& r, const Sampler& s, size_t pre, uint8_t* trailer) {
  const int source = static_cast<int>(Reg(r, Reg_Acq_Mode) & 7);
  const auto at = static_cast<int64_t>(pre);
  if (source < 2) {
    trailer[trailer::Trig_Sample_Before] = s.Analog_Byte(source, at);
    trailer[trailer::Trig_Sample_After] = s.Analog_Byte(source, at + 1);
    return;
  }
  if (source > 5) return;
  uint16_t w = 0;  // 1/8-sample oversamples over samples pre and pre + 1, earliest in bit 0
  for (int j = 0; j < 16; ++j)
    w |= static_cast<uint16_t>(s.Packed_Bit(source - 2, at, j) << j);
  Put_U16(trailer + trailer::Trig_Sample_Before, w);
}

}  // namespace

double Record_Seconds(const Register_Space& r) {
  if (Reg(r, Reg_Run_Control) & 0x04) return Roll_Frame_Seconds;
  const double n = static_cast<double>(Reg(r, Reg_Pretrig_Count) + Reg(r, Reg_Post_Trig_Count));
  const double points = Paired(r) ? n / 2 : n;
  return points * Point_Seconds(r) * (Reg(r, Reg_Capture_En) & 0x20 ? 4 : 1);
}

double Source_Freq_Hz(const Register_Space& r, int source, const Inputs& in, const Awg_Player* awg) {
  if (source >= 8) source = 1 + static_cast<int>(Reg(r, Reg_Acq_Mode) & 7);  // the trigger source
  if (source >= 1 && source <= 7 && Test_Cable_Connected(in.test_cable, in.test_cable_file) &&
      !(source == 2 && (Generator_On_A2(r, awg) || Generator_Routed(r))))
    return Dds_Generator::On(r) ? Dds_Generator(r).Frequency_Hz() : 0;  // through the test cable
  if (source == 3 && in.uart.baud > 0 && !in.uart.words.empty()) return 0;  // no steady frequency
  switch (source) {
    case 1: return in.a1_freq_hz;
    case 2:
      if (Generator_On_A2(r, awg)) return awg->Repeat_Hz(r);
      return Generator_Routed(r) ? Dds_Generator(r).Frequency_Hz() : A2_Freq_Hz;
    case 3: case 4: case 5: case 6: return Logic_Count_Hz / (2 << (source - 3));
    case 7: return Logic_Count_Hz / 8;  // the D3/D4 pair counts D3
    default: return 0;
  }
}

std::vector<uint8_t> Build_Data_Frame(const Capture& c) {
  const Register_Space& r = *c.regs;
  const size_t pre = Reg(r, Reg_Pretrig_Count);
  const size_t n = pre + Reg(r, Reg_Post_Trig_Count);
  if (n == 0 || n > Max_Record) return {};
  const auto m = static_cast<uint8_t>(Reg(r, Reg_Capture_En) & 0x3F);

  Frame_Plan plan;
  if (Reg(r, Reg_Run_Control) & 0x04)
    Plan_Roll(r, c, n, plan);
  else if (!Plan_Record(r, c, pre, plan))
    return {};
  if (!plan.roll && c.rotate) {
    // The record's trigger sample sits at the write pointer's place in the streams.
    const auto size = static_cast<int64_t>(n);
    const int64_t write_pointer = (static_cast<int64_t>(pre) + (int64_t{c.frame_number} + 1) * 7919) % size;
    plan.start = ((static_cast<int64_t>(pre) - write_pointer) % size + size) % size;
  }
  const Inputs& in = c.inputs ? *c.inputs : Default_Inputs;
  const double pre_points = static_cast<double>(Paired(r) ? pre / 2 : pre);
  const Sampler s(c, in, plan.origin, n, plan.origin + pre_points * Point_Seconds(r));
  const Streams streams = Build_Streams(m, n, s, plan);

  std::array<uint8_t, Trailer_Size> t{};
  std::copy(r.begin(), r.end(), t.begin());
  Fill_Trigger_Samples(r, s, pre, t.data());
  t[trailer::Status] = static_cast<uint8_t>(plan.status | (s.Overdriven(0) ? 0x20 : 0) |
                                            (s.Overdriven(1) ? 0x40 : 0));
  t[trailer::Channel_Mask] = m;
  Put_U16(t.data() + trailer::Tv_Line, 0);
  Put_U32(t.data() + trailer::Event_Time, 0xFFFFFFFF);
  Put_U16(t.data() + trailer::Ring_Position, plan.ring_pos);
  // Without rotation the record goes out in time order (write pointer = pre-trigger count).
  const auto size = static_cast<int64_t>(n);
  const int64_t write_pointer = ((static_cast<int64_t>(pre) - plan.start) % size + size) % size;
  Put_U16(t.data() + trailer::Ring_Write, static_cast<uint16_t>(write_pointer));
  Put_U16(t.data() + trailer::Device_Type, c.device_type);
  Put_U16(t.data() + trailer::Gen_Phase, Generator_Phase(r, plan.origin));

  const auto preamble = Packet_Preamble();
  std::vector<uint8_t> frame(preamble.begin(), preamble.end());
  const size_t body = frame.size();
  frame.push_back(m);
  frame.insert(frame.end(), streams.analog.begin(), streams.analog.end());
  frame.insert(frame.end(), streams.digital.begin(), streams.digital.end());
  frame.insert(frame.end(), t.begin(), t.end());
  const uint16_t crc = Crc16_Block(frame.data() + body, frame.size() - body);
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

}  // namespace sim

namespace sim {

double Sweep_Point_Hz(const Register_Space& r, int64_t p) {
  const double mult = static_cast<double>(std::max<uint64_t>(1, Reg(r, Reg_Ext_F_Mult)));
  const double start = static_cast<double>(Reg(r, Reg_DDS_Start)) / Phase_Per_Hz * mult;
  // The sweep word is the step from one point to the next (the samples after the trigger, or
  // the pairs of them).
  const int64_t pre = static_cast<int64_t>(Reg(r, Reg_Pretrig_Count));
  const int64_t post = static_cast<int64_t>(Reg(r, Reg_Post_Trig_Count));
  const int64_t points = Paired(r) ? (pre + post) / 2 - pre / 2 : post;
  if (points <= 0) return start;
  return start + static_cast<double>(p) * static_cast<double>(Reg(r, Reg_DDS_Step)) / Phase_Per_Hz * mult;
}

bool Garble_Frame(std::vector<uint8_t>& frame, uint32_t choice, uint32_t value) {
  const size_t body = Preamble_Length + 1;  // the mask byte's place
  if (frame.size() < body + 1 + Trailer_Size + 2) return false;
  uint8_t* const t = frame.data() + frame.size() - 2 - Trailer_Size;
  const uint32_t n = Get_U16(t + 9) + uint32_t{Get_U16(t + 11)};
  if (n == 0 || n >= 0xFFFF) return false;
  const auto beyond = static_cast<uint16_t>(n + value % (0x10000 - n));  // n .. 65535
  switch (choice % 4) {
    case 0:
      Put_U16(t + trailer::Ring_Write, beyond);
      break;
    case 1:
      t[trailer::Status] |= 0x01;  // the ring position counts
      Put_U16(t + trailer::Ring_Position, beyond);
      break;
    case 2:  // a longer post-trigger count than the frame carries
      Put_U16(t + 11, static_cast<uint16_t>(Get_U16(t + 11) + 1 + value % (0xFFFF - n)));
      break;
    default:  // A1 switched in the trailer but not in the frame, or the other way round
      t[trailer::Channel_Mask] ^= 0x01;
      break;
  }
  const uint16_t crc = Crc16_Block(frame.data() + body, frame.size() - 2 - body);
  frame[frame.size() - 2] = static_cast<uint8_t>(crc);
  frame[frame.size() - 1] = static_cast<uint8_t>(crc >> 8);
  return true;
}

}  // namespace sim
