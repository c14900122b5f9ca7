#include "acquisition/frame_wait.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/ctl/controls.h"
#include "window_state/settings_globals.h"

namespace {

std::atomic<int32_t> Supervisor_Second{0};  // the supervisor's ticks since the start
std::atomic<int32_t> Last_Frame_Second{0};  // the tick count when the last frame came

// Never destroyed: the tools' windows that hold a wait may be destroyed at the program's exit
// after the statics of this file, and must still find the list to leave it.
std::vector<Frame_Wait*>& Waits() {
  static auto* const waits = new std::vector<Frame_Wait*>;
  return *waits;
}

}  // namespace

Frame_Wait::Frame_Wait(Waiting waiting, Report report)
    : waiting_(std::move(waiting)), report_(std::move(report)), since_(Supervisor_Second.load()) {
  Waits().push_back(this);
}

Frame_Wait::~Frame_Wait() { std::erase(Waits(), this); }

void Frame_Wait::Tick(int32_t now, int32_t last_frame) {
  const bool waiting = waiting_();
  if (!waiting) since_ = now;
  const int32_t seconds = waiting ? now - std::max(since_, last_frame) : 0;
  if (seconds > Watchdog_Limit_Seconds) {
    reported_ = true;
    report_(seconds);
  } else if (reported_) {
    reported_ = false;
    report_(0);
  }
}

void Frame_Waits_Tick() {
  const int32_t now = ++Supervisor_Second;
  const int32_t last_frame = Last_Frame_Second.load();
  for (Frame_Wait* w : Waits()) w->Tick(now, last_frame);
}

void Note_Frame_Received() { Last_Frame_Second = Supervisor_Second.load(); }

std::string No_Data_Text(int32_t seconds) {
  const std::string n = std::to_string(seconds);
  return Lang_Russian ? "Нет данных от устройства " + n + " с." : "No data from device for " + n + " s.";
}

Frame_Wait::Report No_Data_Line(ctl::Label& label) {
  return [&label](int32_t seconds) { label.Set_Caption(seconds > 0 ? No_Data_Text(seconds) : ""); };
}
