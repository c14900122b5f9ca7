// What a message box shows of a text that names paths and commands, which the user copies: its
// text can be selected, and a line with a path or a command is never wrapped inside it (Qt
// wraps after any '/' or '-'), however narrow the box; the other lines wrap as ever, and a
// text without such a line is shown as plain text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>

#include "platform/qt/qt_ui_services.h"
#include "qt_app.h"

namespace {

struct Shown {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  Qt::TextInteractionFlags flags;
};

// Shows `text` in a box, takes what its label holds, and closes it.
Shown Show(const std::string& text) {
  Test_App();
  qtb::Qt_Ui_Services services({}, [] { return false; });
  Shown shown;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer.stop();
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    if (label) shown = {label->text(), label->textFormat(), label->textInteractionFlags()};
    box->button(QMessageBox::Ok)->click();
  });
  timer.start();
  services.Message_Box("USB Error - 2", text, ui::MB_OK | ui::MB_ICONSTOP);
  return shown;
}

// The lines of each paragraph of `html` laid out `width` pixels wide.
std::vector<std::vector<QString>> Laid_Out(const QString& html, int width) {
  QTextDocument doc;
  doc.setHtml(html);
  doc.setTextWidth(width);
  doc.size();  // lays it out
  std::vector<std::vector<QString>> paragraphs;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    std::vector<QString> lines;
    for (int i = 0; i < b.layout()->lineCount(); ++i) {
      const QTextLine line = b.layout()->lineAt(i);
      lines.push_back(b.text().mid(line.textStart(), line.textLength()));
    }
    paragraphs.push_back(lines);
  }
  return paragraphs;
}

TEST(Message_Box_Text, PathsAndCommandsAreNeverWrappedAndTheTextCanBeSelected) {
  const std::string rule = "/home/someone/src/korvix-3.16/data/udev/60-korvix.rules";
  const std::string text =
      "Device not found.\r\nNo access to the instrument (a permissions problem).\r\n"
      "The udev rule 60-korvix.rules is not installed.\r\nInstall it:\r\n"
      "sudo install -m 644 " + rule + " /etc/udev/rules.d/\r\n"
      "sudo udevadm control --reload\r\n\r\n<after an empty line & a sign>";
  const Shown shown = Show(text);
  EXPECT_TRUE(shown.flags & Qt::TextSelectableByMouse);
  EXPECT_EQ(shown.format, Qt::RichText);
  // What the user copies is the text itself, line by line (an empty line holds a blank).
  QStringList copied = QTextDocumentFragment::fromHtml(shown.text).toPlainText().split('\n');
  for (QString& line : copied) line = line.trimmed();
  EXPECT_EQ(copied, QString::fromStdString(text).split("\r\n"));

  // Far narrower than any box: the sentences wrap, the path and the commands do not.
  const auto paragraphs = Laid_Out(shown.text, 60);
  ASSERT_EQ(paragraphs.size(), 8u);
  EXPECT_GT(paragraphs[1].size(), 1u) << "a sentence still wraps";
  for (const size_t command : {4, 5}) {
    ASSERT_EQ(paragraphs[command].size(), 1u) << paragraphs[command][1].toStdString();
    EXPECT_TRUE(paragraphs[command][0].startsWith("sudo "));
  }
}

TEST(Message_Box_Text, ATextWithoutPathsStaysPlain) {
  for (const char* text : {"Device not found.", "Recover after USB connection lost.\r\nError code 1",
                           "Wrong lable - :"}) {
    SCOPED_TRACE(text);
    const Shown shown = Show(text);
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.text, QString(text).replace("\r\n", "\n"));
    EXPECT_TRUE(shown.flags & Qt::TextSelectableByMouse);
  }
}

}  // namespace
