// Frame processing, stages 2 and 4: scales, the record's fields and counts, the recorder's
// samples and the traces.
#include <algorithm>
#include <climits>

#include "acquisition/frame_settings.h"
#include "acquisition/frame_stages.h"
#include "acquisition/range_codes.h"
#include "acquisition/recorder_staging.h"
#include "acquisition/register_image.h"
#include "acquisition/worker_snapshot.h"
#include "platform/int_convert.h"

namespace {

// Raw index after the last A1 sample the recorder took; -1 before its first frame.
int32_t Rec_Position = -1;

// Microvolts per division as a whole part and millionths; a probe factor that gives no usable
// number leaves the scale at the instrument's own.
void Scale_Parts(int32_t uv, double probe, int32_t& whole, int32_t& micro) {
  double v = uv * probe;
  int64_t w = Round_To_Int(v);
  if (w == INT64_MIN || w > INT32_MAX || w < INT32_MIN) {
    v = uv;
    w = uv;
  }
  whole = static_cast<int32_t>(w);
  const int64_t m = Round_To_Int((v - static_cast<double>(w)) * 1e6);
  micro = m == INT64_MIN ? 0 : static_cast<int32_t>(m);
}

// The 16-bit code of a pair: its first sample holds the high byte x 256, its second the low byte
// x 256.
int32_t High_Res_Code(int32_t high, int32_t low) {
  if (high == No_Sample || low == No_Sample) return No_Sample;
  return high + low / 256;
}

// int16 range of a recorder item, which the arithmetic can leave only for missing samples.
int16_t Rec_Item(int32_t v) { return static_cast<int16_t>(std::clamp(v, INT16_MIN + 0, INT16_MAX + 0)); }

// The recorder's item of A1 code c: its low 16 bits with the top bit inverted, as a signed word.
int32_t Offset_Binary(int32_t c) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(c) & 0xFFFF) ^ 0x8000));
}

}  // namespace

void Set_Frame_Scales(const uint8_t* t, const Frame_Settings& s, uint16_t fpga_type,
                      Frame_Record& info) {
  for (int ch = 0; ch < 2; ++ch) {
    int32_t uv = Range_Code_uV_Per_Div(t[38 + ch] & 0x0F);
    if (ch == 0 && (fpga_type & 0x04)) uv = 100000;
    uv /= Gain_Code_Divisor(t[64 + ch] & 0x0F);
    int32_t whole = 0, micro = 0;
    Scale_Parts(uv, ch == 0 ? s.A1_Probe_Factor : s.A2_Probe_Factor, whole, micro);
    if (ch == 0) {
      info.Set_A1_Scale(whole);
      info.Set_A1_Scale_Micro(micro);
    } else {
      info.Set_A2_Scale(whole);
      info.Set_A2_Scale_Micro(micro);
    }
  }
}

