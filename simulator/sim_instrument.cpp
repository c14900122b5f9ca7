#include "sim_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/clbr_records.h"
#include "acquisition/crc16.h"
#include "acquisition/d2xx.h"
#include "acquisition/fpga_image.h"
#include "acquisition/link_format.h"
#include "acquisition/register_image.h"

namespace sim {
namespace {

constexpr double Link_Bytes_Per_Second = 300000;  // 3 Mbaud, 10 bits a byte
constexpr double Status_Period = 0.1;
constexpr size_t Max_Backlog = 1 << 20;  // bytes the host may leave unread before frames pause
constexpr uint8_t Firmware_Version = 16;  // reported as version - 300
constexpr uint8_t Fpga_Version = 16;
constexpr uint16_t Flash_Hash = 0x5A17;
constexpr uint64_t Dna_Base = 0x00C0FFEE00000000ull;

std::array<uint8_t, 64> Calibrated(const Clbr_Block& record) {
  Clbr_Block b = record;
  b.Store_Crc();
  return b.bytes;
}

}  // namespace

void Apply_Faults(Options& o, const Faults& f) {
  o.silent = f.silent;
  o.no_frames = f.no_frames;
  o.no_start = f.no_start;
  o.no_ack = f.no_ack;
  o.no_cts = f.no_cts;
  o.fpga_fail = f.fpga_fail;
  o.flash_failure = f.flash;
  o.no_clbr = f.no_clbr;
}

Instrument::Instrument(const Options& options, bool family, uint32_t location)
    : options_(options), family_(family), location_(location),
      zero_clbr_(Calibrated(Default_Zero_Clbr())), sys_clbr_(Calibrated(Default_Sys_Clbr())) {
  if (family_) Load_Calibration_Memory(options_.flash_path, zero_clbr_, sys_clbr_);
}

// --- the chip ---------------------------------------------------------------------------

void Instrument::Write(const uint8_t* data, size_t n, double now) {
  if (!family_ || n == 0) return;
  if (bit_bang_) {
    Drive_Pins(data, n);
    // In bit-bang mode the chip returns the pin states it samples; the host discards them.
    Send({pins_}, false, now);
    return;
  }
  for (size_t i = 0; i < n; ++i) Serial_Byte(data[i], now);
}

void Instrument::Drive_Pins(const uint8_t* pins, size_t n) {
  if (!family_) return;
  for (size_t i = 0; i < n; ++i) Bit_Bang(pins[i]);
}

void Instrument::Set_Bit_Mode(uint8_t, uint8_t mode) {
  if (mode == FT_BITMODE_ASYNC_BITBANG) {
    bit_bang_ = true;
    return;
  }
  if (mode != 0) return;
  if (bit_bang_ && fpga_ == Fpga::Loading) Finish_Loading();
  bit_bang_ = false;
}

void Instrument::Purge_Rx() { out_.clear(); }

void Instrument::Cut_Output() {
  out_.clear();
  link_free_ = 0;
}

void Instrument::Reset_Port() {
  bit_bang_ = false;
  out_.clear();
  in_packet_ = false;
  preamble_count_ = 0;
}

size_t Instrument::Queued(double now) {
  if (options_.paced) {
    Produce_Until(now);
  } else if (out_.empty() && fpga_ == Fpga::Running && !options_.silent) {
    // Unpaced, the instrument's clock jumps to its next event whenever the host has read
    // everything, until that event sends something.
    for (int i = 0; i < 100000 && out_.empty(); ++i) {
      const bool run = Sends_Frames();
      Produce_Until(run ? std::min(next_status_, next_frame_) : next_status_);
    }
  }
  return Available(now);
}

size_t Instrument::Available(double now) const {
  size_t n = 0;
  for (const Packet& p : out_) {
    size_t sent = p.bytes.size();
    if (options_.paced && now < p.end)
      sent = std::min(sent, static_cast<size_t>(std::max(0.0, (now - p.start) * Link_Bytes_Per_Second)));
    if (sent > p.read) n += sent - p.read;
    if (sent < p.bytes.size()) break;
  }
  return n;
}

size_t Instrument::Read(uint8_t* out, size_t n, double now) {
  n = std::min(n, Queued(now));
  size_t done = 0;
  while (done < n && !out_.empty()) {
    Packet& p = out_.front();
    const size_t k = std::min(n - done, p.bytes.size() - p.read);
    std::memcpy(out + done, p.bytes.data() + p.read, k);
    p.read += k;
    done += k;
    if (p.read == p.bytes.size()) {
      if (p.frame && frame_read_) frame_read_(p.bytes, p.end);
      out_.pop_front();
      if (fpga_ == Fpga::Running) ++packets_read_;
    }
  }
  return done;
}

void Instrument::Send(std::vector<uint8_t> bytes, bool frame, double now) {
  Packet p;
  p.bytes = std::move(bytes);
  p.frame = frame;
  p.start = std::max(options_.paced ? now : clock_, link_free_);
  p.end = p.start + static_cast<double>(p.bytes.size()) / Link_Bytes_Per_Second;
  link_free_ = p.end;
  out_.push_back(std::move(p));
}

// A good block write arrived: frames not yet on their way are dropped and the one in
// transmission is cut short, so that the acknowledge goes out next.
void Instrument::Cut_Frames(double now) {
  for (auto it = out_.begin(); it != out_.end();) {
    if (!it->frame) {
      ++it;
      continue;
    }
    size_t keep = it->read;
    if (options_.paced && now > it->start)
      keep = std::max(keep, std::min(it->bytes.size(),
                                     static_cast<size_t>((now - it->start) * Link_Bytes_Per_Second)));
    if (keep == it->read) {  // nothing more of it will be sent
      it = out_.erase(it);
      continue;
    }
    it->bytes.resize(keep);
    it->end = it->start + static_cast<double>(keep) / Link_Bytes_Per_Second;
    ++it;
  }
  link_free_ = out_.empty() ? (options_.paced ? now : clock_) : out_.back().end;
}

// --- FPGA configuration -----------------------------------------------------------------

void Instrument::Bit_Bang(uint8_t pins) {
  if (!(pins & Pin_Reset)) {
    // The FPGA's reset ends what it was sending, and what it held while flow control stopped it.
    if (fpga_ != Fpga::Unconfigured) Cut_Output();
    fpga_ = Fpga::Unconfigured;
  } else if (fpga_ == Fpga::Unconfigured) {
    fpga_ = Fpga::Loading;  // reset released: configuration data follows
    edges_ = 0;
    shift_ = 0;
    image_crc_ = Crc16_Init;
    image_differs_ = false;
    image_.clear();
    tail_ok_ = true;
  } else if (fpga_ == Fpga::Loading && (pins & Pin_Clock) && !(pins_ & Pin_Clock)) {
    const int bit = pins & Pin_Data;
    if (edges_ < uint64_t{FPGA_Image_Length} * 8) {
      shift_ = static_cast<uint8_t>(shift_ << 1 | bit);
      if (edges_ % 8 == 7) Image_Byte(shift_, edges_ / 8);
    } else if (!bit) {
      tail_ok_ = false;
    }
    ++edges_;
  }
  pins_ = pins;
}

void Instrument::Image_Byte(uint8_t byte, uint64_t index) {
  Crc16_Update(byte, image_crc_);
  image_.push_back(byte);
  if (options_.fpga_strict &&
      (index >= options_.fpga_image.size() || options_.fpga_image[index] != byte))
    image_differs_ = true;
}

// The image must have its full length, followed by clock pulses with data 1: 64 pairs of pin
// bytes give 63 rising edges after the image's last (which left the clock high). A strict FPGA
// takes its own image only.
void Instrument::Finish_Loading() {
  const uint64_t bits = uint64_t{FPGA_Image_Length} * 8;
  const bool ok = tail_ok_ && (edges_ == bits + FPGA_Tail_Pairs - 1 || edges_ == bits + FPGA_Tail_Pairs);
  const bool own_image = !options_.fpga_strict || (!image_differs_ && options_.fpga_image.size() == FPGA_Image_Length);
  fpga_ = ok && own_image && !options_.fpga_fail ? Fpga::Loaded : Fpga::Failed;
  start_match_ = 0;
}

// --- host packets -------------------------------------------------------------------------

void Instrument::Serial_Byte(uint8_t b, double now) {
  if (fpga_ == Fpga::Loaded) {
    if (b == FPGA_Start_Command[start_match_])
      ++start_match_;
    else
      start_match_ = b == FPGA_Start_Command[0] ? 1 : 0;
    if (start_match_ == FPGA_Start_Command.size()) Start(now);
    return;
  }
  if (fpga_ == Fpga::Running) Host_Packet_Byte(b, now);
}

void Instrument::Start(double now) {
  fpga_ = Fpga::Running;
  packets_read_ = 0;
  if (options_.paced) clock_ = now;
  regs_.fill(0);
  awg_running_ = false;
  awg_loaded_ = false;
  awg_.Stop();
  in_packet_ = false;
  preamble_count_ = 0;
  next_status_ = clock_ + Status_Period;
  next_frame_ = run_start_ = clock_;
  if (!options_.no_start) Send_Status(status::Kind_Started, now);
  packets_sent_ = 0;
  frames_built_ = 0;
  garble_seed_ = 0x2545F491;
}

// The same start detection as the program's receiver: at least 24 chained preamble bytes,
// then 0x00.
void Instrument::Host_Packet_Byte(uint8_t b, double now) {
  const bool start = b == Packet_Start_Byte && preamble_count_ >= Preamble_Length;
  if ((previous_ == 0xAA && b == 0x0F) || (previous_ == 0x0F && b == 0x55) ||
      (previous_ == 0x55 && b == 0xAA))
    ++preamble_count_;
  else
    preamble_count_ = b == 0xAA ? 1 : 0;
  previous_ = b;
  if (start) {
    in_packet_ = true;
    body_.clear();
    return;
  }
  if (!in_packet_) return;
  body_.push_back(b);
  if (body_.size() > 1024) {
    in_packet_ = false;  // no block write is this long: it was not one
  } else if (Host_Packet_Complete()) {
    in_packet_ = false;
    Apply_Host_Packet(now);
  }
}

bool Instrument::Host_Packet_Complete() const {
  if (body_.size() < 2) return false;
  size_t i = 2;
  for (unsigned k = 0; k < body_[1]; ++k) {
    if (i >= body_.size()) return false;
    i += 3 + body_[i];
  }
  return body_.size() == i + 2;
}

bool Instrument::Carries_Record() const {
  for (size_t i = 2, k = 0; k < body_[1]; ++k) {
    const unsigned address = body_[i + 1] | body_[i + 2] << 8;
    if (body_[i] == 64 && (address == 0xF400 || address == 0xF600)) return true;
    i += 3 + body_[i];
  }
  return false;
}

void Instrument::Apply_Host_Packet(double now) {
  // A damaged packet, or one whose length byte disagrees with its blocks, changes nothing and
  // is not acknowledged.
  if (Crc16_Block(body_.data(), body_.size()) != 0) return;
  if (body_[0] != static_cast<uint8_t>(body_.size() - 3)) return;
  if (options_.no_clbr && Carries_Record()) return;
  bool settings = false, records = false;
  for (size_t i = 2, k = 0; k < body_[1]; ++k) {
    const size_t count = body_[i];
    const unsigned address = body_[i + 1] | body_[i + 2] << 8;
    const uint8_t* data = body_.data() + i + 3;
    if (address >= 0xFF00 && address + count <= 0xFF00 + regs_.size()) {
      std::memcpy(regs_.data() + (address - 0xFF00), data, count);
      settings = true;
    } else if (count == 64 && address == 0xF400) {
      std::memcpy(zero_clbr_.data(), data, 64);
      records = true;
    } else if (count == 64 && address == 0xF600) {
      std::memcpy(sys_clbr_.data(), data, 64);
      records = true;
    } else if (count == 64 && address == 0xB000) {
      std::memcpy(dac_table_.data(), data, 64);
    } else if (address >= 0xA000 && address + count <= 0xB000) {
      std::memcpy(awg_memory_.data() + (address - 0xA000), data, count);
      awg_loaded_ = true;
    }
    i += 3 + count;
  }
  if (records) Save_Calibration_Memory(options_.flash_path, zero_clbr_, sys_clbr_);
  if (options_.paced) clock_ = std::max(clock_, now);
  if (settings) {
    // New settings: what was captured with the old ones is not sent, capture restarts.
    Cut_Frames(now);
    next_frame_ = run_start_ = clock_;
    // The start bit starts the program from address 0; a running program that was replaced
    // meanwhile runs the new one from its start.
    if ((regs_[0x71] & 0x80) || (awg_running_ && awg_loaded_)) {
      awg_running_ = true;
      awg_.Start(awg_memory_.data(), clock_);
    }
    awg_loaded_ = false;
    if ((regs_[0x70] & 7) != 6) {
      awg_running_ = false;
      awg_.Stop();
    }
  }
  if (!options_.no_ack) {
    Cut_Frames(now);
    Send_Status(status::Kind_Ack, now);
  }
}

// --- what the instrument sends --------------------------------------------------------------

void Instrument::Send_Status(uint8_t kind, double now) {
  if (options_.silent && kind != status::Kind_Started) return;
  std::array<uint8_t, Status_Payload_Size> p{};
  p[status::Kind] = kind;
  p[status::Firm_Ver] = Firmware_Version;
  p[status::Fpga_Ver] = Fpga_Version;
  p[status::Flash_Failure] = options_.flash_failure ? 1 : 0;
  Put_U16(&p[status::Device_Type], options_.device_type);
  Put_U16(&p[status::Flash_Hash], Flash_Hash);
  const uint64_t dna = Dna_Base | location_;
  for (int i = 0; i < 8; ++i) p[status::Fpga_Dna + i] = static_cast<uint8_t>(dna >> (8 * i));
  p[status::Status_Bits] = awg_running_ ? 0x00 : 0x01;  // bit 0: no generator program running

  const int source = regs_[0x30] & 0x0F;
  const bool period = regs_[0x30] & 0x10;
  const double f = Source_Freq_Hz(regs_, source, options_.inputs, &awg_);
  uint32_t count = 0, ticks = 0;
  uint8_t flags = static_cast<uint8_t>(source | (period ? 0x10 : 0));
  // The 200 MHz ticks come from the reference oscillator: fast by its error.
  const double tick_hz = 2e8 * (1 + Reference_Error_Ppm(regs_, options_.calibration) * 1e-6);
  if (f <= 0) {
    flags |= 0x60;  // nothing measured
  } else if (period) {
    ticks = static_cast<uint32_t>(std::lround(tick_hz / f));
    count = static_cast<uint32_t>(std::lround(f * 0.1));
  } else {
    count = static_cast<uint32_t>(std::lround(f * 0.1)) + 1;  // edges in a 0.1 s gate
    ticks = static_cast<uint32_t>(std::lround((count - 1) / f * tick_hz));
  }
  p[status::Fm_Flags] = flags;
  Put_U32(&p[status::Fm_Count], count);
  Put_U32(&p[status::Fm_Ticks], ticks);

  std::memcpy(&p[status::Zero_Clbr], zero_clbr_.data(), 64);
  std::memcpy(&p[status::Sys_Clbr], sys_clbr_.data(), 64);
  Put_U16(&p[status::Vcc_Raw], Supply_Raw(regs_, options_.calibration, options_.vcc_raw));
  Put_U16(&p[status::On_Cnt], 1);
  Put_U16(&p[status::Image_Check], image_crc_);

  const auto preamble = Packet_Preamble();
  std::vector<uint8_t> packet(preamble.begin(), preamble.end());
  packet.push_back(Status_Type_Byte);
  packet.insert(packet.end(), p.begin(), p.end());
  const uint16_t crc = Crc16_Block(packet.data() + preamble.size(), packet.size() - preamble.size());
  packet.push_back(static_cast<uint8_t>(crc));
  packet.push_back(static_cast<uint8_t>(crc >> 8));
  if (kind != status::Kind_Started && options_.corrupt_every &&
      ++packets_sent_ % options_.corrupt_every == 0)
    packet.back() ^= 0xFF;
  Send(std::move(packet), false, now);
}

bool Instrument::Sends_Frames() const { return (regs_[0x21] & 1) && !options_.no_frames; }

// Sends everything due up to the instrument time t: the periodic status and, while the run bit
// is set, data frames.
void Instrument::Produce_Until(double t) {
  if (fpga_ != Fpga::Running || options_.silent) return;
  for (;;) {
    const bool run = Sends_Frames();
    const bool frame_first = run && next_frame_ < next_status_;
    const double next = frame_first ? next_frame_ : next_status_;
    if (next > t) return;
    clock_ = std::max(clock_, next);
    if (!frame_first) {
      Send_Status(1, clock_);
      next_status_ += Status_Period;
      continue;
    }
    size_t backlog = 0;
    for (const Packet& p : out_) backlog += p.bytes.size() - p.read;
    std::vector<uint8_t> frame;
    if (backlog < Max_Backlog) {
      Capture c{&regs_, options_.device_type, clock_, run_start_, &options_.inputs,
                options_.rotate, frames_built_, &options_.calibration, options_.vcc_raw, &awg_};
      frame = Build_Data_Frame(c);
    }
    if (!frame.empty()) {
      ++frames_built_;
      if (options_.garble_every && frames_built_ % options_.garble_every == 0) {
        // xorshift: the same run of damage every time
        garble_seed_ ^= garble_seed_ << 13;
        garble_seed_ ^= garble_seed_ >> 17;
        garble_seed_ ^= garble_seed_ << 5;
        Garble_Frame(frame, garble_seed_ >> 16, garble_seed_);
      }
      if (options_.corrupt_every && ++packets_sent_ % options_.corrupt_every == 0) frame.back() ^= 0xFF;
      Send(std::move(frame), true, clock_);
    }
    const double gap = std::max(Record_Seconds(regs_), regs_[0x22] / 1000.0);
    next_frame_ = std::max(clock_ + std::max(gap, 1e-6), link_free_);
  }
}

}  // namespace sim
