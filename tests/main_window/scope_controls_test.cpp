// The time base, vertical, trigger and view controls through the user's path, and the 1-2-5
// steppers: what each handler changes, and whether it tells the instrument (Apply_Settings),
// only the display (Redraw_Request) or nobody.
#include <gtest/gtest.h>

#include "acquisition/controls_to_settings.h"
#include "main_window/main_window_fixture.h"
#include "main_window/panel/scope_controls.h"

namespace {

// Redraw stands for a redraw without an apply, because an apply asks for a redraw as well. Nothing
// means that neither flag was raised since the last Lower().
enum class Then { Apply, Redraw, Nothing };

// Each test drives one control, then reads the global request flags to learn whom the handler
// told. SetUp builds the interface and translates the controls once, so the settings match the
// controls before the first click. It lowers the flags last, so nothing raised during that
// preparation can be taken for the work of a handler.
class Scope_Controls : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    Lower();
  }
  // Call this again before each press that is checked on its own. A flag left from the press
  // before would let the next check pass even if the handler did nothing. Trig_Changed is cleared
  // too, although Seen() does not read it.
  static void Lower() {
    Settings_Changed = 0;
    Redraw_Req = 0;
    Trig_Changed = 0;
  }
  // Settings_Changed is tested first because an apply raises both flags; the other order would
  // report it as Redraw. This also makes one call after several clicks useful: a result of Redraw
  // means that Settings_Changed is not standing from any of them.
  static Then Seen() {
    return Settings_Changed ? Then::Apply : Redraw_Req ? Then::Redraw : Then::Nothing;
  }
  // A menu item the user can reach (debug-only items are shown for the test).
  static ctl::Menu_Item& Reachable(ctl::Menu_Item& item) {
    // The walk goes from the item up through its parents until there is none, since an item below
    // a hidden parent is still out of reach. The items stay visible for the rest of the test.
    for (ctl::Menu_Item* m = &item; m; m = m->Parent_Item()) m->Set_Visible(true);
    return item;
  }
};

TEST_F(Scope_Controls, MenuTogglesTellTheInstrumentOrOnlyTheDisplay) {
  const struct {
    ctl::Menu_Item TMFrm::*item;
    Then then;
  } cases[] = {
      {&TMFrm::Menu_CH_A1, Then::Apply},      {&TMFrm::Menu_CH_A2, Then::Apply},
      {&TMFrm::Menu_CH_D1, Then::Apply},      {&TMFrm::Menu_CH_D2, Then::Apply},
      {&TMFrm::Menu_CH_D3, Then::Apply},      {&TMFrm::Menu_CH_D4, Then::Apply},
      {&TMFrm::Menu_Lenta, Then::Apply},      {&TMFrm::Menu_Measure, Then::Redraw},
      {&TMFrm::Menu_Grid, Then::Redraw},      {&TMFrm::Menu_TrigPosL, Then::Redraw},
      {&TMFrm::Menu_Smpl_Info, Then::Redraw}, {&TMFrm::Menu_Extra_Info, Then::Redraw},
      {&TMFrm::Menu_Trig_T, Then::Redraw},    {&TMFrm::Menu_USB_Stat, Then::Redraw},
      {&TMFrm::Menu_ETS_Stat, Then::Redraw},  {&TMFrm::Menu_BG_View, Then::Redraw},
      {&TMFrm::Menu_On_Top, Then::Redraw},    {&TMFrm::Menu_Persistence, Then::Nothing},
  };
  for (const auto& c : cases) {
    ctl::Menu_Item& item = Reachable(f->*c.item);
    SCOPED_TRACE(item.Name());
    // Two clicks cover both directions of the toggle. The state is compared with the one before
    // the click, so the table needs no start values, and each item ends as it began.
    for (int click = 0; click < 2; ++click) {
      const bool before = item.Checked();
      Lower();
      item.User_Click();
      EXPECT_NE(item.Checked(), before);
      EXPECT_EQ(Seen(), c.then);
    }
  }
  // What the handler changed is what the translation saw.
  f->Menu_On_Top.User_Click();
  // The loop left this item in its initial state, so the extra click changes it. The expected
  // style follows from the item's new state and holds whichever way it started.
  EXPECT_EQ(f->Style(), f->Menu_On_Top.Checked() ? ctl::Form_Style::Stay_On_Top
                                                  : ctl::Form_Style::Normal);
}

