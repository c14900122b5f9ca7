// Frame processing on hand-made frames: the unwrap of the instrument's ring, the channel split,
// scales, peak detection and high resolution, ring records, recorder staging, statistics,
// trigger fields, the sub-sample trigger position, and frames whose trailer does not agree with
// what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"
#include "acquisition/multirate.h"
#include "acquisition/process_frame.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/worker_snapshot.h"
#include "files/recorder.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

namespace {

// A data frame as Process_Frame receives it.
struct Frame {
  std::array<uint8_t, Trailer_Size> t{};
  std::vector<uint8_t> analog, digital;

  Frame(uint16_t pre, uint16_t post, uint8_t mask) {
    Put_U16(&t[9], pre);
    Put_U16(&t[11], post);
    Put_U32(&t[5], 1);  // 5 ns a sample
    t[trailer::Channel_Mask] = mask;
    t[38] = t[39] = 14;  // 1 V/div
    Put_U16(&t[trailer::Ring_Write], pre);  // time order
  }
  int N() const { return Get_U16(&t[9]) + Get_U16(&t[11]); }
  void Write_Pointer(uint16_t w) { Put_U16(&t[trailer::Ring_Write], w); }
  void Ring(uint16_t q, uint8_t status) {
    t[33] |= 0x04;
    t[trailer::Status] = status;
    Put_U16(&t[trailer::Ring_Position], q);
  }
  // A1 only: the analog stream of a record given in time order, starting at the write pointer.
  void A1_Record(const std::vector<uint8_t>& time_order) {
    const int n = N();
    const int start = ((Get_U16(&t[9]) - Get_U16(&t[trailer::Ring_Write])) % n + n) % n;
    analog.resize(time_order.size());
    for (int s = 0; s < n; ++s) analog[s] = time_order[(start + s) % n];
  }
  bool Process(const Worker_Snapshot& snap) const {
    return Process_Frame(snap, analog.data(), analog.size(), digital.data(), digital.size(), t.data());
  }
};

std::vector<int32_t> Trace(Channel ch, int from, int count, bool max = false) {
  const auto tr = max ? Trace_Buffers.Max(ch) : Trace_Buffers.Min(ch);
  return {tr.begin() + from, tr.begin() + from + count};
}

std::vector<int32_t> Codes(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> v;
  for (uint8_t b : bytes) v.push_back(b << 8);
  return v;
}

std::vector<uint8_t> Ramp(int n, int first = 1) {
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

class Process_Frame_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    FPGA_DT = 33;
    // No window here: nothing may ask the multi-rate stage for a redraw.
    Redraw_Req = 0;
    Overlay_Req = 0;
    Rec_Active = 0;
    Frame(0, 0, 0).Process(snap_);  // recording off: the recorder forgets its ring position
    Rec_Count = 0;
    Trace_Buffers.Clear();
    Acq_Frame_Info.Clear();
  }
  Worker_Snapshot snap_;
};

// --- frames that do not agree with themselves -----------------------------------------------

TEST_F(Process_Frame_Test, InconsistentFramesAreDroppedAndChangeNothing) {
  struct Case {
    const char* what;
    uint16_t pre, post;
    uint8_t mask;
    uint16_t w, q;
    uint8_t status, ring;  // trailer byte 0, trailer byte 33
    size_t analog, digital;
    bool ok;
  };
  const Case cases[] = {
      {"A1 alone", 10, 90, 0x01, 10, 0, 0, 0, 100, 0, true},
      {"A1 and A2", 10, 90, 0x03, 10, 0, 0, 0, 200, 0, true},
      {"one logic group interleaved", 0, 100, 0x05, 0, 0, 0, 0, 125, 0, true},
      {"both groups interleaved", 0, 100, 0x0D, 0, 0, 0, 0, 150, 0, true},
      {"both groups packed", 0, 100, 0x1D, 0, 0, 0, 0, 100, 400, true},
      {"multi-rate", 0, 100, 0x21, 0, 0, 0, 0, 400, 0, true},
      {"multi-rate with logic, N not a multiple of 4", 0, 101, 0x25, 0, 0, 0, 0, 4 * 101 + 101, 0, true},
      {"nothing at all", 0, 0, 0x01, 0, 0, 0, 0, 0, 0, true},
      {"analog part short", 10, 90, 0x01, 10, 0, 0, 0, 99, 0, false},
      {"analog part long", 10, 90, 0x01, 10, 0, 0, 0, 101, 0, false},
      {"digital part where none belongs", 10, 90, 0x01, 10, 0, 0, 0, 100, 1, false},
      {"packed part short", 0, 100, 0x1D, 0, 0, 0, 0, 100, 399, false},
      {"write pointer at the record's end", 10, 90, 0x01, 100, 0, 0, 0, 100, 0, false},
      {"ring position beyond a ring record", 0, 100, 0x01, 0, 100, 0x01, 0x04, 100, 0, false},
      {"ring position beyond, data valid to it", 0, 100, 0x01, 0, 100, 0x01, 0, 100, 0, false},
      {"ring position unused", 0, 100, 0x01, 0, 5000, 0x00, 0, 100, 0, true},
      {"record beyond the sample arrays", 0, 40001, 0x00, 0, 0, 0, 0, 0, 0, false},
      {"packed record beyond the sample arrays", 0, 20001, 0x10, 0, 0, 0, 0, 0, 0, false},
      {"longest packed record", 0, 20000, 0x10, 0, 0, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f(c.pre, c.post, c.mask);
    f.Write_Pointer(c.w);
    Put_U16(&f.t[trailer::Ring_Position], c.q);
    f.t[trailer::Status] = c.status;
    f.t[33] = c.ring;
    f.analog.assign(c.analog, 0x80);
    f.digital.assign(c.digital, 0x55);
    EXPECT_EQ(Frame_Is_Consistent(f.t.data(), c.analog, c.digital), c.ok);

    Acq_Frame_Info.Clear();
    Acq_Frame_Info.Set_Acq_Frame_Serial(7);
    Trace_Buffers.Clear();
    EXPECT_EQ(f.Process(snap_), c.ok);
    if (!c.ok) {
      EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Serial(), 7u);
      EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[0], No_Sample);
    }
  }
}

