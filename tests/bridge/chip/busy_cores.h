// A busy machine, for the bridge's tests and benchmark: while it lives, a thread per core spins.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace chip {

class Busy_Cores {
 public:
  Busy_Cores() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~Busy_Cores() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  Busy_Cores(const Busy_Cores&) = delete;
  Busy_Cores& operator=(const Busy_Cores&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace chip
