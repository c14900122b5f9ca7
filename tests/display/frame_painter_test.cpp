// The frame painter's decisions and its order of painting, on recording canvases for the back
// buffer and the persistence bitmap, and on the real bitmaps for hostile frame records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "acquisition/rs232.h"
#include "display/trace.h"
#include "painter_fixture.h"
#include "support/recording_canvas.h"
#include "window_state/busy.h"
#include "window_state/colors.h"

namespace {

class Frame_Painter_Test : public Painter_Test {
 protected:
  Recording_Canvas back, persistence;

  void Paint() {
    back.Calls.clear();
    persistence.Calls.clear();
    Paint_Scope_Frame(*f, back, persistence);
  }

  // A record of n points taken every period_ps, the channels of mask holding data.
  static void Make_Record(Frame_Record& r, Trace_Set& t, int n, int64_t period_ps, int32_t mask) {
    r.Set_Acq_Frame_Points(n);
    r.Set_Analog_Count(n);
    r.Set_Digital_Count(n);
    r.Set_Sample_Period_Ps(period_ps);
    r.Set_Digital_Period_Ps(period_ps);
    r.Set_Data_Channel_Mask(mask);
    r.Set_A1_Scale(1000000);
    r.Set_A2_Scale(1000000);
    r.Set_A1_Zero_Level(32768);
    r.Set_A2_Zero_Level(32768);
    for (int i = 0; i < n; ++i) {
      for (Channel ch : {Channel::A1, Channel::A2}) t.Min(ch)[i] = t.Max(ch)[i] = 32768;
      for (int k = 2; k < Channel_Count; ++k) t.Min(static_cast<Channel>(k))[i] = t.Max(static_cast<Channel>(k))[i] = 256;
    }
  }

  // The colours of the strokes on a canvas, one entry per Column_Strokes call.
  static std::vector<int32_t> Stroke_Colors(const Recording_Canvas& rc) {
    std::vector<int32_t> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Column_Strokes)) out.push_back(c.color);
    return out;
  }
  // The topmost row of the strokes of one colour.
  static int Stroke_Top(const Recording_Canvas& rc, int32_t color) {
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Column_Strokes))
      if (c.color == color)
        for (size_t i = 0; i + 1 < c.points.size(); i += 2)
          if (c.points[i].y <= c.points[i + 1].y) return c.points[i].y;
    return -1;
  }
  static int32_t Dim(int32_t c) { return Blend_Color(c, Color_Background, 2); }
};

TEST_F(Frame_Painter_Test, SpectrumStatusOfEachChannel) {
  struct Case {
    bool fft_a1, fft_a2, both;
    int32_t mask, peak, count, thread;
    int32_t status_a1, status_a2;
  };
  const Case cases[] = {
      {true, false, false, 0x3, 0, 1000, 0, 1, 0},
      {true, false, false, 0x2, 0, 1000, 0, 2, 0},    // no A1 samples
      {true, false, false, 0x3, 1, 1000, 0, 3, 0},    // peak detector
      {true, false, false, 0x3, 0, 127, 0, 4, 0},     // too few samples
      {true, false, false, 0x3, 0, 1000, 2, 2, 0},    // the thread transformed A2
      {true, false, false, 0x3, 0, 1000, 1, 1, 0},
      {false, true, true, 0x3, 0, 1000, 0, 1, 1},     // both computed
      {false, true, false, 0x3, 0, 1000, 0, 0, 1},
  };
  Show_Channels({Channel::A1, Channel::A2});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.peak << " " << c.count << " " << c.thread);
    Make_Record(Acq_Frame_Info, Trace_Buffers, 1000, 1000, c.mask);
    Acq_Frame_Info.Set_Analog_Count(c.count);
    Acq_Frame_Info.Set_Peak_Det_Frame(c.peak);
    Acq_Frame_Info.Set_Thread_FFT_Channel(c.thread);
    f->Menu_FFT_A1.Set_Checked(c.fft_a1);
    f->Menu_FFT_A2.Set_Checked(c.fft_a2);
    FFT_Calc_Both = c.both;
    Paint();
    EXPECT_EQ(Acq_Frame_Info.FFT_Status_A1(), c.status_a1);
    EXPECT_EQ(Acq_Frame_Info.FFT_Status_A2(), c.status_a2);
  }
  // A spectrum needs its channel on screen.
  f->Menu_FFT_A1.Set_Checked(true);
  Show_Channels({Channel::A2});
  Paint();
  EXPECT_FALSE(f->Menu_FFT_A1.Checked());
  EXPECT_FALSE(f->Menu_FFT_A1.Enabled());
  EXPECT_EQ(Acq_Frame_Info.FFT_Status_A1(), 0);
}