// Any trailer and any lengths: a frame is either refused or processed within the arrays (the
// sanitizers watch every access), and a processed frame's counts stay inside the traces.
TEST_F(Process_Frame_Test, RandomFramesNeverReachBeyondTheArrays) {
  std::mt19937 rng(20240611);
  std::vector<uint8_t> analog(200000), digital(10000);
  for (auto& b : analog) b = static_cast<uint8_t>(rng());
  for (auto& b : digital) b = static_cast<uint8_t>(rng());
  snap_.frame.Lenta_Mode = true;
  snap_.frame.Menu_AA = true;
  snap_.regs.Set(Reg_Gen_Ampl_mV, 1000);
  int processed = 0;
  for (int round = 0; round < 400; ++round) {
    std::array<uint8_t, Trailer_Size> t;
    for (auto& b : t) b = static_cast<uint8_t>(rng());
    // Half the rounds get a plausible length so that most of those are processed.
    const uint16_t n = static_cast<uint16_t>(round % 2 ? rng() % 3000 : rng());
    const uint16_t pre = static_cast<uint16_t>(n ? rng() % (n + 1) : 0);
    Put_U16(&t[9], pre);
    Put_U16(&t[11], static_cast<uint16_t>(n - pre));
    t[32] &= 0x3F;
    if (n) {
      Put_U16(&t[trailer::Ring_Write], static_cast<uint16_t>(rng() % n));
      Put_U16(&t[trailer::Ring_Position], static_cast<uint16_t>(rng() % n));
    }
    t[trailer::Sequence] = 0;
    size_t a = rng() % analog.size(), d = rng() % 64;
    if (round % 2) {
      const bool packed = t[32] & 0x10;
      const size_t steps = t[32] & 0x20 ? 4u * n : n;
      const int logic = packed ? 0 : 2 * !!(t[32] & 4) + 2 * !!(t[32] & 8);
      a = steps * (!!(t[32] & 1) + !!(t[32] & 2)) + steps * logic / 8;
      d = packed ? size_t{n} * 2 * (!!(t[32] & 4) + !!(t[32] & 8)) : 0;
      if (a > analog.size() || d > digital.size()) continue;
    }
    if (Process_Frame(snap_, analog.data(), a, digital.data(), d, t.data())) {
      ++processed;
      EXPECT_GE(Acq_Frame_Info.Analog_Count(), 0);
      EXPECT_LE(Acq_Frame_Info.Analog_Count(), Trace_Set::Length);
      EXPECT_LE(Acq_Frame_Info.Acq_Frame_Points(), Trace_Set::Length);
    }
  }
  EXPECT_GT(processed, 100);
}

// --- unwrap and channel split ---------------------------------------------------------------

TEST_F(Process_Frame_Test, TheStreamStartsAtTheWritePointerAndWrapsAtTheRecordEnd) {
  struct Case {
    uint16_t pre, post, w;
  };
  // start = pre - w: 0 (arrival order), positive, negative (plus N), and pre = N (start N is 0).
  for (const Case c : {Case{3, 7, 3}, Case{5, 5, 2}, Case{1, 9, 7}, Case{10, 0, 0}, Case{0, 10, 9}}) {
    SCOPED_TRACE(testing::Message() << "pre " << c.pre << " w " << c.w);
    Frame f(c.pre, c.post, 0x01);
    f.Write_Pointer(c.w);
    const std::vector<uint8_t> record = Ramp(10, 100);
    f.A1_Record(record);
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Trace(Channel::A1, 0, 10), Codes(record));
    EXPECT_EQ(Trace(Channel::A1, 0, 10, true), Codes(record));
    EXPECT_EQ(Acq_Frame_Info.Trig_Index(), c.pre);
    // Absent channels have no samples; nothing lies beyond the record.
    EXPECT_EQ(Trace(Channel::A2, 0, 10), std::vector<int32_t>(10, No_Sample));
    EXPECT_EQ(Trace(Channel::D1, 0, 10), std::vector<int32_t>(10, No_Sample));
    EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[10], No_Sample);
  }
}

