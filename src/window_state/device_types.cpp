#include "window_state/device_types.h"

#include <cstdio>

const std::array<Device_Model, 6> Device_Models{{
    {32, "KorvMk1", &TMFrm_Controls::Menu_Mk1},
    {33, "KorvMk2", &TMFrm_Controls::Menu_Mk2},
    {34, "KorvMk3", &TMFrm_Controls::Menu_Mk3},
    {35, "KorvMk4", &TMFrm_Controls::Menu_Mk4},
    {49, "Vynard", &TMFrm_Controls::Menu_Vynard},
    {53, "Vynard Mini", &TMFrm_Controls::Menu_Vynard_M},
}};

const Device_Model* Find_Device_Model(int32_t code) {
  for (const Device_Model& m : Device_Models)
    if (m.code == code) return &m;
  return nullptr;
}

std::string Device_Type_Name(TMFrm&, int32_t code) {
  if (const Device_Model* m = Find_Device_Model(code)) return m->name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<uint32_t>(code));
  return std::string("Unknown Type = ") + hex;
}