TEST_F(Scope_Controls, ButtonsApplyAndTheEdgeButtonsReArmTheTrigger) {
  const struct {
    ctl::Speed_Button TMFrm::*button;
    uint8_t trig_changed;
  } cases[] = {
      {&TMFrm::SpeedButton_BW_A1, 0},    {&TMFrm::SpeedButton_AC_A1, 0},
      {&TMFrm::SpeedButton_BW_A2, 0},    {&TMFrm::SpeedButton_AC_A2, 0},
      {&TMFrm::SpeedButton_Trig_On, 0},  {&TMFrm::SpeedButton_Auto, 0},
      {&TMFrm::SpeedButton_TrigEdge, 1}, {&TMFrm::SpeedButton_TPLUS, 1},
  };
  for (const auto& c : cases) {
    ctl::Speed_Button& b = f->*c.button;
    SCOPED_TRACE(b.Name());
    // The buttons must request the apply on release as well as on press. Trig_Changed is lowered
    // before each click, so the expected 0 proves that the plain buttons leave the trigger alone,
    // and the expected 1 that both edge buttons raise it each time.
    for (int click = 0; click < 2; ++click) {
      const bool before = b.Down();
      Lower();
      b.User_Click();
      EXPECT_NE(b.Down(), before) << "a second click releases it";
      EXPECT_EQ(Seen(), Then::Apply);
      EXPECT_EQ(Trig_Changed, c.trig_changed);
    }
  }
}

// Time_Per_Div counts nanoseconds: 5 ms is 5000000. The 1 ms button has to come up by itself, as
// the time base buttons form one group.
TEST_F(Scope_Controls, TimeBaseButtonApplies) {
  f->SpeedButton_5mS.User_Click();
  EXPECT_TRUE(f->SpeedButton_5mS.Down());
  EXPECT_FALSE(f->SpeedButton_1mS.Down());
  EXPECT_EQ(Time_Per_Div, 5000000);
  EXPECT_EQ(Seen(), Then::Apply);
}

TEST_F(Scope_Controls, StrobeButtonIsTheUsersChoiceFromThenOn) {
  f->SpeedButton_01uS.User_Click();
  ASSERT_TRUE(f->SpeedButton_Strobo.Reachable());
  // The choice is the opposite of what the translation picked for this time base, so the click is
  // a real change. If the next time base change let the translation choose again, it could undo
  // that, which Strobo_Mode at 1 prevents.
  const bool chosen = !f->SpeedButton_Strobo.Down();
  f->SpeedButton_Strobo.User_Click();
  EXPECT_EQ(Strobo_Mode, 1);
  EXPECT_EQ(f->SpeedButton_Strobo.Down(), chosen);
  f->SpeedButton_02uS.User_Click();
  EXPECT_EQ(f->SpeedButton_Strobo.Down(), chosen) << "the translation leaves it alone";
}

// The level is stored as a position, so keeping its voltage means scaling its distance from the
// channel's zero. Going from 1 V to 0.5 V per division doubles that distance: 53248 - 49152 = 4096
// becomes 8192, and 49152 + 8192 = 57344. For A2 the same step gives 16384 + 8192 = 24576.
TEST_F(Scope_Controls, VoltsPerDivisionKeepsTheTriggerLevelsVoltage) {
  A1_Zero = 49152;
  Trig_Lev_A1 = 53248;
  f->SpeedButton_05V_A1.User_Click();
  EXPECT_TRUE(f->SpeedButton_05V_A1.Down());
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 57344);
  EXPECT_EQ(Seen(), Then::Apply);

  A2_Zero = 16384;
  Trig_Lev_A2 = 20480;
  f->SpeedButton_05V_A2.User_Click();
  EXPECT_DOUBLE_EQ(Trig_Lev_A2, 24576);
}

