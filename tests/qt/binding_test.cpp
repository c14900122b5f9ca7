#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctl/controls.h"
#include "platform/qt/qt_binding.h"
#include "qt_app.h"

using namespace ctl;

namespace {

// A small main window: a menu with a radio group and a shortcut, a panel of speed buttons, a
// scroll bar and a label.
struct Scope_Form : Form {
  Main_Menu menu{"menu"};
  Menu_Item view{"view"}, x1{"x1"}, x10{"x10"}, grid{"grid"};
  Panel panel{"panel"};
  Speed_Button run{"run"}, fast{"fast"}, slow{"slow"};
  Scroll_Bar pos{"pos"};
  Label label{"label"};
  int run_clicks = 0, x10_clicks = 0, grid_clicks = 0, scrolls = 0;

  Scope_Form() : Form("Scope_Form") {
    Menu = &menu;
    menu.Add(view);
    for (Menu_Item* m : {&x1, &x10, &grid}) view.Add(*m);
    view.Set_Caption("&View");
    x1.Set_Caption("x1");
    x10.Set_Caption("x10");
    for (Menu_Item* m : {&x1, &x10}) m->Radio_Item = true, m->Group_Index = 1;
    x1.Set_Checked(true);
    grid.Set_Caption("Grid");
    grid.Short_Cut = Ctrl('G');
    x10.On_Click = [this] { ++x10_clicks; };
    grid.On_Click = [this] { ++grid_clicks; };

    Set_Client_Size(400, 300);
    panel.Set_Parent(this);
    panel.Set_Bounds(200, 0, 200, 300);
    for (Speed_Button* b : {&run, &fast, &slow}) b->Set_Parent(&panel);
    run.Set_Bounds(10, 10, 60, 24);
    run.Set_Caption("RUN");
    run.Set_Group_Index(1);
    run.Set_Allow_All_Up(true);
    run.On_Click = [this] { ++run_clicks; };
    fast.Set_Bounds(10, 40, 30, 20);
    slow.Set_Bounds(40, 40, 30, 20);
    for (Speed_Button* b : {&fast, &slow}) b->Set_Group_Index(2);
    fast.Set_Down(true);
    pos.Set_Parent(&panel);
    pos.Set_Bounds(10, 80, 150, 16);
    pos.Set_Params(50, 0, 100);
    pos.On_Scroll = [this](Scroll_Code, int&) { ++scrolls; };
    label.Set_Parent(&panel);
    label.Set_Bounds(10, 100, 150, 16);
    label.Set_Caption("Time/Div");
  }
};

template <typename W>
W* Widget(const Control& c) {
  return dynamic_cast<W*>(qtb::Widget_Of(c));
}

QAction* Action(QWidget* window, const char* name) {
  return window->findChild<QAction*>(name);
}

}  // namespace

TEST(QtBinding, ModelChangesShowInTheWidgets) {
  Test_App();
  Scope_Form f;
  QWidget* win = qtb::Window_Of(f);
  ASSERT_NE(dynamic_cast<QMainWindow*>(win), nullptr);
  auto* run = Widget<QToolButton>(f.run);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->text(), "RUN");
  EXPECT_EQ(run->geometry(), QRect(10, 10, 60, 24));

  f.run.Set_Down(true);
  f.label.Set_Caption("Zeit/Div");
  f.pos.Set_Position(70);
  f.x10.Set_Checked(true);
  f.slow.Set_Visible(false);
  EXPECT_TRUE(run->isChecked());
  EXPECT_EQ(Widget<QLabel>(f.label)->text(), "Zeit/Div");
  EXPECT_EQ(Widget<QScrollBar>(f.pos)->value(), 70);
  EXPECT_TRUE(Action(win, "x10")->isChecked());
  EXPECT_FALSE(Action(win, "x1")->isChecked());
  EXPECT_TRUE(Widget<QToolButton>(f.slow)->isHidden());
}

TEST(QtBinding, UserActionsReachTheHandlersThroughTheModel) {
  Test_App();
  Scope_Form f;
  QWidget* win = qtb::Window_Of(f);
  Widget<QToolButton>(f.run)->click();
  EXPECT_EQ(f.run_clicks, 1);
  EXPECT_TRUE(f.run.Down());
  Widget<QToolButton>(f.fast)->click();  // already down in an exclusive group: stays down
  EXPECT_TRUE(f.fast.Down());
  EXPECT_TRUE(Widget<QToolButton>(f.fast)->isChecked());

  Action(win, "x10")->trigger();  // the handler decides; the click does not check the item
  EXPECT_EQ(f.x10_clicks, 1);
  EXPECT_FALSE(f.x10.Checked());
  EXPECT_FALSE(Action(win, "x10")->isChecked());

  Widget<QScrollBar>(f.pos)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(f.scrolls, 1);
  EXPECT_EQ(f.pos.Position(), 51);
}

