// Text, ellipses and pies of the bitmap canvases, drawn by QPainter. The only part of the
// display that uses Qt; it needs a QGuiApplication.
//
// Text takes one of two paths, chosen per text:
// - the glyph cache of its font (qt_glyph_cache.h): every glyph rendered once by Qt, the text
//   laid out from the glyphs' advances and kerning, their ink combined as QPainter combines it
//   and blended by our rasteriser: the pixels Qt would draw. A text of new digits costs as
//   little as one drawn before, without an allocation: the readouts.
// - Qt's own layout, for what the glyph cache leaves to Qt (characters from a fallback font,
//   right-to-left text, combining marks, fonts over Glyph_Cache::Max_Pixel_Size): the text is
//   laid out and rasterised once per font and wording, its coverage kept and blended again.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/qt/qt_glyph_cache.h"
#include "platform/qt/qt_text_ink.h"

namespace qtb {

// Registers the screen font once: the free "Tahoma" of the Wine fonts when it is installed.
// Returns the family the program's text uses: "Tahoma", else the fallback below.
QString Screen_Font_Family();
// The family that stands in for any font name the system does not have.
inline const char* const Fallback_Font_Family = "DejaVu Sans Condensed";

class Qt_Text_Shapes final : public Text_Shapes {
 public:
  // Without the glyph cache every text takes Qt's own layout (the reference the cache is held to).
  explicit Qt_Text_Shapes(bool glyph_cache = true);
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

  // A text as Qt lays it out and draws it: its advance and its ink.
  struct Rendered {
    int width = 0;
    Text_Ink ink;
  };
  const Rendered& Render(const Canvas_Font& font, std::string_view text);
  // Texts kept by Qt's path; the whole store is dropped when it reaches the limit.
  static constexpr size_t Max_Rendered = 2048;
  size_t Rendered_Count() const { return rendered_.size(); }
  // Glyphs kept by the glyph caches of all fonts.
  size_t Glyph_Count() const;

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
  // far longer than drawing a text): a few, as the painters switch between a few sizes. Each has
  // its glyph cache (none when its size is too large for one, or the cache is off).
  struct Entry {
    std::string name;
    int height = 0;
    bool bold = false;
    bool used = false;
    Resolved resolved;
    std::unique_ptr<Glyph_Cache> glyphs;
  };
  Entry& Entry_Of(const Canvas_Font& font);
  void Fill_Cell(const raster::Surface& s, int x, int y, int width, int height, const Canvas_Brush& brush);
  bool Lay_Out(Entry& e, std::string_view text, int& width);
  void Blend_Ink(const raster::Surface& s, int x, int y, const Ink_Box& box, const uint8_t* coverage,
                 const Canvas_Font& font);

  bool glyph_cache_;
  std::array<Entry, 8> cache_;
  size_t next_ = 0;
  std::unordered_map<std::string, Rendered> rendered_;
  std::string key_;  // the key being looked up, kept to spare an allocation per text
  // The text laid out last by a glyph cache (by `laid_out_`, none when null) and its layout, and
  // the combined ink of the text being drawn: kept from text to text.
  const Glyph_Cache* laid_out_ = nullptr;
  std::string laid_out_text_;
  int laid_out_width_ = 0;
  std::vector<Glyph_Cache::Placed> placed_;
  std::vector<uint8_t> ink_;

  const Round_Shape& Round_Shape_Of(const Round_Shape_Key& k);
  void Draw_Round_Shape(const raster::Surface& s, int x1, int y1, int x2, int y2,
                        const Round_Shape_Key& k, const Canvas_Pen& pen, const Canvas_Brush& brush);
  std::vector<std::pair<Round_Shape_Key, Round_Shape>> shapes_;
};

}  // namespace qtb
