// The generator: its waveform buttons, the keypad's frequency and level, its ON button and the
// generator program a file holds.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "acquisition/controls_to_settings.h"
#include "files/services.h"
#include "platform/ui_services.h"
#include "remote/commands.h"
#include "window_state/busy.h"
#include "window_state/keypad_values.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using namespace remote;

constexpr const char* Waveform_Names[5] = {"SINusoid", "SQUare", "TRIangle", "RAMP", "NRAMp"};
constexpr const char* Waveform_Answers[5] = {"SIN", "SQU", "TRI", "RAMP", "NRAM"};

}  // namespace

namespace remote {

std::optional<Scpi_Reply> Without_Generator() {
  if (Type_Bit0) return std::nullopt;
  return Scpi_Reply::Fail(Scpi_Settings_Conflict, "this model has no generator");
}

}  // namespace remote

namespace {

// The generator's own modes, in which its frequency is not a tone's.
bool Tone_Mode(const TMFrm& f) {
  return !f.SpeedButton_Sweep.Down() && !f.SpeedButton_Pulse.Down() && !f.SpeedButton_AWG.Down();
}

Scpi_Reply Function(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bad = One_Param(call)) return *bad;
  const auto buttons = Form().Waveform_Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (!Match_Choice(call.params[0], Waveform_Names[i])) continue;
    if (auto busy = Refused_While_Busy()) return *busy;
    return Set_Down(*buttons[i], true);
  }
  return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "SINusoid, SQUare, TRIangle, RAMP or NRAMp");
}

Scpi_Reply Function_Query(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bad = No_Params(call)) return *bad;
  const auto buttons = Form().Waveform_Buttons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->Down()) return Scpi_Reply::Answer(Waveform_Answers[i]);
  return Scpi_Reply::Answer(Waveform_Answers[0]);
}

}  // namespace

namespace remote {

Scpi_Reply Keypad_Value(const Scpi_Call& call, int32_t mode, int32_t limit_mode, const char* unit, double scale) {
  if (auto bad = One_Param(call)) return *bad;
  const double highest = DInput_Max(limit_mode);
  Scpi_Error error;
  const std::optional<double> v = Number_Or_Bound(call.params[0], unit, 0, highest / scale, error);
  if (!v) return Scpi_Reply::Fail(error.code, error.detail);
  if (!(*v >= 0 && *v * scale <= highest))
    return Scpi_Reply::Fail(Scpi_Data_Out_Of_Range, "0 .. " + Scpi_Number(highest / scale) + " " + unit);
  if (auto busy = Refused_While_Busy()) return *busy;
  DInput_Store(mode, *v * scale);
  Apply_Settings(Form());
  return Scpi_Reply::Done();
}

std::optional<Scpi_Reply> Keypad_Bound_Query(const Scpi_Call& call, int32_t limit_mode, double scale) {
  return Bound_Query(call, 0, DInput_Max(limit_mode) / scale);
}

}  // namespace remote

namespace {

Scpi_Reply Frequency(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (!Tone_Mode(Form()))
    return Scpi_Reply::Fail(Scpi_Settings_Conflict, "a sweep, a pulse or a program sets its timing otherwise");
  return Keypad_Value(call, Keypad_Freq, Keypad_Freq, "HZ", 1);
}

Scpi_Reply Frequency_Query(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bound = Keypad_Bound_Query(call, Keypad_Freq, 1)) return *bound;
  return Scpi_Reply::Answer(Scpi_Number(static_cast<double>(Gen_Freq) / 1000));
}

Scpi_Reply Voltage(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  return Keypad_Value(call, Keypad_mVpp, Keypad_mVpp, "V", 1000);
}

Scpi_Reply Voltage_Query(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bound = Keypad_Bound_Query(call, Keypad_mVpp, 1000)) return *bound;
  // The level the panel shows: what the output delivers (mV peak to peak).
  const Gen_Level_Divisors d = Gen_Level_Divisors_Of(Form());
  return Scpi_Reply::Answer(Scpi_Number(Gen_Ampl_mVpp / static_cast<double>(d.k1 * d.k2) / 1e3));
}

Scpi_Reply Output(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bad = One_Param(call)) return *bad;
  Scpi_Error error;
  const std::optional<bool> on = Boolean_Of(call.params[0], error);
  if (!on) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  if (*on)
    if (auto no = Refused_Without_Instrument()) return *no;
  return Set_Down(Form().SpeedButton_GenOn, *on);
}

Scpi_Reply Output_Query(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bad = No_Params(call)) return *bad;
  return Scpi_Reply::Answer(Form().SpeedButton_GenOn.Down() ? "1" : "0");
}

Scpi_Reply Program_Load(const Scpi_Call& call) {
  if (auto none = Without_Generator()) return *none;
  if (auto bad = One_Param(call)) return *bad;
  const Scpi_Param& p = call.params[0];
  if (p.kind != Scpi_Param::Kind::String) return Scpi_Reply::Fail(Scpi_Data_Type_Error, "the path is a string in quotes");
  if (p.text.empty() || p.text.front() != '/') return Scpi_Reply::Fail(Scpi_File_Name_Error, "the path must be absolute");
  struct stat st {};
  if (stat(p.text.c_str(), &st) != 0) {
    const int err = errno;
    const bool absent = err == ENOENT || err == ENOTDIR;
    return Scpi_Reply::Fail(absent ? Scpi_File_Name_Not_Found : Scpi_Mass_Storage_Error, p.text + ": " + std::strerror(err));
  }
  if (!S_ISREG(st.st_mode) || access(p.text.c_str(), R_OK) != 0)
    return Scpi_Reply::Fail(Scpi_Mass_Storage_Error, p.text + ": not a readable file");
  if (auto busy = Refused_While_Busy()) return *busy;
  // As File > Open AWG File... loads it, with what it reports returned instead of shown.
  Busy_Bracket busy;
  std::string report;
  if (Load_Awg_File(Form(), p.text, 2, &report)) return Scpi_Reply::Done();
  return Scpi_Reply::Fail(Scpi_Execution_Error, ui::One_Line(report));
}

const Scpi_Command Table[] = {
    {":SOURce:FUNCtion", Function, Function_Query},
    {":SOURce:FREQuency", Frequency, Frequency_Query},
    {":SOURce:VOLTage", Voltage, Voltage_Query},
    {":SOURce:OUTPut[:STATe]", Output, Output_Query},
    {":OUTPut[:STATe]", Output, Output_Query},
    {":SOURce:PROGram:LOAD", Program_Load, nullptr},
};

}  // namespace

std::span<const Scpi_Command> Source_Commands() { return Table; }
