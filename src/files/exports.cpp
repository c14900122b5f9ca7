#include "files/exports.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/analyser_maths.h"
#include "files/export_signals.h"
#include "files/sweep_rows.h"
#include "platform/canvas/bitmap.h"
#include "platform/format_value.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// ---- images ------------------------------------------------------------------------------------

struct Png_Sink {
  std::string* out;
};

void Png_Write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Png_Sink*>(png_get_io_ptr(png));
  sink->out->append(reinterpret_cast<const char*>(data), length);
}
void Png_Flush(png_structp) {}

// The encoder reports errors by a long jump back here; nothing that needs a destructor lives
// between the set-up and the jump.
bool Png_Rows(png_structp png, png_infop info, const Bitmap& bitmap, std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int w = bitmap.Width(), h = bitmap.Height();
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A screen is mostly flat colour: the fast deflate level and the "sub" filter keep it small
  // at a fraction of the default cost.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = bitmap.Row(y);
    png_byte* dst = row.data();
    for (int x = 0; x < w; ++x) {
      const uint32_t p = src[x];
      *dst++ = static_cast<png_byte>(p >> 16);
      *dst++ = static_cast<png_byte>(p >> 8);
      *dst++ = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

template <typename T>
void Put_LE(std::string& s, T v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  s.append(b, sizeof v);
}

// ---- text table --------------------------------------------------------------------------------

void Pad(std::string& s, size_t start, size_t width) {
  if (s.size() < start + width) s.append(start + width - s.size(), ' ');
}

// The lines the table has: one per logic sample the traces hold.
int32_t Table_Lines(const Frame_Record& r) {
  return std::clamp(r.Digital_Count(), 0, Trace_Set::Length);
}

void Analog_Cell(std::string& line, const Frame_Record& r, Channel ch, int32_t code) {
  // A place without a sample stays blank rather than showing a voltage that was never measured.
  const double uv = Code_Microvolts(r, ch, code);
  if (!std::isnan(uv)) line += Format_Value_Unit(uv, 1, -4, false);
}

// ---- CSV ---------------------------------------------------------------------------------------

// The separators of a CSV: with Comma_CSV the numbers take "." whatever the program's decimal
// separator is; the fields are separated by "," unless the numbers take ",", then by ";".
struct Csv_Separators {
  char decimal, field;
};
Csv_Separators Csv_Separators_Now() {
  const char dec = Comma_CSV ? '.' : Decimal_Separator();
  return {dec, dec == '.' ? ',' : ';'};
}

std::string Csv_Header(const Csv_Separators& c, const char* a, const char* b, const char* d) {
  const auto quoted = [](const char* name) { return std::string("\"") + name + '"'; };
  return quoted(a) + c.field + quoted(b) + c.field + quoted(d) + "\r\n";
}

void Csv_Row(std::string& s, const Csv_Separators& c, double f, const std::string& x, const std::string& y) {
  s += Format_Fixed(f, 3, c.decimal) + c.field + ' ' + x + c.field + ' ' + y + "\r\n";
}

}  // namespace

bool Is_Bmp_Name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return ext == ".BMP";
}

bool Encode_Png(const Bitmap& bitmap, std::string& out) {
  out.clear();
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  Png_Sink sink{&out};
  std::vector<png_byte> row(static_cast<size_t>(bitmap.Width()) * 3);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &sink, Png_Write, Png_Flush);
    ok = Png_Rows(png, info, bitmap, row);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}

std::string Encode_Bmp(const Bitmap& bitmap) {
  const int w = std::max(bitmap.Width(), 0), h = std::max(bitmap.Height(), 0);
  const uint32_t pixels = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4;
  std::string s;
  s.reserve(54 + pixels);
  s += "BM";
  Put_LE<uint32_t>(s, 54 + pixels);  // file size
  Put_LE<uint32_t>(s, 0);
  Put_LE<uint32_t>(s, 54);           // pixel data offset
  Put_LE<uint32_t>(s, 40);           // info header size
  Put_LE<int32_t>(s, w);
  Put_LE<int32_t>(s, h);             // positive: bottom row first
  Put_LE<uint16_t>(s, 1);            // planes
  Put_LE<uint16_t>(s, 32);           // bits per pixel
  Put_LE<uint32_t>(s, 0);            // no compression
  Put_LE<uint32_t>(s, pixels);
  Put_LE<int32_t>(s, 3780);          // 96 dpi
  Put_LE<int32_t>(s, 3780);
  Put_LE<uint32_t>(s, 0);
  Put_LE<uint32_t>(s, 0);
  for (int y = h - 1; y >= 0; --y)
    s.append(reinterpret_cast<const char*>(bitmap.Row(y)), static_cast<size_t>(w) * 4);
  return s;
}

