// The simulated instrument's converter model where the end to end calibration does not look:
// the rounding to the converter's codes, the dither tone and its compensation by the dither
// trims, the logic thresholds against the threshold DACs, the test cable's signal and its file
// switch.
#include "sim_adc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "acquisition/clbr.h"
#include "acquisition/register_image.h"

namespace {

// On the 8-bit scale one code spans 256 levels, so 32768 + 128 = 32896 is 128.5 codes and must
// give 129, while 32768 - 128 is 127.5 codes and must give 128: halves go up on both sides. At 16
// bits one code is one level. Out-of-range levels clip to 0 or the top code, and NaN must give 0.
TEST(Sim_Adc, TheConverterRoundsToTheNearestCodeAndClipsAtItsEnds) {
  struct Case {
    double level;  // on the 16-bit scale
    int bits, code;
  };
  const Case cases[] = {
      {32768, 8, 128},          {32768 + 127.9, 8, 128},  {32768 + 128, 8, 129},  // half a code up
      {32768 - 128, 8, 128},    {32768 - 128.1, 8, 127},                           // half a code down
      {100, 8, 0},              {128, 8, 1},              {-0.1, 8, 0},             // the bottom
      {-127, 8, 0},             {-1e9, 8, 0},             {65152, 8, 255},          // and the top
      {65535, 8, 255},          {65536 + 1e3, 8, 255},    {1e9, 8, 255},
      {1000.4999, 16, 1000},    {1000.5, 16, 1001},       {-0.5, 16, 0},            // high resolution
      {-40000, 16, 0},          {65534.6, 16, 65535},     {70000, 16, 65535},
      {std::nan(""), 8, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::Converter_Code(c.level, c.bits), c.code) << c.level << " " << c.bits;
}

// Starts from an all-zero register image, so only the bytes written here can affect the residual.
// The two option values differ in bit 0 alone, and 0x5C stays at 2 in each case.
sim::Register_Space Dither_Regs(int amp_a1, int rc_a1, int phase_a1, int amp_a2, bool dither_on = true) {
  sim::Register_Space r{};
  Reg_Write(r.data(), Reg_Options, dither_on ? 0x47 : 0x46);
  r[0x58] = static_cast<uint8_t>(amp_a1);
  r[0x59] = static_cast<uint8_t>(rc_a1);
  r[0x5A] = static_cast<uint8_t>(phase_a1);
  r[0x5B] = static_cast<uint8_t>(amp_a2);
  r[0x5C] = 2;
  return r;
}

// The largest residual over a few periods of the dither tone.
double Peak_Residual(const sim::Register_Space& r, const sim::Adc_Model& m, int ch) {
  // Samples run from 0 to about 338 ns in 1.7 ns steps. Taking absolute values from a start of 0
  // makes the result a magnitude, whatever the sign of the residual.
  double peak = 0;
  for (int i = 0; i < 200; ++i)
    peak = std::max(peak, std::fabs(sim::Dither_Residual_Codes(r, m, ch, i * 1.7e-9)));
  return peak;
}

TEST(Sim_Adc, TheDitherTrimsCancelTheToneOnlyAtTheModelsValues) {
  const sim::Adc_Model m = sim::Modelled_Adc_Errors();
  struct Case {
    const char* name;
    sim::Register_Space regs;
    int ch;
    double min, max;  // peak residual in codes
  };
  // Matched rows allow 1e-6 for floating-point error. Mistuned rows also need a lower bound, or a
  // model that ignored the trims and returned no tone would pass them. Channel 0 is checked
  // against the A1 trims and channel 1 against the A2 amplitude.
  const Case cases[] = {
      {"A1 matched", Dither_Regs(152, 2, 169, 133), 0, 0, 1e-6},
      {"A2 matched", Dither_Regs(152, 2, 169, 133), 1, 0, 1e-6},
      {"A1 default record", Dither_Regs(140, 2, 176, 140), 0, 80, 140},
      {"A1 phase off", Dither_Regs(152, 2, 180, 133), 0, 100, 200},
      {"A1 RC off halves the compensation", Dither_Regs(152, 3, 169, 133), 0, 295, 301},
      {"A2 amplitude off", Dither_Regs(152, 2, 169, 140), 1, 25, 40},
      {"dither off", Dither_Regs(0, 0, 0, 0, false), 0, 0, 0},
  };
  for (const Case& c : cases) {
    const double peak = Peak_Residual(c.regs, m, c.ch);
    EXPECT_GE(peak, c.min) << c.name;
    EXPECT_LE(peak, c.max) << c.name;
  }
  // The ideal instrument has no tone at all.
  EXPECT_EQ(Peak_Residual(Dither_Regs(0, 0, 0, 0), sim::Adc_Model{}, 0), 0);
}

TEST(Sim_Adc, LogicThresholdsFollowTheirDacWithTheModelsErrors) {
  sim::Register_Space r{};
  const int32_t code = Thresh_To_DAC_Code(2500);
  Reg_Write(r.data(), Reg_D_Thresh_1, code);
  Reg_Write(r.data(), Reg_D_Thresh_2, code);
  const sim::Adc_Model ideal, model = sim::Modelled_Adc_Errors();
  // Gain and offset errors for a 2.5 V setting: 2.5125, 2.495, 2.53 and 2.46 V for D1 to D4. The
  // 100 uV tolerance leaves room for rounding to a DAC code.
  const double expected_v[4] = {2.5 * 1.005, 2.5 * 0.99 + 0.02, 2.5 + 0.03, 2.5 - 0.04};
  for (int d = 0; d < 4; ++d) {
    EXPECT_NEAR(sim::Logic_Threshold_uV(r, ideal, d), 2.5e6, 100) << "D" << d + 1;
    EXPECT_NEAR(sim::Logic_Threshold_uV(r, model, d), expected_v[d] * 1e6, 100) << "D" << d + 1;
  }
}

TEST(Sim_Adc, TheCableCarriesTheLevelAndTheWaveformCentredOnIt) {
  sim::Register_Space r{};
  // 24576 / 32768 is 0.75 of the half range, so 2.7 V implies 3.6 V at full scale, with 32768 as
  // zero.
  Reg_Write(r.data(), Reg_Gen_Level_Code, 32768 + 24576);  // +2.7 V on the default line
  Reg_Write(r.data(), Reg_Gen_Wave, 45);                   // off
  EXPECT_NEAR(sim::Cable_Analog_uV(r, nullptr, 0.3), 2.7e6, 1);
  EXPECT_NEAR(sim::Cable_Logic_uV(r, nullptr, 0.3), 2.7e6, 1);

  // With the level at zero, 3000 mV peak to peak swings the analog signal from -1.5 to 1.5 V,
  // while the logic signal is expected from 0 to 3 V.
  Reg_Write(r.data(), Reg_Gen_Level_Code, 32768);
  Reg_Write(r.data(), Reg_Gen_Wave, 0);  // sine
  Reg_Write(r.data(), Reg_Gen_Ampl_mV, 3000);
  Reg_Write(r.data(), Reg_DDS_Start, 702284630);  // 998 Hz
  // Built after the register writes, so that it is given the finished settings.
  const sim::Dds_Generator g(r);
  double lo = 1e12, hi = -1e12, logic_lo = 1e12, logic_hi = -1e12;
  // 2000 steps of 1 us cover nearly two periods, so both extremes are passed. A sample falls
  // within 0.5 us of each peak, an error of a few uV against the 1 mV tolerance.
  for (int i = 0; i < 2000; ++i) {
    const double t = i * 1e-6;
    lo = std::min(lo, sim::Cable_Analog_uV(r, &g, t));
    hi = std::max(hi, sim::Cable_Analog_uV(r, &g, t));
    logic_lo = std::min(logic_lo, sim::Cable_Logic_uV(r, &g, t));
    logic_hi = std::max(logic_hi, sim::Cable_Logic_uV(r, &g, t));
  }
  EXPECT_NEAR(lo, -1.5e6, 1e3);
  EXPECT_NEAR(hi, 1.5e6, 1e3);
  EXPECT_NEAR(logic_lo, 0, 1e3);
  EXPECT_NEAR(logic_hi, 3e6, 1e3);
}

TEST(Sim_Adc, TheCableFileSaysWhetherItIsPluggedIn) {
  const auto path = std::filesystem::temp_directory_path() / "korvix_sim_adc_test_cable";
  // Clears a file left by an interrupted run, which would spoil the missing-file check below.
  std::filesystem::remove(path);
  EXPECT_TRUE(sim::Test_Cable_Connected(true, ""));
  EXPECT_FALSE(sim::Test_Cable_Connected(false, ""));
  EXPECT_FALSE(sim::Test_Cable_Connected(true, path.string())) << "a missing file: not plugged in";
  // Here the flag is false throughout, so a true result can come only from the file. "10" shows
  // that the text need not be exactly "1".
  for (const auto& [text, plugged] : {std::pair{"1\n", true}, {"0\n", false}, {"", false}, {"10", true}}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line reads it; opening also truncates the previous case's text.
    std::ofstream(path) << text;
    EXPECT_EQ(sim::Test_Cable_Connected(false, path.string()), plugged) << text;
  }
  std::filesystem::remove(path);
}

}  // namespace
