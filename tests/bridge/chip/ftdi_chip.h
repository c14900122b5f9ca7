// A modelled FTDI USB serial chip on an emulated USB bus (umockdev), which the real libusb-1.0
// and libftdi1 of this process open and drive as they drive the hardware: its sysfs entry and
// device node, its descriptors and strings, the vendor requests, bulk IN packets with the two
// modem-status bytes at their head, the latency timer, asynchronous bit-bang, and an unplug as
// usbfs reports it. Behind the chip's UART sits a Uart_Peer (uart_peers.h).
//
// The process must run with umockdev's preload library (preload.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chip {

using Clock = std::chrono::steady_clock;

// What is behind the chip's UART. The chip calls it from umockdev's thread, one call at a time.
class Uart_Peer {
 public:
  virtual ~Uart_Peer() = default;
  // Bytes the host wrote in serial mode.
  virtual void Serial_In(const uint8_t* data, size_t n, Clock::time_point now) = 0;
  // Bytes the host wrote in bit-bang mode: the pins the chip drives, one state a byte.
  virtual void Pins(const uint8_t* pins, size_t n) = 0;
  // The chip's bit mode changed: true for asynchronous bit-bang, false for the serial interface.
  virtual void Bit_Bang(bool on) = 0;
  // Up to `max` bytes that arrived at the UART by `now`, in order; they are taken.
  virtual size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now) = 0;
  // The chip's receive buffer was purged: what arrived at the UART by `now` is gone.
  virtual void Drop_Arrived(Clock::time_point now) = 0;
};

struct Chip_Setup {
  std::string product = "Digital Oscilloscope Korvix";  // the USB product string
  bool high_speed = false;  // 512-byte bulk packets (an H type) instead of 64 (an R type)
  bool node_denied = false;  // its device node has no access rights (preload.h: No_File_Privileges)
  std::shared_ptr<Uart_Peer> peer;  // nothing behind the UART when empty
};

// A vendor or standard control request as the chip received it.
struct Control_Request {
  uint8_t type = 0;  // bmRequestType
  uint8_t request = 0;
  uint16_t value = 0, index = 0, length = 0;
};
enum Vendor_Request : uint8_t {
  Sio_Reset = 0,  // value 0 reset, 1 purge what the host writes, 2 purge what the host reads
  Sio_Set_Baud = 3,
  Sio_Set_Latency = 9,
  Sio_Set_Bit_Mode = 0x0B,  // value (mode << 8) | mask
};
constexpr uint16_t Purge_Host_Reads = 2, Purge_Host_Writes = 1;

// What the chip saw, for tests.
struct Chip_Record {
  std::vector<Control_Request> requests;
  int claims = 0;               // interface claims
  uint64_t bytes_out = 0;       // bytes the host wrote (bulk OUT)
  uint64_t bytes_in = 0;        // data bytes sent to the host (bulk IN, without status bytes)
  uint64_t in_packets = 0;      // IN packets, short ones included
  uint64_t bit_bang_bytes = 0;  // bytes written while in bit-bang mode
  // Control requests and writes submitted while a read (bulk IN) was in flight: the host's
  // driver had two callers in its context at once.
  int calls_during_read = 0;
  int latency_ms = 16;
  bool bit_bang = false;
};

// An IN packet sent: when, and the data bytes sent in all once it was.
struct Sent_Mark {
  Clock::time_point when;
  uint64_t bytes_in;
};

class Bus {
 public:
  // The emulated bus: a umockdev testbed, one per process (Shared()).
  static Bus& Shared();

  // Plugs a chip in: it appears in sysfs and as /dev/bus/usb/001/NNN. Returns its id.
  int Plug(const Chip_Setup& setup);
  // Pulls the cable: transfers in flight end with "no device", every later call on an open
  // node fails with ENODEV, and the chip leaves sysfs. The same setup may be plugged again.
  void Unplug(int id);
  // Unplugs every chip (a test's clean-up).
  void Unplug_All();

  Chip_Record Record(int id) const;
  // IN packets sent since the chip was plugged (up to a million).
  std::vector<Sent_Mark> Sent_Marks(int id) const;
  // The sysfs path and the device node of a plugged chip.
  std::string Sys_Path(int id) const;
  std::string Dev_Node(int id) const;
  // Fails the next bulk IN transfer: it is held back until the host gives it up (its time-out).
  void Hold_Next_In(int id);
  // The testbed's root folder (the $UMOCKDEV_DIR of this process).
  std::string Root() const;

  struct Impl;
  ~Bus();

 private:
  Bus();
  std::unique_ptr<Impl> impl_;
};

}  // namespace chip
