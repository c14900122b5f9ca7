// Acquisition: RUN, STOP, SINGLE, the time base, the analog and logic channels and the trigger,
// each through the button, menu item or list the user would take.
#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/services.h"
#include "remote/commands.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using namespace remote;

constexpr double Codes_Full_Scale = 65536;  // trigger-level codes over the plot's height

Scpi_Reply Answer_Number(double v) { return Scpi_Reply::Answer(Scpi_Number(v)); }
Scpi_Reply Answer_Bool(bool v) { return Scpi_Reply::Answer(v ? "1" : "0"); }

// The parameter of a setting that takes one boolean / one number in `unit`.
std::optional<bool> Bool_Param(const Scpi_Call& call, Scpi_Reply& failed) {
  if (auto bad = One_Param(call)) {
    failed = *bad;
    return std::nullopt;
  }
  Scpi_Error error;
  const std::optional<bool> v = Boolean_Of(call.params[0], error);
  if (!v) failed = Scpi_Reply::Fail(error.code, error.detail);
  return v;
}

// MINimum and MAXimum stand for `low` and `high`.
std::optional<double> Number_Param(const Scpi_Call& call, const char* unit, double low, double high,
                                   Scpi_Reply& failed) {
  if (auto bad = One_Param(call)) {
    failed = *bad;
    return std::nullopt;
  }
  Scpi_Error error;
  const std::optional<double> v = Number_Or_Bound(call.params[0], unit, low, high, error);
  if (!v) failed = Scpi_Reply::Fail(error.code, error.detail);
  return v;
}

// One of two mnemonics: true for the first.
std::optional<bool> Choice_Param(const Scpi_Call& call, const char* first, const char* second,
                                 Scpi_Reply& failed) {
  if (auto bad = One_Param(call)) {
    failed = *bad;
    return std::nullopt;
  }
  if (Match_Choice(call.params[0], first)) return true;
  if (Match_Choice(call.params[0], second)) return false;
  failed = Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, std::string(first) + " or " + second + " was expected");
  return std::nullopt;
}

// ---- RUN, STOP, SINGle -----------------------------------------------------------------------

Scpi_Reply Run(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  if (auto busy = Refused_While_Busy()) return *busy;
  if (auto none = Refused_Without_Instrument()) return *none;
  return Set_Down(Form().SpeedButton_Run, true);
}

Scpi_Reply Stop(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  if (auto busy = Refused_While_Busy()) return *busy;
  TMFrm& f = Form();
  if (f.SpeedButton_Run.Down()) return Press(f.SpeedButton_Run);
  if (f.SpeedButton_Sngl.Down()) return Press(f.SpeedButton_Sngl);
  return Scpi_Reply::Done();
}

Scpi_Reply Single(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  if (auto busy = Refused_While_Busy()) return *busy;
  if (auto none = Refused_Without_Instrument()) return *none;
  return Set_Down(Form().SpeedButton_Sngl, true);
}

Scpi_Reply Acquire_State(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const TMFrm& f = Form();
  return Scpi_Reply::Answer(f.SpeedButton_Run.Down() ? "RUN" : f.SpeedButton_Sngl.Down() ? "SING" : "STOP");
}

// ---- TIMebase --------------------------------------------------------------------------------

// The steps of a button list that the model offers now.
template <size_t N>
std::vector<bool> Offered(const std::array<ctl::Speed_Button*, N>& buttons) {
  std::vector<bool> offered;
  for (const ctl::Speed_Button* b : buttons) offered.push_back(b->Visible() && b->Enabled());
  return offered;
}

// A step of a button list brought down: the one nearest to the call's value (MINimum and
// MAXimum: the lowest and the highest offered).
template <size_t N>
Scpi_Reply Snap_Buttons(const Scpi_Call& call, const std::array<ctl::Speed_Button*, N>& buttons,
                        const std::vector<double>& steps, const char* unit, const char* suffix) {
  const std::vector<bool> offered = Offered(buttons);
  const auto [low, high] = Step_Range(steps, offered);
  Scpi_Reply failed;
  const std::optional<double> v = Number_Param(call, suffix, low, high, failed);
  if (!v) return failed;
  Scpi_Error error;
  const std::optional<size_t> i = Snap_To_Step(steps, offered, *v, unit, error);
  if (!i) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Down(*buttons[*i], true);
}