TEST(QtBinding, WorkerChangesArePostedToTheGuiThread) {
  Test_App();
  Scope_Form f;
  qtb::Window_Of(f);
  f.run.Set_Down(true);
  std::thread worker([&] { f.run.Set_Down(false); });
  worker.join();
  EXPECT_TRUE(Widget<QToolButton>(f.run)->isChecked());  // not yet: posted
  QCoreApplication::processEvents();
  EXPECT_FALSE(Widget<QToolButton>(f.run)->isChecked());
}

namespace {
struct Ok_Dialog : Form {
  Button ok{"ok"}, cancel{"cancel"};
  bool shown = false;
  Ok_Dialog() : Form("Ok_Dialog") {
    Set_Client_Size(200, 100);
    for (Button* b : {&ok, &cancel}) b->Set_Parent(this);
    ok.Modal_Result = mrOk;
    cancel.Modal_Result = mrCancel;
    cancel.Is_Cancel = true;
    On_Show = [this] { shown = true; };
  }
};
}  // namespace

TEST(QtBinding, ModalFormsEndWithTheirButtonsResultOrCancel) {
  Test_App();
  Ok_Dialog d;
  QTimer::singleShot(0, [&] { Widget<QPushButton>(d.ok)->click(); });
  EXPECT_EQ(qtb::Run_Modal(d), mrOk);
  EXPECT_TRUE(d.shown);

  QTimer::singleShot(0, [&] { qtb::Window_Of(d)->close(); });  // the close box
  EXPECT_EQ(qtb::Run_Modal(d), mrCancel);
}

