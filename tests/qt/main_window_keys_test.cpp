// Keys through the main window's real window, as Qt delivers them. A key held down comes as its
// press, then for every repeat of the keyboard a release and a press that Qt marks as
// auto-repeat (or, where Qt does not recognise the repeat, unmarked with one time stamp), and at
// last its release. A menu shortcut acts once a press: the dialog it opens is opened once and
// closes when asked, with Esc or with its buttons, and the mode it switches is switched once. A
// held arrow goes on stepping.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "calibration/aa_clbr.h"
#include "calibration/freqclbr.h"
#include "calibration/lcmeter.h"
#include "calibration/na_clbr.h"
#include "calibration/zeroclbr.h"
#include "main_window/dialogs/about.h"
#include "main_window/dialogs/aset.h"
#include "main_window/dialogs/colorset.h"
#include "main_window/dialogs/decoders.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/dialogs/fftset.h"
#include "main_window/dialogs/genset.h"
#include "main_window/dialogs/trigset.h"
#include "main_window_qt.h"
#include "platform/qt/qt_ui_services.h"

namespace {

// The time stamps of the key events, later than those of any other test in the program (a
// press with the time stamp of the last release of its key counts as a repeat).
quint64 key_clock = 1'000'000'000;

struct Stroke {
  int key;
  Qt::KeyboardModifiers mods;
  std::string name;
};

// The modal dialogs as they come: each one shown is counted and closed by `close` (Esc unless a
// test says otherwise); a message box shown meanwhile is answered with its default button.
class Dialogs {
 public:
  explicit Dialogs(QWidget* main) : main_(main) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  std::vector<std::string> shown;  // the object name of each dialog shown, in order
  // Closes the dialog on show; the default presses Esc.
  std::function<void(QWidget* dialog)> close = [this](QWidget* d) { Press(d, {Qt::Key_Escape, {}, "Esc"}); };
  // The key held while a dialog is shown: its repeats reach the dialog first.
  const Stroke* held = nullptr;

  // A key event as Qt delivers it to the focused widget of the active window.
  void Send(QEvent::Type type, const Stroke& k, bool marked, quint64 time) {
    QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main_;
    if (w->focusWidget()) w = w->focusWidget();
    QKeyEvent e(type, k.key, k.mods, QString(), marked);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
  }
  void Repeat(const Stroke& k, bool marked) {
    key_clock += 33;
    Send(QEvent::KeyRelease, k, marked, key_clock);
    Send(QEvent::KeyPress, k, marked, key_clock);
  }
  void Press(QWidget*, const Stroke& k) {
    key_clock += 200;
    Send(QEvent::KeyPress, k, false, key_clock);
    key_clock += 80;
    Send(QEvent::KeyRelease, k, false, key_clock);
  }
  // The key pressed, repeated `repeats` times by the keyboard and released.
  void Hold(const Stroke& k, int repeats, bool marked) {
    held = &k;
    held_marked_ = marked;
    key_clock += 200;
    Send(QEvent::KeyPress, k, false, key_clock);
    for (int i = 0; i < repeats; ++i) Repeat(k, marked);
    key_clock += 33;
    Send(QEvent::KeyRelease, k, false, key_clock);
    held = nullptr;
  }

 private:
  void Look() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == closing_) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (QPushButton* b = box->defaultButton()) b->click();
      else box->reject();
      return;
    }
    shown.push_back(w->objectName().toStdString());
    if (shown.size() > 100) {  // opened again and again, or not closed when asked: the close box
      w->close();
      return;
    }
    closing_ = w;
    if (held)  // the held key's repeats reach the dialog before anything else
      for (int i = 0; i < 3; ++i) Repeat(*held, held_marked_);
    close(w);
    closing_ = nullptr;
  }

  QWidget* main_;
  QTimer timer_;
  bool held_marked_ = true;
  QWidget* closing_ = nullptr;
};

class Main_Window_Keys : public Main_Window_Qt {
 protected:
  void SetUp() override {
    Main_Window_Qt::SetUp();
    ui::Install(&services);
  }
  void TearDown() override {
    ui::Install(nullptr);
    Main_Window_Qt::TearDown();
  }
  qtb::Qt_Ui_Services services{{}, [] { return false; }};
};

// Every button of a form that ends its modal showing.
void Closing_Buttons(ctl::Control& c, std::vector<ctl::Button*>& out) {
  if (c.kind() == ctl::Kind::Button && static_cast<ctl::Button&>(c).Modal_Result != ctl::mrNone)
    out.push_back(static_cast<ctl::Button*>(&c));
  if (auto* box = dynamic_cast<ctl::Container*>(&c))
    for (ctl::Control* child : box->Children()) Closing_Buttons(*child, out);
}

