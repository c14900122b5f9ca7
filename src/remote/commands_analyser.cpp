// The analysers: the mode (INSTrument, as Tools > Freq. Response Analyzer and Antenna Analyzer
// switch it) and the sweep's start and stop (as the keypad's F8 and F9 type them) and its
// points. A sweep is taken as the buttons take it (:OUTPut ON, :SINGle, then *OPC?), its data
// read with :SWEep:DATA?.
#include "acquisition/controls_to_settings.h"
#include "remote/commands.h"
#include "remote/shown_frame.h"
#include "window_state/keypad_values.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using namespace remote;

Scpi_Reply Instrument(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  TMFrm& f = Form();
  const Scpi_Param& p = call.params[0];
  ctl::Menu_Item* mode = nullptr;
  if (Match_Choice(p, "NA")) mode = &f.Menu_NA;
  else if (Match_Choice(p, "AA")) mode = &f.Menu_AA;
  else if (!Match_Choice(p, "SCOPe")) return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "SCOPe, NA or AA was expected");
  if (auto busy = Refused_While_Busy()) return *busy;
  if (mode) return Set_Checked(*mode, true);
  // Back to the oscilloscope: the analyser on is turned off, as its menu item does.
  if (f.Menu_NA.Checked()) return Set_Checked(f.Menu_NA, false);
  if (f.Menu_AA.Checked()) return Set_Checked(f.Menu_AA, false);
  return Scpi_Reply::Done();
}

Scpi_Reply Instrument_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const TMFrm& f = Form();
  return Scpi_Reply::Answer(f.Menu_NA.Checked() ? "NA" : f.Menu_AA.Checked() ? "AA" : "SCOP");
}

// The sweep's start or stop: what the generator's sweep mode and the analysers sweep over.
Scpi_Reply Sweep_Edge(const Scpi_Call& call, int32_t mode) {
  if (auto none = Without_Generator()) return *none;
  // The keypad's working values in hertz, as the keypad loads them when it opens: the edge
  // not typed stays where it is.
  DInput_Start_Freq = static_cast<double>(Gen_Freq) * 0.001;
  DInput_Stop_Freq = static_cast<double>(Gen_Freq + Gen_Sweep_Span) * 0.001;
  return Keypad_Value(call, mode, Keypad_Freq, "HZ", 1);
}

Scpi_Reply Sweep_Edge_Query(const Scpi_Call& call, bool start) {
  if (auto none = Without_Generator()) return *none;
  if (auto bound = Keypad_Bound_Query(call, Keypad_Freq, 1)) return *bound;
  // As the keypad shows them: the start, and the start plus the span.
  const int64_t mhz = start ? Gen_Freq : Gen_Freq + Gen_Sweep_Span;
  return Scpi_Reply::Answer(Scpi_Number(static_cast<double>(mhz) / 1000));
}

Scpi_Reply Sweep_Start(const Scpi_Call& call) { return Sweep_Edge(call, Keypad_Start); }
Scpi_Reply Sweep_Stop(const Scpi_Call& call) { return Sweep_Edge(call, Keypad_Stop); }
Scpi_Reply Sweep_Start_Query(const Scpi_Call& call) { return Sweep_Edge_Query(call, true); }
Scpi_Reply Sweep_Stop_Query(const Scpi_Call& call) { return Sweep_Edge_Query(call, false); }

// The points of the analyser sweep on show (the record length sets them).
Scpi_Reply Sweep_Points_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const Frame_Record& r = Shown_Record();
  if (r.Analyser_Kind() == 0)
    return Scpi_Reply::Fail(Scpi_Settings_Conflict, "no analyser sweep on show (:INSTrument NA or AA)");
  return Scpi_Reply::Answer(Scpi_Number(r.Acq_Frame_Points()));
}

const Scpi_Command Table[] = {
    {":INSTrument[:SELect]", Instrument, Instrument_Query},
    {":SWEep:STARt", Sweep_Start, Sweep_Start_Query},
    {":SWEep:STOP", Sweep_Stop, Sweep_Stop_Query},
    {":SWEep:POINts", nullptr, Sweep_Points_Query},
};

}  // namespace

std::span<const Scpi_Command> Analyser_Commands() { return Table; }
