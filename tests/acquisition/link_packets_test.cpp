#include "acquisition/link_packets.h"

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/crc16.h"

namespace {

// Body offsets of the register bytes in the fixed blocks.
size_t Offset_Of(uint16_t address) {
  if (address <= 0xFF27) return 5 + (address - 0xFF01);
  if (address == 0xFF30) return 47;
  if (address <= 0xFF66) return 51 + (address - 0xFF40);
  return 93 + (address - 0xFF70);
}

// An image whose every byte is its address' low byte, so misplaced bytes show.
Register_Image Numbered_Image() {
  Register_Image img;
  for (size_t i = 0; i < Register_Image::Size; ++i) img.bytes[i] = static_cast<uint8_t>(i);
  return img;
}

struct Fixture {
  Register_Image regs = Numbered_Image();
  Clbr_Block zero = Default_Zero_Clbr();
  Clbr_Block sys = Default_Sys_Clbr();
  std::array<uint8_t, Dac_Corr_Table_Size> dac{};
  Settings_Packet Build(const Settings_Packet_Options& o) const {
    return Build_Settings_Packet(regs, zero, sys, dac, o);
  }
};

TEST(SettingsPacket, FixedBlocksCarryTheImageWithTheSendingRules) {
  Fixture f;
  f.sys.bytes[ADC_Trims_Offset + 2] = 250;  // ADC0_OFFSET (0xFF52)
  f.sys.bytes[ADC_Trims_Offset + 7] = 3;    // ADC3_OFFSET (0xFF57)
  f.zero.Set(Zero_Shift, int8_t{10});
  f.zero.Set(Zero_Shift_A2, int8_t{-5});
  const Clbr_Block sys_before = f.sys;
  Settings_Packet_Options o;
  o.sequence = 0x9C;
  const std::vector<uint8_t> body = f.Build(o).body;

  ASSERT_EQ(body.size(), 138u);  // 163 bytes on the wire with the preamble and start byte
  EXPECT_EQ(body[0], 135);
  EXPECT_EQ(body[1], 4);
  EXPECT_EQ(Crc16_Block(body.data(), body.size()), 0);
  const uint8_t headers[][4] = {{2, 39, 0x01, 0xFF}, {44, 1, 0x30, 0xFF}, {48, 39, 0x40, 0xFF},
                                {90, 43, 0x70, 0xFF}};
  for (const auto& h : headers) {
    EXPECT_EQ(body[h[0]], h[1]) << int(h[0]);
    EXPECT_EQ(body[h[0] + 1u], h[2]) << int(h[0]);
    EXPECT_EQ(body[h[0] + 2u], h[3]) << int(h[0]);
  }
  for (uint16_t a : {0xFF01, 0xFF03, 0xFF21, 0xFF27, 0xFF30, 0xFF40, 0xFF4F, 0xFF5D, 0xFF66, 0xFF70,
                     0xFF71, 0xFF9A})
    EXPECT_EQ(body[Offset_Of(a)], a & 0xFF) << std::hex << a;
  EXPECT_EQ(body[Offset_Of(0xFF1E)], 0);
  EXPECT_EQ(body[Offset_Of(0xFF1F)], 0);
  EXPECT_EQ(body[Offset_Of(0xFF23)], 0x9C);
  // Trims from the system record, the manual zero shifts added as byte sums.
  const uint8_t trims[13] = {128, 128, 4, 10, 128, 128, 251, 254, 140, 2, 176, 140, 2};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(body[Offset_Of(static_cast<uint16_t>(0xFF50 + i))], trims[i]) << i;
  EXPECT_EQ(f.sys.bytes, sys_before.bytes);
}

TEST(SettingsPacket, OneShotBitsAndFlowControl) {
  struct Case {
    bool Settings_Packet_Options::*flag;
    uint16_t address;
    uint8_t bit;
  };
  const Case cases[] = {
      {&Settings_Packet_Options::trig_changed, 0xFF03, 0x80},
      {&Settings_Packet_Options::flow_control, 0xFF21, 0x08},
      {&Settings_Packet_Options::fm_reset, 0xFF30, 0x80},
      {&Settings_Packet_Options::gen_reset_phase, 0xFF71, 0x40},
      {&Settings_Packet_Options::awg_run, 0xFF71, 0x80},
  };
  Fixture f;
  f.regs.bytes.fill(0);
  for (const Case& c : cases) {
    Settings_Packet_Options o;
    EXPECT_EQ(f.Build(o).body[Offset_Of(c.address)], 0);
    o.*c.flag = true;
    EXPECT_EQ(f.Build(o).body[Offset_Of(c.address)], c.bit) << std::hex << c.address;
  }
}

TEST(SettingsPacket, OptionalBlocksThatFitTheLengthByte) {
  struct Case {
    bool zero, sys, dac;           // asked for
    bool zero_out, sys_out, dac_out;  // carried
    uint16_t address;
  };
  // One optional block makes 202 bytes after the length byte; a second would pass 255 and waits.
  const Case cases[] = {
      {true, false, false, true, false, false, 0xF400},
      {false, true, false, false, true, false, 0xF600},
      {false, false, true, false, false, true, 0xB000},
      {true, true, false, true, false, false, 0xF400},
      {true, true, true, true, false, false, 0xF400},
      {false, true, true, false, true, false, 0xF600},
  };
  Fixture f;
  for (size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<uint8_t>(2 * i);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zero << c.sys << c.dac);
    Settings_Packet_Options o;
    o.zero_clbr = c.zero;
    o.sys_clbr = c.sys;
    o.dac_corr_table = c.dac;
    const Settings_Packet p = f.Build(o);
    EXPECT_EQ(p.zero_clbr, c.zero_out);
    EXPECT_EQ(p.sys_clbr, c.sys_out);
    EXPECT_EQ(p.dac_corr_table, c.dac_out);
    ASSERT_EQ(p.body.size(), 205u);
    EXPECT_EQ(p.body[0], 202);
    EXPECT_EQ(p.body[1], 5);
    EXPECT_EQ(Crc16_Block(p.body.data(), p.body.size()), 0);
    EXPECT_EQ(p.body[136], 64);
    EXPECT_EQ(p.body[137] | p.body[138] << 8, c.address);
    std::vector<uint8_t> data(p.body.begin() + 139, p.body.begin() + 203);
    if (c.address == 0xB000) {
      EXPECT_EQ(data, std::vector<uint8_t>(f.dac.begin(), f.dac.end()));
    } else {
      // The record with its CRC stored in bytes 62-63.
      Clbr_Block expected = c.address == 0xF400 ? f.zero : f.sys;
      expected.Store_Crc();
      EXPECT_EQ(data, std::vector<uint8_t>(expected.bytes.begin(), expected.bytes.end()));
    }
  }
}

