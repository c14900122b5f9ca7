// The main window's busy flag: set while start-up, a dialog, a file operation or a recovery
// runs. Hand-overs from a second instance and dropped files are refused while it is set, and
// the one-second supervisor leaves its file and recovery work for later.
//
// The flag is set while anyone holds it. Start-up holds it from program entry until
// End_Start_Up; every other piece of work holds it through a Busy_Bracket for as long as it
// runs. Each holder lets go of its own hold exactly once, so brackets may nest, interleave and
// end in any order (a box inside a timer tick, a hand-over's work inside another's box, a box
// closed by any means): the flag clears when the last of them ends, never earlier or later.
#pragma once

#include <atomic>

class Busy_Flag {
 public:
  bool Is_Set() const { return holds_.load() > 0; }
  // Start-up is over: lets go of the hold the flag was created with, once.
  void End_Start_Up() {
    if (!start_up_.exchange(false)) return;
    holds_.fetch_sub(1);
  }
  // For Busy_Bracket only.
  void Hold() { holds_.fetch_add(1); }
  void Release() { holds_.fetch_sub(1); }

  // For tests: one hold more, as an open dialog has (Set); back to rest, start-up over and
  // nothing held (Reset); back to program entry, held by start-up alone (Restart).
  void Set() { Hold(); }
  void Reset() {
    start_up_ = false;
    holds_ = 0;
  }
  void Restart() {
    start_up_ = true;
    holds_ = 1;
  }

 private:
  std::atomic<int> holds_{1};           // start-up's hold
  std::atomic<bool> start_up_{true};
};

extern Busy_Flag Single_Instance_Event;

// Holds the busy flag for a scope: set from its start, let go of on every way out.
class Busy_Bracket {
 public:
  Busy_Bracket() { Single_Instance_Event.Hold(); }
  ~Busy_Bracket() { Single_Instance_Event.Release(); }
  Busy_Bracket(const Busy_Bracket&) = delete;
  Busy_Bracket& operator=(const Busy_Bracket&) = delete;
};

// Set while the supervisor asks whether to recover the instrument it lost: until the question
// is answered, nothing asked of the instrument can complete.
extern std::atomic<bool> Recovery_Question_Open;
