#include "display/analyser_readouts.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/analyser_maths.h"
#include "display/frame_painter.h"
#include "display/screen_text.h"
#include "display/services.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

constexpr std::string_view Dots = "...";
constexpr int Unit_V = 1, Unit_F = 3, Unit_H = 4, Unit_Ohm = 5, Unit_W = 6;
constexpr double Full = 65536;

// General format with `digits` significant digits, in the program's decimal notation.
std::string General(double v, int digits) {
  if (!std::isfinite(v)) return std::string(Dots);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  std::string s(buf);
  for (char& c : s)
    if (c == '.') c = Decimal_Separator();
  return s;
}

// Fixed notation, or "..." for a value that is not a finite number.
std::string Fixed(double v, int decimals, std::string_view suffix = {}) {
  if (!std::isfinite(v)) return std::string(Dots);
  return Format_Fixed(v, decimals) + std::string(suffix);
}

std::string Ohms(double v) {
  return std::isfinite(v) && std::fabs(v) < 100000 ? Format_Value_Unit(v, Unit_Ohm, -3, false) : std::string(Dots);
}

// The equivalent component of reactance x at w: label and value text ("..." when out of range).
void Component(double x, double w, const char* c_label, const char* l_label, std::string& label, std::string& value) {
  Equivalent_Component e;
  label = x < 0 ? c_label : l_label;
  if (!std::isfinite(x) || std::fabs(x) >= 100000 || !Reactance_Component(x, w, e)) {
    value = Dots;
    return;
  }
  value = Format_Value_Unit(e.value, e.capacitance ? Unit_F : Unit_H, -3, false);
}

// The sweep points under the markers and whether the readouts follow them.
struct Markers {
  int i1 = -1, i2 = -1;
  bool one = false, two = false;
  bool track = false;     // the readouts have something to show
  bool measured = false;  // ... and take it from the sweep points, not the cursor heights
};

bool Point_Usable(const Frame_Record& fr, int64_t i) {
  if (fr.Analyser_Kind() == 0 || fr.Analog_Count() <= 0) return false;
  if (i < 0 || i >= fr.Analog_Count() || i >= Analyser_Points) return false;
  return Analyser_Point_Valid(Analyser_Re[i], Analyser_Im[i]);
}

int Index_Of(const Frame_Record& fr, int32_t x) {
  const double v = fr.Acq_Frame_Points() * static_cast<double>(x) * 0.0002 / IQ_Zoom_Value;
  return static_cast<int>(Round_Clamp(v, -(1 << 30), 1 << 30, 0)) + View_Start;
}

Markers Marker_Points(TMFrm& form, const Frame_Record& fr) {
  Markers m;
  m.one = form.Menu_Markers_1.Checked();
  m.two = !m.one && form.Menu_Markers_2.Checked();
  int64_t i1 = Index_Of(fr, Marker1_x), i2 = Index_Of(fr, Marker2_x);
  if (i1 > i2) std::swap(i1, i2);
  if (m.one) i1 = Index_Of(fr, Marker_x);
  if (form.Menu_AA.Checked() && form.Menu_Smith_Chart.Checked()) i1 = View_Start;
  m.i1 = Point_Usable(fr, i1) ? static_cast<int>(i1) : -1;
  m.i2 = Point_Usable(fr, i2) ? static_cast<int>(i2) : -1;
  m.track = (m.one && m.i1 >= 0) || (m.two && m.i1 >= 0 && m.i2 >= 0) || !IQ_Markers;
  m.measured = IQ_Markers && m.track;
  return m;
}

Complex Point(int i) { return {Analyser_Re[i], Analyser_Im[i]}; }

class Readouts {
 public:
  explicit Readouts(std::vector<Analyser_Readout>& out) : out_(out) { out_.clear(); }
  void Add(Readout_Column col, int shift, int row, std::string_view label, std::string value, int32_t color,
           int32_t label_color) {
    Analyser_Readout& r = out_.emplace_back();
    r.column = col;
    r.shift = shift;
    r.row = row;
    r.label = label;
    r.value = std::move(value);
    r.color = color;
    r.label_color = label_color;
  }

 private:
  std::vector<Analyser_Readout>& out_;
};

// The phase under the markers at Col_2: the network analyser's arg G or the impedance angle.
void Phase_Readout(const Markers& m, Readouts& r, bool network) {
  const auto phase = [&](int i) {
    return network ? Point(i).Arg() * 57.29577951308232 : AA_Point_Values(Point(i), AA_R0).phase_deg;
  };
  std::string value(Dots);
  if (m.track) {
    double v;
    if (m.one) v = m.measured ? phase(m.i1) : (32768 - Marker_y) * 360.0 / Full;
    else v = m.measured ? std::fabs(phase(m.i1) - phase(m.i2)) : std::abs(Marker1_y - Marker2_y) * 360.0 / Full;
    value = Fixed(v, 2, " Deg");
  }
  r.Add(Readout_Column::C2, 0, 3, m.one ? "Ph = " : "dPh = ", value, Color_Markers, Color_NA_Phase);
}

