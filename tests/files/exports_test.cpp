// Exports, read back with independent readers: libpng's own decoder for the PNG, the bitmap
// file's header fields, a column parser for the text table and a field splitter for the CSV.
#include "files/exports.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "display/services.h"
#include "files/exports_fixture.h"
#include "platform/numbers.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"
#include "support/dated_name.h"

namespace {

using Exports = Export_Test;

std::string Trim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// ---- images ------------------------------------------------------------------------------------

void Paint_Pattern(Bitmap& b, int w, int h) {
  b.Set_Size(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Row(y)[x] = static_cast<uint32_t>((x * 7) << 16 | (y * 13 & 0xFF) << 8 | ((x ^ y) & 0xFF));
}

TEST_F(Exports, ThePngKeepsEveryPixel) {
  Bitmap b;
  Paint_Pattern(b, 203, 77);
  std::string png;
  ASSERT_TRUE(Encode_Png(b, png));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, 203u);
  EXPECT_EQ(image.height, 77u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  int wrong = 0;
  for (int y = 0; y < 77; ++y)
    for (int x = 0; x < 203; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * 203 + x) * 3];
      const uint32_t v = b.Row(y)[x];
      wrong += p[0] != ((v >> 16) & 0xFF) || p[1] != ((v >> 8) & 0xFF) || p[2] != (v & 0xFF);
    }
  EXPECT_EQ(wrong, 0);
  Bitmap empty;
  EXPECT_FALSE(Encode_Png(empty, png));
}

TEST_F(Exports, TheImageCommandWritesABitmapFileForABmpNameAndPngOtherwise) {
  Paint_Pattern(f->Back_Buffer, 40, 30);
  const struct {
    const char* name;
    bool bmp;
  } cases[] = {{"a.BMP", true}, {"b.bmp", true}, {"c.png", false}, {"d.jpg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Expect_File(Path(c.name));
    f->Menu_Image.User_Click();
    const std::string bytes = Read_File(Path(c.name));
    if (!c.bmp) {
      EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
      continue;
    }
    ASSERT_EQ(bytes.size(), 54u + 40 * 30 * 4);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    int32_t w, h;
    uint16_t bpp;
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + 10, 4);
    std::memcpy(&w, bytes.data() + 18, 4);
    std::memcpy(&h, bytes.data() + 22, 4);
    std::memcpy(&bpp, bytes.data() + 28, 2);
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(bpp, 32);
    uint32_t bottom_left;
    std::memcpy(&bottom_left, bytes.data() + 54, 4);
    EXPECT_EQ(bottom_left, f->Back_Buffer.Row(29)[0]) << "bottom row first, blue in the low byte";
  }
  EXPECT_EQ(ui.file_dialogs[0].title, "Save Image");
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs[0].file_name, "scope", ".png");
  EXPECT_EQ(Last_Dir, dir.path.string() + "/");
  ui.Expect_File(Path("no/folder/x.png"));
  ui.Expect_Box("Save Image", "\r\nCan't open file for writing.");
  f->Menu_Image.User_Click();
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  // The name proposed says what is on show; a data file on show gives its own name.
  const struct {
    ctl::Menu_Item TMFrm::*mode;
    const char* stem;
  } modes[] = {{&TMFrm::Menu_FFT_A1, "spectrum"}, {&TMFrm::Menu_NA, "network"}, {&TMFrm::Menu_AA, "antenna"}};
  for (const auto& m : modes) {
    (f->*m.mode).Set_Checked(true);
    ui.Expect_File("");
    f->Menu_Image.User_Click();
    EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs.back().file_name, m.stem, ".png");
    (f->*m.mode).Set_Checked(false);
  }
  File_View = 1;
  Data_File_Name = "run.2.kvd";
  ui.Expect_File("");
  f->Menu_Image.User_Click();
  EXPECT_EQ(ui.file_dialogs.back().file_name, "run.2.png");
}

// ---- text table --------------------------------------------------------------------------------