Trace_Plan Set_Record_Fields(const Frame_Layout& f, const uint8_t* t, const Worker_Snapshot& snap,
                             Frame_Record& info) {
  const Frame_Settings& s = snap.frame;
  if (info.Recon_State() != 2) {
    info.Set_Trig_Index(f.pre);
    const int64_t period = int64_t{Get_U32(t + 5)} * 5000;
    info.Set_Sample_Period_Ps(period);
    info.Set_Digital_Period_Ps(f.packed ? period / 8 : period);
  }

  Trace_Plan p;
  const uint8_t status = t[trailer::Status];
  p.peak = t[1] & 0x80;
  // 2^exponent; beyond 2^30 the factor would not fit, and only "more than 1" matters here.
  const int32_t hr_factor = (t[1] & 0x40) ? int32_t{1} << std::min<int>(t[21], 30) : 1;
  p.high_res = hr_factor > 1;
  p.packed = f.packed;
  const bool ring = t[33] & 0x04;
  info.Set_Peak_Det_Frame(p.peak ? 1 : 0);
  info.Set_HR_Factor(hr_factor);
  info.Set_Ring_Record(ring ? 1 : 0);
  info.Set_A1_Overdriven((status >> 5) & 1);
  info.Set_A2_Overdriven((status >> 6) & 1);
  info.Set_Acq_Frame_Points(f.n);
  info.Set_Sweep_Span_mHz(s.Gen_Sweep_Span);
  info.Set_Sweep_Start_mHz(s.Gen_Freq);
  info.Set_Acq_Frame_Gen_Ampl(static_cast<int32_t>(snap.regs.Get(Reg_Gen_Ampl_mV)));
  info.Set_Info_Gen_Phase(Get_U16(t + trailer::Gen_Phase));
  info.Set_Analyser_Wide_RBW(s.IQ_Win_En ? 1 : 0);
  info.Set_Info_Ext_F_Mult(s.Ext_F_Mult);
  info.Set_Info_NA_Rx_Shift_En(s.NA_Rx_Shift_En ? 1 : 0);
  info.Set_Info_NA_Rx_Shift_F(s.NA_Rx_Shift_F);
  info.Set_Info_NA_Fix_Rx_F(s.NA_Fix_Rx_F && s.Debug_Mode ? 1 : 0);
  info.Set_Info_NA_Async_Fs_En(s.NA_Async_Fs_En ? 1 : 0);
  info.Set_Info_Async_Fs_NF(s.Debug_Mode ? s.Async_Fs_NF : 2);

  // Pairs of raw samples make one point.
  p.points = f.n;
  p.q = f.ring_position;
  if (p.peak || p.high_res) {
    p.q /= 2;
    p.points /= 2;
    info.Set_Trig_Index(info.Trig_Index() / 2);
  }
  info.Set_Acq_Frame_Points(p.points);

  if (!ring) {
    p.analog_count = p.write_pos = p.points;
  } else {
    const bool filled = status & 0x02, partial = status & 0x01;
    if (filled && partial) {
      p.analog_count = p.points;
      p.rotate = s.Lenta_Mode;
      p.write_pos = s.Lenta_Mode ? p.points : p.q;
    } else if (filled) {
      p.analog_count = p.write_pos = p.points;
    } else if (partial) {
      p.analog_count = p.write_pos = std::min(p.q, p.points);
    }
  }
  // A ring shown oldest first needs q inside the points it rotates.
  if (p.rotate && p.q > p.points) p.rotate = false;
  p.digital_count = f.packed ? std::min<int64_t>(int64_t{8} * p.analog_count, INT32_MAX) : p.analog_count;
  info.Set_Analog_Count(p.analog_count);
  info.Set_Ring_Write_Pos(p.write_pos);
  info.Set_Digital_Count(p.digital_count);
  return p;
}

void Stage_Recorder(const Frame_Layout& f, const uint8_t* t, bool high_res, const Sample_Arrays& raw) {
  if (!Rec_Active) {
    Rec_Count = 0;
    Rec_Position = -1;
    return;
  }
  if (!(t[trailer::Status] & 0x01) || f.n <= 0) return;
  const int32_t q = f.ring_position;  // inside the record: the frame is consistent
  int32_t r = Rec_Position;
  Rec_Position = q;
  // The first frame only notes where the ring stands; a position from a longer record of
  // other settings means nothing here.
  if (r < 0 || r >= f.n) return;

  const int32_t* const a1 = raw[Channel::A1].data();
  int32_t count = std::clamp(Rec_Count.load(), 0, Rec_Buffer_Size);
  // Each pass takes at least one sample, so the copy ends within one turn of the ring.
  for (int32_t taken = 0; r != q && taken < f.n; ++taken) {
    if (count >= Rec_Buffer_Size) {  // full: the newest samples are lost, and the recording
      Rec_Lost = 1;                    // stops at the last one it holds
      break;
    }
    int32_t item = Offset_Binary(a1[r]);
    if (high_res) {
      const int32_t next = r + 1 == f.n ? 0 : r + 1;
      item += a1[next] / 256;
      Rec_Buffer[count++] = Rec_Item(item);
      if (next == q) break;  // an odd distance: the pair steps over q
      r = next + 1 == f.n ? 0 : next + 1;
    } else {
      Rec_Buffer[count++] = Rec_Item(item);
      r = r + 1 == f.n ? 0 : r + 1;
    }
  }
  Rec_Count = count;
}

