#include "acquisition/rx_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/crc16.h"
#include "acquisition/link_format.h"
#include "link_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using link_test::Wire_Packet;

constexpr uint8_t Current_Sequence = 7;

// Keeps frames of the current sequence and logs what it is handed.
struct Log_Sink : Rx_Sink {
  std::vector<std::string> events;
  void On_Status(const uint8_t* payload) override {
    events.push_back("status " + std::to_string(payload[0]));
  }
  bool Accept_Frame(const uint8_t* t) override {
    const bool keep = t[trailer::Sequence] == Current_Sequence;
    events.push_back("frame " + std::to_string(t[trailer::Sequence]) + (keep ? " kept" : " dropped"));
    return keep;
  }
  // Frames whose trailer starts with 0xEE disagree with themselves.
  bool Frame_Consistent(const uint8_t* t, size_t, size_t) override { return t[0] != 0xEE; }
};

Bytes Status(uint8_t kind) {
  Bytes payload(Status_Payload_Size, 0x11);
  payload[status::Kind] = kind;
  return Wire_Packet(Status_Type_Byte, payload);
}

// A frame of `mask` for record length n: analog and digital bytes of a pattern that starts at
// `seed`, the trailer carrying `sequence`.
Bytes Frame(uint8_t mask, size_t n, uint8_t sequence, uint8_t seed = 1) {
  const Frame_Sizes s = Data_Frame_Sizes(mask, n);
  Bytes body(s.analog + s.digital + Trailer_Size);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(seed + 37 * i);
  body[s.analog + s.digital + trailer::Sequence] = sequence;
  return Wire_Packet(mask, body);
}

Bytes Preamble(size_t k) {
  Bytes p;
  for (size_t i = 0; i < k; ++i) p.push_back(Preamble_Pattern[i % 3]);
  return p;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Result {
  Rx_Counts counts;
  std::vector<std::string> events;
  Bytes analog, digital, trailer;
  Rx_Parser::State state;

  bool operator==(const Result& o) const {
    return counts.status_good == o.counts.status_good && counts.frames_good == o.counts.frames_good &&
           counts.crc_errors == o.counts.crc_errors && counts.lost_bytes == o.counts.lost_bytes &&
           counts.missing_bytes == o.counts.missing_bytes && counts.packets_lost == o.counts.packets_lost &&
           events == o.events && analog == o.analog && digital == o.digital && trailer == o.trailer &&
           state == o.state;
  }
};

// Feeds `stream` cut at the given positions.
Result Parse(const Bytes& stream, size_t n, const std::vector<size_t>& cuts = {}) {
  Rx_Parser parser;
  Log_Sink sink;
  Result r;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t to : ends) {
    parser.Feed(stream.data() + from, to - from, n, sink, r.counts);
    from = to;
  }
  const Rx_Frame f = parser.Accepted();
  r.analog.assign(f.analog, f.analog + f.analog_len);
  r.digital.assign(f.digital, f.digital + f.digital_len);
  if (f.analog_len + f.digital_len > 0 || r.counts.frames_good > 0)
    r.trailer.assign(f.trailer, f.trailer + Trailer_Size);
  r.events = sink.events;
  r.state = parser.Current_State();
  return r;
}

TEST(RxParser, StartNeedsTwentyFourChainedPreambleBytes) {
  // The packet after the usual preamble: type byte, payload and CRC.
  const Bytes status = Status(1);
  const Bytes after_start(status.begin() + Preamble_Length, status.end());
  for (size_t k : {23u, 24u, 30u}) {
    const Result r = Parse(Cat({Preamble(k), after_start}), 100);
    EXPECT_EQ(r.counts.status_good, k >= 24 ? 1u : 0u) << k;
  }
  // Too short a preamble: its bytes and the 0x00 are lost.
  const Result r = Parse(Cat({Preamble(23), {0x00}}), 100);
  EXPECT_EQ(r.counts.lost_bytes, 24u);
  EXPECT_EQ(r.state, Rx_Parser::State::Hunting);
}

TEST(RxParser, FrameSizesFollowTheMaskByteAndTheRecordLength) {
  struct Case {
    uint8_t mask;
    size_t n, analog, digital;
  };
  const Case cases[] = {
      {0x03, 100, 200, 0},     {0x23, 100, 800, 0},   {0x0C, 100, 50, 0},
      {0x15, 100, 100, 200},   {0x40, 100, 0, 0},     // no channel: the trailer follows the mask
      {0x25, 40000, 200000, 0},  // exactly the analog buffer
      {0x15, 5000, 5000, 10000},  // exactly the digital buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " n " << c.n);
    const Bytes wire = Frame(c.mask, c.n, Current_Sequence);
    const Result r = Parse(wire, c.n);
    ASSERT_EQ(r.counts.frames_good, 1u);
    EXPECT_EQ(r.counts.lost_bytes, 0u);
    EXPECT_EQ(r.counts.crc_errors, 0u);
    const size_t body = Preamble_Length + 2;
    EXPECT_EQ(r.analog, Bytes(wire.begin() + body, wire.begin() + body + c.analog));
    EXPECT_EQ(r.digital, Bytes(wire.begin() + body + c.analog, wire.begin() + body + c.analog + c.digital));
    EXPECT_EQ(r.trailer[trailer::Sequence], Current_Sequence);
    EXPECT_EQ(r.state, Rx_Parser::State::Hunting);
  }
}

