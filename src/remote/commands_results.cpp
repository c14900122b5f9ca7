// Results: the measurements the readouts show (MEASure), the samples of the frame on show
// (WAVeform), the spectrum (SPECtrum) and the analyser sweep (SWEep).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "acquisition/controls_to_settings.h"
#include "acquisition/fft.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "display/measurements.h"
#include "remote/commands.h"
#include "remote/duty.h"
#include "remote/shown_frame.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using namespace remote;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t Max_Code = 0xFF00;  // codes above are marks, not samples

int Waveform_Source = 0;  // channel number (0 A1 ... 5 D4)
bool Waveform_Ascii = false;      // :WAVeform:FORMat ASCii, else REAL
bool Waveform_Big_Endian = false;  // :WAVeform:BYTeorder MSBFirst

bool Has_Channel(const Frame_Record& r, int ch) { return (r.Data_Channel_Mask() >> ch) & 1; }

// A measurement's answer: "not a number" with the reason in the error queue, or the number;
// one the program cannot make is "not a number" with -230 and `why_not`.
Scpi_Reply Not_Measured(int code, std::string why) {
  Scpi_Reply r = Scpi_Reply::Answer(Scpi_Not_A_Number);
  r.error = {code, std::move(why)};
  return r;
}
Scpi_Reply Measured(double v, const std::string& why_not) {
  if (!std::isfinite(v)) return Not_Measured(Scpi_Data_Stale, why_not);
  return Scpi_Reply::Answer(Scpi_Number(v));
}
Scpi_Reply No_Channel_Data(int ch) {
  return Not_Measured(Scpi_Settings_Conflict, "no frame with " + Source_Name(ch) + " on show");
}
bool Overdriven(const Frame_Record& r, int ch) { return ch == 0 ? r.A1_Overdriven() != 0 : ch == 1 && r.A2_Overdriven() != 0; }
// Why a channel's value could not be had from the frame on show.
std::string No_Reading(const Frame_Record& r, int ch, const char* what) {
  if (Overdriven(r, ch)) return Source_Name(ch) + " is overdriven (beyond the screen): no " + what;
  return "no " + std::string(what) + " of " + Source_Name(ch) + " in the frame on show";
}

// The source of a measurement: its parameter, CHANnel1 when none is given.
std::optional<int> Measured_Source(const Scpi_Call& call, Scpi_Reply& failed) {
  if (call.params.size() > 1) {
    failed = Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, "one source is taken");
    return std::nullopt;
  }
  if (call.params.empty()) return 0;
  Scpi_Error error;
  const std::optional<int> ch = Source_Of(call.params[0], error);
  if (!ch) failed = Scpi_Reply::Fail(error.code, error.detail);
  return ch;
}

// ---- Channel measurements (Vpp, Vrms, Vdc) ---------------------------------------------------

Scpi_Reply Channel_Measure(const Scpi_Call& call, double Channel_Measurements::*value) {
  Scpi_Reply failed;
  const std::optional<int> ch = Measured_Source(call, failed);
  if (!ch) return failed;
  if (*ch >= 2) return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "an analog source (CHANnel1 or CHANnel2)");
  if (NA_AA_Mode) return Not_Measured(Scpi_Settings_Conflict, "no measurements in an analyser mode");
  const Frame_Record& r = Shown_Record();
  if (!Has_Channel(r, *ch)) return No_Channel_Data(*ch);
  const Channel_Measurements m = Measure_Channel(r, static_cast<Channel>(*ch));
  return Measured(m.*value / 1e6, No_Reading(r, *ch, "measurement"));
}

Scpi_Reply Measure_Vpp(const Scpi_Call& c) { return Channel_Measure(c, &Channel_Measurements::vpp_uv); }
Scpi_Reply Measure_Vrms(const Scpi_Call& c) { return Channel_Measure(c, &Channel_Measurements::vrms_uv); }
Scpi_Reply Measure_Vdc(const Scpi_Call& c) { return Channel_Measure(c, &Channel_Measurements::vdc_uv); }

// ---- The frequency counter (frequency, period) -----------------------------------------------

// The counter's source code of a channel: 1 A1, 2 A2, 3..6 D1..D4.
uint32_t Counter_Code(int ch) { return static_cast<uint32_t>(ch + 1); }

