// The main window's busy flag: set while start-up, a dialog, a file operation or a recovery
// runs. Hand-overs from a second instance and dropped files are refused while it is set, and
// the one-second supervisor leaves its file and recovery work for later.
#pragma once

#include <atomic>

class Busy_Flag {
 public:
  bool Is_Set() const { return set_.load(); }
  void Set() { set_ = true; }
  void Reset() { set_ = false; }

 private:
  std::atomic<bool> set_{true};  // busy from program entry until start-up is complete
};

extern Busy_Flag Single_Instance_Event;

// Sets the busy flag for a scope and puts back what it was on every way out.
class Busy_Bracket {
 public:
  Busy_Bracket() : was_(Single_Instance_Event.Is_Set()) { Single_Instance_Event.Set(); }
  ~Busy_Bracket() {
    if (!was_) Single_Instance_Event.Reset();
  }
  Busy_Bracket(const Busy_Bracket&) = delete;
  Busy_Bracket& operator=(const Busy_Bracket&) = delete;

 private:
  bool was_;
};
