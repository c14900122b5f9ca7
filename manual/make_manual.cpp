// Builds one manual into PDF: the chapters its .list names (Markdown, from the list's own
// folder), joined in order, each from a new page, after a title page; the pictures they refer
// to as pictures/NAME.png come from the given picture folder. Page numbers are printed at the
// foot of each page.
//
//   make_manual LIST PICTURES_DIR TITLE SUBTITLE OUT.pdf
//
// A chapter or picture that is missing fails the build with a message that names it.
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* Font_Folder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* Text_Font = "DejaVu Sans";
constexpr int Text_Point_Size = 10;
// The page is laid out in points: a picture is drawn at the size it has on a screen of 96
// pixels an inch, but no wider than the text (174 mm on A4 between the margins).
constexpr double Text_Width_Points = 490;
constexpr double Points_Per_Pixel = 72.0 / 96;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

QString Read_Text(const QString& path, const QString& named_by) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Failure(QString("%1, named in %2, does not exist or cannot be read")
                      .arg(path, named_by).toStdString());
  return QString::fromUtf8(f.readAll());
}

// The chapter files the list names, in order; blank lines and "#" comments are skipped.
QStringList Chapter_Files(const QString& list_path) {
  QStringList files;
  const QString folder = QFileInfo(list_path).absolutePath() + "/";
  for (const QString& raw : Read_Text(list_path, "the build").split('\n')) {
    const QString line = raw.trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) files << folder + line;
  }
  if (files.isEmpty()) throw Failure((list_path + " names no chapter").toStdString());
  return files;
}

// The chapter's title: its first level-1 heading, which every chapter starts with.
QString Chapter_Title(const QString& markdown, const QString& chapter) {
  static const QRegularExpression heading(R"(^# +(.+)$)", QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = heading.match(markdown);
  if (!m.hasMatch()) throw Failure((chapter + " has no title (a line \"# Title\")").toStdString());
  return m.captured(1).trimmed();
}

// Replaces each picture reference by the picture of the language's folder, loaded into the
// document under that name.
QString Resolve_Pictures(const QString& markdown, const QString& chapter, const QString& pictures,
                         QTextDocument& doc) {
  static const QRegularExpression ref(R"(\]\(pictures/([^)\s]+\.png)\))");
  QString out;
  qsizetype from = 0;
  for (auto it = ref.globalMatch(markdown); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString path = pictures + "/" + m.captured(1);
    QImage image(path);
    if (image.isNull())
      throw Failure(QString("picture %1, used by %2, does not exist or cannot be read")
                        .arg(path, chapter).toStdString());
    doc.addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path), image);
    out += markdown.mid(from, m.capturedStart() - from) + "](" +
           QUrl::fromLocalFile(path).toString() + ")";
    from = m.capturedEnd();
  }
  return out + markdown.mid(from);
}

// Each chapter's title (the first level-1 heading after the title page) starts a page.
void Break_Before_Chapters(QTextDocument& doc) {
  QTextCursor c(&doc);
  bool first = true;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() != 1) continue;
    if (!first) {
      QTextBlockFormat f = b.blockFormat();
      f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      c.setPosition(b.position());
      c.setBlockFormat(f);
    }
    first = false;
  }
}

// Pictures no wider than the text; a screen shot keeps its proportions.
void Fit_Pictures(QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.charFormat().isImageFormat()) continue;
      QTextImageFormat f = frag.charFormat().toImageFormat();
      const QImage image =
          doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
      if (image.isNull()) continue;
      const double width = std::min(Text_Width_Points, image.width() * Points_Per_Pixel);
      f.setWidth(width);
      f.setHeight(width * image.height() / image.width());
      QTextCursor c(&doc);
      c.setPosition(frag.position());
      c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(f);
    }
  }
}

// Tables with single thin rules and a little room in the cells.
void Plain_Tables(QTextDocument& doc) {
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat f = table->format();
    f.setBorderCollapse(true);
    f.setBorder(1);
    f.setBorderBrush(Qt::gray);
    f.setCellSpacing(0);
    f.setCellPadding(3);
    table->setFormat(f);
  }
}

void Load_Fonts() {
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"})
    QFontDatabase::addApplicationFont(QString(Font_Folder) + file);
}

void Build(const QString& list, const QString& pictures, const QString& title,
           const QString& subtitle, const QString& out) {
  QTextDocument doc;
  doc.setDefaultFont(QFont(Text_Font, Text_Point_Size));
  QString contents, body;
  for (const QString& chapter : Chapter_Files(list)) {
    const QString text = Read_Text(chapter, list);
    contents += "- " + Chapter_Title(text, chapter) + "\n";
    body += Resolve_Pictures(text, chapter, pictures, doc) + "\n\n";
  }
  const QString markdown = "# " + title + "\n\n" + subtitle + "\n\n" + contents + "\n\n" + body;
  doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  Break_Before_Chapters(doc);
  Fit_Pictures(doc);
  Plain_Tables(doc);

  QPdfWriter pdf(out);
  pdf.setTitle(title);
  pdf.setCreator("korvix");
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
  doc.print(&pdf);
  if (!QFileInfo(out).isFile() || QFileInfo(out).size() == 0)
    throw Failure((out + " could not be written").toStdString());
}


// Qt's own notes (a missing XDG_RUNTIME_DIR in a build, for instance) are no fault of the
// manual: only its errors are shown.
void Quiet(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(Quiet);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: make_manual LIST PICTURES_DIR TITLE SUBTITLE OUT.pdf\n");
    return 2;
  }
  Load_Fonts();
  try {
    Build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
          QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]), QString::fromLocal8Bit(argv[5]));
  } catch (const Failure& e) {
    std::fprintf(stderr, "make_manual: %s\n", e.what());
    QFile::remove(QString::fromLocal8Bit(argv[5]));
    return 1;
  }
  return 0;
}
