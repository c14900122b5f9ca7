// Form_ZeroCalibrateM: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_ZeroCalibrateM : public ctl::Form {
 public:
  TForm_ZeroCalibrateM();
};

extern TForm_ZeroCalibrateM* Form_ZeroCalibrateM;
