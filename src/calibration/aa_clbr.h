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

// Reads a .kvo calibration file; 0 loaded, 1 not found, 2 wrong format (with its box).
int Aa_Clbr_Load_File(TForm_AA_Calibration& form, const std::string& file_name);
