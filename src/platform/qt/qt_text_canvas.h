// Text, ellipses and pies of the bitmap canvases, drawn by QPainter on a QImage over the
// bitmap's own pixels. The only part of the display that uses Qt; it needs a QGuiApplication.
#pragma once

#include <QFont>
#include <QString>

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

  // The Qt font of a canvas font, with the ascent and the cell height it has.
  struct Resolved {
    QFont font;
    int ascent = 0, cell_height = 0;
  };
  const Resolved& Resolve(const Canvas_Font& font);

 private:
  Canvas_Font last_;
  Resolved resolved_;
  bool have_last_ = false;
};

}  // namespace qtb
