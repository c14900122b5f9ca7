// The background oscillogram: the View menu's items and their enabling, the exchange of the two
// data sets (record, traces, sweep, levels, names and flags) and the clear. Against the running
// worker the exchange is in plot_input_link_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "acquisition/global.h"
#include "display/services.h"
#include "main_window/main_window_fixture.h"
#include "main_window/menus/background.h"

namespace {

// Everything that makes one data set, copied out for comparison.
struct Data_Set {
  std::vector<uint8_t> record;
  std::vector<int32_t> traces;
  std::vector<double> sweep;
  double trig_a1, trig_a2;
  int32_t zero_a1, zero_a2;
  std::string name;
  uint8_t file_view;
  bool operator==(const Data_Set&) const = default;
};

Data_Set Capture(const Frame_Record& r, const Trace_Set& t, const Analyser_Array& re,
                 const Analyser_Array& im) {
  Data_Set s;
  s.record.assign(r.Bytes().begin(), r.Bytes().end());
  for (int k = 0; k < Trace_Set::Array_Count; ++k) s.traces.insert(s.traces.end(), t.Array(k).begin(), t.Array(k).end());
  s.sweep.assign(re.begin(), re.end());
  s.sweep.insert(s.sweep.end(), im.begin(), im.end());
  return s;
}

Data_Set Live() {
  Data_Set s = Capture(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im);
  s.trig_a1 = Trig_Lev_A1, s.trig_a2 = Trig_Lev_A2, s.zero_a1 = A1_Zero, s.zero_a2 = A2_Zero;
  s.name = Data_File_Name, s.file_view = File_View;
  return s;
}

Data_Set Background() {
  Data_Set s = Capture(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im);
  s.trig_a1 = Trig_bgLev_A1, s.trig_a2 = Trig_bgLev_A2, s.zero_a1 = bgA1_Zero, s.zero_a2 = bgA2_Zero;
  s.name = BG_File_Name, s.file_view = BG_File_View;
  return s;
}

// A data set of `points` points whose every value tells it from another filled with `seed`.
void Fill(Frame_Record& r, Trace_Set& t, Analyser_Array& re, Analyser_Array& im, int32_t points, int seed) {
  r.Clear();
  r.Set_Acq_Frame_Points(points);
  r.Set_Analog_Count(points);
  r.Set_Acq_Frame_Serial(seed);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    auto a = t.Array(k);
    std::iota(a.begin(), a.end(), seed * 100000 + k);
  }
  std::iota(re.begin(), re.end(), seed * 0.5);
  std::iota(im.begin(), im.end(), -seed * 0.5);
}

class Background_Exchange : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Acq_Frame_Info.Clear();
    BG_Acq_Frame_Info.Clear();
    Clear_Live_Data = 0;  // the start-up's clear is done
    Clear_BG_Data = 0;
  }
  void Fill_Live(int32_t points) {
    Fill(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im, points, 1);
    Trig_Lev_A1 = 50000, Trig_Lev_A2 = 20000, A1_Zero = 45000, A2_Zero = 15000;
    Data_File_Name = "live.kvd";
    File_View = 1;
  }
  void Fill_Background(int32_t points) {
    Fill(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im, points, 2);
    Trig_bgLev_A1 = 40000, Trig_bgLev_A2 = 10000, bgA1_Zero = 35000, bgA2_Zero = 5000;
    BG_File_Name = "stored.kvd";
    BG_File_View = 0;
  }
  void Swap() {
    Settings_Changed = 0;
    f->Menu_BG_Do.User_Click();
  }
};

TEST_F(Background_Exchange, LiveDataGoesBehindAndTheLiveSideKeepsItsLevels) {
  Fill_Live(2000);
  Trig_bgLev_A1 = 1, bgA1_Zero = 2;  // an empty background's levels do not count
  const Data_Set live = Live();
  Swap();
  EXPECT_TRUE(f->Menu_BG_View.Checked());
  EXPECT_TRUE(Background() == live) << "the whole set";
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 0);
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 50000);
  EXPECT_EQ(A1_Zero, 45000);
  EXPECT_EQ(A2_Zero, 15000);
  EXPECT_EQ(Data_File_Name, "live.kvd");
  EXPECT_EQ(File_View, 0);
  EXPECT_EQ(bgD_Zero, 1);
  EXPECT_EQ(FFT_Recalc_A1 + FFT_Recalc_A2 + FFT_Restart_Ave_A1 + FFT_Restart_Ave_A2, 4);
  EXPECT_EQ(Settings_Changed, 1) << "the zeros on show went to the instrument";
}

