#include "main_window/start/export_command.h"

#include <cstdio>
#include <cstring>

#include "acquisition/sc_thread.h"
#include "files/export_entry.h"
#include "files/services.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

namespace {

// Nobody to ask: every box is answered with the button that changes nothing, and the last
// refusal (a stop box) is kept for the one line the command prints.
class Export_Services : public ui::Unattended_Services {
 public:
  int Message_Box(const std::string&, const std::string& text, unsigned flags) override {
    if ((flags & ui::MB_ICON_MASK) == ui::MB_ICONSTOP) refusal = text;
    return ui::Safe_Answer(flags);
  }
  std::string refusal;
};

// The window as its first paint builds it, in the language of the program INI; nothing is sent.
void Build_Window_Interface(TMFrm& form) {
  Lang_Russian = form.Menu_Russian.Checked();
  Rebuild_For_Device_Type(form);
}

// What the window would show of the opened file, composed into the back buffer.
void Compose_Screen() {
  Redraw_Req = 1;
  Sync_Gui_Update();
}

std::string Export_In_Window_State(const Export_Command& c, Export_Services& services) {
  TMFrm& form = *MFrm;
  Build_Window_Interface(form);
  if (!Load_Data_File(form, c.in)) return services.refusal;
  if (c.format == "png") Compose_Screen();
  const Export_Result result = Export_To_File(form, c.format, c.out);
  return result.status == Export_Status::Ok ? std::string() : result.message;
}

}  // namespace

Command_Line Read_Command_Line(int argc, char** argv) {
  Command_Line c;
  if (argc < 2) return c;
  const char* first = argv[1];
  if ((std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) && argc == 2) {
    c.action = Command_Line_Action::Help;
  } else if (std::strcmp(first, "--export") == 0) {
    c.action = Command_Line_Action::Wrong;
    if (argc != 5)
      c.error = "--export needs three arguments: FORMAT OUT IN.kvd";
    else if (const std::string format = Export_Format_Named(argv[2]); format.empty())
      c.error = std::string("--export: unknown format \"") + argv[2] + "\" (formats: " + Export_Format_Names() + ")";
    else
      c = {Command_Line_Action::Export, {format, argv[3], argv[4]}, {}};
  }
  return c;
}

std::string Usage_Text(const std::string& program) {
  return "Usage: " + program + " [--remote[=PORT]] [--remote-address=ADDRESS] [FILE]\n"
         "       " + program + " --export FORMAT OUT IN.kvd\n"
         "       " + program + " --help\n"
         "\n"
         "Without an option the window starts and opens FILE when given (.kvd data, .kvs settings,\n"
         ".kvg generator program); a second start hands FILE to the running window.\n"
         "\n"
         "  --remote[=PORT]\n"
         "      Turns remote control (SCPI over TCP, no authentication) on for this run, on\n"
         "      127.0.0.1 and ::1 at PORT (default: the INI's Remote_Port, 5025; 0 lets the\n"
         "      system pick one); the address is printed once it listens.\n"
         "  --remote-address=ADDRESS\n"
         "      Listens on ADDRESS (numeric IPv4 or IPv6) instead of the loopback addresses,\n"
         "      and turns remote control on: only on a trusted network.\n"
         "  --export FORMAT OUT IN.kvd\n"
         "      Writes OUT from the saved data file IN.kvd (with the .kvs beside it) and exits,\n"
         "      without a window or a display and never handing over to a running window.\n"
         "      FORMAT is one of:\n"
         "        sr   the shown channels as a sigrok session (PulseView, sigrok-cli)\n"
         "        vcd  the shown channels as a Value Change Dump (GTKWave, PulseView, HDL tools)\n"
         "        s1p  an antenna-analyser sweep as Touchstone S11 (RF and circuit tools)\n"
         "        csv  an analyser sweep as CSV (spreadsheets, Python)\n"
         "        txt  the shown channels as the text table\n"
         "        png  the screen as the window shows the file\n"
         "      Exit status 0 when OUT was written; 1, with one line on stderr, when the file\n"
         "      could not be read, holds nothing for FORMAT, or OUT could not be written (no\n"
         "      file is left at OUT then); 2 for wrong arguments.\n"
         "  --help, -h\n"
         "      Shows this text.\n";
}

int Run_Export_Command(const Export_Command& command) {
  Init_Number_Format();
  Export_Services services;
  ui::Install(&services);
  Create_All_Forms();
  const std::string failure = Export_In_Window_State(command, services);
  Destroy_All_Forms();
  ui::Install(nullptr);
  if (failure.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", Program.name.c_str(), ui::One_Line(failure).c_str());
  return 1;
}