TEST_F(Process_Frame_Test, InterleavedLogicBytesFollowEveryFourthStepWithOneGroup) {
  Frame f(0, 8, 0x05);  // A1 and D1/D2
  // Four A1 bytes, then D1, D2 of those four points (bit 0 D1@0, bit 1 D2@0, bit 2 D1@1, ...).
  f.analog = {10, 11, 12, 13, 0b10'01'10'01, 14, 15, 16, 17, 0b00'11'11'00};
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Trace(Channel::A1, 0, 8), Codes({10, 11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(Trace(Channel::D1, 0, 8), (std::vector<int32_t>{256, 0, 256, 0, 0, 256, 256, 0}));
  EXPECT_EQ(Trace(Channel::D2, 0, 8), (std::vector<int32_t>{0, 256, 0, 256, 0, 256, 256, 0}));
  EXPECT_EQ(Trace(Channel::D3, 0, 8), std::vector<int32_t>(8, No_Sample));
  EXPECT_EQ(Acq_Frame_Info.Digital_Count(), 8);
  EXPECT_EQ(Acq_Frame_Info.Data_Channel_Mask(), 1 | 4 | 8);
}

TEST_F(Process_Frame_Test, InterleavedLogicOfARotatedRingFollowsEachChannelsOwnWalk) {
  // Both groups, no analog channel: a byte after every second step, bits D1, D2, D3, D4 of the
  // first position, then of the second. The ring starts at position 2 of 4.
  Frame f(2, 2, 0x0C);
  f.Write_Pointer(0);
  f.analog = {0b0001'0001, 0b1000'0100};  // positions 2, 3; then 0, 1
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Trace(Channel::D1, 0, 4), (std::vector<int32_t>{0, 0, 256, 256}));
  EXPECT_EQ(Trace(Channel::D3, 0, 4), (std::vector<int32_t>{256, 0, 0, 0}));
  EXPECT_EQ(Trace(Channel::D4, 0, 4), (std::vector<int32_t>{0, 256, 0, 0}));
  EXPECT_EQ(Trace(Channel::A1, 0, 4), std::vector<int32_t>(4, No_Sample));
}

TEST_F(Process_Frame_Test, PackedLogicGivesEightSamplesAPoint) {
  Frame f(0, 3, 0x15);  // A1, D1/D2 packed
  Put_U32(&f.t[5], 8);   // 40 ns a point, 5 ns a logic sample
  f.analog = {1, 2, 3};
  f.digital = {0x0F, 0xF0, 0x01, 0x80, 0xFF, 0x00};  // per point: D1, D2
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), 3);
  EXPECT_EQ(Acq_Frame_Info.Digital_Count(), 24);
  EXPECT_EQ(Acq_Frame_Info.Sample_Period_Ps(), 40000);
  EXPECT_EQ(Acq_Frame_Info.Digital_Period_Ps(), 5000);
  std::vector<int32_t> d1, d2;
  for (uint8_t b : {0x0F, 0x01, 0xFF})
    for (int j = 0; j < 8; ++j) d1.push_back((b >> j & 1) * 256);
  for (uint8_t b : {0xF0, 0x80, 0x00})
    for (int j = 0; j < 8; ++j) d2.push_back((b >> j & 1) * 256);
  EXPECT_EQ(Trace(Channel::D1, 0, 24), d1);
  EXPECT_EQ(Trace(Channel::D2, 0, 24), d2);
  EXPECT_EQ(Trace(Channel::D3, 0, 24), std::vector<int32_t>(24, No_Sample));
  EXPECT_EQ(Trace_Buffers.Min(Channel::D1)[24], No_Sample);
  EXPECT_EQ(Trace(Channel::A1, 0, 4), (std::vector<int32_t>{256, 512, 768, No_Sample}));
}

// --- scales -----------------------------------------------------------------------------------

TEST_F(Process_Frame_Test, RangeDividerAndProbeGiveTheScale) {
  struct Case {
    uint8_t range, divider;
    double probe;
    uint16_t fpga_type;
    int32_t scale, micro;
  };
  const Case cases[] = {
      {3, 15, 1, 33, 1000, 0},           // 20 mV / 20
      {15, 0, 10, 33, 20000000, 0},      // 2 V x 10
      {14, 9, 1, 33, 500000, 0},         // 1 V / 2
      {2, 12, 0.1, 33, 200, 0},          // 10 mV / 5 x 0.1
      {7, 13, 1.0 / 3, 33, 3333, 333333},  // fraction kept in millionths
      {15, 0, 1, 53, 100000, 0},         // the mini analyser's A1 is fixed
      {0xF3, 0xF0, 1, 33, 20000, 0},     // only the low nibbles count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.range) << "/" << int(c.divider) << " x " << c.probe);
    FPGA_DT = c.fpga_type;
    snap_.frame.A1_Probe_Factor = c.probe;
    Frame f(0, 4, 0x01);
    f.t[38] = c.range;
    f.t[64] = c.divider;
    f.t[39] = 15;  // A2 keeps its own range, whatever the device type
    f.analog.assign(4, 0x80);
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Acq_Frame_Info.A1_Scale(), c.scale);
    EXPECT_EQ(Acq_Frame_Info.A1_Scale_Micro(), c.micro);
    EXPECT_EQ(Acq_Frame_Info.A2_Scale(), 2000000);
  }
}