TEST_F(Exports, TheTextTableHasFixedColumnsAndAnalogValuesEveryRatioLines) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(40000);
  r.Set_Digital_Period_Ps(5000);  // eight logic samples an analog one
  r.Set_A1_Scale(1000000);        // 1 V a division
  r.Set_A1_Zero_Level(32768);
  r.Set_Analog_Count(2);
  r.Set_Digital_Count(16);
  r.Set_Data_Channel_Mask(0x01 | 0x04 | 0x08);
  Trace_Buffers.Min(Channel::A1)[0] = 32768 + 8192;  // +1 V
  Trace_Buffers.Min(Channel::A1)[1] = No_Sample;
  const int32_t d1[] = {127, 128, No_Sample, 0};
  for (int i = 0; i < 16; ++i) Trace_Buffers.Min(Channel::D1)[static_cast<size_t>(i)] = d1[i % 4];
  f->Menu_CH_A1.Set_Checked(true);
  f->Menu_CH_D1.Set_Checked(true);
  f->Menu_CH_A2.Set_Checked(true);  // shown but not in the frame: no column

  EXPECT_EQ(Text_Channel_Mask(*f), 0x05);
  const std::vector<std::string> lines = Lines_Of(Text_Table(*f, Text_Channel_Mask(*f)));
  ASSERT_EQ(lines.size(), 5u + 16);
  EXPECT_EQ(lines[0], "Oscilloscope data. ");
  EXPECT_EQ(lines[1], "Time step = " + Format_Value_Unit(5, 0, -4, false));
  EXPECT_EQ(lines[3], "N       A1          D1          ");
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const std::string& l = lines[5 + static_cast<size_t>(i)];
    ASSERT_EQ(l.size(), 8u + 12 + 12);
    EXPECT_EQ(Trim(l.substr(0, 8)), std::to_string(i));
    const std::string a1 = Trim(l.substr(8, 12));
    EXPECT_EQ(a1, i == 7 ? Format_Value_Unit(1e6, 1, -4, false) : "") << "only every eighth line; no sample stays blank";
    EXPECT_EQ(l.substr(20, 12), std::string(1, "0110"[i % 4]) + std::string(11, ' ')) << "127, 128, none, 0";
  }

  // The peak detector doubles each column; a digital period of 0 fills every line.
  r.Set_Peak_Det_Frame(1);
  r.Set_Digital_Period_Ps(0);
  Trace_Buffers.Max(Channel::A1)[0] = 32768 - 8192;
  Trace_Buffers.Max(Channel::D1)[0] = 200;
  const std::string line = Text_Export_Line(*f, 0, 0x05);
  EXPECT_EQ(line.size(), 8u + 24 + 24 + 2);
  EXPECT_EQ(Trim(line.substr(8, 12)), Format_Value_Unit(1e6, 1, -4, false));
  EXPECT_EQ(Trim(line.substr(20, 12)), Format_Value_Unit(-1e6, 1, -4, false));
  EXPECT_EQ(line.substr(32, 24), "0           1           ");
  EXPECT_EQ(Text_Export_Line(*f, 123456789, 0x04).substr(0, 10), "1234567891") << "a long index is not cut";
}

TEST_F(Exports, TheTextCommandRefusesAFrameWithoutShownDataAndWritesTheTable) {
  Acq_Frame_Info.Set_Data_Channel_Mask(0x04);
  Acq_Frame_Info.Set_Digital_Count(3);
  f->Menu_CH_D2.Set_Checked(true);  // shown, but the frame has only D1
  ui.Expect_Box("Save Text", "No data for writing.");
  f->Menu_Text.User_Click();
  f->Menu_CH_D1.Set_Checked(true);
  ui.Expect_Box("Save Text", "No data for writing.");  // Analog_Count 0
  f->Menu_Text.User_Click();
  Acq_Frame_Info.Set_Analog_Count(3);
  Data_File_Name = "scan.kvd";
  File_View = 1;
  ui.Expect_File(Path("scan.txt"));
  f->Menu_Text.User_Click();
  EXPECT_EQ(ui.file_dialogs.back().file_name, "scan.txt");
  EXPECT_EQ(Lines_Of(Read_File(Path("scan.txt"))).size(), 5u + 3);
}

// ---- CSV ---------------------------------------------------------------------------------------

TEST_F(Exports, TheCsvGivesImpedancePerFrequencyInTheChosenNumberFormat) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Analyser_Kind(2);
  r.Set_Analog_Count(1000);
  r.Set_Acq_Frame_Points(1000);
  r.Set_Sweep_Start_mHz(1000000000);  // 1 MHz
  r.Set_Sweep_Span_mHz(9000000000);   // 9 MHz over 1000 points
  for (int i = 0; i < 1000; ++i) {
    Analyser_Re[static_cast<size_t>(i)] = i < 500 ? 0.5 : No_Point;
    Analyser_Im[static_cast<size_t>(i)] = 0;
  }
  Analyser_Re[1] = 0;  // G = j: Z = 50j
  Analyser_Im[1] = 1;
  Analyser_Re[2] = 1;  // G = 1: no finite impedance
  const struct {
    char decimal;
    uint8_t comma_csv;
    char sep, shown_decimal;
  } cases[] = {{'.', 0, ',', '.'}, {',', 0, ';', ','}, {',', 1, ',', '.'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.decimal) + std::to_string(c.comma_csv));
    Set_Decimal_Separator(c.decimal);
    Comma_CSV = c.comma_csv;
    const std::vector<std::string> lines = Lines_Of(Antenna_Csv());
    EXPECT_EQ(Decimal_Separator(), c.decimal) << "the program's separator is left as it was";
    ASSERT_EQ(lines.size(), 1u + 500) << "rows up to the first empty point";
    EXPECT_EQ(lines[0], std::string("\"Frequency Hz\"") + c.sep + "\"Rs ohms\"" + c.sep + "\"Xs ohms\"");
    const std::string d(1, c.shown_decimal);
    EXPECT_EQ(Split(lines[1], c.sep), (std::vector<std::string>{"1000000" + d + "000", " 150" + d + "00000", " 0" + d + "00000"}));
    EXPECT_EQ(Split(lines[2], c.sep), (std::vector<std::string>{"1009000" + d + "000", " 0" + d + "00000", " 50" + d + "00000"}));
    EXPECT_EQ(Split(lines[3], c.sep), (std::vector<std::string>{"1018000" + d + "000", " INF", " INF"}));
    EXPECT_EQ(Split(lines[500], c.sep)[0], "5491000" + d + "000");
  }
  r.Set_Analyser_Kind(0);  // an oscillogram has no sweep
  ui.Expect_Box("Save CSV", "No data for writing.");
  f->Menu_CSV.User_Click();
  r.Set_Analyser_Kind(2);
  ui.Expect_File(Path("sweep.csv"));
  f->Menu_CSV.User_Click();
  EXPECT_EQ(Lines_Of(Read_File(Path("sweep.csv"))).size(), 501u);
}

}  // namespace
