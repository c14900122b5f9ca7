// Helpers for the tests that talk to the simulated instrument through the driver layer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/register_image.h"
#include "platform/worker.h"

namespace link_test {

// Points the loader at a library and sets (or, for nullptr, clears) a simulator option.
void Use_Library(const char* path);
// Points the loader at the simulated instrument (its native flavour).
void Use_Simulator();
void Set_Option(const char* name, const char* value);
// Clears every simulator option and forgets the loaded library.
void Reset_Driver();

// A packet as it came over the link: the type or mask byte and what followed it up to the
// CRC, and whether the CRC checked.
struct Packet {
  uint8_t type = 0;
  std::vector<uint8_t> body;
  bool crc_ok = false;
  bool Is_Status() const { return type == 0x5A; }
  uint8_t Kind() const { return body.empty() ? 0xFF : body[0]; }
};

// Lowers every request and state flag of the link and zeroes its counters and the sequence.
void Reset_Link_State();

// A packet as the instrument sends it: the preamble, the start byte, the type byte (0x5A) or
// mask byte, `body` (status payload, or analog bytes, digital bytes and trailer) and the CRC.
std::vector<uint8_t> Wire_Packet(uint8_t type, const std::vector<uint8_t>& body);

// Splits a received stream into packets, with data frames sized for `record_length`. Bytes
// outside packets are counted in *lost.
std::vector<Packet> Split_Packets(const std::vector<uint8_t>& stream, size_t record_length,
                                  size_t* lost = nullptr);

// Reads what the open device has queued, at most `limit` bytes.
std::vector<uint8_t> Read_Queued(size_t limit = 1 << 22);
// Writes bytes to the open device.
void Write_Bytes(const std::vector<uint8_t>& bytes);
// Configures the FPGA with `image` by bit-bang and sends the start command.
void Load_Image(const std::vector<uint8_t>& image);
// Sends a settings packet with the four fixed blocks of `img`.
void Send_Settings(const Register_Image& img);

// Sets both offset DACs for a zero at code 32768 at the image's ranges and gains, as the
// default zero calibration record converts it (the simulated instrument's ideal front ends).
void Centre_Zero_DACs(Register_Image& img);

// An image in which a plain free-running oscillogram of `n` samples of A1 is asked for:
// sequence `seq`, 1 V/div, zero in the middle, k x 5 ns per sample.
Register_Image Oscillogram_Settings(uint8_t seq, uint16_t n, uint32_t k);

// Lengths of the runs of equal values, without the first and last (cut by the record's ends).
std::vector<size_t> Inner_Runs(const std::vector<int>& v);

// A test that runs the program's worker cycle against the simulated instrument on the test
// thread, which plays the GUI thread as well: the forms exist, the link state starts reset and
// the simulator is the driver library.
class Program_Link : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the simulator and asks for the FPGA configuration.
  void Open();
  // Runs worker cycles here until `done` holds; false when it did not within `cycles`.
  static bool Run_Until(const std::function<bool()>& done, int cycles = 100);
  static void Run_Cycles(int cycles);
  // Opens, then runs until the first settings packet is acknowledged.
  void Connect();
};


}  // namespace link_test
