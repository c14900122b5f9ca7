#include "platform/qt/qt_close_signals.h"

#include <QSocketNotifier>

#include "platform/close_signals.h"

Qt_Close_Signals::Qt_Close_Signals(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {
  if (Close_Signal_Fd() < 0) return;
  notifier_ = new QSocketNotifier(Close_Signal_Fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (Drain_Close_Signals() && close_) close_();
  });
}
