#include "remote/shown_frame.h"

#include <algorithm>

#include "acquisition/controls_to_settings.h"
#include "acquisition/fft.h"
#include "acquisition/sc_thread.h"
#include "display/analyser_maths.h"
#include "display/measurements.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

constexpr double Empty_Point = 5e29;  // a part above: no point

uint64_t Redraws = 0;
Frame_Record Record;
bool Asked = false;
Shown_Data Data;

bool Has_Channel(const Frame_Record& r, int ch) { return (r.Data_Channel_Mask() >> ch) & 1; }

void Take_Traces(Shown_Data& d) {
  const Frame_Record& r = d.record;
  const bool peak = r.Peak_Det_Frame() != 0;
  for (int ch = 0; ch < Channel_Count; ++ch) {
    const int32_t count = std::clamp(ch < 2 ? r.Analog_Count() : r.Digital_Count(), 0, Trace_Set::Length);
    for (int k = 0; k < 2; ++k) {
      std::vector<int32_t>& out = d.traces[static_cast<size_t>(2 * ch + k)];
      out.clear();
      if (!Has_Channel(r, ch) || (k == 1 && !peak)) continue;
      const auto trace = Trace_Buffers.Array(2 * ch + k);
      out.assign(trace.begin(), trace.begin() + count);
    }
  }
}

void Take_Sweep(Shown_Data& d) {
  const Frame_Record& r = d.record;
  d.sweep_re.clear();
  d.sweep_im.clear();
  if (r.Analyser_Kind() == 0) return;
  const auto n = static_cast<size_t>(std::clamp(r.Analog_Count(), 0, Analyser_Points));
  d.sweep_re.assign(Analyser_Re.begin(), Analyser_Re.begin() + static_cast<std::ptrdiff_t>(n));
  d.sweep_im.assign(Analyser_Im.begin(), Analyser_Im.begin() + static_cast<std::ptrdiff_t>(n));
  if (r.Analyser_Kind() != 1) return;
  // The gain the network analyser's graphs read: the frame's A1 scale over the one set now.
  const double factor = NA_Screen_Factor((r.A1_Scale() + r.A1_Scale_Micro() * 1e-6) / A1_Sens_uV);
  for (size_t i = 0; i < n; ++i) {
    if (d.sweep_re[i] > Empty_Point || d.sweep_im[i] > Empty_Point) continue;
    d.sweep_re[i] *= factor;
    d.sweep_im[i] *= factor;
  }
}

void Take_Spectrum(Shown_Data& d) {
  d.spectrum_db.clear();
  const Spectrum_View v = Spectrum_On_Show(*MFrm, d.record);
  d.spectrum_shown = v.shown;
  d.spectrum_a1 = v.a1;
  d.spectrum_bin_hz = v.bin_hz;
  if (!v.shown) return;
  d.spectrum_db.reserve(static_cast<size_t>(v.count));
  for (int i = 0; i < v.count; ++i)
    d.spectrum_db.push_back(Spectrum_Level(v.sums[static_cast<size_t>(i)] / v.divisor, FFT_Scale));
}

}  // namespace

void Remote_Frame_Shown() {
  ++Redraws;
  Record = Acq_Frame_Info;
  if (!Asked || !MFrm) return;
  Asked = false;
  Data.redraw = Redraws;
  Data.record = Record;
  Take_Traces(Data);
  Take_Sweep(Data);
  Take_Spectrum(Data);
}

uint64_t Redraws_Shown() { return Redraws; }
const Frame_Record& Shown_Record() { return Record; }

void Ask_For_Shown_Data() {
  Asked = true;
  // While acquisition runs, the next frame's redraw comes anyway (or the supervisor's, once a
  // second, when no frame comes): a redraw of its own would only add to the display's work.
  if (Acq_Run) return;
  Redraw_Req = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

const Shown_Data& Shown_Data_Taken() { return Data; }

void Forget_Shown_Frame() {
  Redraws = 0;
  Record.Clear();
  Asked = false;
  Data = Shown_Data{};
}
