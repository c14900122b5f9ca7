// The main window built for each of the six models: feature bits, what is offered, what is
// forced, and the Device menu.
#include <gtest/gtest.h>

#include <initializer_list>

#include "main_window_fixture.h"

namespace {

using Interface_Setup = Main_Window_Test;

// An unknown code is shown in hex with at least four digits: 40 becomes 0028, while 0x12345 keeps
// all five digits.
TEST_F(Interface_Setup, DeviceTypeNames) {
  const std::pair<int32_t, const char*> cases[] = {
      {32, "KorvMk1"}, {33, "KorvMk2"}, {34, "KorvMk3"}, {35, "KorvMk4"},
      {49, "Vynard"}, {53, "Vynard Mini"}, {40, "Unknown Type = 0028"}, {0, "Unknown Type = 0000"},
      {0xABCD, "Unknown Type = ABCD"}, {0x12345, "Unknown Type = 12345"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(Device_Type_Name(*f, code), name) << code;
}

// What each model offers once the model menu switched to it.
TEST_F(Interface_Setup, EachModelShowsItsFeatures) {
  // The columns hang together. bit01 is set when either bit is, and A2 is offered with it. The
  // generator goes with bit0, the A2 probe menu with bit1, and the separate generator channel
  // needs both, so model 35 alone has it.
  struct Case {
    int32_t code;
    uint8_t bit0, bit1, bit01, mini;
    bool probe_a2, ch_gen, a2, generator, low_v_div_item;
    const char* trig_item_1;
    const char* ch_a2_caption;
  } cases[] = {
      {32, 0, 0, 0, 0, false, false, false, false, true, "-", "A2 (Generator)"},
      {33, 1, 0, 1, 0, false, false, true, true, true, "A2", "A2 (Generator)"},
      {34, 0, 1, 1, 0, true, false, true, false, true, "A2", "A2"},
      {35, 1, 1, 1, 0, true, true, true, true, true, "A2", "A2"},
      {49, 1, 0, 1, 0, false, false, true, true, true, "A2", "A2 (Generator)"},
      {53, 1, 0, 1, 1, false, false, true, true, false, "A2", "A2 (Generator)"},
  };
  // One window goes through all the models in turn, so each row also checks that nothing shown for
  // the previous model is left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(Device_Type_Name(*f, c.code));
    Pick_Model(c.code);
    EXPECT_EQ(WIN_DT, c.code);
    EXPECT_TRUE(Model_Item(c.code).Checked());
    EXPECT_EQ(Type_Bit0, c.bit0);
    EXPECT_EQ(Type_Bit1, c.bit1);
    EXPECT_EQ(Type_Bit01, c.bit01);
    EXPECT_EQ(Type_Mini, c.mini);

    EXPECT_EQ(f->Menu_Probe_A2.Visible(), c.probe_a2);
    EXPECT_EQ(f->Menu_CH_GEN.Visible(), c.ch_gen);
    EXPECT_EQ(f->N_CH_GEN.Visible(), c.ch_gen);
    for (ctl::Control* a2 : std::initializer_list<ctl::Control*>{
             &f->SpeedButton_VoltsDiv_A2, &f->Panel_Color_A2, &f->SpeedButton_BW_A2,
             &f->SpeedButton_AC_A2, &f->SpeedButton_2V_A2, &f->SpeedButton_5mV_A2, &f->Menu_FM_A2,
             &f->Menu_CH_A2, &f->Menu_FFT_A2, &f->Menu_EBin_A2})
      EXPECT_EQ(a2->Visible(), c.a2) << a2->Name();
    EXPECT_FALSE(f->SpeedButton_2mV_A2.Visible());  // low V/div is off
    for (ctl::Menu_Item* gen :
         {&f->Menu_Gen_View, &f->Menu_GeneratorSet, &f->Menu_Open_Gen_Form, &f->Menu_LCMeter,
          &f->Menu_NA, &f->Menu_NA_Settings, &f->Menu_AA, &f->Menu_AA_Settings, &f->Menu_IQ_Zoom,
          &f->N_Tools_LC, &f->N_Tools_NA, &f->N_Tools_AA, &f->N_Tools_Zoom})
      EXPECT_EQ(gen->Visible(), c.generator) << gen->Name();
    EXPECT_TRUE(f->N_Tools_FFT.Visible());
    EXPECT_EQ(f->Panel_Gen_Ctrl.Visible(), c.generator);
    EXPECT_EQ(f->Menu_Low_V_Div.Visible(), c.low_v_div_item);
    EXPECT_EQ(f->SpeedButton_AC_A1.Enabled(), !c.mini);
    EXPECT_EQ(f->SpeedButton_1V_A1.Visible(), !c.mini);
    // Without A2 the entry is not removed but reads "-", so index 1 still exists in the list.
    EXPECT_EQ(f->ComboBox_Trig_Src.Item_Text(1), c.trig_item_1);
    // A2 carries the generator's name on the models that have no A2 probe menu, including 32,
    // where the item itself is hidden.
    EXPECT_EQ(f->Menu_CH_A2.Caption(), c.ch_a2_caption);
  }
}

// The program name must begin with "vyn" in any letter case to choose 53. "vy" is too short and
// "avyn" has it in the wrong place, so both give 33.
TEST_F(Interface_Setup, UnknownCodeFallsBackByProgramName) {
  struct Case {
    const char* program;
    int32_t expected;
  } cases[] = {{"korvix", 33}, {"vynard", 53}, {"VyNx.exe", 53}, {"vy", 33}, {"avyn", 33}};
  for (const Case& c : cases) {
    Program.file_name = c.program;
    // Setup_Interface replaces the unknown code with the one it chose, so it is set again for each
    // name.
    WIN_DT = 40;
    Setup_Interface(*f);
    EXPECT_EQ(WIN_DT, c.expected) << c.program;
    EXPECT_TRUE(Model_Item(c.expected).Checked()) << c.program;
  }
}

// Everything that can refer to A2 is first pointed at it on a model that has it, then a switch to
// model 32 must leave none of those references behind.
TEST_F(Interface_Setup, LeavingA2ModelsDropsEverythingThatUsedA2) {
  Pick_Model(35);
  f->ComboBox_Trig_Src.User_Select(1);
  Trig_Src = 1;
  f->SpeedButton_Trig_On.Set_Down(true);
  f->Menu_FM_A2.Set_Checked(true);
  f->Menu_CH_A2.Set_Checked(true);
  f->Menu_FFT_A2.Set_Checked(true);
  // A2 is bit 0x2 of the mask: 0x7 becomes 0x5 and the other two bits stay.
  Trig_Lev_Mask = 0x7;
  FFT_Calc_Both = 1;
  // 2 stands for A2 and falls back to 1. The clock is given 3 to show that a line on another
  // source is not touched.
  Dec_RXD = 2, Dec_TXD = 2, Dec_CLK = 3, Dec_CS = 2;

  Pick_Model(32);
  // The trigger is switched off, not just moved to A1, because the source it was waiting on is
  // gone.
  EXPECT_FALSE(f->SpeedButton_Trig_On.Down());
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), 0);
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Text(1), "-");
  EXPECT_EQ(Trig_Src, 0);
  EXPECT_TRUE(f->Menu_FM_A1.Checked());
  EXPECT_FALSE(f->Menu_FM_A2.Checked());
  EXPECT_FALSE(f->Menu_CH_A2.Checked());
  EXPECT_FALSE(f->Menu_FFT_A2.Checked());
  EXPECT_EQ(Trig_Lev_Mask, 0x5);
  EXPECT_EQ(FFT_Calc_Both, 0);
  EXPECT_EQ(Dec_RXD, 1);
  EXPECT_EQ(Dec_TXD, 1);
  EXPECT_EQ(Dec_CLK, 3);
  EXPECT_EQ(Dec_CS, 1);

  // Coming back offers A2 again; the trigger source stays where it was put.
  Pick_Model(35);
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Text(1), "A2");
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), 0);
  EXPECT_TRUE(f->Menu_CH_A2.Visible());
}

