// A text's ink as QPainter draws it: what both text paths of the Qt text backend blend onto the
// bitmaps (a whole text laid out by Qt, and the glyphs of the glyph cache one by one).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <vector>

namespace qtb {

// The ink of a text (or of one glyph) as QPainter draws it in white on a transparent image, its
// pen at the top-left corner of the text cell and the baseline `ascent` below it: the coverage
// 0..255 of every pixel of the smallest box around the pixels drawn (placed relative to that
// corner), row by row.
struct Ink_Box {
  int left = 0, top = 0, width = 0, height = 0;
};
struct Text_Ink {
  Ink_Box box;
  std::vector<uint8_t> coverage;
};

// The largest ink kept (a larger one is left empty: such a text is measured but not drawn).
constexpr int64_t Max_Ink_Pixels = int64_t{1} << 24;

Text_Ink Render_Text_Ink(const QFont& font, const QFontMetrics& metrics, int ascent, const QString& text);

// Where the glyphs of one text overlap, QPainter draws the later one over the coverage `a` that
// is there: white with coverage `c`, source over (c = 0 leaves a, c = 255 gives 255).
constexpr uint8_t Cover(uint8_t a, uint8_t c) {
  const uint32_t t = uint32_t{a} * (255u - c);
  return static_cast<uint8_t>(c + ((t + (t >> 8) + 0x80) >> 8));
}

}  // namespace qtb
