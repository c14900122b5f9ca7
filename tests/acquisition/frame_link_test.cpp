// Frame processing end to end: the simulated instrument sends the frames each kind of settings
// asks for, the worker's cycle receives and processes them, and the acquisition engine must then
// hold the traces, spectra, sweep points and decodable logic the instrument's inputs imply. The
// worker's cycle runs on the test thread, which plays the GUI thread as well; the last test runs
// the real worker thread (CTest runs every test in a process of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/link_format.h"
#include "acquisition/register_image.h"
#include "acquisition/rs232.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "files/recorder.h"
#include "link_helpers.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/driver_lock.h"
#include "support/test_dispatcher.h"
#include "window_state/settings_globals.h"
#include "test_paths.h"

namespace {

using link_test::Inner_Runs;
using link_test::Set_Option;
constexpr double Pi = std::numbers::pi;
constexpr double Phase_Per_Hz_Test = 703687.44177664;

class Frame_Link : public link_test::Program_Link {
 protected:
  void TearDown() override {
    Rec_Active = 0;
    if (Rec_File) std::fclose(Rec_File);
    Rec_File = nullptr;
    Program_Link::TearDown();
  }

  // Opens the simulator (with the options set before), configures it and has its first
  // settings acknowledged. The settings the control translation derived are then replaced by
  // each test's own.
  void Connect() {
    Program_Link::Connect();
    Lenta_Mode = 0;
    A1_Probe_Factor = A2_Probe_Factor = 1;
    A1_Zero = A2_Zero = 32768;
  }
  // Runs the instrument with `img` (run bit set) and the settings globals as they are.
  static void Acquire(Register_Image img, bool single = false) {
    img.Set_Bit(Reg_Run_Control, 0, true);
    Device_Register_Image = img;
    Publish_Worker_Snapshot();
    Acq_Run = 1;
    Acq_Single = single ? 1 : 0;
    MFrm->SpeedButton_Sngl.Set_Down(single);
    Settings_Changed = 1;
  }
  // Frames processed after now, at least `n` of them.
  static bool Frames(uint32_t n) {
    const uint32_t from = Acq_Frame_Info.Acq_Frame_Serial();
    return Run_Until([&] { return Acq_Frame_Info.Acq_Frame_Serial() >= from + n; }, 400);
  }
  static std::vector<int32_t> Trace(Channel ch, int count, bool max = false) {
    const auto t = max ? Trace_Buffers.Max(ch) : Trace_Buffers.Min(ch);
    return {t.begin(), t.begin() + count};
  }
};

// Rising passes of a trace through `level`.
int Rising(const std::vector<int32_t>& v, int32_t level) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i) n += v[i - 1] < level && v[i] >= level;
  return n;
}

int32_t Largest_Step(const std::vector<int32_t>& v, size_t skip = SIZE_MAX) {
  int32_t m = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (i != skip) m = std::max(m, std::abs(v[i] - v[i - 1]));
  return m;
}

// --- oscillograms -------------------------------------------------------------------------------

