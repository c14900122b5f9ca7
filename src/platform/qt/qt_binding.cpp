#include "platform/qt/qt_binding.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <atomic>
#include <map>
#include <utility>

#include "platform/ctl/controls.h"
#include "platform/latency_stamps.h"
#include "platform/qt/qt_held_keys.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_speed_buttons.h"
#include "platform/qt/qt_text_canvas.h"

namespace qtb {
namespace {

using namespace ctl;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Color_Of(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Captions keep the program's convention: "&&" shows one ampersand, a single one marks the
// mnemonic. Labels show no mnemonic.
QString Label_Text(const std::string& caption) {
  const QString in = Q(caption);
  QString out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += in[i];
  }
  return out;
}

unsigned Shift_Of(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= Shift_Shift;
  if (m & Qt::AltModifier) s |= Shift_Alt;
  if (m & Qt::ControlModifier) s |= Shift_Ctrl;
  if (b & Qt::LeftButton) s |= Shift_Left;
  if (b & Qt::RightButton) s |= Shift_Right;
  if (b & Qt::MiddleButton) s |= Shift_Middle;
  return s;
}

Mouse_Button Button_Of(Qt::MouseButton b) {
  return b == Qt::RightButton ? Mouse_Button::Right
         : b == Qt::MiddleButton ? Mouse_Button::Middle
                                 : Mouse_Button::Left;
}

// ---------------------------------------------------------------------------------------------
// Registry: which widget shows which control.

struct Registry {
  QHash<const Control*, QPointer<QWidget>> widgets;
  QHash<const Control*, QPointer<QAction>> actions;
  QHash<const Control*, QPointer<QTimer>> timers;
  QHash<const Control*, QPointer<QMenu>> popups;
  QHash<QObject*, Control*> control_of;
  std::map<std::pair<const Menu_Item*, int>, QActionGroup*> radio_groups;
  Form* main_form = nullptr;
};

void Forget(Control* c);

// Kept for the whole life of the process, never destroyed: forms that outlive main (an exit
// from inside the event loop, as when the display connection is lost) still find it when
// their controls go.
Registry& reg() {
  static Registry* const r = new Registry;
  static const bool listening = (Set_Destroy_Listener(Forget), true);
  (void)listening;
  return *r;
}

// A control goes away: its widget stops showing it; a form's window goes with the form.
void Forget(Control* c) {
  Registry& r = reg();
  QPointer<QWidget> w = r.widgets.take(c);
  r.actions.remove(c);
  r.timers.remove(c);
  if (QPointer<QMenu> m = r.popups.take(c)) delete m.data();
  for (auto it = r.control_of.begin(); it != r.control_of.end();)
    it = it.value() == c ? r.control_of.erase(it) : std::next(it);
  std::erase_if(r.radio_groups, [c](const auto& kv) { return kv.first.first == c; });
  if (c == r.main_form) r.main_form = nullptr;
  if (c->kind() == Kind::Form && w) delete w.data();
}

bool On_Gui_Thread() { return QThread::currentThread() == qApp->thread(); }

std::atomic<bool> view_detached{false};

// Every model change lands here; off the GUI thread it is posted there.
void Model_Changed(Control& c) {
  if (!qApp || view_detached) return;
  if (On_Gui_Thread()) {
    Refresh(c);
    return;
  }
  QMetaObject::invokeMethod(qApp, [&c] { Refresh(c); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Widgets with the events the model wants.

class Plot_Widget : public QWidget {
 public:
  Plot_Widget(Image& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Pixel_View v = m_.Source ? m_.Source() : Pixel_View{};
    if (!v.bits || v.width <= 0 || v.height <= 0) {
      p.fillRect(rect(), Qt::black);
      return;
    }
    const QImage img(reinterpret_cast<const uchar*>(v.bits), v.width, v.height,
                     static_cast<qsizetype>(v.stride) * 4, QImage::Format_RGB32);
    p.drawImage(0, 0, img);
    latency::Window_Painted();
  }

 private:
  Image& m_;
};

class Combo_Widget : public QComboBox {
 public:
  Combo_Widget(Combo_Box& m, QWidget* parent) : QComboBox(parent), m_(m) {}
  void hidePopup() override {
    QComboBox::hidePopup();
    // A widget that outlives its control (the window is being torn down) tells no one.
    if (reg().control_of.contains(this)) m_.User_Close_Up();
  }

 private:
  Combo_Box& m_;
};

// The widget that shows a form's client area (defined with the windows below).
QWidget* Client_Of(Form& f);

// Mouse events of any control's widget go to the control's handlers.
class Mouse_Filter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    Control* c = reg().control_of.value(o, nullptr);
    if (!c) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (c->On_Mouse_Down)
          c->On_Mouse_Down(Button_Of(me->button()), Shift_Of(me->modifiers(), me->buttons()),
                           int(me->position().x()), int(me->position().y()));
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (c->On_Mouse_Up)
          c->On_Mouse_Up(Button_Of(me->button()), Shift_Of(me->modifiers(), me->buttons()),
                         int(me->position().x()), int(me->position().y()));
        break;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (c->On_Mouse_Move)
          c->On_Mouse_Move(Shift_Of(me->modifiers(), me->buttons()), int(me->position().x()),
                           int(me->position().y()));
        break;
      }
      case QEvent::FocusIn:
        // The user moved the focus: the form's model follows.
        if (c->kind() != Kind::Form)
          if (Form* f = c->Owner_Form()) f->Set_Active_Control(c);
        break;
      case QEvent::MouseButtonDblClick: {
        // The second press of a double click: the double click (left button only), then the
        // press itself, marked as the second of a double click.
        auto* me = static_cast<QMouseEvent*>(e);
        const bool dbl = me->button() == Qt::LeftButton && c->On_Dbl_Click;
        if (dbl) c->On_Dbl_Click();
        if (c->On_Mouse_Down)
          c->On_Mouse_Down(Button_Of(me->button()),
                           Shift_Of(me->modifiers(), me->buttons()) | Shift_Double,
                           int(me->position().x()), int(me->position().y()));
        if (dbl) return true;
        break;
      }
      case QEvent::Wheel: {
        Form* f = c->Owner_Form();
        QWidget* client = f ? Client_Of(*f) : nullptr;
        auto* w = qobject_cast<QWidget*>(o);
        if (f && f->On_Mouse_Wheel && client && w) {
          auto* we = static_cast<QWheelEvent*>(e);
          // The pointer in the form's client coordinates, whichever control it is over.
          const QPoint at = w == client ? we->position().toPoint()
                                        : w->mapTo(client, we->position().toPoint());
          bool handled = false;
          f->On_Mouse_Wheel(Shift_Of(we->modifiers(), we->buttons()), we->angleDelta().y(),
                            at.x(), at.y(), handled);
          if (handled) return true;
        }
        break;
      }
      default: break;
    }
    return false;
  }
};

Mouse_Filter* mouse_filter() {
  static Mouse_Filter* f = new Mouse_Filter(qApp);
  return f;
}

// The window part common to main windows and dialogs: geometry and keys.
class Window_Glue {
 public:
  explicit Window_Glue(Form& f) : f_(f) {}
  Form& form() { return f_; }

