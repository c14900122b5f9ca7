// Everything that blocks on the user or the desktop goes through one interface, so that every
// handler runs in tests against a scripted fake (tests/support/fake_ui.h) and in the program
// against Qt (platform/qt/qt_ui_services.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ctl {
class Form;
class Popup_Menu;
}  // namespace ctl

namespace ui {

// Message box flags and results, with the values the handlers have always used.
constexpr unsigned MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04;
constexpr unsigned MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_BUTTONS_MASK = 0x0F, MB_ICON_MASK = 0xF0;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// What a file dialog is set up with before it runs, and the chosen name after OK.
struct File_Dialog {
  std::string title;
  std::string initial_dir;
  std::string default_ext;  // without the dot, e.g. "kvd"
  std::string filter;       // "Data files (*.kvd)|*.kvd|All files (*.*)|*.*"
  int filter_index = 1;
  std::string file_name;    // proposed name in, chosen full path out
  bool overwrite_prompt = true;
};

class Services {
 public:
  virtual ~Services() = default;
  // A modal message box; returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int Message_Box(const std::string& caption, const std::string& text, unsigned flags) = 0;
  // Shows a form modally, centred on the main window; returns its modal result (close box and
  // Esc give mrCancel). The form's On_Show runs first.
  virtual int Show_Modal(ctl::Form& form) = 0;
  virtual bool Open_File(File_Dialog& d) = 0;
  virtual bool Save_File(File_Dialog& d) = 0;
  // The colour-choice dialog; `color` (0x00BBGGRR) is its start colour in and the choice out.
  virtual bool Choose_Color(int32_t& color) = 0;
  // Shows a popup menu at the mouse cursor and returns when it closed (a chosen item's handler
  // has run by then). x, y: where the pointer is in the control that asked, for the record.
  virtual void Popup(ctl::Popup_Menu& menu, int x, int y) = 0;
  // Keeps the GUI alive (events, timers, the worker's hand-overs) until `done` holds or
  // `cancel` does; returns true when `done` held.
  virtual bool Wait_Until(const std::function<bool()>& done,
                          const std::function<bool()>& cancel) = 0;
  // Opens a document with the desktop's viewer; false when it could not even be tried (no such
  // file, no opener). The desktop may still fail after it started: then `on_failure` runs later,
  // on the GUI thread, once the opener has ended with a failure.
  virtual bool Open_Document(const std::string& path, std::function<void()> on_failure) = 0;
  // Restores the main window when minimised and brings it to the front.
  virtual void Raise_Main_Window() = 0;
};

// The services in use. The program installs the Qt implementation, tests a fake.
Services& Ui();
void Install(Services* services);

// A box's text on one line: its lines joined by blanks.
std::string One_Line(std::string text);
// The button of a box with `flags` that changes nothing: OK, No or Cancel.
int Safe_Answer(unsigned flags);

// The services when nobody can answer, the display being gone: every box is written to stderr
// and answered with the button that changes nothing (OK, No, Cancel); no form or dialog shows.
class Unattended_Services : public Services {
 public:
  int Message_Box(const std::string& caption, const std::string& text, unsigned flags) override;
  int Show_Modal(ctl::Form&) override { return 2; /* mrCancel */ }
  bool Open_File(File_Dialog&) override { return false; }
  bool Save_File(File_Dialog&) override { return false; }
  bool Choose_Color(int32_t&) override { return false; }
  void Popup(ctl::Popup_Menu&, int, int) override {}
  bool Wait_Until(const std::function<bool()>& done, const std::function<bool()>&) override { return done(); }
  bool Open_Document(const std::string&, std::function<void()>) override { return false; }
  void Raise_Main_Window() override {}
};

}  // namespace ui
