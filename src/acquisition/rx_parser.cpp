#include "acquisition/rx_parser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "acquisition/crc16.h"

namespace {

// For each byte, the byte that continues the preamble chain after it (0x100: none does).
constexpr std::array<uint16_t, 256> Make_Successors() {
  std::array<uint16_t, 256> next{};
  next.fill(0x100);
  for (size_t i = 0; i < Preamble_Pattern.size(); ++i)
    next[Preamble_Pattern[i]] = Preamble_Pattern[(i + 1) % Preamble_Pattern.size()];
  return next;
}
constexpr std::array<uint16_t, 256> Successor = Make_Successors();

// The chain count stops growing here, far beyond any threshold, so an endless preamble cannot
// wrap it.
constexpr uint32_t Chain_Limit = 0x7FFFFFFF;

// CRC bytes after the status payload or the trailer.
constexpr size_t Crc_Size = 2;
// A packet's body after its start byte, without the analog and digital parts: the type byte,
// the status payload or the trailer, the CRC.
constexpr size_t Least_Body = 1 + Trailer_Size + Crc_Size;
static_assert(Status_Payload_Size == Trailer_Size, "the status payload and the trailer share a path");

}  // namespace

// The buffers are not cleared: nothing is read from them beyond what a frame stored.
Rx_Parser::Rx_Parser() : receiving_(new Frame_Buffers), accepted_(new Frame_Buffers) {}

Rx_Frame Rx_Parser::Accepted() const {
  return {accepted_->analog.data(), accepted_->analog_len, accepted_->digital.data(),
          accepted_->digital_len, accepted_->trailer.data()};
}

void Rx_Parser::Begin_Body(uint8_t type, size_t record_length) {
  index_ = 0;
  if (type == Status_Type_Byte) {
    state_ = State::Status;
    return;
  }
  const Frame_Sizes sizes = Data_Frame_Sizes(type, record_length);
  analog_len_ = sizes.analog;
  digital_len_ = sizes.digital;
  expected_ += analog_len_ + digital_len_;
  if (analog_len_ > Analog_Capacity || digital_len_ > Digital_Capacity) {
    // More than the buffers hold: the frame's bytes are passed over and counted as lost.
    oversize_left_ = analog_len_ + digital_len_ + Trailer_Size + Crc_Size;
    state_ = State::Oversize;
  } else if (analog_len_ > 0) {
    state_ = State::Analog;
  } else if (digital_len_ > 0) {
    state_ = State::Digital;
  } else {
    state_ = State::Trailer;
  }
}

uint32_t Rx_Parser::Chain_After(const uint8_t* src, size_t end, uint32_t cap) const {
  // Walk back over the bytes that continue the chain: the count is one per such byte on top
  // of where the chain began (1 at a chain-opening 0xAA, else 0), or on top of the count
  // carried in from earlier bytes.
  uint32_t steps = 0;
  for (size_t k = end; k-- > 0;) {
    const uint8_t before = k > 0 ? src[k - 1] : previous_;
    if (Successor[before] != src[k]) return std::min(cap, steps + (src[k] == Preamble_Pattern[0]));
    if (++steps >= cap) return cap;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(cap, uint64_t{preamble_count_} + steps));
}

size_t Rx_Parser::Take_Run(const uint8_t* src, size_t n, uint8_t* dst) {
  // A start byte is a 0x00 after a long enough chain: look at the zeros only.
  size_t stop = n;
  for (const void* z = std::memchr(src, Packet_Start_Byte, n); z;) {
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(z) - src);
    if (Chain_After(src, at, Preamble_Length) >= Preamble_Length) {
      stop = at;
      break;
    }
    z = std::memchr(src + at + 1, Packet_Start_Byte, n - at - 1);
  }
  if (stop == 0) return 0;
  if (dst) std::memcpy(dst, src, stop);
  crc_ = Crc16_Run(crc_, src, stop);
  preamble_count_ = Chain_After(src, stop, Chain_Limit);
  previous_ = src[stop - 1];
  since_start_ += static_cast<uint32_t>(stop);
  return stop;
}

