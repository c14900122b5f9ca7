#include "acquisition/frame_settings.h"

Frame_Settings Capture_Frame_Settings() { return {}; }
