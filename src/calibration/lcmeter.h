// Form_LCMeter: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "calibration/services.h"
#include "platform/ctl/controls.h"

class TForm_LCMeter : public ctl::Form {
 public:
  TForm_LCMeter();
};

extern TForm_LCMeter* Form_LCMeter;
