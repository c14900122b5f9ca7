#include "acquisition/register_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Marks the bytes each named field (and the calibration trims) occupies.
std::vector<int> Owner_Of_Each_Address() {
  std::vector<int> owner(Register_Image::Size, -1);
  int index = 0;
  for (const Reg_Field& f : All_Register_Fields) {
    for (int i = 0; i < f.width; ++i) {
      const int a = f.address - Register_Image::Base + i;
      EXPECT_EQ(owner[a], -1) << "fields overlap at 0x" << std::hex << f.address + i;
      owner[a] = index;
    }
    ++index;
  }
  for (int i = 0; i < Reg_ADC_Trims_Count; ++i) {
    const int a = Reg_ADC_Trims_First - Register_Image::Base + i;
    EXPECT_EQ(owner[a], -1);
    owner[a] = index;
  }
  return owner;
}

TEST(RegisterImage, NamedFieldsTileExactlyTheBytesTheSettingsPacketSends) {
  const std::vector<int> owner = Owner_Of_Each_Address();
  std::vector<bool> sent(Register_Image::Size, false);
  int total = 0;
  for (const Register_Block& b : Settings_Blocks) {
    total += b.count;
    for (int i = 0; i < b.count; ++i) sent[b.address - Register_Image::Base + i] = true;
  }
  EXPECT_EQ(total, 122);
  for (size_t a = 0; a < Register_Image::Size; ++a)
    EXPECT_EQ(sent[a], owner[a] != -1) << "address 0x" << std::hex << 0xFF00 + a;
}

TEST(RegisterImage, FieldsAreLittleEndianAndKeepTheirLowBytes) {
  Register_Image img;
  img.Set(Reg_DDS_Start, 0x0123456789ABLL);
  EXPECT_EQ(img.Byte(0xFF72), 0xAB);
  EXPECT_EQ(img.Byte(0xFF77), 0x01);
  EXPECT_EQ(img.Get(Reg_DDS_Start), 0x0123456789ABu);
  EXPECT_EQ(img.Byte(0xFF78), 0);  // the next field is untouched

  img.Set(Reg_Timebase, 0x1'0000'0004LL);  // wider than the register: low 4 bytes
  EXPECT_EQ(img.Get(Reg_Timebase), 4u);
  EXPECT_EQ(img.Byte(0xFF09), 0);

  img.Set(Reg_A1_Supply_Corr, -127);
  EXPECT_EQ(img.Byte(0xFF24), 0x81);
  EXPECT_EQ(img.Get_Signed(Reg_A1_Supply_Corr), -127);
  img.Set(Reg_A1_Offset_DAC, -1);  // a 16-bit register gets the low 16 bits
  EXPECT_EQ(img.Get(Reg_A1_Offset_DAC), 0xFFFFu);
}

TEST(RegisterImage, BitsAndBytesOutsideTheImage) {
  Register_Image img;
  img.Set_Bit(Reg_Run_Control, 0, true);
  img.Set_Bit(Reg_Run_Control, 2, true);
  img.Set_Bit(Reg_Run_Control, 0, false);
  EXPECT_EQ(img.Byte(0xFF21), 0x04);
  EXPECT_TRUE(img.Bit(Reg_Run_Control, 2));
  img.Set_Byte(0xFF9D, 7);  // past the image: ignored
  img.Set_Byte(0x00FF, 7);
  EXPECT_EQ(img.Byte(0xFF9D), 0);
  for (uint8_t b : img.bytes) EXPECT_TRUE(b == 0 || b == 0x04);
}

}  // namespace