// --- pairs ------------------------------------------------------------------------------------

TEST_F(Process_Frame_Test, PeakDetectionPairsMinimumAndMaximum) {
  Frame f(4, 4, 0x05);  // A1 and D1/D2
  f.t[1] = 0x80;
  Put_U32(&f.t[5], 4);
  // A1: (min, max) pairs; D1 low-high in every pair, D2 high throughout.
  f.analog = {10, 20, 11, 21, 0b1110'1110, 12, 22, 13, 23, 0b1110'1110};
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.Peak_Det_Frame(), 1);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 4);
  EXPECT_EQ(Acq_Frame_Info.Trig_Index(), 2);
  EXPECT_EQ(Acq_Frame_Info.Analog_Count(), 4);
  EXPECT_EQ(Trace(Channel::A1, 0, 5), (std::vector<int32_t>{10 << 8, 11 << 8, 12 << 8, 13 << 8, No_Sample}));
  EXPECT_EQ(Trace(Channel::A1, 0, 4, true), Codes({20, 21, 22, 23}));
  EXPECT_EQ(Trace(Channel::D1, 0, 4), std::vector<int32_t>(4, 0));
  EXPECT_EQ(Trace(Channel::D1, 0, 4, true), std::vector<int32_t>(4, 256));
  EXPECT_EQ(Trace(Channel::D2, 0, 4, true), std::vector<int32_t>(4, 256));
}

TEST_F(Process_Frame_Test, HighResolutionCombinesHighAndLowBytes) {
  Frame f(0, 6, 0x03);
  f.t[1] = 0x40;
  f.t[21] = 3;
  Put_U32(&f.t[5], 8);
  f.analog = {0x80, 0x10, 0x12, 0x20, 0x81, 0x11, 0x34, 0x21, 0x82, 0x12, 0x56, 0x22};
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.HR_Factor(), 8);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 3);
  EXPECT_EQ(Trace(Channel::A1, 0, 3), (std::vector<int32_t>{0x8012, 0x8134, 0x8256}));
  EXPECT_EQ(Trace(Channel::A1, 0, 3, true), (std::vector<int32_t>{0x8012, 0x8134, 0x8256}));
  EXPECT_EQ(Trace(Channel::A2, 0, 3), (std::vector<int32_t>{0x1020, 0x1121, 0x1222}));

  // An absent channel stays without samples, and an exponent beyond 30 does not overflow.
  Frame g(0, 4, 0x02);
  g.t[1] = 0x40;
  g.t[21] = 200;
  g.analog = {1, 2, 3, 4};
  ASSERT_TRUE(g.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.HR_Factor(), 1 << 30);
  EXPECT_EQ(Trace(Channel::A1, 0, 2), std::vector<int32_t>(2, No_Sample));
  EXPECT_EQ(Trace(Channel::A2, 0, 2), (std::vector<int32_t>{0x0102, 0x0304}));

  // The high-resolution bit with exponent 0 is no high resolution: one sample a point.
  Frame h(0, 2, 0x01);
  h.t[1] = 0x40;
  h.analog = {5, 6};
  ASSERT_TRUE(h.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.HR_Factor(), 1);
  EXPECT_EQ(Trace(Channel::A1, 0, 2), Codes({5, 6}));
}

// --- ring records -----------------------------------------------------------------------------

TEST_F(Process_Frame_Test, RingRecordShowsWhatTheRingHolds) {
  struct Case {
    uint8_t status;  // bit 0 valid to q, bit 1 filled
    bool lenta;
    int32_t count, write_pos;
    std::vector<uint8_t> shown;  // the first points of A1
  };
  // Ring of 8 with q = 3: positions 0..2 are the newest samples, 3..7 the oldest.
  const std::vector<uint8_t> ring = {6, 7, 8, 1, 2, 3, 4, 5};
  const Case cases[] = {
      {0x00, false, 0, 0, {}},
      {0x01, false, 3, 3, {6, 7, 8}},
      {0x02, false, 8, 8, ring},
      {0x03, false, 8, 3, ring},
      {0x03, true, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // oldest first
      {0x01, true, 3, 3, {6, 7, 8}},                 // not filled: nothing to turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << int(c.status) << " lenta " << c.lenta);
    snap_.frame.Lenta_Mode = c.lenta;
    Frame f(0, 8, 0x01);
    f.Ring(3, c.status);
    f.analog = ring;
    Trace_Buffers.Clear();
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Acq_Frame_Info.Ring_Record(), 1);
    EXPECT_EQ(Acq_Frame_Info.Analog_Count(), c.count);
    EXPECT_EQ(Acq_Frame_Info.Digital_Count(), c.count);
    EXPECT_EQ(Acq_Frame_Info.Ring_Write_Pos(), c.write_pos);
    EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 8);
    std::vector<int32_t> expected = Codes(c.shown);
    expected.resize(8, No_Sample);
    EXPECT_EQ(Trace(Channel::A1, 0, 8), expected);
  }
}