// The counterpart of the test above: the trigger was not on A2, so losing A2 must not stop it.
TEST_F(Interface_Setup, TriggerOnA1StaysWhenA2Goes) {
  Pick_Model(35);
  f->SpeedButton_Trig_On.Set_Down(true);
  Pick_Model(32);
  EXPECT_TRUE(f->SpeedButton_Trig_On.Down());
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), 0);
}

TEST_F(Interface_Setup, ModelsWithoutA2ProbeMenu) {
  Pick_Model(35);
  f->Menu_A2_x10.Set_Checked(true);
  // A modulation source of 2 goes back to 0, the internal one, on model 33. The value 1 further
  // down survives a model change.
  Gen_Mod_Src = 2;
  // Unchecked beforehand, so that the check mark expected on model 33 can only come from the
  // switch.
  f->Menu_CH_GEN.Set_Checked(false);
  Pick_Model(33);
  EXPECT_TRUE(f->Menu_A2_x1.Checked());
  EXPECT_FALSE(f->Menu_A2_x10.Checked());
  EXPECT_EQ(Gen_Mod_Src, 0);
  // A2 is the generator's channel there.
  EXPECT_TRUE(f->Menu_CH_GEN.Checked());
  Pick_Model(32);
  EXPECT_FALSE(f->Menu_CH_GEN.Checked());

  Gen_Mod_Src = 1;
  Pick_Model(49);
  EXPECT_EQ(Gen_Mod_Src, 1);
}

