// What a modelled chip can have behind its UART: the simulated instrument of simulator/, or a
// source of numbered bytes at a given rate (for the link's timing and throughput).
#pragma once

#include <atomic>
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
// read from the environment when it is made, as the simulator reads them at an open.
class Instrument_Peer : public Uart_Peer {
 public:
  explicit Instrument_Peer(const std::string& description = "Digital Oscilloscope Korvix");
  ~Instrument_Peer() override;

  void Serial_In(const uint8_t* data, size_t n, Clock::time_point now) override;
  void Pins(const uint8_t* pins, size_t n) override;
  void Bit_Bang(bool on) override;
  size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now) override;
  void Drop_Arrived(Clock::time_point now) override;

  // The image the FPGA decoded from the pins at its last configuration.
  std::vector<uint8_t> Received_Image() const;
  void Set_Faults(const sim::Faults& faults);

 private:
  double Seconds(Clock::time_point now) const;

  mutable std::mutex m_;
  const Clock::time_point start_;
  std::unique_ptr<sim::Instrument> instrument_;
};

// Byte n of the stream is Pattern_Byte(n); once started, `total` bytes arrive at
// `bytes_per_second` (0: as fast as the chip takes them).
uint8_t Pattern_Byte(uint64_t n);

class Byte_Source : public Uart_Peer {
 public:
  explicit Byte_Source(double bytes_per_second = 0, uint64_t total = UINT64_MAX);
  void Start();

  void Serial_In(const uint8_t*, size_t, Clock::time_point) override {}
  void Pins(const uint8_t*, size_t) override {}
  void Bit_Bang(bool) override {}
  size_t Serial_Out(uint8_t* out, size_t max, Clock::time_point now) override;
  void Drop_Arrived(Clock::time_point now) override;

  // Bytes taken by the chip so far (the number of the next byte).
  uint64_t Taken() const { return taken_.load(); }

 private:
  uint64_t Arrived(Clock::time_point now) const;

  const double rate_;
  const uint64_t total_;
  std::atomic<bool> started_{false};
  std::atomic<Clock::rep> start_{0};
  std::atomic<uint64_t> taken_{0};
};

}  // namespace chip
