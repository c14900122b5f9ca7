// The Qt view of the control model: one window per form, one widget (or menu action) per
// control, kept in step with the model. The model is the truth: a change of state in the model
// shows in its widget (from any thread: changes made off the GUI thread are posted to it), and
// a user action on a widget goes to the model's User_* path, which applies the control's rule
// and runs the handler. Qt's own state changes (auto-toggling, auto-exclusive groups) are undone
// before the model is asked.
#pragma once

#include <functional>

#include <QPointer>

class QWidget;
class QMenu;

namespace ctl {
class Control;
class Form;
class Popup_Menu;
}  // namespace ctl

namespace qtb {

// Gives every widget the program's font: the screen font (see qt_text_canvas) at 11 pixels,
// the size the forms were laid out for.
void Use_Program_Font();

// The window of a form, created with all its widgets on first use. A form with a main menu
// becomes a main window, any other a dialog.
QWidget* Window_Of(ctl::Form& form);
// The widget of a control whose form has a window (nullptr otherwise).
QWidget* Widget_Of(const ctl::Control& control);
// The Qt menu of a popup menu (created on first use).
QMenu* Menu_Of(ctl::Popup_Menu& menu);

// The program's main form: dialogs are centred on it and it owns the application's lifetime.
void Set_Main_Form(ctl::Form& form);
ctl::Form* Main_Form();

// Runs `first_paint` once, from the event loop, after the form's window was first shown on the
// screen: a window manager has placed it by then, so its position is where the user sees it.
void On_First_Exposure(ctl::Form& form, std::function<void()> first_paint);

// The window that owns a window opened now: the topmost modal window shown, else the main
// window; nullptr when neither is visible.
QWidget* Opener_Window();

// Shows a form's window modally until the model's modal result is set (close box and Esc give
// mrCancel); returns that result. The closed dialog hands the keyboard back to its opener.
int Run_Modal(ctl::Form& form);

// The same hand-back for Qt's own boxes and dialogs (message boxes, file and colour dialogs):
// made before the box is, it takes the window that opens it; when it goes, after the box is
// gone, that window gets the keyboard back. A file dialog that closes right after its own
// "Replace?" question otherwise leaves the keys dead in the main window until a click.
class Focus_Hand_Back {
 public:
  Focus_Hand_Back();
  ~Focus_Hand_Back();
  Focus_Hand_Back(const Focus_Hand_Back&) = delete;
  Focus_Hand_Back& operator=(const Focus_Hand_Back&) = delete;

 private:
  QPointer<QWidget> opener_;
};

// Copies the model's state into the control's widget now (GUI thread only).
void Refresh(ctl::Control& control);

// The display is gone (its connection broke): from now on the model's changes no longer reach
// the widgets, so that the program can still close (stop, save its settings) without Qt.
void Detach_View();

}  // namespace qtb