void Fill_Traces(const Trace_Plan& p, int32_t n, const Sample_Arrays& raw, Trace_Set& traces) {
  const int32_t step = p.high_res || p.peak ? 2 : 1;
  const int32_t points = std::min(p.points, Trace_Set::Length);
  const int32_t analog_count = std::min(p.analog_count, points);
  const int32_t* a[2] = {raw[Channel::A1].data(), raw[Channel::A2].data()};
  const int32_t* d[4] = {raw[Channel::D1].data(), raw[Channel::D2].data(), raw[Channel::D3].data(),
                         raw[Channel::D4].data()};
  int32_t* a_min[2] = {traces.Min(Channel::A1).data(), traces.Min(Channel::A2).data()};
  int32_t* a_max[2] = {traces.Max(Channel::A1).data(), traces.Max(Channel::A2).data()};
  const Channel logic[4] = {Channel::D1, Channel::D2, Channel::D3, Channel::D4};
  int32_t* d_min[4];
  int32_t* d_max[4];
  for (int c = 0; c < 4; ++c) {
    d_min[c] = traces.Min(logic[c]).data();
    d_max[c] = traces.Max(logic[c]).data();
  }

  // The output shown at place t: t itself, or, for a filled ring turned so that its oldest
  // point (at q) comes first, the output q places on, around the ring. Walking the places (not
  // the outputs) keeps every write inside the traces, also when the ring holds more outputs
  // than they do (packed logic: eight a point).
  const auto source = [&](int32_t t, int32_t scale) {
    if (!p.rotate) return t;
    const int64_t w = int64_t{p.write_pos} * scale;
    int64_t i = t + int64_t{p.q} * scale;
    if (i >= w) i -= w;
    return static_cast<int32_t>(i);
  };

  // Analog channels: one output per point.
  for (int32_t t = 0; t < points; ++t) {
    const int32_t i = source(t, 1);
    const int64_t k = int64_t{i} * step;
    for (int c = 0; c < 2; ++c) {
      int32_t lo = No_Sample, hi = No_Sample;
      if (t < analog_count) {
        if (p.high_res) {
          lo = hi = High_Res_Code(a[c][k], a[c][k + 1]);
        } else {
          lo = a[c][k];
          hi = p.peak ? a[c][k + 1] : lo;
        }
      }
      a_min[c][t] = lo;
      a_max[c][t] = hi;
    }
  }

  // Logic channels: the same points, or eight outputs a point when packed.
  const int64_t raw_logic = p.packed ? int64_t{8} * n : n;
  const int32_t scale = p.packed ? 8 : 1;
  int32_t outputs = static_cast<int32_t>(std::min<int64_t>(raw_logic / step, Trace_Set::Length));
  // A turned ring holds exactly its points: a trailing odd sample has no place in it.
  if (p.rotate) outputs = std::min(outputs, p.write_pos * scale);
  const int32_t digital_count = std::min(p.digital_count, outputs);
  for (int32_t t = 0; t < outputs; ++t) {
    const int32_t i = source(t, scale);
    const int64_t k = int64_t{i} * step;
    for (int c = 0; c < 4; ++c) {
      const bool valid = t < digital_count;
      d_min[c][t] = valid ? d[c][k] : No_Sample;
      d_max[c][t] = valid ? d[c][k + (step - 1)] : No_Sample;
    }
  }

  // Past the outputs there is nothing to show.
  for (int c = 0; c < 2; ++c) {
    std::fill(a_min[c] + points, a_min[c] + Trace_Set::Length, No_Sample);
    std::fill(a_max[c] + points, a_max[c] + Trace_Set::Length, No_Sample);
  }
  for (int c = 0; c < 4; ++c) {
    std::fill(d_min[c] + outputs, d_min[c] + Trace_Set::Length, No_Sample);
    std::fill(d_max[c] + outputs, d_max[c] + Trace_Set::Length, No_Sample);
  }
}
