// Form_DInput: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_DInput : public ctl::Form {
 public:
  TForm_DInput();
};

extern TForm_DInput* Form_DInput;
