// One simulated instrument behind one USB serial chip: the chip's bit modes and queues, the
// FPGA's configuration by bit-bang, and, once started, the instrument's packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim_faults.h"
#include "sim_calibration.h"
#include "sim_awg.h"
#include "sim_frames.h"

namespace sim {

// Behaviour chosen by environment variables (README.md), read at each open.
struct Options {
  uint16_t device_type = 33;
  bool paced = false;          // real-time link rate and frame timing
  bool silent = false;         // after the start report nothing more is sent
  bool no_frames = false;      // status packets go on, data frames never come
  bool no_start = false;       // never reports that it started
  bool no_ack = false;         // never acknowledges block writes
  bool no_cts = false;         // does not assert CTS
  bool no_clbr = false;        // a failing calibration memory: record writes are refused
  unsigned corrupt_every = 0;  // every Nth packet after the start report has a bad CRC
  uint16_t vcc_raw = 49648;    // about 5.0 V
  Inputs inputs;               // what the inputs carry
  bool rotate = false;         // records leave the ring rotated
  unsigned garble_every = 0;   // every Nth data frame carries an inconsistent trailer
  bool fpga_fail = false;      // FPGA configurations fail
  bool fpga_strict = false;    // the FPGA accepts only `fpga_image` (a real FPGA's own image)
  std::vector<uint8_t> fpga_image;
  bool flash_failure = false;  // the status packets report a failed flash memory
  Calibration_Model calibration;  // what zero and frequency calibration correct
  std::string flash_path;      // file keeping the calibration records ("": none)
};
// Puts the faults that the instrument itself shows into its options.
void Apply_Faults(Options& o, const Faults& f);

class Instrument {
 public:
  // `family`: the chip carries one of the family's instruments; any other chip accepts bytes
  // and never answers.
  Instrument(const Options& options, bool family, uint32_t location);

  // The chip's side of the driver calls. `now` is the time in seconds since the open (used only
  // when paced).
  void Write(const uint8_t* data, size_t n, double now);
  size_t Queued(double now);
  size_t Read(uint8_t* out, size_t n, double now);
  void Set_Bit_Mode(uint8_t mask, uint8_t mode);
  void Purge_Rx();
  void Reset_Port();
  bool Cts() const { return !options_.no_cts; }
  // The FPGA holds a configuration (loaded or started): its pins are driven.
  bool Configured() const { return fpga_ == Fpga::Loaded || fpga_ == Fpga::Running; }
  // The faults switched on or off while the instrument runs.
  void Set_Faults(const Faults& f) { Apply_Faults(options_, f); }
  // The instrument runs and the host has read its first packet (the start report).
  bool Reported() const { return fpga_ == Fpga::Running && packets_read_ > 0; }
  // Bytes the host could read now, without producing more.
  size_t Pending(double now) const { return Available(now); }
  // Told when the host has read the whole of a data frame: its bytes on the wire and when its
  // last byte left the link (seconds since the open).
  using Frame_Read = std::function<void(const std::vector<uint8_t>& packet, double end)>;
  void On_Frame_Read(Frame_Read f) { frame_read_ = std::move(f); }

  // For a modelled USB chip that echoes the pin states itself: the pin bytes of bit-bang mode,
  // taken as Write takes them but without the one pin-state byte Write returns.
  void Drive_Pins(const uint8_t* pins, size_t n);
  // The image bytes the FPGA clocked in since its last configuration reset, as it decoded them.
  const std::vector<uint8_t>& Received_Image() const { return image_; }
  // The generator program memory (0xA000..0xAFFF) as the block writes left it.
  const std::vector<uint8_t>& Awg_Memory() const { return awg_memory_; }
  // The host lets it hold its output while its CTS input is low (register 0xFF21 bit 3).
  bool Flow_Control() const { return regs_[0x21] & 0x08; }

 private:
  enum class Fpga { Unconfigured, Loading, Loaded, Failed, Running };
  struct Packet {
    std::vector<uint8_t> bytes;
    size_t read = 0;
    bool frame = false;
    double start = 0, end = 0;  // when the link sends it (paced)
  };

  void Bit_Bang(uint8_t pins);
  void Image_Byte(uint8_t byte, uint64_t index);
  void Finish_Loading();
  void Serial_Byte(uint8_t b, double now);
  void Host_Packet_Byte(uint8_t b, double now);
  bool Host_Packet_Complete() const;
  void Apply_Host_Packet(double now);
  bool Carries_Record() const;
  void Start(double now);
  void Send(std::vector<uint8_t> packet, bool frame, double now);
  void Send_Status(uint8_t kind, double now);
  void Cut_Frames(double now);
  void Cut_Output();
  void Produce_Until(double t);
  // The run bit is set and no fault keeps the frames back.
  bool Sends_Frames() const;
  size_t Available(double now) const;

  Options options_;
  bool family_;
  uint32_t location_;

  // Chip.
  bool bit_bang_ = false;
  uint8_t pins_ = 0;
  std::deque<Packet> out_;
  double link_free_ = 0;

  // FPGA configuration.
  Fpga fpga_ = Fpga::Unconfigured;
  uint64_t edges_ = 0;
  uint8_t shift_ = 0;
  uint16_t image_crc_ = 0;
  bool image_differs_ = false;  // a byte differs from the image a strict FPGA accepts
  std::vector<uint8_t> image_;
  bool tail_ok_ = true;
  uint32_t start_match_ = 0;  // bytes of the start command seen in a row

  // Host packets.
  uint32_t preamble_count_ = 0;
  uint8_t previous_ = 0;
  bool in_packet_ = false;
  std::vector<uint8_t> body_;

  // Instrument memory and state.
  Register_Space regs_{};
  std::array<uint8_t, 64> zero_clbr_{}, sys_clbr_{}, dac_table_{};
  std::vector<uint8_t> awg_memory_ = std::vector<uint8_t>(4096);
  bool awg_running_ = false;
  bool awg_loaded_ = false;  // program memory written since the last settings
  Awg_Player awg_;
  uint32_t packets_sent_ = 0;
  uint32_t packets_read_ = 0;  // packets the host has read whole since the start
  uint32_t frames_built_ = 0;
  uint32_t garble_seed_ = 0x2545F491;
  Frame_Read frame_read_;
  double clock_ = 0;          // the instrument's time (virtual when unpaced)
  double next_status_ = 0, next_frame_ = 0, run_start_ = 0;
};

}  // namespace sim
