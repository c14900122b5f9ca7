// The Tools menu's modes through the user's path: the controls an analyser mode forces on entry,
// the spectrum items ending an analyser mode, the display options and the captions rebuilt
// when the menu opens.
#include <gtest/gtest.h>

#include "acquisition/controls_to_settings.h"
#include "acquisition/global.h"
#include "calibration/aa_clbr.h"
#include "calibration/na_clbr.h"
#include "main_window/main_window_fixture.h"
#include "main_window/menus/tools_menu.h"
#include "platform/numbers.h"

namespace {

// Each test starts from a fully built interface whose controls have already been read into the
// settings. The two request variables are then zeroed, so a test sees only what its own clicks
// raise.
class Tools_Menu : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    Settings_Changed = 0;
    Redraw_Req = 0;
  }
  void TearDown() override {
    // The separator is set through a free function and outlives the window. The caption test
    // switches it to a comma, so it is put back here for the tests that run afterwards.
    Set_Decimal_Separator('.');
    Main_Window_Test::TearDown();
  }
  // Shows the item and every parent above it, so the click does not depend on what the picked
  // model leaves visible. Returns the same item, so the click can be chained to the call.
  static ctl::Menu_Item& Reachable(ctl::Menu_Item& item) {
    for (ctl::Menu_Item* m = &item; m; m = m->Parent_Item()) m->Set_Visible(true);
    return item;
  }
};