TEST_F(Scope_Controls, VoltsDivCaptionTogglesTheProbeBetweenX1AndItsMemory) {
  // The indexes in the table follow this list: 0 is x0.1, 1 is x1, 2 is x10, 3 is x20, 4 is x100,
  // and 5 and 6 are the user probes. A press away from x1 stores the current index and goes to 1;
  // a press at x1 goes to the stored index. From 5 with memory 2, the first press gives 1 and the
  // second gives 5, so the old memory was replaced. A memory of 9 is outside the list and ends at
  // 6.
  const auto items = f->Probe_Items_A1();
  const struct {
    const char* name;
    int checked;  // probe item index before the two presses
    int32_t memory;
    int after_first, after_second;
  } cases[] = {
      {"x1 at start returns to x10", 1, 2, 2, 1},
      {"x10", 2, 0, 1, 2},
      {"x0.1", 0, 2, 1, 0},
      {"x100", 4, 2, 1, 4},
      {"user probe 1", 5, 2, 1, 5},
      {"user probe 2", 6, 2, 1, 6},
      {"unknown memory picks user probe 2", 1, 9, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    items[c.checked]->Set_Checked(true);
    Probe_Memory_A1 = c.memory;
    Lower();
    f->SpeedButton_VoltsDiv_A1.User_Click();
    EXPECT_TRUE(items[c.after_first]->Checked());
    EXPECT_EQ(Seen(), Then::Apply);
    f->SpeedButton_VoltsDiv_A1.User_Click();
    EXPECT_TRUE(items[c.after_second]->Checked());
  }
}

// With true, the toggle may go to x1 but not come back. The second call must also leave the memory
// at 3 (x20) and not store x1 over it, or the last call, with false, could not return to x20.
TEST_F(Scope_Controls, ProbeToggleOnlyToX1NeverLeavesX1) {
  f->Menu_A2_x20.Set_Checked(true);
  Toggle_Probe_A2(*f, true);
  EXPECT_TRUE(f->Menu_A2_x1.Checked());
  EXPECT_EQ(Probe_Memory_A2, 3);
  Toggle_Probe_A2(*f, true);
  EXPECT_TRUE(f->Menu_A2_x1.Checked());
  Toggle_Probe_A2(*f, false);
  EXPECT_TRUE(f->Menu_A2_x20.Checked());
}

// Both channels start at x1, where a press would normally fetch the remembered probe. The flags
// are not lowered between the two clicks, so the single check at the end covers both modes.
TEST_F(Scope_Controls, VoltsDivCaptionsRestInTheAnalyserAndGeneratorModes) {
  f->Menu_AA.Set_Checked(true);
  f->SpeedButton_VoltsDiv_A1.User_Click();
  EXPECT_TRUE(f->Menu_A1_x1.Checked());
  f->Menu_CH_GEN.Set_Checked(true);
  f->SpeedButton_VoltsDiv_A2.User_Click();
  EXPECT_TRUE(f->Menu_A2_x1.Checked());
  EXPECT_EQ(Seen(), Then::Nothing);
}

TEST_F(Scope_Controls, TriggerSourceWithoutA2FallsBackToA1) {
  const struct {
    int32_t model;
    int chosen, index;
  } cases[] = {{32, 1, 0}, {32, 4, 4}, {33, 1, 1}, {33, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " choice " << c.chosen);
    // The model is picked before the flags are lowered, so only the selection itself is judged.
    // Model 32 has no A2: choice 1 ends at index 0, while choice 4 stays. Model 33 keeps choice 1.
    // Trig_Src must hold the corrected index, not the one the user picked.
    Pick_Model(c.model);
    Lower();
    f->ComboBox_Trig_Src.User_Select(c.chosen);
    EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), c.index);
    EXPECT_EQ(Trig_Src, c.index);
    EXPECT_EQ(Trig_Changed, 1);
    EXPECT_EQ(Seen(), Then::Apply);
  }
  f->ComboBox_Trig_Src.User_Close_Up();
  EXPECT_TRUE(f->ComboBox_Trig_Src.Visible());
}

TEST_F(Scope_Controls, CursorsExcludeEachOtherAndMayBothBeOff) {
  f->Menu_Markers_1.User_Click();
  EXPECT_TRUE(f->Menu_Markers_1.Checked());
  f->Menu_Markers_2.User_Click();
  EXPECT_TRUE(f->Menu_Markers_2.Checked());
  EXPECT_FALSE(f->Menu_Markers_1.Checked());
  // A click on the checked item clears it, which a plain radio group would not allow. The flags
  // have stood since SetUp, so the final check also shows that none of the three clicks left an
  // apply pending.
  f->Menu_Markers_2.User_Click();
  EXPECT_FALSE(f->Menu_Markers_1.Checked());
  EXPECT_FALSE(f->Menu_Markers_2.Checked());
  EXPECT_EQ(Seen(), Then::Redraw);
}