// The desktop minimising or restoring a window reaches the model and its handler; a dialog
// that blocks the main window comes back with it; a border that offers minimise shows it.
TEST(QtBinding, WindowStatesReachTheModelAndABlockingDialogComesBackWithItsMainWindow) {
  Test_App();
  Scope_Form main;
  Ok_Dialog d;
  d.Minimize_Box = true;
  int changes = 0;
  d.On_State_Change = [&] {
    ++changes;
    if (d.State() == Window_State::Minimized) main.Set_State(Window_State::Minimized);
  };
  QWidget* mw = qtb::Window_Of(main);
  mw->show();
  QTimer::singleShot(0, [&] {
    QWidget* dw = qtb::Window_Of(d);
    EXPECT_TRUE(dw->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    dw->setWindowState(Qt::WindowMinimized);  // the desktop minimises the dialog
    EXPECT_EQ(d.State(), Window_State::Minimized);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(mw->isMinimized()) << "what the handler did shows";
    mw->setWindowState(Qt::WindowNoState);  // the desktop restores the main window
    EXPECT_EQ(main.State(), Window_State::Normal);
    EXPECT_FALSE(dw->isMinimized());
    EXPECT_EQ(d.State(), Window_State::Normal);
    EXPECT_EQ(changes, 2);
    Widget<QPushButton>(d.ok)->click();
  });
  EXPECT_EQ(qtb::Run_Modal(d), mrOk);
  mw->hide();
}

namespace {

double Mean_Lightness(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightness();
  return sum / (image.width() * image.height());
}

// Where a picture is drawn (its alpha), whatever its colour.
QImage Shape(const QPixmap& pm) {
  QImage a = pm.toImage().convertToFormat(QImage::Format_ARGB32);
  QImage shape(a.size(), QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      shape.setPixel(x, y, qAlpha(a.pixel(x, y)) > 96 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return shape;
}

// The mean row of the ink in the picture's left quarter.
double Ink_Height(const QImage& shape) {
  double rows = 0, n = 0;
  for (int y = 0; y < shape.height(); ++y)
    for (int x = 0; x < shape.width() / 4; ++x)
      if (qGray(shape.pixel(x, y)) > 128) rows += y, ++n;
  return n > 0 ? rows / n : -1;
}

}  // namespace

// A pressed speed button is told from a released one at a glance, and a button with a glyph
// shows its state in the picture itself: the edge toggle rises while up and falls while down.
TEST(QtBinding, DownButtonsAreLitAndGlyphsShowTheirState) {
  Test_App();
  Scope_Form f;
  f.slow.Face = Speed_Button::Glyph::Edge;
  qtb::Window_Of(f);
  auto* run = Widget<QToolButton>(f.run);
  f.run.Set_Down(false);
  const double up = Mean_Lightness(run->grab().toImage());
  f.run.Set_Down(true);
  const double down = Mean_Lightness(run->grab().toImage());
  EXPECT_GT(up - down, 60) << "up " << up << ", down " << down;

  auto* edge = Widget<QToolButton>(f.slow);
  EXPECT_TRUE(edge->text().isEmpty()) << "the picture replaces the caption";
  const QIcon icon = edge->icon();
  const QImage rising = Shape(icon.pixmap(edge->iconSize(), QIcon::Normal, QIcon::Off));
  const QImage falling = Shape(icon.pixmap(edge->iconSize(), QIcon::Normal, QIcon::On));
  // The line on the left lies low on a rising edge and high on a falling one.
  EXPECT_GT(Ink_Height(rising), rising.height() / 2);
  EXPECT_LT(Ink_Height(falling), falling.height() / 2);
}

// A radio group whose items change (a dialog relabelled in the other language) gets new buttons
// in place of the old ones.
TEST(QtBinding, RadioGroupItemsCanChangeWhileShown) {
  Test_App();
  struct Radio_Form : Form {
    Radio_Group group{"group"};
    Radio_Form() : Form("Radio_Form") {
      Set_Client_Size(200, 200);
      group.Set_Parent(this);
      group.Set_Bounds(0, 0, 200, 200);
      group.Set_Items({"Off", "1 Div", "2 Div"});
      group.Set_Item_Index(1);
    }
  } f;
  qtb::Window_Of(f);
  QWidget* box = Widget<QWidget>(f.group);
  ASSERT_NE(box, nullptr);
  f.group.Set_Items({"Выкл.", "1 дел", "2 дел", "3 дел"});
  f.group.Set_Items({"Off", "1 Div"});
  const auto buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[1]->text().toStdString(), "1 Div");
  EXPECT_TRUE(buttons[1]->isChecked());
}

TEST(QtBinding, EscAndTheCloseBoxAskTheCloseQueryOnce) {
  Test_App();
  Ok_Dialog d;
  bool allow = false;
  int queries = 0;
  d.On_Close_Query = [&](bool& can_close) {
    ++queries;
    can_close = allow;
  };
  QTimer::singleShot(0, [&] {
    static_cast<QDialog*>(qtb::Window_Of(d))->reject();  // Esc presses the cancel button
    qtb::Window_Of(d)->close();                          // the close box
    EXPECT_EQ(d.Modal_Result(), mrNone) << "refused twice: still open";
    EXPECT_EQ(queries, 2);
    allow = true;
    static_cast<QDialog*>(qtb::Window_Of(d))->reject();
  });
  EXPECT_EQ(qtb::Run_Modal(d), mrCancel);
  EXPECT_EQ(queries, 3);
}

namespace {
// A plot inside a panel that is not at the form's origin.
struct Plot_Form : Form {
  Main_Menu menu{"menu"};
  Panel panel{"panel"};
  Image plot{"plot"};
  std::vector<std::string> seen;
  Plot_Form() : Form("Plot_Form") {
    Menu = &menu;
    Set_Client_Size(400, 300);
    panel.Set_Parent(this);
    panel.Set_Bounds(30, 20, 300, 250);
    plot.Set_Parent(&panel);
    plot.Set_Bounds(5, 7, 280, 200);
    plot.On_Dbl_Click = [this] { seen.push_back("dbl"); };
    plot.On_Mouse_Down = [this](Mouse_Button b, unsigned shift, int x, int y) {
      seen.push_back(std::string(b == Mouse_Button::Right ? "right" : "left") +
                     ((shift & Shift_Double) ? " double" : "") + " at " + std::to_string(x) + "," +
                     std::to_string(y));
    };
    On_Mouse_Wheel = [this](unsigned, int delta, int x, int y, bool& handled) {
      seen.push_back("wheel " + std::to_string(delta) + " at " + std::to_string(x) + "," + std::to_string(y));
      handled = true;
    };
  }
};
}  // namespace

// The second press of a double click comes after the double click (left button only), marked
// as such; the wheel reports the pointer in the form's client coordinates.
TEST(QtBinding, DoubleClicksAndTheWheelAsTheHandlersExpect) {
  Test_App();
  Plot_Form f;
  qtb::Window_Of(f);
  QWidget* plot = qtb::Widget_Of(f.plot);
  ASSERT_NE(plot, nullptr);
  const auto send = [&](QEvent::Type type, Qt::MouseButton b) {
    QMouseEvent e(type, QPointF(10, 12), plot->mapToGlobal(QPointF(10, 12)), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &e);
  };
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::RightButton);
  QWheelEvent wheel(QPointF(10, 12), plot->mapToGlobal(QPointF(10, 12)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(plot, &wheel);
  EXPECT_EQ(f.seen, (std::vector<std::string>{"dbl", "left double at 10,12", "right double at 10,12",
                                              "wheel 120 at 45,39"}));
}
