/*
 * Hands out the icon's raw bytes and, for drawing, decodes them with libpng and flattens them onto
 * the face colour. Decode_Over blends each pixel channel by channel, and its result is kept in a
 * static, so later calls only wrap the same pixels in a view.
 */
#include "main_window/dialogs/program_icon.h"

#include <png.h>

#include <vector>

extern const uint8_t Program_Icon_Data[];  // data/: the PNG file's bytes
extern const size_t Program_Icon_Data_Size;

namespace {

struct Decoded {
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  int width = 0, height = 0;
};

// One channel of `over` blended onto `under` by alpha (0..255).
uint32_t Blend(uint32_t over, uint32_t under, uint32_t alpha) {
  // Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 gives 38427 / 255 = 150.
  return (over * alpha + under * (255 - alpha) + 127) / 255;
}

Decoded Decode_Over(uint32_t face_rgb) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A failure here or in the finish step returns empty pixels, which the caller turns into an
  // empty view.
  if (!png_image_begin_read_from_memory(&image, Program_Icon_Data, Program_Icon_Data_Size)) return d;
  image.format = PNG_FORMAT_BGRA;  // a little-endian 0xAARRGGBB per pixel
  std::vector<uint32_t> argb(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) return d;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.pixels.reserve(argb.size());
  for (const uint32_t p : argb) {
    const uint32_t a = p >> 24;
    uint32_t rgb = 0;
    for (const int shift : {0, 8, 16})
      rgb |= Blend((p >> shift) & 0xFF, (face_rgb >> shift) & 0xFF, a) << shift;
    d.pixels.push_back(rgb);
  }
  return d;
}

}  // namespace

std::span<const uint8_t> Program_Icon_Png() { return {Program_Icon_Data, Program_Icon_Data_Size}; }

ctl::Pixel_View Program_Icon_On_Face() {
  // The face colour is 0x00BBGGRR; the pixels are 0x00RRGGBB.
  constexpr uint32_t bgr = ctl::Button_Face_Color;
  constexpr uint32_t face = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  // The view is built from a bare pointer, so these pixels must outlive it.
  static const Decoded icon = Decode_Over(face);
  if (icon.pixels.empty()) return {};
  return {icon.pixels.data(), icon.width, icon.height, icon.width};
}
