// Form_FFTSet: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_FFTSet : public ctl::Form {
 public:
  TForm_FFTSet();
};

extern TForm_FFTSet* Form_FFTSet;
