// Form_FreqCalibration: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_FreqCalibration : public ctl::Form {
 public:
  TForm_FreqCalibration();
};

extern TForm_FreqCalibration* Form_FreqCalibration;
