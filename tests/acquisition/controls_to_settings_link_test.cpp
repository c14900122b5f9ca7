// The simulated instrument takes the register image that the controls give, as a settings
// packet carries it, and its frames follow the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acquisition/fpga_image.h"
#include "acquisition/link_format.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "controls_fixture.h"
#include "link_helpers.h"
#include "test_paths.h"

namespace {

using link_test::Packet;

class Controls_Link : public Controls_Pass {
 protected:
  void SetUp() override {
    Controls_Pass::SetUp();
    link_test::Reset_Driver();
    link_test::Use_Library(KORVIX_SIM);
    ASSERT_EQ(Usb_Open_Device(&Usb_Handle), 0);
    const auto bytes = FPGA_Image_Bytes();
    link_test::Load_Image({bytes.begin(), bytes.end()});
    const std::vector<Packet> p = link_test::Split_Packets(link_test::Read_Queued(1000), 0);
    ASSERT_FALSE(p.empty());
    ASSERT_EQ(p[0].Kind(), status::Kind_Started);

    // Free-running acquisition of what is shown.
    Acq_Run = 1;
    F().SpeedButton_Trig_On.Set_Down(false);
  }
  void TearDown() override {
    link_test::Reset_Driver();
    unsetenv("KORVIX_D2XX");
    Controls_Pass::TearDown();
  }

  // Runs the pass, sends the published image with the next sequence number, and returns the
  // first data frame that echoes it.
  Packet Frame_After_Pass() {
    Pass();
    Worker_Snapshot snap;
    Take_Worker_Snapshot(snap);
    snap.regs.Set(Reg_Sequence_Byte, ++sequence_);
    link_test::Send_Settings(snap.regs);
    for (const Packet& p : link_test::Split_Packets(link_test::Read_Queued(400000), Record_Length))
      if (!p.Is_Status() && Trailer(p)[trailer::Sequence] == sequence_) return p;
    ADD_FAILURE() << "no frame with sequence " << int(sequence_);
    return {};
  }
  static const uint8_t* Trailer(const Packet& frame) {
    return frame.body.data() + frame.body.size() - Trailer_Size;
  }

  uint8_t sequence_ = 0;
};

// Samples between the first two rising crossings of `level`, with some hysteresis.
long Period_In_Samples(const uint8_t* samples, size_t n, int level) {
  std::vector<size_t> rising;
  bool armed = false;
  for (size_t i = 0; i < n; ++i) {
    if (samples[i] < level - 16) armed = true;
    if (armed && samples[i] >= level) {
      rising.push_back(i);
      armed = false;
    }
  }
  if (rising.size() < 2) return -1;
  return static_cast<long>(rising[1] - rising[0]);
}

TEST_F(Controls_Link, TimePerDivisionSetsTheSampleIntervalOfTheFrames) {
  struct Case {
    Button_Of time;
    uint32_t timebase;
    long period;  // samples per period of the 1 kHz input
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {&M::SpeedButton_2mS, 400, 500},  // 2 us a sample
      {&M::SpeedButton_1mS, 200, 1000},
      {&M::SpeedButton_05mS, 100, 2000},
  };
  Show_Channels(true, false);
  F().Menu_Smpl_10000.Set_Checked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timebase);
    (F().*c.time).Set_Down(true);
    const Packet f = Frame_After_Pass();
    ASSERT_TRUE(f.crc_ok);
    ASSERT_EQ(f.body.size(), size_t(Record_Length) + Trailer_Size);
    EXPECT_EQ(Get_U32(Trailer(f) + (Reg_Timebase.address - 0xFF00)), c.timebase);
    // A1 swings one division about its zero at three quarters of the screen (code 192).
    EXPECT_NEAR(Period_In_Samples(f.body.data(), Record_Length, 192), c.period, 2);
  }
}

TEST_F(Controls_Link, AChannelSwitchedOffLeavesTheFrames) {
  Show_Channels(true, true);
  Packet f = Frame_After_Pass();
  ASSERT_TRUE(f.crc_ok);
  EXPECT_EQ(f.type, 0x03);
  EXPECT_EQ(Trailer(f)[trailer::Channel_Mask], 0x03);
  EXPECT_EQ(f.body.size(), Data_Frame_Sizes(0x03, Record_Length).analog + Trailer_Size);

  F().Menu_CH_A2.Set_Checked(false);
  f = Frame_After_Pass();
  ASSERT_TRUE(f.crc_ok);
  EXPECT_EQ(f.type, 0x01);
  EXPECT_EQ(Trailer(f)[trailer::Channel_Mask], 0x01);
  EXPECT_EQ(f.body.size(), size_t(Record_Length) + Trailer_Size);

  // Shown again, and logic channels joining it.
  Show_Channels(true, true, true);
  f = Frame_After_Pass();
  ASSERT_TRUE(f.crc_ok);
  EXPECT_EQ(f.type, 0x07);
  const Frame_Sizes sizes = Data_Frame_Sizes(0x07, Record_Length);
  EXPECT_EQ(f.body.size(), sizes.analog + sizes.digital + Trailer_Size);
}

TEST_F(Controls_Link, TheRangeScalesTheSamplesAndTheTrailerMirrorsTheRegisters) {
  Show_Channels(true, false);
  A1_Zero = 32768;
  struct Case {
    Button_Of volts;
    int swing;  // 8-bit codes each way of the 1 V sine
  };
  using M = TMFrm_Controls;
  for (const Case& c : {Case{&M::SpeedButton_2V_A1, 16}, Case{&M::SpeedButton_05V_A1, 64}}) {
    (F().*c.volts).Set_Down(true);
    const Packet f = Frame_After_Pass();
    ASSERT_TRUE(f.crc_ok);
    const auto [lo, hi] = std::minmax_element(f.body.begin(), f.body.begin() + Record_Length);
    EXPECT_NEAR(*hi, 128 + c.swing, 1);
    EXPECT_NEAR(*lo, 128 - c.swing, 1);
    for (uint16_t a : {0xFF01, 0xFF02, 0xFF05, 0xFF09, 0xFF0B, 0xFF20, 0xFF26, 0xFF40})
      EXPECT_EQ(Trailer(f)[a - 0xFF00], Device_Register_Image.Byte(a)) << std::hex << a;
  }
}

}  // namespace