// A1 carries a 1 V, 1 kHz sine; at 1 V/div about the middle it spans codes 32768 +- 8192. The
// trigger on its rising pass through the level of half a volt puts that pass between points pre
// and pre + 1, so every frame holds the same samples, whether the instrument sends its ring in
// time order or rotated.
TEST_F(Frame_Link, KnownSineBecomesTheExpectedTraceCodesVppAndFrequency) {
  constexpr int N = 10000, Pre = 1000;
  constexpr double Dt = 500e-9;
  // The converter rounds to the nearest of its codes (256 apart), so the samples step up to the
  // level's code 144 half a step below 0.5 V, at 0.484375 V: the first rising pass through that
  // is at 80.48 us, and the last sample before it is 160.
  std::vector<int32_t> expected(N);
  for (int i = 0; i < N; ++i) {
    const double t = (160 - Pre) * Dt + i * Dt;
    const double code = 32768 + 1000000.0 * std::sin(2 * Pi * 1000.0 * t) / (1000000.0 * 8 / 65536);
    expected[i] = static_cast<int32_t>(std::floor(code / 256 + 0.5)) << 8;
  }
  for (const char* rotate : {"0", "1"}) {
    SCOPED_TRACE(testing::Message() << "rotated " << rotate);
    Set_Option("KORVIX_SIM_ROTATE", rotate);
    Connect();
    Register_Image img = link_test::Oscillogram_Settings(0, N, 100);
    img.Set(Reg_Trig_Flags, 0x80);  // A1, rising
    img.Set(Reg_A1_Trig_Low, 112);
    img.Set(Reg_A1_Trig_High, 144);
    Acquire(img);
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(Frames(1));
      const Frame_Record& r = Acq_Frame_Info;
      EXPECT_EQ(r.Acq_Frame_Points(), N);
      EXPECT_EQ(r.Analog_Count(), N);
      EXPECT_EQ(r.Trig_Index(), Pre);
      EXPECT_EQ(r.Trig_Source_Used(), 1);
      EXPECT_EQ(r.Sample_Period_Ps(), 500000);
      EXPECT_EQ(r.A1_Scale(), 1000000);
      EXPECT_EQ(r.Data_Channel_Mask(), 1);
      const std::vector<int32_t> a1 = Trace(Channel::A1, N);
      int exact = 0;
      for (int i = 0; i < N; ++i) {
        EXPECT_LE(std::abs(a1[i] - expected[i]), 256) << i;
        exact += a1[i] == expected[i];
      }
      EXPECT_GE(exact, N * 99 / 100);
      EXPECT_LT(a1[Pre], 144 * 256);
      EXPECT_GE(a1[Pre + 1], 144 * 256);
      // 2 Vpp: the spread in microvolts; 1 kHz: five rising passes in 5 ms.
      const double vpp = r.A1_Spread() * (r.A1_Scale() * 8.0 / 65536);
      EXPECT_NEAR(vpp, 2e6, 2 * 256 * 122.1);
      EXPECT_EQ(Rising(a1, 32768), 5);
      EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[N], No_Sample);
    }
    EXPECT_EQ(Crc_Errors, 0u);
    EXPECT_EQ(Lost_Bytes, 0u);
    link_test::Reset_Driver();
    link_test::Reset_Link_State();
    link_test::Use_Library(KORVIX_SIM);
  }
}

TEST_F(Frame_Link, PeakDetectionAndHighResolutionPairTheSamples) {
  constexpr int N = 10000;
  Connect();
  Register_Image img = link_test::Oscillogram_Settings(0, N, 100);
  img.Set(Reg_Acq_Mode, 0x80);  // peak detection
  Acquire(img);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(Acq_Frame_Info.Peak_Det_Frame(), 1);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), N / 2);
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), N / 2);
  EXPECT_EQ(Acq_Frame_Info.Trig_Index(), N / 20);
  std::vector<int32_t> lo = Trace(Channel::A1, N / 2), hi = Trace(Channel::A1, N / 2, true);
  int spans = 0;
  for (int i = 0; i < N / 2; ++i) {
    ASSERT_LE(lo[i], hi[i]) << i;
    EXPECT_LE(hi[i] - lo[i], 512) << i;  // the sine moves at most 26 codes a point
    spans += hi[i] > lo[i];
  }
  // 2.5 periods of 128 code steps each: about 320 pairs hold one.
  EXPECT_GT(spans, 250) << "minimum and maximum differ where the sine crosses a code step";
  EXPECT_NEAR(Acq_Frame_Info.A1_Spread(), 16384, 256);
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[N / 2], No_Sample);

  // High resolution: 16-bit codes that follow the sine without the 8-bit steps.
  img.Set(Reg_Acq_Mode, 0x40);
  img.Set(Reg_Timebase_Log2, 6);
  Acquire(img);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(Acq_Frame_Info.HR_Factor(), 64);
  EXPECT_EQ(Acq_Frame_Info.Peak_Det_Frame(), 0);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), N / 2);
  lo = Trace(Channel::A1, N / 2);
  EXPECT_EQ(lo, Trace(Channel::A1, N / 2, true));
  int fine = 0;
  for (int32_t c : lo) fine += c % 256 != 0;
  EXPECT_GT(fine, N / 4);
  EXPECT_LE(Largest_Step(lo), 40);
  EXPECT_NEAR(Acq_Frame_Info.A1_Spread(), 16384, 100);
  EXPECT_EQ(Lost_Bytes, 0u);
}

