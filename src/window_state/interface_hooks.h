// What the frame painter and the file loaders ask of the main window when the interface must
// follow a new device type or loaded settings. Installed once at start by the program's entry;
// GUI thread only. A hook not installed does nothing.
#pragma once

class TMFrm;

struct Interface_Hooks {
  // Setup_Interface, Set_Compact_View with the checked views, Calc_Screen_Geometry,
  // Set_Language in the current language.
  void (*rebuild_for_device_type)(TMFrm& form) = nullptr;
  // Setup_Interface, Calc_Screen_Geometry: after settings were loaded.
  void (*setup_after_settings)(TMFrm& form) = nullptr;
};

void Install_Interface_Hooks(const Interface_Hooks& hooks);

// Call the installed hooks.
void Rebuild_Interface_For_Device_Type(TMFrm& form);
void Setup_Interface_After_Settings(TMFrm& form);
