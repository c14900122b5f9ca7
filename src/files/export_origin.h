// Where an export comes from, for the comment lines of the text formats for other tools (VCD,
// Touchstone): the program and its version, the model that made the frame on show, the date.
#pragma once

#include <string>

class TMFrm;

struct Export_Origin {
  std::string program;  // "korvix 3.16"
  std::string model;    // "KorvMk2", "Vynard"
  std::string date;     // local time of the export, "2024-05-17 14:03:12"
};

// The origin of an export of what is on show now.
Export_Origin Origin_Now(TMFrm& form);