TEST_F(Frame_Link, LogicChannelsInterleavedAndPacked) {
  // D1..D4 count at 16 kHz: D1 8 kHz, D4 1 kHz square waves.
  Set_Option("KORVIX_SIM_ROTATE", "1");
  Connect();
  Register_Image img = link_test::Oscillogram_Settings(0, 10000, 100);
  img.Set(Reg_Capture_En, 0x0D);  // A1, both groups interleaved
  Acquire(img);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(Acq_Frame_Info.Digital_Count(), 10000);
  EXPECT_EQ(Acq_Frame_Info.Data_Channel_Mask(), 0x3F - 2);
  for (size_t run : Inner_Runs(Trace(Channel::D1, 10000))) EXPECT_EQ(run, 125u);
  for (size_t run : Inner_Runs(Trace(Channel::D4, 10000))) EXPECT_EQ(run, 1000u);
  EXPECT_FALSE(Inner_Runs(Trace(Channel::D4, 10000)).empty());
  EXPECT_EQ(Trace(Channel::D1, 10000), Trace(Channel::D1, 10000, true));

  // Packed: eight logic samples a point, 62.5 ns apart.
  img = link_test::Oscillogram_Settings(0, 1250, 100);
  img.Set(Reg_Capture_En, 0x1D);
  Acquire(img);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), 1250);
  EXPECT_EQ(Acq_Frame_Info.Digital_Count(), 10000);
  EXPECT_EQ(Acq_Frame_Info.Digital_Period_Ps(), 62500);
  for (size_t run : Inner_Runs(Trace(Channel::D1, 10000))) EXPECT_EQ(run, 1000u);
  for (size_t run : Inner_Runs(Trace(Channel::D3, 10000))) EXPECT_EQ(run, 4000u);
  EXPECT_FALSE(Inner_Runs(Trace(Channel::D3, 10000)).empty());
  EXPECT_EQ(Trace_Buffers.Min(Channel::D1)[10000], No_Sample);
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[1250], No_Sample);
  EXPECT_EQ(Lost_Bytes, 0u);
}

TEST_F(Frame_Link, SerialBytesOnD1DecodeWithTheirFlags) {
  // 115200 baud, 8 data bits, even parity: "He" "l" with the parity bit wrong, "l!", and "o"
  // whose stop bit is low; then idle.
  Set_Option("KORVIX_SIM_D1_UART", "115200,8E1,48 65 6Cp 6C 21 6Fs");
  Connect();
  Register_Image img = link_test::Oscillogram_Settings(0, 10000, 100);  // 500 ns: 17 a bit
  img.Set(Reg_Capture_En, 0x05);
  Acquire(img);
  ASSERT_TRUE(Frames(2));
  std::array<Decoded_Byte, Decoded_Max> words;
  int32_t count = 0;
  Decode_RS232(Trace_Buffers.Min(Channel::D1), Trace_Buffers.Max(Channel::D1),
               Acq_Frame_Info.Digital_Count(), Acq_Frame_Info.Digital_Period_Ps(), 128, 128, false,
               false, 115200, 8, Parity_Even, 1, words, count);
  const std::vector<std::pair<uint32_t, uint32_t>> sent = {
      {0x48, 0}, {0x65, 0}, {0x6C, Decoded_Parity_Error}, {0x6C, 0}, {0x21, 0}, {0x6F, Decoded_Framing_Error}};
  // The record (5 ms) holds more than five repetitions (0.86 ms each); the first may be cut.
  int whole = 0;
  for (int32_t i = 0; i + 6 <= count; ++i) {
    bool match = true;
    for (size_t k = 0; k < sent.size(); ++k)
      match = match && words[i + k].Value == sent[k].first && words[i + k].Flags == sent[k].second;
    if (!match) continue;
    ++whole;
    // 11 bits of 8.68 us a word: 191 samples.
    EXPECT_NEAR(words[i + 1].Start - words[i].Start, 191, 1.5);
    i += 5;
  }
  EXPECT_GE(whole, 5);
}

// --- ring records and the recorder ---------------------------------------------------------------

