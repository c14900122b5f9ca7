// Sockets and timers served on the GUI thread, for Qt-free code that talks to the network (the
// remote control's server). The program installs the Qt event loop's implementation
// (platform/qt/qt_io_loop); tests, benchmarks and tools run a Poll_Io_Loop themselves.
//
// Every handler runs on the thread that serves the loop. A handler may add, change and remove
// watches and timers, its own included; a watch or timer removed before its turn never runs.
#pragma once

#include <chrono>
#include <functional>
#include <map>

enum Io_Event : unsigned { Io_Read = 1, Io_Write = 2 };

class Io_Loop {
 public:
  using Fd_Handler = std::function<void(unsigned ready)>;  // Io_Event bits that are ready
  virtual ~Io_Loop() = default;

  // Watches `fd` for the Io_Event bits in `events` (0: watched for nothing yet). Returns the
  // watch's id, never 0.
  virtual int Watch(int fd, unsigned events, Fd_Handler handler) = 0;
  virtual void Set_Events(int watch, unsigned events) = 0;
  virtual void Unwatch(int watch) = 0;

  // Runs `tick` every `interval_ms` until stopped. Returns the timer's id, never 0.
  virtual int Start_Timer(int interval_ms, std::function<void()> tick) = 0;
  virtual void Stop_Timer(int timer) = 0;
};

// The loop of the program (nullptr before one is installed); it must outlive its users.
void Install_Io_Loop(Io_Loop* loop);
Io_Loop* Installed_Io_Loop();

// A loop over poll(2) that its owner turns: Run_Once waits at most `timeout_ms` for a watched
// event or the next timer, then runs what is due.
class Poll_Io_Loop : public Io_Loop {
 public:
  int Watch(int fd, unsigned events, Fd_Handler handler) override;
  void Set_Events(int watch, unsigned events) override;
  void Unwatch(int watch) override;
  int Start_Timer(int interval_ms, std::function<void()> tick) override;
  void Stop_Timer(int timer) override;

  // One round; false when there was nothing to wait for (no watch with events, no timer).
  bool Run_Once(int timeout_ms);

 private:
  using Clock = std::chrono::steady_clock;
  struct Fd_Watch {
    int fd;
    unsigned events;
    Fd_Handler handler;
  };
  struct Timer {
    std::chrono::milliseconds interval;
    Clock::time_point due;
    std::function<void()> tick;
  };
  int next_id_ = 1;
  std::map<int, Fd_Watch> watches_;
  std::map<int, Timer> timers_;
};
