// The block-write packets the program sends (link_format.h has their framing): the settings
// packet, built from the register image and, on request, the calibration records and the DAC
// correction table; and the blocks that carry the generator's waveform table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "acquisition/clbr_records.h"
#include "acquisition/register_image.h"

// Device addresses of the optional blocks, 64 bytes each.
constexpr uint16_t Zero_Clbr_Address = 0xF400;
constexpr uint16_t Sys_Clbr_Address = 0xF600;
constexpr uint16_t Dac_Corr_Table_Address = 0xB000;
constexpr size_t Dac_Corr_Table_Size = 64;

// What a settings packet carries besides the register image.
struct Settings_Packet_Options {
  uint8_t sequence = 0;           // the settings sequence number, sent at 0xFF23
  bool flow_control = false;      // 0xFF21 bit 3: the instrument may use hardware flow control
  bool trig_changed = false;      // 0xFF03 bit 7
  bool fm_reset = false;          // 0xFF30 bit 7: reset the frequency-meter counter
  bool gen_reset_phase = false;   // 0xFF71 bit 6
  bool awg_run = false;           // 0xFF71 bit 7: start the generator program
  // Optional blocks asked for, sent in this order.
  bool zero_clbr = false, sys_clbr = false, dac_corr_table = false;
};

struct Settings_Packet {
  std::vector<uint8_t> body;  // what follows the preamble and the start byte
  // The optional blocks it carries. The length byte counts at most 255 bytes, so a block that
  // would not fit stays out (and its request stays for the next packet).
  bool zero_clbr = false, sys_clbr = false, dac_corr_table = false;
};

// The four fixed blocks (0xFF01..0xFF27, 0xFF30, 0xFF40..0xFF66, 0xFF70..0xFF9A) from `regs`,
// with 0xFF1E/0xFF1F zero, the bits and the sequence number of `o`, and the converter trims
// 0xFF50..0xFF5C from bytes 8..20 of `sys` with the zero shifts of `zero` added; then the
// optional blocks that fit, each calibration record with its CRC in bytes 62-63.
Settings_Packet Build_Settings_Packet(const Register_Image& regs, const Clbr_Block& zero,
                                      const Clbr_Block& sys,
                                      std::span<const uint8_t, Dac_Corr_Table_Size> dac_corr_table,
                                      const Settings_Packet_Options& o);

// The generator's waveform table: 2048 words, sent in 32 blocks of 64 words (the low 16 bits of
// each, low byte first) to device addresses 0xA000 + 128 x block.
constexpr size_t AWG_Table_Size = 2048;
constexpr int AWG_Block_Count = 32;
constexpr size_t AWG_Words_Per_Block = AWG_Table_Size / AWG_Block_Count;
constexpr uint16_t AWG_Base_Address = 0xA000;

// The packet body of one block (0 .. AWG_Block_Count - 1).
std::vector<uint8_t> Build_AWG_Block(std::span<const int32_t, AWG_Table_Size> table, int block);