TEST(AwgBlock, SixtyFourWordsLowByteFirstAtTheirAddress) {
  std::array<int32_t, AWG_Table_Size> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int32_t>(0x12340000 + i);
  table[64 * 31 + 1] = -2;  // only the low 16 bits travel
  for (int block : {0, 5, 31}) {
    const std::vector<uint8_t> body = Build_AWG_Block(table, block);
    ASSERT_EQ(body.size(), 135u);
    EXPECT_EQ(body[0], 132);
    EXPECT_EQ(body[1], 1);
    EXPECT_EQ(body[2], 128);
    EXPECT_EQ(body[3] | body[4] << 8, 0xA000 + 128 * block);
    EXPECT_EQ(Crc16_Block(body.data(), body.size()), 0);
    const size_t word = 64 * static_cast<size_t>(block);
    EXPECT_EQ(body[5], static_cast<uint8_t>(word));
    EXPECT_EQ(body[6], static_cast<uint8_t>(word >> 8));
  }
  const std::vector<uint8_t> last = Build_AWG_Block(table, 31);
  EXPECT_EQ(last[3] | last[4] << 8, 0xAF80);
  EXPECT_EQ(last[7], 0xFE);
  EXPECT_EQ(last[8], 0xFF);
  EXPECT_TRUE(Build_AWG_Block(table, 32).empty());
  EXPECT_TRUE(Build_AWG_Block(table, -1).empty());
}

}  // namespace