std::vector<double> Time_Steps() {
  std::vector<double> steps;
  for (size_t i = 0; i < Form().Time_Div_Buttons().size(); ++i)
    steps.push_back(static_cast<double>(Time_Div_Button_Ns(static_cast<int>(i))) / 1e9);
  return steps;
}

Scpi_Reply Timebase_Scale(const Scpi_Call& call) {
  return Snap_Buttons(call, Form().Time_Div_Buttons(), Time_Steps(), "s", "S");
}

Scpi_Reply Timebase_Scale_Query(const Scpi_Call& call) {
  const auto [low, high] = Step_Range(Time_Steps(), Offered(Form().Time_Div_Buttons()));
  if (auto bound = Bound_Query(call, low, high)) return *bound;
  return Answer_Number(static_cast<double>(Time_Per_Div) / 1e9);
}

// ---- CHANnel<n> ------------------------------------------------------------------------------

struct Analog_Channel {
  ctl::Speed_Button& caption;  // shown only when the model has the channel
  std::array<ctl::Speed_Button*, 12> volts_div;
  ctl::Speed_Button& ac;
  ctl::Menu_Item& display;
  std::array<ctl::Menu_Item*, 7> probes;
  double sens_uv, probe_factor;
};

// Channel n of the call (1 or 2), or why not.
std::optional<Analog_Channel> Channel_Of(const Scpi_Call& call, Scpi_Reply& failed) {
  const int n = call.suffixes.at(0);
  TMFrm& f = Form();
  if (n != 1 && n != 2) {
    failed = Scpi_Reply::Fail(Scpi_Header_Suffix_Out_Of_Range, "CHANnel1 or CHANnel2");
    return std::nullopt;
  }
  Analog_Channel c = n == 1 ? Analog_Channel{f.SpeedButton_VoltsDiv_A1, f.Volts_Div_Buttons_A1(), f.SpeedButton_AC_A1,
                                             f.Menu_CH_A1, f.Probe_Items_A1(), A1_Sens_uV, A1_Probe_Factor}
                            : Analog_Channel{f.SpeedButton_VoltsDiv_A2, f.Volts_Div_Buttons_A2(), f.SpeedButton_AC_A2,
                                             f.Menu_CH_A2, f.Probe_Items_A2(), A2_Sens_uV, A2_Probe_Factor};
  if (!c.caption.Visible()) {
    failed = Scpi_Reply::Fail(Scpi_Settings_Conflict, "this model has no CHANnel2");
    return std::nullopt;
  }
  return c;
}

std::vector<double> Volts_Steps(const Analog_Channel& c) {
  std::vector<double> steps;
  for (int i = 0; i < 12; ++i) steps.push_back(Volts_Div_Button_uV(i) * c.probe_factor / 1e6);
  return steps;
}

Scpi_Reply Channel_Scale(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  return Snap_Buttons(call, c->volts_div, Volts_Steps(*c), "V", "V");
}

Scpi_Reply Channel_Scale_Query(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  const auto [low, high] = Step_Range(Volts_Steps(*c), Offered(c->volts_div));
  if (auto bound = Bound_Query(call, low, high)) return *bound;
  return Answer_Number(c->sens_uv / 1e6);
}

Scpi_Reply Channel_Coupling(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  const std::optional<bool> ac = Choice_Param(call, "AC", "DC", failed);
  if (!ac) return failed;
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Down(c->ac, *ac);
}

Scpi_Reply Channel_Coupling_Query(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(c->ac.Down() ? "AC" : "DC");
}

Scpi_Reply Channel_Display(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  const std::optional<bool> on = Bool_Param(call, failed);
  if (!on) return failed;
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Checked(c->display, *on);
}