TEST_F(Scope_Controls, GeneratorIntoA2SwitchesTheA2ProbeToX1) {
  Pick_Model(35);  // the model whose generator can feed A2
  Lower();
  f->Menu_CH_GEN.Set_Checked(false);
  f->Menu_A2_x10.Set_Checked(true);
  f->Menu_CH_GEN.User_Click();
  EXPECT_TRUE(f->Menu_CH_GEN.Checked());
  EXPECT_TRUE(f->Menu_A2_x1.Checked());
  EXPECT_EQ(Seen(), Then::Apply);
  // The probe is put back to x10 by hand, then the generator is switched off. Only switching it on
  // forces x1; switching it off must leave the user's probe as it is.
  f->Menu_A2_x10.Set_Checked(true);
  f->Menu_CH_GEN.User_Click();
  EXPECT_TRUE(f->Menu_A2_x10.Checked());
}

TEST_F(Scope_Controls, DrawModeAndScrollPositionOnlyRedraw) {
  f->Menu_Dots.User_Click();
  EXPECT_TRUE(f->Menu_Dots.Checked());
  EXPECT_FALSE(f->Menu_Vectors.Checked());
  EXPECT_EQ(Draw_Mode, 0);
  EXPECT_EQ(Seen(), Then::Redraw);

  // The draw mode click left its redraw request standing, which would satisfy the scroll check
  // below without any scrolling.
  Lower();
  ctl::Scroll_Bar& bar = f->ScrollBar_X_POS;
  bar.Set_Params(0, 0, 1000);  // the frame painter sizes it to the record
  const int target = 377;
  bar.User_Scroll(ctl::Scroll_Code::Track, target);
  EXPECT_EQ(bar.Position(), target);
  EXPECT_EQ(Seen(), Then::Redraw);
}

// --- steppers ----------------------------------------------------------------------------------

TEST_F(Scope_Controls, TimeBaseSteppersWalkTheOneTwoFiveListAndStopAtItsEnds) {
  // The returned ratio is the factor between the old and new step, at least 1 in both directions.
  // From 500 to 200 it is 2.5, from 200 to 100 it is 2, and 1 says that the end of the list was
  // reached and nothing moved. These values are exact in a double, so plain equality is enough.
  const struct {
    ctl::Speed_Button TMFrm::*from;
    double (*step)(TMFrm&);
    ctl::Speed_Button TMFrm::*to;
    double ratio;
  } cases[] = {
      {&TMFrm::SpeedButton_1000S, Time_Base_Slower, &TMFrm::SpeedButton_1000S, 1.0},
      {&TMFrm::SpeedButton_2nS, Time_Base_Faster, &TMFrm::SpeedButton_2nS, 1.0},
      {&TMFrm::SpeedButton_1000S, Time_Base_Faster, &TMFrm::SpeedButton_500S, 2.0},
      {&TMFrm::SpeedButton_500S, Time_Base_Faster, &TMFrm::SpeedButton_200S, 2.5},
      {&TMFrm::SpeedButton_200S, Time_Base_Slower, &TMFrm::SpeedButton_500S, 2.5},
      {&TMFrm::SpeedButton_200S, Time_Base_Faster, &TMFrm::SpeedButton_100S, 2.0},
      {&TMFrm::SpeedButton_1mS, Time_Base_Slower, &TMFrm::SpeedButton_2mS, 2.0},
      {&TMFrm::SpeedButton_1mS, Time_Base_Faster, &TMFrm::SpeedButton_05mS, 2.0},
      {&TMFrm::SpeedButton_05mS, Time_Base_Faster, &TMFrm::SpeedButton_02mS, 2.5},
      {&TMFrm::SpeedButton_20nS, Time_Base_Slower, &TMFrm::SpeedButton_50nS, 2.5},
      {&TMFrm::SpeedButton_5nS, Time_Base_Faster, &TMFrm::SpeedButton_2nS, 2.5},
  };
  for (const auto& c : cases) {
    (f->*c.from).Set_Down(true);
    Lower();
    EXPECT_EQ(c.step(*f), c.ratio) << (f->*c.from).Name();
    EXPECT_TRUE((f->*c.to).Down()) << (f->*c.from).Name();
    EXPECT_EQ(Seen(), Then::Nothing) << "a stepper applies nothing itself";
  }
}

