/*
 * Supplies the parts of a canvas that touch no pixels: the font height, an estimated text width,
 * the pen position after text, and the pointer to the backend that draws text and round shapes.
 * That pointer starts at a null backend, which measures by the estimate and draws nothing, so
 * there is a backend to call before one is installed.
 */
#include "platform/canvas/canvas.h"

#include <algorithm>

int Font_Height_Px(const Canvas_Font& font) {
  if (font.Height == 0) return 11;
  // Widened before the sign is turned, because the negative of INT_MIN does not fit an int.
  const int64_t h = font.Height < 0 ? -int64_t{font.Height} : font.Height;
  return static_cast<int>(std::min<int64_t>(h, Max_Font_Height_Px));
}

int Estimated_Text_Width(const Canvas_Font& font, std::string_view text) {
  int64_t chars = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;  // not a continuation byte
  // Height -11 gives (11 + 1) / 2 = 6 pixels per character, so three characters measure 18.
  return static_cast<int>(std::min<int64_t>(chars * ((Font_Height_Px(font) + 1) / 2), INT32_MAX));
}

void Canvas::Pen_After_Text(int x, int y, int width) {
  pen_pos_ = {static_cast<int>(std::clamp<int64_t>(int64_t{x} + width, INT32_MIN, INT32_MAX)), y};
}

namespace {

class Null_Text_Shapes final : public Text_Shapes {
 public:
  int Text_Width(const Canvas_Font& font, std::string_view text) override {
    return Estimated_Text_Width(font, text);
  }
  void Text_Out(const raster::Surface&, int, int, std::string_view, const Canvas_Font&,
                const Canvas_Brush&) override {}
  void Ellipse(const raster::Surface&, int, int, int, int, const Canvas_Pen&,
               const Canvas_Brush&) override {}
  void Pie(const raster::Surface&, int, int, int, int, int, int, int, int, const Canvas_Pen&,
           const Canvas_Brush&) override {}
};

Null_Text_Shapes null_shapes;
Text_Shapes* installed = &null_shapes;

}  // namespace

// Keeps the address and takes no ownership: a backend must stay alive while it is installed.
void Install_Text_Shapes(Text_Shapes* shapes) { installed = shapes ? shapes : &null_shapes; }
Text_Shapes& Installed_Text_Shapes() { return *installed; }
