#include "acquisition/process_frame.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "acquisition/analyser_points.h"
#include "acquisition/frame_hooks.h"
#include "acquisition/frame_stages.h"
#include "acquisition/global.h"
#include "acquisition/multirate.h"
#include "acquisition/sc_thread.h"
#include "acquisition/worker_snapshot.h"
#include "window_state/settings_globals.h"

namespace {

Worker_Snapshot Snapshot;  // the worker's copy of the GUI's settings for the current frame
Multi_Rate_State Multi_Rate;

// Between the multi-rate stage's transforms the GUI may draw what is pending.
void Let_Gui_Draw() {
  if (Redraw_Req || Overlay_Req) Scope_Thread.Synchronize(Sync_Gui_Update);
}
const std::function<void()> Between_Transforms = Let_Gui_Draw;

int64_t Pos_Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// Logic bits the analog stream carries per step: two per group, unless packed.
int32_t Interleaved_Bits(const Frame_Layout& f) {
  return f.packed ? 0 : 2 * (f.d12 ? 1 : 0) + 2 * (f.d34 ? 1 : 0);
}

}  // namespace

Frame_Layout Decode_Frame_Layout(const uint8_t* t) {
  Frame_Layout f;
  f.pre = Get_U16(t + 9);
  f.post = Get_U16(t + 11);
  f.n = f.pre + f.post;
  f.mask = t[trailer::Channel_Mask];
  f.a1 = f.mask & 0x01;
  f.a2 = f.mask & 0x02;
  f.d12 = f.mask & 0x04;
  f.d34 = f.mask & 0x08;
  f.packed = f.mask & 0x10;
  f.multi = f.mask & 0x20;
  f.write_pointer = Get_U16(t + trailer::Ring_Write);
  f.ring_position = Get_U16(t + trailer::Ring_Position);
  f.start = f.n > 0 ? static_cast<int32_t>(Pos_Mod(int64_t{f.pre} - f.write_pointer, f.n)) : 0;
  return f;
}

bool Frame_Is_Consistent(const uint8_t* trailer, size_t analog_len, size_t digital_len) {
  if (!trailer) return false;
  const Frame_Layout f = Decode_Frame_Layout(trailer);
  if (f.n > Frame_Max_Record || (f.packed && f.n > Frame_Max_Packed_Record)) return false;
  if (f.n > 0 && f.write_pointer >= f.n) return false;
  const bool ring = trailer[33] & 0x04, valid_to_q = trailer[trailer::Status] & 0x01;
  if ((ring || valid_to_q) && f.ring_position >= std::max(f.n, 1)) return false;
  const int64_t steps = f.multi ? int64_t{4} * f.n : f.n;
  const int64_t analog = steps * ((f.a1 ? 1 : 0) + (f.a2 ? 1 : 0)) + steps * Interleaved_Bits(f) / 8;
  const int64_t digital = f.packed ? int64_t{f.n} * 2 * ((f.d12 ? 1 : 0) + (f.d34 ? 1 : 0)) : 0;
  return static_cast<int64_t>(analog_len) == analog && static_cast<int64_t>(digital_len) == digital;
}

void Unwrap_Frame(const Frame_Layout& f, const uint8_t* analog, const uint8_t* digital,
                  Sample_Arrays& raw) {
  if (f.n <= 0) return;
  int32_t* const a1 = raw[Channel::A1].data();
  int32_t* const a2 = raw[Channel::A2].data();
  int32_t* const d[4] = {raw[Channel::D1].data(), raw[Channel::D2].data(), raw[Channel::D3].data(),
                         raw[Channel::D4].data()};
  // Interleaved logic: each enabled channel walks the ring on its own, one position per bit.
  int enabled[4], count = 0;
  if (!f.packed && f.d12) enabled[count++] = 0, enabled[count++] = 1;
  if (!f.packed && f.d34) enabled[count++] = 2, enabled[count++] = 3;
  int32_t logic_pos[4] = {f.start, f.start, f.start, f.start};
  int bits = 0, next_logic = 0;

  const uint8_t* in = analog;
  const int64_t steps = f.multi ? int64_t{4} * f.n : f.n;
  int32_t p = f.start;
  for (int64_t s = 0; s < steps; ++s) {
    a1[p] = f.a1 ? *in++ << 8 : No_Sample;
    a2[p] = f.a2 ? *in++ << 8 : No_Sample;
    if (!f.packed)
      for (int32_t* ch : d) ch[p] = No_Sample;
    if (count > 0) {
      bits += count;
      if (bits >= 8) {
        const uint8_t byte = *in++;
        for (int b = 0; b < 8; ++b) {
          const int c = enabled[next_logic];
          d[c][logic_pos[c]] = ((byte >> b) & 1) << 8;
          logic_pos[c] = Ring_Next_Index(logic_pos[c], f.start, f.n);
          next_logic = next_logic + 1 == count ? 0 : next_logic + 1;
        }
        bits -= 8;
      }
    }
    p = Ring_Next_Index(p, f.start, f.n);
  }

  if (!f.packed) return;
  // Packed logic: per position one byte per channel of an enabled group, bit j the sample at
  // 8p + j.
  const bool present[4] = {f.d12, f.d12, f.d34, f.d34};
  const uint8_t* packed = digital;
  p = f.start;
  for (int32_t s = 0; s < f.n; ++s) {
    for (int c = 0; c < 4; ++c) {
      int32_t* const out = d[c] + int64_t{8} * p;
      if (!present[c]) {
        std::fill_n(out, 8, No_Sample);
        continue;
      }
      const uint8_t byte = *packed++;
      for (int j = 0; j < 8; ++j) out[j] = ((byte >> j) & 1) << 8;
    }
    p = Ring_Next_Index(p, f.start, f.n);
  }
}

