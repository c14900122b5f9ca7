// The faults the simulated instrument can show, and the control file that switches them on and
// off while the program runs (README.md).
#pragma once

#include <string>

namespace sim {

struct Faults {
  bool silent = false;     // after the start report nothing more is sent
  bool no_frames = false;  // status packets and acknowledges as ever, but no data frame
  bool no_start = false;   // never reports that it started
  bool no_ack = false;     // never acknowledges block writes
  bool no_cts = false;     // does not assert CTS
  bool vanish = false;     // once started, the instrument is unplugged: its handle dies and it is
                           // not listed until the fault is switched off (plugged back in)
  bool fpga_fail = false;  // every FPGA configuration fails: the instrument never starts
  bool flash = false;      // the status packets report a failed flash memory
  bool no_clbr = false;    // a packet carrying a calibration record is neither stored nor
                           // acknowledged (a failing calibration memory)

  bool operator==(const Faults&) const = default;
};

// The faults named in a list of words separated by commas, blanks or line breaks; unknown
// words are ignored.
Faults Parse_Faults(const std::string& words);

// The faults in force: those of the control file named by KORVIX_SIM_CONTROL while that file
// exists, else those of KORVIX_SIM_FAULT. Read_Environment takes both variables again (at each
// open of a chip, like every other option); Refresh reads the file again when it changed (its
// modification time, size or identity). Both tell whether the faults changed.
class Fault_Control {
 public:
  bool Read_Environment();
  bool Refresh();
  const Faults& Current() const { return current_; }

 private:
  bool read_once_ = false;
  std::string path_;
  Faults from_environment_;
  bool file_seen_ = false;
  long long stamp_[4] = {};  // modification time (s, ns), size, inode of the file last read
  Faults current_;
};

}  // namespace sim
