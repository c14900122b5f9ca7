// The receive path on any byte stream: the parser finds the packets in it whatever the bytes,
// and the last accepted data frame goes through frame processing as the worker would send it.
//
// Input: two bytes of record length (little-endian, taken modulo 40001), one byte that sets the
// piece sizes, one mode byte, then the body. Mode bit 0 clear: the body is the stream as it
// stands. Set: the body is a list of items that the harness turns into packets with a good CRC
// (so that mutations reach past the CRC check), see Build_Stream.
//
// The stream is parsed twice, whole and cut into pieces. A packet may arrive in any number of
// pieces, so both parses must see the same packets and the same counts; the sanitizers watch
// every access.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquisition/crc16.h"
#include "acquisition/link_format.h"
#include "acquisition/process_frame.h"
#include "acquisition/rx_parser.h"
#include "acquisition/worker_snapshot.h"

namespace {

// Remembers what the parser handed over, as one running checksum per kind.
class Recording_Sink final : public Rx_Sink {
 public:
  void On_Status(const uint8_t* payload) override {
    status = Crc16_Run(status, payload, Status_Payload_Size);
    ++statuses;
  }
  // Like the link's sink: only frames of the current settings sequence (here 0) are taken.
  bool Accept_Frame(const uint8_t* t) override {
    frames = Crc16_Run(frames, t, Trailer_Size);
    return t[trailer::Sequence] == 0;
  }
  bool Frame_Consistent(const uint8_t* t, size_t analog_len, size_t digital_len) override {
    return Frame_Is_Consistent(t, analog_len, digital_len);
  }
  uint16_t status = Crc16_Init, frames = Crc16_Init;
  size_t statuses = 0;
};

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "rx_parser: %s\n", what);
  std::abort();
}

bool Same(const Rx_Counts& a, const Rx_Counts& b) {
  return a.status_good == b.status_good && a.frames_good == b.frames_good &&
         a.crc_errors == b.crc_errors && a.lost_bytes == b.lost_bytes;
}

// Reads the body's items one after the other; past the end every byte reads 0.
struct Reader {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() { return left ? (--left, *p++) : 0; }
  // `n` bytes, the body's bytes repeated when it has fewer (none: zeros).
  void Fill(uint8_t* out, size_t n) {
    const uint8_t* from = p;
    const size_t have = left;
    for (size_t i = 0; i < n; ++i) out[i] = have ? from[i % have] : 0;
    const size_t used = std::min(n, left);
    p += used;
    left -= used;
  }
};

// Items: one op byte, then
//   op % 4 == 0: raw bytes, their count in the next byte;
//   op % 4 == 1: a status packet, its 160 payload bytes from the body;
//   op % 4 == 2: a data frame, the mask byte next, its parts sized for the record length and
//                filled from the body, then the 160-byte trailer; with op bit 4 the trailer is
//                made to agree with the record length and the mask;
//   op % 4 == 3: a preamble and a start byte alone (a packet broken off).
// Op bit 2 spoils the packet's CRC, op bit 3 sends the preamble one byte short.
std::vector<uint8_t> Build_Stream(Reader in, size_t record_length) {
  std::vector<uint8_t> out;
  const auto preamble = Packet_Preamble();
  while (in.left > 0 && out.size() < (1u << 20)) {
    const uint8_t op = in.Byte();
    const size_t kind = op % 4;
    if (kind == 0) {
      const size_t n = in.Byte();
      out.resize(out.size() + n);
      in.Fill(out.data() + out.size() - n, n);
      continue;
    }
    out.insert(out.end(), preamble.begin() + ((op & 8) ? 1 : 0), preamble.end());
    if (kind == 3) continue;
    const size_t body_start = out.size();
    if (kind == 1) {
      out.push_back(Status_Type_Byte);
      out.resize(out.size() + Status_Payload_Size);
      in.Fill(out.data() + body_start + 1, Status_Payload_Size);
    } else {
      uint8_t mask = in.Byte();
      if (mask == Status_Type_Byte) mask = 0x01;
      const Frame_Sizes sizes = Data_Frame_Sizes(mask, record_length);
      out.push_back(mask);
      const size_t parts = sizes.analog + sizes.digital;
      out.resize(out.size() + parts + Trailer_Size);
      in.Fill(out.data() + body_start + 1, parts);
      uint8_t* t = out.data() + body_start + 1 + parts;
      in.Fill(t, Trailer_Size);
      if (op & 16) {
        const uint16_t n = static_cast<uint16_t>(record_length);
        const uint16_t pre = n ? Get_U16(t + 9) % (n + 1) : 0;
        Put_U16(t + 9, pre);
        Put_U16(t + 11, static_cast<uint16_t>(n - pre));
        t[trailer::Channel_Mask] = mask;
        t[trailer::Sequence] = 0;
        if (n) {
          Put_U16(t + trailer::Ring_Write, Get_U16(t + trailer::Ring_Write) % n);
          Put_U16(t + trailer::Ring_Position, Get_U16(t + trailer::Ring_Position) % n);
        }
      }
    }
    uint16_t crc = Crc16_Block(out.data() + body_start, out.size() - body_start);
    if (op & 4) crc ^= 0x0101;
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t record_length = (data[0] | data[1] << 8) % 40001;
  const unsigned piece_seed = data[2];
  const bool structured = data[3] & 1;
  std::vector<uint8_t> built;
  const uint8_t* stream = data + 4;
  size_t n = size - 4;
  if (structured) {
    built = Build_Stream({stream, n}, record_length);
    stream = built.data();
    n = built.size();
  }

  // Fresh parsers for every input, so that a finding replays on its own.
  Rx_Parser whole_parser, piece_parser;
  Recording_Sink whole_sink, piece_sink;
  Rx_Counts whole_counts, piece_counts;
  whole_parser.Feed(stream, n, record_length, whole_sink, whole_counts);
  // Pieces of 1 to 64 bytes, their sizes following a small generator seeded by the input.
  unsigned state = piece_seed * 2654435761u + 1;
  for (size_t at = 0; at < n;) {
    state = state * 1103515245u + 12345u;
    const size_t piece = std::min<size_t>(n - at, 1 + (state >> 16) % (1 + piece_seed % 64));
    piece_parser.Feed(stream + at, piece, record_length, piece_sink, piece_counts);
    at += piece;
  }

  Check(Same(whole_counts, piece_counts), "counts differ between whole and piecewise parsing");
  Check(whole_sink.status == piece_sink.status && whole_sink.statuses == piece_sink.statuses,
        "status packets differ between whole and piecewise parsing");
  Check(whole_sink.frames == piece_sink.frames,
        "data frames differ between whole and piecewise parsing");
  Check(whole_counts.lost_bytes <= n, "more bytes lost than received");
  Check(whole_counts.status_good == whole_sink.statuses, "status packets miscounted");

  // The worker processes the last frame it accepted.
  if (whole_counts.frames_good > 0) {
    const Rx_Frame f = whole_parser.Accepted();
    static const Worker_Snapshot snapshot;
    Process_Frame(snapshot, f.analog, f.analog_len, f.digital, f.digital_len, f.trailer);
  }
  return 0;
}
