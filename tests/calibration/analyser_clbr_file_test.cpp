// The analyser calibrations' files and maths: the .kvo/.kvc layout against a file written by
// hand from the layout, the files a reader refuses (with the calibration in use untouched), the
// open/short/load error terms against an analytic model of a non-ideal bridge, the network
// reference, and the calibration sweep's register words.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>

#include "acquisition/analyser_points.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "calibration/aa_clbr.h"
#include "calibration/analyser_clbr_file.h"
#include "calibration/na_clbr.h"
#include "files/temp_dir.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

namespace {

using C = std::complex<double>;

// Little-endian bytes, written out field by field as the layout gives them.
void Word(std::string& s, uint32_t v) {
  // The shifts put the low byte first on a host of either byte order, so the expected bytes do not
  // depend on the machine.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Element(std::string& s, double re, double im) {
  for (double d : {re, im}) {
    // The bit pattern is copied rather than converted, so -0.0 keeps its sign bit. The low 32 bits
    // go out first, then the high 32, which makes 16 bytes per element.
    const auto bits = std::bit_cast<uint64_t>(d);
    Word(s, static_cast<uint32_t>(bits));
    Word(s, static_cast<uint32_t>(bits >> 32));
  }
}

// A .kvo of two points: header words 0-6, 18 reserved zero words, then E1, E2, E3.
std::string Golden_Kvo() {
  std::string s;
  // Two points, start 10000, span 100000000, amplitude 2000, sin(x)/x setting 1, multiplier 3,
  // then word 6 as 0. The 18 zero words that follow bring the header to 25 words, 100 bytes.
  for (uint32_t w : {2u, 10000u, 100000000u, 2000u, 1u, 3u, 0u}) Word(s, w);
  for (int i = 7; i < 25; ++i) Word(s, 0);
  Element(s, 0.25, -0.5);  // E1[0]
  Element(s, 1e-3, 3.0);   // E1[1]
  Element(s, -1.0, 0.0);   // E2[0]
  Element(s, 0.0, -0.0);   // E2[1]
  Element(s, 1.0, 2.0);    // E3[0]
  Element(s, -7.5, 1e10);  // E3[1]
  return s;
}

// EXPECT does not stop the test, so the contents come back even after a refusal. A caller that
// indexes the arrays relies on the parse having worked.
Clbr_File_Contents Parsed(const std::string& bytes, int arrays) {
  Clbr_File_Contents c;
  EXPECT_EQ(Parse_Clbr_File(bytes, arrays, c), Clbr_File_Fault::None);
  return c;
}

void Write_File(const std::filesystem::path& p, const std::string& bytes) {
  // Binary mode keeps the bytes untranslated. Opening truncates an older file of the same name,
  // and the temporary stream closes at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream(p, std::ios::binary) << bytes;
}

// A valid file of n points and `arrays` arrays whose elements are (i + 1, -a).
std::string Valid_File(int32_t n, int arrays) {
  Clbr_File_Header h;
  h.Word = {static_cast<uint32_t>(n), 10000, 100000000, 2000, 2, 1};
  std::vector<std::vector<Complex>> data(arrays, std::vector<Complex>(n));
  std::vector<std::span<const Complex>> spans;
  for (int a = 0; a < arrays; ++a) {
    // Subtracting 0.0 turns the integer -a into a double, which the braces need because they
    // refuse a narrowing conversion. For a = 0 the result is +0.0, for a = 2 it is -2.0.
    for (int i = 0; i < n; ++i) data[a][i] = {i + 1.0, -a - 0.0};
    // The spans only point into data, so data must keep its size and stay alive until the bytes
    // have been built.
    spans.emplace_back(data[a]);
  }
  return Clbr_File_Bytes(h, spans);
}

}  // namespace