void Network_Readouts(TMFrm& form, const Frame_Record& fr, const Markers& m, Readouts& r) {
  const double ks = (fr.A1_Scale() + fr.A1_Scale_Micro() * 1e-6) / A1_Sens_uV;
  const double vfs = 8 * A1_Sens_uV * 0.790625 / (2 * std::numbers::sqrt2);
  const bool linear = NA_Amp_Div == 0;
  const double div = NA_Amp_Div;
  const bool phase = form.Menu_NA_Phase.Checked();
  const int32_t mk = Color_Markers, ampl = Color_NA_Ampl;
  if (m.one) {
    if (!m.track) {
      r.Add(Readout_Column::L, 0, 3, "V = ", std::string(Dots), mk, ampl);
      r.Add(Readout_Column::C0, 0, 3, "", "... Vrms", mk, mk);
      r.Add(Readout_Column::C1, 0, 3, "", "... dBm", mk, mk);
      if (!phase) r.Add(Readout_Column::C2, 0, 3, "", "... W", mk, mk);
    } else {
      double a, d = 0;
      if (m.measured) {
        const NA_Values v = NA_Point_Values(Point(m.i1), ks);
        a = v.a;
        d = v.a_db;
      } else if (linear) {
        a = (1 - Marker_y / Full) * 1.6;
      } else {
        d = -Marker_y / Full * 8 * div + div;
        a = std::pow(10.0, 0.05 * d);
      }
      const int db_decimals = NA_Amp_Div >= 10 && !IQ_Markers ? 1 : 2;
      r.Add(Readout_Column::L, 0, 3, "V = ", linear ? Fixed(a, 3) : Fixed(d, db_decimals, " dB"), mk, ampl);
      const double v = a * vfs;
      r.Add(Readout_Column::C0, 0, 3, "", std::isfinite(v) ? Format_Value_Unit(v, Unit_V, -4, false) + "rms"
                                                           : "... Vrms", mk, mk);
      r.Add(Readout_Column::C1, 0, 3, "", v != 0 ? Fixed(10 * std::log10(v * v * 0.02) - 90, 2, " dBm") : "... dBm", mk,
            mk);
      if (!phase)
        r.Add(Readout_Column::C2, 0, 3, "",
              std::isfinite(v) ? Format_Value_Unit(v * v * 2e-8, Unit_W, -4, false) : "... W", mk, mk);
    }
  } else {
    std::string v1(Dots), v2(Dots), dv(Dots), ratio(Dots);
    if (m.track) {
      double r1, r2, dd;
      int32_t y1 = Marker1_y, y2 = Marker2_y;
      if (y1 > y2) std::swap(y1, y2);
      if (m.measured) {
        const NA_Values p1 = NA_Point_Values(Point(m.i1), ks), p2 = NA_Point_Values(Point(m.i2), ks);
        r1 = linear ? p1.a : p1.a_db;
        r2 = linear ? p2.a : p2.a_db;
        dd = std::fabs(p1.a_db - p2.a_db);
      } else if (linear) {
        r1 = (1 - y1 / Full) * 1.6;
        r2 = (1 - y2 / Full) * 1.6;
        dd = r1 != 0 && r2 != 0 ? std::fabs(20 * std::log10(std::fabs(r1)) - 20 * std::log10(std::fabs(r2)))
                                : std::nan("");
      } else {
        r1 = -y1 / Full * 8 * div + div;
        r2 = -y2 / Full * 8 * div + div;
        dd = std::abs(y1 - y2) * 8 * div / Full;
      }
      v1 = linear ? Fixed(r1, 3) : Fixed(r1, 2, " dB");
      v2 = linear ? Fixed(r2, 3) : Fixed(r2, 2, " dB");
      dv = Fixed(dd, 2, " dB");
      if (std::isfinite(dd))
        ratio = General(std::pow(10.0, 0.05 * dd), 4) + " (" + General(std::pow(10.0, -0.05 * dd), 3) + ")";
    }
    r.Add(Readout_Column::L, 0, 3, "V1 = ", v1, mk, ampl);
    r.Add(Readout_Column::C0, 0, 3, "V2 = ", v2, mk, ampl);
    r.Add(Readout_Column::C1, 0, 3, "dV = ", dv, mk, ampl);
    if (!phase) r.Add(Readout_Column::C2, 0, 3, "V/V = ", ratio, mk, ampl);
  }
  if (phase) Phase_Readout(m, r, true);
}