TEST_F(Process_Frame_Test, TurnedRingWithPairsCountsPositionsInPoints) {
  // Peak detection: ring of 8 raw samples (4 points), q = 6 raw = point 3.
  snap_.frame.Lenta_Mode = true;
  Frame f(0, 8, 0x01);
  f.t[1] = 0x80;
  Put_U32(&f.t[5], 2);
  f.Ring(6, 0x03);
  f.analog = {40, 41, 50, 51, 60, 61, 10, 11};
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 4);
  EXPECT_EQ(Trace(Channel::A1, 0, 4), Codes({10, 40, 50, 60}));
  EXPECT_EQ(Trace(Channel::A1, 0, 4, true), Codes({11, 41, 51, 61}));
}

// Packed logic gives eight outputs a point: a turned ring longer than the traces keeps the
// oldest outputs that fit, each in its place (a ring of 6000 points has 48000 outputs).
TEST_F(Process_Frame_Test, TurnedPackedRingLongerThanTheTracesStaysInsideThem) {
  constexpr uint16_t n = 6000, q = 100;
  std::mt19937 rng(7);
  const auto make = [&] {
    Frame f(0, n, 0x15);  // A1, D1/D2 packed
    f.Ring(q, 0x03);
    f.analog.assign(n, 0x80);
    f.digital.resize(size_t{n} * 2);
    for (auto& b : f.digital) b = static_cast<uint8_t>(rng());
    return f;
  };
  const Frame f = make();
  snap_.frame.Lenta_Mode = false;
  ASSERT_TRUE(f.Process(snap_));
  const Trace_Set in_order = Trace_Buffers;
  constexpr int32_t Stale = 0x5A5A5A;  // what the previous frame left
  for (int k = 0; k < Trace_Set::Array_Count; ++k) std::ranges::fill(Trace_Buffers.Array(k), Stale);
  snap_.frame.Lenta_Mode = true;
  ASSERT_TRUE(f.Process(snap_));
  for (int k = 4; k < Trace_Set::Array_Count; ++k) {  // D1 to D4, minimum and maximum
    SCOPED_TRACE(testing::Message() << "array " << k);
    const auto turned = Trace_Buffers.Array(k);
    const auto plain = in_order.Array(k);
    for (int t = 0; t + 8 * q < Trace_Set::Length; ++t)
      ASSERT_EQ(turned[t], plain[t + 8 * q]) << "output " << t;
    EXPECT_EQ(std::count(turned.begin(), turned.end(), Stale), 0) << "every output is this frame's";
    if (k >= 8) {
      EXPECT_EQ(std::count(turned.begin(), turned.end(), No_Sample), Trace_Set::Length);
    }
  }
}

// --- recorder staging -------------------------------------------------------------------------

class Recorder_Staging : public Process_Frame_Test {
 protected:
  // A ring of 8 A1 samples 0x80 + index, valid up to q.
  void Frame_To(uint16_t q, bool high_res = false) {
    Frame f(0, 8, 0x01);
    if (high_res) f.t[1] = 0x40, f.t[21] = 1;
    Put_U32(&f.t[5], 2);
    f.Ring(q, 0x03);
    f.analog = Ramp(8, 0x80);
    ASSERT_TRUE(f.Process(snap_));
  }
  std::vector<int16_t> Staged() const { return {Rec_Buffer, Rec_Buffer + Rec_Count.load()}; }
};

TEST_F(Recorder_Staging, AppendsTheNewRingSamplesAsSignedWords) {
  Rec_Active = 1;
  Frame_To(5);  // the first frame only notes where the ring stands
  EXPECT_TRUE(Staged().empty());
  Frame_To(7);
  // codes 0x8500, 0x8600 with the top bit inverted
  EXPECT_EQ(Staged(), (std::vector<int16_t>{0x0500, 0x0600}));
  Frame_To(2);  // wraps at the ring's end
  EXPECT_EQ(Staged(), (std::vector<int16_t>{0x0500, 0x0600, 0x0700, 0x0000, 0x0100}));

  // Recording off: the staging empties and the position is forgotten.
  Rec_Active = 0;
  Frame_To(3);
  EXPECT_EQ(Rec_Count, 0);
  Rec_Active = 1;
  Frame_To(4);
  EXPECT_EQ(Rec_Count, 0);
}

TEST_F(Recorder_Staging, HighResolutionTakesOneWordAPairAndStopsAtTheRingPosition) {
  Rec_Active = 1;
  Frame_To(2, true);
  Frame_To(6, true);
  // pairs (0x82, 0x83), (0x84, 0x85): high byte's code with the top bit inverted plus the low byte
  EXPECT_EQ(Staged(), (std::vector<int16_t>{0x0283, 0x0485}));
  // An odd distance ends at the ring position instead of running on round the ring.
  Frame_To(1, true);
  EXPECT_EQ(Staged(), (std::vector<int16_t>{0x0283, 0x0485, 0x0687, 0x0081}));
}