// Neither 34 nor 32 has a generator, so the running generator is stopped and the analysers that
// rely on it are unchecked along with being hidden.
TEST_F(Interface_Setup, GeneratorAbsentStopsAndUnchecksTheAnalysers) {
  Pick_Model(35);
  f->SpeedButton_GenOn.Set_Down(true);
  f->Menu_NA.Set_Checked(true);
  Pick_Model(34);
  EXPECT_FALSE(f->SpeedButton_GenOn.Down());
  EXPECT_FALSE(f->Menu_NA.Checked());
  // Checked directly although the item is hidden on this model, to see that the next switch clears
  // it too.
  f->Menu_AA.Set_Checked(true);
  Pick_Model(32);
  EXPECT_FALSE(f->Menu_AA.Checked());
}

TEST_F(Interface_Setup, MiniForcesTheReducedA1Input) {
  Pick_Model(35);
  f->Menu_Low_V_Div.User_Click();
  // An ASSERT, because the later check that the mini turns this option off means nothing unless it
  // was on.
  ASSERT_EQ(Low_V_Div, 1);
  // 1 V is a step the mini does not have, so the selection has to move to 100 mV.
  f->SpeedButton_1V_A1.Set_Down(true);
  f->SpeedButton_AC_A1.Set_Down(false);
  // Each value is the opposite of, or different from, what the mini forces: 0, 0, 0 and 1.
  GEN_DC_Mode = 1, Gen_DC_Shift = 100, Analog_BW_Flt = 1, Digital_BW_Flt = 0;

  Pick_Model(53);
  EXPECT_TRUE(f->SpeedButton_100mV_A1.Down());
  EXPECT_FALSE(f->SpeedButton_1V_A1.Down());
  EXPECT_TRUE(f->SpeedButton_AC_A1.Down());
  EXPECT_FALSE(f->SpeedButton_AC_A1.Enabled());
  for (ctl::Speed_Button* b : {&f->SpeedButton_2V_A1, &f->SpeedButton_1V_A1,
                               &f->SpeedButton_05V_A1, &f->SpeedButton_02V_A1,
                               &f->SpeedButton_2mV_A1, &f->SpeedButton_05mV_A1})
    EXPECT_FALSE(b->Visible()) << b->Name();
  EXPECT_EQ(Low_V_Div, 0);
  EXPECT_FALSE(f->Menu_Low_V_Div.Checked());
  EXPECT_FALSE(f->Menu_Low_V_Div.Visible());
  EXPECT_EQ(GEN_DC_Mode, 0);
  EXPECT_EQ(Gen_DC_Shift, 0);
  EXPECT_EQ(Analog_BW_Flt, 0);
  EXPECT_EQ(Digital_BW_Flt, 1);

  Pick_Model(35);
  EXPECT_TRUE(f->SpeedButton_AC_A1.Enabled());
  // Going back returns the controls but not the old choices: AC, 100 mV and the switched-off low
  // V/div option all stay as the mini left them.
  EXPECT_TRUE(f->SpeedButton_AC_A1.Down());
  EXPECT_TRUE(f->SpeedButton_1V_A1.Visible());
  EXPECT_TRUE(f->SpeedButton_100mV_A1.Down());
  EXPECT_TRUE(f->Menu_Low_V_Div.Visible());
  EXPECT_FALSE(f->Menu_Low_V_Div.Checked());

  // A fine step that the mini input has is kept.
  f->SpeedButton_20mV_A1.Set_Down(true);
  Pick_Model(53);
  EXPECT_TRUE(f->SpeedButton_20mV_A1.Down());
}

