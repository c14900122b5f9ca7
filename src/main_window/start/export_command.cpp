#include "main_window/start/export_command.h"

#include <cstdio>

#include "acquisition/sc_thread.h"
#include "files/export_entry.h"
#include "files/services.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/language.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "platform/safe_file.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

namespace {

std::string Ru_En(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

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

// Why OUT may not be written: it is IN itself, or the settings file beside IN; empty when it may.
std::string Overwrite_Refusal(const Export_Command& c) {
  if (Same_File(c.out, c.in))
    return c.out + Ru_En("\r\nThe export would write over the file it reads, ",
                             "\r\nЭкспорт записал бы поверх читаемого файла ") + c.in + ".";
  if (Same_File(c.out, Settings_File_Of(c.in)))
    return c.out + Ru_En("\r\nThe export would write over the settings file of ",
                             "\r\nЭкспорт записал бы поверх файла настроек к ") + c.in + ".";
  return {};
}

std::string Export_In_Window_State(const Export_Command& c, Export_Services& services) {
  TMFrm& form = *MFrm;
  Build_Window_Interface(form);
  if (std::string refusal = Overwrite_Refusal(c); !refusal.empty()) return refusal;
  if (!Load_Data_File(form, c.in)) return services.refusal;
  if (c.format == "png") Compose_Screen();
  const Export_Result result = Export_To_File(form, c.format, c.out);
  return result.status == Export_Status::Ok ? std::string() : result.message;
}

}  // namespace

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