Scpi_Reply Channel_Display_Query(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  if (auto bad = No_Params(call)) return *bad;
  return Answer_Bool(c->display.Checked());
}

// The attenuation of each probe item: x0.1, x1, x10, x20, x100, then the two user probes.
std::vector<double> Probe_Factors() {
  const auto user = [](int32_t att) { return std::pow(10.0, 0.05 * (std::clamp(att, -600, 600) * 0.1)); };
  return {0.1, 1, 10, 20, 100, user(Probe_1_Att), user(Probe_2_Att)};
}

std::vector<bool> Offered_Probes(const Analog_Channel& c) {
  std::vector<bool> offered;
  for (const ctl::Menu_Item* item : c.probes) offered.push_back(item->Item_Reachable());
  return offered;
}

Scpi_Reply Channel_Probe(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  const std::vector<bool> offered = Offered_Probes(*c);
  const auto [low, high] = Step_Range(Probe_Factors(), offered);
  const std::optional<double> v = Number_Param(call, "", low, high, failed);
  if (!v) return failed;
  Scpi_Error error;
  const std::optional<size_t> i = Snap_To_Step(Probe_Factors(), offered, *v, "", error);
  if (!i) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Checked(*c->probes[*i], true);
}

Scpi_Reply Channel_Probe_Query(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<Analog_Channel> c = Channel_Of(call, failed);
  if (!c) return failed;
  const auto [low, high] = Step_Range(Probe_Factors(), Offered_Probes(*c));
  if (auto bound = Bound_Query(call, low, high)) return *bound;
  return Answer_Number(c->probe_factor);
}

// ---- DIGital<n> ------------------------------------------------------------------------------

std::optional<ctl::Menu_Item*> Digital_Item(const Scpi_Call& call, Scpi_Reply& failed) {
  const int n = call.suffixes.at(0);
  TMFrm& f = Form();
  ctl::Menu_Item* const items[4] = {&f.Menu_CH_D1, &f.Menu_CH_D2, &f.Menu_CH_D3, &f.Menu_CH_D4};
  if (n < 1 || n > 4) {
    failed = Scpi_Reply::Fail(Scpi_Header_Suffix_Out_Of_Range, "DIGital1 .. DIGital4");
    return std::nullopt;
  }
  return items[n - 1];
}

Scpi_Reply Digital_Display(const Scpi_Call& call) {
  Scpi_Reply failed;
  const auto item = Digital_Item(call, failed);
  if (!item) return failed;
  const std::optional<bool> on = Bool_Param(call, failed);
  if (!on) return failed;
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Checked(**item, *on);
}

Scpi_Reply Digital_Display_Query(const Scpi_Call& call) {
  Scpi_Reply failed;
  const auto item = Digital_Item(call, failed);
  if (!item) return failed;
  if (auto bad = No_Params(call)) return *bad;
  return Answer_Bool((*item)->Checked());
}

// ---- TRIGger ---------------------------------------------------------------------------------

Scpi_Reply Trigger_Source(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  Scpi_Error error;
  const std::optional<int> ch = Source_Of(call.params[0], error);
  if (!ch) return Scpi_Reply::Fail(error.code, error.detail);
  ctl::Combo_Box& list = Form().ComboBox_Trig_Src;
  if (*ch >= list.Count() || list.Item_Text(*ch) == "-")
    return Scpi_Reply::Fail(Scpi_Settings_Conflict, "this model has no " + Source_Name(*ch));
  if (auto busy = Refused_While_Busy()) return *busy;
  if (list.Item_Index() == *ch) return Scpi_Reply::Done();
  if (!list.Visible() || !list.Enabled()) return Scpi_Reply::Fail(Scpi_Settings_Conflict, "the trigger source is fixed here");
  list.Select(*ch);
  return Scpi_Reply::Done();
}

Scpi_Reply Trigger_Source_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Source_Name(std::clamp(Trig_Src, 0, 5)));
}