TEST_F(Frame_Painter_Test, TransformLengthFromTheSetting) {
  struct Case {
    int32_t size, count, log2;
  };
  const Case cases[] = {{0, 1000, 10}, {6, 1000, 16}, {7, 1000, 10}, {7, 1024, 11},
                        {7, 40000, 16}, {7, 0, 10},   {7, INT32_MAX, 16}, {9, 1000, 10}};
  for (const Case& c : cases) {
    FFT_Size = c.size;
    Acq_Frame_Info.Set_Analog_Count(c.count);
    Paint();
    EXPECT_EQ(FFT_Log2_Size, c.log2) << c.size << " " << c.count;
  }
}

TEST_F(Frame_Painter_Test, BackgroundThenLiveTracesAndPersistenceLaidOverTheBackground) {
  Show_Channels({Channel::A1, Channel::D1});
  f->Menu_BG_View.Set_Checked(true);
  f->Menu_Grid.Set_Checked(true);
  Make_Record(Acq_Frame_Info, Trace_Buffers, 1000, 1000, 0x05);
  Make_Record(BG_Acq_Frame_Info, BG_Trace_Buffers, 1000, 1000, 0x05);
  Paint();
  // Plot background first, the grid, then the background traces (D1, A1) dimmed, then the
  // live ones.
  ASSERT_FALSE(back.Calls.empty());
  EXPECT_EQ(back.Calls[0].kind, Canvas_Call_Kind::FillRect);
  EXPECT_EQ(back.Calls[0].points, (std::vector<Canvas_Point>{{33, 29}, {534, 286}}));
  EXPECT_EQ(back.Calls[1].color, Color_Grid);
  EXPECT_EQ(Stroke_Colors(back), (std::vector<int32_t>{Dim(Color_CH_D1), Dim(Color_CH_A1), Color_CH_D1, Color_CH_A1}));
  EXPECT_TRUE(persistence.Calls.empty());

  f->Menu_Persistence.Set_Checked(true);
  Paint();
  EXPECT_EQ(Stroke_Colors(back), (std::vector<int32_t>{Dim(Color_CH_D1), Dim(Color_CH_A1)}));
  EXPECT_EQ(back.Of_Kind(Canvas_Call_Kind::Draw_Transparent).size(), 1u);
  EXPECT_EQ(Stroke_Colors(persistence), (std::vector<int32_t>{Color_CH_D1, Color_CH_A1}));
  // The live traces go to the persistence bitmap at its own origin.
  EXPECT_EQ(persistence.Of_Kind(Canvas_Call_Kind::Column_Strokes)[0].points[0].x, 0);
}

TEST_F(Frame_Painter_Test, DigitalTracesShareTheirDivisionWithTheBackground) {
  Show_Channels({Channel::D1});
  Make_Record(Acq_Frame_Info, Trace_Buffers, 100, 1000, 0x04);
  Paint();
  // Alone: gain 24 from 1024 codes: a high level at 7168 codes, 28 pixels above the bottom.
  EXPECT_EQ(Stroke_Top(back, Color_CH_D1), 285 - 28);

  f->Menu_BG_View.Set_Checked(true);
  Make_Record(BG_Acq_Frame_Info, BG_Trace_Buffers, 100, 1000, 0x04);
  for (const uint8_t swapped : {0, 1}) {
    bgD_Zero = swapped;
    Paint();
    // Gain 12 in the two slots: 4608 + 3072 = 7680 codes and 512 + 3072 = 3584 codes.
    EXPECT_EQ(Stroke_Top(back, Color_CH_D1), 285 - (swapped ? 14 : 30)) << int(swapped);
    EXPECT_EQ(Stroke_Top(back, Dim(Color_CH_D1)), 285 - (swapped ? 30 : 14)) << int(swapped);
  }
}

