// The extra info block over the top of the plot, and its two debug blocks, on the design plot
// (500 x 256 at (33, 29)): columns 36, 145, 258, 408 and 283.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/sc_protocol.h"
#include "display/extra_info.h"
#include "display/trace.h"
#include "painter_fixture.h"
#include "support/recording_canvas.h"
#include "window_state/colors.h"

namespace {

constexpr int X1 = 36, X2 = 33 + 112, X3 = 33 + 225, X4 = 33 + 375, X5 = 33 + 253;
constexpr int Y1 = 30, Y2 = 44;

struct Line {
  std::string text;
  int x, y;
  friend bool operator==(const Line&, const Line&) = default;
};
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << '"' << l.text << "\" at (" << l.x << ", " << l.y << ")"; }

class Extra_Info : public Painter_Test {
 protected:
  void SetUp() override {
    Painter_Test::SetUp();
    f->Menu_Extra_Info.Set_Checked(true);
    Frame_Record& r = Acq_Frame_Info;
    r.Set_Sample_Period_Ps(5000);
    r.Set_Analog_Count(5000);
    r.Set_Digital_Count(5000);
    r.Set_HR_Factor(1);
  }
  std::vector<Line> Paint(int y_only = -1) {
    Recording_Canvas rc;
    Draw_Extra_Info(*f, rc);
    std::vector<Line> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::TextOut)) {
      EXPECT_EQ(c.color, Color_Extra_Info);
      EXPECT_EQ(c.brush.Style, Brush_Style::Clear);
      if (y_only < 0 || c.points[0].y == y_only) out.push_back({c.text, c.points[0].x, c.points[0].y});
    }
    return out;
  }
};

TEST_F(Extra_Info, FirstRow) {
  Stat_Displayed_Wps = 38;
  Stat_Skipped_Wps = 2;
  Stat_Received_Wps = 40;
  EXPECT_EQ(Paint(Y1), (std::vector<Line>{{"Grid = 500 x 256", X1, Y1},
                                          {"Vcc = ...", X2, Y1},  // no instrument
                                          {"Smpl = 5000", X3, Y1},
                                          {"WPS/Skipped  = 38/2", X4, Y1}}));
  Device_Connected = 1;
  Vcc = 4987;
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Peak_Det_Frame(1);
  r.Set_Digital_Count(40000);
  Sinc_Used = 1;
  std::vector<Line> row = Paint(Y1);
  EXPECT_EQ(row[1].text, "Vcc = 4.99 V");
  EXPECT_EQ(row[2].text, "Smpl = 2x5000 PD (40000)  sin(x)/x");
  Debug_Mode = 1;
  r.Set_Peak_Det_Frame(0);
  r.Set_HR_Factor(16);
  r.Set_Recon_State(2);
  row = Paint(Y1);
  EXPECT_EQ(row[1].text, "Vcc = 4.987 V");
  EXPECT_EQ(row[2].text, "Smpl = 5000 HR 2^4 (40000)  ETS");
  // The small layout has no room for any of it.
  Font_Small = 1;
  EXPECT_TRUE(Paint().empty());
  Font_Small = 0;
  f->Menu_Extra_Info.Set_Checked(false);
  EXPECT_TRUE(Paint().empty());
}

TEST_F(Extra_Info, SpectrumFigures) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_FFT_Status_A1(1);
  r.Set_FFT_Points(4096);
  r.Set_Info_Soft_Ver(316);
  r.Set_FFT_Window_Used(1);  // Hann: 1.5 bins
  r.Set_Analog_Count(40000);
  // 200 MHz over 4096 points: 73.24 kHz of noise bandwidth.
  EXPECT_EQ(Paint(Y2), (std::vector<Line>{{"Hann", X1, Y2},
                                          {"NPBW = 73.24 kHz", X2, Y2},
                                          {"10*lg(NPBW) = 48.65 dB", X3, Y2},
                                          {"Proc.Gain = 31.35 dB", X4, Y2}}));
  // Fewer samples than points: the larger bandwidth; high resolution adds its gain.
  r.Set_Analog_Count(1024);
  r.Set_HR_Factor(16);
  std::vector<Line> row = Paint(Y2);
  EXPECT_EQ(row[1].text, "NPBW = 293.0 kHz");
  EXPECT_EQ(row[3].text, "Proc.Gain = 37.37 dB");
  // An older record names no window: the setting's, or flat top for the thread's spectrum.
  r.Set_Info_Soft_Ver(300);
  FFT_Win = 3;
  EXPECT_EQ(Paint(Y2)[0].text, "Hamming");
  r.Set_Thread_FFT_Channel(1);
  r.Set_Analog_Count(40000);
  row = Paint(Y2);
  EXPECT_EQ(row[0].text, "Flat top");
  EXPECT_EQ(row[1].text, "NPBW = 1.844 MHz");  // 3.77 x 200 MHz / 409 points, a tenth of them
  // A window outside the table: no name, one bin.
  r.Set_Info_Soft_Ver(316);
  r.Set_FFT_Window_Used(42);
  EXPECT_EQ(Paint(Y2)[0].text, "");
}

