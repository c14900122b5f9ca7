// The readouts of the running oscilloscope against the simulated instrument, whose A1 carries a
// 2 Vpp, 1 kHz sine and A2 a 1 Vpp one: what the margins and the extra info block show after
// real frames, and the extra info's frame counts against the frames the link delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/sc_protocol.h"
#include "display/extra_info.h"
#include "display/frame_painter.h"
#include "display/painter_state.h"
#include "display/screen_text.h"
#include "main_window/layout/screen_layout.h"
#include "window_state/colors.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"
#include "link_fixture.h"
#include "support/recording_canvas.h"

namespace {

using Readouts = Main_Window_Link;

std::vector<std::string> Texts_Of(void (*paint)(TMFrm&, Canvas&), TMFrm& form) {
  Recording_Canvas rc;
  paint(form, rc);
  return rc.Texts();
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A readout's value in volts ("-15.63 mV", "0 V"); not a number for anything else.
double Volts(const std::string& value) {
  size_t used = 0;
  const double x = std::stod(value, &used);
  const std::string unit = value.substr(used);
  if (unit == " V") return x;
  if (unit == " mV") return x * 1e-3;
  if (unit == " uV") return x * 1e-6;
  return std::nan("");
}

TEST_F(Readouts, TheSimulatorsSineReadsTwoVoltsAndOneKilohertz) {
  f->Menu_Measure.User_Click();
  ASSERT_TRUE(f->Menu_Measure.Checked());
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 3; }));
  // The counter reads once its settings were acknowledged while running.
  ASSERT_TRUE(Run_Until([] { return (Acq_Frame_Info.Freq_Meter_Flags() & 0x0F) == 1; }, 400));

  const std::vector<std::string> texts = Texts_Of(Draw_Screen_Text, *f);
  EXPECT_TRUE(Has(texts, "Vpp = 2.000 V")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(Has(texts, "Vpp = 1.000 V"));
  EXPECT_TRUE(Has(texts, "F(A1) = 1.000 0000 kHz"));
  EXPECT_TRUE(Has(texts, "1.00 mS"));  // the time base of ten periods
  // The AC rms value of a 1 V amplitude: 707 mV, within the converter's steps.
  const auto rms = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Vrms = ", 0) == 0; });
  ASSERT_NE(rms, texts.end());
  EXPECT_EQ(rms->rfind("Vrms = 70", 0), 0u) << *rms;  // 700 .. 709 mV
  EXPECT_EQ(rms->substr(rms->size() - 3), " mV") << *rms;
  // Both sines have no DC part, and the converter rounds to its nearest codes: their means read
  // 0 V within one step of the offset DAC that places each zero (5 codes, 0.61 mV at 1 V/div),
  // where cutting the samples down to their codes read half a converter step low (-16 mV).
  int means = 0;
  for (const std::string& t : texts) {
    if (t.rfind("Vdc = ", 0) != 0) continue;
    ++means;
    EXPECT_LT(std::fabs(Volts(t.substr(6))), 0.61e-3) << t;
  }
  EXPECT_EQ(means, 2);
}

// A frequency as the readouts write it ("1.000 00 kHz", "250 kHz"), in hertz; not a number for
// anything else.
double Hertz(const std::string& text) {
  const size_t unit = text.rfind(' ');
  if (unit == std::string::npos) return std::nan("");
  std::string digits = text.substr(0, unit);
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  static const std::pair<const char*, double> units[] = {{"mHz", 1e-3}, {"Hz", 1}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}};
  for (const auto& [name, scale] : units)
    if (text.substr(unit + 1) == name) return std::stod(digits) * scale;
  return std::nan("");
}

// The value of the readout that starts with `label` ("F = "), in hertz.
double Readout_Hz(const std::vector<std::string>& texts, const std::string& label) {
  const auto t = std::find_if(texts.begin(), texts.end(), [&](const std::string& s) { return s.rfind(label, 0) == 0; });
  if (t == texts.end()) return std::nan("");
  return Hertz(t->substr(label.size()));
}

// The spectrum on show, read off what is drawn and written: the column of its highest point,
// the texts of the margins, and the left-edge frequency under the plot.
struct Spectrum_Screen_Readings {
  int peak_column = -1;  // pixels from the plot's left edge
  std::vector<std::string> texts;
  double left_edge_hz = std::nan("");
};

