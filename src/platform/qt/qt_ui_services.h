// The UI services on Qt: message boxes, modal forms, file and colour dialogs, popups, waits.
#pragma once

#include <QString>
#include <QTranslator>

#include "platform/ui_services.h"

namespace qtb {

class Qt_Ui_Services : public ui::Services {
 public:
  // `serve` runs inside every wait (the worker's pending hand-over); may be empty.
  // `russian` tells whether the program speaks Russian; Qt's own texts in the boxes and
  // dialogs (Yes, No, Cancel, the file dialog's labels) follow it. May be empty: English.
  explicit Qt_Ui_Services(std::function<void()> serve = {}, std::function<bool()> russian = {})
      : serve_(std::move(serve)), russian_(std::move(russian)) {}
  int Message_Box(const std::string& caption, const std::string& text, unsigned flags) override;
  int Show_Modal(ctl::Form& form) override;
  bool Open_File(ui::File_Dialog& d) override;
  bool Save_File(ui::File_Dialog& d) override;
  bool Choose_Color(int32_t& color) override;
  void Popup(ctl::Popup_Menu& menu, int x, int y) override;
  bool Wait_Until(const std::function<bool()>& done,
                  const std::function<bool()>& cancel) override;
  // Through xdg-open, whose exit status tells whether the desktop could open it.
  bool Open_Document(const std::string& path, std::function<void()> on_failure) override;
  void Raise_Main_Window() override;

 private:
  // Installs or removes the Russian texts of Qt itself to match `russian_`.
  void Use_Program_Language();

  std::function<void()> serve_;
  std::function<bool()> russian_;
  QTranslator qt_russian_;
  bool qt_russian_loaded_ = false, qt_russian_installed_ = false;
};

// "Data files (*.kvd)|*.kvd|All files (*.*)|*.*" -> "Data files (*.kvd);;All files (*.*)".
QString Qt_Filter(const std::string& filter);

}  // namespace qtb
