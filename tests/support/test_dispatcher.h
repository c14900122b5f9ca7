// A GUI dispatcher for tests that run the real worker thread: the worker's calls for the GUI
// thread queue up here and run when the test pumps them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/worker.h"

class Test_Dispatcher : public Gui_Dispatcher {
 public:
  void Post(std::function<void()> fn) override {
    std::lock_guard lock(m_);
    queue_.push_back(std::move(fn));
  }
  // Runs every queued call, and those they queue in turn.
  void Pump() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(m_);
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }
  // Serves the worker until `done` holds (false after a generous guard time: never hang).
  bool Pump_Until(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > guard) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::mutex m_;
  std::deque<std::function<void()>> queue_;
};
