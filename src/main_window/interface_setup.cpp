#include "main_window/interface_setup.h"

// The interface set-up per device type, the layout and the language switch are not built yet.
void Setup_Interface(TMFrm&) {}
void Set_Language(TMFrm&, bool) {}
std::string Device_Type_Name(TMFrm&, int32_t) { return {}; }
void Attach_Interface_Handlers(TMFrm&) {}