Scpi_Reply Counter_Measure(const Scpi_Call& call, bool frequency) {
  Scpi_Reply failed;
  const std::optional<int> ch = Measured_Source(call, failed);
  if (!ch) return failed;
  const TMFrm& f = Form();
  if (f.Menu_FM_Off.Checked() || f.Menu_AA.Checked())
    return Not_Measured(Scpi_Settings_Conflict, "the frequency meter is off (Options > Freq. Meter)");
  const Counter_Reading c = Read_Counter(Shown_Record());
  if (c.source != 0 && c.source != Counter_Code(*ch) && !c.ets)
    return Not_Measured(Scpi_Settings_Conflict, "the frequency meter measures another source (Options > Freq. Meter)");
  // What the screen shows (the period in the period mode, else the frequency), and its
  // reciprocal for the other quantity.
  double hz = Nan, seconds = Nan;
  if (f.Menu_FM_Period.Checked()) {
    if (c.period_state == Counter_State::Valid) seconds = c.period_ns / 1e9, hz = 1 / seconds;
  } else if (c.frequency_state == Counter_State::Valid) {
    hz = c.frequency_hz, seconds = 1 / hz;
  }
  const bool overflow = (f.Menu_FM_Period.Checked() ? c.period_state : c.frequency_state) == Counter_State::Overflow;
  return Measured(frequency ? hz : seconds, overflow ? std::string("the frequency meter overflowed")
                                                     : No_Reading(Shown_Record(), *ch, "frequency meter reading"));
}

Scpi_Reply Measure_Frequency(const Scpi_Call& c) { return Counter_Measure(c, true); }
Scpi_Reply Measure_Period(const Scpi_Call& c) { return Counter_Measure(c, false); }

// ---- The spectral peak and the phase ---------------------------------------------------------

std::optional<Channel> Spectrum_Channel(const Scpi_Call& call, Scpi_Reply& failed) {
  const std::optional<int> ch = Measured_Source(call, failed);
  if (!ch) return std::nullopt;
  if (*ch >= 2) {
    failed = Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "an analog source (CHANnel1 or CHANnel2)");
    return std::nullopt;
  }
  const Frame_Record& r = Shown_Record();
  if ((*ch == 0 ? r.FFT_Status_A1() : r.FFT_Status_A2()) != 1) {
    failed = Not_Measured(Scpi_Settings_Conflict, "no spectrum of " + Source_Name(*ch) + " (Tools > Spectrum Analyser)");
    return std::nullopt;
  }
  return static_cast<Channel>(*ch);
}

Scpi_Reply Measure_Peak(const Scpi_Call& call, bool frequency) {
  Scpi_Reply failed;
  const std::optional<Channel> ch = Spectrum_Channel(call, failed);
  if (!ch) return failed;
  const Peak_Reading p = Read_Spectral_Peak(Shown_Record(), *ch, FFT_Scale);
  const std::string why = "no spectral peak of " + Source_Name(static_cast<int>(*ch));
  if (!p.valid) return Measured(Nan, why);
  return Measured(frequency ? p.frequency_hz : p.level_db, why);
}

Scpi_Reply Measure_Peak_Frequency(const Scpi_Call& c) { return Measure_Peak(c, true); }
Scpi_Reply Measure_Peak_Level(const Scpi_Call& c) { return Measure_Peak(c, false); }

Scpi_Reply Measure_Phase(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Channel> ch = Spectrum_Channel(call, failed);
  if (!ch) return failed;
  const Frame_Record& r = Shown_Record();
  const bool both = r.FFT_Status_A1() == 1 && r.FFT_Status_A2() == 1 && r.FFT_Avg_Count_A1() == 1 &&
                    r.FFT_Avg_Count_A2() == 1;
  if (!both) return Not_Measured(Scpi_Settings_Conflict, "the phase needs both spectra, without averaging");
  const bool a1 = *ch == Channel::A1;
  return Measured((a1 ? Phase_Diff_1_Ok : Phase_Diff_2_Ok) ? (a1 ? Phase_Diff_1 : Phase_Diff_2) : Nan,
                  "no phase reading (no tone in both channels)");
}

// ---- Data of the frame on show ---------------------------------------------------------------

