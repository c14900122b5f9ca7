// The colour settings dialog: live changes, followers, presets and what it shows per model.
#include <gtest/gtest.h>

#include "acquisition/sc_thread.h"
#include "main_window/dialogs/colorset.h"
#include "main_window/start/korvix.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/colors.h"
#include "window_state/settings_globals.h"

namespace {

// Colours, language and model bits are program-wide globals, so each test starts from the Set
// preset with newly created forms, and the teardown puts colours and language back for whatever
// runs next.
class Color_Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Create_All_Forms();
    Apply_Color_Preset(Color_Preset::Set);
    // Cleared last, so that a request seen in a test comes from its own clicks and not from the
    // set-up.
    Redraw_Req = 0;
  }
  void TearDown() override {
    Destroy_All_Forms();
    Apply_Color_Preset(Color_Preset::Set);
    Lang_Russian = 0;
  }
  // Valid only between Create_All_Forms and Destroy_All_Forms.
  TForm_ColorSet& f() { return *Form_ColorSet; }
  fake::Ui ui;
};

}  // namespace

TEST_F(Color_Dialog, ACancelledChoiceChangesNothingButStillRepaints) {
  const auto before = Screen_Colors;
  // -1 stands for a cancelled colour choice; any other value is the colour picked.
  ui.Expect_Color(-1);
  f().Button_cl_D1.User_Click();
  EXPECT_EQ(Screen_Colors, before);
  EXPECT_EQ(Redraw_Req.load(), 1);
}

TEST_F(Color_Dialog, AChannelColourRecoloursTheAnalyserCurvesThatFollowIt) {
  ui.Expect_Color(0x123456);
  f().Button_cl_D1.User_Click();
  EXPECT_EQ(Color_CH_D1, 0x123456);
  EXPECT_EQ(Color_NA_Ampl, 0x123456);
  EXPECT_EQ(Color_AA_Rp, 0x123456);
  EXPECT_EQ(f().Panel_cl_D1.Color(), 0x123456);
  // The colour dialog opens next time with the colour it last returned.
  ui.Expect_Color(-1);
  f().Button_clGrid.User_Click();
  // The cancel's -1 does not overwrite the remembered colour, and the grid does not take that
  // colour either.
  EXPECT_EQ(f().ColorDialog1_Color, 0x123456);
  EXPECT_NE(Color_Grid, 0x123456);
}

TEST_F(Color_Dialog, PresetsLeaveTheSpareEntryAndAChoiceAfterwardsSetsFollowersAgain) {
  Screen_Colors[Color_Index::Spare] = 0x777777;
  f().Button_clDefault2.User_Click();
  EXPECT_EQ(Color_Background, 0xFFFFFF);
  // The preset gives this follower a value of its own; the click on D3 below must still overwrite
  // it with 0x00FF00.
  EXPECT_EQ(Color_AA_Xs, 0x020202);
  EXPECT_EQ(Screen_Colors[Color_Index::Spare], 0x777777);
  ui.Expect_Color(0x00FF00);
  f().Button_cl_D3.User_Click();
  EXPECT_EQ(Color_AA_Xs, 0x00FF00);
  f().Button_clDefault.User_Click();
  EXPECT_EQ(Color_Background, 0x2D0000);
  EXPECT_EQ(Screen_Colors[Color_Index::Spare], 0x777777);
}

TEST_F(Color_Dialog, ShowingAdaptsToTheModelAndTheLanguage) {
  Type_Bit01 = 0;
  Type_Bit0 = 0;
  Lang_Russian = 1;
  // Queued before Show_Modal, whose result comes from the button this callback clicks.
  ui.Expect_Modal("Form_ColorSet", [] { Form_ColorSet->Button_OK.User_Click(); });
  EXPECT_EQ(ui::Ui().Show_Modal(f()), ctl::mrOk);
  EXPECT_FALSE(f().Button_cl_A2.Visible());
  EXPECT_FALSE(f().Panel_cl_A2.Visible());
  EXPECT_EQ(f().Button_cl_D1.Caption(), "D1");
  EXPECT_EQ(f().Caption(), "Установки цветов");
  EXPECT_EQ(f().Active_Control, &f().Button_Cancel);

  // The same form object is shown again, so what the first showing hid or shortened must be
  // restored.
  Type_Bit01 = 1;
  Type_Bit0 = 1;
  Lang_Russian = 0;
  ui.Expect_Modal("Form_ColorSet", [] { Form_ColorSet->Button_Cancel.User_Click(); });
  EXPECT_EQ(ui::Ui().Show_Modal(f()), ctl::mrCancel);
  EXPECT_TRUE(f().Button_cl_A2.Visible());
  EXPECT_EQ(f().Button_cl_D1.Caption(), "D1, Ampl, Rp");
  // A doubled ampersand in a caption displays as a single one.
  EXPECT_EQ(f().Button_clDefault2.Caption(), "B&&W");
}