void Rx_Parser::End_Packet(Rx_Sink& sink, Rx_Counts& counts) {
  const State done = state_;
  state_ = State::Hunting;
  chain_held_ = preamble_count_;
  if (crc_ != 0) {
    ++counts.crc_errors;
    ++counts.packets_lost;
    counts.lost_bytes += since_start_;
    return;
  }
  if (done == State::Status) {
    ++counts.status_good;
    sink.On_Status(status_.data());
    return;
  }
  if (!sink.Accept_Frame(receiving_->trailer.data())) return;
  if (!sink.Frame_Consistent(receiving_->trailer.data(), analog_len_, digital_len_)) {
    counts.lost_bytes += since_start_;
    return;
  }
  ++counts.frames_good;
  receiving_->analog_len = analog_len_;
  receiving_->digital_len = digital_len_;
  std::swap(receiving_, accepted_);
}

void Rx_Parser::Feed(const uint8_t* data, size_t n, size_t record_length, Rx_Sink& sink,
                     Rx_Counts& counts) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = data[i];
    const bool in_packet = state_ != State::Hunting;
    if (in_packet) ++since_start_;

    // A start byte after a long enough preamble begins a packet in any state; a packet it cuts
    // short is lost up to the new preamble, which belongs to the new packet (each byte is
    // counted once, as lost only when no good packet holds it).
    const bool start = b == Packet_Start_Byte && preamble_count_ >= Preamble_Length;
    if (start) {
      // The new packet's preamble, less what a finished packet holds of it, and its start byte.
      const uint64_t new_packet = uint64_t{preamble_count_} - chain_held_ + 1;
      if (in_packet) {
        const uint64_t got = since_start_ > new_packet ? since_start_ - new_packet : 0;
        counts.lost_bytes += static_cast<uint32_t>(got);
        // What it lacked never came: the sender begins a packet only after the last one ended.
        if (expected_ > got) counts.missing_bytes += static_cast<uint32_t>(expected_ - got);
        ++counts.packets_lost;
      }
      since_start_ = static_cast<uint32_t>(new_packet);
      expected_ = new_packet + Least_Body;
      stray_ = false;
    }
    // The preamble chain runs on every byte, inside packets too. Outside a packet, the bytes
    // of a chain that breaks are lost, except those a finished packet holds.
    if (Successor[previous_] == b) {
      if (preamble_count_ < Chain_Limit) ++preamble_count_;
    } else if (b == Preamble_Pattern[0]) {
      preamble_count_ = 1;
      chain_held_ = 0;
    } else {
      if (!start && !in_packet) {
        counts.lost_bytes += preamble_count_ - chain_held_ + 1;
        if (!stray_) ++counts.packets_lost;  // the rest of a packet whose start never came
        stray_ = true;
      }
      preamble_count_ = 0;
      chain_held_ = 0;
    }
    previous_ = b;
    if (start) {
      state_ = State::Type;
      index_ = 0;
      crc_ = Crc16_Init;
      continue;
    }

    switch (state_) {
      case State::Hunting:
        break;
      case State::Type:
        Crc16_Update(b, crc_);
        Begin_Body(b, record_length);
        break;
      case State::Status:
      case State::Trailer: {
        Crc16_Update(b, crc_);
        uint8_t* store = state_ == State::Status ? status_.data() : receiving_->trailer.data();
        if (index_ < Trailer_Size) store[index_] = b;
        if (index_ < Trailer_Size + 1) {
          ++index_;
        } else {
          End_Packet(sink, counts);
        }
        break;
      }
      case State::Analog:
      case State::Digital: {
        const bool analog = state_ == State::Analog;
        uint8_t* buffer = analog ? receiving_->analog.data() : receiving_->digital.data();
        const size_t length = analog ? analog_len_ : digital_len_;
        buffer[index_++] = b;
        Crc16_Update(b, crc_);
        const size_t k = Take_Run(data + i + 1, std::min(n - i - 1, length - index_), buffer + index_);
        index_ += k;
        i += k;
        if (index_ == length) {
          index_ = 0;
          state_ = analog && digital_len_ > 0 ? State::Digital : State::Trailer;
        }
        break;
      }
      case State::Oversize: {
        --oversize_left_;
        const size_t k = Take_Run(data + i + 1, std::min(n - i - 1, oversize_left_), nullptr);
        oversize_left_ -= k;
        i += k;
        if (oversize_left_ == 0) {
          counts.lost_bytes += since_start_;
          state_ = State::Hunting;
          chain_held_ = preamble_count_;
        }
        break;
      }
    }
  }
}