void Smith_Readouts(const Markers& m, const Analyser_Sweep& sweep, Readouts& r) {
  const int32_t text = Color_Grid_Frame, label = Color_AA_SWR;
  const bool ok = m.i1 >= 0;
  AA_Values v;
  if (ok) v = AA_Point_Values(Point(m.i1), AA_R0);
  r.Add(Readout_Column::L, 0, 2, "SWR = ", ok && v.swr < 1000 ? Fixed(v.swr, 2) : std::string(Dots), text, label);
  r.Add(Readout_Column::C0, 0, 2, "R.L. = ", ok ? Fixed(v.rl_db, 2, " dB") : std::string(Dots), text, label);
  r.Add(Readout_Column::L, 0, 3, "Rs = ", ok ? Ohms(v.rs) : std::string(Dots), text, label);
  r.Add(Readout_Column::C0, 0, 3, "Xs = ", ok ? Ohms(v.xs) : std::string(Dots), text, label);
  r.Add(Readout_Column::C1, 0, 3, "|Z| = ", ok ? Ohms(v.abs_z) : std::string(Dots), text, label);
  std::string cl_label = "Ls = ", cl_value(Dots);
  if (ok) Component(v.xs, 2 * std::numbers::pi * sweep.f_left_hz, "Cs = ", "Ls = ", cl_label, cl_value);
  r.Add(Readout_Column::C2, 0, 3, cl_label, cl_value, text, label);
}

// One quantity of the antenna analyser's graphs.
struct Quantity {
  bool shown;
  const char* label;       // marker 1
  const char* diff_label;  // both markers: the difference
  double (*measured)(const AA_Values&);
  double (*cursor)(double h);     // at the cursor's height above the bottom (codes)
  double (*cursor_diff)(double dy);
  std::string (*format)(double);
  int32_t label_color;
};

double Rs_Cursor(double h) { return 2 * AA_Imp_Scale * (h / Full - 0.5); }
double Ohm_Diff(double dy) { return dy * 2 * AA_Imp_Scale / Full; }

