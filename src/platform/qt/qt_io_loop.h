// The program's Io_Loop: sockets watched with QSocketNotifier and timers with QTimer, served by
// Qt's event loop on the GUI thread (and by every nested loop a box or a dialog runs).
#pragma once

#include <QObject>

#include <map>
#include <memory>

#include "platform/io_loop.h"

class QSocketNotifier;
class QTimer;

class Qt_Io_Loop : public Io_Loop {
 public:
  Qt_Io_Loop();
  ~Qt_Io_Loop() override;

  int Watch(int fd, unsigned events, Fd_Handler handler) override;
  void Set_Events(int watch, unsigned events) override;
  void Unwatch(int watch) override;
  int Start_Timer(int interval_ms, std::function<void()> tick) override;
  void Stop_Timer(int timer) override;

 private:
  struct Fd_Watch;
  void Ready(int watch, unsigned event);

  QObject context_;
  int next_id_ = 1;
  std::map<int, std::unique_ptr<Fd_Watch>> watches_;
  std::map<int, QTimer*> timers_;
};
