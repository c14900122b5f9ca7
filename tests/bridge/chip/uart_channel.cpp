#include "uart_channel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace chip {
namespace {

// Full speed carries at most 19 bulk packets of 64 bytes in a 1 ms frame, high speed 13 of 512
// bytes in a 125 us microframe (each direction counted alone here; the real bus shares them).
constexpr Chip_Kind FT232R_Kind{0x6001, 0x0600, 64, 256, 128, 19000, false, 1, "12"};
constexpr Chip_Kind FT232H_Kind{0x6014, 0x0900, 512, 1024, 1024, 104000, true, 1, "480"};
constexpr Chip_Kind FT2232H_Kind{0x6010, 0x0700, 512, 4096, 4096, 104000, true, 2, "480"};

// Under RTS/CTS flow control the chip drops RTS while fewer than this many bytes of its receive
// buffer are free (the data sheets give no figure; a sender stops within a character or two).
constexpr size_t Rts_Margin = 32;
// A sender may still send this many characters after its CTS input drops (those in its
// transmitter already): the peer here always sends them, the worst the data sheets allow.
constexpr size_t Late_Characters = 3;
// In asynchronous bit-bang mode the pins change at 16 times the baud rate.
constexpr double Pin_Clock_Per_Baud = 16;
constexpr size_t Mark_Limit = 1 << 20;
constexpr uint8_t Modem_Fixed = 0x01, Modem_Cts = 0x10, Modem_Dsr = 0x20;
constexpr uint8_t Line_Transmitter_Empty = 0x60;
// The longest step of the chip's time: short enough that no buffer fills unseen within one.
constexpr auto Max_Step = std::chrono::milliseconds(1);
constexpr auto Min_Step = std::chrono::microseconds(20);

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Moves up to `n` bytes from the front of `from` to `out`; returns how many.
size_t Take_Front(std::deque<uint8_t>& from, uint8_t* out, size_t n) {
  n = std::min(n, from.size());
  std::copy_n(from.begin(), n, out);
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

}  // namespace

const Chip_Kind& Kind_Of(Chip_Type type) {
  switch (type) {
    case Chip_Type::FT232H: return FT232H_Kind;
    case Chip_Type::FT2232H: return FT2232H_Kind;
    case Chip_Type::FT232R: break;
  }
  return FT232R_Kind;
}

void Release(Urb& u) {
  if (u.buffer) g_object_unref(u.buffer);
  if (u.urb) g_object_unref(u.urb);
  u = {};
}

Uart_Channel::Uart_Channel(const Chip_Kind& kind, std::shared_ptr<Uart_Peer> peer,
                           Clock::time_point now, std::deque<Urb>* completed)
    : kind_(kind), peer_(std::move(peer)), completed_(completed), at_(now), step_(Max_Step) {}

Uart_Channel::~Uart_Channel() {
  for (auto* list : {&in_, &out_})
    for (Urb& u : *list) Release(u);
}

// --- time -----------------------------------------------------------------------------------

void Uart_Channel::Advance(Clock::time_point now) {
  while (at_ < now) {
    // Nothing on the USB side can happen before `quiet_until`: the receive buffer alone fills
    // (or holds the sender back), which one step of any length gets right.
    Clock::time_point quiet_until = at_;
    if (Idle_Usb()) {
      if (in_.empty() || faults_.mute_in)
        quiet_until = Clock::time_point::max();
      else if (starve_until_ > at_)
        quiet_until = starve_until_;
    }
    const Clock::time_point t = quiet_until > at_ ? std::min(now, quiet_until) : std::min(now, at_ + step_);
    Step(t, Seconds(t - at_));
    at_ = t;
  }
}

void Uart_Channel::Step(Clock::time_point t, double seconds) {
  Usb_Out(seconds);
  Transmit(t, seconds);
  Receive(t, seconds);
  Usb_In(t, seconds);
  const bool dropped = !Rts() && (record.flow_control & Flow_Rts_Cts);
  if (dropped && !rts_dropped_) ++record.rts_drops;
  rts_dropped_ = dropped;
}

double Uart_Channel::Char_Rate() const {
  const double stop = record.stop_bits == 1 ? 1.5 : record.stop_bits == 2 ? 2 : 1;
  return record.baud / (1 + record.data_bits + (record.parity ? 1 : 0) + stop);
}

bool Uart_Channel::Rts() const {
  if (record.flow_control & Flow_Rts_Cts) return rx_.size() + Rts_Margin < kind_.rx_size;
  return record.rts;
}

bool Uart_Channel::May_Transmit() const {
  return !(record.flow_control & Flow_Rts_Cts) || !peer_ || peer_->Clear_To_Send();
}

// --- USB OUT and the transmitter ------------------------------------------------------------

// The chip takes an OUT packet only while its transmit buffer has room for it; the URB ends
// once its last packet is taken, so a write lasts as long as the buffer takes to drain.
void Uart_Channel::Usb_Out(double seconds) {
  out_credit_ = std::min(out_credit_ + seconds * kind_.usb_packets_per_second,
                         kind_.usb_packets_per_second * 1e-3);
  bool waited = false;
  while (!out_.empty()) {
    Urb& u = out_.front();
    const size_t n = std::min(kind_.packet, u.Length() - u.done);
    if (n > 0) {
      if (out_credit_ < 1) break;
      if (kind_.tx_size - tx_.size() < n) {
        waited = true;
        break;
      }
      tx_.insert(tx_.end(), u.Data() + u.done, u.Data() + u.done + n);
      u.done += n;
      out_credit_ -= 1;
      record.bytes_out += n;
      if (record.bit_bang) record.bit_bang_bytes += n;
    }
    if (u.done < u.Length()) continue;
    u.Finish(0);
    completed_->push_back(u);
    out_.pop_front();
  }
  if (waited) ++record.out_waits;
}

void Uart_Channel::Transmit(Clock::time_point t, double seconds) {
  uint8_t buf[4096];
  if (record.bit_bang) {
    // Each pin byte is driven in turn and the pins it set are sampled back for the host.
    pins_ += seconds * Pin_Clock_Per_Baud * record.baud;
    while (pins_ >= 1 && !tx_.empty()) {
      const size_t n = Take_Front(tx_, buf, std::min(sizeof buf, static_cast<size_t>(pins_)));
      if (peer_) peer_->Pins(buf, n);
      const size_t keep = std::min(n, kind_.rx_size - rx_.size());
      rx_.insert(rx_.end(), buf, buf + keep);
      pins_ -= static_cast<double>(n);
    }
    pins_ = std::min(pins_, 1.0);
    return;
  }
  if (!May_Transmit()) {
    wire_out_ = 0;
    return;
  }
  wire_out_ += seconds * Char_Rate();
  while (wire_out_ >= 1 && !tx_.empty()) {
    const size_t n = Take_Front(tx_, buf, std::min(sizeof buf, static_cast<size_t>(wire_out_)));
    if (peer_) peer_->Serial_In(buf, n, t);
    wire_out_ -= static_cast<double>(n);
  }
  wire_out_ = std::min(wire_out_, 1.0);  // an idle wire saves no time for later
}

// --- the receiver and USB IN ----------------------------------------------------------------

// What the peer sends arrives at the baud rate. Under RTS/CTS flow control the chip drops RTS
// near the end of its buffer; a peer that honours it stops, one that does not overruns it.
void Uart_Channel::Receive(Clock::time_point t, double seconds) {
  if (record.bit_bang || !peer_) {
    wire_in_ = 0;
    return;
  }
  wire_in_ += seconds * Char_Rate();
  uint8_t buf[4096];
  const bool flow = record.flow_control & Flow_Rts_Cts;
  while (wire_in_ >= 1) {
    const bool rts = Rts();
    if (rts) late_left_ = Late_Characters;
    size_t ask = std::min(sizeof buf, static_cast<size_t>(wire_in_));
    if (flow && rts) ask = std::min(ask, kind_.rx_size - Rts_Margin - rx_.size());
    if (flow && !rts && late_left_ > 0) ask = std::min(ask, late_left_);
    // The peer sees its CTS drop only after its last few characters.
    const bool cts_seen = rts || late_left_ > 0;
    const size_t got = peer_->Serial_Out(buf, ask, t, cts_seen);
    if (flow && !rts) {
      const size_t late = std::min(got, late_left_);
      late_left_ -= late;
      record.ignored_rts += got - late;
    }
    wire_in_ -= static_cast<double>(got);
    Take_In(buf, got);
    if (got < ask) break;
  }
  wire_in_ = std::min(wire_in_, 1.0);
}

void Uart_Channel::Take_In(const uint8_t* data, size_t n) {
  if (n == 0) return;
  if (errors_reported_) {  // the errors belonged to the character before
    line_errors_ = 0;
    errors_reported_ = false;
  }
  const size_t keep = std::min(n, kind_.rx_size - rx_.size());
  rx_.insert(rx_.end(), data, data + keep);
  if (keep == n) return;
  record.rx_lost += n - keep;
  line_errors_ |= Line_Overrun;  // reported with the packets after the loss
}

// IN packets go to the oldest waiting URB: full ones while the buffer holds a packet's worth,
// else a short one (perhaps only the two status bytes) once the latency timer has run out; a
// short packet or a full URB ends the URB.
void Uart_Channel::Usb_In(Clock::time_point t, double seconds) {
  in_credit_ = std::min(in_credit_ + seconds * kind_.usb_packets_per_second,
                        kind_.usb_packets_per_second * 1e-3);
  if (t < starve_until_ || faults_.mute_in) return;
  const size_t payload = kind_.packet - 2;
  const auto latency = std::chrono::milliseconds(record.latency_ms);
  while (!in_.empty() && in_credit_ >= 1) {
    Urb& u = in_.front();
    bool done = Fault_In(u);
    if (!done && u.Length() - u.done < kind_.packet) {  // a URB too small for a packet
      u.Finish(0);
      done = true;
    }
    if (!done) {
      const bool full = rx_.size() >= payload;
      if (!full && t - last_packet_ < latency) break;
      Put_Packet(u, std::min(rx_.size(), payload), t);
      done = !full || u.Length() - u.done < kind_.packet;
      if (done) u.Finish(0);
    }
    in_credit_ -= 1;
    if (!done) continue;
    completed_->push_back(u);
    in_.pop_front();
    if (in_.empty()) in_empty_since_ = t;
  }
}

// An injected fault ends the URB without data: true when one did.
bool Uart_Channel::Fault_In(Urb& u) {
  if (halted_) {
    u.Finish(-EPIPE);
  } else if (faults_.failed_reads != 0) {
    if (faults_.failed_reads > 0) --faults_.failed_reads;
    u.Finish(-faults_.read_error);
  } else {
    return false;
  }
  ++record.failed_transfers;
  return true;
}

void Uart_Channel::Put_Packet(Urb& u, size_t data, Clock::time_point t) {
  uint8_t* p = u.Data() + u.done;
  const bool cts = !peer_ || peer_->Clear_To_Send();
  p[0] = static_cast<uint8_t>(Modem_Fixed | Modem_Dsr | (cts ? Modem_Cts : 0));
  p[1] = static_cast<uint8_t>((tx_.empty() ? Line_Transmitter_Empty : 0) | line_errors_);
  const bool overrun = line_errors_ & Line_Overrun;
  if (overrun && !overrun_shown_) ++record.overruns;
  if (overrun) ++record.overrun_packets;
  if (line_errors_ & (Line_Parity | Line_Framing | Line_Break)) ++record.error_packets;
  overrun_shown_ = overrun;
  errors_reported_ = line_errors_ != 0;
  Take_Front(rx_, p + 2, data);
  u.done += 2 + data;
  last_packet_ = t;
  ++record.in_packets;
  record.bytes_in += data;
  if (marks.size() < Mark_Limit) marks.push_back({t, record.bytes_in});
}

// --- host requests --------------------------------------------------------------------------

std::vector<uint8_t> Uart_Channel::Vendor(const Control_Request& r) {
  switch (r.request) {
    case Sio_Reset:
      if (r.value != Purge_Host_Writes) rx_.clear();
      if (r.value != Purge_Host_Reads) tx_.clear();
      if (r.value == 0) {
        line_errors_ = 0;
        errors_reported_ = false;
      }
      break;
    case Sio_Modem_Control:
      if (r.value & 0x0200) record.rts = r.value & 0x02;
      break;
    case Sio_Set_Flow_Control:
      record.flow_control = static_cast<uint8_t>(r.index >> 8);
      break;
    case Sio_Set_Baud:
      Set_Baud(r.value, r.index);
      break;
    case Sio_Set_Data:
      record.data_bits = static_cast<uint8_t>(r.value & 0xFF);
      record.parity = static_cast<uint8_t>((r.value >> 8) & 7);
      record.stop_bits = static_cast<uint8_t>((r.value >> 11) & 3);
      Update_Step();
      break;
    case Sio_Poll_Modem_Status: {
      const bool cts = !peer_ || peer_->Clear_To_Send();
      return {static_cast<uint8_t>(Modem_Fixed | Modem_Dsr | (cts ? Modem_Cts : 0)),
              static_cast<uint8_t>((tx_.empty() ? Line_Transmitter_Empty : 0) | line_errors_)};
    }
    case Sio_Set_Latency:
      record.latency_ms = std::max<int>(1, r.value & 0xFF);
      break;
    case 0x0A:  // the latency timer
      return {static_cast<uint8_t>(record.latency_ms)};
    case Sio_Set_Bit_Mode:
      Set_Bit_Mode((r.value >> 8) == 0x01);
      break;
    default:
      break;
  }
  return {};
}

// A quarter of the receive buffer's filling time, within bounds.
void Uart_Channel::Update_Step() {
  const std::chrono::duration<double> quarter(static_cast<double>(kind_.rx_size) / 4 / Char_Rate());
  step_ = std::clamp(std::chrono::duration_cast<Clock::duration>(quarter), Clock::duration(Min_Step),
                     Clock::duration(Max_Step));
}

// The divisor as libftdi1 and the vendor's driver encode it: 14 bits of integer, three bits
// naming an eighth, and (H types) the 120 MHz clock; the H types' extra bits ride in the high
// byte of the index, whose low byte names the interface.
void Uart_Channel::Set_Baud(uint16_t value, uint16_t index) {
  static constexpr int Eighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
  const uint32_t high = kind_.h_clock ? index >> 8 : index;
  const uint32_t encoded = value | high << 16;
  const uint32_t whole = encoded & 0x3FFF;
  const int eighths = Eighths[(encoded >> 14) & 7];
  const double base = (encoded & 0x20000) ? 12e6 : 3e6;
  double baud = base / (whole + eighths / 8.0);
  if (whole == 0 && eighths == 0) baud = base;
  if (whole == 1 && eighths == 0) baud = base * 2 / 3;
  record.baud = static_cast<uint32_t>(std::lround(baud));
  Update_Step();
}

void Uart_Channel::Set_Bit_Mode(bool on) {
  if (on != record.bit_bang && peer_) peer_->Bit_Bang(on);
  record.bit_bang = on;
  pins_ = wire_out_ = wire_in_ = 0;
}

// --- URBs and faults --------------------------------------------------------------------------

void Uart_Channel::Submit_In(const Urb& u, Clock::time_point now) {
  if (in_.empty() && in_empty_since_ != Clock::time_point{})
    record.longest_without_in = std::max(record.longest_without_in, now - in_empty_since_);
  in_.push_back(u);
}

bool Uart_Channel::Discard(unsigned long address) {
  for (auto* list : {&in_, &out_})
    for (auto it = list->begin(); it != list->end(); ++it)
      if (it->urb->client_addr == address) {
        it->Finish(-ENOENT);
        completed_->push_back(*it);
        list->erase(it);
        if (in_.empty()) in_empty_since_ = at_;
        return true;
      }
  return false;
}

// The cable is pulled: the URBs end, and nothing behind the UART is reached any more.
void Uart_Channel::Unplug() {
  peer_.reset();
  for (auto* list : {&in_, &out_}) {
    for (Urb& u : *list) {
      u.Finish(-ENODEV);
      completed_->push_back(u);
    }
    list->clear();
  }
}

void Uart_Channel::Inject(const Usb_Faults& f) {
  faults_ = f;
  halted_ = f.stall_in;
}

bool Uart_Channel::Fail_Control() {
  if (faults_.failed_controls == 0) return false;
  if (faults_.failed_controls > 0) --faults_.failed_controls;
  ++record.failed_transfers;
  return true;
}

}  // namespace chip
