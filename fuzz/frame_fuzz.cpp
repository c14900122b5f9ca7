// Frame processing and painting with hostile input.
//
// The view comes first: the input ticks menu items of the main window and picks a time base,
// and Controls_To_Settings derives the settings from them as it does for a user. Then, by the
// mode byte:
//   0: a data frame (trailer and parts from the input, with optional analyser settings) goes
//      through Process_Frame, as the receive path delivers it;
//   1: the live frame record and traces are taken from the input as they stand (what a data
//      file gives the program), and the background set with them;
// and the result is painted into the main window's bitmaps. Nothing may read or write outside
// its arrays, divide by zero or overflow (the sanitizers watch), and a processed frame's counts
// must stay within its traces.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/frame_settings.h"
#include "acquisition/link_format.h"
#include "acquisition/process_frame.h"
#include "acquisition/worker_snapshot.h"
#include "display/frame_painter.h"
#include "main_window/start/sc_main.h"
#include "support/fuzz_support.h"
#include "window_state/settings_globals.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "frame: %s\n", what);
  std::abort();
}

void Choose_View(TMFrm& f, FuzzedDataProvider& in) {
  ctl::Menu_Item* items[] = {
      &f.Menu_CH_A1,   &f.Menu_CH_A2,     &f.Menu_CH_D1,       &f.Menu_CH_D2,
      &f.Menu_CH_D3,   &f.Menu_CH_D4,     &f.Menu_FFT_A1,      &f.Menu_FFT_A2,
      &f.Menu_BG_View, &f.Menu_Persistence, &f.Menu_Trig_T,    &f.Menu_TrigPosL,
      &f.Menu_NA,      &f.Menu_AA,        &f.Menu_Smith_Chart, &f.Menu_Markers_1,
      &f.Menu_Markers_2, &f.Menu_Grid,    &f.Menu_Lenta,       &f.Menu_Sinxx,
      &f.Menu_Dots,    &f.Menu_Measure,   &f.Menu_Extra_Info,  &f.Menu_Smpl_Info,
  };
  const uint32_t ticks = in.ConsumeIntegral<uint32_t>();
  for (size_t i = 0; i < std::size(items); ++i) items[i]->Set_Checked(ticks >> i & 1);
  ctl::Speed_Button* time_bases[] = {&f.SpeedButton_1000S, &f.SpeedButton_1S, &f.SpeedButton_1mS,
                                     &f.SpeedButton_1uS,   &f.SpeedButton_50nS, &f.SpeedButton_2nS};
  in.PickValueInArray(time_bases)->Set_Down(true);
  Dec_Type = in.ConsumeIntegralInRange(0, 1);
  Dec_RXD = in.ConsumeIntegralInRange(0, 7);
  Dec_TXD = in.ConsumeIntegralInRange(0, 7);
  Dec_Baud_Rate = in.ConsumeIntegral<int32_t>();
  Controls_To_Settings(f);
}

// Fills `out` from the input, repeating what is left when it has fewer bytes.
void Fill(uint8_t* out, size_t n, const std::vector<uint8_t>& rest) {
  for (size_t i = 0; i < n; ++i) out[i] = rest.empty() ? 0 : rest[i % rest.size()];
}