// Each row enters a mode and leaves it by the same item. The rows share one window, so everything
// the checks look at is set again at the top of the loop.
TEST_F(Tools_Menu, EnteringAnAnalyserForcesItsControls) {
  const struct {
    const char* name;
    int32_t model;
    // Pointers to members let one loop body drive either analyser item and check a different V/div
    // button for each model.
    ctl::Menu_Item TMFrm::*mode;
    ctl::Speed_Button TMFrm::*volts_div;
    int32_t amplitude;
    bool dc_free;  // generator offset 0 in zero-DC mode
  } cases[] = {
      {"network analyser", 33, &TMFrm::Menu_NA, &TMFrm::SpeedButton_50mV_A1, 632, true},
      {"network analyser, Mini", 53, &TMFrm::Menu_NA, &TMFrm::SpeedButton_100mV_A1, 1265, false},
      {"antenna analyser", 49, &TMFrm::Menu_AA, &TMFrm::SpeedButton_05V_A1, 2000, true},
      {"antenna analyser, Mini", 53, &TMFrm::Menu_AA, &TMFrm::SpeedButton_100mV_A1, 566, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pick_Model(c.model);
    // The starting controls all differ from what the mode must force: 1 ms against 200 ms, x10
    // against x1, 20000 samples against 2000. A check therefore cannot pass on a value that was
    // already there.
    f->SpeedButton_1mS.Set_Down(true);
    f->SpeedButton_2V_A1.Set_Down(true);
    f->Menu_A1_x10.Set_Checked(true);
    f->Menu_Smpl_20000.Set_Checked(true);
    f->Menu_FFT_A2.Set_Checked(true);
    // Both modes must be off here, because a click on a checked analyser item leaves the mode
    // instead of entering it.
    f->Menu_NA.Set_Checked(false);
    f->Menu_AA.Set_Checked(false);
    // Zero lies below the minimum of 1 that entry must establish for both the start frequency and
    // the sweep.
    Gen_FStart = 0;
    Gen_FSweep = 0;
    // A non-zero offset shows both outcomes: the rows with dc_free end with offset 0 and mode 1,
    // while the Mini rows must keep 500 and mode 0.
    Gen_DC_Shift = 500;
    GEN_DC_Mode = 0;
    Settings_Changed = 0;

    Reachable(f->*c.mode).User_Click();
    EXPECT_TRUE((f->*c.mode).Checked());
    EXPECT_TRUE(f->SpeedButton_200mS.Down());
    EXPECT_TRUE((f->*c.volts_div).Down());
    EXPECT_TRUE(f->Menu_A1_x1.Checked());
    EXPECT_TRUE(f->Menu_Smpl_2000.Checked());
    EXPECT_TRUE(f->SpeedButton_Sweep.Down());
    EXPECT_FALSE(f->Menu_FFT_A1.Checked());
    EXPECT_FALSE(f->Menu_FFT_A2.Checked());
    // Picks the analyser that was not clicked, since the two modes exclude each other.
    EXPECT_FALSE((c.mode == &TMFrm::Menu_NA ? f->Menu_AA : f->Menu_NA).Checked());
    EXPECT_GE(Gen_FStart, 1);
    EXPECT_GE(Gen_FSweep, 1);
    EXPECT_EQ(Gen_Ampl, c.amplitude);
    EXPECT_EQ(Gen_DC_Shift, c.dc_free ? 0 : 500);
    EXPECT_EQ(GEN_DC_Mode, c.dc_free ? 1 : 0);
    EXPECT_EQ(NA_AA_Mode, 1);
    EXPECT_EQ(Settings_Changed, 1) << "applied";

    // Leaving by the same item puts nothing back: the time base, the V/div, the probe, the
    // record length and the sweep stay as the analyser set them; only the mode is off.
    Reachable(f->*c.mode).User_Click();
    EXPECT_FALSE((f->*c.mode).Checked());
    EXPECT_EQ(NA_AA_Mode, 0);
    EXPECT_TRUE(f->SpeedButton_200mS.Down());
    EXPECT_TRUE((f->*c.volts_div).Down());
    EXPECT_TRUE(f->Menu_A1_x1.Checked());
    EXPECT_TRUE(f->Menu_Smpl_2000.Checked());
    EXPECT_TRUE(f->SpeedButton_Sweep.Down());
  }
}

TEST_F(Tools_Menu, ACalibrationInUseSetsTheGenerator) {
  Pick_Model(33);
  // Words 3 to 6 must arrive in Gen_Ampl, Gen_Sinxx_Corr, Ext_F_Mult and NA_Async_Fs_En in that
  // order. The four values differ from each other, so a mixed-up index shows.
  Na_Clbr_Header.Word[3] = 1500;
  Na_Clbr_Header.Word[4] = 2;
  Na_Clbr_Header.Word[5] = 3;
  Na_Clbr_Header.Word[6] = 1;
  NA_Clbr_File = "/tmp/x.kvc";
  NA_Use_Clbr = 0;  // named but not in use: the fixed amplitude
  Ext_F_Mult = 1;
  Reachable(f->Menu_NA).User_Click();
  EXPECT_EQ(Gen_Ampl, 632);
  EXPECT_EQ(Ext_F_Mult, 1);
  // Leaves the mode, so that the next click is an entry again; the calibration's values are taken
  // over on entry.
  f->Menu_NA.User_Click();

  NA_Use_Clbr = 1;
  f->Menu_NA.User_Click();
  EXPECT_EQ(Gen_Ampl, 1500);
  EXPECT_EQ(Gen_Sinxx_Corr, 2);
  EXPECT_EQ(Ext_F_Mult, 3);
  EXPECT_EQ(NA_Async_Fs_En, 1);
  f->Menu_NA.User_Click();

  // The antenna analyser: no calibration, an external multiplier: 3300 mV.
  Reachable(f->Menu_AA).User_Click();
  // The multiplier is the 3 that the network calibration left in Ext_F_Mult, which leaving that
  // mode does not reset. In the calibration dialog test below, the same model enters this mode
  // with 2000.
  EXPECT_EQ(Gen_Ampl, 3300);
}

TEST_F(Tools_Menu, SpectrumItemsAndTheAnalysers) {
  Pick_Model(33);
  // Cleared again after the model change, so the checks below see only the spectrum click.
  Settings_Changed = 0;
  Redraw_Req = 0;
  // The network analyser while the spectrum of A2 is shown: spectrum off, sweep on.
  f->Menu_FFT_A2.User_Click();
  EXPECT_TRUE(f->Menu_FFT_A2.Checked());
  EXPECT_EQ(Settings_Changed, 0) << "a spectrum only redraws";
  EXPECT_EQ(Redraw_Req, 1);
  Reachable(f->Menu_NA).User_Click();
  EXPECT_FALSE(f->Menu_FFT_A2.Checked());
  EXPECT_TRUE(f->SpeedButton_Sweep.Down());
  EXPECT_TRUE(f->SpeedButton_200mS.Down());
  EXPECT_TRUE(f->Menu_Smpl_2000.Checked());

  // A spectrum while the antenna analyser runs: the analyser ends, 20 ns/div, sweep off.
  Reachable(f->Menu_AA).User_Click();
  // Choosing one analyser while the other runs switches over directly, with no click to leave the
  // first.
  EXPECT_FALSE(f->Menu_NA.Checked());
  Settings_Changed = 0;
  f->Menu_FFT_A1.User_Click();
  EXPECT_TRUE(f->Menu_FFT_A1.Checked());
  EXPECT_FALSE(f->Menu_AA.Checked());
  EXPECT_TRUE(f->SpeedButton_20nS.Down());
  EXPECT_FALSE(f->SpeedButton_Sweep.Down());
  // Unlike the first spectrum click, this one ends an analyser and so changes the time base and
  // the sweep, which have to be applied as settings.
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(NA_AA_Mode, 0);

  // One spectrum at a time; the same item again turns it off.
  f->Menu_FFT_A2.User_Click();
  EXPECT_FALSE(f->Menu_FFT_A1.Checked());
  f->Menu_FFT_A2.User_Click();
  EXPECT_FALSE(f->Menu_FFT_A2.Checked());
}

TEST_F(Tools_Menu, DisplayOptionsRedrawOnly) {
  for (ctl::Menu_Item* m : {&f->Menu_NA_Amp_Range0, &f->Menu_AA_R75, &f->Menu_AA_SWR_Range4, &f->Menu_AA_Imp_Range10,
                            &f->Menu_AA_Q_Range2, &f->Menu_AA_G1_Q, &f->Menu_AA_G2_Z, &f->Menu_AA_G3_Ph,
                            &f->Menu_IQ_Zoom_5}) {
    SCOPED_TRACE(m->Name());
    Settings_Changed = 0;
    Redraw_Req = 0;
    Reachable(*m).User_Click();
    EXPECT_TRUE(m->Checked());
    EXPECT_EQ(Redraw_Req, 1);
    EXPECT_EQ(Settings_Changed, 0);
  }
  // These come from the first two items of the list; no later item belongs to either group, so the
  // values survive the loop.
  EXPECT_EQ(NA_Amp_Div, 0);
  EXPECT_EQ(AA_R0, 75);
  // Choosing Q for graph 1 in the loop took the check from SWR, its neighbour in the group.
  EXPECT_FALSE(f->Menu_AA_G1_SWR.Checked());
  // The phase item is a plain toggle, so it is compared with its own earlier state and not with an
  // assumed default.
  const bool phase = f->Menu_NA_Phase.Checked();
  Reachable(f->Menu_NA_Phase).User_Click();
  EXPECT_NE(f->Menu_NA_Phase.Checked(), phase);
}

// An item of the left popup selects graph 1 alone, while one of the right popup selects graphs 2
// and 3 together.
TEST_F(Tools_Menu, PlotPopupsPickTheGraphs) {
  const struct {
    ctl::Menu_Item TMFrm::*popup_item;
    ctl::Menu_Item TMFrm::*graph_2;  // graph 1 for the left popup
    ctl::Menu_Item TMFrm::*graph_3;  // none for the left popup
  } cases[] = {
      {&TMFrm::Menu_AAL_Off, &TMFrm::Menu_AA_G1_Off, nullptr},
      {&TMFrm::Menu_AAL_RL, &TMFrm::Menu_AA_G1_RL, nullptr},
      {&TMFrm::Menu_AAL_Q, &TMFrm::Menu_AA_G1_Q, nullptr},
      {&TMFrm::Menu_AAL_SWR, &TMFrm::Menu_AA_G1_SWR, nullptr},
      {&TMFrm::Menu_AAR_Off, &TMFrm::Menu_AA_G2_Off, &TMFrm::Menu_AA_G3_Off},
      {&TMFrm::Menu_AAR_Z_PhZ, &TMFrm::Menu_AA_G2_Z, &TMFrm::Menu_AA_G3_Ph},
      {&TMFrm::Menu_AAR_Z_Xs, &TMFrm::Menu_AA_G2_Z, &TMFrm::Menu_AA_G3_Xs},
      {&TMFrm::Menu_AAR_Rp_Xp, &TMFrm::Menu_AA_G2_Rp, &TMFrm::Menu_AA_G3_Xp},
      {&TMFrm::Menu_AAR_Rs_Xs, &TMFrm::Menu_AA_G2_Rs, &TMFrm::Menu_AA_G3_Xs},
  };
  // Nothing is reset between rows, so each choice must displace the one before it in the same
  // group.
  for (const auto& c : cases) {
    SCOPED_TRACE((f->*c.popup_item).Name());
    (f->*c.popup_item).User_Click();
    EXPECT_TRUE((f->*c.graph_2).Checked());
    if (c.graph_3) {
      EXPECT_TRUE((f->*c.graph_3).Checked());
    }
  }
  // Q was checked by the third row and displaced by SWR in the fourth; likewise Rp for graph 2
  // gave way to Rs in the last row.
  EXPECT_FALSE(f->Menu_AA_G1_Q.Checked()) << "one item of a graph's group";
  EXPECT_FALSE(f->Menu_AA_G2_Rp.Checked());
}

TEST_F(Tools_Menu, AnalyserCalibrationRunsInItsModeEnteredAsTheMenuEntersIt) {
  Pick_Model(33);
  f->Menu_FFT_A1.Set_Checked(true);
  f->SpeedButton_2V_A1.Set_Down(true);
  // The handler has to be registered before the click, because the dialog opens and closes inside
  // it. Its checks therefore see the mode as it stands while the calibration is open.
  ui.Expect_Modal(Form_AA_Calibration->Name(), [this] {
    EXPECT_TRUE(f->Menu_AA.Checked());
    EXPECT_FALSE(f->Menu_FFT_A1.Checked());
    EXPECT_TRUE(f->SpeedButton_05V_A1.Down());
    EXPECT_TRUE(f->SpeedButton_Sweep.Down());
    EXPECT_EQ(Gen_Ampl, 2000);
    EXPECT_EQ(NA_AA_Mode, 1);
  });
  Reachable(f->Menu_AA_Clbr).User_Click();
  EXPECT_TRUE(f->Menu_AA.Checked());

  // Already in the network analyser: the mode stays as the user set it.
  Reachable(f->Menu_NA).User_Click();
  // Entry on this model selects 50 mV, so 1 V still being down inside the dialog proves that the
  // mode was not entered a second time.
  f->SpeedButton_1V_A1.Set_Down(true);
  ui.Expect_Modal(Form_NA_Calibration->Name(), [this] {
    EXPECT_TRUE(f->Menu_NA.Checked());
    EXPECT_TRUE(f->SpeedButton_1V_A1.Down());
  });
  Reachable(f->Menu_NA_Clbr).User_Click();
  EXPECT_TRUE(f->Menu_NA.Checked());
}

// Each toggle stores the bar's position for the view being left and loads that of the view being
// shown: 300 gives way to 0, then 700 to 300, and the last click brings back 700.
TEST_F(Tools_Menu, SmithChartKeepsEachViewsScrollPosition) {
  ctl::Scroll_Bar& bar = f->ScrollBar_X_POS;
  bar.Set_Params(0, 0, 1000);
  bar.Set_Position(300);
  Reachable(f->Menu_Smith_Chart).User_Click();  // on: the chart's own position (none yet)
  EXPECT_EQ(bar.Position(), 0);
  bar.Set_Position(700);
  f->Menu_Smith_Chart.User_Click();  // off: the graphs' position again
  EXPECT_FALSE(f->Menu_Smith_Chart.Checked());
  EXPECT_EQ(bar.Position(), 300);
  f->Menu_Smith_Chart.User_Click();
  EXPECT_EQ(bar.Position(), 700);
  EXPECT_EQ(Redraw_Req, 1);
}

TEST_F(Tools_Menu, OpeningTheMenuBuildsTheCaptions) {
  f->Menu_AA_G3_Z.Set_Checked(true);
  // The variable resistance is held in tenths of an ohm, so 2000 reads as 200,0 with the comma set
  // below.
  AA_R0_Var = 2000;
  Set_Decimal_Separator(',');
  f->Menu_Tools.User_Click();
  EXPECT_EQ(f->Menu_AA_Graph_1.Caption(), "Graph 1 - SWR");
  EXPECT_EQ(f->Menu_AA_Graph_2.Caption(), "Graph 2 - Rs");
  EXPECT_EQ(f->Menu_AA_Graph_3.Caption(), "Graph 3 - |Z|");
  EXPECT_EQ(f->Menu_AA_RVar.Caption(), "200,0 Ohm");

  f->Menu_Russian.User_Click();
  // Set directly and not by a click, so the new caption can only come from reopening the menu,
  // which reads the checked item of each group.
  f->Menu_AA_G1_Off.Set_Checked(true);
  f->Menu_Tools.User_Click();
  EXPECT_EQ(f->Menu_AA_Graph_1.Caption(), "График 1 - Выкл.");
  EXPECT_EQ(f->Menu_AA_RVar.Caption(), "200,0 Ом");
}

}  // namespace
