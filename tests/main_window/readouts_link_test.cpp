// The readouts of the running oscilloscope against the simulated instrument, whose A1 carries a
// 2 Vpp, 1 kHz sine and A2 a 1 Vpp one: what the margins and the extra info block show after
// real frames, and the extra info's frame counts against the frames the link delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/sc_protocol.h"
#include "display/extra_info.h"
#include "display/screen_text.h"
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