TEST_F(Extra_Info, AnalyserReceiverMode) {
  Frame_Record& r = Acq_Frame_Info;
  NA_AA_Mode = 1;
  r.Set_Analyser_Kind(1);
  r.Set_Info_Ext_F_Mult(0);
  EXPECT_TRUE(Paint(Y2).empty());  // needs the multiplier
  r.Set_Info_Ext_F_Mult(3);
  EXPECT_EQ(Paint(Y2), (std::vector<Line>{{"Ext.F Mult = 3", X1, Y2}, {"Sync. Mode", X2, Y2}}));
  r.Set_Info_NA_Rx_Shift_En(1);
  r.Set_Info_NA_Rx_Shift_F(12345);
  EXPECT_EQ(Paint(Y2), (std::vector<Line>{{"Ext.F Mult = 3", X1, Y2}, {"Async. Mode", X2, Y2}, {"Rx F Shift = 12.345 kHz", X3, Y2}}));
  r.Set_Info_NA_Fix_Rx_F(1);
  r.Set_Info_NA_Async_Fs_En(1);
  r.Set_Info_Async_Fs_NF(2);
  Debug_Mode = 1;
  EXPECT_EQ(Paint(Y2), (std::vector<Line>{{"Ext.F Mult = 3", X1, Y2}, {"Async. Fs Mode (2)", X2, Y2}, {"Fix. Rx F = 12.345 kHz", X3, Y2}}));
  r.Set_Analyser_Kind(2);  // the antenna analyser has no receiver modes
  EXPECT_EQ(Paint(Y2), (std::vector<Line>{{"Ext.F Mult = 3", X1, Y2}}));
}

TEST_F(Extra_Info, DebugBlocksInBothLanguages) {
  f->Menu_Extra_Info.Set_Checked(false);
  f->Menu_USB_Stat.Set_Checked(true);
  f->Menu_ETS_Stat.Set_Checked(true);
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Recon_State(1);
  r.Set_Rate_Freq(1, 123456789);
  r.Set_Rate_Fold(1, 3);
  r.Set_Rate_Valid(2, 1);
  r.Set_Rate_Sync_Periods(2, 7);
  r.Set_Rate_Sync_Samples(2, 50);
  r.Set_Recon_Fill_Pct(99.5);
  Stat_Displayed_Wps = 30;
  Stat_Skipped_Wps = 10;
  Stat_Received_Wps = 40;
  Stat_Driver_Bps = 297040;
  Stat_Overrun_Errors = 3;
  Stat_Line_Breaks = 1;
  Stat_Packets_Lost = 4;
  Stat_Missing_Bps = 1500;
  Wine_Driver = 1;
  EXPECT_TRUE(Paint().empty());  // debug mode only
  Debug_Mode = 1;
  std::vector<Line> lines = Paint();
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], (Line{" Displayed waveforms per sec = 30", X1, 64}));
  EXPECT_EQ(lines[1], (Line{" Skipped waveforms per sec = 10", X1, 79}));
  EXPECT_EQ(lines[5], (Line{" Received driver data = 297040 Bytes/S", X1, 139}));
  EXPECT_EQ(lines[11], (Line{" Run under Linux (Wine) = 1", X1, 229}));
  EXPECT_EQ(lines[12], (Line{" Receiver overruns per sec = 3", X1, 244}));
  EXPECT_EQ(lines[13], (Line{" Framing errors per sec = 0", X1, 259}));
  EXPECT_EQ(lines[14], (Line{" Line breaks per sec = 1", X1, 274}));
  EXPECT_EQ(lines[15], (Line{" Lost packets per sec = 4", X1, 289}));
  EXPECT_EQ(lines[16], (Line{" Missing data = 1500 Bytes/S", X1, 304}));
  EXPECT_EQ(lines[17], (Line{"Fmax0 = 123.4568 MHz Nyquist Zone = 3", X5, 64}));
  EXPECT_EQ(lines[22], (Line{"F1 used 1  Ratio = 7/50", X5, 139}));
  EXPECT_EQ(lines[27], (Line{"Recovered samples = 99.50 %", X5, 214}));
  EXPECT_EQ(lines[30], (Line{"Post filter order = 0", X5, 259}));
  Lang_Russian = 1;
  lines = Paint();
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0].text, " Отображенных осциллограм в сек = 30");
  EXPECT_EQ(lines[7].text, " Пик. загрузка буф. драйвера  = 0 Bytes");
  EXPECT_EQ(lines[12].text, " Переполнений приёмника в сек = 3");
  EXPECT_EQ(lines[13].text, " Ошибок кадра в сек = 0");
  EXPECT_EQ(lines[14].text, " Разрывов линии в сек = 1");
  EXPECT_EQ(lines[15].text, " Потерянных пакетов в сек = 4");
  EXPECT_EQ(lines[16].text, " Недополученных данных = 1500 Bytes/S");
  EXPECT_EQ(lines[17].text, "Fmax0 = 123.4568 MHz Зона Найквиста = 3");
  EXPECT_EQ(lines[22].text, "F1 исп. 1  Кратность = 7/50");
  EXPECT_EQ(lines[27].text, "Заполнение периода = 99.50 %");
  // Not a multi-rate frame: no reconstruction block.
  r.Set_Recon_State(0);
  EXPECT_EQ(Paint().size(), 17u);
}

}  // namespace
