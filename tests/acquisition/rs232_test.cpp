#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/rs232.h"

namespace {

// A sampled digital line (codes 0 and 256, thresholds 96 and 160 as the painter uses for D1..D4)
// built bit by bit at a whole number of samples per bit.
class Serial_Line {
 public:
  explicit Serial_Line(int samples_per_bit, bool inverted = false)
      : spb_(samples_per_bit), inverted_(inverted) {}

  void Idle(int bits) { Level(true, bits * spb_); }
  void Level(bool mark, int samples) {
    for (int i = 0; i < samples; ++i) codes_.push_back(mark != inverted_ ? 256 : 0);
  }
  // A frame; returns the index of its first start-bit sample.
  struct Frame {
    uint32_t value;
    int data_bits = 8;
    int parity = Parity_None;  // the parity bit written is right unless bad_parity
    int stop_bits = 1;
    bool msb_first = false;
    bool bad_parity = false;
    bool low_stop = false;
  };
  int Send(const Frame& f) {
    const int first = static_cast<int>(codes_.size());
    Bit(false);
    int ones = 0;
    for (int k = 0; k < f.data_bits; ++k) {
      const int bit = f.msb_first ? f.data_bits - 1 - k : k;
      const bool one = (f.value >> bit) & 1;
      ones += one;
      Bit(one);
    }
    if (f.parity != Parity_None) {
      bool p = (ones + (f.parity == Parity_Odd)) & 1;
      Bit(f.bad_parity ? !p : p);
    }
    for (int k = 0; k < f.stop_bits; ++k) Bit(!f.low_stop);
    return first;
  }
  std::vector<int32_t>& Codes() { return codes_; }
  int Size() const { return static_cast<int>(codes_.size()); }

 private:
  void Bit(bool mark) { Level(mark, spb_); }
  int spb_;
  bool inverted_;
  std::vector<int32_t> codes_;
};

// Decodes a digital line sampled at 1 MHz (1e6 ps) at 1e6 / samples_per_bit baud.
struct Decoded {
  std::vector<Decoded_Byte> records = std::vector<Decoded_Byte>(Decoded_Max);
  int32_t count = -1;
};
Decoded Decode(const std::vector<int32_t>& codes, int32_t baud, int data_bits = 8,
               int parity = Parity_None, int stop_bits = 1, bool msb_first = false,
               bool inverted = false) {
  Decoded d;
  Decode_RS232(codes, codes, static_cast<int>(codes.size()), 1000000, 96, 160, inverted,
               msb_first, baud, data_bits, parity, stop_bits, d.records, d.count);
  return d;
}

TEST(DecodeRs232, FramesDecodeWithTheirFlagsValuesAndPositions) {
  struct Case {
    std::string name;
    Serial_Line::Frame frame;
    bool decode_msb_first;
    uint32_t value;
    uint32_t flags;
  };
  const Case cases[] = {
      {"8N1 0x55", {0x55}, false, 0x55, 0},
      {"8N1 0x55 read MSB first", {0x55}, true, 0xAA, 0},
      {"8N1 sent MSB first", {0x31, 8, Parity_None, 1, true}, true, 0x31, 0},
      {"7E1", {0x41, 7, Parity_Even}, false, 0x41, 0},
      {"7E1 wrong parity", {0x41, 7, Parity_Even, 1, false, true}, false, 0x41, Decoded_Parity_Error},
      {"8O1", {0x80, 8, Parity_Odd}, false, 0x80, 0},
      {"8O1 wrong parity", {0x80, 8, Parity_Odd, 1, false, true}, false, 0x80, Decoded_Parity_Error},
      {"8N1 low stop", {0x0F, 8, Parity_None, 1, false, false, true}, false, 0x0F, Decoded_Framing_Error},
      {"8E2 both", {0x3C, 8, Parity_Even, 2, false, true, true}, false, 0x3C,
       Decoded_Parity_Error | Decoded_Framing_Error},
      {"8 ignore", {0x99, 8, Parity_Ignore, 1, false, true}, false, 0x99, 0},
      {"2 bits", {0x2, 2}, false, 0x2, 0},
      {"32 bits", {0xDEADBEEF, 32}, false, 0xDEADBEEF, 0},
      {"32 bits MSB", {0xDEADBEEF, 32, Parity_Odd, 2, true}, true, 0xDEADBEEF, 0},
  };
  constexpr int spb = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serial_Line line(spb);
    line.Idle(3);
    const int first = line.Send(c.frame);
    line.Idle(2);
    // A second, clean frame right after shows that the parity and stop bits were consumed.
    Serial_Line::Frame next = c.frame;
    next.value = 0x1;
    next.bad_parity = next.low_stop = false;
    line.Send(next);
    line.Idle(3);
    const int parity_bit = c.frame.parity != Parity_None;
    const Decoded d = Decode(line.Codes(), 1000000 / spb, c.frame.data_bits, c.frame.parity,
                             c.frame.stop_bits, c.decode_msb_first);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.records[0].Value, c.value);
    EXPECT_EQ(d.records[0].Flags, c.flags);
    // The first low sample follows the last high one: the start bit began just before it.
    EXPECT_EQ(d.records[0].Start, first - 1);
    EXPECT_EQ(d.records[0].End, first - 1 + (1 + c.frame.data_bits + parity_bit + c.frame.stop_bits) * spb);
    const bool same_order = next.msb_first == c.decode_msb_first;
    EXPECT_EQ(d.records[1].Value, same_order ? 1u : 1u << (c.frame.data_bits - 1));
    EXPECT_EQ(d.records[1].Flags, 0u);
  }
}

