#include "support/fake_ui.h"

#include <gtest/gtest.h>

#include "platform/ctl/controls.h"

namespace fake {

static const char* kind_name(int k) {
  static const char* names[] = {"message box", "modal form", "file dialog", "colour dialog"};
  return names[k];
}

Ui::Ui() { ui::Install(this); }

Ui::~Ui() {
  for (const auto& e : expected_)
    ADD_FAILURE() << "expected " << kind_name(e.kind) << " '" << e.name << "' was never shown";
  ui::Install(nullptr);
}

void Ui::Expect_Box(std::string caption, std::string text_part, int answer) {
  expected_.push_back({Expectation::Box, std::move(caption), std::move(text_part), answer, {}});
}

void Ui::Expect_Modal(std::string form_name, std::function<void()> script, int result) {
  expected_.push_back({Expectation::Modal, std::move(form_name), {}, result, std::move(script)});
}

void Ui::Expect_File(std::string path) {
  expected_.push_back({Expectation::File, std::move(path), {}, 0, {}});
}

void Ui::Expect_Color(int32_t color) {
  expected_.push_back({Expectation::Color, {}, {}, color, {}});
}

int Ui::Message_Box(const std::string& caption, const std::string& text, unsigned flags) {
  boxes.push_back({caption, text, flags});
  if (expected_.empty() || expected_.front().kind != Expectation::Box) {
    ADD_FAILURE() << "unexpected message box '" << caption << "': " << text;
    if (On_Box) On_Box(boxes.back());
    return ui::IDCANCEL;
  }
  Expectation e = expected_.front();
  expected_.pop_front();
  EXPECT_EQ(caption, e.name) << "box text: " << text;
  EXPECT_NE(text.find(e.text), std::string::npos) << "box '" << caption << "' says: " << text;
  // While the box is open (after its expectation is used, so that what happens meanwhile may
  // show boxes of its own).
  if (On_Box) On_Box(Box{caption, text, flags});
  return e.answer;
}

int Ui::Show_Modal(ctl::Form& form) {
  if (expected_.empty() || expected_.front().kind != Expectation::Modal) {
    ADD_FAILURE() << "unexpected modal form " << form.Name();
    return ctl::mrCancel;
  }
  Expectation e = expected_.front();
  expected_.pop_front();
  EXPECT_EQ(form.Name(), e.name);
  form.Set_Modal_Result(ctl::mrNone);
  form.Set_Showing_Modal(true);
  if (form.On_Show) form.On_Show();
  if (e.script) e.script();
  form.Set_Showing_Modal(false);
  return form.Modal_Result() != ctl::mrNone ? form.Modal_Result() : e.answer;
}

bool Ui::File_Dialog_Answer(ui::File_Dialog& d) {
  file_dialogs.push_back(d);
  if (expected_.empty() || expected_.front().kind != Expectation::File) {
    ADD_FAILURE() << "unexpected file dialog '" << d.title << "'";
    return false;
  }
  Expectation e = expected_.front();
  expected_.pop_front();
  if (e.name.empty()) return false;
  d.file_name = e.name;
  return true;
}

bool Ui::Open_File(ui::File_Dialog& d) { return File_Dialog_Answer(d); }
bool Ui::Save_File(ui::File_Dialog& d) { return File_Dialog_Answer(d); }

bool Ui::Choose_Color(int32_t& color) {
  if (expected_.empty() || expected_.front().kind != Expectation::Color) {
    ADD_FAILURE() << "unexpected colour dialog";
    return false;
  }
  Expectation e = expected_.front();
  expected_.pop_front();
  if (e.answer < 0) return false;
  color = e.answer;
  return true;
}

void Ui::Popup(ctl::Popup_Menu& menu, int, int) {
  ++popups;
  popup_menus.push_back(menu.Name());
}

bool Ui::Wait_Until(const std::function<bool()>& done, const std::function<bool()>& cancel) {
  for (int i = 0; i < Wait_Limit; ++i) {
    if (done()) return true;
    if (cancel && cancel()) return false;
    if (Pump) Pump();
  }
  ADD_FAILURE() << "Wait_Until gave up after " << Wait_Limit << " checks";
  return false;
}

bool Ui::Open_Document(const std::string& path, std::function<void()> on_failure) {
  documents.push_back(path);
  if (!documents_open) return false;
  if (viewer_fails && on_failure) on_failure();
  return true;
}

}  // namespace fake
