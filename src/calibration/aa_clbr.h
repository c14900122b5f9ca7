// Form_AA_Calibration: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include <string>

#include "calibration/services.h"
#include "platform/ctl/controls.h"

class TForm_AA_Calibration : public ctl::Form {
 public:
  TForm_AA_Calibration();
};

extern TForm_AA_Calibration* Form_AA_Calibration;
