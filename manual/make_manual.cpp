// Builds one manual into PDF: the chapters its .list names (Markdown, from the list's own
// folder, whose name is the language), after a title page with the contents; the pictures they
// show as pictures/NAME.png come from the given picture folder.
//
//   make_manual LIST PICTURES_DIR TITLE SUBTITLE OUT.pdf
//
// Whatever is missing or cannot be resolved (a chapter, a picture, a reference, a code line too
// long for the page) fails the build with a message that names it, and leaves no PDF.
//
// The PDF is titled "TITLE: SUBTITLE" and tagged with the list's language. When
// SOURCE_DATE_EPOCH is set (seconds since 1970), it is the PDF's date of creation and of
// change, so that two builds of one source give the same file.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <memory>
#include <optional>

#include "book.h"
#include "manual_source.h"
#include "pdf_navigation.h"

namespace {

constexpr const char* Font_Folder = "/usr/share/fonts/truetype/dejavu/";
// The contents and the references name pages: the book is set again with the pages the last
// setting found, until they stay.
constexpr int Most_Settings = 6;

void Load_Fonts() {
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf",
                           "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf"})
    QFontDatabase::addApplicationFont(QString(Font_Folder) + file);
}

// The date SOURCE_DATE_EPOCH fixes, if it is set.
std::optional<QDateTime> Source_Date() {
  const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
  if (epoch.isEmpty()) return std::nullopt;
  bool ok = false;
  const qlonglong seconds = epoch.toLongLong(&ok);
  if (!ok || seconds < 0)
    throw Failure("SOURCE_DATE_EPOCH is \"" + epoch.toStdString() +
                  "\", not a number of seconds since 1970");
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

void Build(const QString& list, const QString& pictures, const QString& title,
           const QString& subtitle, const QString& out) {
  const Manual_Source source(list, pictures);
  const Document_Facts facts{source.Russian() ? "ru" : "en", Source_Date()};
  const QString drawn = out + ".pages";
  std::vector<Outline_Entry> outline;
  std::vector<Link_Area> links;
  {
    QPdfWriter pdf(drawn);
    pdf.setResolution(static_cast<int>(Page::Dpi));
    pdf.setTitle(title + ": " + subtitle);
    pdf.setCreator("korvix");
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                  QPageLayout::Point));
    Anchor_Pages pages;
    std::unique_ptr<Book> book;
    for (int i = 0;; ++i) {
      book = std::make_unique<Book>(source, title, subtitle, pages, pdf);
      const Anchor_Pages found = book->Pages();
      if (found == pages) break;
      if (i + 1 == Most_Settings) throw Failure("the page numbers do not settle");
      pages = found;
    }
    book->Print(pdf);  // the file is complete when the painter ends
    outline = book->Outline();
    links = book->Links();
  }
  Add_Navigation(drawn, out, outline, links, facts);
  QFile::remove(drawn);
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
  const QString out = QString::fromLocal8Bit(argv[5]);
  try {
    Build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
          QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]), out);
  } catch (const Failure& e) {
    std::fprintf(stderr, "make_manual: %s\n", e.what());
    QFile::remove(out);
    QFile::remove(out + ".pages");
    return 1;
  }
  return 0;
}