Spectrum_Screen_Readings Read_Spectrum_Screen(TMFrm& f) {
  Spectrum_Screen_Readings out;
  Recording_Canvas back, persistence;
  Paint_Scope_Frame(f, back, persistence);
  // The curve is drawn as column strokes (top, bottom) and the vectors that join them.
  int top = INT32_MAX;
  auto consider = [&](Canvas_Point p) {
    if (p.x - Plot_Left < Plot_Width && p.y < top) top = p.y, out.peak_column = p.x - Plot_Left;
  };
  for (const Canvas_Call& c : back.Calls) {
    if (c.color != Color_FFT) continue;
    if (c.kind == Canvas_Call_Kind::LineTo) {
      for (const Canvas_Point& p : c.points) consider(p);
    } else if (c.kind == Canvas_Call_Kind::Column_Strokes) {
      for (size_t i = 0; i + 1 < c.points.size(); i += 2)
        if (c.points[i].y <= c.points[i + 1].y) consider(c.points[i]);
    }
  }
  Recording_Canvas margins;
  Draw_Screen_Text(f, margins);
  out.texts = margins.Texts();
  const Screen_Text_Layout g = Make_Screen_Text_Layout(f);
  for (const Canvas_Call& c : margins.Of_Kind(Canvas_Call_Kind::TextOut))
    if (c.points[0].x == g.Col_L && c.points[0].y == g.Row_1) out.left_edge_hz = Hertz(c.text);
  return out;
}

// Cursors, the left-edge frequency and the span read on the scale the spectrum is drawn on, for
// views at several zooms and scroll positions: a cursor on the drawn peak reads the peak's
// frequency (and agrees with the spectral-peak line), two cursors some pixels apart read the
// frequency those pixels span, the left edge reads the first bin drawn, the span the range
// drawn at zoom 1. `bin_hz` is the frequency of one drawn bin, `peak_hz` the tone's.
struct Spectrum_View {
  int32_t zoom;  // FFT_Zoom: 3 ten times, 6 a hundred times
  int bar;       // the horizontal scroll bar's position
};
void Expect_Readouts_On_The_Drawn_Scale(TMFrm& f, const Spectrum_View (&views)[3], double bin_hz, double peak_hz) {
  const Frame_Record& r = Acq_Frame_Info;
  const double drawn_bins = r.FFT_Points() * 0.5;
  for (const Spectrum_View& v : views) {
    SCOPED_TRACE("zoom " + std::to_string(v.zoom) + ", scrolled to " + std::to_string(v.bar));
    FFT_Zoom = v.zoom;
    f.ScrollBar_X_POS.Set_Position(v.bar);
    f.Menu_Markers_1.Set_Checked(true);
    f.Menu_Markers_2.Set_Checked(false);
    Spectrum_Screen_Readings s = Read_Spectrum_Screen(f);
    ASSERT_GT(s.peak_column, 0) << "the peak is in view";
    const double hz_per_pixel = bin_hz * drawn_bins / (FFT_Zoom_Value * static_cast<double>(Plot_Width));
    const double near = std::max(bin_hz, hz_per_pixel);

    // The left edge is the first bin drawn; the span the range drawn at zoom 1.
    EXPECT_NEAR(s.left_edge_hz, FFT_View_Start * bin_hz, 1e-4 * bin_hz * FFT_View_Start + 1e-9);
    const auto span = std::find_if(s.texts.begin(), s.texts.end(), [](const std::string& t) { return t.rfind("span ", 0) == 0; });
    ASSERT_NE(span, s.texts.end());
    EXPECT_NEAR(Hertz(span->substr(5, span->find(':') - 5)), bin_hz * drawn_bins, 1e-3 * bin_hz * drawn_bins) << *span;
    EXPECT_EQ(span->substr(span->find(':') + 1), std::to_string(FFT_Zoom_Value));

    // A cursor on the drawn peak.
    Marker_x = static_cast<int32_t>(std::lround(s.peak_column / Plot_X_Scale));
    s = Read_Spectrum_Screen(f);
    const double cursor = Readout_Hz(s.texts, "F = "), fp = Readout_Hz(s.texts, "Fp = ");
    EXPECT_NEAR(cursor, peak_hz, near) << ::testing::PrintToString(s.texts);
    EXPECT_NEAR(cursor, fp, near);

    // Two cursors 40 pixels apart.
    f.Menu_Markers_1.Set_Checked(false);
    f.Menu_Markers_2.Set_Checked(true);
    Marker1_x = Marker_x;
    Marker2_x = static_cast<int32_t>(std::lround((s.peak_column + 40) / Plot_X_Scale));
    s = Read_Spectrum_Screen(f);
    const double pixels = (Marker2_x - Marker1_x) * Plot_X_Scale;
    EXPECT_NEAR(Readout_Hz(s.texts, "dF = "), pixels * hz_per_pixel, 1e-3 * pixels * hz_per_pixel);
    EXPECT_NEAR(Readout_Hz(s.texts, "F1 = "), cursor, 1e-4 * cursor);
  }
}