TEST(Clbr_File, GoldenKvoRoundTripsByteForByte) {
  const std::string golden = Golden_Kvo();
  // 100 header bytes + 16 x 2 points x 3 arrays = 196 bytes. The test stops here if the sizes
  // disagree.
  ASSERT_EQ(golden.size(), Clbr_File_Size(2, 3));
  const Clbr_File_Contents c = Parsed(golden, Kvo_Arrays);
  EXPECT_EQ(c.header.Word[0], 2u);
  EXPECT_EQ(c.header.Word[2], 100000000u);
  EXPECT_EQ(c.header.Word[5], 3u);
  ASSERT_EQ(c.arrays.size(), 3u);
  EXPECT_EQ(c.arrays[0][1].im, 3.0);
  EXPECT_EQ(c.arrays[1][0].re, -1.0);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the value came through unchanged.
  EXPECT_TRUE(std::signbit(c.arrays[1][1].im));
  EXPECT_EQ(c.arrays[2][1].im, 1e10);

  const std::span<const Complex> spans[] = {c.arrays[0], c.arrays[1], c.arrays[2]};
  EXPECT_EQ(Clbr_File_Bytes(c.header, spans), golden);
  // The same bytes are a .kvc of six points only in size, not in count.
  Clbr_File_Contents other;
  // With one array a count of 2 needs 100 + 16 x 2 = 132 bytes, but there are 196.
  EXPECT_EQ(Parse_Clbr_File(golden, Kvc_Arrays, other), Clbr_File_Fault::Wrong_Size);
}

TEST(Clbr_File, KvcOfTheLargestCountAndAnUnsignedSpanRoundTrips) {
  std::string bytes = Valid_File(Clbr_Points_Max, Kvc_Arrays);
  EXPECT_EQ(bytes.size(), 100u + 16u * 10000u);
  const uint32_t span = 3000000000u;  // 200 MHz x 15: beyond the signed range
  // Byte 8 is word 2, the span. The copy takes the host's byte order, so it matches the layout on
  // a little-endian machine.
  std::memcpy(bytes.data() + 8, &span, 4);
  const Clbr_File_Contents c = Parsed(bytes, Kvc_Arrays);
  EXPECT_EQ(c.header.Word[2], span);
  // The last element, i = 9999, holds i + 1 = 10000, so a reader that stopped short of the largest
  // count would show here.
  EXPECT_EQ(c.arrays[0][9999].re, 10000.0);
  const std::span<const Complex> spans[] = {c.arrays[0]};
  EXPECT_EQ(Clbr_File_Bytes(c.header, spans), bytes);
}

// Every refused file gets "Wrong file format." with its reason (or why it could not be read), and the
// calibration in use stays as it was.
TEST(Clbr_File, RefusedFilesLeaveTheCalibrationInUse) {
  Temp_Dir dir;
  // The string is taken by value, so each call patches its own copy and the good file stays intact
  // for the next case.
  const auto with_word = [](std::string s, int word, uint32_t v) {
    std::memcpy(s.data() + 4 * word, &v, 4);
    return s;
  };
  const auto with_double = [](std::string s, size_t offset, double d) {
    std::memcpy(s.data() + offset, &d, 8);
    return s;
  };
  // Four points in three arrays make 100 + 16 x 4 x 3 = 292 bytes. Most cases below damage this
  // file in one place only.
  const std::string good = Valid_File(4, Kvo_Arrays);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The reasons also fix the order of the checks: a bare header is too short even with a count of
  // 0, and a bad count is reported although the size no longer fits it. An array here takes 64
  // bytes, so offset 100 + 32 x 4 + 8 is the imaginary part of E3[0]. The text file has the 148
  // bytes of a one-point .kvo, so its size alone does not give it away.
  const Case cases[] = {
      {"empty", "", "too short"},
      {"only a header, word 0 = 0", std::string(100, '\0'), "too short"},
      {"only a header", good.substr(0, 100), "too short"},
      {"truncated", good.substr(0, good.size() - 1), "does not match"},
      {"one byte more", good + '\0', "does not match"},
      {"far too long", good + std::string(500000, 'x'), "does not match"},
      {"no points", with_word(good, 0, 0), "1 to 10000"},
      {"negative points", with_word(good, 0, 0xFFFFFFFF), "1 to 10000"},
      {"10001 points", with_word(good, 0, 10001), "1 to 10000"},
      {"zero span", with_word(good, 2, 0), "span is 0"},
      {"negative start", with_word(good, 1, 0x80000000), "start frequency"},
      {"multiplier 16", with_word(good, 5, 16), "generator settings"},
      {"sin(x)/x 3", with_word(good, 4, 3), "generator settings"},
      {"amplitude 5000", with_word(good, 3, 5000), "generator settings"},
      {"NaN in E3", with_double(good, 100 + 32 * 4 + 8, nan), "not numbers"},
      {"infinity in E1", with_double(good, 100, -inf), "not numbers"},
      {"a text file", std::string(148, 'k'), "1 to 10000"},
  };
  fake::Ui ui;
  TForm_AA_Calibration aa;
  TForm_NA_Calibration na;
  const std::string loaded = (dir.path / "loaded.kvo").string();
  Write_File(loaded, good);
  // A good calibration has to be in use first, otherwise the checks after a refusal would have
  // nothing to compare with.
  ASSERT_EQ(Aa_Clbr_Load_File(aa, loaded), 0);
  const Clbr_File_Header before = Aa_Clbr_Header;
  for (const Case& c : cases) {
    const std::string path = (dir.path / "bad.kvo").string();
    Write_File(path, c.bytes);
    // The box is announced before the load that raises it. The reason differs from case to case
    // and is looked for separately below.
    ui.Expect_Box("Open AA Calibration", path + "\r\nWrong file format.");
    EXPECT_EQ(Aa_Clbr_Load_File(aa, path), 2) << c.what;
    // Reading the last box of an empty list would be undefined, so the test ends here if none was
    // shown.
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text.find(c.reason), std::string::npos) << c.what << ": " << ui.boxes.back().text;
    EXPECT_EQ(ui.boxes.back().flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(Aa_Clbr_Header.Word, before.Word) << c.what;
    // 4.0 is i + 1 for i = 3 in the file loaded before the loop.
    EXPECT_EQ(Aa_Clbr_E3[3].re, 4.0) << c.what;
  }
  const std::string missing = (dir.path / "missing.kvc").string();
  ui.Expect_Box("Open NA Calibration", missing + "\r\nFile not found.");
  // A path that cannot be read returns 1, while a file that was read and refused returns 2.
  EXPECT_EQ(Na_Clbr_Load_File(na, missing), 1);
  ui.Expect_Box("Open NA Calibration", dir.path.string() + "\r\nCan't read file: it is a folder, not a file.");
  EXPECT_EQ(Na_Clbr_Load_File(na, dir.path.string()), 1);
}