// Roll mode: 1000 points of 70 us, a 7 Hz sine on A1. Every 50 ms the instrument sends its
// ring, about 714 points further on.
class Roll_Link : public Frame_Link {
 protected:
  void Start_Roll() {
    Set_Option("KORVIX_SIM_A1_HZ", "7");
    Connect();
    Register_Image img = link_test::Oscillogram_Settings(0, 1000, 14000);
    img.Set(Reg_Run_Control, 0x05);  // run, roll
    img.Set(Reg_Acq_Mode, 0x08);     // keep rolling
    Acquire(img);
  }
};

TEST_F(Roll_Link, RingRecordsShowTheSeamOrTheOldestFirst) {
  Start_Roll();
  // The first frames: the ring is filling, only up to its position.
  ASSERT_TRUE(Run_Until([] { return Acq_Frame_Info.Analog_Count() > 0; }, 400));
  ASSERT_LT(Acq_Frame_Info.Analog_Count(), 1000);
  const int32_t q = Acq_Frame_Info.Ring_Write_Pos();
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), q);
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[q], No_Sample);
  EXPECT_LE(Largest_Step(Trace(Channel::A1, q)), 256);

  // Filled: without scrolling, the newest points end at the ring position, the oldest follow.
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(Frames(1));
    const int32_t at = Acq_Frame_Info.Ring_Write_Pos();
    ASSERT_EQ(Acq_Frame_Info.Analog_Count(), 1000);
    const std::vector<int32_t> a1 = Trace(Channel::A1, 1000);
    EXPECT_LE(Largest_Step(a1, static_cast<size_t>(at)), 256) << "continuous but at the seam";
    std::vector<int32_t> oldest_first(a1.begin() + at, a1.end());
    oldest_first.insert(oldest_first.end(), a1.begin(), a1.begin() + at);
    EXPECT_LE(Largest_Step(oldest_first), 256);
  }

  // Scrolling: the same ring shown oldest first.
  Lenta_Mode = 1;
  Publish_Worker_Snapshot();
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(Acq_Frame_Info.Ring_Write_Pos(), 1000);
    EXPECT_LE(Largest_Step(Trace(Channel::A1, 1000)), 256);
  }
  EXPECT_EQ(Lost_Bytes, 0u);
}

TEST_F(Roll_Link, RecorderWritesTheRingsSamplesInOneUnbrokenStream) {
  Rec_File = std::tmpfile();
  ASSERT_NE(Rec_File, nullptr);
  Rec_Samples = 0;
  Rec_Active = 1;
  Start_Roll();
  ASSERT_TRUE(Frames(12));
  Scope_Thread_Execute();  // the redraw writes what the last frame staged
  const int64_t samples = Rec_Samples;
  // About 714 new samples a frame; the first frame only notes the ring position.
  EXPECT_GT(samples, 10 * 700);
  std::vector<int16_t> items(static_cast<size_t>(samples));
  std::rewind(Rec_File);
  ASSERT_EQ(std::fread(items.data(), 2, items.size(), Rec_File), items.size());
  // Codes minus 32768: a 7 Hz sine of 8192 codes, 2041 samples a period, in 256-code steps.
  int32_t largest = 0, lowest = 0, highest = 0;
  for (size_t i = 1; i < items.size(); ++i) {
    largest = std::max(largest, std::abs(items[i] - items[i - 1]));
    lowest = std::min<int32_t>(lowest, items[i]);
    highest = std::max<int32_t>(highest, items[i]);
  }
  EXPECT_LE(largest, 256);
  EXPECT_NEAR(highest, 8192, 256);
  EXPECT_NEAR(lowest, -8192, 256);
}

// --- analyser sweeps ------------------------------------------------------------------------------

// A sweep of 1000 points from 1 MHz over 9 MHz in high-resolution pairs, as the analysers set
// the instrument up; one point a millisecond, so the ring fills over 20 roll frames.
Register_Image Sweep_Settings() {
  Register_Image img = link_test::Oscillogram_Settings(0, 2000, 200000);
  img.Set(Reg_Pretrig_Count, 0);
  img.Set(Reg_Post_Trig_Count, 2000);
  img.Set(Reg_Capture_En, 0x0F);
  img.Set(Reg_Run_Control, 0x05);
  img.Set(Reg_Acq_Mode, 0x40);  // high resolution, one sweep
  img.Set(Reg_Timebase_Log2, 17);
  img.Set(Reg_Sampling, 0x04);
  img.Set(Reg_DDS_Start, std::llround(1e6 * Phase_Per_Hz_Test));
  img.Set(Reg_DDS_Step, std::llround(9e6 * Phase_Per_Hz_Test / 1000));  // per point
  img.Set(Reg_Ext_F_Mult, 1);
  img.Set(Reg_Gen_Ampl_mV, 2000);
  return img;
}

