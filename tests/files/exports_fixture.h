// The exports' tests: every form created, the live set empty, no channel checked in the View
// menu, "." and Comma_CSV off; with readers of the exports' lines and fields.
#pragma once

#include <string>
#include <vector>

#include "files/settings_fixture.h"

class Export_Test : public Settings_Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The lines of a text, each of which must end in CR LF.
std::vector<std::string> Lines_Of(const std::string& text);
// The fields of a CSV line.
std::vector<std::string> Split(const std::string& line, char sep);