TEST(DecodeRs232, AnInvertedLineDecodesWithInversion) {
  Serial_Line line(8, /*inverted=*/true);
  line.Idle(2);
  line.Send({0xC3});
  line.Idle(2);
  const Decoded upright = Decode(line.Codes(), 125000);
  EXPECT_FALSE(upright.count == 1 && upright.records[0].Value == 0xC3u && upright.records[0].Flags == 0);
  const Decoded d = Decode(line.Codes(), 125000, 8, Parity_None, 1, false, true);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.records[0].Value, 0xC3u);
}

TEST(DecodeRs232, AnAnalogEdgeSampleStartsTheBitWhereItLies) {
  // Thresholds 96/160; a sample pair spanning both (min 0, max 256) is an edge.
  Serial_Line line(10);
  line.Idle(2);
  const int first = line.Send({0x5A});
  line.Idle(2);
  std::vector<int32_t> mn = line.Codes(), mx = line.Codes();
  mn[first] = 0, mx[first] = 256;
  Decoded d;
  Decode_RS232(mn, mx, static_cast<int>(mn.size()), 1000000, 96, 160, false, false, 100000, 8, 0, 1,
               d.records, d.count);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.records[0].Start, first);
  EXPECT_EQ(d.records[0].Value, 0x5Au);
}

TEST(DecodeRs232, NeedsFourSamplesPerBit) {
  // 1 MHz sampling: 250000 baud is 4 samples per bit, 256410 baud 3.9.
  Serial_Line line(4);
  line.Idle(3);
  line.Send({0x96});
  line.Idle(3);
  EXPECT_EQ(Decode(line.Codes(), 256410).count, 0);
  const Decoded d = Decode(line.Codes(), 250000);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.records[0].Value, 0x96u);
}

TEST(DecodeRs232, AShortGlitchIsNoStartBit) {
  Serial_Line line(10);
  line.Idle(2);
  line.Level(false, 4);  // under half a bit of space
  line.Idle(2);
  line.Send({0x42});
  line.Idle(2);
  const Decoded d = Decode(line.Codes(), 100000);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.records[0].Value, 0x42u);
  EXPECT_EQ(d.records[0].Flags, 0u);
}

TEST(DecodeRs232, AFrameCutByTheEndOfTheRecordIsNotKept) {
  Serial_Line line(10);
  line.Idle(2);
  line.Send({0x11});
  line.Send({0x22});
  line.Codes().resize(line.Codes().size() - 4);  // the second frame's stop bit is cut short
  const Decoded d = Decode(line.Codes(), 100000);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.records[0].Value, 0x11u);
}

TEST(DecodeRs232, StopsAtTwoThousandRecordsOrAtTheRecordsGiven) {
  Serial_Line line(4);
  line.Idle(1);
  for (int i = 0; i < 2100; ++i) line.Send({static_cast<uint32_t>(i & 0xFF)});
  line.Idle(1);
  const Decoded d = Decode(line.Codes(), 250000);
  ASSERT_EQ(d.count, Decoded_Max);
  EXPECT_EQ(d.records[Decoded_Max - 1].Value, static_cast<uint32_t>((Decoded_Max - 1) & 0xFF));
  std::vector<Decoded_Byte> few(5);
  int32_t count = -1;
  Decode_RS232(line.Codes(), line.Codes(), line.Size(), 1000000, 96, 160, false, false, 250000, 8,
               0, 1, few, count);
  EXPECT_EQ(count, 5);
}