// ---- the open/short/load error terms -------------------------------------------------------

namespace {

// A bridge with directivity e00, source match e11 and tracking e01 reads e00 + e01 G / (1 - e11 G).
struct Bridge {
  C e00, e11, e01;
  // The open (G = 1) reads e00 + e01 / (1 - e11), the short (G = -1) reads e00 - e01 / (1 + e11),
  // and the load (G = 0) reads e00 alone. The formula needs e11 G to differ from 1.
  C Read(C g) const { return e00 + e01 * g / (1.0 - e11 * g); }
};

Complex To(C c) { return {c.real(), c.imag()}; }
C From(Complex c) { return {c.re, c.im}; }

// Starts each test from reset globals plus known sweep and generator settings, which come back in
// the header of the computed terms. Measure must run before the terms are calculated, because it
// fills the raw readings they are made from.
class Osl : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Aa_Clbr_Sweep = {};
    Gen_Ampl = 2000;
    Gen_Sinxx_Corr = 1;
    Ext_F_Mult = 1;
  }
  // Measures the three standards through one bridge per point.
  void Measure(const std::vector<Bridge>& bridges) {
    // The raw arrays are written under their mutex. The lock ends with this function, so it is no
    // longer held when a test goes on to calculate the terms.
    std::lock_guard lock(Aa_Clbr_Mutex);
    for (size_t i = 0; i < bridges.size(); ++i) {
      Aa_Clbr_Open_Raw[i] = To(bridges[i].Read(1.0));
      Aa_Clbr_Short_Raw[i] = To(bridges[i].Read(-1.0));
      Aa_Clbr_Load_Raw[i] = To(bridges[i].Read(0.0));
    }
  }
};

}  // namespace