  // Keys first go to the form when it previews them, then to the menu's shortcuts. A press that
  // repeats a held key comes with Shift_Repeat: the form and the menu decide what repeats.
  bool Key(QKeyEvent* e, bool down) {
    const bool repeat = Is_Key_Repeat(*e);
    int key = Vk_Of(e->key());
    if (!key) return false;
    const unsigned shift = Shift_Of(e->modifiers()) | (down && repeat ? Shift_Repeat : 0u);
    auto& handler = down ? f_.On_Key_Down : f_.On_Key_Up;
    if (f_.Key_Preview && handler) {
      handler(key, shift);
      if (key == 0) return true;
    }
    if (down && f_.Menu && f_.Menu->Dispatch_Shortcut(Shortcut{key, shift})) return true;
    return false;
  }

  // The desktop minimised, maximised or restored the window: the model takes the new state,
  // unless it was the model that set it.
  void State_Changed(const QWidget* win) {
    if (syncing) return;
    const Qt::WindowStates s = win->windowState();
    f_.User_Set_State(s & Qt::WindowMinimized   ? Window_State::Minimized
                      : s & Qt::WindowMaximized ? Window_State::Maximized
                                                : Window_State::Normal);
  }

  bool syncing = false;
  int deco_w = 0, deco_h = 0;

 private:
  Form& f_;
};

void Restore_Minimized_Modal_Dialogs();

class Key_Filter : public QObject {
 public:
  Key_Filter(Window_Glue& g, QWidget* window) : QObject(window), g_(g), window_(window) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != window_) return false;
    // Menus and popups handle their own keys.
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) return false;
    return g_.Key(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
  }

 private:
  Window_Glue& g_;
  QWidget* window_;
};

