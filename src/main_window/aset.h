// Form_ASet: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_ASet : public ctl::Form {
 public:
  TForm_ASet();
};

extern TForm_ASet* Form_ASet;
