// How long a tool has waited for the instrument's data frames.
//
// A tool that waits for frames (a calibration, the LC meter, the recorder) holds the main
// window's busy flag while its window is open, so the supervisor never interrupts it, not even
// when the instrument has fallen silent. The supervisor's one-second tick tells the tool
// instead: each tool declares a Frame_Wait, and while the tool waits and no frame has come for
// longer than the watchdog allows a status packet to stay away, the tick reports the seconds
// without a frame, every second; once frames come again or the tool stops waiting, it reports
// 0, once. So a silent instrument is reported within the watchdog's time, whether its status
// packets stopped too or not.
//
// GUI thread, except Note_Frame_Received (worker, for every accepted frame).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ctl {
class Label;
}

// More seconds than this without a status packet is the supervisor's power failure; more
// seconds than this without a frame is what a waiting tool reports.
constexpr int32_t Watchdog_Limit_Seconds = 8;

class Frame_Wait {
 public:
  using Waiting = std::function<bool()>;
  using Report = std::function<void(int32_t seconds)>;
  // Registers with the supervisor's tick until destroyed. `waiting` tells whether the tool
  // waits for frames now; `report` gets the seconds without a frame, or 0 when that is over.
  Frame_Wait(Waiting waiting, Report report);
  ~Frame_Wait();
  Frame_Wait(const Frame_Wait&) = delete;
  Frame_Wait& operator=(const Frame_Wait&) = delete;

 private:
  friend void Frame_Waits_Tick();
  // One second of the supervisor at its second `now`; the last frame came at `last_frame`.
  void Tick(int32_t now, int32_t last_frame);

  Waiting waiting_;
  Report report_;
  int32_t since_ = 0;      // the supervisor's second at which the tool was last seen idle
  bool reported_ = false;  // seconds without a frame were reported and not yet taken back
};

// The supervisor's tick: one second more, then every registered wait ticks.
void Frame_Waits_Tick();
// The worker accepted a data frame.
void Note_Frame_Received();

// "No data from device for 12 s." in the user's language.
std::string No_Data_Text(int32_t seconds);
// The report of a window with a line of its own for it: the text, emptied when it is over.
Frame_Wait::Report No_Data_Line(ctl::Label& label);