class Main_Window : public QMainWindow, public Window_Glue {
 public:
  explicit Main_Window(Form& f) : Window_Glue(f) {
    setCentralWidget(new QWidget(this));
    centralWidget()->setAutoFillBackground(true);
  }
  QWidget* Client() { return centralWidget(); }
  int Menu_Height() const { return menuBar() && menuBar()->isVisible() ? menuBar()->height() : 0; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    if (!syncing) form().User_Resized(width() + deco_w, height() + deco_h);
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    if (!syncing) form().Set_Bounds(x(), y(), form().Width(), form().Height());
  }
  void closeEvent(QCloseEvent* e) override {
    bool can_close = true;
    if (form().On_Close_Query) form().On_Close_Query(can_close);
    if (!can_close) {
      e->ignore();
      return;
    }
    if (form().On_Close) form().On_Close();
    e->accept();
    // The main form's close ends the program, even while a dialog of it is open (exit, not
    // quit: quit would first ask that dialog to close, and a modal dialog refuses). Queued, so
    // that a close before the event loop runs still ends it once it runs.
    if (&form() == reg().main_form)
      QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
  void showEvent(QShowEvent* e) override {
    QMainWindow::showEvent(e);
    if (form().On_Activate) form().On_Activate();
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    State_Changed(this);
    // A dialog that blocks the window must not stay out of sight when the window comes back.
    if (!isMinimized()) Restore_Minimized_Modal_Dialogs();
  }
};

class Dialog_Window : public QDialog, public Window_Glue {
 public:
  explicit Dialog_Window(Form& f) : QDialog(nullptr), Window_Glue(f) {}
  QWidget* Client() { return this; }
  QEventLoop* modal_loop = nullptr;

  // Esc presses the form's cancel button when it has one (whose result, or the form's close
  // query, decides), else it cancels.
  void reject() override {
    for (Control* c : form().Children())
      if (c->kind() == Kind::Button && static_cast<Button*>(c)->Is_Cancel && c->Reachable()) {
        static_cast<Button*>(c)->User_Click();
        return;
      }
    form().Set_Modal_Result(mrCancel);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (form().Showing_Modal() && form().Modal_Result() == mrNone) {
      e->ignore();
      form().Set_Modal_Result(mrCancel);
      return;
    }
    QDialog::closeEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    if (!syncing) form().User_Resized(width() + deco_w, height() + deco_h);
  }
  void changeEvent(QEvent* e) override {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) State_Changed(this);
  }
};

void Restore_Minimized_Modal_Dialogs() {
  for (const QPointer<QWidget>& w : reg().widgets)
    if (auto* d = dynamic_cast<Dialog_Window*>(w.data()); d && d->modal_loop && d->isMinimized()) d->showNormal();
}

QWidget* Client_Of(Form& f) {
  QWidget* w = reg().widgets.value(&f);
  if (auto* m = dynamic_cast<Main_Window*>(w)) return m->Client();
  return w;
}