TEST_F(Frame_Painter_Test, TheBackgroundTriggerStaysUnderTheLiveTrigger) {
  Show_Channels({Channel::A1});
  f->Menu_BG_View.Set_Checked(true);
  Make_Record(Acq_Frame_Info, Trace_Buffers, 1000, 10000, 0x01);
  Make_Record(BG_Acq_Frame_Info, BG_Trace_Buffers, 1000, 5000, 0x01);  // twice the sample rate
  Acq_Frame_Info.Set_Trig_Index(100);
  struct Case {
    int bg_trig, view, bg_start;
  };
  // The background start is its trigger plus the live distance in its own samples.
  for (const Case& c : {Case{300, 50, 200}, Case{50, 0, -150}}) {
    BG_Acq_Frame_Info.Set_Trig_Index(c.bg_trig);
    f->ScrollBar_X_POS.Set_Params(c.view, 0, 100000);
    Paint();
    EXPECT_EQ(View_Start, c.view);
    EXPECT_EQ(BG_View_Start, c.bg_start);
  }
  // Started left of its first sample, the background begins to the right: 150 samples at
  // 0.25 px (50 px a division, 1000 ns a division, 5 ns a sample).
  const auto strokes = back.Of_Kind(Canvas_Call_Kind::Column_Strokes);
  ASSERT_FALSE(strokes.empty());
  int first = -1;
  for (size_t i = 0; i + 1 < strokes[0].points.size(); i += 2)
    if (strokes[0].points[i].y <= strokes[0].points[i + 1].y) {
      first = strokes[0].points[i].x;
      break;
    }
  EXPECT_EQ(first, 33 + 38);  // 37.5 rounds away from zero

  // A background without a sample period is not drawn and divides nothing.
  BG_Acq_Frame_Info.Set_Sample_Period_Ps(0);
  Paint();
  EXPECT_EQ(BG_View_Start, 0);
  EXPECT_EQ(Stroke_Colors(back), std::vector<int32_t>{Color_CH_A1});
}

// The background's logic lines keep time with its analog channels, whether its logic samples
// are as many as the analog ones or eight times as many, and wherever the background starts:
// they step where the analog channel steps and end where its record ends.
TEST_F(Frame_Painter_Test, TheBackgroundsLogicLinesKeepTimeWithItsAnalogChannels) {
  Show_Channels({Channel::A1, Channel::D1});
  f->Menu_BG_View.Set_Checked(true);
  f->ScrollBar_X_POS.Set_Params(0, 0, 100000);
  Make_Record(Acq_Frame_Info, Trace_Buffers, 1000, 10000, 0x05);
  Acq_Frame_Info.Set_Trig_Index(100);
  // The first column where a background trace is drawn above its low level (strokes and the
  // vectors joining them).
  auto step_column = [this](int32_t color) {
    int low = INT32_MIN, column = INT32_MAX;
    for (const Canvas_Call& c : back.Calls) {
      if (c.color != color || (c.kind != Canvas_Call_Kind::Column_Strokes && c.kind != Canvas_Call_Kind::LineTo)) continue;
      for (const Canvas_Point& p : c.points) low = std::max(low, p.y);
    }
    for (const Canvas_Call& c : back.Calls) {
      if (c.color != color) continue;
      if (c.kind == Canvas_Call_Kind::LineTo) {
        for (const Canvas_Point& p : c.points)
          if (p.y < low) column = std::min(column, p.x);
      } else if (c.kind == Canvas_Call_Kind::Column_Strokes) {
        for (size_t i = 0; i + 1 < c.points.size(); i += 2)
          if (c.points[i].y <= c.points[i + 1].y && c.points[i].y < low) column = std::min(column, c.points[i].x);
      }
    }
    return column;
  };
  // The last column a background trace reaches.
  auto end_column = [this](int32_t color) {
    int column = INT32_MIN;
    for (const Canvas_Call& c : back.Calls)
      if (c.color == color && (c.kind == Canvas_Call_Kind::Column_Strokes || c.kind == Canvas_Call_Kind::LineTo))
        for (const Canvas_Point& p : c.points) column = std::max(column, p.x);
    return column;
  };
  struct Case {
    int ratio;    // logic samples per analog sample
    int bg_trig;  // 50: the background starts 150 samples left of its first; 300: 100 into it
  };
  for (const Case& c : {Case{1, 50}, Case{8, 50}, Case{1, 300}, Case{8, 300}}) {
    SCOPED_TRACE(std::to_string(c.ratio) + " logic samples a sample, trigger at " + std::to_string(c.bg_trig));
    // Twice the live sample rate; both channels step up at sample 400.
    Make_Record(BG_Acq_Frame_Info, BG_Trace_Buffers, 1000, 5000, 0x05);
    BG_Acq_Frame_Info.Set_Trig_Index(c.bg_trig);
    BG_Acq_Frame_Info.Set_Digital_Count(1000 * c.ratio);
    BG_Acq_Frame_Info.Set_Digital_Period_Ps(5000 / c.ratio);
    for (int i = 0; i < 1000; ++i) BG_Trace_Buffers.Min(Channel::A1)[i] = BG_Trace_Buffers.Max(Channel::A1)[i] = i < 400 ? 32768 : 40960;
    for (int i = 0; i < 1000 * c.ratio; ++i)
      BG_Trace_Buffers.Min(Channel::D1)[i] = BG_Trace_Buffers.Max(Channel::D1)[i] = i < 400 * c.ratio ? 0 : 256;
    Paint();
    const int analog = step_column(Dim(Color_CH_A1)), logic = step_column(Dim(Color_CH_D1));
    // 0.25 px a sample: from -150, the step is 137.5 px in; from 100, 75 px in.
    EXPECT_NEAR(analog, 33 + (c.bg_trig == 50 ? 137.5 : 75), 1);
    EXPECT_NEAR(logic, analog, 1);
    // The record's 1000 samples end 287.5 px from -150, 225 px from 100.
    const int analog_end = end_column(Dim(Color_CH_A1)), logic_end = end_column(Dim(Color_CH_D1));
    EXPECT_NEAR(analog_end, 33 + (c.bg_trig == 50 ? 287.5 : 225), 1);
    EXPECT_NEAR(logic_end, analog_end, 1);
  }
}

