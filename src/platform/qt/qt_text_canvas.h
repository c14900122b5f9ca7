// Text, ellipses and pies of the bitmap canvases, drawn by QPainter. The only part of the
// display that uses Qt; it needs a QGuiApplication.
//
// A text is laid out and rasterised once per font and wording: its coverage (grey levels of
// the glyphs) is kept, and drawing it again only blends the kept coverage in the font's colour
// over the bitmap. The readouts repeat most of their texts from frame to frame, and laying a
// text out takes far longer than blending it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"

namespace qtb {

// Registers the screen font once: the free "Tahoma" of the Wine fonts when it is installed.
// Returns the family the program's text uses: "Tahoma", else the fallback below.
QString Screen_Font_Family();
// The family that stands in for any font name the system does not have.
inline const char* const Fallback_Font_Family = "DejaVu Sans Condensed";

class Qt_Text_Shapes final : public Text_Shapes {
 public:
  Qt_Text_Shapes();
  int Text_Width(const Canvas_Font& font, std::string_view text) override;
  void Text_Out(const raster::Surface& s, int x, int y, std::string_view text,
                const Canvas_Font& font, const Canvas_Brush& brush) override;
  void Ellipse(const raster::Surface& s, int x1, int y1, int x2, int y2, const Canvas_Pen& pen,
               const Canvas_Brush& brush) override;
  void Pie(const raster::Surface& s, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
           int y4, const Canvas_Pen& pen, const Canvas_Brush& brush) override;

  // The Qt font of a canvas font (its colour aside), with the ascent and the cell height it has
  // and its metrics.
  struct Resolved {
    QFont font;
    int ascent = 0, cell_height = 0;
    QFontMetrics metrics{QFont()};
  };
  const Resolved& Resolve(const Canvas_Font& font);

  // A text as drawn: its advance, and its ink (with a margin) relative to the top-left corner of
  // its cell as a coverage of 0..255 per pixel, row by row.
  struct Rendered {
    int width = 0;
    int ink_left = 0, ink_top = 0, ink_width = 0, ink_height = 0;
    std::vector<uint8_t> coverage;
  };
  const Rendered& Render(const Canvas_Font& font, std::string_view text);
  // Texts kept; the whole store is dropped when it reaches the limit.
  static constexpr size_t Max_Rendered = 2048;
  size_t Rendered_Count() const { return rendered_.size(); }

  // An ellipse or pie by what its pixels depend on: its box's size, a fill or none, and for a
  // pie its angles (in 1/16 degree, from the positive x axis, counter-clockwise).
  struct Round_Shape_Key {
    int width = 0, height = 0;
    bool filled = false, pie = false;
    int start16 = 0, span16 = 0;
    bool operator==(const Round_Shape_Key&) const = default;
  };
  // A round shape as drawn, over its box with a pixel of margin all round: per pixel 0 (not
  // drawn), 1 (pen) or 2 (brush), row by row. The overlay draws the same few shapes every frame
  // (the busy spinner), so each is drawn by QPainter once and then only copied.
  struct Round_Shape {
    int width = 0, height = 0;
    std::vector<uint8_t> role;
  };
  static constexpr size_t Max_Round_Shapes = 64;
  // Shapes larger than this (margin included) are drawn straight onto the bitmap, not kept.
  static constexpr int64_t Max_Round_Shape_Pixels = int64_t{1} << 20;

 private:
  // The fonts resolved last (finding a font asks the system's font configuration, which takes
  // far longer than drawing a text): a few, as the painters switch between a few sizes.
  struct Entry {
    std::string name;
    int height = 0;
    bool bold = false;
    bool used = false;
    Resolved resolved;
  };
  std::array<Entry, 8> cache_;
  size_t next_ = 0;
  std::unordered_map<std::string, Rendered> rendered_;
  std::string key_;  // the key being looked up, kept to spare an allocation per text

  const Round_Shape& Round_Shape_Of(const Round_Shape_Key& k);
  void Draw_Round_Shape(const raster::Surface& s, int x1, int y1, int x2, int y2,
                        const Round_Shape_Key& k, const Canvas_Pen& pen, const Canvas_Brush& brush);
  std::vector<std::pair<Round_Shape_Key, Round_Shape>> shapes_;
};

}  // namespace qtb