TEST_F(Interface_Setup, LowVoltsPerDivOption) {
  Pick_Model(35);
  // Given a non-zero value, so that clearing it would be seen. The option rebuilds the window too,
  // but only the model change at the end of the test may reset it.
  Check_Dev_Type = 1;
  f->Menu_Low_V_Div.User_Click();
  EXPECT_TRUE(f->Menu_Low_V_Div.Checked());
  EXPECT_EQ(Low_V_Div, 1);
  EXPECT_EQ(Check_Dev_Type, 1);  // only a model change clears it
  for (ctl::Speed_Button* b : {&f->SpeedButton_2mV_A1, &f->SpeedButton_1mV_A1,
                               &f->SpeedButton_05mV_A1, &f->SpeedButton_2mV_A2,
                               &f->SpeedButton_1mV_A2, &f->SpeedButton_05mV_A2})
    EXPECT_TRUE(b->Visible()) << b->Name();

  // Both channels are put on steps that are about to disappear. 0.5 mV and 1 mV alike must move to
  // 5 mV, the finest step left.
  f->SpeedButton_05mV_A2.Set_Down(true);
  f->SpeedButton_1mV_A1.Set_Down(true);
  Settings_Changed = 0;
  f->Menu_Low_V_Div.User_Click();
  EXPECT_EQ(Low_V_Div, 0);
  EXPECT_TRUE(f->SpeedButton_5mV_A2.Down());
  EXPECT_TRUE(f->SpeedButton_5mV_A1.Down());
  EXPECT_FALSE(f->SpeedButton_05mV_A2.Visible());
  EXPECT_EQ(Settings_Changed, 1);  // the rebuild applies the settings

  // Off without a low step down: nothing moves.
  f->SpeedButton_50mV_A1.Set_Down(true);
  // The first click switches the option on and the second off; 50 mV exists either way and must
  // survive both.
  f->Menu_Low_V_Div.User_Click();
  f->Menu_Low_V_Div.User_Click();
  EXPECT_TRUE(f->SpeedButton_50mV_A1.Down());

  Pick_Model(34);
  EXPECT_EQ(Check_Dev_Type, 0);
}

TEST_F(Interface_Setup, DebugOptionShowsServiceItems) {
  f->Menu_Debug.Set_Visible(true);  // the program INI's Debug key shows it
  Pick_Model(35);
  EXPECT_FALSE(f->Menu_SystemCalibration.Visible());
  // The service items follow the option at once, without another model switch.
  f->Menu_Debug.User_Click();
  EXPECT_EQ(Debug_Mode, 1);
  EXPECT_TRUE(f->Menu_SystemCalibration.Visible());
  EXPECT_TRUE(f->Menu_SystemCalibration.Enabled());
  EXPECT_TRUE(f->Menu_USB_Stat.Visible());
  EXPECT_TRUE(f->Menu_ETS_Stat.Visible());
  f->Menu_Debug.User_Click();
  EXPECT_EQ(Debug_Mode, 0);
  EXPECT_FALSE(f->Menu_SystemCalibration.Visible());
  EXPECT_FALSE(f->Menu_SystemCalibration.Enabled());
  EXPECT_FALSE(f->Menu_USB_Stat.Visible());
}

