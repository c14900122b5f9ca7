/*
 * Reads the length-prefixed image and turns its bytes into pin states that clock it out bit by
 * bit.
 */
#include "acquisition/fpga_image.h"

#include "acquisition/link_format.h"

extern const uint8_t FPGA_Image[];  // data/: 32-bit length, then the bytes

std::span<const uint8_t> FPGA_Image_Bytes() {
  return {FPGA_Image + 4, Get_U32(FPGA_Image)};
}

size_t FPGA_Pin_Bytes(std::span<const uint8_t> image_bytes, uint8_t* out) {
  size_t n = 0;
  for (uint8_t byte : image_bytes)
    for (int bit = 7; bit >= 0; --bit) {
      const uint8_t data = (byte >> bit) & Pin_Data;
      // Data settles before the clock rises: 0xA5 begins 0x81, 0x85, 0x80, 0x84.
      out[n++] = Pin_Reset | data;
      out[n++] = Pin_Reset | Pin_Clock | data;
    }
  return n;
}
