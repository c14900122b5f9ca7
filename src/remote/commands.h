// The remote control's commands: every one acts on the main window as the user does, on the GUI
// thread, through the handlers of the controls, menus and keypad that a click or a key runs; a
// setting is refused (-200) while the window is busy (a dialog, a box, a file operation). What
// the queries report comes from the frame on show (shown_frame.h) and from the settings in force.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "remote/scpi_session.h"

namespace ctl {
class Menu_Item;
class Speed_Button;
}  // namespace ctl
class TMFrm;

// The whole table, in the order SYSTem:HELP:HEADers? lists it.
std::span<const Scpi_Command> Remote_Commands();
// The groups it is made of, one per unit.
std::span<const Scpi_Command> Common_Commands();       // *IDN, *RST, *OPC, *WAI, MMEMory
std::span<const Scpi_Command> Acquisition_Commands();  // RUN ... TRIGger
std::span<const Scpi_Command> Result_Commands();       // MEASure, WAVeform, SPECtrum, SWEep
std::span<const Scpi_Command> Source_Commands();       // the generator
std::span<const Scpi_Command> Analyser_Commands();     // INSTrument, the analyser sweep

// What a new connection starts with (the waveform source).
void Reset_Connection_State();

// The conditions of STATus:OPERation (measuring, sweeping, waiting for a trigger) and
// STATus:QUEStionable (an input overdriven, a calibration missing) now.
Scpi_Conditions Remote_Conditions();

// ---- What the commands share ------------------------------------------------------------------
namespace remote {

TMFrm& Form();

// Set: the window is busy and the setting must wait (-200).
std::optional<Scpi_Reply> Refused_While_Busy();
// Set: no instrument is open, so the acquisition or the generator cannot start (-241).
std::optional<Scpi_Reply> Refused_Without_Instrument();

// A click on a button or a menu item as the user's, for one the model offers; -221 when the
// model has none (hidden or disabled), wherever the window's layout has put it.
Scpi_Reply Press(ctl::Speed_Button& button);
Scpi_Reply Choose(ctl::Menu_Item& item);
// A toggle brought to a state: clicked only when it is not in it already.
Scpi_Reply Set_Down(ctl::Speed_Button& button, bool down);
Scpi_Reply Set_Checked(ctl::Menu_Item& item, bool checked);

// The single parameter of a setting (-109 without one, -108 with more).
std::optional<Scpi_Reply> One_Param(const Scpi_Call& call);
// No parameter at all (-108).
std::optional<Scpi_Reply> No_Params(const Scpi_Call& call);

// A parameter that names a source: CHANnel1, CHANnel2 or DIGital1..4, as channel numbers
// (Channel: 0 A1 ... 5 D4); -224 for anything else.
std::optional<int> Source_Of(const Scpi_Param& param, Scpi_Error& error);
std::string Source_Name(int channel);  // "CHAN1", "DIG3"

// The step of a list (any order) nearest to `value` on a logarithmic scale among those
// `offered`. A value that is no positive number, or lies beyond the offered steps by more than
// half a 1-2-5 step, is out of range (-222, its range in `unit` in the text); none offered: -221.
std::optional<size_t> Snap_To_Step(const std::vector<double>& steps, const std::vector<bool>& offered,
                                   double value, const char* unit, Scpi_Error& error);
// The lowest and the highest of the offered steps (0, 0 when none is offered).
std::pair<double, double> Step_Range(const std::vector<double>& steps, const std::vector<bool>& offered);

// A numeric setting's parameter: a number in `unit`, or MINimum / MAXimum for `low` / `high`.
std::optional<double> Number_Or_Bound(const Scpi_Param& param, const char* unit, double low, double high,
                                      Scpi_Error& error);
// A numeric query's optional MINimum / MAXimum: the answer for it, or nothing when none is
// given (the query then answers the value in force); -224 for another parameter.
std::optional<Scpi_Reply> Bound_Query(const Scpi_Call& call, double low, double high);

// The generator (-221 for a model without one).
std::optional<Scpi_Reply> Without_Generator();
// A value the generator's keypad takes in `mode`, within 0 .. the largest it takes in
// `limit_mode` (MINimum, MAXimum), in the keypad's unit (`scale` times the parameter's `unit`):
// stored as the keypad stores it, then applied.
Scpi_Reply Keypad_Value(const Scpi_Call& call, int32_t mode, int32_t limit_mode, const char* unit, double scale);
// A keypad value's query with MINimum or MAXimum; nothing without one.
std::optional<Scpi_Reply> Keypad_Bound_Query(const Scpi_Call& call, int32_t limit_mode, double scale);

}  // namespace remote
