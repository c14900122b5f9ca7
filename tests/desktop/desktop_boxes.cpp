// Shows message boxes as the program does (its font, its icon, its box code, each box owned by
// a main window), for the title checks of desktop_test.py. Each box comes after a reference: a
// dialog of the same title, wide enough for any title, so that the test can compare the title
// as the window manager draws it in both.
//
//   desktop_boxes english|russian CAPTION TEXT [CAPTION TEXT ...]
//   desktop_boxes --reference CAPTION     (the reference alone, for a box the program shows)
//   desktop_boxes --text-width TEXT       (prints the text's width in the program's font)
//
// Each window stays until it is closed (Escape); the program ends after the last one.
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "main_window/dialogs/program_icon.h"
#include "platform/ctl/controls.h"
#include "platform/qt/qt_binding.h"
#include "platform/qt/qt_ui_services.h"

namespace {

// Wider than any title of the program in the window manager's title font.
constexpr int Reference_Width = 1000;

void Show_Reference(ctl::Form& reference, const std::string& caption) {
  reference.Set_Caption(caption);
  reference.Set_Modal_Result(ctl::mrNone);
  qtb::Run_Modal(reference);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qtb::Use_Program_Font();
  const std::span<const uint8_t> png = Program_Icon_Png();
  QPixmap icon;
  if (icon.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG"))
    QApplication::setWindowIcon(QIcon(icon));

  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return 2;
  if (args[0] == "--text-width") {
    std::printf("%d\n", QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(args[1])));
    return 0;
  }
  const bool reference_only = args[0] == "--reference";
  const bool russian = args[0] == "russian";

  ctl::Main_Menu menu("Menu");
  ctl::Form main("Boxes");
  main.Menu = &menu;
  main.Set_Caption("Boxes");
  main.Set_Bounds(20, 20, 400, 300);
  ctl::Form reference("Reference");
  reference.Set_Bounds(0, 0, Reference_Width, 60);
  qtb::Set_Main_Form(main);
  qtb::Window_Of(main)->show();

  qtb::Qt_Ui_Services ui({}, [russian] { return russian; });
  QTimer::singleShot(0, [&] {
    if (reference_only) {
      Show_Reference(reference, args[1]);
    } else {
      for (size_t i = 1; i + 1 < args.size(); i += 2) {
        Show_Reference(reference, args[i]);
        ui.Message_Box(args[i], args[i + 1], ui::MB_OK | ui::MB_ICONSTOP);
      }
    }
    QApplication::quit();
  });
  return QApplication::exec();
}
