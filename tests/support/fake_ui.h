// A scripted stand-in for the UI services. A test states, in order, every box, modal form and
// dialog it expects and how the "user" answers; anything unexpected fails the test at once.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace fake {

struct Box {
  std::string caption, text;
  unsigned flags = 0;
};

class Ui : public ui::Services {
 public:
  Ui();   // installs itself
  ~Ui() override;  // checks that every expectation was used, then uninstalls

  // The next message box must have this caption and contain `text_part`; it answers `answer`.
  void Expect_Box(std::string caption, std::string text_part, int answer = ui::IDOK);
  // The next modal form must be `form_name`; `script` plays the user (it may click buttons)
  // and the form's modal result (or `result` when the script set none) is returned.
  void Expect_Modal(std::string form_name, std::function<void()> script = {},
                    int result = 2 /* mrCancel */);
  // The next file dialog (open or save) answers with `path`, or is cancelled when empty.
  void Expect_File(std::string path);
  // The next colour dialog answers `color`, or is cancelled when `color` < 0.
  void Expect_Color(int32_t color);
  // Called with every message box while it is open (e.g. to look at the program, or to let
  // something happen meanwhile; a box shown from there takes the next expectation).
  std::function<void(const Box&)> On_Box;
  // Called by Wait_Until between checks (e.g. to serve a worker); default: nothing.
  std::function<void()> Pump;
  // How many times Wait_Until checks before it gives up (a test must not hang).
  int Wait_Limit = 100000;

  std::vector<Box> boxes;                 // every box shown, in order
  std::vector<std::string> documents;     // every document opened (or tried)
  bool documents_open = true;             // false: the desktop has no opener at all
  bool viewer_fails = false;              // the opener starts, then fails: no viewer for the type
  std::vector<ui::File_Dialog> file_dialogs;  // every file dialog as it was set up
  int raised = 0;                         // Raise_Main_Window calls
  int popups = 0;
  std::vector<std::string> popup_menus;  // the name of every popup menu shown, in order

  int Message_Box(const std::string& caption, const std::string& text, unsigned flags) override;
  int Show_Modal(ctl::Form& form) override;
  bool Open_File(ui::File_Dialog& d) override;
  bool Save_File(ui::File_Dialog& d) override;
  bool Choose_Color(int32_t& color) override;
  void Popup(ctl::Popup_Menu& menu, int x, int y) override;
  bool Wait_Until(const std::function<bool()>& done, const std::function<bool()>& cancel) override;
  bool Open_Document(const std::string& path, std::function<void()> on_failure) override;
  void Raise_Main_Window() override { ++raised; }

 private:
  struct Expectation {
    enum Kind { Box, Modal, File, Color } kind;
    std::string name, text;
    int answer = 0;
    std::function<void()> script;
  };
  bool File_Dialog_Answer(ui::File_Dialog& d);
  std::deque<Expectation> expected_;
};

}  // namespace fake
