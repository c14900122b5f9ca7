#include "window_state/interface_hooks.h"

namespace {
Interface_Hooks Hooks;  // GUI thread only
}  // namespace

void Install_Interface_Hooks(const Interface_Hooks& hooks) { Hooks = hooks; }

void Rebuild_Interface_For_Device_Type(TMFrm& form) {
  if (Hooks.rebuild_for_device_type) Hooks.rebuild_for_device_type(form);
}

void Setup_Interface_After_Settings(TMFrm& form) {
  if (Hooks.setup_after_settings) Hooks.setup_after_settings(form);
}
