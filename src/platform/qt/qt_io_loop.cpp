/*
 * Turns Qt signals into calls of the handlers registered here. Watch and Start_Timer take their
 * ids from one counter, so an id names either a watch or a timer, and an id that is not found is
 * ignored. A notifier's signal brings only the id to Ready, which looks the watch up again before
 * it calls the handler.
 */
#include "platform/qt/qt_io_loop.h"

#include <QSocketNotifier>
#include <QTimer>

struct Qt_Io_Loop::Fd_Watch {
  Fd_Handler handler;
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
};

Qt_Io_Loop::Qt_Io_Loop() = default;

Qt_Io_Loop::~Qt_Io_Loop() {
  // Deleting a notifier or timer also takes it off context_'s children, so context_ does not
  // delete it a second time.
  for (auto& [id, w] : watches_) {
    delete w->read;
    delete w->write;
  }
  for (auto& [id, t] : timers_) delete t;
}

int Qt_Io_Loop::Watch(int fd, unsigned events, Fd_Handler handler) {
  const int id = next_id_++;
  auto w = std::make_unique<Fd_Watch>();
  w->handler = std::move(handler);
  w->read = new QSocketNotifier(fd, QSocketNotifier::Read, &context_);
  w->write = new QSocketNotifier(fd, QSocketNotifier::Write, &context_);
  QObject::connect(w->read, &QSocketNotifier::activated, &context_, [this, id] { Ready(id, Io_Read); });
  QObject::connect(w->write, &QSocketNotifier::activated, &context_, [this, id] { Ready(id, Io_Write); });
  // A new notifier starts enabled, so both are set here; with events 0 the watch stays silent
  // until Set_Events.
  w->read->setEnabled(events & Io_Read);
  w->write->setEnabled(events & Io_Write);
  watches_[id] = std::move(w);
  return id;
}

void Qt_Io_Loop::Set_Events(int watch, unsigned events) {
  const auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  it->second->read->setEnabled(events & Io_Read);
  it->second->write->setEnabled(events & Io_Write);
}

void Qt_Io_Loop::Unwatch(int watch) {
  const auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  // Possibly called from inside the notifier's own signal: the notifiers go later.
  it->second->read->setEnabled(false);
  it->second->write->setEnabled(false);
  it->second->read->deleteLater();
  it->second->write->deleteLater();
  watches_.erase(it);
}

void Qt_Io_Loop::Ready(int watch, unsigned event) {
  const auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  const Fd_Handler handler = it->second->handler;  // the handler may remove its own watch
  handler(event);
}

int Qt_Io_Loop::Start_Timer(int interval_ms, std::function<void()> tick) {
  const int id = next_id_++;
  auto* t = new QTimer(&context_);
  t->setInterval(interval_ms);
  QObject::connect(t, &QTimer::timeout, &context_, [tick = std::move(tick)] { tick(); });
  t->start();
  timers_[id] = t;
  return id;
}

void Qt_Io_Loop::Stop_Timer(int timer) {
  const auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  it->second->stop();
  // A tick may stop its own timer, whose connection holds the running function, so the timer must
  // outlive the call.
  it->second->deleteLater();
  timers_.erase(it);
}
