// The Qt UI services against real Qt widgets: the buttons Qt itself labels follow the language
// the program speaks at the moment the box opens; a document the desktop's opener fails on is
// reported, not taken as opened.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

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

// A folder with a stand-in for the desktop's opener on PATH, for one test.
class Fake_Opener {
 public:
  Fake_Opener() {
    char tmpl[] = "/tmp/korvix-opener-XXXXXX";
    dir_ = mkdtemp(tmpl);
    if (const char* old = std::getenv("PATH")) old_path_ = old;
    setenv("PATH", dir_.c_str(), 1);
  }
  ~Fake_Opener() {
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // xdg-open that notes the file it was given, then ends with `status`.
  void Install(int status) {
    const std::string script = dir_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > " << Note() << "\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::string Note() const { return dir_ + "/opened"; }
  std::string Document() const {
    const std::string doc = dir_ + "/manual.pdf";
    std::ofstream(doc) << "%PDF-1.4\n";
    return doc;
  }

 private:
  std::string dir_, old_path_;
};

// Serves events until `done` holds; false after a minute (only a hang).
bool Serve_Until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(Qt_Ui_Services_Test, ADocumentTheDesktopCannotOpenIsReported) {
  Test_App();
  qtb::Qt_Ui_Services services;
  Fake_Opener opener;
  const std::string doc = opener.Document();
  for (const int status : {3, 0}) {
    SCOPED_TRACE(status);
    opener.Install(status);
    std::filesystem::remove(opener.Note());
    int failures = 0;
    ASSERT_TRUE(services.Open_Document(doc, [&] { ++failures; }));
    // Done once the opener has ended and been let go of.
    ASSERT_TRUE(Serve_Until([&] {
      return std::filesystem::exists(opener.Note()) && qApp->findChildren<QProcess*>().isEmpty();
    }));
    EXPECT_EQ(failures, status != 0 ? 1 : 0);
  }
  // No opener at all, or no such document: nothing starts.
  std::filesystem::remove(std::filesystem::path(opener.Note()).parent_path() / "xdg-open");
  EXPECT_FALSE(services.Open_Document(doc, [] { ADD_FAILURE() << "no opener ran"; }));
  EXPECT_FALSE(services.Open_Document(doc + ".missing", [] { ADD_FAILURE() << "nothing to open"; }));
}

}  // namespace
