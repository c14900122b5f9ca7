// Form_GeneratorSet: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_GeneratorSet : public ctl::Form {
 public:
  TForm_GeneratorSet();
};

extern TForm_GeneratorSet* Form_GeneratorSet;
