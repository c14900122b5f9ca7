// The serial decoders' listing against the simulated instrument's serial line on D1: what the
// frame painter decodes from the running frames reaches the dialog's listing, with its errors.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/rs232.h"
#include "link_fixture.h"
#include "main_window/dialogs/decoders.h"

namespace {

using Decoder_Link = Main_Window_Link;

TEST_F(Decoder_Link, TheListingShowsTheWordsOfTheSerialLineWithTheirErrors) {
  // 115200 baud 8E1: "He", "l" with its parity bit wrong, "l!", and "o" with a low stop bit.
  link_test::Set_Option("KORVIX_SIM_D1_UART", "115200,8E1,48 65 6Cp 6C 21 6Fs");
  Dec_Type = 1;
  Dec_RXD = 3;  // D1
  Dec_TXD = 0;
  Dec_Baud_Rate = 115200;
  Dec_PRTY = 1;  // even
  Dec_Data_Bits = 8;
  Dec_Stop_Bits = 1;
  Dec_Display = 0;
  f->Menu_CH_D1.Set_Checked(true);
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 2 && Decoded_Rxd_Count >= 12; }, 2000));

  const auto& lines = Form_S_Decoders->Memo_Decoders.Lines();
  ASSERT_GE(lines.size(), 3u);
  const double errors = Decoded_Rxd_Count / 3.0;  // two of every six words, give or take cut ones
  EXPECT_EQ(lines[0].rfind("RXD (Data - " + std::to_string(Decoded_Rxd_Count) + ", errors - ", 0), 0u)
      << lines[0];
  EXPECT_NEAR(std::stoi(lines[0].substr(lines[0].find("errors - ") + 9)), errors, 4);
  std::string data;
  for (size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) data += lines[i].substr(6) + ",";
  EXPECT_NE(data.find("48,65,6C,6C,21,6F"), std::string::npos) << data;
}

}  // namespace
