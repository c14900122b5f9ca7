// The receiver of the instrument link: finds packets in the byte stream one byte at a time and
// checks their CRC. It keeps its whole state between calls, so a packet may arrive in any
// number of pieces, and resynchronises on the next preamble after any damage.
//
// A packet starts after at least 24 chained preamble bytes (AA 0F 55 ...) and the start byte
// 0x00. The type byte 0x5A opens a status packet (160 payload bytes); any other value is the
// mask byte of a data frame, whose analog and digital parts are sized by the mask and the
// record length, followed by the 160-byte trailer. Both end with the CRC.
//
// What the packets mean is the sink's business: the parser hands it every status packet and
// every data frame whose CRC checks, and keeps a data frame only when the sink accepts it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "acquisition/link_format.h"

// What one stretch of parsing saw; the caller adds it to the link counters.
struct Rx_Counts {
  uint32_t status_good = 0;  // status packets whose CRC checked
  uint32_t frames_good = 0;  // data frames the sink accepted
  uint32_t crc_errors = 0;   // packets of either kind with a bad CRC
  uint32_t lost_bytes = 0;   // bytes that belong to no good packet
  // Bytes that never came: what a packet cut short by the next one lacked of its length (the
  // bytes of a packet that vanished whole cannot be told).
  uint32_t missing_bytes = 0;
  // Packets that did not arrive whole: cut short, with a bad CRC, or whose start never came
  // (a stretch of bytes outside any packet, counted once).
  uint32_t packets_lost = 0;
};

class Rx_Sink {
 public:
  virtual ~Rx_Sink() = default;
  // A status packet whose CRC checked: its payload (Status_Payload_Size bytes).
  virtual void On_Status(const uint8_t* payload) = 0;
  // A data frame whose CRC checked: true keeps it as the accepted frame. `trailer` holds
  // Trailer_Size bytes.
  virtual bool Accept_Frame(const uint8_t* trailer) = 0;
  // An accepted frame whose parts agree with its trailer; one that does not is dropped and its
  // bytes counted as lost.
  virtual bool Frame_Consistent(const uint8_t* /*trailer*/, size_t /*analog_len*/,
                                size_t /*digital_len*/) {
    return true;
  }
};

// The accepted frame, valid until a later frame is accepted.
struct Rx_Frame {
  const uint8_t* analog = nullptr;
  size_t analog_len = 0;
  const uint8_t* digital = nullptr;
  size_t digital_len = 0;
  const uint8_t* trailer = nullptr;
};

class Rx_Parser {
 public:
  // A frame that announces more analog or digital bytes than these is not stored: its bytes
  // are skipped and counted as lost.
  static constexpr size_t Analog_Capacity = 200000;
  static constexpr size_t Digital_Capacity = 10000;

  enum class State : uint8_t { Hunting, Type, Status, Analog, Digital, Trailer, Oversize };

  Rx_Parser();
  Rx_Parser(const Rx_Parser&) = delete;
  Rx_Parser& operator=(const Rx_Parser&) = delete;

  // Parses `n` bytes. Data frames are sized for `record_length` samples per channel.
  void Feed(const uint8_t* data, size_t n, size_t record_length, Rx_Sink& sink, Rx_Counts& counts);

  Rx_Frame Accepted() const;
  State Current_State() const { return state_; }

 private:
  struct Frame_Buffers {
    std::array<uint8_t, Analog_Capacity> analog;
    std::array<uint8_t, Digital_Capacity> digital;
    std::array<uint8_t, Trailer_Size> trailer;
    size_t analog_len = 0, digital_len = 0;
  };

  void Begin_Body(uint8_t type, size_t record_length);
  void Body_Byte(uint8_t b);
  void End_Packet(Rx_Sink& sink, Rx_Counts& counts);
  // Copies (to `dst`, unless null) and checks bytes inside a packet, up to `n` or up to a start
  // byte, whichever comes first; returns how many it took.
  size_t Take_Run(const uint8_t* src, size_t n, uint8_t* dst);
  // The preamble chain count once src[0..end) follow the bytes already seen, at most `cap`.
  uint32_t Chain_After(const uint8_t* src, size_t end, uint32_t cap) const;

  State state_ = State::Hunting;
  uint16_t crc_ = 0;
  size_t index_ = 0;         // bytes of the current part received
  size_t analog_len_ = 0, digital_len_ = 0;
  size_t oversize_left_ = 0;
  uint32_t preamble_count_ = 0;
  uint8_t previous_ = 0;
  uint32_t since_start_ = 0;  // bytes since the current packet's preamble began
  uint32_t chain_held_ = 0;   // bytes of the current preamble chain inside a finished packet
  // The current packet's length on the wire, from its preamble on: the least any packet has
  // until its type byte tells.
  size_t expected_ = 0;
  bool stray_ = false;        // bytes outside packets since the last packet began

  std::array<uint8_t, Status_Payload_Size> status_{};
  std::unique_ptr<Frame_Buffers> receiving_, accepted_;
};