Window_Glue* Glue_Of(QWidget* w) {
  if (auto* m = dynamic_cast<Main_Window*>(w)) return m;
  if (auto* d = dynamic_cast<Dialog_Window*>(w)) return d;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building.

void Watch(Control& c, QObject* o) {
  reg().control_of.insert(o, &c);
  o->installEventFilter(mouse_filter());
  c.Set_Change_Hook(Model_Changed);
}

QWidget* Make_Widget(Control& c, QWidget* parent);

// A line edit's selection (or caret) as byte offsets into its UTF-8 text.
std::pair<int, int> Widget_Selection(const QLineEdit* e) {
  const QString t = e->text();
  const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  const int length = e->hasSelectedText() ? e->selectedText().size() : 0;
  return {static_cast<int>(t.left(start).toUtf8().size()),
          static_cast<int>(t.mid(start, length).toUtf8().size())};
}

void Make_Children(Container& box, QWidget* parent) {
  for (Control* child : box.Children()) Make_Widget(*child, parent);
}

QWidget* Make_Widget(Control& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.kind()) {
    case Kind::Panel: {
      auto& m = static_cast<Panel&>(c);
      auto* f = new QFrame(parent);
      f->setFrameShape(QFrame::NoFrame);
      f->setAutoFillBackground(true);
      w = f;
      Make_Children(m, w);
      break;
    }
    case Kind::Group_Box: {
      w = new QGroupBox(parent);
      Make_Children(static_cast<Group_Box&>(c), w);
      break;
    }
    case Kind::Image: w = new Plot_Widget(static_cast<Image&>(c), parent); break;
    case Kind::Label: {
      auto& m = static_cast<Label&>(c);
      auto* l = new QLabel(parent);
      l->setAttribute(Qt::WA_TranslucentBackground);
      if (m.Bold || m.Font_Size > 0) {
        QFont font = l->font();
        font.setBold(m.Bold);
        if (m.Font_Size > 0) font.setPointSize(m.Font_Size);
        l->setFont(font);
      }
      w = l;
      break;
    }
    case Kind::Speed_Button: {
      auto& m = static_cast<Speed_Button&>(c);
      auto* b = new QToolButton(parent);
      b->setAutoRaise(false);
      b->setCheckable(m.Group_Index() != 0);
      Style_Speed_Button(b, m.Face);
      QObject::connect(b, &QToolButton::clicked, b, [&m, b] {
        const QSignalBlocker block(b);
        b->setChecked(m.Down());  // the model decides, by its group rule
        m.User_Click();
      });
      w = b;
      break;
    }
    case Kind::Button: {
      auto& m = static_cast<Button&>(c);
      auto* b = new QPushButton(parent);
      b->setDefault(m.Is_Default);
      b->setAutoDefault(m.Is_Default);
      QObject::connect(b, &QPushButton::clicked, b, [&m] { m.User_Click(); });
      w = b;
      break;
    }
    case Kind::Scroll_Bar: {
      auto& m = static_cast<Scroll_Bar&>(c);
      auto* s = new QScrollBar(m.Vertical ? Qt::Vertical : Qt::Horizontal, parent);
      QObject::connect(s, &QScrollBar::actionTriggered, s, [&m, s](int action) {
        Scroll_Code code = Scroll_Code::Position;
        switch (action) {
          case QAbstractSlider::SliderSingleStepAdd: code = Scroll_Code::Line_Down; break;
          case QAbstractSlider::SliderSingleStepSub: code = Scroll_Code::Line_Up; break;
          case QAbstractSlider::SliderPageStepAdd: code = Scroll_Code::Page_Down; break;
          case QAbstractSlider::SliderPageStepSub: code = Scroll_Code::Page_Up; break;
          case QAbstractSlider::SliderToMinimum: code = Scroll_Code::Top; break;
          case QAbstractSlider::SliderToMaximum: code = Scroll_Code::Bottom; break;
          case QAbstractSlider::SliderMove: code = Scroll_Code::Track; break;
          default: return;
        }
        const int target = code == Scroll_Code::Track ? s->sliderPosition() : m.Step_Target(code);
        // Qt moves the slider itself after this signal; put it back where the model says.
        QTimer::singleShot(0, s, [&m] { Model_Changed(m); });
        m.User_Scroll(code, target);
      });
      QObject::connect(s, &QScrollBar::sliderReleased, s,
                       [&m] { m.User_Scroll(Scroll_Code::End_Scroll, m.Position()); });
      w = s;
      break;
    }
    case Kind::Combo_Box: {
      auto& m = static_cast<Combo_Box&>(c);
      auto* cb = new Combo_Widget(m, parent);
      QObject::connect(cb, &QComboBox::activated, cb, [&m](int i) { m.User_Select(i); });
      w = cb;
      break;
    }
    case Kind::Check_Box: {
      auto& m = static_cast<Check_Box&>(c);
      auto* cb = new QCheckBox(parent);
      QObject::connect(cb, &QCheckBox::clicked, cb, [&m, cb] {
        const QSignalBlocker block(cb);
        Refresh(m);
        m.User_Click();
      });
      w = cb;
      break;
    }
    case Kind::Radio_Group: {
      w = new QGroupBox(parent);
      break;
    }
    case Kind::Edit: {
      auto& m = static_cast<Edit&>(c);
      auto* e = new QLineEdit(parent);
      QObject::connect(e, &QLineEdit::textEdited, e, [&m, e](const QString& t) {
        const auto [start, length] = Widget_Selection(e);
        m.User_Type(t.toStdString(), start, length);
      });
      // The caret and the selection follow the user into the model.
      const auto follow = [&m, e] {
        if (e->text() != Q(m.Text())) return;
        const auto [start, length] = Widget_Selection(e);
        m.Set_Selection(start, length);
      };
      QObject::connect(e, &QLineEdit::cursorPositionChanged, e, follow);
      QObject::connect(e, &QLineEdit::selectionChanged, e, follow);
      w = e;
      break;
    }
    case Kind::Memo: {
      auto* e = new QPlainTextEdit(parent);
      e->setReadOnly(true);
      if (static_cast<Memo&>(c).Fixed_Pitch) {
        e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
      }
      w = e;
      break;
    }
    case Kind::Progress_Bar: w = new QProgressBar(parent); break;
    default: return nullptr;
  }
  w->setObjectName(Q(c.Name()));
  reg().widgets.insert(&c, w);
  Watch(c, w);
  Refresh(c);
  return w;
}