double Point_Hz(int i) { return 1e6 + i * 9e6 / 1000; }

// The sweep runs as a single shot: done when every point has come.
void Sweep(const Register_Image& img) {
  Gen_Freq = 1000000000;
  Gen_Sweep_Span = 9000000000;
  std::vector<int32_t> progress;  // Analog_Count of each frame of this sweep
  const uint32_t first = Acq_Frame_Info.Acq_Frame_Serial() + 1;
  Register_Image run = img;
  run.Set_Bit(Reg_Run_Control, 0, true);
  Device_Register_Image = run;
  Publish_Worker_Snapshot();
  Acq_Run = Acq_Single = 1;
  MFrm->SpeedButton_Sngl.Set_Down(true);
  Settings_Changed = 1;
  for (int i = 0; i < 2000 && Acq_Single; ++i) {
    Scope_Thread_Execute();
    if (Acq_Frame_Info.Acq_Frame_Serial() >= first &&
        (progress.empty() || progress.back() != Acq_Frame_Info.Analog_Count()))
      progress.push_back(Acq_Frame_Info.Analog_Count());
  }
  ASSERT_EQ(Acq_Single, 0) << "the sweep completes";
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), 1000);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 1000);
  EXPECT_GT(progress.size(), 5u) << "points come as the ring fills";
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(Frame_Link, NetworkAnalyserSweepOfALowPassWithAndWithoutItsReference) {
  Set_Option("KORVIX_SIM_ANALYSER", "lowpass,2e6");
  Connect();
  Sweep(Sweep_Settings());
  EXPECT_EQ(Acq_Frame_Info.Analyser_Kind(), 1);
  EXPECT_EQ(Acq_Frame_Info.Data_Channel_Mask(), 0);
  EXPECT_EQ(Acq_Frame_Info.A1_Spread(), -1);
  for (int i = 0; i < 1000; ++i) {
    const std::complex<double> h = 0.5 / std::complex<double>(1, Point_Hz(i) / 2e6);
    ASSERT_NEAR(Analyser_Re[i], h.real(), 3e-6) << i;
    ASSERT_NEAR(Analyser_Im[i], h.imag(), 3e-6) << i;
  }

  // A reference taken of the same low-pass turns the next sweep into 1 at every point.
  {
    std::lock_guard lock(Snapshot_Mutex);
    Na_Clbr_Header.Word = {1000, 1000000, 9000000};
    for (int i = 0; i < 1000; ++i)
      Na_Clbr_Data[i] = Complex{1, 0} / Complex{Analyser_Re[i], Analyser_Im[i]};
  }
  NA_Use_Clbr = 1;
  Sweep(Sweep_Settings());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_NEAR(Analyser_Re[i], 1, 1e-9) << i;
    ASSERT_NEAR(Analyser_Im[i], 0, 1e-9) << i;
  }
  EXPECT_EQ(Lost_Bytes, 0u);
}

TEST_F(Frame_Link, AntennaAnalyserSweepOfAResistorInSeriesWithACapacitor) {
  Set_Option("KORVIX_SIM_ANALYSER", "load,100,1e-9");
  Connect();
  MFrm->Menu_AA.Set_Checked(true);
  Sweep(Sweep_Settings());
  EXPECT_EQ(Acq_Frame_Info.Analyser_Kind(), 2);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Gen_Ampl(), 2000);
  for (int i = 0; i < 1000; ++i) {
    const std::complex<double> z = 100.0 + 1.0 / std::complex<double>(0, 2 * Pi * Point_Hz(i) * 1e-9);
    const std::complex<double> gamma = (z - 50.0) / (z + 50.0);
    ASSERT_NEAR(Analyser_Re[i], gamma.real(), 4e-5) << i;
    ASSERT_NEAR(Analyser_Im[i], gamma.imag(), 4e-5) << i;
  }
}

// The simulator's known loads, one connection each (its options are read when it is opened).
struct Known_Load {
  const char* load;
  std::complex<double> (*gamma)(double f);
};
class Known_Loads : public Frame_Link, public testing::WithParamInterface<Known_Load> {};