TEST_F(Frame_Painter_Test, ASpectrumDimsTheTracesAndTheGridComesOverThem) {
  Show_Channels({Channel::A1});
  f->Menu_Grid.Set_Checked(true);
  f->Menu_FFT_A1.Set_Checked(true);
  FFT_Size = 0;  // 1024 points
  FFT_View_Sig = 1;
  FFT_Ave_On = 0;
  Make_Record(Acq_Frame_Info, Trace_Buffers, 2000, 1000, 0x01);  // 1 GHz
  for (int i = 0; i < 2000; ++i)  // 100 MHz
    Trace_Buffers.Min(Channel::A1)[i] = Trace_Buffers.Max(Channel::A1)[i] =
        32768 + static_cast<int32_t>(std::lround(8000 * std::sin(2 * 3.141592653589793 * i / 10)));
  Paint_Frame_Tick = 1;
  f->ScrollBar_X_POS.Set_Params(300, 0, 100000);
  Paint();
  ASSERT_EQ(Acq_Frame_Info.FFT_Status_A1(), 1);
  EXPECT_EQ(Paint_Frame_Tick.load(), 0);
  EXPECT_EQ(Acq_Frame_Info.FFT_Points(), 1024);
  EXPECT_EQ(Acq_Frame_Info.FFT_Avg_Count_A1(), 1);
  EXPECT_TRUE(Acq_Frame_Info.FFT_Peak_Valid_A1());
  EXPECT_NEAR(Acq_Frame_Info.FFT_Peak_Freq_A1(), 100e6, 1e6);
  // The scroll bar moves over spectrum bins: half of the 1024.
  EXPECT_EQ(f->ScrollBar_X_POS.Max(), 512);
  EXPECT_EQ(FFT_View_Start, 300);
  // Dimmed trace, then the grid again, then the spectrum.
  EXPECT_EQ(Stroke_Colors(back), (std::vector<int32_t>{Dim(Color_CH_A1), Color_FFT}));
  size_t trace = 0, grid = 0;
  for (size_t i = 0; i < back.Calls.size(); ++i) {
    if (back.Calls[i].kind == Canvas_Call_Kind::Column_Strokes && back.Calls[i].color == Dim(Color_CH_A1)) trace = i;
    if (back.Calls[i].kind == Canvas_Call_Kind::LineTo && back.Calls[i].color == Color_Grid) grid = i;
  }
  EXPECT_GT(grid, trace);

  // Without the signal view the time traces go.
  FFT_View_Sig = 0;
  Paint();
  EXPECT_EQ(Stroke_Colors(back), std::vector<int32_t>{Color_FFT});
  // A scroll position beyond the bins starts the spectrum at its beginning again.
  f->ScrollBar_X_POS.Set_Params(600, 0, 100000);
  Paint();
  EXPECT_EQ(FFT_View_Start, 0);

  // A spectrum read from a file (no new frame, no recalculation) keeps its own transform
  // length, whatever FFT_Size says: the bar moves over the bins drawn.
  Acq_Frame_Info.Set_FFT_Points(8192);
  Paint_Frame_Tick = 0;
  f->ScrollBar_X_POS.Set_Params(3000, 0, 100000);
  Paint();
  EXPECT_EQ(f->ScrollBar_X_POS.Max(), 4096);
  EXPECT_EQ(FFT_View_Start, 3000);
  // A new frame is transformed with FFT_Size again.
  Paint_Frame_Tick = 1;
  Paint();
  EXPECT_EQ(Acq_Frame_Info.FFT_Points(), 1024);
  EXPECT_EQ(f->ScrollBar_X_POS.Max(), 512);
}

