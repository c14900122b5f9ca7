// Program entry: one instance per program name, the Qt application, every form, the main
// window shown and its deferred start-up, then the event loop until the window closes.

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "main_window/dialogs/program_icon.h"
#include "main_window/start/command_line.h"
#include "main_window/start/export_command.h"
#include "main_window/start/korvix.h"
#include "platform/close_signals.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "platform/qt/qt_binding.h"
#include "platform/qt/qt_close_signals.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_held_keys.h"
#include "platform/qt/qt_instance_listener.h"
#include "platform/qt/qt_io_loop.h"
#include "platform/qt/qt_text_canvas.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/single_instance.h"
#include "remote/remote_control.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Files dropped on the signal panel: the first one of a drop counts.
class Drop_Target : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
      auto* d = static_cast<QDropEvent*>(e);
      if (d->mimeData()->hasUrls()) d->acceptProposedAction();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      const QList<QUrl> urls = d->mimeData()->urls();
      if (!urls.isEmpty() && urls.first().isLocalFile()) {
        d->acceptProposedAction();
        const std::string path = urls.first().toLocalFile().toStdString();
        // Opened after the drop has finished, so a message box does not block the drag.
        QTimer::singleShot(0, [path] { Receive_Drop(path); });
      }
      return true;
    }
    return false;
  }
};

// Qt ends the process with exit(1) from inside its event loop when the display's connection
// breaks (the X server died, a logout, a dropped remote session), right after it says so ("The
// X11 connection broke ..."). The program still ends the careful way, at that message, before
// exit runs anything: the view let go, the window's close (a recording stopped, the instrument
// reset, the INI saved, a box nobody can answer written to stderr), the worker stopped, the link
// closed; then the process ends at once with status 1, without tearing down the forms and their
// windows, which can no longer be shown. Any other exit from inside the event loop ends the same
// way (from the exit handlers, where the driver's own may have run already).
std::thread::id gui_thread;
std::atomic<bool> normal_end{false};
QtMessageHandler qt_messages = nullptr;

[[noreturn]] void End_Without_Display() {
  if (std::this_thread::get_id() == gui_thread) {
    normal_end = true;  // once
    qtb::Detach_View();
    static ui::Unattended_Services unattended;
    ui::Install(&unattended);
    if (MFrm && !MFrm->Closed) MFrm->FormClose();
    Scope_Thread.Stop();
    Usb_Close_Device();
    std::fprintf(stderr, "%s: the display is gone: closed as the window's close does\n", Program.name.c_str());
  }
  _exit(1);
}

void On_Exit_From_Event_Loop() {
  if (!normal_end) End_Without_Display();
}

void On_Qt_Message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (qt_messages) qt_messages(type, context, text);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("connection broke")) &&
      std::this_thread::get_id() == gui_thread && !normal_end)
    End_Without_Display();
}

// What a second start hands over: its arguments without the options.
Hand_Over_Message Hand_Over_Of(char* program) {
  std::vector<const char*> argv{program};
  for (const std::string& a : Program.args) argv.push_back(a.c_str());
  return Command_Line_Hand_Over(static_cast<int>(argv.size()), argv.data());
}