bool Process_Frame(const uint8_t* analog, size_t analog_len, const uint8_t* digital,
                   size_t digital_len, const uint8_t* trailer) {
  Take_Worker_Snapshot(Snapshot);
  return Process_Frame(Snapshot, analog, analog_len, digital, digital_len, trailer);
}

bool Process_Frame(const Worker_Snapshot& snap, const uint8_t* analog, size_t analog_len,
                   const uint8_t* digital, size_t digital_len, const uint8_t* trailer_in) {
  if (!Frame_Is_Consistent(trailer_in, analog_len, digital_len)) return false;
  if ((analog_len > 0 && !analog) || (digital_len > 0 && !digital)) return false;
  // The reconstruction may mark the frame as triggered: work on a copy of the trailer.
  std::array<uint8_t, Trailer_Size> trailer;
  std::memcpy(trailer.data(), trailer_in, Trailer_Size);
  const uint8_t* const t = trailer.data();
  const Frame_Settings& s = snap.frame;
  const Frame_Layout f = Decode_Frame_Layout(t);

  Unwrap_Frame(f, analog, digital, Raw_Samples);
  // The GUI may draw between the multi-rate stage's transforms, and a GUI handler may read the
  // record while the worker waits there: until that stage is done they must see the last frame
  // whole, so the stages up to it fill a copy of the record.
  Frame_Record staged = Acq_Frame_Info;
  Set_Frame_Scales(t, s, FPGA_DT, staged);

  if (!f.multi) {
    staged.Set_Recon_State(0);
    staged.Set_Thread_FFT_Channel(0);
    Multi_Rate.Raise_Restart();
  } else {
    Multi_Rate_Settings m;
    m.FFT_Ave_On = s.FFT_Ave_On;
    m.FFT_Ave = s.FFT_Ave;
    m.Menu_FFT_A1 = s.Menu_FFT_A1;
    m.Menu_FFT_A2 = s.Menu_FFT_A2;
    m.Time_Per_Div = s.Time_Per_Div;
    m.Trig_Pre = s.Trig_Pre;
    Multi_Rate_Reconstruct(Multi_Rate, m, trailer, f.n, Raw_Samples, staged, Thread_Spectrum,
                           Between_Transforms);
  }
  Frame_Record& info = Acq_Frame_Info;
  info = staged;

  const Trace_Plan plan = Set_Record_Fields(f, t, snap, info);
  Stage_Recorder(f, t, plan.high_res, Raw_Samples);
  Fill_Traces(plan, f.n, Raw_Samples, Trace_Buffers);

  if (t[4] & 0x04)
    Analyser_Sweep_Points(s, info, Trace_Buffers, Analyser_Re, Analyser_Im);
  else
    info.Set_Analyser_Kind(0);

  Set_Frame_Statistics(f, t, s, Trace_Buffers, info);
  // The sub-sample trigger position completes the record before the tools see it.
  Set_Sub_Sample_Trigger(f, t, snap, Trace_Buffers, info);
  Run_Frame_Hooks(Frame_Hook_Slot::Lc_Meter, Frame_Hook_Slot::Zero_Clbr, info);
  return true;
}
