/*
 * Checks the frequency correction caption, in plain and debug form, up to both ends of the DAC's
 * range.
 */
#include "calibration/freqclbr.h"

#include <gtest/gtest.h>

#include "acquisition/clbr_records.h"
#include "platform/numbers.h"

namespace {

TEST(FrequencyCalibration, CaptionShowsTheCorrectionAndWhereTheAdjustDacEnds) {
  Set_Default_Clbr();  // 3 ppm per 8192 codes about 32768
  struct Case {
    int32_t freq_clbr;
    bool debug;
    const char* caption;
  };
  // Corrections are in hundredths of a ppm: -125 gives 32768 - 1.25 / 3 * 8192 = 29354.67, shown
  // as 29355. At -1200 the code is exactly 0, which already counts as out of range.
  const Case cases[] = {
      {0, false, "PPM = 0.00"},
      {0, true, "PPM = 0.00 (32768)"},
      {125, false, "PPM = 1.25"},
      {-125, true, "PPM = -1.25 (29355)"},
      {1199, true, "PPM = 11.99 (65509)"},
      {1200, true, "PPM = 12.00 - out of range"},  // code 65536, limited
      {-1199, false, "PPM = -11.99"},
      {-1200, false, "PPM = -12.00 - out of range"},
      {1500, false, "PPM = 15.00 - out of range"},
      {-1500, true, "PPM = -15.00 - out of range"},
  };
  for (const Case& c : cases) EXPECT_EQ(Freq_Clbr_Caption(c.freq_clbr, c.debug), c.caption);
  // The number follows the program's decimal separator.
  Set_Decimal_Separator(',');
  // The separator is shared state, so it must go back to '.' afterwards.
  EXPECT_EQ(Freq_Clbr_Caption(125, false), "PPM = 1,25");
  Set_Decimal_Separator('.');
}

}  // namespace
