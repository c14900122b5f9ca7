#include "acquisition/analyser_points.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "acquisition/frame_settings.h"
#include "platform/driver_lock.h"

namespace {

constexpr double Raw_Unit = 1.9073486328125e-6;  // 2^-19
constexpr int32_t Raw_Mid = 524288;              // 2^19

int32_t High(int32_t code) { return code == 256 ? 1 : 0; }

}  // namespace

bool Analyser_Raw_Point(const Trace_Set& traces, int i, Complex& out) {
  if (i < 0 || i >= Trace_Set::Length) return false;
  const int32_t a1 = traces.Min(Channel::A1)[i], a2 = traces.Min(Channel::A2)[i];
  if (a1 == No_Sample || a2 == No_Sample) return false;
  const auto low_bits = [&](Channel first, Channel second) {
    return 8 * High(traces.Min(first)[i]) + 4 * High(traces.Min(second)[i]) +
           2 * High(traces.Max(first)[i]) + High(traces.Max(second)[i]);
  };
  const int64_t re = 16 * int64_t{a1} + low_bits(Channel::D1, Channel::D3) - Raw_Mid;
  const int64_t im = 16 * int64_t{a2} + low_bits(Channel::D2, Channel::D4) - Raw_Mid;
  const double r = re == 0 && im == 0 ? 0.5 : static_cast<double>(re);
  out = {r * Raw_Unit, static_cast<double>(im) * Raw_Unit};
  return true;
}

bool Clbr_Loaded(const Clbr_File_Header& h, std::span<const Complex> data) {
  return h.Word[0] > 0 && h.Word[2] != 0 && !data.empty();
}

Complex Clbr_Value_At(const Clbr_File_Header& h, std::span<const Complex> data, double f_hz) {
  const int64_t points = std::min<int64_t>({h.Word[0], static_cast<int64_t>(data.size()), Clbr_Points_Max});
  if (points <= 0) return {};
  const double x = (f_hz - h.Word[1]) * static_cast<double>(h.Word[0]) / h.Word[2];
  if (!(x >= 0)) return data[0];  // below the start (or no number)
  if (x < static_cast<double>(points - 1)) {
    const auto k = static_cast<size_t>(x);
    return Complex_Polar_Interp(data[k], data[k + 1], x - static_cast<double>(k));
  }
  return data[static_cast<size_t>(points - 1)];
}

void Analyser_Sweep_Points(const Frame_Settings& s, Frame_Record& info, const Trace_Set& traces,
                           Analyser_Array& re, Analyser_Array& im) {
  const int kind = s.Menu_AA ? 2 : 1;
  info.Set_Analyser_Kind(kind);
  const int32_t points = std::clamp(info.Acq_Frame_Points(), 0, Analyser_Points);
  const double divisions = static_cast<double>(info.Acq_Frame_Points()) - info.Trig_Index();
  const double step = divisions != 0 ? static_cast<double>(info.Sweep_Span_mHz()) / divisions : 0;
  const double start = static_cast<double>(info.Sweep_Start_mHz());
  const double gen_ampl = info.Acq_Frame_Gen_Ampl();
  const double mv_per_unit = (info.A1_Scale() + info.A1_Scale_Micro() * 1e-6) * 8 * 0.001;

  // The calibration arrays belong to the GUI thread, which changes them under this lock.
  const bool na_use = kind == 1 && s.NA_Use_Clbr;
  const bool aa_use = kind == 2 && s.AA_Use_Clbr && gen_ampl != 0;
  std::unique_lock lock(Snapshot_Mutex, std::defer_lock);
  if (na_use || aa_use) lock.lock();
  const bool na_clbr = na_use && Clbr_Loaded(Na_Clbr_Header, Na_Clbr_Data);
  const bool aa_clbr = aa_use && Clbr_Loaded(Aa_Clbr_Header, Aa_Clbr_E1) &&
                       Clbr_Loaded(Aa_Clbr_Header, Aa_Clbr_E2) && Clbr_Loaded(Aa_Clbr_Header, Aa_Clbr_E3);
  if (!na_clbr && !aa_clbr && lock.owns_lock()) lock.unlock();

  for (int32_t i = 0; i < points; ++i) {
    Complex raw;
    if (!Analyser_Raw_Point(traces, i, raw)) {
      re[i] = im[i] = No_Point;
      continue;
    }
    const double f_hz = (start + i * step) * 0.001;
    Complex out;
    if (kind == 1) {
      out = na_clbr ? Clbr_Value_At(Na_Clbr_Header, Na_Clbr_Data, f_hz) * raw : raw;
    } else if (gen_ampl == 0) {
      out = {1e-30, 1e-30};
    } else {
      const Complex vm{mv_per_unit * raw.re, mv_per_unit * raw.im};
      const Complex gm = Complex{2 * vm.re, 2 * vm.im} / Complex{gen_ampl / 2, 0} - Complex{1, 0};
      if (aa_clbr) {
        const Complex e1 = Clbr_Value_At(Aa_Clbr_Header, Aa_Clbr_E1, f_hz);
        const Complex e2 = Clbr_Value_At(Aa_Clbr_Header, Aa_Clbr_E2, f_hz);
        const Complex e3 = Clbr_Value_At(Aa_Clbr_Header, Aa_Clbr_E3, f_hz);
        out = Osl_Corrected(e1, e2, e3, gm);
      } else {
        out = gm;
      }
    }
    if (std::isfinite(out.re) && std::isfinite(out.im)) {
      re[i] = out.re;
      im[i] = out.im;
    } else {
      re[i] = im[i] = No_Point;
    }
  }
}