TEST_F(Recorder_Staging, AFullBufferKeepsItsOrderTakesNoMoreAndMarksTheLoss) {
  Rec_Active = 1;
  Rec_Count = Rec_Buffer_Size - 1;
  Rec_Buffer[Rec_Buffer_Size - 2] = 1234;
  Frame_To(1);
  EXPECT_EQ(Rec_Lost, 0);
  Frame_To(5);
  EXPECT_EQ(Rec_Count, Rec_Buffer_Size);
  EXPECT_EQ(Rec_Buffer[Rec_Buffer_Size - 2], 1234);
  EXPECT_EQ(Rec_Buffer[Rec_Buffer_Size - 1], 0x0100);
  EXPECT_EQ(Rec_Lost, 1) << "the samples that found no room are not dropped without a word";
}

// --- statistics and trigger fields --------------------------------------------------------------

TEST_F(Process_Frame_Test, StatisticsOfTheAnalogTraces) {
  snap_.frame.A1_Zero = 30000;
  snap_.frame.A2_Zero = 31000;
  Frame f(0, 4, 0x01);
  f.analog = {0x80, 0x90, 0x70, 0x80};
  ASSERT_TRUE(f.Process(snap_));
  const double codes[] = {0x8000, 0x9000, 0x7000, 0x8000};
  double sum = 0, sq = 0;
  for (double c : codes) sum += c, sq += c * c;
  EXPECT_EQ(Acq_Frame_Info.A1_Code_Sum(), sum);
  EXPECT_EQ(Acq_Frame_Info.A1_Code_Sum_Sq(), sq);
  EXPECT_EQ(Acq_Frame_Info.A1_Spread(), 0x2000);
  EXPECT_EQ(Acq_Frame_Info.A2_Spread(), -1) << "A2 has no samples";
  EXPECT_EQ(Acq_Frame_Info.A2_Code_Sum(), 0);
  EXPECT_EQ(Acq_Frame_Info.A1_Zero_Level(), 30000);
  EXPECT_EQ(Acq_Frame_Info.A2_Zero_Level(), 31000);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Serial(), 1u);
  EXPECT_EQ(Acq_Frame_Info.Info_Soft_Ver(), SOFT_VER);

  f.t[trailer::Status] = 0x20;  // A1 overdriven
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.A1_Overdriven(), 1);
  EXPECT_EQ(Acq_Frame_Info.A1_Spread(), -1);
  EXPECT_EQ(Acq_Frame_Info.A1_Code_Sum(), sum);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Serial(), 2u);
}

TEST_F(Process_Frame_Test, TriggerFieldsOfATriggeredFrame) {
  struct Case {
    uint8_t status, b1, b2, b3;
    int32_t source, kind;
    uint32_t count;
    int32_t tv_standard;
    uint32_t line;
  };
  const Case cases[] = {
      {0x00, 0x01, 0x80, 0x00, 2, 1, 1234, 0, 77},      // pulse, source A2
      {0x00, 0x02, 0xA0, 0x00, 3, 2, 1234, 0, 77},      // period, D1
      {0x00, 0x00, 0xE0, 0x01, 1, 3, 1234, 0, 77},      // runt with a width
      {0x00, 0x00, 0xE0, 0x00, 1, 3, 0, 0, 77},         // runt without one
      {0x08, 0x00, 0xC0, 0x20, 1, 4, 1234, 3, 77},      // slew; line-count TV trigger
      {0x10, 0x00, 0x80, 0x00, 1, 1, 1234, 2, 77},      // NTSC
      {0x0C, 0x05, 0x80, 0x20, 0, 0, 0, 1, 0},          // not triggered: PAL stays, no event
      {0x00, 0x05, 0x00, 0x20, 0, 0, 0, 0, 0},          // trigger off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.b1) << " " << int(c.b2));
    Frame f(0, 4, 0x01);
    Put_U32(&f.t[5], 2);  // no sub-sample position
    f.t[trailer::Status] = c.status;
    f.t[1] = c.b1, f.t[2] = c.b2, f.t[3] = c.b3;
    Put_U32(&f.t[trailer::Event_Time], 1234);
    Put_U16(&f.t[trailer::Tv_Line], 77);
    f.analog.assign(4, 0x80);
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Acq_Frame_Info.Trig_Source_Used(), c.source);
    EXPECT_EQ(Acq_Frame_Info.Trig_Event_Kind(), c.kind);
    EXPECT_EQ(Acq_Frame_Info.Trig_Event_Count(), c.count);
    EXPECT_EQ(Acq_Frame_Info.TV_Standard(), c.tv_standard);
    EXPECT_EQ(Acq_Frame_Info.TV_Line(), c.line);
    EXPECT_EQ(Acq_Frame_Info.TV_Channel(), (c.b1 & 7) + 1);
  }
}

