#include "files/export_signals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* Channel_Names[Channel_Count] = {"A1", "A2", "D1", "D2", "D3", "D4"};

void Add_Channel(std::vector<Export_Signal>& to, Channel ch, bool peak) {
  const std::string name = Channel_Name(static_cast<int>(ch));
  if (!peak) {
    to.push_back({name, ch, false});
    return;
  }
  to.push_back({name + "_MIN", ch, false});
  to.push_back({name + "_MAX", ch, true});
}

int32_t Code_At(const Trace_Set& traces, const Export_Signal& signal, int64_t k) {
  const auto at = static_cast<size_t>(std::clamp<int64_t>(k, 0, Trace_Set::Length - 1));
  return signal.maximum ? traces.Max(signal.channel)[at] : traces.Min(signal.channel)[at];
}

}  // namespace

std::string Channel_Name(int ch) { return ch >= 0 && ch < Channel_Count ? Channel_Names[ch] : "?"; }

int64_t Analog_Ratio(const Frame_Record& r) {
  // Periods that are not positive (a damaged record) give no ratio to divide by.
  const int64_t analog = r.Sample_Period_Ps(), digital = r.Digital_Period_Ps();
  return analog > 0 && digital > 0 ? std::max<int64_t>(analog / digital, 1) : 1;
}

Export_Signals Shown_Signals(const Frame_Record& r, int mask) {
  Export_Signals s;
  const bool peak = r.Peak_Det_Frame() != 0;
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (!((mask >> ch) & 1)) continue;
    const auto c = static_cast<Channel>(ch);
    Add_Channel(ch < 2 ? s.analog : s.logic, c, peak);
  }
  const int64_t analog_period = r.Sample_Period_Ps(), digital_period = r.Digital_Period_Ps();
  if (s.logic.empty() || digital_period <= 0) {
    s.period_ps = analog_period;
    s.count = std::clamp(s.logic.empty() ? r.Analog_Count() : r.Digital_Count(), 0, Trace_Set::Length);
  } else {
    s.period_ps = digital_period;
    s.count = std::clamp(r.Digital_Count(), 0, Trace_Set::Length);
    s.ratio = Analog_Ratio(r);
  }
  // A period no record has: the grid's end would not fit in 64 bits of picoseconds.
  if (s.period_ps > std::numeric_limits<int64_t>::max() / (Trace_Set::Length + 1)) s.count = 0;
  return s;
}

double Code_Microvolts(const Frame_Record& r, Channel ch, int32_t code) {
  if (code > 0xFF00 || code < 0) return std::numeric_limits<double>::quiet_NaN();
  const bool a1 = ch == Channel::A1;
  const double scale = a1 ? r.A1_Scale() + r.A1_Scale_Micro() * 1e-6 : r.A2_Scale() + r.A2_Scale_Micro() * 1e-6;
  const int32_t zero = a1 ? r.A1_Zero_Level() : r.A2_Zero_Level();
  return scale * 8 / 65536 * (static_cast<double>(code) - zero);
}

double Signal_Volts(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                    const Export_Signal& signal, int32_t i) {
  const int64_t k = i / s.ratio;
  if (k >= r.Analog_Count()) return std::numeric_limits<double>::quiet_NaN();
  return Code_Microvolts(r, signal.channel, Code_At(traces, signal, k)) * 1e-6;
}

bool Signal_High(const Trace_Set& traces, const Export_Signal& signal, int32_t i) {
  return Code_At(traces, signal, i) >= 128;
}

int64_t Whole_Grid_Rate_Hz(const Export_Signals& s) {
  constexpr int64_t Second_Ps = 1000000000000;
  return s.period_ps > 0 && Second_Ps % s.period_ps == 0 ? Second_Ps / s.period_ps : 0;
}

double Grid_Rate_Hz(const Export_Signals& s) {
  return s.period_ps > 0 ? 1e12 / static_cast<double>(s.period_ps) : 0.0;
}