TEST(DecodeRs232, BadSettingsOrInputsDecodeNothing) {
  Serial_Line line(10);
  line.Idle(2);
  line.Send({0x77});
  line.Idle(2);
  const std::vector<int32_t>& c = line.Codes();
  struct Case {
    std::string name;
    int n;
    int64_t period;
    int32_t baud, data_bits, parity, stop_bits;
  };
  const Case cases[] = {
      {"no samples", 0, 1000000, 100000, 8, 0, 1},    {"negative n", -5, 1000000, 100000, 8, 0, 1},
      {"no period", line.Size(), 0, 100000, 8, 0, 1}, {"negative period", line.Size(), -1, 100000, 8, 0, 1},
      {"no baud", line.Size(), 1000000, 0, 8, 0, 1},  {"negative baud", line.Size(), 1000000, -9600, 8, 0, 1},
      {"1 data bit", line.Size(), 1000000, 100000, 1, 0, 1},
      {"33 data bits", line.Size(), 1000000, 100000, 33, 0, 1},
      {"parity 4", line.Size(), 1000000, 100000, 8, 4, 1},
      {"parity -1", line.Size(), 1000000, 100000, 8, -1, 1},
      {"0 stop bits", line.Size(), 1000000, 100000, 8, 0, 0},
      {"3 stop bits", line.Size(), 1000000, 100000, 8, 0, 3},
  };
  for (const Case& k : cases) {
    Decoded d;
    Decode_RS232(c, c, k.n, k.period, 96, 160, false, false, k.baud, k.data_bits, k.parity,
                 k.stop_bits, d.records, d.count);
    EXPECT_EQ(d.count, 0) << k.name;
  }
  // n beyond the arrays is capped at the shorter one; missing samples read as high.
  std::vector<int32_t> mx = c;
  mx.resize(mx.size() / 2);
  Decoded d;
  Decode_RS232(c, mx, 1 << 30, 1000000, 96, 160, false, false, 100000, 8, 0, 1, d.records, d.count);
  EXPECT_EQ(d.count, 0);
  std::vector<int32_t> missing(500, No_Sample);
  Decode_RS232(missing, missing, 500, 1000000, 96, 160, false, false, 100000, 8, 0, 1, d.records,
               d.count);
  EXPECT_EQ(d.count, 0);
}

}  // namespace

namespace {

// A line in continuous time (in sample periods), point-sampled at 0, 1, 2, ...: 8N1 frames
// and glitches placed at any phase between two samples.
class Timed_Line {
 public:
  explicit Timed_Line(double samples_per_bit) : b_(samples_per_bit) {}
  void Idle(double bits) { t_ += bits * b_; }
  void Glitch(double bits) {
    low_.push_back({t_, t_ + bits * b_});
    t_ += bits * b_;
  }
  void Send(uint8_t value) {
    low_.push_back({t_, t_ + b_});  // start bit
    for (int k = 0; k < 8; ++k)
      if (!((value >> k) & 1)) low_.push_back({t_ + (1 + k) * b_, t_ + (2 + k) * b_});
    t_ += 10 * b_;
  }
  // Moves the next event by a fraction of a sample.
  void Shift(double samples) { t_ += samples; }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes(static_cast<size_t>(std::ceil(t_)) + 1, 256);
    for (const auto& [from, to] : low_)
      for (auto i = static_cast<int64_t>(std::ceil(from)); i < to; ++i) codes[static_cast<size_t>(i)] = 0;
    return codes;
  }

 private:
  double b_, t_ = 0;
  std::vector<std::pair<double, double>> low_;
};

}  // namespace

// Glitches shorter than half a bit, each just before a real frame and at every phase against the
// samples, are never taken as start bits, down to the lowest oversampling the decoder accepts;
// the frames after them decode whole.
TEST(DecodeRs232, NoGlitchUnderHalfABitStartsAFrameAtAnyPhaseOrOversampling) {
  for (const double b : {4.0, 16.0 / 3.0, 8.7}) {
    Timed_Line line(b);
    line.Idle(2);
    std::vector<uint8_t> sent;
    for (int i = 0; i < 200; ++i) {
      line.Shift((i * 0.37) - std::floor(i * 0.37));  // phases spread over a sample
      line.Glitch(0.4 + 0.09 * (i % 2));              // 0.4 or 0.49 bit of space
      line.Idle(1.5);
      const auto value = static_cast<uint8_t>(0x30 + i % 64);
      line.Send(value);
      sent.push_back(value);
      line.Idle(2);
    }
    const Decoded d = Decode(line.Codes(), static_cast<int32_t>(std::lround(1e6 / b)));
    ASSERT_EQ(d.count, 200) << b << " samples per bit";
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(d.records[i].Value, sent[i]) << b << " samples per bit, frame " << i;
      EXPECT_EQ(d.records[i].Flags, 0u) << b << " samples per bit, frame " << i;
    }
  }
}
