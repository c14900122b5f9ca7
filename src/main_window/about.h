// AboutBox: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TAboutBox : public ctl::Form {
 public:
  TAboutBox();
};

extern TAboutBox* AboutBox;
