#include "platform/qt/qt_ui_services.h"

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

#include "platform/ctl/controls.h"
#include "platform/qt/qt_binding.h"
#include "platform/qt/qt_held_keys.h"

namespace qtb {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every box and dialog opened here belongs to the window that opened it.
QWidget* Owner() { return Opener_Window(); }

// A line that names a path or a command (a word with a '/', or an option that begins with '-'):
// the user copies it, and Qt would wrap it after any '/' or '-'.
bool Keep_Whole(const QString& line) {
  for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
    if (word.contains('/') || (word.size() > 1 && word.startsWith('-'))) return true;
  return false;
}

// Message texts use the program's "\r\n" line breaks. A text with a line to keep whole goes as
// rich text, one paragraph a line, that line never wrapped (the rest wraps as ever).
QString Box_Text(const std::string& text, Qt::TextFormat& format) {
  const QStringList lines = Q(text).replace("\r\n", "\n").split('\n');
  format = std::any_of(lines.begin(), lines.end(), Keep_Whole) ? Qt::RichText : Qt::PlainText;
  if (format == Qt::PlainText) return lines.join('\n');
  QString html;
  for (const QString& line : lines)
    html += QString(Keep_Whole(line) ? "<p style=\"margin:0; white-space:pre\">%1</p>" : "<p style=\"margin:0\">%1</p>")
                .arg(line.isEmpty() ? QString("&nbsp;") : line.toHtmlEscaped());
  return html;
}

// The width a window needs for the window manager to draw its whole title: the title in the
// desktop's title font (bold, as title bars have it), beside the icon and every button a title
// bar may hold (help, shade, minimise, maximise, close; a window manager draws some of them
// whatever the window asks for) as the style lays them out.
int Title_Bar_Width(const QWidget& window) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  QStyleOptionTitleBar bar;
  bar.initFrom(&window);
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                      Qt::WindowShadeButtonHint | Qt::WindowContextHelpButtonHint;
  bar.subControls = QStyle::SC_All;
  const QStyle* style = window.style();
  constexpr int Any_Width = 1000;  // the label takes what the icon and the buttons leave
  bar.rect = QRect(0, 0, Any_Width, style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window));
  const QRect label = style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &window);
  return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + bar.rect.width() - label.width();
}

// A box is at least as wide as its title needs (never wider than the screen): a short message
// would otherwise leave the window manager room for a shortened title only. The box sizes itself
// to its layout's minimum when it is shown; a row of that width below its contents sets it.
void Make_Room_For_Title(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const QMargins m = grid->contentsMargins();
  int width = Title_Bar_Width(box);
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width());
  grid->addItem(new QSpacerItem(width - m.left() - m.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}
}  // namespace

QString Qt_Filter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    if (!desc.contains('(')) desc += " (" + patterns + ")";
    out << desc;
  }
  return out.join(";;");
}

void Qt_Ui_Services::Use_Program_Language() {
  const bool russian = russian_ && russian_();
  if (russian == qt_russian_installed_) return;
  if (!russian) {
    QCoreApplication::removeTranslator(&qt_russian_);
    qt_russian_installed_ = false;
    return;
  }
  if (!qt_russian_loaded_)
    qt_russian_loaded_ =
        qt_russian_.load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // Without Qt's translations installed its own texts simply stay English.
  if (qt_russian_loaded_) qt_russian_installed_ = QCoreApplication::installTranslator(&qt_russian_);
}

int Qt_Ui_Services::Message_Box(const std::string& caption, const std::string& text,
                                unsigned flags) {
  Use_Program_Language();
  const Focus_Hand_Back focus_back;
  QMessageBox box(Owner());
  box.setWindowTitle(Q(caption));
  Qt::TextFormat format = Qt::PlainText;
  box.setText(Box_Text(text, format));
  box.setTextFormat(format);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // paths and commands are copied
  switch (flags & ui::MB_ICON_MASK) {
    case ui::MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case ui::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case ui::MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case ui::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (flags & ui::MB_BUTTONS_MASK) {
    case ui::MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case ui::MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case ui::MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  Make_Room_For_Title(box);
  const Held_Key_Guard held_keys(&box);
  switch (box.exec()) {
    case QMessageBox::Yes: return ui::IDYES;
    case QMessageBox::No: return ui::IDNO;
    case QMessageBox::Ok: return ui::IDOK;
    default:
      // A Yes/No box closed without an answer counts as No.
      return (flags & ui::MB_BUTTONS_MASK) == ui::MB_YESNO ? ui::IDNO : ui::IDCANCEL;
  }
}

int Qt_Ui_Services::Show_Modal(ctl::Form& form) { return Run_Modal(form); }

static bool Run_File_Dialog(ui::File_Dialog& d, bool save) {
  const Focus_Hand_Back focus_back;  // also after its own overwrite question
  QFileDialog dlg(Owner(), Q(d.title), Q(d.initial_dir), Qt_Filter(d.filter));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!d.default_ext.empty()) dlg.setDefaultSuffix(Q(d.default_ext));
  if (save && !d.overwrite_prompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = dlg.nameFilters();
  if (d.filter_index >= 1 && d.filter_index <= filters.size())
    dlg.selectNameFilter(filters[d.filter_index - 1]);
  if (!d.file_name.empty()) dlg.selectFile(Q(d.file_name));
  const Held_Key_Guard held_keys(&dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  d.file_name = QDir::toNativeSeparators(dlg.selectedFiles().first()).toStdString();
  return true;
}

bool Qt_Ui_Services::Open_File(ui::File_Dialog& d) {
  Use_Program_Language();
  return Run_File_Dialog(d, false);
}
bool Qt_Ui_Services::Save_File(ui::File_Dialog& d) {
  Use_Program_Language();
  return Run_File_Dialog(d, true);
}

bool Qt_Ui_Services::Choose_Color(int32_t& color) {
  Use_Program_Language();
  const QColor start(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  const Focus_Hand_Back focus_back;
  QColorDialog dlg(start, Owner());
  const Held_Key_Guard held_keys(&dlg);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QColor c = dlg.selectedColor();
  if (!c.isValid()) return false;
  color = c.red() | (c.green() << 8) | (c.blue() << 16);
  return true;
}

void Qt_Ui_Services::Popup(ctl::Popup_Menu& menu, int, int) {
  Menu_Of(menu)->exec(QCursor::pos());
}

bool Qt_Ui_Services::Wait_Until(const std::function<bool()>& done,
                                const std::function<bool()>& cancel) {
  while (true) {
    if (done()) return true;
    if (cancel && cancel()) return false;
    if (serve_) serve_();
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
}

bool Qt_Ui_Services::Open_Document(const std::string& path, std::function<void()> on_failure) {
  if (!QFileInfo::exists(Q(path))) return false;
  // The desktop's opener fails with a status of its own when no program opens the type; it may
  // also run as long as the viewer does, so it is watched, never waited for.
  auto* opener = new QProcess(qApp);
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, on_failure = std::move(on_failure)](int status, QProcess::ExitStatus how) {
                     opener->deleteLater();
                     // An opener still running when the program ends is ended with it: no failure.
                     if (QCoreApplication::closingDown()) return;
                     if ((status != 0 || how != QProcess::NormalExit) && on_failure) on_failure();
                   });
  opener->start(QStringLiteral("xdg-open"), {Q(path)});
  if (opener->waitForStarted()) return true;
  delete opener;
  return false;
}

void Qt_Ui_Services::Raise_Main_Window() {
  ctl::Form* f = Main_Form();
  QWidget* w = f ? Window_Of(*f) : nullptr;
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

}  // namespace qtb
