// The Qt UI services against real Qt widgets: the buttons Qt itself labels follow the language
// the program speaks at the moment the box opens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/qt_ui_services.h"
#include "qt_app.h"

namespace {

// Answers the next message box with No and reports the texts of its Yes and No buttons.
struct Box_Answer {
  QString yes, no;
  QTimer timer;

  Box_Answer() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer.stop();
      yes = box->button(QMessageBox::Yes)->text().remove('&');
      no = box->button(QMessageBox::No)->text().remove('&');
      box->button(QMessageBox::No)->click();
    });
    timer.start();
  }
};

TEST(Qt_Ui_Services_Test, QtButtonTextsFollowTheProgramsLanguage) {
  Test_App();
  bool russian = false;
  qtb::Qt_Ui_Services services({}, [&] { return russian; });
  struct Case {
    bool russian;
    const char* yes;
    const char* no;
  };
  // Back to English after Russian, and Russian again, each box in the language of its moment.
  const Case cases[] = {{true, "Да", "Нет"}, {false, "Yes", "No"}, {true, "Да", "Нет"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes);
    russian = c.russian;
    Box_Answer answer;
    EXPECT_EQ(services.Message_Box("Warning", "Change interface for KorvMk2? ",
                                   ui::MB_YESNO | ui::MB_ICONEXCLAMATION),
              ui::IDNO);
    EXPECT_EQ(answer.yes, QString::fromUtf8(c.yes));
    EXPECT_EQ(answer.no, QString::fromUtf8(c.no));
  }
}

}  // namespace