TEST_F(Frame_Painter_Test, TheCaptionNamesTheModelAndWhatIsOnShow) {
  WIN_DT = 33;
  Paint();
  EXPECT_EQ(f->Caption(), "KorvMk2 3.16 ");
  Acq_Frame_Info.Set_Acq_Frame_Points(10);
  Acq_Frame_Info.Set_Acq_Frame_Serial(7);
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(10);
  BG_Acq_Frame_Info.Set_Acq_Frame_Serial(9);
  Device_Connected = 1;
  FPGA_DT = 34;
  Paint();
  EXPECT_EQ(f->Caption(), "KorvMk2 3.16  (KorvMk3)  -  7  //   9");
  Device_Connected = 0;
  File_View = 1;
  Data_File_Name = "wave.kvd";
  BG_File_View = 1;
  BG_File_Name = "ref.kvd";
  Paint();
  EXPECT_EQ(f->Caption(), "KorvMk2 3.16  - wave.kvd  //  ref.kvd");
  FPGA_DT = 0;
}

TEST_F(Frame_Painter_Test, AFrameOfAnotherModelOffersToRebuildTheInterface) {
  WIN_DT = 33;
  Check_Dev_Type = 1;
  Acq_Frame_Info.Set_Acq_Frame_Points(10);
  Acq_Frame_Info.Set_Info_Dev_Type(0);  // no type: no question
  Paint();
  Acq_Frame_Info.Set_Info_Dev_Type(34);
  ui.Expect_Box("Warning", "Change interface for KorvMk3? ", ui::IDNO);
  Single_Instance_Event.Reset();
  bool busy_while_asking = false;
  ui.On_Box = [&](const fake::Box&) { busy_while_asking = Single_Instance_Event.Is_Set(); };
  Paint();
  ui.On_Box = nullptr;
  EXPECT_TRUE(busy_while_asking) << "hand-overs and drops must wait while the question is open";
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
  EXPECT_EQ(Check_Dev_Type, 0);
  EXPECT_EQ(WIN_DT, 33);
  Paint();  // not asked again

  Check_Dev_Type = 1;
  f->Timer1.Set_Timer_Enabled(true);
  ui.Expect_Box("Warning", "Change interface for KorvMk3? ", ui::IDYES);
  Paint();
  EXPECT_EQ(WIN_DT, 34);
  EXPECT_EQ(Check_Dev_Type, 0);  // asked once per start, whatever the answer
  EXPECT_TRUE(f->Timer1.Timer_Enabled());
  EXPECT_TRUE(f->Menu_Mk3.Checked());
}

TEST_F(Frame_Painter_Test, TheSerialDecoderReadsTheShownFrameAndLabelsItsWords) {
  Show_Channels({Channel::D1});
  Make_Record(Acq_Frame_Info, Trace_Buffers, 400, 1000, 0x04);
  // 8N1 0x55 at 10 samples a bit after 20 idle samples: start, 1 0 1 0 1 0 1 0, stop.
  const int bits[] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  for (int b = 0; b < 10; ++b)
    for (int s = 0; s < 10; ++s) Trace_Buffers.Min(Channel::D1)[20 + 10 * b + s] = Trace_Buffers.Max(Channel::D1)[20 + 10 * b + s] = bits[b] * 256;
  Dec_Type = 1;
  Dec_RXD = 3;  // D1
  Dec_TXD = 0;  // none
  Dec_Baud_Rate = 100000000;
  Dec_Data_Bits = 8;
  Dec_PRTY = 0;
  Dec_Stop_Bits = 1;
  Dec_RXD_Inv = 0;
  Dec_MSB_First = 0;
  Dec_Display = 0;
  Time_Per_Div = 40;  // one pixel a sample: room for the label
  Paint();
  ASSERT_EQ(Decoded_Rxd_Count, 1);
  EXPECT_EQ(Decoded_Rxd[0].Value, 0x55u);
  EXPECT_EQ(Decoded_Txd_Count, 0);
  EXPECT_EQ(back.Texts(), std::vector<std::string>{"55"});

  Dec_Type = 2;  // SPI decodes nothing yet
  Paint();
  EXPECT_EQ(Decoded_Rxd_Count, 0);
  Dec_Type = 0;
}

