// What a modelled chip can have behind its UART: the simulated instrument of simulator/, or a
// source of numbered bytes (for the link's order, loss and pace).
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftdi_chip.h"

namespace sim {
class Instrument;
struct Faults;
}  // namespace sim

namespace chip {

// The simulated instrument, in real time (the link's 300000 bytes/s), its options and faults
// read from the environment when it is made, as the simulator reads them at an open. Once its
// FPGA is configured it asserts CTS (unless its no-CTS fault is on or a test drops it), and it
// honours its own CTS while the host lets it use flow control (register 0xFF21 bit 3). Before
// that its FPGA drives no pin: the chip's pull-up de-asserts CTS, unless the board asserts it.
class Instrument_Peer : public Uart_Peer {
 public:
  explicit Instrument_Peer(const std::string& description = "Digital Oscilloscope Korvix");
  ~Instrument_Peer() override;

  void Serial_In(const uint8_t* data, size_t n, Clock::time_point now) override;
  void Pins(const uint8_t* pins, size_t n) override;
  void Bit_Bang(bool on) override;
  size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now, bool clear_to_send) override;
  bool Clear_To_Send() const override;

  // The image the FPGA decoded from the pins at its last configuration.
  std::vector<uint8_t> Received_Image() const;
  // The generator program memory (0xA000..0xAFFF) as the host's block writes left it.
  std::vector<uint8_t> Awg_Memory() const;
  void Set_Faults(const sim::Faults& faults);
  // What the chip's CTS input reads while the FPGA is not configured: false (the pull-up, as
  // made) or true (a board that asserts it).
  void Set_Unconfigured_Cts(bool asserted);
  // The instrument drops its CTS output while `on`: the chip's transmitter must wait.
  void Drop_Cts(bool on);
  // The host's settings let it hold its output while its CTS input is low (0xFF21 bit 3).
  bool Holds_On_Cts() const;

 private:
  double Seconds(Clock::time_point now) const;

  mutable std::mutex m_;
  bool unconfigured_cts_ = false;
  bool cts_dropped_ = false;
  const Clock::time_point start_;
  std::unique_ptr<sim::Instrument> instrument_;
};

// Byte n of the stream is Pattern_Byte(n).
uint8_t Pattern_Byte(uint64_t n);

// Numbered bytes: once started, `total` bytes at `bytes_per_second` (0: as fast as the wire
// takes them), byte n being `pattern(n)`. With `flow_control` it sends nothing while its CTS is
// low.
class Byte_Source : public Uart_Peer {
 public:
  using Pattern = std::function<uint8_t(uint64_t)>;
  explicit Byte_Source(double bytes_per_second = 0, uint64_t total = UINT64_MAX, bool flow_control = true,
                       Pattern pattern = Pattern_Byte);
  void Start();
  // While held it sends nothing (its bytes wait).
  void Hold(bool on) { held_ = on; }
  // What it drives onto the chip's CTS input.
  void Set_Clear_To_Send(bool on) { cts_ = on; }

  void Serial_In(const uint8_t*, size_t n, Clock::time_point) override { received_ += n; }
  void Pins(const uint8_t*, size_t) override {}
  void Bit_Bang(bool) override {}
  size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now, bool clear_to_send) override;
  bool Clear_To_Send() const override { return cts_; }

  // Bytes put on the wire so far (the number of the next byte).
  uint64_t Taken() const { return taken_.load(); }
  // Bytes the chip's transmitter sent it.
  uint64_t Received() const { return received_.load(); }

 private:
  uint64_t Arrived(Clock::time_point now) const;

  const double rate_;
  const uint64_t total_;
  const bool flow_control_;
  const Pattern pattern_;
  std::atomic<bool> started_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> cts_{true};
  std::atomic<Clock::rep> start_{0};
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> received_{0};
};

}  // namespace chip