int Text_Channel_Mask(TMFrm& form) {
  const ctl::Menu_Item* items[Channel_Count] = {&form.Menu_CH_A1, &form.Menu_CH_A2, &form.Menu_CH_D1,
                                                &form.Menu_CH_D2, &form.Menu_CH_D3, &form.Menu_CH_D4};
  int m = 0;
  for (int ch = 0; ch < Channel_Count; ++ch)
    if (items[ch]->Checked()) m |= 1 << ch;
  return m & Acq_Frame_Info.Data_Channel_Mask();
}

std::string Text_Export_Line(TMFrm&, int32_t i, int mask) {
  const Frame_Record& r = Acq_Frame_Info;
  std::string line = std::to_string(i);
  Pad(line, 0, 8);
  const bool peak = r.Peak_Det_Frame() != 0;
  const size_t width = peak ? 24 : 12;
  const int64_t ratio = Analog_Ratio(r);
  const bool carrying = i % ratio == ratio - 1;
  const auto at = [](int64_t k) { return static_cast<size_t>(std::clamp<int64_t>(k, 0, Trace_Set::Length - 1)); };
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (!((mask >> ch) & 1)) continue;
    const auto c = static_cast<Channel>(ch);
    const size_t start = line.size();
    if (ch < 2) {
      const size_t k = at(i / ratio);
      if (carrying) Analog_Cell(line, r, c, Trace_Buffers.Min(c)[k]);
      Pad(line, start, 12);
      if (peak && carrying) Analog_Cell(line, r, c, Trace_Buffers.Max(c)[k]);
    } else {
      const size_t k = at(i);
      line += Trace_Buffers.Min(c)[k] < 128 ? '0' : '1';
      Pad(line, start, 12);
      if (peak) line += Trace_Buffers.Max(c)[k] < 128 ? '0' : '1';
    }
    Pad(line, start, width);
  }
  return line + "\r\n";
}

std::string Text_Table(TMFrm& form, int mask) {
  const Frame_Record& r = Acq_Frame_Info;
  const bool peak = r.Peak_Det_Frame() != 0;
  std::string s = "Oscilloscope data. \r\nTime step = ";
  s += Format_Value_Unit(static_cast<double>(r.Digital_Period_Ps()) * 0.001, 0, -4, false);
  s += "\r\n\r\nN       ";
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (!((mask >> ch) & 1)) continue;
    if (peak)
      s += Channel_Name(ch) + " MIN      " + Channel_Name(ch) + " MAX      ";
    else
      s += Channel_Name(ch) + "          ";
  }
  s += "\r\n\r\n";
  const int32_t lines = Table_Lines(r);
  s.reserve(s.size() + static_cast<size_t>(lines) * (10 + 24 * static_cast<size_t>(std::popcount(static_cast<unsigned>(mask)))));
  for (int32_t i = 0; i < lines; ++i) s += Text_Export_Line(form, i, mask);
  return s;
}

std::string Antenna_Csv() {
  const Csv_Separators c = Csv_Separators_Now();
  std::string s = Csv_Header(c, "Frequency Hz", "Rs ohms", "Xs ohms");
  for (const Sweep_Row& row : Sweep_Rows(Acq_Frame_Info)) {
    // Z = 50 (1 + G) / (1 - G)
    const double gr = row.value.re, gi = row.value.im;
    const double dr = 1 - gr, di = -gi, d2 = dr * dr + di * di;
    std::string rs = "INF", xs = "INF";
    if (d2 != 0) {
      const double nr = 1 + gr, ni = gi;
      rs = Format_Fixed(50 * (nr * dr + ni * di) / d2, 5, c.decimal);
      xs = Format_Fixed(50 * (ni * dr - nr * di) / d2, 5, c.decimal);
    }
    Csv_Row(s, c, row.f_hz, rs, xs);
  }
  return s;
}

std::string Network_Csv() {
  const Frame_Record& r = Acq_Frame_Info;
  const Csv_Separators c = Csv_Separators_Now();
  // The gain the screen reads: the frame's A1 scale over the one set now.
  const double gain = (r.A1_Scale() + r.A1_Scale_Micro() * 1e-6) / A1_Sens_uV;
  std::string s = Csv_Header(c, "Frequency Hz", "Gain dB", "Phase deg");
  for (const Sweep_Row& row : Sweep_Rows(r)) {
    const NA_Values v = NA_Point_Values(row.value, gain);
    Csv_Row(s, c, row.f_hz, Format_Fixed(v.a_db, 5, c.decimal), Format_Fixed(v.phase_deg, 5, c.decimal));
  }
  return s;
}