TEST_F(Osl, CorrectionOfRandomBridgesAndLoadsGivesTheTrueReflection) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto small = [&](double r) { return C(u(rng), u(rng)) * r; };
  std::vector<Bridge> bridges(1000);
  // The source match stays below 0.3 x sqrt(2), about 0.42, so with |G| up to 1 the bridge's
  // denominator cannot reach 0. A tracking magnitude of at least 0.5 keeps the open and short
  // readings apart.
  for (Bridge& b : bridges) b = {small(0.3), small(0.3), std::polar(0.5 + 0.5 * std::abs(u(rng)), 3.2 * u(rng))};
  Measure(bridges);
  Aa_Clbr_Terms t;
  Aa_Clbr_Calc_Error_Terms(t);
  // The bridge count equals the default sweep's 1000 points, so no point is left without a
  // measurement.
  ASSERT_EQ(t.e1.size(), 1000u);
  EXPECT_EQ(t.header.Word[0], 1000u);
  EXPECT_EQ(t.header.Word[1], 10000u);
  EXPECT_EQ(t.header.Word[2], 100000000u);
  EXPECT_EQ(t.header.Word[3], 2000u);
  EXPECT_EQ(t.header.Word[4], 1u);
  EXPECT_EQ(t.header.Word[5], 1u);
  EXPECT_EQ(t.header.Word[6], 0u);
  for (int i = 0; i < 1000; ++i) {
    // Point i lies at Fstart + i x Fstop / N: the terms frame processing takes there are its own.
    const double f = 10000 + i * 100000.0;
    // Neighbouring points have unrelated random bridges, so a lookup that landed one point off
    // would give a wrong correction below.
    const Complex e1 = Clbr_Value_At(t.header, t.e1, f), e2 = Clbr_Value_At(t.header, t.e2, f),
                  e3 = Clbr_Value_At(t.header, t.e3, f);
    for (int k = 0; k < 3; ++k) {
      // The load is any reflection of magnitude up to 1. The bridge distorts it and the correction
      // has to bring it back.
      const C g = std::polar(std::abs(u(rng)), 3.2 * u(rng));
      const C corrected = From(Osl_Corrected(e1, e2, e3, To(bridges[i].Read(g))));
      ASSERT_NEAR(std::abs(corrected - g), 0, 1e-9) << i;
    }
  }
}

TEST_F(Osl, IdealAndDegenerateStandards) {
  // Ideal standards: E1 = 0, E2 = 0, E3 = 1, and the correction changes nothing.
  Measure(std::vector<Bridge>(3, Bridge{0, 0, 1}));
  Aa_Clbr_Terms t;
  Aa_Clbr_Calc_Error_Terms(t);
  EXPECT_EQ(t.e1[0].re, 0);
  EXPECT_EQ(t.e2[0].re, 0);
  EXPECT_EQ(t.e3[0].re, 1);
  const Complex gm{0.3, -0.2};
  const Complex g = Osl_Corrected(t.e1[0], t.e2[0], t.e3[0], gm);
  EXPECT_NEAR(g.re, gm.re, 1e-15);
  EXPECT_NEAR(g.im, gm.im, 1e-15);

  // Open equal to short (load different): every corrected reflection there is 0.
  Aa_Clbr_Open_Raw[1] = Aa_Clbr_Short_Raw[1] = {0.4, 0.1};
  // The load differs from the other two readings, which keeps this point apart from the case where
  // all three are equal.
  Aa_Clbr_Load_Raw[1] = {0.0, 0.2};
  // All three equal: no calibration there (D = 0), not a number.
  Aa_Clbr_Open_Raw[2] = Aa_Clbr_Short_Raw[2] = Aa_Clbr_Load_Raw[2] = {0, 0};
  // The terms are calculated again into the same object, so the results for points 1 and 2 must
  // replace those of the ideal bridge.
  Aa_Clbr_Calc_Error_Terms(t);
  EXPECT_EQ(t.e1[1].re, 0);
  EXPECT_EQ(t.e3[1].im, 0);
  const Complex zero = Osl_Corrected(t.e1[1], t.e2[1], t.e3[1], {0.7, 0.7});
  // The sum of the magnitudes is 0 only if both parts are 0 of either sign, and a NaN fails the
  // comparison.
  EXPECT_EQ(std::abs(zero.re) + std::abs(zero.im), 0);
  EXPECT_TRUE(t.e1[2].Is_NaN() && t.e2[2].Is_NaN() && t.e3[2].Is_NaN());
}