TEST_F(Background_Exchange, TwiceRestoresBothSetsExactly) {
  Fill_Live(3000);
  Fill_Background(1500);
  const Data_Set live = Live(), background = Background();
  Swap();
  EXPECT_TRUE(Live() == background);
  EXPECT_TRUE(Background() == live);
  Swap();
  EXPECT_TRUE(Live() == live);
  EXPECT_TRUE(Background() == background);
  EXPECT_EQ(bgD_Zero, 0);

  // An empty live side takes the background's levels before the exchange.
  Acq_Frame_Info.Clear();
  Swap();
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 1500);
  EXPECT_DOUBLE_EQ(Trig_bgLev_A1, 40000);
  EXPECT_EQ(bgA2_Zero, 5000);
  EXPECT_EQ(BG_File_Name, "stored.kvd");
}

TEST_F(Background_Exchange, TheViewStartsWhereTheBackgroundDid) {
  Fill_Live(3000);
  Fill_Background(1500);
  const struct {
    int32_t bg_view_start;
    bool spectrum;
    int position, view_start;
  } cases[] = {{700, false, 700, 0}, {-40, false, 0, 0}, {99999, false, 1500, 0}, {600, true, 5, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bg_view_start);
    BG_Acq_Frame_Info.Set_FFT_Status_A2(c.spectrum ? 1 : 0);
    BG_View_Start = c.bg_view_start;
    View_Start = 0;
    f->ScrollBar_X_POS.Set_Params(5, 0, 3000);
    Swap();
    EXPECT_EQ(f->ScrollBar_X_POS.Position(), c.position);
    EXPECT_EQ(View_Start, c.view_start);
    if (!c.spectrum) EXPECT_EQ(f->ScrollBar_X_POS.Max(), 1500);
    Swap();  // back
  }
}

TEST_F(Background_Exchange, NothingToExchangeOnlyShowsTheBackground) {
  Swap();
  EXPECT_TRUE(f->Menu_BG_View.Checked());
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(bgD_Zero, 0);
}

TEST_F(Background_Exchange, ViewMenuOffersWhatTheSetsAllow) {
  ctl::Menu_Item* items[] = {&f->Menu_BG_View, &f->Menu_BG_Clr, &f->Menu_BG_Do};
  const auto offered = [&] {
    f->Menu_View.User_Click();
    std::vector<bool> on;
    for (ctl::Menu_Item* m : items) on.push_back(m->Enabled());
    return on;
  };
  EXPECT_EQ(offered(), (std::vector<bool>{false, false, false}));
  Fill_Live(100);
  EXPECT_EQ(offered(), (std::vector<bool>{false, false, true}));
  Fill_Background(100);
  EXPECT_EQ(offered(), (std::vector<bool>{true, true, true}));

  // The clear waits for the next redraw, which the worker's hand-over runs.
  Redraw_Req = 0;
  f->Menu_BG_Clr.User_Click();
  EXPECT_EQ(Clear_BG_Data, 1);
  EXPECT_EQ(Redraw_Req, 1);
  Sync_Gui_Update();
  EXPECT_EQ(offered(), (std::vector<bool>{false, false, true}));
}

TEST_F(Background_Exchange, CtrlBReachesTheExchangeWhateverTheMenuLastShowed) {
  f->Menu_View.User_Click();  // opened while there was nothing: the exchange was disabled
  ASSERT_FALSE(f->Menu_BG_Do.Enabled());
  Fill_Live(500);
  EXPECT_TRUE(f->Main_Menu1.Dispatch_Shortcut(ctl::Ctrl('B')));
  EXPECT_EQ(BG_Acq_Frame_Info.Acq_Frame_Points(), 500);
  Acq_Frame_Info.Clear();
  BG_Acq_Frame_Info.Clear();
  EXPECT_FALSE(f->Main_Menu1.Dispatch_Shortcut(ctl::Ctrl('B'))) << "nothing to exchange";
}

}  // namespace
