// The common commands (*IDN?, *RST, *OPC?, *WAI), the files (MMEMory) and what every command
// shares.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "acquisition/frame_wait.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "files/export_entry.h"
#include "files/services.h"
#include "platform/ui_services.h"
#include "remote/commands.h"
#include "remote/shown_frame.h"
#include "window_state/busy.h"
#include "window_state/device_types.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace remote {

TMFrm& Form() { return *MFrm; }

std::optional<Scpi_Reply> Refused_While_Busy() {
  if (!Single_Instance_Event.Is_Set() && !Form().Closed) return std::nullopt;
  return Scpi_Reply::Fail(Scpi_Execution_Error, "the program is busy (a dialog or a message is open)");
}

std::optional<Scpi_Reply> Refused_Without_Instrument() {
  if (Usb_Handle.load() != nullptr) return std::nullopt;
  return Scpi_Reply::Fail(Scpi_Hardware_Missing, "no instrument is connected");
}

namespace {
Scpi_Reply Not_Offered(const ctl::Control& c) {
  return Scpi_Reply::Fail(Scpi_Settings_Conflict, c.Name() + " is not available with this model or mode");
}
}  // namespace

Scpi_Reply Press(ctl::Speed_Button& button) {
  if (!button.Visible() || !button.Enabled()) return Not_Offered(button);
  button.Click();
  return Scpi_Reply::Done();
}

Scpi_Reply Choose(ctl::Menu_Item& item) {
  if (!item.Item_Reachable()) return Not_Offered(item);
  item.User_Click();
  return Scpi_Reply::Done();
}

Scpi_Reply Set_Down(ctl::Speed_Button& button, bool down) {
  if (button.Down() == down) return button.Visible() ? Scpi_Reply::Done() : Not_Offered(button);
  return Press(button);
}

Scpi_Reply Set_Checked(ctl::Menu_Item& item, bool checked) {
  if (item.Checked() == checked) return item.Item_Reachable() ? Scpi_Reply::Done() : Not_Offered(item);
  return Choose(item);
}

std::optional<Scpi_Reply> One_Param(const Scpi_Call& call) {
  if (call.params.empty()) return Scpi_Reply::Fail(Scpi_Missing_Parameter);
  if (call.params.size() > 1) return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, "one parameter is taken");
  return std::nullopt;
}

std::optional<Scpi_Reply> No_Params(const Scpi_Call& call) {
  if (call.params.empty()) return std::nullopt;
  return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed);
}

std::optional<int> Source_Of(const Scpi_Param& param, Scpi_Error& error) {
  int n = 0;
  if (Match_Choice(param, "CHANnel#", &n) && n >= 1 && n <= 2) return n - 1;
  if (Match_Choice(param, "DIGital#", &n) && n >= 1 && n <= 4) return n + 1;
  error = {Scpi_Illegal_Parameter_Value, "CHANnel1, CHANnel2 or DIGital1..4 was expected"};
  return std::nullopt;
}

std::string Source_Name(int channel) {
  return channel < 2 ? "CHAN" + std::to_string(channel + 1) : "DIG" + std::to_string(channel - 1);
}

std::optional<size_t> Snap_To_Step(const std::vector<double>& steps, const std::vector<bool>& offered,
                                   double value, const char* unit, Scpi_Error& error) {
  std::optional<size_t> best;
  double distance = 0, low = 0, high = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!offered[i] || !(steps[i] > 0)) continue;
    low = best ? std::min(low, steps[i]) : steps[i];
    high = best ? std::max(high, steps[i]) : steps[i];
    const double d = value > 0 ? std::fabs(std::log(value / steps[i])) : 0;
    if (!best || d < distance) best = i, distance = d;
  }
  if (!best) {
    error = {Scpi_Settings_Conflict, "no step is available with this model or mode"};
    return std::nullopt;
  }
  // Half of the widest 1-2-5 step (2.5) on either side.
  constexpr double margin = 1.5811388300841898;  // sqrt(2.5)
  if (!(value > 0) || value < low / margin || value > high * margin) {
    error = {Scpi_Data_Out_Of_Range, Scpi_Number(low) + " .. " + Scpi_Number(high) + " " + unit};
    return std::nullopt;
  }
  return best;
}

std::pair<double, double> Step_Range(const std::vector<double>& steps, const std::vector<bool>& offered) {
  double low = 0, high = 0;
  bool any = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!offered[i] || !(steps[i] > 0)) continue;
    low = any ? std::min(low, steps[i]) : steps[i];
    high = any ? std::max(high, steps[i]) : steps[i];
    any = true;
  }
  return {low, high};
}

std::optional<double> Number_Or_Bound(const Scpi_Param& param, const char* unit, double low, double high,
                                      Scpi_Error& error) {
  if (Match_Choice(param, "MINimum")) return low;
  if (Match_Choice(param, "MAXimum")) return high;
  return Number_In(param, unit, error);
}