TEST(Na_Reference, FactorsTakeTheReferenceToTheLevelAtEveryPointFrequency) {
  // Start and span are already multiplied: 3 x 10000 and 3 x 100000000.
  Na_Clbr_Sweep = {1000, 30000, 300000000};  // Ext_F_Mult 3
  Gen_Ampl_mVpp = 632;
  Gen_Sinxx_Corr = 2;
  Ext_F_Mult = 3;
  NA_Async_Fs_En = 1;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<C> response(1000);
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    for (int i = 0; i < 1000; ++i) {
      // The magnitude is at least 0.05, so a factor exists at every point until one response is
      // set to 0 further down.
      response[i] = std::polar(0.05 + std::abs(u(rng)), 3.2 * u(rng));
      Na_Clbr_Resp_Re[i] = response[i].real();
      Na_Clbr_Resp_Im[i] = response[i].imag();
    }
  }
  // The second pass turns on NA_m20_dB, for which the expected level is a tenth of the first, 20
  // dB lower in amplitude.
  for (const double level : {0.3953125, 0.1 * 0.3953125}) {
    NA_m20_dB = level < 0.3 ? 1 : 0;
    Na_Clbr_Factors f;
    Na_Clbr_Build(f);
    EXPECT_EQ(f.header.Word[0], 1000u);
    EXPECT_EQ(f.header.Word[1], 30000u);
    EXPECT_EQ(f.header.Word[2], 300000000u);
    EXPECT_EQ(f.header.Word[3], 632u);
    EXPECT_EQ(f.header.Word[4], 2u);
    EXPECT_EQ(f.header.Word[5], 3u);
    EXPECT_EQ(f.header.Word[6], 1u);
    for (int i = 0; i < 1000; ++i) {
      // The points are 300000000 / 1000 = 300000 Hz apart. Factor times response must give the
      // real level, so the factor removes the response's phase as well as its magnitude.
      const C corrected = From(Clbr_Value_At(f.header, f.data, 30000 + i * 300000.0)) * response[i];
      ASSERT_NEAR(std::abs(corrected - level), 0, 1e-12) << i;
    }
  }
  Na_Clbr_Resp_Re[5] = Na_Clbr_Resp_Im[5] = 0;  // no response: no factor
  Na_Clbr_Factors f;
  Na_Clbr_Build(f);
  EXPECT_TRUE(f.data[5].Is_NaN());
  // This test has no fixture to reset the globals, so it puts back the switches and the multiplier
  // for the tests that follow.
  NA_m20_dB = 0;
  NA_Async_Fs_En = 0;
  Ext_F_Mult = 1;
}

// ---- the calibration sweep -----------------------------------------------------------------

