// Form_S_Decoders: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "main_window/services.h"
#include "platform/ctl/controls.h"

class TForm_S_Decoders : public ctl::Form {
 public:
  TForm_S_Decoders();
};
