#include "files/exports_fixture.h"

#include <sstream>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "platform/numbers.h"
#include "window_state/settings_globals.h"

void Export_Test::SetUp() {
  Settings_Test::SetUp();
  Clear_Live_Set();
  Comma_CSV = 0;
  for (ctl::Menu_Item* m : {&f->Menu_CH_A1, &f->Menu_CH_A2, &f->Menu_CH_D1, &f->Menu_CH_D2,
                            &f->Menu_CH_D3, &f->Menu_CH_D4})
    m->Set_Checked(false);
}

void Export_Test::TearDown() {
  Clear_Live_Set();
  Set_Decimal_Separator('.');
  Comma_CSV = 0;
  Lang_Russian = 0;
  AA_R0 = 50;
  AA_Use_Clbr = 0;
  AA_Clbr_File.clear();
  Aa_Clbr_Header = {};
  Settings_Test::TearDown();
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::stringstream ss(line);
  for (std::string field; std::getline(ss, field, sep);) fields.push_back(field);
  return fields;
}
