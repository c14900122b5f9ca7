// The colour settings dialog.
#pragma once

#include "platform/ctl/controls.h"

class TForm_ColorSet : public ctl::Form {
 public:
  TForm_ColorSet();
};

extern TForm_ColorSet* Form_ColorSet;