TEST(Clbr_Sweep, SweepAndRegisterWordsFollowTheMultiplierAndTheDebug200MHz) {
  // Register units per Hz for the DDS start and step words.
  constexpr double K = 703687.44177664;
  struct Case {
    int32_t mult;
    bool gen_200, debug;
    int32_t fstart;
    uint32_t fstop;
  };
  // The start is 10000 Hz times the multiplier, doubled when the 200 MHz range and debug mode are
  // both on: 10000 x 2 x 15 = 300000. The last span, 200 MHz x 15, fits only an unsigned 32-bit
  // value.
  const Case cases[] = {
      {1, false, false, 10000, 100000000},
      {3, false, false, 30000, 300000000},
      {1, true, false, 10000, 100000000},  // 200 MHz only in debug mode
      {1, true, true, 20000, 200000000},
      {15, true, true, 300000, 3000000000u},
  };
  for (const Case& c : cases) {
    Ext_F_Mult = c.mult;
    Gen_200MHz = c.gen_200;
    Debug_Mode = c.debug;
    Gen_Ampl_mVpp = 1265;
    const Clbr_Sweep s = Analyser_Clbr_Sweep();
    EXPECT_EQ(s.points, 1000);
    EXPECT_EQ(s.fstart, c.fstart);
    EXPECT_EQ(s.fstop, c.fstop);
    Device_Register_Image.Clear();
    // Bit 3 is set beforehand to show that the setup clears it and keeps the rest: 0x48 becomes
    // 0x40.
    Device_Register_Image.Set(Reg_Acq_Mode, 0x48);
    Analyser_Clbr_Setup_Sweep(s, false);
    const Register_Image& r = Device_Register_Image;
    EXPECT_EQ(Record_Length, 2000);
    EXPECT_EQ(Time_Per_Div, 1000000000);
    EXPECT_EQ(r.Get(Reg_Timebase), 2000000u);
    // The whole part of log2(2000000), which is about 20.9.
    EXPECT_EQ(r.Get(Reg_Timebase_Log2), 20u);
    EXPECT_EQ(r.Get(Reg_Pretrig_Count), 0u);
    // With no pretrigger samples the whole record of 2000 lies after the trigger.
    EXPECT_EQ(r.Get(Reg_Post_Trig_Count), 2000u);
    // Both values are widened before multiplying by 1000, since a span of 3000000000 would
    // overflow 32 bits.
    EXPECT_EQ(Gen_Freq, int64_t{c.fstart} * 1000);
    EXPECT_EQ(Gen_Sweep_Span, int64_t{c.fstop} * 1000);
    // The generator's words are those of the sweep before the external multiplier.
    const double base = c.gen_200 && c.debug ? 2 : 1;
    // Adding 0.5 before the cast rounds to the nearest unit: 10000 x K = 7036874417.77 gives
    // 7036874418, which needs more than 32 bits.
    EXPECT_EQ(r.Get(Reg_DDS_Start), static_cast<uint64_t>(10000 * base * K + 0.5)) << c.mult;
    EXPECT_EQ(r.Get(Reg_DDS_Step), static_cast<uint64_t>(100000 * base * K + 0.5)) << c.mult;
    EXPECT_EQ(r.Get(Reg_Gen_Ampl_mV), 1265u);
    EXPECT_EQ(r.Get(Reg_Gen_Mode), 1u);
    EXPECT_EQ(r.Get(Reg_AWG_Step), 0x0FFFFFFFu);
    EXPECT_EQ(r.Get(Reg_AWG_Select), 2048u);
    EXPECT_EQ(r.Get(Reg_Aux_Out_Sel), 7u);
    EXPECT_EQ(r.Get(Reg_Acq_Mode), 0x40u);
    EXPECT_TRUE(r.Bit(Reg_Run_Control, 2));
    EXPECT_EQ(r.Get(Reg_Rx_DDS_Start), 0u);  // no receiver words without the network analyser's modes
  }
  Ext_F_Mult = 1;
  Gen_200MHz = 0;
  Debug_Mode = 0;
}

TEST(Clbr_Sweep, NetworkReceiverWordsFollowAsynchronousSamplingAndTheShift) {
  constexpr double K = 703687.44177664;
  struct Case {
    bool async, shift, fix, debug;
    int32_t nf, shift_hz;
    double start_hz, step_hz;  // per point pair
  };
  // Asynchronous sampling scales start and step by 31/29, or by 36/35 in the case with Async_Fs_NF
  // = 1 and debug mode, so 10000 Hz becomes about 10689.7 Hz. A shift is added to the start only,
  // 455000 + 10000 = 465000, and a fixed receiver stays at 455000 with a step of 0.
  const Case cases[] = {
      {true, false, false, false, 2, 0, 10000 * 31.0 / 29, 2 * 50000 * 31.0 / 29},
      {true, false, false, true, 1, 0, 10000 * 36.0 / 35, 2 * 50000 * 36.0 / 35},
      {false, true, false, false, 2, 455000, 465000, 100000},
      {false, true, true, true, 2, 455000, 455000, 0},  // a fixed receiver does not sweep
  };
  for (const Case& c : cases) {
    NA_Async_Fs_En = c.async;
    NA_Rx_Shift_En = c.shift;
    NA_Fix_Rx_F = c.fix;
    Debug_Mode = c.debug;
    Async_Fs_NF = c.nf;
    NA_Rx_Shift_F = c.shift_hz;
    // Cleared for each case, so a word left by the previous one cannot satisfy the checks.
    Device_Register_Image.Clear();
    Analyser_Clbr_Setup_Sweep(Clbr_Sweep{}, true);
    // One unit of tolerance allows for the rounding to a whole register word.
    EXPECT_NEAR(static_cast<double>(Device_Register_Image.Get(Reg_Rx_DDS_Start)), c.start_hz * K, 1);
    EXPECT_NEAR(static_cast<double>(Device_Register_Image.Get(Reg_Rx_DDS_Step)), c.step_hz * K, 1);
  }
  NA_Async_Fs_En = NA_Rx_Shift_En = NA_Fix_Rx_F = Debug_Mode = 0;
  NA_Rx_Shift_F = 0;
  Async_Fs_NF = 2;
}