// The program's icon on every window's title bar.
void Use_Program_Icon() {
  const std::span<const uint8_t> png = Program_Icon_Png();
  QPixmap icon;
  if (icon.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG"))
    QApplication::setWindowIcon(QIcon(icon));
}

// An export from the command line. The data formats need no Qt at all; the image needs Qt's text
// drawing, which an application on the offscreen platform gives without opening a display.
int Export_Without_Display(const Export_Command& command, int argc, char** argv) {
  if (command.format != "png") return Run_Export_Command(command);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  qtb::Qt_Text_Shapes text_shapes;
  Install_Text_Shapes(&text_shapes);
  const int status = Run_Export_Command(command);
  Install_Text_Shapes(nullptr);
  return status;
}

bool remote_asked = false;  // the command line turned remote control on

// The command line's own work (--help, --version, --export, a refusal), done instead of the window
// and before anything of Qt: its exit status, or nothing when the window is to start (then
// Program.args holds only the file to open, and the remote control has its options).
std::optional<int> Run_Command_Line_Work(int argc, char** argv) {
  Init_Program_Info(argc, argv);
  const Command_Line line = Read_Command_Line(Program.args);
  switch (line.action) {
    case Command_Line_Action::Window:
      Program.args.clear();
      if (!line.file.empty()) Program.args.push_back(line.file);
      Set_Remote_Command_Line(line.remote);
      remote_asked = line.remote.on;
      return std::nullopt;
    case Command_Line_Action::Help:
      std::fputs(Usage_Text(Program.name).c_str(), stdout);
      return 0;
    case Command_Line_Action::Version:
      std::fputs(Version_Output(Program.name).c_str(), stdout);
      return 0;
    case Command_Line_Action::Export:
      return Export_Without_Display(line.export_command, argc, argv);
    default:
      std::fprintf(stderr, "%s: %s (see %s --help)\n", Program.name.c_str(), line.error.c_str(), Program.name.c_str());
      return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = Run_Command_Line_Work(argc, argv)) return *status;
  // First of all for the window: a SIGTERM, SIGHUP or Ctrl+C from now on takes the window's close
  // path once the window exists, instead of killing a program that is still starting.
  Install_Close_Signal_Handlers();
  const bool remote = remote_asked;

  Single_Instance instance;
  if (instance.Acquire(Program.path) == Instance_Role::Second) {
    if (remote)
      std::fprintf(stderr, "%s: another instance runs: its Options > Remote Control turns remote control on\n",
                   Program.name.c_str());
    const Hand_Over_Message m = Hand_Over_Of(argv[0]);
    const Hand_Over_Result r = instance.Hand_Over(m.arg_count, m.text, Default_Hand_Over_Timeout_Ms);
    if (r == Hand_Over_Result::Delivered)
      std::printf("%s: %s\n", Program.name.c_str(), Hand_Over_Report(m, instance.Holder_Display()).c_str());
    if (r != Hand_Over_Result::Delivered)
      std::fprintf(stderr, "%s: another instance runs; %s was not handed over: %s\n",
                   Program.name.c_str(), m.arg_count > 0 ? m.text.c_str() : "nothing",
                   instance.Error().c_str());
    return r == Hand_Over_Result::Delivered ? 0 : 1;
  }
  if (!instance.Error().empty())
    std::fprintf(stderr, "%s: %s\n", Program.name.c_str(), instance.Error().c_str());

  QApplication app(argc, argv);
  qtb::Watch_Key_Repeats();  // a held key answers no box
  Init_Number_Format();
  QApplication::setApplicationName(QString::fromStdString(Program.name));
  qtb::Use_Program_Font();
  Use_Program_Icon();
  qtb::Qt_Text_Shapes text_shapes;  // text, ellipses and pies of the bitmaps
  Install_Text_Shapes(&text_shapes);

  Qt_Gui_Dispatcher dispatcher;
  Install_Gui_Dispatcher(&dispatcher);
  Qt_Io_Loop io_loop;  // the remote control's sockets
  Install_Io_Loop(&io_loop);
  qtb::Qt_Ui_Services ui_services([] { Scope_Thread.Serve_Pending(); },
                                  [] { return Lang_Russian != 0; });
  ui::Install(&ui_services);

  Create_All_Forms();
  gui_thread = std::this_thread::get_id();
  qt_messages = qInstallMessageHandler(On_Qt_Message);
  std::atexit(On_Exit_From_Event_Loop);
  qtb::Set_Main_Form(*MFrm);
  QWidget* window = qtb::Window_Of(*MFrm);
  if (QWidget* panel = qtb::Widget_Of(MFrm->Panel_Signal)) {
    panel->setAcceptDrops(true);
    panel->installEventFilter(new Drop_Target(panel));
  }
  Qt_Instance_Listener listener(instance, Receive_Handover);
  Qt_Close_Signals close_signals([window] { window->close(); });

  qtb::On_First_Exposure(*MFrm, [] { MFrm->FormPaint(); });
  window->show();
  const int rc = QApplication::exec();
  normal_end = true;

  Scope_Thread.Stop();
  Usb_Close_Device();  // the worker is gone: nothing else uses the link any more
  ui::Install(nullptr);
  Destroy_All_Forms();
  Forget_Remote_Control();
  Install_Io_Loop(nullptr);
  Install_Text_Shapes(nullptr);
  Install_Gui_Dispatcher(nullptr);
  return rc;
}
