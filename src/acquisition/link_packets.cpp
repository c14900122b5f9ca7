/*
 * Turns program state into block-write bodies. The settings packet is assembled in a private copy
 * of the register image, cut into the fixed blocks and topped up with requested optional blocks
 * while the length byte can still count them; the waveform table goes out one block per call.
 * Block_Write_Body does the framing for both.
 */
#include "acquisition/link_packets.h"

#include "acquisition/link_format.h"

namespace {

// Bytes counted by the length byte: the block count, then each block's header and data.
constexpr size_t Max_Counted = 255;
constexpr size_t Block_Header = 3;
// Also used for the DAC correction table, so that table must be as long as a calibration record.
constexpr size_t Optional_Block_Size = Block_Header + Clbr_Block::Size;

uint8_t& At(Register_Image& img, uint16_t address) { return img.bytes[address - Register_Image::Base]; }

}  // namespace

Settings_Packet Build_Settings_Packet(const Register_Image& regs, const Clbr_Block& zero,
                                      const Clbr_Block& sys,
                                      std::span<const uint8_t, Dac_Corr_Table_Size> dac_corr_table,
                                      const Settings_Packet_Options& o) {
  Register_Image img = regs;
  // The option bits are only ORed in: a bit already set in `regs` is sent even when its option is
  // false.
  if (o.trig_changed) At(img, 0xFF03) |= 0x80;
  img.Set(Reg_Reserved_FF1E, 0);
  if (o.flow_control) At(img, 0xFF21) |= 0x08;
  img.Set(Reg_Sequence_Byte, o.sequence);
  if (o.fm_reset) At(img, 0xFF30) |= 0x80;
  // The converter trims come from the system record; the zero record's manual shifts move the
  // offset trims of each channel's two cores (byte sums).
  for (int i = 0; i < Reg_ADC_Trims_Count; ++i)
    At(img, static_cast<uint16_t>(Reg_ADC_Trims_First + i)) = sys.bytes[ADC_Trims_Offset + i];
  // Added after the trims are copied, or the copy would overwrite the shifts. Sums wrap modulo
  // 256: a shift of -3 is 0xFD, and 0x10 becomes 0x0D.
  const auto shift_a1 = static_cast<uint8_t>(zero.Get(Zero_Shift));
  const auto shift_a2 = static_cast<uint8_t>(zero.Get(Zero_Shift_A2));
  for (uint16_t a : {0xFF52, 0xFF53}) At(img, a) = static_cast<uint8_t>(At(img, a) + shift_a1);
  for (uint16_t a : {0xFF56, 0xFF57}) At(img, a) = static_cast<uint8_t>(At(img, a) + shift_a2);
  if (o.gen_reset_phase) At(img, 0xFF71) |= 0x40;
  if (o.awg_run) At(img, 0xFF71) |= 0x80;

  std::vector<Write_Block> blocks;
  size_t counted = 1;  // the block count
  for (const Register_Block& b : Settings_Blocks) {
    // The block is a view into `img`, which must stay alive and final until the body is built.
    blocks.push_back({b.address, {img.bytes.data() + (b.address - Register_Image::Base), b.count}});
    counted += Block_Header + b.count;
  }

  Settings_Packet packet;
  Clbr_Block zero_out = zero, sys_out = sys;
  const auto add = [&](bool asked, uint16_t address, std::span<const uint8_t> data) {
    // The four fixed blocks count 1 + 4 x 3 + 122 = 135 bytes; one optional block makes 202, a
    // second would make 269. So one goes per packet, the first asked for.
    if (!asked || counted + Optional_Block_Size > Max_Counted) return false;
    blocks.push_back({address, data});
    counted += Optional_Block_Size;
    return true;
  };
  zero_out.Store_Crc();
  sys_out.Store_Crc();
  packet.zero_clbr = add(o.zero_clbr, Zero_Clbr_Address, zero_out.bytes);
  packet.sys_clbr = add(o.sys_clbr, Sys_Clbr_Address, sys_out.bytes);
  packet.dac_corr_table = add(o.dac_corr_table, Dac_Corr_Table_Address, dac_corr_table);
  packet.body = Block_Write_Body(blocks);
  return packet;
}

std::vector<uint8_t> Build_AWG_Block(std::span<const int32_t, AWG_Table_Size> table, int block) {
  if (block < 0 || block >= AWG_Block_Count) return {};
  std::array<uint8_t, 2 * AWG_Words_Per_Block> data;
  const size_t first = AWG_Words_Per_Block * static_cast<size_t>(block);
  for (size_t i = 0; i < AWG_Words_Per_Block; ++i) {
    // The unsigned cast keeps the two's-complement bits: -1 is sent as FF FF.
    const auto word = static_cast<uint32_t>(table[first + i]);
    data[2 * i] = static_cast<uint8_t>(word);
    data[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  // Block 31 starts at word 1984 and goes to 0xA000 + 128 x 31 = 0xAF80.
  const Write_Block b{static_cast<uint16_t>(AWG_Base_Address + data.size() * static_cast<size_t>(block)), data};
  return Block_Write_Body({&b, 1});
}