TEST_P(Known_Loads, AntennaAnalyserSweepReadsTheLoad) {
  Set_Option("KORVIX_SIM_ANALYSER", GetParam().load);
  Connect();
  MFrm->Menu_AA.Set_Checked(true);
  Sweep(Sweep_Settings());
  for (int i = 0; i < 1000; ++i) {
    const std::complex<double> g = GetParam().gamma(Point_Hz(i));
    ASSERT_NEAR(Analyser_Re[i], g.real(), 4e-5) << i;
    ASSERT_NEAR(Analyser_Im[i], g.imag(), 4e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, Known_Loads,
    testing::Values(Known_Load{"open", [](double) { return std::complex<double>(1, 0); }},
                    Known_Load{"short", [](double) { return std::complex<double>(-1, 0); }},
                    Known_Load{"load,50", [](double) { return std::complex<double>(0, 0); }},
                    Known_Load{"rlc,10,1e-6,1e-9", [](double f) {  // resonance at 5.03 MHz
                                 const std::complex<double> z(10, 2 * Pi * f * 1e-6 - 1 / (2 * Pi * f * 1e-9));
                                 return (z - 50.0) / (z + 50.0);
                               }}));

// --- multi-rate frames ------------------------------------------------------------------------------

// Four records of 10000 samples at the four rates, A1 only, triggered on its rising pass.
Register_Image Multi_Rate_Settings_Image() {
  Register_Image img = link_test::Oscillogram_Settings(0, 10000, 1);
  img.Set(Reg_Capture_En, 0x21);
  img.Set(Reg_Sampling, 0x02);
  img.Set(Reg_Trig_Flags, 0x80);
  img.Set(Reg_A1_Trig_Low, 112);
  img.Set(Reg_A1_Trig_High, 144);
  img.Set(Reg_Acq_Mode, 0x20);  // auto trigger
  return img;
}

// The bin of the strongest line of the thread's spectrum, bin 0 excluded.
int Peak_Bin(int bins) {
  return static_cast<int>(std::max_element(Thread_Spectrum.begin() + 1, Thread_Spectrum.begin() + bins) -
                          Thread_Spectrum.begin());
}

TEST_F(Frame_Link, ToneAbove3MHzIsReconstructedAtItsFrequency) {
  constexpr double F = 12.345e6;
  Set_Option("KORVIX_SIM_A1_HZ", "12.345e6");
  Connect();
  Time_Per_Div = 20;  // 0.4 ns a point
  Trig_Pre = 2;
  MFrm->Menu_FFT_A1.Set_Checked(true);
  Acquire(Multi_Rate_Settings_Image());
  ASSERT_TRUE(Frames(2));
  const Frame_Record& r = Acq_Frame_Info;
  EXPECT_EQ(r.Recon_State(), 2);
  EXPECT_NEAR(r.Recon_Freq_Hz(), F, F * 5e-4);
  EXPECT_GE(r.Recon_Matches(), 3);
  EXPECT_EQ(r.Thread_FFT_Channel(), 1);
  EXPECT_EQ(r.FFT_Points(), 10 * 8192);
  EXPECT_EQ(r.FFT_Peak_Valid_A1(), 1);
  EXPECT_EQ(r.Sample_Period_Ps(), 400);
  EXPECT_EQ(r.Trig_Index(), 100);
  EXPECT_EQ(r.Acq_Frame_Points(), 10000);
  EXPECT_EQ(r.Trig_Source_Used(), 1) << "the reconstruction found the trigger crossing";
  // The spectrum's line at 12.345 MHz: bin f x 8192 / 200 MHz.
  EXPECT_NEAR(Peak_Bin(5 * 8192), F * 8192 / 200e6, 1.5);
  // The resampled record: 12.345 MHz at 0.4 ns a point is 49.4 periods in 10000 points, and it
  // rises through the trigger level at the trigger index.
  const std::vector<int32_t> a1 = Trace(Channel::A1, 10000);
  EXPECT_NEAR(Rising(a1, 32768), 49.4, 1);
  EXPECT_LT(a1[99], 144 * 256 + 256);
  EXPECT_GE(a1[101], 144 * 256 - 256);
  EXPECT_NEAR(r.A1_Spread(), 16384, 1024);
}

TEST_F(Frame_Link, ToneBelow3MHzKeepsTheRawRecordsAndStillGivesTheSpectrum) {
  constexpr double F = 1.234e6;
  Set_Option("KORVIX_SIM_A1_HZ", "1.234e6");
  Connect();
  Time_Per_Div = 20;
  Acquire(Multi_Rate_Settings_Image());
  ASSERT_TRUE(Frames(2));
  const Frame_Record& r = Acq_Frame_Info;
  EXPECT_EQ(r.Recon_State(), 1);
  EXPECT_EQ(r.Sample_Period_Ps(), 5000);
  EXPECT_EQ(r.Trig_Index(), 1000);
  EXPECT_EQ(r.Thread_FFT_Channel(), 1) << "chosen as the trigger source";
  EXPECT_NEAR(Peak_Bin(5 * 8192), F * 8192 / 200e6, 1.5);
  // The first record at 5 ns a sample: 1.234 MHz is 61.7 periods in 10000 samples.
  EXPECT_NEAR(Rising(Trace(Channel::A1, 10000), 32768), 61.7, 1);
}

// --- damaged frames ---------------------------------------------------------------------------------

TEST_F(Frame_Link, FramesThatDisagreeWithThemselvesAreLostAndNeverShown) {
  // Every third frame carries a trailer that does not fit it (at random: write pointer, ring
  // position, record length or channel mask), with a good CRC and the current sequence.
  Set_Option("KORVIX_SIM_GARBLE", "3");
  Set_Option("KORVIX_SIM_ROTATE", "1");
  Connect();
  Acquire(link_test::Oscillogram_Settings(0, 1000, 2000));  // 10 periods
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 40; }, 2000));
  const uint32_t wire = 25 + 1 + 1000 + Trailer_Size + 2;
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_EQ(Lost_Bytes % wire, 0u);
  const uint32_t lost = Lost_Bytes / wire, good = Frames_Good;
  EXPECT_NEAR(lost, (good + lost) / 3.0, 1.0);
  // What is shown is a good frame.
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), 1000);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 1000);
  EXPECT_NEAR(Acq_Frame_Info.A1_Spread(), 16384, 256);
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[1000], No_Sample);
}

