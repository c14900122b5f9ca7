// The six instrument models the program knows: the device-type code a frame reports (and WIN_DT
// holds), the model's name and its item in the Device menu.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "window_state/mfrm_controls.h"

class TMFrm;

struct Device_Model {
  int32_t code;
  const char* name;
  ctl::Menu_Item TMFrm_Controls::*item;
};

extern const std::array<Device_Model, 6> Device_Models;

// The row of `code`; nullptr for a code of no known model.
const Device_Model* Find_Device_Model(int32_t code);

// "KorvMk2", "Vynard Mini", ... or "Unknown Type = " and four hexadecimal digits.
std::string Device_Type_Name(TMFrm& form, int32_t code);
