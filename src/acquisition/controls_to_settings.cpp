#include "acquisition/controls_to_settings.h"

// The translation of the controls is not built yet.
void Controls_To_Settings(TMFrm&) {}
