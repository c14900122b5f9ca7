// Form_AA_Calibration: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include <string>

#include "platform/ctl/controls.h"

class TForm_AA_Calibration : public ctl::Form {
 public:
  TForm_AA_Calibration();
};

extern TForm_AA_Calibration* Form_AA_Calibration;

// Per-frame hook, called by frame processing on the acquisition thread for every frame: while a
// standard is being measured it stores the finished sweep.
void Aa_Clbr_Store_Step(TForm_AA_Calibration& form);

// Reads a .kvo calibration file; 0 loaded, 1 not found, 2 wrong format (with its box).
int Aa_Clbr_Load_File(TForm_AA_Calibration& form, const std::string& file_name);