void Process_Hostile_Frame(FuzzedDataProvider& in) {
  Worker_Snapshot snap;
  Take_Worker_Snapshot(snap);
  Frame_Settings& s = snap.frame;
  s.Lenta_Mode = in.ConsumeBool();
  s.Menu_AA = in.ConsumeBool();
  s.NA_Use_Clbr = in.ConsumeBool();
  s.AA_Use_Clbr = in.ConsumeBool();
  s.FFT_Ave_On = in.ConsumeBool();
  s.FFT_Ave = in.ConsumeIntegral<int32_t>();
  s.Gen_Freq = in.ConsumeIntegral<int64_t>();
  s.Gen_Sweep_Span = in.ConsumeIntegral<int64_t>();
  s.Time_Per_Div = in.ConsumeIntegral<int64_t>();
  s.Trig_Pre = in.ConsumeIntegral<int32_t>();
  s.Ext_F_Mult = in.ConsumeIntegral<int32_t>();
  s.A1_Zero = in.ConsumeIntegral<int32_t>();
  s.Trig_Lev_A1 = in.ConsumeFloatingPoint<double>();
  const bool coherent = in.ConsumeBool();

  std::array<uint8_t, Trailer_Size> t{};
  const std::vector<uint8_t> tb = in.ConsumeBytes<uint8_t>(Trailer_Size);
  std::copy(tb.begin(), tb.end(), t.begin());
  size_t analog_len = in.ConsumeIntegralInRange<size_t>(0, 200000);
  size_t digital_len = in.ConsumeIntegralInRange<size_t>(0, 10000);
  if (coherent) {
    // A frame whose trailer agrees with itself, so that the input reaches the stages.
    const size_t n = static_cast<size_t>(Get_U16(&t[9])) + Get_U16(&t[11]);
    if (n) {
      Put_U16(&t[trailer::Ring_Write], static_cast<uint16_t>(Get_U16(&t[trailer::Ring_Write]) % n));
      Put_U16(&t[trailer::Ring_Position], static_cast<uint16_t>(Get_U16(&t[trailer::Ring_Position]) % n));
    }
    const Frame_Sizes sizes = Data_Frame_Sizes(t[trailer::Channel_Mask], n);
    analog_len = sizes.analog;
    digital_len = sizes.digital;
    for (size_t extra = 1; extra < 4 && !Frame_Is_Consistent(t.data(), analog_len, digital_len); ++extra)
      analog_len = sizes.analog + extra;
  }
  const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
  static std::vector<uint8_t> analog, digital;
  analog.resize(analog_len);
  digital.resize(digital_len);
  Fill(analog.data(), analog_len, rest);
  Fill(digital.data(), digital_len, rest);
  if (Process_Frame(snap, analog.data(), analog_len, digital.data(), digital_len, t.data())) {
    Check(Acq_Frame_Info.Analog_Count() >= 0 && Acq_Frame_Info.Analog_Count() <= Trace_Set::Length,
          "analog count outside the traces");
    Check(Acq_Frame_Info.Acq_Frame_Points() <= Trace_Set::Length, "frame points outside the traces");
  }
}

// The record and the traces as a data file could hand them over.
void Take_Hostile_Record(FuzzedDataProvider& in) {
  const bool background_too = in.ConsumeBool();
  const std::vector<uint8_t> record = in.ConsumeBytes<uint8_t>(Frame_Record::Size);
  auto bytes = Acq_Frame_Info.Bytes();
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy(record.begin(), record.end(), bytes.begin());
  const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
  // Codes of any value, No_Sample included, four input bytes each, repeated over every array
  // (by doubling copies: a loop over the 480000 codes would cost more than the painting).
  std::vector<int32_t> codes(std::max<size_t>(1, rest.size() / 4), No_Sample);
  if (rest.size() >= 4) std::memcpy(codes.data(), rest.data(), codes.size() * 4);
  const auto first = Trace_Buffers.Array(0);
  size_t filled = std::min(codes.size(), first.size());
  std::memcpy(first.data(), codes.data(), filled * 4);
  while (filled < first.size()) {
    const size_t more = std::min(filled, first.size() - filled);
    std::memcpy(first.data() + filled, first.data(), more * 4);
    filled += more;
  }
  for (int k = 1; k < Trace_Set::Array_Count; ++k)
    std::memcpy(Trace_Buffers.Array(k).data(), first.data(), first.size_bytes());
  for (size_t i = 0; i < Analyser_Re.size() && i < codes.size(); ++i) {
    const int32_t c = codes[i];
    Analyser_Re[i] = c == No_Sample ? No_Point : c * 1e-4;
    Analyser_Im[i] = c == No_Sample ? No_Point : c * -3e-5;
  }
  if (background_too) {
    BG_Acq_Frame_Info = Acq_Frame_Info;
    BG_Trace_Buffers = Trace_Buffers;
    BG_Analyser_Re = Analyser_Re;
    BG_Analyser_Im = Analyser_Im;
  }
  File_View = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMFrm& form = fuzz::Program_Window();
  FuzzedDataProvider in(data, size);
  Choose_View(form, in);
  if (in.ConsumeBool()) Take_Hostile_Record(in);
  else Process_Hostile_Frame(in);
  Draw_Scope_Frame(form);
  Draw_Overlay(form);
  return 0;
}
