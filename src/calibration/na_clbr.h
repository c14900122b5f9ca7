// Form_NA_Calibration: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include <string>

#include "platform/ctl/controls.h"

class TForm_NA_Calibration : public ctl::Form {
 public:
  TForm_NA_Calibration();
};

extern TForm_NA_Calibration* Form_NA_Calibration;

// Per-frame hook, called by frame processing on the acquisition thread for every frame: while
// the reference sweep runs it stores the finished sweep.
void Na_Clbr_Step(TForm_NA_Calibration& form);

// Reads a .kvc calibration file; 0 loaded, 1 not found, 2 wrong format (with its box).
int Na_Clbr_Load_File(TForm_NA_Calibration& form, const std::string& file_name);
