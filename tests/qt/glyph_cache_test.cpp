// The glyph cache held to Qt's own drawing: every text is drawn by a backend with the cache and by
// one without it (each text laid out and rasterised by Qt, as before the cache), on equal bitmaps,
// and the pixels and widths must be equal.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "display/services.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/qt/qt_text_canvas.h"
#include "qt/qt_app.h"
#include "window_state/settings_globals.h"

namespace {

Canvas_Font Font(int height, bool bold = false, const char* name = "Tahoma") {
  Canvas_Font f;
  f.Name = name;
  f.Height = height;
  f.Bold = bold;
  f.Color = 0x20C0F0;
  return f;
}

const Canvas_Brush Opaque{0x303848, Brush_Style::Solid}, Clear{0, Brush_Style::Clear};

class Glyph_Cache_Test : public ::testing::Test {
 protected:
  QApplication& app = Test_App();  // before the fonts
  qtb::Qt_Text_Shapes cached;
  qtb::Qt_Text_Shapes reference{false};

  // Pixels of a colour ramp (so that blending over many shades shows), `width` x `height`, with
  // the text at (6, 4).
  static std::vector<uint32_t> Drawn(qtb::Qt_Text_Shapes& shapes, const Canvas_Font& font, const Canvas_Brush& brush,
                                     std::string_view text, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t v = static_cast<uint32_t>((i * 7 + i / static_cast<size_t>(width) * 13) & 0xFF);
      pixels[i] = v << 16 | (255 - v) << 8 | ((v * 3) & 0xFF);
    }
    shapes.Text_Out({pixels.data(), width, height, width}, 6, 4, text, font, brush);
    return pixels;
  }

  // "" when both backends give the text the same width and pixels; else what differs.
  std::string Difference(const Canvas_Font& font, const Canvas_Brush& brush, std::string_view text) {
    const int width = reference.Text_Width(font, text) + 16, height = reference.Resolve(font).cell_height + 12;
    std::ostringstream out;
    if (cached.Text_Width(font, text) != width - 16)
      out << "width " << cached.Text_Width(font, text) << " instead of " << width - 16 << "; ";
    const std::vector<uint32_t> a = Drawn(cached, font, brush, text, width, height);
    const std::vector<uint32_t> b = Drawn(reference, font, brush, text, width, height);
    int differing = 0, largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      if (differing++ == 0) out << "first at (" << i % static_cast<size_t>(width) << ", " << i / static_cast<size_t>(width) << "); ";
      for (int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
    }
    if (differing) out << differing << " pixels, channels up to " << largest << " apart";
    const std::string s = out.str();
    if (s.empty()) return s;
    return "\"" + std::string(text) + "\" at " + std::to_string(font.Height) + (font.Bold ? " bold " : " ") + font.Name +
           ": " + s;
  }
};

// The readouts' fonts: the screen font at the three layout sizes, bold, larger, and the fallback
// family.
const Canvas_Font Readout_Fonts[] = {Font(-11), Font(-13),       Font(-15),
                                     Font(-13, true), Font(-26), Font(-13, false, "No Such Font")};

TEST_F(Glyph_Cache_Test, ReadoutsOfBothLanguagesDrawAsQtDrawsThem) {
  const char* const texts[] = {
      "Vpp = 12.345 mV", "Vdc = -1.017 V", "Vrms = 4.242 6 V", "F(A1) = 1.000 127 7 MHz", "T(A2) = 999.87 nS",
      "N(D1) = 1,001", "Fs = 200 MHz", "Div = 2.00", "Smpl = 40000  sin(x)/x", "T1 = -17.7 uS", "1/dT = 57.14 kHz",
      "dV = 770.0 mV", "V = 7.07 V", "Trig. A1  -0.37 V    T+", "20 uS  PD  HR  4", "span 100 MHz:4",
      "F/dF = 12.47", "dL(refl.) = 7.75 m", "VF = 66.0 %", "Fp = 1.000 000 MHz", "Vp = -7.07 dBm",
      "707.1 mVrms  10.00 mW", "Av16 = 7", "dPh = -17.45 Deg", "Clbr. File - (!) na_clbr.kvc", "RBW = 4.7 kHz",
      "Fstep = 1.000 kHz", "Ref  -7.47 dBm", "Antenna Analyzer - 50 Ohm", "Grid = 500 x 256", "Vcc = 4.987 V",
      "WPS/Skipped  = 38/2", "NPBW = 7.47 kHz", "10*lg(NPBW) = 38.73 dB", "Proc.Gain = 27.74 dB",
      "Blackman\u2013Harris", " Driver buffer max loading = 7777 Bytes", " Device reconfig. counter = 17",
      "Post filter order = 4", "Fmax0 = 1.000 000 0 MHz Nyquist Zone = 7", "F3 used 1  Ratio = 7/11",
      " Отображенных осциллограм в сек = 38", " Пик. загрузка буф. драйвера  = 7777 Bytes",
      " Счётчик конфигураций устройства  = 17", " Запуск под Linux (Wine) = 1",
      "Fmax0 = 1.000 000 0 MHz Зона Найквиста = 7", "F3 исп. 1  Кратность = 7/11", "Заполнение периода = 97.47 %",
      "Мин. усреднение точки = 7", "Порядок пост фильтра = 4", "Выключите пиковый детектор для БПФ.",
      "= 38 сек", "Т.7, У. Г-", "7.7,7-7.-T-Y. AV Ty Fo LT"};
  for (const Canvas_Font& font : Readout_Fonts)
    for (const Canvas_Brush& brush : {Opaque, Clear})
      for (const char* t : texts) EXPECT_EQ(Difference(font, brush, t), "");
  EXPECT_EQ(cached.Rendered_Count(), 0u) << "some readout took Qt's own layout";
  EXPECT_GT(cached.Glyph_Count(), 100u);
}

