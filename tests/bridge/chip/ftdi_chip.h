// A modelled FTDI USB serial chip on an emulated USB bus (umockdev), which the real libusb-1.0
// and libftdi1 of this process open and drive as they drive the hardware: its sysfs entry and
// device node, its descriptors and strings, the vendor requests, bulk IN packets with the two
// modem-status bytes at their head, the latency timer, asynchronous bit-bang, and an unplug as
// usbfs reports it.
//
// It is held to the data sheets where they decide whether a link loses bytes: receive and
// transmit buffers of the real sizes, filled and drained at the baud rate; RTS/CTS flow
// control; the overrun, framing and break bits in the line status; writes that take as long as
// the UART, the bit-bang clock and the USB take; and the USB faults a test injects. Behind each
// UART sits a Uart_Peer (uart_peers.h).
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

// What is behind a UART of the chip. The chip calls it from umockdev's thread, one call at a
// time, as its own time runs.
class Uart_Peer {
 public:
  virtual ~Uart_Peer() = default;
  // Bytes the chip's transmitter put on the wire by `now` (serial mode).
  virtual void Serial_In(const uint8_t* data, size_t n, Clock::time_point now) = 0;
  // Pin states the chip drove in bit-bang mode, one a byte.
  virtual void Pins(const uint8_t* pins, size_t n) = 0;
  // The chip's bit mode changed: true for asynchronous bit-bang, false for the serial interface.
  virtual void Bit_Bang(bool on) = 0;
  // Up to `max` bytes the peer puts on the wire towards the chip by `now`, in order; what it
  // does not send now it keeps. `clear_to_send` is the chip's RTS on the peer's CTS input: a
  // peer that uses flow control sends nothing while it is low.
  virtual size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now, bool clear_to_send) = 0;
  // The peer's RTS on the chip's CTS input: asserted, the chip's transmitter may send.
  virtual bool Clear_To_Send() const { return true; }
};

enum class Chip_Type {
  FT232R,   // full speed: 64-byte packets, 256-byte receive and 128-byte transmit buffer
  FT232H,   // high speed: 512-byte packets, 1 KB buffers
  FT2232H,  // high speed, two interfaces (A and B), 4 KB buffers each
};

struct Chip_Setup {
  std::string product = "Digital Oscilloscope Korvix";  // the USB product string
  Chip_Type type = Chip_Type::FT232R;
  bool node_denied = false;  // its device node has no access rights (preload.h: No_File_Privileges)
  int port = 0;              // the hub port (sysfs 1-<port>); 0: the lowest free one
  std::shared_ptr<Uart_Peer> peer;    // behind interface A; nothing when empty
  std::shared_ptr<Uart_Peer> peer_b;  // behind interface B of a two-interface chip
};

// A vendor or standard control request as the chip received it.
struct Control_Request {
  uint8_t type = 0;  // bmRequestType
  uint8_t request = 0;
  uint16_t value = 0, index = 0, length = 0;
};
enum Vendor_Request : uint8_t {
  Sio_Reset = 0,         // value 0 reset, 1 purge what the host writes, 2 purge what the host reads
  Sio_Modem_Control = 1,  // value: DTR bit 0, RTS bit 1; their masks in the high byte
  Sio_Set_Flow_Control = 2,  // index high byte: 1 RTS/CTS, 2 DTR/DSR, 4 XON/XOFF; 0 none
  Sio_Set_Baud = 3,
  Sio_Set_Data = 4,      // value: data bits, parity << 8, stop bits << 11, break bit 14
  Sio_Poll_Modem_Status = 5,
  Sio_Set_Latency = 9,
  Sio_Set_Bit_Mode = 0x0B,  // value (mode << 8) | mask
};
constexpr uint16_t Purge_Host_Reads = 2, Purge_Host_Writes = 1;
constexpr uint8_t Flow_Rts_Cts = 0x01;

// Line-status bits of an IN packet's second byte.
constexpr uint8_t Line_Overrun = 0x02, Line_Parity = 0x04, Line_Framing = 0x08, Line_Break = 0x10;