// --- the real worker thread -------------------------------------------------------------------------

// The worker processes multi-rate frames on its own thread and lets the GUI thread draw between
// the transforms; the GUI thread publishes new settings meanwhile.
TEST_F(Frame_Link, WorkerThreadReconstructsWhileTheGuiDrawsAndPublishes) {
  Test_Dispatcher dispatcher;
  Install_Gui_Dispatcher(&dispatcher);
  Set_Option("KORVIX_SIM_A1_HZ", "12.345e6");
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  ASSERT_TRUE(dispatcher.Pump_Until([] { return Settings_Acked == 1; }));
  {
    // The GUI thread's side: settings, then the image, published as the program does.
    Time_Per_Div = 20;
    Trig_Pre = 2;
    A1_Probe_Factor = 1;
    Register_Image img = Multi_Rate_Settings_Image();
    img.Set_Bit(Reg_Run_Control, 0, true);
    Device_Register_Image = img;
    Publish_Worker_Snapshot();
    Acq_Run = 1;
    Settings_Changed = 1;
    Wake_Event_Set(Thread_Wake_Event);
  }
  ASSERT_TRUE(dispatcher.Pump_Until([] { return Frames_Drawn >= 3; }));
  for (int i = 0; i < 20; ++i) {
    Lenta_Mode = static_cast<uint8_t>(i & 1);
    Publish_Worker_Snapshot();
    Redraw_Req = 1;
    dispatcher.Pump();
  }
  ASSERT_TRUE(dispatcher.Pump_Until([] { return Frames_Drawn >= 6; }));
  Scope_Thread.Pause_Worker();
  EXPECT_EQ(Acq_Frame_Info.Recon_State(), 2);
  EXPECT_NEAR(Acq_Frame_Info.Recon_Freq_Hz(), 12.345e6, 12.345e6 * 5e-4);
  Scope_Thread.Resume_Worker();
  Scope_Thread.Stop();
  Install_Gui_Dispatcher(nullptr);
}

}  // namespace
