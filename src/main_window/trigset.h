// Form_TrigSet: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_TrigSet : public ctl::Form {
 public:
  TForm_TrigSet();
};

extern TForm_TrigSet* Form_TrigSet;