// Answers from the data the frame on show holds: at once when the last redraw took them, else
// once the next one has.
Scpi_Reply With_Shown_Data(std::function<Scpi_Reply(const Shown_Data&)> answer) {
  const Shown_Data& now = Shown_Data_Taken();
  if (now.redraw != 0 && now.redraw == Redraws_Shown()) return answer(now);
  const uint64_t after = Redraws_Shown();
  Ask_For_Shown_Data();
  return Scpi_Reply::Wait([after, answer]() -> std::optional<Scpi_Reply> {
    const Shown_Data& d = Shown_Data_Taken();
    if (d.redraw <= after) return std::nullopt;
    return answer(d);
  });
}

bool Is_Analog(int ch) { return ch < 2; }

// The samples of a channel: minima, and maxima with the peak detector.
std::span<const int32_t> Minima(const Shown_Data& d, int ch) { return d.traces[static_cast<size_t>(2 * ch)]; }
std::span<const int32_t> Maxima(const Shown_Data& d, int ch) { return d.traces[static_cast<size_t>(2 * ch + 1)]; }

// Analog samples per logic sample (at least 1).
int64_t Analog_Ratio(const Frame_Record& r) {
  const int64_t digital = r.Digital_Period_Ps();
  const int64_t ratio = digital != 0 ? r.Sample_Period_Ps() / digital : 1;
  return std::max<int64_t>(ratio, 1);
}

// A code of an analog channel in volts, as the text export writes it; NaN for no sample.
float Volts_Of(const Frame_Record& r, int ch, int32_t code) {
  if (code < 0 || code > Max_Code) return std::numeric_limits<float>::quiet_NaN();
  const bool a1 = ch == 0;
  const double scale = a1 ? r.A1_Scale() + r.A1_Scale_Micro() * 1e-6 : r.A2_Scale() + r.A2_Scale_Micro() * 1e-6;
  const int32_t zero = a1 ? r.A1_Zero_Level() : r.A2_Zero_Level();
  return static_cast<float>(scale * 8 / 65536 * (static_cast<double>(code) - zero) / 1e6);
}

template <typename T>
void Put(std::string& s, T v, bool big_endian = false) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);  // the host is little-endian (frame_record.h)
  if (big_endian) std::reverse(b, b + sizeof v);
  s.append(b, sizeof v);
}

std::optional<Scpi_Reply> No_Source_Data(const Shown_Data& d, int ch) {
  if (Has_Channel(d.record, ch)) return std::nullopt;
  Scpi_Reply r = Scpi_Reply::Answer(Scpi_Block({}));
  r.error = {Scpi_Settings_Conflict, "the frame on show holds no " + Source_Name(ch)};
  return r;
}

Scpi_Reply Waveform_Data(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const int ch = Waveform_Source;
  return With_Shown_Data([ch](const Shown_Data& d) {
    if (auto none = No_Source_Data(d, ch)) return *none;
    const std::span<const int32_t> lo = Minima(d, ch), hi = Maxima(d, ch);
    const bool pairs = !hi.empty();
    std::string bytes;
    bytes.reserve(lo.size() * (Waveform_Ascii ? 12 : Is_Analog(ch) ? 4 : 1) * (pairs ? 2 : 1));
    const auto put = [&](int32_t code) {
      const int level = code < 128 ? 0 : 1;  // of a logic input, as the text export tells it
      if (Waveform_Ascii) {
        if (!bytes.empty()) bytes += ',';
        bytes += Is_Analog(ch) ? Scpi_Number(Volts_Of(d.record, ch, code)) : std::to_string(level);
      } else if (Is_Analog(ch)) {
        Put<float>(bytes, Volts_Of(d.record, ch, code), Waveform_Big_Endian);
      } else {
        bytes += static_cast<char>(level);
      }
    };
    for (size_t i = 0; i < lo.size(); ++i) {
      put(lo[i]);
      if (pairs) put(hi[i]);
    }
    return Scpi_Reply::Answer(Waveform_Ascii ? bytes : Scpi_Block(bytes));
  });
}

Scpi_Reply Waveform_Preamble(const Scpi_Call& call, double (*value)(const Frame_Record&, int)) {
  if (auto bad = No_Params(call)) return *bad;
  const int ch = Waveform_Source;
  return With_Shown_Data([ch, value](const Shown_Data& d) {
    if (!Has_Channel(d.record, ch)) return No_Channel_Data(ch);
    return Measured(value(d.record, ch), "no value");
  });
}

