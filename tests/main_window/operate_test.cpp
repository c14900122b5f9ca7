// Operating the oscilloscope end to end: each user action on a running acquisition changes the
// register image, the instrument is told, and the frames that follow are taken with the new
// settings (only frames of the last settings sent are accepted) and check.
#include <gtest/gtest.h>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "link_fixture.h"

namespace {

using Operate = Main_Window_Link;

// The cases share one window and run in table order, so each action must move its register away
// from the value the earlier cases left. A new or reordered row has to respect that.
TEST_F(Operate, EveryChangeReachesTheInstrumentAndItsFrames) {
  const struct {
    const char* name;
    void (*act)(TMFrm&);
    Reg_Field reg;
  } cases[] = {
      {"time/div", [](TMFrm& w) { w.SpeedButton_01mS.User_Click(); }, Reg_Timebase},
      {"time/div slower", [](TMFrm& w) { w.SpeedButton_20mS.User_Click(); }, Reg_Timebase},
      {"A1 V/div", [](TMFrm& w) { w.SpeedButton_02V_A1.User_Click(); }, Reg_A1_Range},
      {"A1 coupling", [](TMFrm& w) { w.SpeedButton_AC_A1.User_Click(); }, Reg_A1_Atten},
      {"A1 bandwidth", [](TMFrm& w) { w.SpeedButton_BW_A1.User_Click(); }, Reg_A1_Atten},
      {"peak detect", [](TMFrm& w) { w.Menu_SmplPeakDet.User_Click(); }, Reg_Acq_Mode},
      {"record length", [](TMFrm& w) { w.Menu_Smpl_10000.User_Click(); }, Reg_Post_Trig_Count},
      {"trigger on", [](TMFrm& w) { w.SpeedButton_Trig_On.User_Click(); }, Reg_Trig_Flags},
      {"trigger source", [](TMFrm& w) { w.ComboBox_Trig_Src.User_Select(2); }, Reg_Acq_Mode},
      {"trigger edge", [](TMFrm& w) { w.SpeedButton_TrigEdge.User_Click(); }, Reg_Acq_Mode},
      {"auto trigger", [](TMFrm& w) { w.SpeedButton_Auto.User_Click(); }, Reg_Acq_Mode},
      {"frequency-meter source", [](TMFrm& w) { w.Menu_FM_D1.User_Click(); },
       Reg_Freq_Meter_Src},
      {"A2 V/div with the trigger on A2",
       [](TMFrm& w) {
         // An earlier case left index 2 selected, so this moves the source too, but only
         // Reg_A2_Range is compared.
         w.ComboBox_Trig_Src.User_Select(1);
         w.SpeedButton_05V_A2.User_Click();
       },
       Reg_A2_Range},
  };
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 1; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are read before the action, since the click itself may change them.
    const uint64_t before = Device_Register_Image.Get(c.reg);
    const uint8_t sequence = Reg_Sequence;
    c.act(*f);
    // Nothing runs between the click and this check, so the image must change within the click
    // handler.
    EXPECT_NE(Device_Register_Image.Get(c.reg), before);
    // Zeroed after the action so that frames counted under the previous case cannot satisfy the
    // wait.
    Frames_Good = 0;
    Crc_Errors = 0;
    ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 2; }));
    // Inequality also holds if the 8-bit number wraps from 255 to 0.
    EXPECT_NE(Reg_Sequence, sequence) << "sent";
    EXPECT_EQ(Crc_Errors, 0u);
    EXPECT_EQ(Ack_Missing, 0u);
  }
}

TEST_F(Operate, RecordLengthSizesTheFrames) {
  Connect();
  f->Menu_Smpl_2000.User_Click();
  f->SpeedButton_Run.User_Click();
  // Bytes read per frame over four frames; 0 when no frame came.
  const auto bytes_per_frame = [this] {
    // The results of these two waits are ignored; a stalled link shows up in the four-frame
    // expectation below.
    Run_Until([] { return Settings_Changed == 0; });
    Run_Until([] { return Frames_Good >= 1; });
    Frames_Good = 0;
    Bytes_Read = 0;
    EXPECT_TRUE(Run_Until([] { return Frames_Good >= 4; })) << "four frames";
    const uint32_t frames = Frames_Good, bytes = Bytes_Read;
    return frames > 0 ? bytes / frames : 0u;
  };
  const uint32_t short_frames = bytes_per_frame();
  // A zero here would let the final ratio check pass with any nonzero long frame.
  ASSERT_GT(short_frames, 0u) << "frames of 2000 samples came";
  f->Menu_Smpl_20000.User_Click();
  const uint32_t long_frames = bytes_per_frame();
  // Ten times the samples, with a margin for fixed bytes per frame: 2000 data bytes plus 100 fixed
  // would give 20100 against 8 * 2100 = 16800.
  EXPECT_GT(long_frames, 8 * short_frames);
  EXPECT_EQ(Crc_Errors, 0u);
}

}  // namespace