// The analog source's level (codes), zero and microvolts per division.
struct Analog_Level {
  double& level;
  int32_t zero;
  double sens_uv;
};
std::optional<Analog_Level> Analog_Trigger() {
  if (Trig_Src == 0) return Analog_Level{Trig_Lev_A1, A1_Zero, A1_Sens_uV};
  if (Trig_Src == 1) return Analog_Level{Trig_Lev_A2, A2_Zero, A2_Sens_uV};
  return std::nullopt;
}

double Volts_Per_Code(const Analog_Level& a) { return a.sens_uv * 8 / Codes_Full_Scale / 1e6; }
// The levels on the plot, bottom and top.
std::pair<double, double> Level_Range(const Analog_Level& a) {
  return {-a.zero * Volts_Per_Code(a), (Codes_Full_Scale - a.zero) * Volts_Per_Code(a)};
}

Scpi_Reply Trigger_Level(const Scpi_Call& call) {
  const std::optional<Analog_Level> a = Analog_Trigger();
  Scpi_Reply failed;
  const auto [low, high] = a ? Level_Range(*a) : std::pair<double, double>{0, 0};
  const std::optional<double> v = Number_Param(call, "V", low, high, failed);
  if (!v) return failed;
  if (!a)
    return Scpi_Reply::Fail(Scpi_Settings_Conflict, "a logic source triggers at its threshold (Options > Trigger)");
  // As the level handle dragged on the plot: a whole code, on the plot.
  const double code = std::round(a->zero + *v / Volts_Per_Code(*a));
  if (!(code >= 0 && code <= Codes_Full_Scale))
    return Scpi_Reply::Fail(Scpi_Data_Out_Of_Range, "on the plot: " + Scpi_Number(low) + " .. " + Scpi_Number(high) + " V");
  if (auto busy = Refused_While_Busy()) return *busy;
  a->level = code;
  Apply_Settings(Form());
  return Scpi_Reply::Done();
}

Scpi_Reply Trigger_Level_Query(const Scpi_Call& call) {
  if (const std::optional<Analog_Level> a = Analog_Trigger()) {
    const auto [low, high] = Level_Range(*a);
    if (auto bound = Bound_Query(call, low, high)) return *bound;
    // As the readout shows it: a level beyond the plot counts from its edge.
    const double l = std::isnan(a->level) ? 0.0 : std::clamp(a->level, 0.0, Codes_Full_Scale);
    return Answer_Number((l - a->zero) * Volts_Per_Code(*a));
  }
  const double threshold = static_cast<double>(Trig_Src == 5 ? Dig_Thresh_D4 : Dig_Thresh_D1_D3) / 1e6;
  if (auto bound = Bound_Query(call, threshold, threshold)) return *bound;
  return Answer_Number(threshold);
}

Scpi_Reply Trigger_Slope(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<bool> rising = Choice_Param(call, "POSitive", "NEGative", failed);
  if (!rising) return failed;
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Down(Form().SpeedButton_TrigEdge, !*rising);  // down: the falling edge
}

Scpi_Reply Trigger_Slope_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Form().SpeedButton_TrigEdge.Down() ? "NEG" : "POS");
}

Scpi_Reply Trigger_Sweep(const Scpi_Call& call) {
  Scpi_Reply failed;
  const std::optional<bool> automatic = Choice_Param(call, "AUTO", "NORMal", failed);
  if (!automatic) return failed;
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Down(Form().SpeedButton_Auto, *automatic);
}

Scpi_Reply Trigger_Sweep_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Form().SpeedButton_Auto.Down() ? "AUTO" : "NORM");
}

Scpi_Reply Trigger_Status_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const TMFrm& f = Form();
  if (f.SpeedButton_Sngl.Down()) return Scpi_Reply::Answer("WAIT");  // a single shot waits for its trigger
  if (!f.SpeedButton_Run.Down()) return Scpi_Reply::Answer("STOP");
  return Scpi_Reply::Answer(f.SpeedButton_Auto.Down() ? "AUTO" : "RUN");
}

// ---- ACQuire:TYPE and ACQuire:POINts ---------------------------------------------------------