// The dialogs the main window opens by a key, each opened once by its key held down (with
// repeats marked by Qt, then unmarked), closed by Esc, then opened once for each of its closing
// buttons and closed by a click on it; nothing opens it again by itself.
TEST_F(Main_Window_Keys, AHeldShortcutOpensItsDialogOnceAndTheDialogCloses) {
  const struct {
    Stroke key;
    ctl::Form* form;
  } cases[] = {
      {{Qt::Key_T, Qt::ControlModifier, "Ctrl+T"}, Form_TrigSet},
      {{Qt::Key_G, Qt::ControlModifier, "Ctrl+G"}, Form_GeneratorSet},
      {{Qt::Key_X, Qt::ControlModifier, "Ctrl+X"}, Form_ASet},
      {{Qt::Key_J, Qt::ControlModifier, "Ctrl+J"}, Form_ColorSet},
      {{Qt::Key_F2, {}, "F2"}, Form_S_Decoders},
      {{Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4"}, Form_FFTSet},
      {{Qt::Key_F8, {}, "F8"}, Form_DInput},
      {{Qt::Key_F12, {}, "F12"}, Form_DInput},
      {{Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"}, Form_ZeroCalibrate},
      {{Qt::Key_F3, {}, "F3"}, Form_LCMeter},
      {{Qt::Key_F5, Qt::ControlModifier, "Ctrl+F5"}, Form_NA_Calibration},
      {{Qt::Key_F6, Qt::ControlModifier, "Ctrl+F6"}, Form_AA_Calibration},
  };
  Dialogs dialogs(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.name);
    const std::vector<std::string> once{c.form->Name()};
    for (const bool marked : {true, false}) {
      dialogs.shown.clear();
      dialogs.Hold(c.key, 20, marked);
      QCoreApplication::processEvents();
      EXPECT_EQ(dialogs.shown, once) << (marked ? "repeats marked by Qt" : "repeats with the release's time");
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    std::vector<ctl::Button*> buttons;
    Closing_Buttons(*c.form, buttons);
    EXPECT_FALSE(buttons.empty());
    for (ctl::Button* b : buttons) {
      SCOPED_TRACE(b->Name());
      dialogs.shown.clear();
      // A button that is disabled until the dialog's work is done (a calibration's OK) is
      // left alone; Esc closes the dialog then.
      dialogs.close = [&dialogs, b, form = c.form](QWidget* d) {
        auto* button = qobject_cast<QAbstractButton*>(qtb::Widget_Of(*b));
        if (button->isEnabled()) {
          button->click();
          EXPECT_NE(form->Modal_Result(), ctl::mrNone) << "the button did not close the dialog";
        }
        if (form->Modal_Result() == ctl::mrNone) dialogs.Press(d, {Qt::Key_Escape, {}, "Esc"});
      };
      dialogs.Hold(c.key, 0, true);
      QCoreApplication::processEvents();
      EXPECT_EQ(dialogs.shown, once);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    dialogs.close = [&dialogs](QWidget* d) { dialogs.Press(d, {Qt::Key_Escape, {}, "Esc"}); };
  }
}

// The dialogs the menus alone open: opened once by a click on the item, closed by Esc.
TEST_F(Main_Window_Keys, TheMenuOnlyDialogsCloseWithEsc) {
  Dialogs dialogs(window);
  const struct {
    const char* item;
    ctl::Form* form;
  } cases[] = {{"Menu_About", AboutBox}, {"Menu_Freq_Calibration", Form_FreqCalibration}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    dialogs.shown.clear();
    QAction* item = window->findChild<QAction*>(c.item);
    ASSERT_NE(item, nullptr);
    item->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{c.form->Name()});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// F4 switches A1's spectrum, Ctrl+H the persistence: held, each switches once.
TEST_F(Main_Window_Keys, AHeldShortcutSwitchesItsModeOnce) {
  Dialogs keys(window);
  const struct {
    Stroke key;
    ctl::Menu_Item& item;
  } cases[] = {{{Qt::Key_F4, {}, "F4"}, f->Menu_FFT_A1}, {{Qt::Key_H, Qt::ControlModifier, "Ctrl+H"}, f->Menu_Persistence}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.name);
    ASSERT_TRUE(c.item.Item_Reachable());
    for (const bool marked : {true, false}) {
      const bool before = c.item.Checked();
      keys.Hold(c.key, 5, marked);  // an odd number of presses in all
      EXPECT_NE(c.item.Checked(), before) << (marked ? "repeats marked by Qt" : "repeats with the release's time");
    }
  }
  EXPECT_TRUE(keys.shown.empty());
}

// Down held: A1's V/div steps once for the press and once for each repeat.
TEST_F(Main_Window_Keys, AHeldArrowGoesOnStepping) {
  Dialogs keys(window);
  const auto buttons = f->Volts_Div_Buttons_A1();
  auto down_index = [&] {
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i]->Down()) return static_cast<int>(i);
    return -1;
  };
  buttons[0]->Set_Down(true);  // 2 V
  keys.Hold({Qt::Key_Down, {}, "Down"}, 3, true);
  EXPECT_EQ(down_index(), 4);  // 100 mV
  keys.Hold({Qt::Key_Up, {}, "Up"}, 2, false);
  EXPECT_EQ(down_index(), 1);
}

}  // namespace
