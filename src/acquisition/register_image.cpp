/*
 * Defines the shared register image and the one-shot request flags, with the image's bit and byte
 * access.
 */
#include "acquisition/register_image.h"

static_assert(Register_Image::Base + Register_Image::Size - 1 == 0xFF9C);

Register_Image Device_Register_Image;
std::atomic<uint8_t> Reg_Sequence;
std::atomic<uint8_t> FM_Reset_Req, Gen_Rst_Ph_Req, AWG_Run_Req;

void Register_Image::Set_Bit(Reg_Field f, int bit, bool on) {
  // The whole field is read and written back, so its other bits survive; a bit beyond its width is
  // dropped.
  const uint64_t mask = uint64_t{1} << bit;
  const uint64_t v = Get(f);
  Set(f, static_cast<int64_t>(on ? v | mask : v & ~mask));
}

uint8_t Register_Image::Byte(uint16_t address) const {
  // 0xFF9D gives offset 157, the first one refused.
  if (address < Base || address - Base >= static_cast<int>(Size)) return 0;
  return bytes[address - Base];
}

void Register_Image::Set_Byte(uint16_t address, uint8_t value) {
  if (address < Base || address - Base >= static_cast<int>(Size)) return;
  bytes[address - Base] = value;
}
