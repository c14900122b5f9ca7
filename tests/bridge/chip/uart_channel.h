// One interface of the modelled chip: its UART with the receive and transmit buffers, the
// modem lines, the bit-bang pins, and the bulk IN and OUT transfers the host has waiting on its
// endpoints. Its time runs only when Advance is called (at every call the host makes), in
// steps short enough that a buffer cannot fill unseen within one.
#pragma once

#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ftdi_chip.h"

namespace chip {

// What decides a chip's pace, from its data sheet.
struct Chip_Kind {
  uint16_t product_id, bcd_device;
  size_t packet;          // bulk packet size
  size_t rx_size;         // receive buffer: UART to USB
  size_t tx_size;         // transmit buffer: USB to UART
  double usb_packets_per_second;  // bulk packets the bus carries in each direction at most
  bool h_clock;           // the 120 MHz baud clock of the H types (else 48 MHz)
  int interfaces;
  const char* speed;      // sysfs "speed"
};
const Chip_Kind& Kind_Of(Chip_Type type);

// A URB the host submitted, resolved into this process's copy while it is in flight.
struct Urb {
  UMockdevIoctlData* urb = nullptr;
  UMockdevIoctlData* buffer = nullptr;
  size_t done = 0;  // bytes put into an IN buffer, or taken from an OUT buffer, so far
  usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
  uint8_t* Data() const { return buffer ? buffer->data : nullptr; }
  size_t Length() const { return buffer ? static_cast<size_t>(buffer->data_len) : 0; }
  // Ends the URB with `status` and what was done.
  void Finish(int status) {
    Fields()->status = status;
    Fields()->actual_length = static_cast<int>(done);
  }
};
void Release(Urb& u);

class Uart_Channel {
 public:
  Uart_Channel(const Chip_Kind& kind, std::shared_ptr<Uart_Peer> peer, Clock::time_point now,
               std::deque<Urb>* completed);
  ~Uart_Channel();

  // Runs the chip's side up to `now`.
  void Advance(Clock::time_point now);

  // A vendor request for this interface; the reply of a request that reads.
  std::vector<uint8_t> Vendor(const Control_Request& r);
  void Submit_In(const Urb& u, Clock::time_point now);
  void Submit_Out(const Urb& u) { out_.push_back(u); }
  // Gives a waiting URB back with -ENOENT (the host's discard); false when none has `address`.
  bool Discard(unsigned long address);
  // The cable is pulled: every waiting URB ends with -ENODEV.
  void Unplug();
  // Clears the IN endpoint's halt (unless the fault halts it again).
  void Clear_Halt() { halted_ = faults_.stall_in && faults_.stall_again; }

  void Inject(const Usb_Faults& f);
  void Starve_In(Clock::time_point until) { starve_until_ = until; }
  void Line_Error(uint8_t bits) {
    line_errors_ |= bits & (Line_Parity | Line_Framing | Line_Break);
    errors_reported_ = false;
  }
  // URBs waiting on its endpoints.
  size_t Waiting() const { return in_.size() + out_.size(); }
  // A control transfer meets the injected failures: true when this one fails.
  bool Fail_Control();

  Chip_Record record;
  std::vector<Sent_Mark> marks;

 private:
  void Step(Clock::time_point t, double seconds);
  void Usb_Out(double seconds);
  void Transmit(Clock::time_point t, double seconds);
  void Receive(Clock::time_point t, double seconds);
  void Usb_In(Clock::time_point t, double seconds);
  bool Fault_In(Urb& u);
  void Put_Packet(Urb& u, size_t data, Clock::time_point t);
  void Take_In(const uint8_t* data, size_t n);
  // The chip's RTS output: under RTS/CTS flow control, low while the receive buffer is nearly full.
  bool Rts() const;
  bool May_Transmit() const;
  double Char_Rate() const;  // characters a second at the baud rate and frame
  void Set_Baud(uint16_t value, uint16_t index);
  void Update_Step();
  void Set_Bit_Mode(bool on);
  bool Idle_Usb() const { return out_.empty() && tx_.empty(); }

  const Chip_Kind& kind_;
  std::shared_ptr<Uart_Peer> peer_;
  std::deque<Urb>* completed_;
  Clock::time_point at_;
  Clock::duration step_;

  std::deque<uint8_t> rx_, tx_;
  std::deque<Urb> in_, out_;
  double in_credit_ = 0, out_credit_ = 0, wire_in_ = 0, wire_out_ = 0, pins_ = 0;
  Clock::time_point last_packet_{};
  Clock::time_point starve_until_{};
  Clock::time_point in_empty_since_{};  // when the last waiting IN URB ended (none submitted yet: epoch)
  uint8_t line_errors_ = 0;  // for every IN packet until the next character arrives
  bool errors_reported_ = false;  // a packet carried them: the next character clears them
  bool overrun_shown_ = false;    // the last IN packet carried the overrun bit
  size_t late_left_ = 0;          // characters the peer may still send after RTS dropped
  bool rts_dropped_ = false;
  bool halted_ = false;
  Usb_Faults faults_;
};

}  // namespace chip