// The analyser models stay out of the Device menu unless one of several conditions holds. A
// reported analyser code counts only with Device_Connected set: 49 without it is no reason, 53
// with it is.
TEST_F(Interface_Setup, DeviceMenuOffersAnalysersOnlyWithAReason) {
  struct Case {
    const char* reason;
    // A plain function pointer is enough, as the lambdas capture nothing and are given the window
    // as an argument.
    void (*set)(TMFrm&);
    bool shown;
  } cases[] = {
      {"oscilloscope, connected to an oscilloscope", [](TMFrm&) {
         Device_Connected = 1;
         FPGA_DT = 35;
       }, false},
      {"analyser reported but not connected", [](TMFrm&) { FPGA_DT = 49; }, false},
      {"program named vyn...", [](TMFrm&) { Program.file_name = "Vyn_Scope"; }, true},
      {"analyser model checked", [](TMFrm& f) { f.Menu_Vynard.Set_Checked(true); }, true},
      {"analyser mini checked", [](TMFrm& f) { f.Menu_Vynard_M.Set_Checked(true); }, true},
      {"analyser interface", [](TMFrm&) { WIN_DT = 53; }, true},
      {"analyser frame", [](TMFrm&) { Acq_Frame_Info.Set_Info_Dev_Type(49); }, true},
      {"analyser connected", [](TMFrm&) {
         Device_Connected = 1;
         FPGA_DT = 53;
       }, true},
      {"debug mode", [](TMFrm&) { Debug_Mode = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Returns to model 35 first, which also takes the check mark off an analyser item ticked by an
    // earlier row. The other conditions are then cleared one by one, so that only the row's own
    // reason is left.
    Pick_Model(35);
    Program.file_name = "korvix";
    Device_Connected = 0;
    FPGA_DT = 0;
    Acq_Frame_Info.Set_Info_Dev_Type(0);
    Debug_Mode = 0;
    c.set(*f);
    // The items are updated when the menu is opened, so the click must come after `set`.
    f->Menu_Device.User_Click();
    for (ctl::Menu_Item* m : {&f->N_Device_Analysers, &f->Menu_Vynard, &f->Menu_Vynard_M})
      EXPECT_EQ(m->Visible(), c.shown) << m->Name();
  }
}

TEST_F(Interface_Setup, ModelSwitchRebuildsTheWholeWindow) {
  Pick_Model(35);
  Check_Dev_Type = 1;
  Settings_Changed = 0;
  // The language is changed before the model, so a Russian caption after the switch shows that the
  // rebuild applied the language again.
  f->Menu_Russian.User_Click();
  Pick_Model(33);
  EXPECT_EQ(Check_Dev_Type, 0);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(f->Menu_CH_A2.Caption(), "Канал A2 (генератор)");  // language re-applied
  // The layout follows: a generator panel below the plot.
  EXPECT_TRUE(f->Panel_Gen_Ctrl.Visible());
  // On a model with a generator its panel takes its height from the signal area; without one, the
  // signal area fills the whole client height.
  EXPECT_EQ(f->Panel_Signal.Height(), f->Client_Height() - f->Panel_Gen_Ctrl.Height());
  Pick_Model(34);
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), f->Client_Height());
  // The plot is what remains after 110 pixels, cut down to a multiple of 16 by the integer
  // division. A client height of 800 would give 690 and then 688.
  EXPECT_EQ(Plot_Height, (f->Client_Height() - 110) / 16 * 16);
}

}  // namespace
