#include "main_window/start/command_line.h"

#include <cctype>

#include "files/export_entry.h"
#include "main_window/dialogs/about.h"
#include "window_state/settings_globals.h"

namespace {

Command_Line Wrong(std::string error) {
  Command_Line c;
  c.action = Command_Line_Action::Wrong;
  c.error = std::move(error);
  return c;
}

bool Is_Option(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

bool All_Digits(const std::string& a) {
  if (a.empty()) return false;
  for (char ch : a)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// The options that stand alone: --help, -h, --version.
bool Alone_Option(const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; }

Command_Line Read_Alone(const std::vector<std::string>& args) {
  if (args.size() > 1) return Wrong(args[0] + " takes no other argument, but \"" + args[1] + "\" was given");
  Command_Line c;
  c.action = args[0] == "--version" ? Command_Line_Action::Version : Command_Line_Action::Help;
  return c;
}

Command_Line Read_Export(const std::vector<std::string>& args) {
  if (args.size() != 4) return Wrong("--export needs three arguments: FORMAT OUT IN.kvd");
  const std::string format = Export_Format_Named(args[1]);
  if (format.empty())
    return Wrong("--export: unknown format \"" + args[1] + "\" (formats: " + Export_Format_Names() + ")");
  Command_Line c;
  c.action = Command_Line_Action::Export;
  c.export_command = {format, args[2], args[3]};
  return c;
}

// The window's options and its one file; the options end at "--".
Command_Line Read_Window(const std::vector<std::string>& args) {
  // "--remote PORT" reads like a port, but --remote takes its port only after "=".
  for (size_t i = 0; i + 1 < args.size() && args[i] != "--"; ++i)
    if (args[i] == "--remote" && All_Digits(args[i + 1]))
      return Wrong("--remote takes its port as --remote=" + args[i + 1] + ", not \"--remote " + args[i + 1] + "\"");
  Command_Line c;
  std::vector<std::string> rest = args;
  std::string error;
  if (!Take_Remote_Options(rest, c.remote, error)) return Wrong(error);
  bool options_end = false;
  std::vector<std::string> files;
  for (const std::string& a : rest) {
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && (Alone_Option(a) || a == "--export")) {
      return Wrong(a + " cannot be combined with other arguments");
    } else if (!options_end && Is_Option(a)) {
      return Wrong("unknown option \"" + a + "\"");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 1) return Wrong("one file at most, but \"" + files[0] + "\" and \"" + files[1] + "\" were given");
  if (!files.empty()) c.file = files[0];
  return c;
}

}  // namespace

Command_Line Read_Command_Line(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  if (Alone_Option(args[0])) return Read_Alone(args);
  if (args[0] == "--export") return Read_Export(args);
  return Read_Window(args);
}

std::string Usage_Text(const std::string& program) {
  return "Usage: " + program + " [--remote[=PORT]] [--remote-address=ADDRESS] [--] [FILE]\n"
         "       " + program + " --export FORMAT OUT IN.kvd\n"
         "       " + program + " --help\n"
         "       " + program + " --version\n"
         "\n"
         "Without an option the window starts and opens FILE when given (.kvd data, .kvs settings,\n"
         ".kvg generator program); a second start hands FILE to the running window. \"--\" ends\n"
         "the options (for a FILE whose name begins with \"-\").\n"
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
         "      OUT may not be IN.kvd itself, nor its .kvs (by any name or link).\n"
         "      FORMAT is one of:\n"
         "        sr   the shown channels as a sigrok session (PulseView, sigrok-cli); refused\n"
         "             when the sample rate is not a whole number of hertz (vcd and txt hold it)\n"
         "        vcd  the shown channels as a Value Change Dump (GTKWave, PulseView, HDL tools)\n"
         "        s1p  an antenna-analyser sweep as Touchstone S11 (RF and circuit tools)\n"
         "        csv  an analyser sweep as CSV (spreadsheets, Python)\n"
         "        txt  the shown channels as the text table\n"
         "        png  the screen as the window shows the file\n"
         "  --help, -h\n"
         "      Shows this text.\n"
         "  --version\n"
         "      Shows the program's version.\n"
         "\n"
         "Exit status: 0 when the window closed normally, OUT was written, or the text was shown;\n"
         "1 when the export failed (one line on stderr says why; no file is left at OUT), or\n"
         "another start could not hand its file over; 2 for a wrong command line (unknown\n"
         "option, missing or malformed value, an argument too many), with no window.\n";
}

std::string Version_Output(const std::string& program) {
  std::string text = program + " " + Version_Text(SOFT_VER) + "\n";
#ifdef KORVIX_PACKAGE_VERSION_TEXT
  text += "package version " KORVIX_PACKAGE_VERSION_TEXT "\n";
#endif
  return text;
}
