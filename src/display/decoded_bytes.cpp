#include "display/decoded_bytes.h"

#include <algorithm>
#include <cstdio>

#include "display/plot_math.h"
#include "platform/canvas/canvas.h"
#include "window_state/plot_geometry.h"

namespace {

constexpr int32_t Error_Red = 0x0000FF;

// The label of a word; its text lives in `buf`.
std::string_view Label(const Decoded_Byte& r, int32_t format, char (&buf)[48]) {
  int n;
  if (format == Decoded_Decimal) {
    n = std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(r.Value));
  } else if (format == Decoded_ASCII) {
    const auto ch = static_cast<signed char>(r.Value & 0xFF);
    buf[0] = ch >= 32 ? static_cast<char>(ch) : '-';
    n = 1;
  } else {
    n = std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(r.Value));
  }
  std::string_view::size_type len = static_cast<size_t>(std::clamp(n, 0, 16));
  auto add = [&](const char* s) {
    for (; *s; ++s) buf[len++] = *s;
  };
  if (r.Flags & Decoded_Parity_Error) add(" PE");
  if (r.Flags & Decoded_Framing_Error) add(" FE");
  return {buf, len};
}

}  // namespace

void Draw_Decoded_Bytes(Canvas& c, int32_t format, int x0, int y0,
                        std::span<const Decoded_Byte> records, int count, int sample_count,
                        int32_t color, int row, double px_per_sample, int first_sample,
                        double shift) {
  const double band_scale = Plot_Y_Scale * 256;
  const int64_t bottom_edge = int64_t{y0} + Plot_Height;
  const int y_top = Clamp_Px(bottom_edge - Round_Px((row + 12.0) * band_scale));
  const int y_mid = Clamp_Px(bottom_edge - Round_Px((row + 6.0) * band_scale));
  const int y_bottom = Clamp_Px(bottom_edge - Round_Px(row * band_scale));
  const int band = y_bottom - y_top;
  const int font_h = band < 16 ? 11 : 13;
  c.Pen.Color = color;
  c.Brush.Style = Brush_Style::Clear;
  c.Font.Name = "Tahoma";
  c.Font.Height = -font_h;
  c.Font.Bold = false;
  c.Font.Color = color;

  const int n = static_cast<int>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(records.size())));
  if (n == 0 || sample_count <= 0) return;
  auto to_x = [&](int64_t sample) {
    return Round_Px(static_cast<double>(sample - first_sample) * px_per_sample);
  };
  const int x_end = std::min(to_x(int64_t{sample_count} - 1), Plot_Width);
  const int64_t xo = int64_t{x0} - Round_Px(px_per_sample * shift);
  auto line = [&](int a, int b, int y) {
    c.MoveTo(Clamp_Px(xo + a), y);
    c.LineTo(Clamp_Px(xo + b), y);
  };

  int last_end = 0;
  char buf[48];
  for (int k = 0; k < n; ++k) {
    const Decoded_Byte& r = records[static_cast<size_t>(k)];
    if (r.Start < first_sample && r.End < first_sample) continue;
    const int xs = to_x(r.Start), xe = to_x(r.End);
    if (xs > last_end) {
      c.Pen.Color = color;
      line(last_end, xs, y_mid);
    }
    if (xs > Plot_Width) break;
    const int d = int64_t{xe} - xs < 4 ? 0 : 2;
    c.Pen.Color = color;
    const Canvas_Point box[7] = {
        {Clamp_Px(xo + xs), y_mid},          {Clamp_Px(xo + xs + d), y_top},
        {Clamp_Px(xo + xe - d), y_top},      {Clamp_Px(xo + xe), y_mid},
        {Clamp_Px(xo + xe - d), y_bottom},   {Clamp_Px(xo + xs + d), y_bottom},
        {Clamp_Px(xo + xs), y_mid}};
    c.Polyline(box);
    last_end = xe;

    const std::string_view text = Label(r, format, buf);
    const bool error = r.Flags != 0;
    c.Font.Color = error ? Error_Red : color;
    const int left = std::max(xs, 0), right = std::min(xe, Plot_Width);
    const int tw = c.TextWidth(text);
    if (int64_t{right} - left > int64_t{tw} + 5 && band > 10) {
      c.TextOut(Clamp_Px(xo + (int64_t{left} + right - tw) / 2), y_mid - font_h / 2 - 1, text);
    } else if (error) {
      c.Pen.Color = Error_Red;
      const int x = Clamp_Px(xo + xe - 1 - d);
      c.MoveTo(x, y_top);
      c.LineTo(x, y_bottom);
    }
  }
  if (x_end > last_end) {
    c.Pen.Color = color;
    line(last_end, x_end, y_mid);
  }
}
