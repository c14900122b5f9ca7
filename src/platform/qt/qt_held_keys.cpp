#include "platform/qt/qt_held_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace qtb {
namespace {

// The time stamp of the last release of each key that was not itself a repeat.
std::unordered_map<int, quint64>& Last_Release() {
  static std::unordered_map<int, quint64> last;
  return last;
}

}  // namespace

bool Is_Key_Repeat(const QKeyEvent& k) {
  if (k.isAutoRepeat()) return true;
  if (k.type() == QEvent::KeyRelease) {
    Last_Release()[k.key()] = k.timestamp();
    return false;
  }
  if (k.timestamp() == 0) return false;
  const auto r = Last_Release().find(k.key());
  return r != Last_Release().end() && r->second == k.timestamp();
}

namespace {

// One filter on the application for the life of the QApplication: it sees every key release,
// also those that come before a guarded window opens.
class Repeat_Filter : public QObject {
 public:
  using QObject::QObject;
  std::vector<QPointer<QWidget>> guarded;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
      return false;
    if (!Is_Key_Repeat(*static_cast<QKeyEvent*>(event)) || !Guarded(receiver)) return false;
    // A shortcut check that is accepted keeps the repeat from triggering a button's mnemonic.
    if (t == QEvent::ShortcutOverride) event->accept();
    return true;
  }

 private:
  bool Guarded(QObject* receiver) const {
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w) return false;
    return std::any_of(guarded.begin(), guarded.end(), [w](const QPointer<QWidget>& g) {
      return g && (g == w || g->isAncestorOf(w));
    });
  }
};

Repeat_Filter* Filter() {
  static QPointer<Repeat_Filter> filter;
  if (!filter && QCoreApplication::instance()) {
    filter = new Repeat_Filter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
  }
  return filter;
}

}  // namespace

void Watch_Key_Repeats() { Filter(); }

Held_Key_Guard::Held_Key_Guard(QWidget* window) : window_(window) {
  if (Repeat_Filter* f = Filter()) f->guarded.push_back(window_);
}

Held_Key_Guard::~Held_Key_Guard() {
  if (Repeat_Filter* f = Filter()) {
    auto& g = f->guarded;
    const auto it = std::find(g.rbegin(), g.rend(), window_);
    if (it != g.rend()) g.erase(std::next(it).base());
  }
}

}  // namespace qtb
