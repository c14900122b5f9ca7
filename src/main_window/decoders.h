// Form_S_Decoders: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_S_Decoders : public ctl::Form {
 public:
  TForm_S_Decoders();
};

extern TForm_S_Decoders* Form_S_Decoders;

// Refreshes the listing of the words decoded from the frame on show (the frame painter calls it
// after decoding, also while the dialog is hidden).
void Decoders_Show_Data(TForm_S_Decoders& form);
