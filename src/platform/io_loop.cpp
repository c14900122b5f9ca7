#include "platform/io_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {
Io_Loop* Loop = nullptr;
}  // namespace

void Install_Io_Loop(Io_Loop* loop) { Loop = loop; }
Io_Loop* Installed_Io_Loop() { return Loop; }

int Poll_Io_Loop::Watch(int fd, unsigned events, Fd_Handler handler) {
  const int id = next_id_++;
  watches_[id] = {fd, events, std::move(handler)};
  return id;
}

void Poll_Io_Loop::Set_Events(int watch, unsigned events) {
  if (auto it = watches_.find(watch); it != watches_.end()) it->second.events = events;
}

void Poll_Io_Loop::Unwatch(int watch) { watches_.erase(watch); }

int Poll_Io_Loop::Start_Timer(int interval_ms, std::function<void()> tick) {
  const int id = next_id_++;
  const std::chrono::milliseconds interval(std::max(interval_ms, 0));
  timers_[id] = {interval, Clock::now() + interval, std::move(tick)};
  return id;
}

void Poll_Io_Loop::Stop_Timer(int timer) { timers_.erase(timer); }

bool Poll_Io_Loop::Run_Once(int timeout_ms) {
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& [id, w] : watches_) {
    if (w.events == 0) continue;
    short e = 0;
    if (w.events & Io_Read) e |= POLLIN;
    if (w.events & Io_Write) e |= POLLOUT;
    fds.push_back({w.fd, e, 0});
    ids.push_back(id);
  }
  if (fds.empty() && timers_.empty()) return false;

  int wait = std::max(timeout_ms, 0);
  const Clock::time_point now = Clock::now();
  for (const auto& [id, t] : timers_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
    wait = static_cast<int>(std::clamp<long long>(left, 0, wait));
  }
  const int n = poll(fds.data(), fds.size(), wait);
  if (n > 0) {
    for (size_t i = 0; i < fds.size(); ++i) {
      const short r = fds[i].revents;
      if (r == 0) continue;
      const auto it = watches_.find(ids[i]);
      if (it == watches_.end()) continue;  // removed by an earlier handler of this round
      unsigned ready = 0;
      // A hang-up or an error is reported as whatever was asked for: the read or the write
      // then tells what happened.
      if (r & (POLLIN | POLLHUP | POLLERR)) ready |= it->second.events & Io_Read;
      if (r & (POLLOUT | POLLHUP | POLLERR)) ready |= it->second.events & Io_Write;
      if (ready == 0) continue;
      const Fd_Handler handler = it->second.handler;  // the handler may remove its own watch
      handler(ready);
    }
  }
  std::vector<int> due;
  const Clock::time_point after = Clock::now();
  for (const auto& [id, t] : timers_)
    if (t.due <= after) due.push_back(id);
  for (int id : due) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    it->second.due = after + it->second.interval;
    const std::function<void()> tick = it->second.tick;
    tick();
  }
  return true;
}