void Antenna_Readouts(TMFrm& form, const Markers& m, const Analyser_Sweep& sweep, Readouts& r) {
  auto swr_format = [](double v) { return v < 1000 ? Fixed(v, AA_SWR_Scale < 7.9 ? 3 : 2) : std::string(Dots); };
  const Quantity graph1[] = {
      {form.Menu_AA_G1_SWR.Checked(), "SWR = ", "dSWR = ", [](const AA_Values& v) { return v.swr; },
       [](double h) { return 1 + h * AA_SWR_Scale / Full; }, [](double dy) { return dy * AA_SWR_Scale / Full; },
       swr_format, Color_AA_SWR},
      {form.Menu_AA_G1_RL.Checked(), "R.L. = ", "dR.L. = ", [](const AA_Values& v) { return v.rl_db; },
       [](double h) { return -80 * (Full - h) / Full; }, [](double dy) { return dy * 80 / Full; },
       [](double v) { return Fixed(v, 2, " dB"); }, Color_AA_SWR},
      {form.Menu_AA_G1_Q.Checked(), "Q = ", "dQ = ", [](const AA_Values& v) { return v.q; },
       [](double h) { return h / Full * AA_Q_Scale; }, [](double dy) { return dy * AA_Q_Scale / Full; },
       [](double v) { return v < 10000 ? Fixed(v, 1) : std::string(Dots); }, Color_AA_SWR},
  };
  auto either = [](const ctl::Menu_Item& a, const ctl::Menu_Item& b) { return a.Checked() || b.Checked(); };
  const Quantity graphs23[] = {
      {either(form.Menu_AA_G2_Rs, form.Menu_AA_G3_Rs), "Rs = ", "dRs = ", [](const AA_Values& v) { return v.rs; },
       Rs_Cursor, Ohm_Diff, Ohms, Color_AA_Rs},
      {either(form.Menu_AA_G2_Xs, form.Menu_AA_G3_Xs), "Xs = ", "dXs = ", [](const AA_Values& v) { return v.xs; },
       Rs_Cursor, Ohm_Diff, Ohms, Color_AA_Xs},
      {either(form.Menu_AA_G2_Z, form.Menu_AA_G3_Z), "|Z| = ", "d|Z| = ", [](const AA_Values& v) { return v.abs_z; },
       [](double h) { return h * AA_Imp_Scale / Full; }, [](double dy) { return dy * AA_Imp_Scale / Full; }, Ohms,
       Color_AA_Z},
      {either(form.Menu_AA_G2_Rp, form.Menu_AA_G3_Rp), "Rp = ", "dRp = ", [](const AA_Values& v) { return v.rp; },
       Rs_Cursor, Ohm_Diff, Ohms, Color_AA_Rp},
      {either(form.Menu_AA_G2_Xp, form.Menu_AA_G3_Xp), "Xp = ", "dXp = ", [](const AA_Values& v) { return v.xp; },
       Rs_Cursor, Ohm_Diff, Ohms, Color_AA_Xp},
  };
  AA_Values p1, p2;
  if (m.measured && m.i1 >= 0) p1 = AA_Point_Values(Point(m.i1), AA_R0);
  if (m.measured && m.i2 >= 0) p2 = AA_Point_Values(Point(m.i2), AA_R0);
  const double h = Full - Marker_y, dy = std::abs(Marker1_y - Marker2_y);
  auto text_of = [&](const Quantity& q) {
    if (!m.track) return std::string(Dots);
    double v;
    if (m.one) v = m.measured ? q.measured(p1) : q.cursor(h);
    else v = m.measured ? std::fabs(q.measured(p1) - q.measured(p2)) : q.cursor_diff(dy);
    return std::isfinite(v) ? q.format(v) : std::string(Dots);
  };
  for (const Quantity& q : graph1)
    if (q.shown) r.Add(Readout_Column::L, 0, 3, m.one ? q.label : q.diff_label, text_of(q), Color_Markers, q.label_color);
  int shift = 0;
  for (const Quantity& q : graphs23)
    if (q.shown)
      r.Add(Readout_Column::C0, shift++, 3, m.one ? q.label : q.diff_label, text_of(q), Color_Markers, q.label_color);

  const bool xs_graph = either(form.Menu_AA_G2_Xs, form.Menu_AA_G3_Xs);
  if (m.one && (xs_graph || either(form.Menu_AA_G2_Xp, form.Menu_AA_G3_Xp))) {
    double x = 0;
    const char *c_label = "C = ", *l_label = "L = ";
    if (m.measured) {
      x = xs_graph ? p1.xs : p1.xp;
      c_label = xs_graph ? "Cs = " : "Cp = ";
      l_label = xs_graph ? "Ls = " : "Lp = ";
    } else {
      x = Rs_Cursor(h);
    }
    const double f = Marker_x * 0.0002 * sweep.span_hz / IQ_Zoom_Value + sweep.f_left_hz;
    std::string label, value;
    Component(x, 2 * std::numbers::pi * f, c_label, l_label, label, value);
    if (!m.track) value = Dots;
    r.Add(Readout_Column::C0, shift, 3, label, value, Color_Markers, xs_graph ? Color_AA_Xs : Color_AA_Xp);
  }
  if (either(form.Menu_AA_G2_Ph, form.Menu_AA_G3_Ph)) Phase_Readout(m, r, false);
}

}  // namespace

void Analyser_Marker_Readouts(TMFrm& form, const Analyser_Sweep& sweep, std::vector<Analyser_Readout>& out) {
  Readouts r(out);
  const bool na = form.Menu_NA.Checked(), aa = form.Menu_AA.Checked();
  if (!(form.Menu_Markers_1.Checked() || form.Menu_Markers_2.Checked()) || !(na || aa)) return;
  const Frame_Record& fr = Acq_Frame_Info;
  const Markers m = Marker_Points(form, fr);
  if (na) Network_Readouts(form, fr, m, r);
  else if (form.Menu_Smith_Chart.Checked()) Smith_Readouts(m, sweep, r);
  else Antenna_Readouts(form, m, sweep, r);
}

void Draw_Analyser_Marker_Readouts(TMFrm& form, Screen_Text_Writer& writer, const Screen_Text_Layout& layout) {
  static std::vector<Analyser_Readout> readouts;  // keeps its room between frames
  Analyser_Marker_Readouts(form, {layout.F_Left, layout.Sweep_Span_Hz}, readouts);
  std::string text;
  for (const Analyser_Readout& r : readouts) {
    int x = r.column == Readout_Column::L    ? layout.Col_L
            : r.column == Readout_Column::C0 ? layout.Col[0]
            : r.column == Readout_Column::C1 ? layout.Col[1]
                                             : layout.Col[2];
    for (int k = 0; k < r.shift; ++k) x = static_cast<int>(x + Plot_Div_X * 2.5);
    const int y = r.row == 2 ? layout.Row_2 : layout.Row_3;
    text = r.label;
    text += r.value;
    if (r.label.empty()) {
      writer.Text(x, y, r.color, text);
    } else if (r.color == Color_Markers) {
      writer.Readout(x, y, text, r.label, r.label_color);
    } else {
      writer.Text(x, y, r.color, text);
      writer.Text(x, y, r.label_color, r.label);
    }
  }
}