TEST_F(Process_Frame_Test, TriggerLevelOfAnAnalogSource) {
  struct Case {
    uint8_t source;  // trailer byte 1
    double level;
    int32_t used;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{0, 40000.4, 40000}, {0, 40000.5, 40001}, {1, 70000, 65536}, {1, -5, 0},
                        {0, nan, 32768},     {2, 1000, 32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    snap_.frame.Trig_Lev_A1 = snap_.frame.Trig_Lev_A2 = c.level;
    Frame f(0, 4, 0x01);
    f.t[1] = c.source;
    f.t[2] = 0x80;
    f.analog.assign(4, 0x80);
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Acq_Frame_Info.Trig_Level_Used(), c.used);
  }
}

// --- sub-sample trigger position -----------------------------------------------------------------

TEST_F(Process_Frame_Test, LogicTriggerEdgeInEighthsOfASample) {
  struct Case {
    uint16_t word;
    bool falling, packed;
    int32_t analog_shift, logic_shift;
  };
  const Case cases[] = {
      {0xFFC0, false, false, 69, 69},    // edge at bit 6
      {0x0000, false, false, 194, 194},  // no edge
      {0x003F, true, false, 69, 69},     // falling: the inverted word
      {0xFFC0, false, true, 69, 552},    // packed logic: eighths
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    Frame f(2, 6, c.packed ? 0x14 : 0x04);
    f.t[1] = static_cast<uint8_t>(2 | (c.falling ? 0x10 : 0));  // D1
    f.t[2] = 0x80;
    Put_U16(&f.t[trailer::Trig_Sample_Before], c.word);
    if (c.packed)
      f.digital.assign(16, 0);
    else
      f.analog.assign(2, 0);
    ASSERT_TRUE(f.Process(snap_));
    EXPECT_EQ(Acq_Frame_Info.Chan_Shift(Channel::A1), c.analog_shift);
    EXPECT_EQ(Acq_Frame_Info.Chan_Shift(Channel::A2), c.analog_shift);
    EXPECT_EQ(Acq_Frame_Info.Chan_Shift(Channel::D4), c.logic_shift);
  }
}

TEST_F(Process_Frame_Test, AnalogTriggerCrossingBetweenTheSamples) {
  // A straight rising line through the trigger, 0x800 codes a sample: sample pre at 0x7800,
  // pre + 1 at 0x8000, the window's upper bound 0x7C x 256 halfway between them.
  std::vector<uint8_t> line(40);
  for (int i = 0; i < 40; ++i) line[i] = static_cast<uint8_t>(std::clamp(0x78 + 8 * (i - 20), 0, 255));
  snap_.regs.Set(Reg_Pretrig_Count, 20);
  snap_.regs.Set(Reg_A1_Trig_High, 0x7C);
  snap_.regs.Set(Reg_A1_Trig_Low, 0x70);
  Frame f(20, 20, 0x01);
  f.t[2] = 0x80;
  f.t[trailer::Trig_Sample_Before] = 0x78;
  f.t[trailer::Trig_Sample_After] = 0x80;
  f.analog = line;
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_NEAR(Acq_Frame_Info.Chan_Shift(Channel::A1), 50, 1);
  // Falling through the lower bound at a quarter of the way down.
  std::vector<uint8_t> down(40);
  for (int i = 0; i < 40; ++i) down[i] = static_cast<uint8_t>(std::clamp(0x88 - 8 * (i - 20), 0, 255));
  snap_.regs.Set(Reg_A1_Trig_Low, 0x86);
  Frame fall(20, 20, 0x01);
  fall.t[1] = 0x10;
  fall.t[2] = 0x80;
  fall.analog = down;
  ASSERT_TRUE(fall.Process(snap_));
  EXPECT_NEAR(Acq_Frame_Info.Chan_Shift(Channel::A1), 25, 1);

  // Without A1's samples the two trailer samples alone place it: (0x7C00 - 0x7800) / 0x800.
  Frame g(20, 20, 0x02);
  g.t[2] = 0x80;
  g.t[trailer::Trig_Sample_Before] = 0x78;
  g.t[trailer::Trig_Sample_After] = 0x80;
  g.analog = line;
  ASSERT_TRUE(g.Process(snap_));
  EXPECT_EQ(Acq_Frame_Info.Chan_Shift(Channel::A1), 50);

  // Any other sample period: no sub-sample position.
  Put_U32(&f.t[5], 2);
  ASSERT_TRUE(f.Process(snap_));
  for (Channel ch : {Channel::A1, Channel::A2, Channel::D1, Channel::D4})
    EXPECT_EQ(Acq_Frame_Info.Chan_Shift(ch), 0);
}