// The simulator's 1 kHz sine at 1 ms/div: 5000 samples of 2 us, a transform of 8192 points,
// bins of 500 kHz / 8192 = 61 Hz, of which 4096 cover the plot at zoom 1 (250 kHz).
TEST_F(Readouts, TheSpectrumsCursorsReadTheFrequencyDrawnUnderThem) {
  f->Menu_Measure.User_Click();
  f->Menu_FFT_A1.User_Click();  // F4
  ASSERT_TRUE(f->Menu_FFT_A1.Checked());
  FFT_Win = 1;  // Hann
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 3; }));
  f->SpeedButton_Run.User_Click();  // stop: the spectrum stays as it is
  Run_Cycles(5);
  ASSERT_EQ(Acq_Frame_Info.FFT_Status_A1(), 1);
  ASSERT_EQ(Acq_Frame_Info.Thread_FFT_Channel(), 0);
  const double fs = 1e12 / static_cast<double>(Acq_Frame_Info.Sample_Period_Ps());
  EXPECT_EQ(fs, 500e3);
  const double bin_hz = fs / Acq_Frame_Info.FFT_Points();
  const Spectrum_View views[3] = {{3, 0}, {6, 0}, {6, 10}};  // the peak is bin 16.4
  Expect_Readouts_On_The_Drawn_Scale(*f, views, bin_hz, 1000);
  // A wider plot draws more pixels a bin; the cursors follow the drawing.
  f->Panel_Signal.Set_Bounds(0, 0, 801, 501);
  Calc_Screen_Geometry(*f);
  ASSERT_EQ(Plot_Width, 720);
  Expect_Readouts_On_The_Drawn_Scale(*f, views, bin_hz, 1000);

  // Read back from a data file: the same scale.
  const std::string path = (ini_dir.path / "spectrum.kvd").string();
  ui.Expect_File(path);
  f->Menu_Save_As.User_Click();
  Acq_Frame_Info = Frame_Record{};
  ui.Expect_File(path);
  f->Menu_Open.User_Click();
  ASSERT_EQ(File_View.load(), 1);
  Expect_Readouts_On_The_Drawn_Scale(*f, views, bin_hz, 1000);
}

// The acquisition thread's multi-rate spectrum of a 12.345 MHz tone, from records of 5000
// samples: bins of 200 MHz / 4096, five times 4096 of them across the plot at zoom 1 (1 GHz);
// the scroll bar counts ten bins a step. It read right before and still does.
TEST_F(Readouts, TheMultiRateSpectrumsCursorsReadTheFrequencyDrawnUnderThem) {
  link_test::Set_Option("KORVIX_SIM_A1_HZ", "12.345e6");
  f->Menu_Measure.User_Click();
  f->Menu_FFT_A1.User_Click();
  f->SpeedButton_01uS.User_Click();
  f->SpeedButton_Strobo.User_Click();
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 3 && Acq_Frame_Info.Recon_State() == 2; }));
  f->SpeedButton_Run.User_Click();
  Run_Cycles(5);
  ASSERT_EQ(Acq_Frame_Info.Thread_FFT_Channel(), 1);
  ASSERT_EQ(Acq_Frame_Info.FFT_Points(), 10 * 4096);
  const double bin_hz = 200e6 / 4096;
  const Spectrum_View views[3] = {{4, 0}, {6, 20}, {6, 24}};  // the peak is bin 252.8
  Expect_Readouts_On_The_Drawn_Scale(*f, views, bin_hz, 12.345e6);
}

TEST_F(Readouts, ExtraInfoCountsTheFramesOfTheLastSecond) {
  f->Menu_Extra_Info.User_Click();  // View > Extra Info (Ctrl+I)
  ASSERT_TRUE(f->Menu_Extra_Info.Checked());
  EXPECT_EQ(f->Menu_Extra_Info.Short_Cut, ctl::Ctrl('I'));
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 1; }));
  Tick();  // a second starts
  const uint32_t drawn_before = Redraw_Count;
  Run_Cycles(150);
  const uint32_t good = Frames_Good;
  ASSERT_GT(good, 3u);
  Tick();  // the second's counts are latched
  EXPECT_EQ(Stat_Received_Wps, static_cast<int32_t>(good));
  // Every frame is drawn or skipped; one may wait for its redraw at either end of the second.
  EXPECT_NEAR(Stat_Displayed_Wps + Stat_Skipped_Wps, Stat_Received_Wps, 1);
  EXPECT_GT(Redraw_Count, drawn_before);

  const std::vector<std::string> texts = Texts_Of(Draw_Extra_Info, *f);
  EXPECT_TRUE(Has(texts, "WPS/Skipped  = " + std::to_string(Stat_Displayed_Wps.load()) + "/" +
                             std::to_string(Stat_Skipped_Wps.load())))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(Has(texts, "Vcc = 5.00 V"));  // the simulator's supply word
  EXPECT_TRUE(Has(texts, "Smpl = 5000"));
  f->Menu_Extra_Info.User_Click();
  EXPECT_TRUE(Texts_Of(Draw_Extra_Info, *f).empty());
}

}  // namespace
