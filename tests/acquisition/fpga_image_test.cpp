/*
 * Checks the built-in FPGA image's length and byte variety, and how FPGA_Pin_Bytes expands one
 * byte into pin states.
 */
#include "acquisition/fpga_image.h"

#include <gtest/gtest.h>

#include <bitset>
#include <vector>

namespace {

TEST(FpgaImage, BuiltInImageHasTheInstrumentsLengthAndSpreadBytes) {
  const auto image = FPGA_Image_Bytes();
  ASSERT_EQ(image.size(), FPGA_Image_Length);
  // A pseudo-random placeholder: every byte value occurs, so bit-order faults cannot hide.
  std::bitset<256> seen;
  for (uint8_t b : image) seen.set(b);
  EXPECT_TRUE(seen.all());
}

TEST(FpgaImage, PinBytesCarryEachBitMsbFirstWithARisingClock) {
  const uint8_t a5 = 0xA5;
  uint8_t out[16];
  ASSERT_EQ(FPGA_Pin_Bytes({&a5, 1}, out), 16u);
  // Two bytes per bit, clock (0x04) low then high while data (0x01) holds: the leading 1 gives
  // 0x81, 0x85, the next 0 gives 0x80, 0x84.
  const uint8_t expected[16] = {0x81, 0x85, 0x80, 0x84, 0x81, 0x85, 0x80, 0x84,
                                0x80, 0x84, 0x81, 0x85, 0x80, 0x84, 0x81, 0x85};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
