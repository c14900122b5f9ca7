/*
 * Checks the byte formats of the link: the packet preamble, the data frame sizes that follow from
 * a mask byte and sample count, and the block-write body with its length, block count, block
 * headers and CRC.
 */
#include "acquisition/link_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/crc16.h"

namespace {

TEST(LinkFormat, PreambleIsTheChainedPatternThenTheStartByte) {
  const auto p = Packet_Preamble();
  ASSERT_EQ(p.size(), 25u);
  for (size_t i = 0; i < 24; i += 3) {
    EXPECT_EQ(p[i], 0xAA);
    EXPECT_EQ(p[i + 1], 0x0F);
    EXPECT_EQ(p[i + 2], 0x55);
  }
  EXPECT_EQ(p[24], 0x00);
}

TEST(LinkFormat, DataFrameSizesFollowTheMaskByte) {
  struct Case {
    uint8_t mask;
    size_t n, analog, digital;
  };
  // Mask 0x25 with 40000 samples gives 4 * 40000 for bit 0 plus 40000 for bit 2, 200000 in all.
  // Without bit 5 these are n and n / 4, rounded down: 10002 gives 2500.
  const Case cases[] = {
      {0x03, 10000, 20000, 0},   {0x23, 10000, 80000, 0}, {0x0C, 10000, 5000, 0},
      {0x1C, 10000, 0, 40000},   {0x15, 5000, 5000, 10000}, {0x25, 40000, 200000, 0},
      {0x40, 10000, 0, 0},       {0x04, 10002, 2500, 0},  {0x01, 2000, 2000, 0},
  };
  for (const Case& c : cases) {
    const Frame_Sizes s = Data_Frame_Sizes(c.mask, c.n);
    EXPECT_EQ(s.analog, c.analog) << "mask " << int(c.mask);
    EXPECT_EQ(s.digital, c.digital) << "mask " << int(c.mask);
  }
}

// The four fixed blocks of a settings packet, plus `optional` blocks of 64 bytes.
std::vector<uint8_t> Settings_Like_Body(int optional) {
  static const std::vector<uint8_t> b1(39), b2(1), b3(39), b4(43), rec(64, 0x5C);
  std::vector<Write_Block> blocks = {{0xFF01, b1}, {0xFF30, b2}, {0xFF40, b3}, {0xFF70, b4}};
  for (int i = 0; i < optional; ++i) blocks.push_back({static_cast<uint16_t>(0xF400 + 0x200 * i), rec});
  return Block_Write_Body(blocks);
}

TEST(LinkFormat, BlockWriteBodyCountsLengthBlocksAndCrc) {
  struct Case {
    int optional;
    uint8_t length_byte;
    size_t size;
  };
  // 135 bytes after the length byte with the fixed blocks, 67 more per optional block; the
  // length byte keeps the low 8 bits.
  const Case cases[] = {{0, 135, 138}, {1, 202, 205}, {2, 13, 272}, {3, 80, 339}};
  // The fixed blocks give 1 count byte + 4 * 3 header bytes + 122 data bytes = 135; the length
  // byte and two CRC bytes make 138. Two optional blocks give 269, stored as 13.
  for (const Case& c : cases) {
    const std::vector<uint8_t> body = Settings_Like_Body(c.optional);
    ASSERT_EQ(body.size(), c.size) << c.optional;
    EXPECT_EQ(body[0], c.length_byte) << c.optional;
    EXPECT_EQ(body[1], 4 + c.optional);
    // Running the CRC over the body including its own CRC leaves 0.
    EXPECT_EQ(Crc16_Block(body.data(), body.size()), 0) << c.optional;
  }
  const std::vector<uint8_t> body = Settings_Like_Body(0);
  EXPECT_EQ(body[2], 39);  // first block header: count, address low, high
  EXPECT_EQ(body[3], 0x01);
  EXPECT_EQ(body[4], 0xFF);
  // 2 leading bytes + 3 header bytes + 39 data bytes = 44.
  EXPECT_EQ(body[44], 1);  // second block header
  EXPECT_EQ(body[45], 0x30);
}

TEST(LinkFormat, BlockWriteBodyRefusesBlocksTooLongForTheirCount) {
  // One more than the one-byte count can hold; the refusal is an empty body.
  const std::vector<uint8_t> data(256);
  const Write_Block block{0xA000, data};
  EXPECT_TRUE(Block_Write_Body({&block, 1}).empty());
}

}  // namespace
