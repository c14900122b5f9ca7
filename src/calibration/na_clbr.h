// Form_NA_Calibration: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include <string>

#include "calibration/services.h"
#include "platform/ctl/controls.h"

class TForm_NA_Calibration : public ctl::Form {
 public:
  TForm_NA_Calibration();
};

extern TForm_NA_Calibration* Form_NA_Calibration;