TEST_F(Scope_Controls, FftZoomSteppers) {
  // FFT_Zoom is an index from 0 to 8 into a 1-2-5 list, and FFT_Zoom_Value is the entry itself.
  // Index 3 is 10 and index 2 is 5, so zooming out from 3 returns 2; index 7 to 8 goes from 200 to
  // 500 and returns 2.5.
  const struct {
    int32_t from;
    double (*step)(TMFrm&);
    int32_t to, value;
    double ratio;
  } cases[] = {
      {1, FFT_Zoom_Out, 0, 1, 2.0}, {0, FFT_Zoom_Out, 0, 1, 1.0}, {8, FFT_Zoom_In, 8, 500, 1.0},
      {1, FFT_Zoom_In, 2, 5, 2.5},  {3, FFT_Zoom_Out, 2, 5, 2.0}, {7, FFT_Zoom_In, 8, 500, 2.5},
  };
  for (const auto& c : cases) {
    FFT_Zoom = c.from;
    EXPECT_EQ(c.step(*f), c.ratio) << c.from;
    EXPECT_EQ(FFT_Zoom, c.to);
    EXPECT_EQ(FFT_Zoom_Value, c.value);
  }
}

TEST_F(Scope_Controls, AnalyserZoomSteppersCheckTheNextItem) {
  // The order of this array gives the table its indexes, so from 3 to 2 means from zoom 10 to zoom
  // 5. The steppers find their start in the checked item, which is why the loop checks one first.
  const std::array<ctl::Menu_Item*, 5> items{&f->Menu_IQ_Zoom_1, &f->Menu_IQ_Zoom_2,
                                             &f->Menu_IQ_Zoom_5, &f->Menu_IQ_Zoom_10,
                                             &f->Menu_IQ_Zoom_20};
  const struct {
    int from;
    double (*step)(TMFrm&);
    int to;
    int32_t value;
    double ratio;
  } cases[] = {
      {0, IQ_Zoom_In, 1, 2, 2.0},   {1, IQ_Zoom_In, 2, 5, 2.5},    {4, IQ_Zoom_In, 4, 20, 1.0},
      {0, IQ_Zoom_Out, 0, 1, 1.0},  {3, IQ_Zoom_Out, 2, 5, 2.0},   {4, IQ_Zoom_Out, 3, 10, 2.0},
  };
  for (const auto& c : cases) {
    items[c.from]->Set_Checked(true);
    EXPECT_EQ(c.step(*f), c.ratio) << c.from;
    EXPECT_TRUE(items[c.to]->Checked()) << c.from;
    EXPECT_EQ(IQ_Zoom_Value, c.value);
  }
}

TEST_F(Scope_Controls, AnalyserRangeSteppersStopAtTheirEnds) {
  const struct {
    const char* name;
    void (*next)(TMFrm&);
    void (*prev)(TMFrm&);
    ctl::Menu_Item TMFrm::*first;
    ctl::Menu_Item TMFrm::*second;
    ctl::Menu_Item TMFrm::*last;
  } cases[] = {
      {"NA amplitude", NA_Amp_Range_Next, NA_Amp_Range_Prev, &TMFrm::Menu_NA_Amp_Range0,
       &TMFrm::Menu_NA_Amp_Range1, &TMFrm::Menu_NA_Amp_Range5},
      {"AA impedance", AA_Imp_Range_Next, AA_Imp_Range_Prev, &TMFrm::Menu_AA_Imp_Range0,
       &TMFrm::Menu_AA_Imp_Range1, &TMFrm::Menu_AA_Imp_Range10},
      {"AA SWR", AA_SWR_Range_Next, AA_SWR_Range_Prev, &TMFrm::Menu_AA_SWR_Range0,
       &TMFrm::Menu_AA_SWR_Range1, &TMFrm::Menu_AA_SWR_Range4},
      {"AA Q", AA_Q_Range_Next, AA_Q_Range_Prev, &TMFrm::Menu_AA_Q_Range0,
       &TMFrm::Menu_AA_Q_Range1, &TMFrm::Menu_AA_Q_Range2},
  };
  // Each pair is tried at both ends, where a step must stay put and not wrap round, and once
  // between the first two items. Ranges between the second and the last are not visited. These
  // steppers return no ratio.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (f->*c.first).Set_Checked(true);
    c.prev(*f);
    EXPECT_TRUE((f->*c.first).Checked());
    c.next(*f);
    EXPECT_TRUE((f->*c.second).Checked());
    c.prev(*f);
    EXPECT_TRUE((f->*c.first).Checked());
    (f->*c.last).Set_Checked(true);
    c.next(*f);
    EXPECT_TRUE((f->*c.last).Checked());
  }
}

}  // namespace
