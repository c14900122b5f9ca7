// A key left held down must not answer the boxes shown while it repeats: each box waits for a
// key pressed while it is open, and then works as usual.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/qt_ui_services.h"
#include "qt_app.h"

namespace {

void Send_Key(QWidget* to, QEvent::Type type, int key, const QString& text, bool repeat,
              quint64 time = 0) {
  QKeyEvent e(type, key, Qt::NoModifier, text, repeat);
  e.setTimestamp(time);
  QApplication::sendEvent(to, &e);
}

// What a held key does to the open box: a stream of repeats of Return, Escape, the No button's
// letter and Space, as Qt marks them, and as an X server's auto-repeat looks when Qt does not
// (a release and a press with the same time stamp). Then, when `answer` is set, a real press of
// Return.
struct Held_Keys {
  bool answer = true;
  bool open_after_repeats = false;
  QTimer timer;

  Held_Keys() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer.stop();
      QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
      const std::pair<int, QString> keys[] = {{Qt::Key_Return, "\r"}, {Qt::Key_Escape, "\x1b"},
                                              {Qt::Key_N, "n"}, {Qt::Key_Space, " "}};
      quint64 time = 1000;
      for (int round = 0; round < 3; ++round)
        for (const auto& [key, text] : keys) {
          Send_Key(focus, QEvent::KeyRelease, key, text, true);
          Send_Key(focus, QEvent::ShortcutOverride, key, text, true);
          Send_Key(focus, QEvent::KeyPress, key, text, true);
          time += 40;
          Send_Key(focus, QEvent::KeyRelease, key, text, false, time);
          Send_Key(focus, QEvent::ShortcutOverride, key, text, false, time);
          Send_Key(focus, QEvent::KeyPress, key, text, false, time);
        }
      QApplication::processEvents();
      open_after_repeats = box->isVisible() && QApplication::activeModalWidget() == box;
      if (answer) {
        Send_Key(focus, QEvent::KeyPress, Qt::Key_Return, "\r", false, time + 300);
        Send_Key(focus, QEvent::KeyRelease, Qt::Key_Return, "\r", false, time + 380);
      }
      if (box->isVisible()) box->done(QMessageBox::No);  // end the box whatever happened
    });
    timer.start();
  }
};

TEST(Held_Keys_Test, RepeatsOfAHeldKeyAnswerNoBox) {
  Test_App();
  qtb::Qt_Ui_Services services({}, [] { return false; });
  {
    Held_Keys keys;
    // The question's default button is Yes: a real Return answers it.
    EXPECT_EQ(services.Message_Box("Warning", "Recover after Power failure.\r\nError code 3",
                                   ui::MB_YESNO | ui::MB_ICONEXCLAMATION),
              ui::IDYES);
    EXPECT_TRUE(keys.open_after_repeats) << "the repeats answered the question";
  }
  {
    Held_Keys keys;
    EXPECT_EQ(services.Message_Box("Open Settings", "/data/a.kvs\r\nFile not found.",
                                   ui::MB_OK | ui::MB_ICONSTOP),
              ui::IDOK);
    EXPECT_TRUE(keys.open_after_repeats) << "the repeats closed the box";
  }
}

}  // namespace