std::optional<Scpi_Reply> Bound_Query(const Scpi_Call& call, double low, double high) {
  if (call.params.empty()) return std::nullopt;
  if (call.params.size() > 1) return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, "MINimum or MAXimum at most");
  if (Match_Choice(call.params[0], "MINimum")) return Scpi_Reply::Answer(Scpi_Number(low));
  if (Match_Choice(call.params[0], "MAXimum")) return Scpi_Reply::Answer(Scpi_Number(high));
  return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "MINimum or MAXimum was expected");
}

}  // namespace remote

namespace {

using namespace remote;

// ---- *IDN? -----------------------------------------------------------------------------------

Scpi_Reply Idn(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  const bool connected = Device_Connected.load() != 0;
  const int32_t type = connected ? static_cast<int32_t>(FPGA_DT.load()) : WIN_DT;
  std::string serial = "0";
  if (connected) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(FPGA_DNA.load()));
    serial = hex;
  }
  const std::string version = std::to_string(SOFT_VER / 100) + "." + std::to_string(SOFT_VER / 10 % 10) +
                              std::to_string(SOFT_VER % 10);
  // Commas separate the four fields: none may appear inside one.
  std::string model = Device_Type_Name(Form(), type);
  for (char& c : model)
    if (c == ',' || c == ';' || c == '\n') c = ' ';
  return Scpi_Reply::Answer("Korvix," + model + "," + serial + "," + version);
}

// ---- *RST ------------------------------------------------------------------------------------

Scpi_Reply Rst(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  if (auto busy = Refused_While_Busy()) return *busy;
  Busy_Bracket busy;
  Load_Default_Settings(Form());
  Reset_Connection_State();  // the waveform source too
  return Scpi_Reply::Done();
}

// ---- *OPC?, *OPC and *WAI -------------------------------------------------------------------

enum class Operations { Pending, Complete, Failed };

struct Operations_Reading {
  Operations state = Operations::Pending;
  Scpi_Error error;  // why they failed
};

Operations_Reading Failed(int code, std::string why) { return {Operations::Failed, {code, std::move(why)}}; }

// Why the instrument can complete nothing now, or nothing.
std::optional<Operations_Reading> Instrument_Lost() {
  if (Usb_Handle.load() == nullptr) return Failed(Scpi_Hardware_Missing, "no instrument is connected");
  if (Recovery_Question_Open)
    return Failed(Scpi_Hardware_Error, "the instrument was lost: the window asks whether to recover it");
  if (Usb_Status.load() != 0) return Failed(Scpi_Hardware_Error, "the USB link to the instrument failed");
  if (Usb_Error) return Failed(Scpi_Hardware_Error, "the instrument's configuration or upload failed");
  if (Watchdog_Seconds.load() > Watchdog_Limit_Seconds)
    return Failed(Scpi_Hardware_Error, "no status from the instrument for " + std::to_string(Watchdog_Limit_Seconds) + " s");
  return std::nullopt;
}

// Whether what was asked of the instrument is done: the settings sent and acknowledged, and a
// single shot taken.
Operations_Reading Operations_State() {
  if (auto lost = Instrument_Lost()) return *lost;
  if (Form().SpeedButton_Sngl.Down()) return {};
  if (Settings_Changed || Send_AWG_Req || Device_Init_Req || !Device_Connected) return {};
  const uint32_t taken = Settings_Requests_Taken.load();
  if (static_cast<int32_t>(taken - Settings_Requests_Ended.load()) > 0) return {};
  if (static_cast<int32_t>(taken - Settings_Requests_Acked.load()) > 0)
    return Failed(Scpi_Hardware_Error, "the instrument did not acknowledge the settings");
  return {Operations::Complete, {}};
}

// Waits until the operations are complete and the frame on show has been drawn since (no redraw
// pending, or one done after they were complete), so that what a query reads next is what they
// brought; then `done` (the *OPC? answer, or nothing for *WAI and *OPC, which sets the event
// status register's OPC bit instead). When they cannot complete (the instrument lost, or a
// recovery question on screen), or have not within the wait limit, it ends with the reason in
// the error queue and `done` all the same, so that no client waits for ever.
Scpi_Reply Wait_For_Operations(std::optional<std::string> done, bool sets_opc) {
  const auto expired = [done] {
    Scpi_Reply r;
    r.answer = done;
    r.error = {Scpi_Execution_Error, std::string()};
    if (Form().SpeedButton_Sngl.Down()) r.error.detail = "the single shot has not triggered";
    return r;
  };
  return Scpi_Reply::Wait(
      [done, sets_opc, complete_at = std::optional<uint64_t>()]() mutable -> std::optional<Scpi_Reply> {
        Scpi_Reply r;
        r.answer = done;
        if (!complete_at) {
          const Operations_Reading o = Operations_State();
          if (o.state == Operations::Pending) return std::nullopt;
          if (o.state == Operations::Failed) {
            r.error = o.error;
            return r;
          }
          complete_at = Redraws_Shown();
        }
        if (Redraw_Req && Redraws_Shown() == *complete_at) return std::nullopt;
        r.operation_complete = sets_opc;
        return r;
      },
      expired);
}