// Frame records as a damaged data file or a confused instrument may leave them: the painters
// neither divide by zero nor index outside their arrays nor overflow.
TEST_F(Frame_Painter_Test, HostileFrameRecordsPaintWithoutFaults) {
  using Mutation = std::function<void(Frame_Record&)>;
  const std::pair<const char*, Mutation> cases[] = {
      {"zero periods", [](Frame_Record& r) { r.Set_Sample_Period_Ps(0), r.Set_Digital_Period_Ps(0); }},
      {"negative periods", [](Frame_Record& r) { r.Set_Sample_Period_Ps(-5000), r.Set_Digital_Period_Ps(-1); }},
      {"extreme periods", [](Frame_Record& r) { r.Set_Sample_Period_Ps(INT64_MIN), r.Set_Digital_Period_Ps(-1); }},
      {"huge periods", [](Frame_Record& r) { r.Set_Sample_Period_Ps(INT64_MAX), r.Set_Digital_Period_Ps(1); }},
      {"huge counts", [](Frame_Record& r) {
         r.Set_Acq_Frame_Points(INT32_MAX), r.Set_Analog_Count(INT32_MAX), r.Set_Digital_Count(INT32_MAX);
       }},
      {"negative counts", [](Frame_Record& r) {
         r.Set_Acq_Frame_Points(-7), r.Set_Analog_Count(-7), r.Set_Digital_Count(INT32_MIN);
       }},
      {"trigger far out", [](Frame_Record& r) { r.Set_Trig_Index(INT32_MIN), r.Set_Trig_Source_Used(77); }},
      {"ring position far out", [](Frame_Record& r) { r.Set_Ring_Record(1), r.Set_Ring_Write_Pos(INT32_MAX); }},
      {"no scale", [](Frame_Record& r) { r.Set_A1_Scale(0), r.Set_A2_Scale(INT32_MIN), r.Set_A1_Scale_Micro(0); }},
      {"shifts far out", [](Frame_Record& r) {
         for (int k = 0; k < Channel_Count; ++k) r.Set_Chan_Shift(static_cast<Channel>(k), INT32_MIN);
       }},
      {"thread spectrum of any length", [](Frame_Record& r) { r.Set_Thread_FFT_Channel(1), r.Set_FFT_Points(INT32_MAX); }},
      {"every channel bit", [](Frame_Record& r) { r.Set_Data_Channel_Mask(-1); }},
  };
  Show_Channels({Channel::A1, Channel::A2, Channel::D1, Channel::D2, Channel::D3, Channel::D4});
  f->Menu_BG_View.Set_Checked(true);
  f->Menu_Persistence.Set_Checked(true);
  f->Menu_Trig_T.Set_Checked(true);
  f->Menu_TrigPosL.Set_Checked(true);
  Draw_Mode = 2;
  Dec_Type = 1;
  Dec_RXD = 1;
  Dec_TXD = 6;
  Dec_Baud_Rate = 9600;
  Dec_Data_Bits = 8;
  Dec_Stop_Bits = 1;
  for (const bool spectrum : {false, true}) {
    f->Menu_FFT_A1.Set_Checked(spectrum);
    for (const auto& [name, mutate] : cases) {
      SCOPED_TRACE(testing::Message() << name << (spectrum ? " with a spectrum" : ""));
      for (auto [r, t] : {std::pair{&Acq_Frame_Info, &Trace_Buffers}, std::pair{&BG_Acq_Frame_Info, &BG_Trace_Buffers}}) {
        r->Clear();
        Make_Record(*r, *t, 40000, 5000, 0x3F);
        r->Set_Trig_Event_Kind(1);
        r->Set_Trig_Source_Used(1);
        mutate(*r);
      }
      Paint_Frame_Tick = 1;
      Fade_Step = 1;
      Fade_Restart = 1;
      Draw_Scope_Frame(*f);
      Draw_Overlay(*f);
    }
  }
  // An unusable time base as well.
  Time_Per_Div = 0;
  Draw_Scope_Frame(*f);
  Time_Per_Div = -1000;
  Draw_Scope_Frame(*f);
  Dec_Type = 0;
}

}  // namespace
