// Keeps a held key from answering a box or a dialog.
//
// A key left held down (automation and remote-desktop tools can lose a key's release; a user
// may keep Return pressed) repeats for as long as it is down. Without care, every box shown
// meanwhile takes a repeat and closes at once with its default button: the question of a
// recovery answered unseen, a hand-over's message gone before anyone could read it. While a
// Held_Key_Guard lives, the repeats of held keys do not reach its window or the window's
// children; a key pressed while the window is shown works as usual.
//
// A repeat is a key event that Qt marks as auto-repeat, or a press (and its shortcut check)
// that comes with the same time stamp as the release of the same key just before it: that is
// how an X server's auto-repeat looks when Qt does not recognise it, and no hand releases and
// presses a key within the same millisecond.
#pragma once

#include <QPointer>

class QKeyEvent;
class QWidget;

namespace qtb {

// Whether a key event repeats a key held down, by the rule above. Also notes the releases it is
// shown (the application's filter shows it every one; a window's own key handling may ask again).
bool Is_Key_Repeat(const QKeyEvent& event);

// Starts watching key releases (the program calls it once its QApplication exists, so that a
// release just before the first box is seen too; the first guard starts it otherwise).
void Watch_Key_Repeats();

class Held_Key_Guard {
 public:
  explicit Held_Key_Guard(QWidget* window);
  ~Held_Key_Guard();
  Held_Key_Guard(const Held_Key_Guard&) = delete;
  Held_Key_Guard& operator=(const Held_Key_Guard&) = delete;

 private:
  QPointer<QWidget> window_;
};

}  // namespace qtb