TEST_F(Process_Frame_Test, FrameRecordCarriesTheSettingsOfItsTime) {
  snap_.frame.Gen_Freq = 123456789;
  snap_.frame.Gen_Sweep_Span = 987654321;
  snap_.frame.IQ_Win_En = true;
  snap_.frame.Ext_F_Mult = 3;
  snap_.frame.NA_Fix_Rx_F = true;
  snap_.frame.Debug_Mode = false;
  snap_.frame.Async_Fs_NF = 7;
  snap_.regs.Set(Reg_Gen_Ampl_mV, 1500);
  Frame f(0, 4, 0x01);
  Put_U16(&f.t[trailer::Device_Type], 35);
  Put_U16(&f.t[trailer::Gen_Phase], 0xBEEF);
  f.analog.assign(4, 0x80);
  ASSERT_TRUE(f.Process(snap_));
  const Frame_Record& r = Acq_Frame_Info;
  EXPECT_EQ(r.Sweep_Start_mHz(), 123456789);
  EXPECT_EQ(r.Sweep_Span_mHz(), 987654321);
  EXPECT_EQ(r.Analyser_Wide_RBW(), 1);
  EXPECT_EQ(r.Info_Ext_F_Mult(), 3);
  EXPECT_EQ(r.Info_NA_Fix_Rx_F(), 0) << "only in debug mode";
  EXPECT_EQ(r.Info_Async_Fs_NF(), 2) << "only in debug mode";
  EXPECT_EQ(r.Acq_Frame_Gen_Ampl(), 1500);
  EXPECT_EQ(r.Info_Gen_Phase(), 0xBEEFu);
  EXPECT_EQ(r.Info_Dev_Type(), 35u);
  EXPECT_EQ(r.Analyser_Kind(), 0);
  EXPECT_EQ(r.Recon_State(), 0);
  snap_.frame.Debug_Mode = true;
  ASSERT_TRUE(f.Process(snap_));
  EXPECT_EQ(r.Info_NA_Fix_Rx_F(), 1);
  EXPECT_EQ(r.Info_Async_Fs_NF(), 7);
}

// --- a redraw between the multi-rate transforms ------------------------------------------------

// A multi-rate frame of a 37.3 MHz tone on A1: four records of 4096 samples, one per rate.
Frame Multi_Rate_Tone(uint8_t range) {
  constexpr int N = 4096;
  Frame f(0, N, 0x21);
  f.t[38] = range;
  f.t[0] = 0x04;                     // not triggered, until the reconstruction finds a crossing
  f.t[1] = 0;                        // trigger source A1, rising
  f.t[2] = 0x80;                     // trigger on
  f.t[13] = 0x70, f.t[14] = 0x90;    // A1 window
  f.analog.resize(4 * N);
  for (int k = 0; k < Multi_Rate_Count; ++k)
    for (int i = 0; i < N; ++i)
      f.analog[static_cast<size_t>(k) * N + i] = static_cast<uint8_t>(std::lround(
          128 + 78 * std::sin(2 * std::numbers::pi * 37.3e6 * i / Multi_Rate_Fs[k] + 0.4)));
  return f;
}

// Counts the worker's hand-overs and serves none of them.
class Held_Dispatcher : public Gui_Dispatcher {
 public:
  void Post(std::function<void()>) override { ++posts; }
  std::atomic<int> posts{0};
};

// The worker lets the GUI draw between the transforms of a multi-rate frame. What the GUI reads
// there (and what any GUI handler reads with the worker parked in that hand-over) is the last
// frame whole: neither the new frame's scales nor a spectrum channel reset for the new frame.
TEST_F(Process_Frame_Test, RedrawBetweenTheMultiRateTransformsSeesTheLastFrameWhole) {
  snap_.frame.Menu_FFT_A1 = true;
  snap_.frame.Time_Per_Div = 50;
  snap_.frame.Trig_Pre = 5;
  ASSERT_TRUE(Multi_Rate_Tone(14).Process(snap_));
  const Frame_Record last = Acq_Frame_Info;
  ASSERT_EQ(last.Recon_State(), 2);
  ASSERT_EQ(last.Thread_FFT_Channel(), 1);

  // The next frame, at another range, on the worker thread with a redraw pending.
  Held_Dispatcher gui;
  Install_Gui_Dispatcher(&gui);
  Redraw_Req = 1;
  const Frame next = Multi_Rate_Tone(13);
  std::atomic<bool> taken{false};
  Scope_Thread.Start([&] {
    if (!taken.exchange(true)) next.Process(snap_);
    else Scope_Thread.Sleep(100);
  });
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (gui.posts == 0 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(gui.posts, 0) << "the worker never asked for the redraw";

  // The worker waits for the GUI: this is what a redraw would show.
  EXPECT_EQ(Acq_Frame_Info.A1_Scale(), last.A1_Scale());
  EXPECT_EQ(Acq_Frame_Info.Thread_FFT_Channel(), 1);
  EXPECT_EQ(Acq_Frame_Info.Recon_State(), 2);
  EXPECT_DOUBLE_EQ(Acq_Frame_Info.Recon_Freq_Hz(), last.Recon_Freq_Hz());
  EXPECT_TRUE(std::ranges::equal(Acq_Frame_Info.Bytes(), last.Bytes()));

  // Stopped, the worker finishes the frame without the redraw.
  Scope_Thread.Stop();
  Install_Gui_Dispatcher(nullptr);
  Redraw_Req = 0;
  EXPECT_NE(Acq_Frame_Info.A1_Scale(), last.A1_Scale());
  EXPECT_EQ(Acq_Frame_Info.Recon_State(), 2);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Serial(), last.Acq_Frame_Serial() + 1);
}

}  // namespace