Scpi_Reply Acquire_Type(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  TMFrm& f = Form();
  const Scpi_Param& p = call.params[0];
  const bool normal = Match_Choice(p, "NORMal"), peak = Match_Choice(p, "PEAKdetect"), hres = Match_Choice(p, "HRESolution");
  if (!normal && !peak && !hres)
    return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "NORMal, PEAKdetect or HRESolution was expected");
  if (auto busy = Refused_While_Busy()) return *busy;
  if (peak) return Set_Checked(f.Menu_SmplPeakDet, true);
  if (hres) return Set_Checked(f.Menu_Smpl_Hi_Res, true);
  if (f.Menu_SmplPeakDet.Checked()) return Set_Checked(f.Menu_SmplPeakDet, false);
  if (f.Menu_Smpl_Hi_Res.Checked()) return Set_Checked(f.Menu_Smpl_Hi_Res, false);
  return Scpi_Reply::Done();
}

Scpi_Reply Acquire_Type_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const TMFrm& f = Form();
  return Scpi_Reply::Answer(f.Menu_SmplPeakDet.Checked() ? "PEAK" : f.Menu_Smpl_Hi_Res.Checked() ? "HRES" : "NORM");
}

// The record lengths of Options > Sampling, as its items.
const std::vector<double> Record_Lengths = {2000, 5000, 10000, 20000, 40000};
std::array<ctl::Menu_Item*, 5> Record_Items() {
  TMFrm& f = Form();
  return {&f.Menu_Smpl_2000, &f.Menu_Smpl_5000, &f.Menu_Smpl_10000, &f.Menu_Smpl_20000, &f.Menu_Smpl_Max};
}
std::vector<bool> Offered_Records() {
  std::vector<bool> offered;
  for (const ctl::Menu_Item* item : Record_Items()) offered.push_back(item->Item_Reachable());
  return offered;
}

Scpi_Reply Acquire_Points(const Scpi_Call& call) {
  const std::vector<bool> offered = Offered_Records();
  const auto [low, high] = Step_Range(Record_Lengths, offered);
  Scpi_Reply failed;
  const std::optional<double> v = Number_Param(call, "", low, high, failed);
  if (!v) return failed;
  Scpi_Error error;
  const std::optional<size_t> i = Snap_To_Step(Record_Lengths, offered, *v, "points", error);
  if (!i) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  return Set_Checked(*Record_Items()[*i], true);
}

Scpi_Reply Acquire_Points_Query(const Scpi_Call& call) {
  const auto [low, high] = Step_Range(Record_Lengths, Offered_Records());
  if (auto bound = Bound_Query(call, low, high)) return *bound;
  return Answer_Number(Record_Length);
}

const Scpi_Command Table[] = {
    {":RUN", Run, nullptr},
    {":STOP", Stop, nullptr},
    {":SINGle", Single, nullptr},
    {":ACQuire:STATe", nullptr, Acquire_State},
    {":ACQuire:TYPE", Acquire_Type, Acquire_Type_Query},
    {":ACQuire:POINts", Acquire_Points, Acquire_Points_Query},
    {":TIMebase:SCALe", Timebase_Scale, Timebase_Scale_Query},
    {":CHANnel#:SCALe", Channel_Scale, Channel_Scale_Query},
    {":CHANnel#:COUPling", Channel_Coupling, Channel_Coupling_Query},
    {":CHANnel#:DISPlay", Channel_Display, Channel_Display_Query},
    {":CHANnel#:PROBe", Channel_Probe, Channel_Probe_Query},
    {":DIGital#:DISPlay", Digital_Display, Digital_Display_Query},
    {":TRIGger:SOURce", Trigger_Source, Trigger_Source_Query},
    {":TRIGger:LEVel", Trigger_Level, Trigger_Level_Query},
    {":TRIGger:SLOPe", Trigger_Slope, Trigger_Slope_Query},
    {":TRIGger:SWEep", Trigger_Sweep, Trigger_Sweep_Query},
    {":TRIGger:STATus", nullptr, Trigger_Status_Query},
};

}  // namespace

std::span<const Scpi_Command> Acquisition_Commands() { return Table; }
