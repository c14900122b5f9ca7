#include "files/sweep_rows.h"

#include <algorithm>

namespace {

constexpr double Empty_Point = 5e29;

}  // namespace

std::vector<Sweep_Row> Sweep_Rows(const Frame_Record& r) {
  std::vector<Sweep_Row> rows;
  const int32_t points = std::clamp(r.Analog_Count(), 0, Analyser_Points);
  const double divisions = static_cast<double>(r.Acq_Frame_Points()) - r.Trig_Index();
  const double step = divisions != 0 ? static_cast<double>(r.Sweep_Span_mHz()) * 0.001 / divisions : 0;
  double f = static_cast<double>(r.Sweep_Start_mHz()) * 0.001;
  rows.reserve(static_cast<size_t>(points));
  for (int32_t i = 0; i < points; ++i) {
    const double re = Analyser_Re[static_cast<size_t>(i)], im = Analyser_Im[static_cast<size_t>(i)];
    if (re > Empty_Point || im > Empty_Point) break;
    rows.push_back({i, f, Complex(re, im)});
    f += step;
  }
  return rows;
}