Scpi_Reply Opc_Query(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Wait_For_Operations("1", false);
}

Scpi_Reply Opc(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Wait_For_Operations(std::nullopt, true);
}

Scpi_Reply Wai(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  return Wait_For_Operations(std::nullopt, false);
}

// ---- *TST? -----------------------------------------------------------------------------------

// The self-test this program can make: the instrument is there and answers (0), or not (1, with
// the reason in the error queue).
Scpi_Reply Tst(const Scpi_Call& call) {
  if (auto bad = No_Params(call)) return *bad;
  std::optional<Operations_Reading> lost = Instrument_Lost();
  if (!lost && !Device_Connected) lost = Failed(Scpi_Hardware_Error, "the instrument has not reported since it was opened");
  if (!lost) return Scpi_Reply::Answer("0");
  Scpi_Reply r = Scpi_Reply::Answer("1");
  r.error = lost->error;
  return r;
}

// ---- MMEMory ---------------------------------------------------------------------------------

// A path parameter: a string naming an absolute path.
std::optional<std::string> Path_Of(const Scpi_Param& param, Scpi_Error& error) {
  if (param.kind != Scpi_Param::Kind::String) {
    error = {Scpi_Data_Type_Error, "the path is a string in quotes"};
    return std::nullopt;
  }
  if (param.text.empty() || param.text.front() != '/') {
    error = {Scpi_File_Name_Error, "the path must be absolute"};
    return std::nullopt;
  }
  return param.text;
}

Scpi_Reply Store_Data(const Scpi_Call& call) {
  if (auto bad = One_Param(call)) return *bad;
  Scpi_Error error;
  const std::optional<std::string> path = Path_Of(call.params[0], error);
  if (!path) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  Busy_Bracket busy;
  std::string reason;
  if (!Save_Data_File_To(Form(), *path, reason)) return Scpi_Reply::Fail(Scpi_Mass_Storage_Error, *path + ": " + reason);
  return Scpi_Reply::Done();
}

// A format, named as on the command line (SR, VCD, S1P, CSV, TXT, PNG), and an absolute path: what
// is on show, written as File > Export writes it.
Scpi_Reply Store_Export(const Scpi_Call& call) {
  if (call.params.size() < 2) return Scpi_Reply::Fail(Scpi_Missing_Parameter, "a format and a path");
  if (call.params.size() > 2) return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, "a format and a path");
  const Scpi_Param& name = call.params[0];
  const std::string format = name.kind == Scpi_Param::Kind::Number ? "" : Export_Format_Named(name.text);
  if (format.empty())
    return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, "the format is one of " + Export_Format_Names());
  Scpi_Error error;
  const std::optional<std::string> path = Path_Of(call.params[1], error);
  if (!path) return Scpi_Reply::Fail(error.code, error.detail);
  if (auto busy = Refused_While_Busy()) return *busy;
  Busy_Bracket busy;
  const Export_Result result = Export_To_File(Form(), format, *path);
  switch (result.status) {
    case Export_Status::Ok:
      return Scpi_Reply::Done();
    case Export_Status::No_Data:
      return Scpi_Reply::Fail(Scpi_Settings_Conflict, "nothing on show to write as " + format);
    default:
      return Scpi_Reply::Fail(Scpi_Mass_Storage_Error, *path + ": " + ui::One_Line(result.message));
  }
}

const Scpi_Command Table[] = {
    {"*IDN", nullptr, Idn},
    {"*RST", Rst, nullptr},
    {"*OPC", Opc, Opc_Query},
    {"*TST", nullptr, Tst},
    {"*WAI", Wai, nullptr},
    {":MMEMory:STORe:DATA", Store_Data, nullptr},
    {":MMEMory:STORe:EXPort", Store_Export, nullptr},
};

}  // namespace

std::span<const Scpi_Command> Common_Commands() { return Table; }

std::span<const Scpi_Command> Remote_Commands() {
  static const std::vector<Scpi_Command> all = [] {
    std::vector<Scpi_Command> v;
    for (const auto group :
         {Common_Commands(), Acquisition_Commands(), Result_Commands(), Source_Commands(), Analyser_Commands()})
      v.insert(v.end(), group.begin(), group.end());
    return v;
  }();
  return all;
}