double X_Increment(const Frame_Record& r, int ch) {
  return static_cast<double>(Is_Analog(ch) ? r.Sample_Period_Ps() : r.Digital_Period_Ps()) / 1e12;
}

double X_Origin(const Frame_Record& r, int ch) {
  const double shift = r.Chan_Shift(static_cast<Channel>(ch)) * 0.01;  // hundredths of a sample
  const double first = Is_Analog(ch) ? -static_cast<double>(r.Trig_Index())
                                     : -static_cast<double>(r.Trig_Index()) * static_cast<double>(Analog_Ratio(r));
  return (first - shift) * X_Increment(r, ch);
}

double Points(const Frame_Record& r, int ch) {
  return std::clamp(Is_Analog(ch) ? r.Analog_Count() : r.Digital_Count(), 0, Trace_Set::Length);
}

Scpi_Reply Waveform_X_Increment(const Scpi_Call& c) { return Waveform_Preamble(c, X_Increment); }
Scpi_Reply Waveform_X_Origin(const Scpi_Call& c) { return Waveform_Preamble(c, X_Origin); }
Scpi_Reply Waveform_Points(const Scpi_Call& c) { return Waveform_Preamble(c, Points); }

// Points, x increment, x origin, y increment, y origin in one answer: a sample's time is
// x origin + i * x increment, its value y origin + value * y increment (the values are volts
// already, and logic levels 0 and 1, so 1 and 0).
Scpi_Reply Waveform_Preamble_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const int ch = Waveform_Source;
  return With_Shown_Data([ch](const Shown_Data& d) {
    if (!Has_Channel(d.record, ch)) return No_Channel_Data(ch);
    return Scpi_Reply::Answer(Scpi_Number(Points(d.record, ch)) + "," + Scpi_Number(X_Increment(d.record, ch)) + "," +
                              Scpi_Number(X_Origin(d.record, ch)) + ",1,0");
  });
}

Scpi_Reply Waveform_Format(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  if (Match_Choice(call.params[0], "REAL")) Waveform_Ascii = false;
  else if (Match_Choice(call.params[0], "ASCii")) Waveform_Ascii = true;
  else return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "REAL or ASCii was expected");
  return Scpi_Reply::Done();
}

Scpi_Reply Waveform_Format_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Waveform_Ascii ? "ASC" : "REAL");
}

Scpi_Reply Waveform_Byte_Order(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  if (Match_Choice(call.params[0], "LSBFirst")) Waveform_Big_Endian = false;
  else if (Match_Choice(call.params[0], "MSBFirst")) Waveform_Big_Endian = true;
  else return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "LSBFirst or MSBFirst was expected");
  return Scpi_Reply::Done();
}

Scpi_Reply Waveform_Byte_Order_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Waveform_Big_Endian ? "MSBF" : "LSBF");
}

Scpi_Reply Waveform_Source_Set(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  Scpi_Error error;
  const std::optional<int> ch = Source_Of(call.params[0], error);
  if (!ch) return Scpi_Reply::Fail(error.code, error.detail);
  Waveform_Source = *ch;
  return Scpi_Reply::Done();
}

Scpi_Reply Waveform_Source_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Source_Name(Waveform_Source));
}

Scpi_Reply Measure_Duty(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<int> ch = Measured_Source(call, failed);
  if (!ch) return failed;
  return With_Shown_Data([ch = *ch](const Shown_Data& d) {
    if (!Has_Channel(d.record, ch)) return No_Channel_Data(ch);
    return Measured(Duty_Cycle(Minima(d, ch), !Is_Analog(ch)) * 100, No_Reading(d.record, ch, "duty cycle (no whole period)"));
  });
}

Scpi_Reply Spectrum_Data(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return With_Shown_Data([](const Shown_Data& d) {
    if (!d.spectrum_shown) {
      Scpi_Reply r = Scpi_Reply::Answer(Scpi_Block({}));
      r.error = {Scpi_Settings_Conflict, "no spectrum on show (Tools > Spectrum Analyser)"};
      return r;
    }
    std::string bytes;
    bytes.reserve(d.spectrum_db.size() * 16);
    for (size_t i = 0; i < d.spectrum_db.size(); ++i) {
      Put<double>(bytes, static_cast<double>(i) * d.spectrum_bin_hz);
      Put<double>(bytes, d.spectrum_db[i]);
    }
    return Scpi_Reply::Answer(Scpi_Block(bytes));
  });
}