void Rebuild_Radio_Group(Radio_Group& m, QGroupBox* box) {
  // The buttons go first (a copy of the list: deleting a child changes the box's own list).
  qDeleteAll(box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  delete box->layout();
  auto* grid = new QGridLayout(box);
  const int n = static_cast<int>(m.Items.size());
  const int cols = std::max(1, m.Columns), rows = (n + cols - 1) / std::max(cols, 1);
  for (int i = 0; i < n; ++i) {
    auto* r = new QRadioButton(Label_Text(m.Items[i]), box);
    r->setAutoExclusive(false);
    r->setChecked(i == m.Item_Index());
    grid->addWidget(r, rows ? i % rows : 0, rows ? i / rows : 0);
    QObject::connect(r, &QRadioButton::clicked, r, [&m, i] {
      Refresh(m);
      m.User_Select(i);
    });
  }
  box->setProperty("items", n);
}

// Menus: a QAction per item, a QMenu per item with items; the model keeps checks exclusive.
void Make_Menu_Items(Menu_Item& parent, QMenu* into) {
  for (Menu_Item* m : parent.Items()) {
    QAction* a = nullptr;
    if (!m->Items().empty()) {
      QMenu* sub = into->addMenu(QString());
      a = sub->menuAction();
      QObject::connect(sub, &QMenu::aboutToShow, sub, [m] { m->User_Click(); });
      Make_Menu_Items(*m, sub);
    } else {
      a = into->addAction(QString());
      if (m->Is_Separator()) a->setSeparator(true);
      QObject::connect(a, &QAction::triggered, a, [m, a] {
        const QSignalBlocker block(a);
        a->setChecked(m->Checked());
        m->User_Click();
      });
    }
    if (m->Radio_Item) {
      auto& g = reg().radio_groups[{&parent, m->Group_Index}];
      if (!g) {
        g = new QActionGroup(into);
        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      g->addAction(a);
    }
    a->setObjectName(Q(m->Name()));
    reg().actions.insert(m, a);
    m->Set_Change_Hook(Model_Changed);
    Refresh(*m);
  }
}

// Something in the box follows its size (aligned to an edge or the client area, or anchored to
// the right or the bottom): the box can usefully be made larger.
bool Can_Grow(const Container& box) {
  for (const Control* c : box.Children()) {
    if (c->Alignment() != Align::None || (c->Anchors() & (Anchor_Right | Anchor_Bottom))) return true;
    if (const auto* inner = dynamic_cast<const Container*>(c); inner && Can_Grow(*inner)) return true;
  }
  return false;
}

void Build_Window(Form& f) {
  QWidget* win = nullptr;
  QWidget* client = nullptr;
  if (f.Menu) {
    auto* mw = new Main_Window(f);
    for (Menu_Item* top : f.Menu->Items()) {
      QMenu* menu = mw->menuBar()->addMenu(QString());
      QObject::connect(menu, &QMenu::aboutToShow, menu, [top] { top->User_Click(); });
      Make_Menu_Items(*top, menu);
      reg().actions.insert(top, menu->menuAction());
      top->Set_Change_Hook(Model_Changed);
      Refresh(*top);
    }
    win = mw;
    client = mw->Client();
  } else {
    auto* dw = new Dialog_Window(f);
    // The border offers what the dialog supports: a dialog whose layout cannot grow is neither
    // resized nor maximised, and only a form with a minimise box can be minimised (with its
    // owner, which the desktop minimises too).
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (f.Minimize_Box) flags |= Qt::WindowMinimizeButtonHint;
    if (Can_Grow(f)) flags |= Qt::WindowMaximizeButtonHint;
    dw->setWindowFlags(flags);
    win = dw;
    client = dw->Client();
  }
  win->setObjectName(Q(f.Name()));
  f.Close_Request = [w = QPointer<QWidget>(win)] {
    if (w) w->close();
  };
  reg().widgets.insert(&f, win);
  reg().control_of.insert(client, &f);
  qApp->installEventFilter(new Key_Filter(*Glue_Of(win), win));
  Make_Children(f, client);
  for (Timer* t : f.Timers) {
    auto* qt = new QTimer(win);
    QObject::connect(qt, &QTimer::timeout, qt, [t] { t->Fire(); });
    reg().timers.insert(t, qt);
    t->Set_Change_Hook(Model_Changed);
    Refresh(*t);
  }
  f.Set_Change_Hook(Model_Changed);
  if (auto* mw = dynamic_cast<Main_Window*>(win)) {
    mw->menuBar()->adjustSize();
    f.Set_Frame(0, mw->menuBar()->sizeHint().height());
  }
  Refresh(f);
}

// The focus the model gives a control of a shown window.
void Show_Focus(Form& f) {
  if (!f.Active_Control) return;
  QWidget* w = reg().widgets.value(f.Active_Control);
  if (w && w->isVisible() && w->isEnabled() && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
}

void Refresh_Form(Form& f, QWidget* win) {
  Window_Glue* g = Glue_Of(win);
  win->setWindowTitle(Q(f.Caption()));
  g->syncing = true;
  const QSize want(f.Width() - g->deco_w, f.Height() - g->deco_h);
  if (win->size() != want && f.State() == Window_State::Normal) win->resize(want);
  if (win->pos() != QPoint(f.Left(), f.Top()) && f.State() == Window_State::Normal)
    win->move(f.Left(), f.Top());
  if (dynamic_cast<Dialog_Window*>(win) && !Can_Grow(f))
    win->setFixedSize(want);
  else
    win->setMinimumSize(std::max(0, f.Min_Width() - g->deco_w), std::max(0, f.Min_Height() - g->deco_h));
  const bool on_top = f.Style() == Form_Style::Stay_On_Top;
  if (win->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on_top) {
    const Qt::WindowFlags flags = win->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on_top);
    if (QWindow* shown = win->windowHandle()) {
      // Told to the window as it is: recreating it would leave the windows it owns without
      // their owner.
      win->overrideWindowFlags(flags);
      shown->setFlags(flags);
    } else {
      win->setWindowFlags(flags);
    }
  }
  if (win->isVisible()) {
    const Qt::WindowStates want_state = f.State() == Window_State::Maximized   ? Qt::WindowMaximized
                                        : f.State() == Window_State::Minimized ? Qt::WindowMinimized
                                                                               : Qt::WindowNoState;
    if ((win->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != want_state)
      win->setWindowState(want_state);
  }
  g->syncing = false;
  Show_Focus(f);
  if (auto* d = dynamic_cast<Dialog_Window*>(win))
    if (d->modal_loop && f.Modal_Result() != mrNone) d->modal_loop->quit();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Refresh(Control& c) {
  Registry& r = reg();
  if (c.kind() == Kind::Menu_Item) {
    QAction* a = r.actions.value(&c);
    if (!a) return;
    auto& m = static_cast<Menu_Item&>(c);
    QString text = m.Is_Separator() ? QString() : Q(m.Caption());
    if (m.Short_Cut) text += "\t" + Shortcut_Text(m.Short_Cut);
    a->setText(text);
    a->setCheckable(m.Radio_Item || m.Checked());
    a->setChecked(m.Checked());
    a->setVisible(m.Visible());
    a->setEnabled(m.Enabled());
    return;
  }
  if (c.kind() == Kind::Timer) {
    QTimer* t = r.timers.value(&c);
    if (!t) return;
    auto& m = static_cast<Timer&>(c);
    t->setInterval(m.Interval());
    if (m.Timer_Enabled() && !t->isActive()) t->start();
    if (!m.Timer_Enabled() && t->isActive()) t->stop();
    return;
  }
  QWidget* w = r.widgets.value(&c);
  if (!w) return;
  if (c.kind() == Kind::Form) {
    Refresh_Form(static_cast<Form&>(c), w);
    return;
  }
  const QSignalBlocker block(w);
  const QRect want(c.Left(), c.Top(), c.Width(), c.Height());
  if (w->geometry() != want) w->setGeometry(want);
  if (w->isVisibleTo(w->parentWidget()) != c.Visible()) w->setVisible(c.Visible());
  w->setEnabled(c.Enabled());
  if (!c.Hint().empty() || !w->toolTip().isEmpty()) w->setToolTip(Q(c.Hint()));
  if (c.Font() != Control::Font_Spec{}) {
    QFont font = w->font();
    if (!c.Font().name.empty()) font.setFamily(Q(c.Font().name));
    if (c.Font().fixed_pitch) {
      font.setStyleHint(QFont::TypeWriter);
      font.setFixedPitch(true);
    }
    if (c.Font().pixel_size > 0) font.setPixelSize(c.Font().pixel_size);
    if (font != w->font()) w->setFont(font);
  }
  if (c.Font_Color() >= 0) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Color_Of(c.Font_Color()));
    p.setColor(QPalette::ButtonText, Color_Of(c.Font_Color()));
    w->setPalette(p);
  }
  switch (c.kind()) {
    case Kind::Panel: {
      auto& m = static_cast<Panel&>(c);
      QPalette p = w->palette();
      p.setColor(QPalette::Window, Color_Of(m.Color()));
      w->setPalette(p);
      break;
    }
    case Kind::Group_Box: static_cast<QGroupBox*>(w)->setTitle(Label_Text(c.Caption())); break;
    case Kind::Image: w->update(); break;
    case Kind::Label: static_cast<QLabel*>(w)->setText(Label_Text(c.Caption())); break;
    case Kind::Speed_Button: {
      auto& m = static_cast<Speed_Button&>(c);
      auto* b = static_cast<QToolButton*>(w);
      b->setText(m.Face == Speed_Button::Glyph::None ? Q(m.Caption()) : QString());
      if (m.Face != Speed_Button::Glyph::None && c.Hint().empty()) b->setToolTip(Q(m.Caption()));
      b->setCheckable(m.Group_Index() != 0);
      b->setChecked(m.Down());
      break;
    }
    case Kind::Button: static_cast<QPushButton*>(w)->setText(Q(c.Caption())); break;
    case Kind::Scroll_Bar: {
      auto& m = static_cast<Scroll_Bar&>(c);
      auto* s = static_cast<QScrollBar*>(w);
      s->setRange(m.Min(), m.Max());
      s->setSingleStep(std::max(1, m.Small_Change));
      s->setPageStep(std::max(1, m.Large_Change));
      s->setValue(m.Position());
      break;
    }
    case Kind::Combo_Box: {
      auto& m = static_cast<Combo_Box&>(c);
      auto* cb = static_cast<QComboBox*>(w);
      bool same = cb->count() == m.Count();
      for (int i = 0; same && i < m.Count(); ++i) same = cb->itemText(i) == Q(m.Item_Text(i));
      if (!same) {
        cb->clear();
        for (const auto& it : m.Items()) cb->addItem(Q(it.text));
      }
      cb->setCurrentIndex(m.Item_Index());
      break;
    }
    case Kind::Check_Box: {
      auto& m = static_cast<Check_Box&>(c);
      auto* cb = static_cast<QCheckBox*>(w);
      cb->setText(Q(m.Caption()));
      cb->setTristate(m.Allow_Grayed);
      cb->setCheckState(m.State() == Check_State::Checked   ? Qt::Checked
                        : m.State() == Check_State::Grayed ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
      break;
    }
    case Kind::Radio_Group: {
      auto& m = static_cast<Radio_Group&>(c);
      auto* box = static_cast<QGroupBox*>(w);
      box->setTitle(Label_Text(m.Caption()));
      const auto buttons = box->findChildren<QRadioButton*>();
      bool same = buttons.size() == static_cast<qsizetype>(m.Items.size());
      for (qsizetype i = 0; same && i < buttons.size(); ++i)
        same = buttons[i]->text() == Label_Text(m.Items[i]);
      if (!same) Rebuild_Radio_Group(m, box);
      const auto now = box->findChildren<QRadioButton*>();
      for (qsizetype i = 0; i < now.size(); ++i) now[i]->setChecked(i == m.Item_Index());
      break;
    }
    case Kind::Edit: {
      auto& m = static_cast<Edit&>(c);
      auto* e = static_cast<QLineEdit*>(w);
      // The limit holds the user back; a longer text set from code stays whole.
      const int limit = static_cast<int>(Q(m.Text()).size());
      e->setMaxLength(m.Max_Length > 0 ? std::max(m.Max_Length, limit) : 32767);
      if (e->text() != Q(m.Text())) e->setText(Q(m.Text()));
      if (Widget_Selection(e) != std::pair{m.Sel_Start(), m.Sel_Length()}) {
        const std::string& t = m.Text();
        const int start = static_cast<int>(QString::fromUtf8(t.data(), m.Sel_Start()).size());
        const int length = static_cast<int>(
            QString::fromUtf8(t.data() + m.Sel_Start(), m.Sel_Length()).size());
        if (length > 0) e->setSelection(start, length);
        else e->setCursorPosition(start);
      }
      e->setReadOnly(m.Read_Only);
      QPalette p = e->palette();
      p.setColor(QPalette::Base, Color_Of(m.Color()));
      e->setPalette(p);
      break;
    }
    case Kind::Memo: {
      auto& m = static_cast<Memo&>(c);
      QString text;
      for (const auto& l : m.Lines()) text += Q(l) + "\n";
      auto* e = static_cast<QPlainTextEdit*>(w);
      e->setLineWrapMode(m.Word_Wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      e->setPlainText(text);
      break;
    }
    case Kind::Progress_Bar: {
      auto& m = static_cast<Progress_Bar&>(c);
      auto* p = static_cast<QProgressBar*>(w);
      p->setRange(m.Min, m.Max);
      p->setValue(m.Position());
      break;
    }
    default: break;
  }
}

void Use_Program_Font() {
  QFont f(Screen_Font_Family());
  f.setPixelSize(11);
  QApplication::setFont(f);
}

QWidget* Window_Of(Form& form) {
  if (QWidget* w = reg().widgets.value(&form)) return w;
  Build_Window(form);
  return reg().widgets.value(&form);
}

QWidget* Widget_Of(const Control& control) { return reg().widgets.value(&control); }

QMenu* Menu_Of(Popup_Menu& menu) {
  if (QMenu* m = reg().popups.value(&menu)) return m;
  QWidget* owner = reg().main_form ? Window_Of(*reg().main_form) : nullptr;
  auto* m = new QMenu(owner);
  Make_Menu_Items(menu, m);
  reg().popups.insert(&menu, m);
  return m;
}

namespace {
// Waits for the first exposure of one window, then hands over to the event loop once.
class First_Exposure : public QObject {
 public:
  First_Exposure(QWindow* window, std::function<void()> run)
      : QObject(window), run_(std::move(run)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Expose || !static_cast<QWindow*>(o)->isExposed()) return false;
    o->removeEventFilter(this);
    QTimer::singleShot(0, qApp, std::move(run_));
    deleteLater();
    return false;
  }

 private:
  std::function<void()> run_;
};
}  // namespace

void On_First_Exposure(Form& form, std::function<void()> first_paint) {
  QWidget* win = Window_Of(form);
  win->winId();  // the window's QWindow exists from here on
  new First_Exposure(win->windowHandle(), std::move(first_paint));
}

void Set_Main_Form(Form& form) { reg().main_form = &form; }
void Detach_View() { view_detached = true; }
Form* Main_Form() { return reg().main_form; }

QWidget* Opener_Window() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  QWidget* main = reg().main_form ? reg().widgets.value(reg().main_form) : nullptr;
  return main && main->isVisible() ? main : nullptr;
}

namespace {
// A dialog belongs to the window it was opened from: the desktop keeps it above that window
// (in that window's layer, so above a main window that stays on top), minimises it with it, and
// never leaves it behind a window of the program that it blocks.
QWidget* Own_By_Opener(QWidget* dialog) {
  QWidget* opener = Opener_Window();
  if (opener == dialog) opener = nullptr;
  dialog->winId();
  if (QWindow* w = dialog->windowHandle())
    w->setTransientParent(opener ? opener->windowHandle() : nullptr);
  return opener;
}

// A closed dialog gives the keyboard back to the window it was opened from. Left to the window
// manager, the focus goes astray when a dialog closes right after a box of its own (a question
// answered on its way out): the manager hands the focus to the dialog the box belonged to, which
// is already gone, and ends with no window focused; or it hands it to the opener while the
// program still counts the opener as blocked by the dialog, and Qt passes it on to the closing
// dialog. Either way the keys reach no window until a click.
void Give_Back_Focus(QWidget* opener) {
  if (opener && opener->isVisible() && !opener->isMinimized()) opener->activateWindow();
}
}  // namespace

int Run_Modal(Form& form) {
  auto* d = dynamic_cast<Dialog_Window*>(Window_Of(form));
  if (!d) return mrCancel;
  form.Set_Modal_Result(mrNone);
  form.Set_Showing_Modal(true);
  const QPointer<QWidget> opener = Own_By_Opener(d);
  if (Form* main = reg().main_form; main && main != &form) {
    QWidget* mw = Window_Of(*main);
    const QPoint centre = mw->geometry().center();
    int x = centre.x() - form.Width() / 2, y = centre.y() - form.Height() / 2;
    // Centred on the main window, but never off the screen: a dialog larger than a small main
    // window would otherwise lose its title bar above the screen's top.
    if (const QScreen* screen = mw->screen()) {
      const QRect area = screen->availableGeometry();
      x = std::max(area.left(), std::min(x, area.right() + 1 - form.Width()));
      y = std::max(area.top(), std::min(y, area.bottom() + 1 - form.Height()));
    }
    form.Set_Bounds(x, y, form.Width(), form.Height());
  }
  if (form.On_Show) form.On_Show();
  if (form.Active_Control)
    if (QWidget* focus = reg().widgets.value(form.Active_Control)) focus->setFocus();
  QEventLoop loop;
  const Held_Key_Guard held_keys(d);
  d->modal_loop = &loop;
  d->setWindowModality(Qt::ApplicationModal);
  d->show();
  d->raise();
  d->activateWindow();
  Show_Focus(form);
  if (form.Modal_Result() == mrNone) loop.exec();
  d->modal_loop = nullptr;
  d->hide();
  Give_Back_Focus(opener);
  form.Set_Showing_Modal(false);
  return form.Modal_Result() == mrNone ? mrCancel : form.Modal_Result();
}

Focus_Hand_Back::Focus_Hand_Back() : opener_(Opener_Window()) {}
Focus_Hand_Back::~Focus_Hand_Back() { Give_Back_Focus(opener_); }

}  // namespace qtb