TEST(RxParser, FrameLargerThanTheBuffersIsSkippedAsLostBytes) {
  struct Case {
    uint8_t mask;
    size_t n;
  };
  // 40000 digital bytes for a 10000-byte buffer; 320000 analog bytes for a 200000-byte buffer.
  const Case cases[] = {{0x1C, 10000}, {0x23, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask));
    const Bytes small = Frame(0x40, c.n, Current_Sequence);
    const Bytes large = Frame(c.mask, c.n, Current_Sequence);
    const Result r = Parse(Cat({small, large, Status(1)}), c.n);
    EXPECT_EQ(r.counts.frames_good, 1u);  // the small one
    EXPECT_EQ(r.counts.crc_errors, 0u);
    EXPECT_EQ(r.counts.lost_bytes, large.size());
    EXPECT_EQ(r.counts.status_good, 1u);  // in step again after it
    EXPECT_EQ(r.trailer, Bytes(small.begin() + Preamble_Length + 2, small.end() - 2));
  }
}

TEST(RxParser, BadCrcDropsThePacketAndCountsItsBytes) {
  Bytes status = Status(1);
  status.back() ^= 0x01;
  Bytes frame = Frame(0x01, 100, Current_Sequence);
  frame[40] ^= 0x80;
  const Result r = Parse(Cat({status, frame}), 100);
  EXPECT_EQ(r.counts.crc_errors, 2u);
  EXPECT_EQ(r.counts.lost_bytes, 188u + frame.size());
  EXPECT_TRUE(r.events.empty());  // the sink never sees a damaged packet
  EXPECT_EQ(r.counts.frames_good, 0u);
}

TEST(RxParser, OnlyFramesTheSinkKeepsCountAndOnlyTheLastIsKept) {
  const Bytes first = Frame(0x01, 100, Current_Sequence, 1);
  const Bytes stale = Frame(0x01, 100, 6, 2);
  const Bytes second = Frame(0x01, 100, Current_Sequence, 3);
  const Result r = Parse(Cat({first, stale, second, stale}), 100);
  EXPECT_EQ(r.counts.frames_good, 2u);
  EXPECT_EQ(r.counts.lost_bytes, 0u);
  EXPECT_EQ(r.events, (std::vector<std::string>{"frame 7 kept", "frame 6 dropped", "frame 7 kept",
                                                "frame 6 dropped"}));
  EXPECT_EQ(r.analog, Bytes(second.begin() + 26, second.begin() + 126));
}

TEST(RxParser, FrameThatDisagreesWithItselfIsLostAndLeavesTheKeptOneInPlace) {
  const Bytes first = Frame(0x01, 100, Current_Sequence, 1);
  Bytes odd = Frame(0x01, 100, Current_Sequence, 2);
  const size_t trailer_at = Preamble_Length + 2 + 100;
  odd[trailer_at] = 0xEE;
  const uint16_t crc = Crc16_Block(odd.data() + Preamble_Length + 1, odd.size() - Preamble_Length - 3);
  odd[odd.size() - 2] = static_cast<uint8_t>(crc);
  odd[odd.size() - 1] = static_cast<uint8_t>(crc >> 8);
  const Result r = Parse(Cat({first, odd}), 100);
  EXPECT_EQ(r.counts.frames_good, 1u);
  EXPECT_EQ(r.counts.crc_errors, 0u);
  EXPECT_EQ(r.counts.lost_bytes, odd.size());
  EXPECT_EQ(r.analog, Bytes(first.begin() + 26, first.begin() + 126));
}

TEST(RxParser, NewStartCutsThePacketInProgress) {
  // A status packet cut after 50 bytes: those and its preamble are lost; the new preamble
  // belongs to the good packet that follows.
  const Bytes status = Status(1);
  const Bytes cut(status.begin(), status.begin() + Preamble_Length + 1 + 50);
  Result r = Parse(Cat({cut, Status(2)}), 100);
  EXPECT_EQ(r.counts.lost_bytes, 25u + 50u);
  EXPECT_EQ(r.events, std::vector<std::string>{"status 2"});
  EXPECT_EQ(r.counts.crc_errors, 0u);

  // A start inside a frame's analog bytes restarts the parser there too.
  Bytes frame = Frame(0x01, 200, Current_Sequence);
  const Bytes inner = Status(3);
  std::copy(inner.begin(), inner.end(), frame.begin() + 26 + 5);
  r = Parse(frame, 200);
  EXPECT_EQ(r.events, std::vector<std::string>{"status 3"});
  EXPECT_EQ(r.counts.frames_good, 0u);
  EXPECT_EQ(r.counts.crc_errors, 0u);
  // The frame up to the inner packet's preamble, and what follows the inner packet, which
  // belongs to no packet.
  EXPECT_EQ(r.counts.lost_bytes, frame.size() - inner.size());
}