Scpi_Reply Sweep_Data(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return With_Shown_Data([](const Shown_Data& d) {
    const Frame_Record& r = d.record;
    if (r.Analyser_Kind() == 0) {
      Scpi_Reply reply = Scpi_Reply::Answer(Scpi_Block({}));
      reply.error = {Scpi_Settings_Conflict, "no analyser sweep on show (Tools > Freq. Response Analyzer or Antenna Analyzer)"};
      return reply;
    }
    // The points' frequencies as the analyser's readouts and its CSV export take them.
    const double divisions = static_cast<double>(r.Acq_Frame_Points()) - r.Trig_Index();
    const double step = divisions != 0 ? static_cast<double>(r.Sweep_Span_mHz()) * 0.001 / divisions : 0;
    const double start = static_cast<double>(r.Sweep_Start_mHz()) * 0.001;
    constexpr double Empty_Point = 5e29;
    std::string bytes;
    bytes.reserve(d.sweep_re.size() * 24);
    for (size_t i = 0; i < d.sweep_re.size(); ++i) {
      const bool empty = d.sweep_re[i] > Empty_Point || d.sweep_im[i] > Empty_Point;
      Put<double>(bytes, start + static_cast<double>(i) * step);
      Put<double>(bytes, empty ? Nan : d.sweep_re[i]);
      Put<double>(bytes, empty ? Nan : d.sweep_im[i]);
    }
    return Scpi_Reply::Answer(Scpi_Block(bytes));
  });
}

const Scpi_Command Table[] = {
    {":MEASure:VPP", nullptr, Measure_Vpp},
    {":MEASure:VRMS", nullptr, Measure_Vrms},
    {":MEASure:VDC", nullptr, Measure_Vdc},
    {":MEASure:VAVerage", nullptr, Measure_Vdc},
    {":MEASure:FREQuency", nullptr, Measure_Frequency},
    {":MEASure:PERiod", nullptr, Measure_Period},
    {":MEASure:DUTYcycle", nullptr, Measure_Duty},
    {":MEASure:PEAK:FREQuency", nullptr, Measure_Peak_Frequency},
    {":MEASure:PEAK:LEVel", nullptr, Measure_Peak_Level},
    {":MEASure:PHASe", nullptr, Measure_Phase},
    {":WAVeform:SOURce", Waveform_Source_Set, Waveform_Source_Query},
    {":WAVeform:DATA", nullptr, Waveform_Data},
    {":WAVeform:XINCrement", nullptr, Waveform_X_Increment},
    {":WAVeform:XORigin", nullptr, Waveform_X_Origin},
    {":WAVeform:POINts", nullptr, Waveform_Points},
    {":WAVeform:PREamble", nullptr, Waveform_Preamble_Query},
    {":WAVeform:FORMat", Waveform_Format, Waveform_Format_Query},
    {":WAVeform:BYTeorder", Waveform_Byte_Order, Waveform_Byte_Order_Query},
    {":SPECtrum:DATA", nullptr, Spectrum_Data},
    {":SWEep:DATA", nullptr, Sweep_Data},
};

}  // namespace

std::span<const Scpi_Command> Result_Commands() { return Table; }

void Reset_Connection_State() {
  Waveform_Source = 0;
  Waveform_Ascii = false;
  Waveform_Big_Endian = false;
}

Scpi_Conditions Remote_Conditions() {
  Scpi_Conditions c;
  if (!MFrm) return c;
  const TMFrm& f = Form();
  const bool running = f.SpeedButton_Run.Down() || f.SpeedButton_Sngl.Down();
  if (running) c.operation |= NA_AA_Mode ? Oper_Sweeping : Oper_Measuring;
  if (f.SpeedButton_Sngl.Down()) c.operation |= Oper_Waiting_For_Trigger;
  const Frame_Record& r = Shown_Record();
  if ((Has_Channel(r, 0) && r.A1_Overdriven()) || (Has_Channel(r, 1) && r.A2_Overdriven())) c.questionable |= Ques_Voltage;
  if (Device_Connected && !Flash_Failure && (!SYS_CLBR || !ZERO_CLBR)) c.questionable |= Ques_Calibration;
  return c;
}