// Every pair of the readouts' alphabets next to each other, both ways, and texts of random
// characters from them: kerning, ligatures and runs of each script as Qt sets them.
TEST_F(Glyph_Cache_Test, EveryPairAndRandomTextsDrawAsQtDrawsThem) {
  std::vector<std::string> chars;
  for (char c = ' '; c <= '~'; ++c) chars.emplace_back(1, c);
  for (char32_t c = 0x410; c <= 0x44F; ++c) {
    const char utf8[3] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
    chars.emplace_back(utf8);
  }
  for (const char* c : {"Ё", "ё", "°", "±", "µ", "×", "–", "…"}) chars.emplace_back(c);
  std::vector<std::string> texts;
  for (const std::string& a : chars) {
    std::string line = a;
    for (const std::string& b : chars) line += b + a;
    texts.push_back(line);
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
  for (int k = 0; k < 300; ++k) {
    std::string t;
    for (int i = 0; i < 24; ++i) t += chars[pick(rng)];
    texts.push_back(t);
  }
  for (const Canvas_Font& font : {Font(-13), Font(-13, false, "No Such Font")})
    for (const std::string& t : texts) ASSERT_EQ(Difference(font, Clear, t), "");
}

// What the cache does not lay out goes the way of Qt: the same pixels, kept as a whole text.
TEST_F(Glyph_Cache_Test, TextsTheCacheCannotLayOutTakeQtsPath) {
  const std::string texts[] = {
      "שלום 12",                   // right to left
      "e\u0301 = 1",               // a combining mark
      "\u2300 = 1 mm",             // a character the font lacks: from another font
      "\u4E2D 1 V",                // a script the cache does not follow
      "A\tB",                      // a control character
      std::string("V = \xFF\xFE"),  // not UTF-8
      std::string(1500, '7'),      // longer than the cache lays out
  };
  const Canvas_Font font = Font(-13);
  size_t kept = cached.Rendered_Count();
  for (const std::string& t : texts) {
    EXPECT_EQ(Difference(font, Opaque, t), "");
    EXPECT_EQ(cached.Rendered_Count(), ++kept) << t;
  }
  // Beyond the cache's sizes, Qt draws every text.
  EXPECT_EQ(Difference(Font(-40), Clear, "Vpp = 1 V"), "");
  EXPECT_EQ(cached.Rendered_Count(), kept + 1);
}

TEST_F(Glyph_Cache_Test, NewDigitsAddNoGlyphsAndTheGlyphsKeptAreBounded) {
  const Canvas_Font font = Font(-13);
  EXPECT_EQ(Difference(font, Opaque, "Vrms = 0123.456 789 mV"), "");
  const size_t glyphs = cached.Glyph_Count();
  EXPECT_EQ(Difference(font, Opaque, "Vrms = 9876.543 210 mV"), "");
  EXPECT_EQ(cached.Glyph_Count(), glyphs);
  // Several hundred new characters (Latin and Cyrillic letters with accents): the cache starts
  // afresh when full, and draws as Qt does all along.
  for (char32_t c = 0x100; c < 0x500; c += 4) {
    std::string t = "x = ";
    for (char32_t k = c; k < c + 4; ++k) t += {static_cast<char>(0xC0 | (k >> 6)), static_cast<char>(0x80 | (k & 0x3F))};
    ASSERT_EQ(Difference(font, Clear, t), "");
    ASSERT_LE(cached.Glyph_Count(), qtb::Glyph_Cache::Max_Glyphs);
  }
  EXPECT_EQ(Difference(font, Opaque, "Vrms = 9876.543 210 mV"), "");
}

// ---- The readouts as the program draws them ----------------------------------------------------

// A backend that notes every text drawn and passes it on.
class Noting_Shapes final : public Text_Shapes {
 public:
  explicit Noting_Shapes(Text_Shapes& inner) : inner_(inner) {}
  std::vector<std::pair<Canvas_Font, std::string>> texts;
  int Text_Width(const Canvas_Font& font, std::string_view text) override { return inner_.Text_Width(font, text); }
  void Text_Out(const raster::Surface& s, int x, int y, std::string_view text, const Canvas_Font& font,
                const Canvas_Brush& brush) override {
    texts.emplace_back(font, std::string(text));
    inner_.Text_Out(s, x, y, text, font, brush);
  }
  void Ellipse(const raster::Surface& s, int x1, int y1, int x2, int y2, const Canvas_Pen& pen,
               const Canvas_Brush& brush) override {
    inner_.Ellipse(s, x1, y1, x2, y2, pen, brush);
  }
  void Pie(const raster::Surface& s, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
           const Canvas_Pen& pen, const Canvas_Brush& brush) override {
    inner_.Pie(s, x1, y1, x2, y2, x3, y3, x4, y4, pen, brush);
  }

 private:
  Text_Shapes& inner_;
};

// Every readout on (measurements, double cursors, sampling information, counter, extra info, link
// and reconstruction statistics), drawn by the program's painters in each layout size and both
// languages: every text takes the glyph cache and draws as Qt does.
TEST_F(Glyph_Cache_Test, TheProgramsReadoutsTakeTheCacheInBothLanguages) {
  setenv("KORVIX_INI", "/nonexistent-korvix-folder/korvix-test.ini", 1);
  Create_All_Forms();
  TMFrm& f = *MFrm;
  for (ctl::Menu_Item* m : {&f.Menu_CH_A1, &f.Menu_CH_A2, &f.Menu_Measure, &f.Menu_Markers_2, &f.Menu_Smpl_Info,
                            &f.Menu_Extra_Info, &f.Menu_USB_Stat, &f.Menu_ETS_Stat, &f.Menu_FM_Freq})
    m->Set_Checked(true);
  Debug_Mode = 1;
  Device_Connected = 1;
  Vcc = 4987;
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(5000);
  r.Set_Analog_Count(10000);
  r.Set_Digital_Count(10000);
  r.Set_Acq_Frame_Points(10000);
  r.Set_HR_Factor(1);
  r.Set_A1_Scale(1000000);
  r.Set_A2_Scale(1000000);
  r.Set_A1_Code_Sum(10000 * 41017.5);
  r.Set_A1_Code_Sum_Sq(10000 * 41017.5 * 41017.5 + 10000 * 4e6);
  r.Set_A1_Spread(11234);
  r.Set_A2_Code_Sum(10000 * 23001.25);
  r.Set_A2_Code_Sum_Sq(10000 * 23001.25 * 23001.25 + 10000 * 9e6);
  r.Set_A2_Spread(7071);
  r.Set_Freq_Meter_Flags(1);
  r.Set_Freq_Meter_Count(1001);
  r.Set_Freq_Meter_Ticks(200007);
  r.Set_Recon_State(2);
  Noting_Shapes noting(cached);
  Install_Text_Shapes(&noting);
  for (const uint8_t russian : {0, 1})
    for (const auto& [w, h] : {std::pair{480, 300}, std::pair{566, 375}, std::pair{1692, 895}}) {
      Lang_Russian = russian;
      f.Image_M.Set_Align(ctl::Align::None);
      f.Image_M.Set_Bounds(0, 0, w, h);
      Calc_Screen_Geometry(f);
      Draw_Scope_Frame(f);
      Draw_Overlay(f);
    }
  Install_Text_Shapes(nullptr);
  Lang_Russian = 0;
  Debug_Mode = 0;
  Device_Connected = 0;
  Vcc = 0;
  r.Clear();
  Destroy_All_Forms();
  MFrm = nullptr;

  EXPECT_EQ(cached.Rendered_Count(), 0u) << "some readout took Qt's own layout";
  bool russian_seen = false;
  for (const auto& [font, text] : noting.texts) {
    russian_seen = russian_seen || text.find("\xD0") != std::string::npos;  // a Cyrillic letter
    ASSERT_EQ(Difference(font, Opaque, text), "");
  }
  EXPECT_TRUE(russian_seen);
  EXPECT_GT(noting.texts.size(), 100u);
}

}  // namespace