// What a loss on the way did: the packets that did not arrive whole, each once, and the bytes a
// packet cut short by the next one lacked (the sender starts a packet only after the last).
TEST(RxParser, PacketsThatDidNotArriveWholeAndWhatTheyLackedAreCounted) {
  struct Case {
    const char* name;
    Bytes stream;
    uint32_t packets_lost, missing;
  };
  const Bytes frame = Frame(0x01, 200, Current_Sequence);
  Bytes holed = frame;  // 37 bytes of its analog part never came
  holed.erase(holed.begin() + 60, holed.begin() + 97);
  Bytes bad = Status(1);
  bad[90] ^= 0x10;
  const Bytes headless(frame.begin() + 150, frame.end());  // its preamble and start never came
  const Bytes status = Status(1);
  const Bytes started(status.begin(), status.begin() + Preamble_Length + 2);  // up to its type byte
  const Case cases[] = {
      {"a hole in a frame", Cat({holed, Status(2)}), 1, 37},
      {"only the start of a packet", Cat({started, Status(2)}), 1, 162},
      {"a packet with a bad CRC", Cat({bad, Status(2)}), 1, 0},
      {"the tail of a packet", Cat({headless, Status(2)}), 1, 0},
      {"a tail, then a hole", Cat({headless, holed, Status(2)}), 2, 37},
      {"nothing lost", Cat({frame, Status(2)}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Parse(c.stream, 200);
    EXPECT_EQ(r.counts.packets_lost, c.packets_lost);
    EXPECT_EQ(r.counts.missing_bytes, c.missing);
    EXPECT_EQ(r.counts.status_good, 1u);
  }
}

// Each byte that no good packet holds counts once as lost, also where a packet's last bytes
// look like the start of a preamble.
TEST(RxParser, PreambleBytesAtAPacketsEndCountOnce) {
  // A trailer-only frame whose CRC bytes read AA 0F (a bad CRC): they belong to it.
  Bytes bad = Frame(0x00, 0, Current_Sequence);
  bad[bad.size() - 2] = Preamble_Pattern[0];
  bad[bad.size() - 1] = Preamble_Pattern[1];
  ASSERT_NE(Crc16_Block(bad.data() + Preamble_Length + 1, bad.size() - Preamble_Length - 1), 0);

  // A byte that breaks the chain: the bad packet and that byte are lost.
  Result r = Parse(Cat({bad, {0x33}}), 100);
  EXPECT_EQ(r.counts.crc_errors, 1u);
  EXPECT_EQ(r.counts.lost_bytes, bad.size() + 1);

  // The chain goes on into a preamble and a good packet: only the bad packet is lost.
  const Bytes good = Status(2);
  r = Parse(Cat({bad, Bytes(good.begin() + 2, good.end())}), 100);
  EXPECT_EQ(r.events, std::vector<std::string>{"status 2"});
  EXPECT_EQ(r.counts.lost_bytes, bad.size());
}

TEST(RxParser, AnySplitOfTheStreamGivesTheSameResult) {
  Bytes bad_status = Status(1);
  bad_status[100] ^= 0x04;
  const Bytes full = Status(1);
  const Bytes cut(full.begin(), full.begin() + 60);
  // Inside frame data: 23 chained preamble bytes and a zero (no start), and a status packet
  // behind a 30-byte preamble (a start that cuts the frame).
  Bytes no_start = Frame(0x03, 40, Current_Sequence, 8);
  const Bytes short_chain = Cat({Preamble(23), {0x00}});
  std::copy(short_chain.begin(), short_chain.end(), no_start.begin() + 30);
  no_start = Wire_Packet(no_start[25], Bytes(no_start.begin() + 26, no_start.end() - 2));
  Bytes cut_by_status = Frame(0x03, 200, Current_Sequence, 9);
  const Bytes inner = Cat({Preamble(6), Status(4)});
  std::copy(inner.begin(), inner.end(), cut_by_status.begin() + 40);
  const Bytes stream = Cat({{0x12, 0xAA, 0x0F, 0x34}, full, Frame(0x05, 40, Current_Sequence, 5),
                            bad_status, Frame(0x01, 40, 9, 6), cut, Frame(0x15, 40, Current_Sequence, 7),
                            no_start, cut_by_status, Status(3), {0x33, 0x44}});
  const Result whole = Parse(stream, 40);
  ASSERT_EQ(whole.counts.status_good, 3u);
  ASSERT_EQ(whole.counts.frames_good, 3u);
  ASSERT_EQ(whole.counts.crc_errors, 1u);
  ASSERT_GT(whole.counts.lost_bytes, 188u);

  for (size_t at = 1; at < stream.size(); ++at) {
    ASSERT_EQ(Parse(stream, 40, {at}), whole) << "split at " << at;
  }
  std::vector<size_t> every_byte;
  for (size_t at = 1; at < stream.size(); ++at) every_byte.push_back(at);
  EXPECT_EQ(Parse(stream, 40, every_byte), whole);
}

}  // namespace