// What an interface of the chip saw, for tests.
struct Chip_Record {
  std::vector<Control_Request> requests;  // every control request of the chip (in both records)
  int claims = 0;               // claims of this interface
  uint64_t bytes_out = 0;       // bytes the host wrote (bulk OUT)
  uint64_t bytes_in = 0;        // data bytes sent to the host (bulk IN, without status bytes)
  uint64_t in_packets = 0;      // IN packets, short ones included
  uint64_t bit_bang_bytes = 0;  // bytes written while in bit-bang mode
  uint64_t rx_lost = 0;         // bytes that arrived at a full receive buffer
  // Overruns as events: packets with the overrun bit after one without (a loss that lasts over
  // several packets is one event); and every packet that carried the bit.
  uint64_t overruns = 0;
  uint64_t overrun_packets = 0;
  uint64_t error_packets = 0;   // packets that carried a framing, parity or break bit
  uint64_t rts_drops = 0;       // times the chip dropped RTS, its receive buffer nearly full
  // Characters the peer sent while RTS was low beyond the few a sender may still send after it
  // dropped: a peer that does not hold when told to.
  uint64_t ignored_rts = 0;
  uint64_t out_waits = 0;       // times an OUT packet waited for room in the transmit buffer
  uint64_t failed_transfers = 0;  // transfers ended by an injected fault
  size_t urbs_held = 0;         // URBs of the whole chip the host submitted and has not reaped
  // The longest time, since the host's first IN transfer, that the IN endpoint had none waiting:
  // what the receive buffer had to hold while the host's reader was late.
  Clock::duration longest_without_in{};
  int latency_ms = 16;
  uint32_t baud = 9600;
  uint8_t flow_control = 0;     // the mode of the last flow-control request (Flow_Rts_Cts, ...)
  uint8_t data_bits = 8, parity = 0, stop_bits = 0;  // as the data request encodes them
  bool rts = true;              // the RTS line the host set (without flow control)
  bool bit_bang = false;
};

// An IN packet sent: when, and the data bytes sent in all once it was.
struct Sent_Mark {
  Clock::time_point when;
  uint64_t bytes_in;
};

// Faults of the USB side a test switches on (Bus::Inject) until it clears them.
struct Usb_Faults {
  // Bulk IN transfers that end with an error on the bus, their data not taken: a CRC or
  // bit-stuffing error (EPROTO) or babble (EOVERFLOW). -1: every one.
  int failed_reads = 0;
  int read_error = 71;  // EPROTO
  // The bulk IN endpoint halts: its transfers end with a stall until the host clears the halt;
  // with `stall_again`, it halts again at once.
  bool stall_in = false;
  bool stall_again = false;
  // Control transfers that fail with a stall, the request not carried out. -1: every one.
  int failed_controls = 0;
  // The IN endpoint stops answering: no packet and no error; the host's transfers wait.
  bool mute_in = false;
};

class Bus {
 public:
  // The emulated bus: a umockdev testbed, one per process (Shared()).
  static Bus& Shared();

  // Plugs a chip in: it appears in sysfs and as /dev/bus/usb/001/NNN. Returns its id (its
  // device number, new at every plug).
  int Plug(const Chip_Setup& setup);
  // Pulls the cable: transfers in flight end with "no device", every later call on an open
  // node fails with ENODEV, and the chip leaves sysfs. Its port is free again.
  void Unplug(int id);
  // Unplugs every chip (a test's clean-up).
  void Unplug_All();

  // What interface `iface` (0 = A, 1 = B) saw, also after the chip was unplugged.
  Chip_Record Record(int id, int iface = 0) const;
  // IN packets of interface A sent since the chip was plugged (up to a million).
  std::vector<Sent_Mark> Sent_Marks(int id) const;
  // The sysfs path, the device node and the hub port of a plugged chip.
  std::string Sys_Path(int id) const;
  std::string Dev_Node(int id) const;
  int Port(int id) const;
  // Gives the device node the access rights the udev rule gives (read and write for the user).
  void Grant_Access(int id);

  // USB faults of interface A, in force until Clear_Faults.
  void Inject(int id, const Usb_Faults& faults);
  void Clear_Faults(int id);
  // The host asks interface A for no IN packet for `d` from now: its reader is held up with no
  // transfer in flight. The receive buffer fills meanwhile.
  void Starve_In(int id, Clock::duration d);
  // The UART of interface A receives a character with these line-status bits (framing,
  // parity, break); every IN packet reports them until the next character arrives.
  void Line_Error(int id, uint8_t bits);
  // The host's reader is off the CPU for `d` from now (0: back at once): the IN transfers of
  // interface A that end meanwhile are not handed back, so none is started again, while those
  // still waiting go on filling. The chip's buffer overruns once they are all full.
  void Hold_Reader(int id, Clock::duration d);
  // The testbed's root folder (the $UMOCKDEV_DIR of this process).
  std::string Root() const;

  struct Impl;
  ~Bus();

 private:
  Bus();
  std::unique_ptr<Impl> impl_;
};

}  // namespace chip
