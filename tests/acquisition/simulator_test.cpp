// The simulated instrument, driven through the driver layer as the program drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "acquisition/clbr_records.h"
#include "acquisition/crc16.h"
#include "acquisition/fpga_image.h"
#include "acquisition/link_format.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "link_helpers.h"
#include "support/fake_ui.h"
#include "test_paths.h"

namespace {

using link_test::Inner_Runs;
using link_test::Packet;

constexpr uint16_t N = 10000;  // record length of the test oscillograms
constexpr uint32_t K = 100;    // 500 ns a sample: the record holds 5 periods of the 1 kHz inputs

std::vector<uint8_t> Image() {
  const auto bytes = FPGA_Image_Bytes();
  return {bytes.begin(), bytes.end()};
}

class Simulator : public ::testing::Test {
 protected:
  void SetUp() override {
    link_test::Reset_Driver();
    Wake_Event_Init(Thread_Wake_Event);  // the program's; the worker's waker refers to it
  }
  void TearDown() override {
    link_test::Reset_Driver();
    unsetenv("KORVIX_D2XX");
  }
  void Open() {
    link_test::Use_Library(KORVIX_SIM);
    ASSERT_EQ(Usb_Open_Device(&Usb_Handle), 0);
  }
  // Opens, configures the FPGA and reads the start report.
  void Start() {
    Open();
    link_test::Load_Image(Image());
    const std::vector<Packet> p = Packets(0, 1000);
    ASSERT_FALSE(p.empty());
    ASSERT_TRUE(p[0].Is_Status());
    ASSERT_EQ(p[0].Kind(), status::Kind_Started);
  }
  std::vector<Packet> Packets(size_t n, size_t limit = 200000, size_t* lost = nullptr) {
    return link_test::Split_Packets(link_test::Read_Queued(limit), n, lost);
  }
  // The first data frame among the next packets.
  Packet Frame(size_t n = N) {
    for (const Packet& p : Packets(n))
      if (!p.Is_Status()) return p;
    ADD_FAILURE() << "no data frame";
    return {};
  }
  fake::Ui ui_;
};

const uint8_t* Trailer_Of(const Packet& frame) {
  return frame.body.data() + frame.body.size() - Trailer_Size;
}

TEST_F(Simulator, AcceptsAnImageOfTheRightLengthAndReportsItsChecksum) {
  Open();
  const std::vector<uint8_t> image = Image();
  link_test::Load_Image(image);
  const std::vector<Packet> p = Packets(0, 1000);
  ASSERT_FALSE(p.empty());
  ASSERT_TRUE(p[0].crc_ok);
  ASSERT_EQ(p[0].Kind(), status::Kind_Started);
  EXPECT_EQ(Get_U16(&p[0].body[status::Image_Check]), Crc16_Block(image.data(), image.size()));
  EXPECT_EQ(Get_U16(&p[0].body[status::Device_Type]), 33);
  EXPECT_EQ(p[0].body[status::Firm_Ver] + 300, 316);
}

TEST_F(Simulator, RefusesImagesOfAnyOtherLength) {
  for (long delta : {-1L, 1L, -256L}) {
    SCOPED_TRACE(delta);
    Open();
    std::vector<uint8_t> image = Image();
    image.resize(image.size() + delta, 0x3C);
    link_test::Load_Image(image);
    EXPECT_TRUE(link_test::Read_Queued(1000).empty());  // never starts
    link_test::Reset_Driver();
  }
}

TEST_F(Simulator, SendsAHeartbeatWithItsCalibrationRecordsOnceStarted) {
  Start();
  const std::vector<Packet> p = Packets(0, 2000);
  ASSERT_GE(p.size(), 3u);
  for (const Packet& s : p) {
    ASSERT_TRUE(s.Is_Status());
    EXPECT_TRUE(s.crc_ok);
    EXPECT_EQ(s.Kind(), 1);  // periodic
    Clbr_Block zero, sys;
    zero.Copy_From(&s.body[status::Zero_Clbr]);
    sys.Copy_From(&s.body[status::Sys_Clbr]);
    EXPECT_TRUE(zero.Crc_Ok());
    EXPECT_TRUE(sys.Crc_Ok());
    EXPECT_EQ(sys.Get(DAC_CORR), 64);
    EXPECT_EQ(Get_U16(&s.body[status::Vcc_Raw]), 49648);
    EXPECT_EQ(s.body[status::Status_Bits] & 0x01, 0x01);  // no generator program running
  }
}

TEST_F(Simulator, AcknowledgesGoodBlockWritesOnly) {
  Start();
  Register_Image img = link_test::Oscillogram_Settings(7, N, K);
  img.Set(Reg_Run_Control, 0);  // keep it quiet: no frames
  link_test::Send_Settings(img);
  std::vector<Packet> p = Packets(0, 1000);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].Kind(), status::Kind_Ack);

  // A damaged packet, and one whose length byte disagrees with its blocks.
  const auto preamble = Packet_Preamble();
  const std::vector<uint8_t> data(4, 1);
  const Write_Block block{0xFF40, data};
  std::vector<uint8_t> bad_crc = Block_Write_Body({&block, 1});
  bad_crc.back() ^= 1;
  std::vector<uint8_t> bad_length = Block_Write_Body({&block, 1});
  bad_length[0] += 1;
  for (const auto& body : {bad_crc, bad_length}) {
    link_test::Write_Bytes({preamble.begin(), preamble.end()});
    link_test::Write_Bytes(body);
    p = Packets(0, 1000);
    ASSERT_FALSE(p.empty());
    EXPECT_NE(p[0].Kind(), status::Kind_Ack);
  }
}

TEST_F(Simulator, StoresACalibrationRecordWrittenToItAndReturnsIt) {
  Start();
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_Shift, int8_t{-5});
  zero.Store_Crc();
  const Write_Block block{0xF400, zero.bytes};
  const auto preamble = Packet_Preamble();
  link_test::Write_Bytes({preamble.begin(), preamble.end()});
  link_test::Write_Bytes(Block_Write_Body({&block, 1}));
  const std::vector<Packet> p = Packets(0, 1000);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0].Kind(), status::Kind_Ack);
  Clbr_Block back;
  back.Copy_From(&p[1].body[status::Zero_Clbr]);
  EXPECT_EQ(back.bytes, zero.bytes);
}

TEST_F(Simulator, CalibrationMemoryFileKeepsBothRecordsAcrossOpens) {
  const std::string path = testing::TempDir() + "korvix_sim_flash.bin";
  const auto zero_record_reported = [this] {
    Clbr_Block b;
    for (const Packet& p : Packets(0, 1000))
      if (p.Is_Status()) b.Copy_From(&p.body[status::Zero_Clbr]);
    return b;
  };
  Clbr_Block defaults = Default_Zero_Clbr();
  defaults.Store_Crc();
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A1_P1, uint16_t{12345});
  zero.Store_Crc();
  std::ofstream(path) << "too short";
  link_test::Set_Option("KORVIX_SIM_FLASH", path.c_str());
  Start();
  EXPECT_EQ(zero_record_reported().bytes, defaults.bytes);  // a file of another size is not taken
  const Write_Block block{0xF400, zero.bytes};
  const auto preamble = Packet_Preamble();
  link_test::Write_Bytes({preamble.begin(), preamble.end()});
  link_test::Write_Bytes(Block_Write_Body({&block, 1}));
  link_test::Reset_Driver();  // the instrument is switched off
  link_test::Set_Option("KORVIX_SIM_FLASH", path.c_str());
  Start();
  EXPECT_EQ(zero_record_reported().bytes, zero.bytes);
  EXPECT_EQ(std::filesystem::file_size(path), 128u);
  std::remove(path.c_str());
}

TEST_F(Simulator, OscillogramFollowsTheRegisterImage) {
  Start();
  const Register_Image img = link_test::Oscillogram_Settings(7, N, K);
  link_test::Send_Settings(img);
  const Packet f = Frame();
  ASSERT_TRUE(f.crc_ok);
  EXPECT_EQ(f.type, 0x01);
  ASSERT_EQ(f.body.size(), N + Trailer_Size);
  const uint8_t* t = Trailer_Of(f);
  EXPECT_EQ(t[trailer::Sequence], 7);
  EXPECT_EQ(t[trailer::Channel_Mask], 0x01);
  // The trailer mirrors the registers.
  for (uint16_t a : {0xFF05, 0xFF09, 0xFF0A, 0xFF0B, 0xFF0C, 0xFF26, 0xFF40})
    EXPECT_EQ(t[a - 0xFF00], img.Byte(a)) << std::hex << a;
  EXPECT_EQ(Get_U16(t + trailer::Ring_Write), N / 10);
  EXPECT_EQ(Get_U16(t + trailer::Device_Type), 33);
  EXPECT_EQ(Get_U32(t + trailer::Event_Time), 0xFFFFFFFFu);
  EXPECT_EQ(t[trailer::Status], 0);

  // A1: 1 V amplitude at 1 V/div about the middle: one division (32 of the 8-bit codes) each
  // way, five periods in the record.
  const auto [lo, hi] = std::minmax_element(f.body.begin(), f.body.begin() + N);
  EXPECT_NEAR(*hi, 128 + 32, 1);
  EXPECT_NEAR(*lo, 128 - 32, 1);
  int rising = 0;
  for (size_t i = 1; i < N; ++i) rising += f.body[i - 1] < 128 && f.body[i] >= 128;
  EXPECT_EQ(rising, 5);
}

TEST_F(Simulator, InputRangeScalesAndOverdriveIsReported) {
  struct Case {
    uint8_t range, gain;
    int swing;       // 8-bit codes each way
    uint8_t status;  // trailer byte 0
  };
  const Case cases[] = {{15, 0, 16, 0}, {14, 9, 64, 0}, {9, 0, 64, 0}, {2, 0, 128, 0x20}};
  uint8_t seq = 1;
  Start();
  for (const Case& c : cases) {
    Register_Image img = link_test::Oscillogram_Settings(seq++, N, K);
    img.Set(Reg_A1_Range, c.range);
    img.Set(Reg_A1_Atten, c.gain);
    link_test::Centre_Zero_DACs(img);
    link_test::Send_Settings(img);
    const Packet f = Frame();
    const auto [lo, hi] = std::minmax_element(f.body.begin(), f.body.begin() + N);
    EXPECT_NEAR(*hi, std::min(255, 128 + c.swing), 1) << int(c.range);
    EXPECT_NEAR(*lo, std::max(0, 128 - c.swing), 1) << int(c.range);
    EXPECT_EQ(Trailer_Of(f)[trailer::Status], c.status);
  }
}

TEST_F(Simulator, TriggerPutsTheCrossingBetweenSamplesPreAndPreOne) {
  Start();
  Register_Image img = link_test::Oscillogram_Settings(3, N, K);
  img.Set(Reg_Trig_Flags, 0x80);  // trigger active, source A1, rising
  img.Set(Reg_A1_Trig_Low, 112);
  img.Set(Reg_A1_Trig_High, 144);  // half a volt
  link_test::Send_Settings(img);
  for (int i = 0; i < 3; ++i) {
    const Packet f = Frame();
    const uint8_t* t = Trailer_Of(f);
    const size_t pre = N / 10;
    EXPECT_EQ(t[trailer::Status] & 0x04, 0);
    EXPECT_LT(f.body[pre], 144);
    EXPECT_GE(f.body[pre + 1], 144);
    EXPECT_EQ(t[trailer::Trig_Sample_Before], f.body[pre]);
    EXPECT_EQ(t[trailer::Trig_Sample_After], f.body[pre + 1]);
  }

  // A level the signal never reaches: nothing without auto trigger, untriggered frames with it.
  img.Set(Reg_A1_Trig_High, 250);
  img.Set(Reg_Sequence_Byte, 4);
  link_test::Send_Settings(img);
  for (const Packet& p : Packets(N, 5000)) EXPECT_TRUE(p.Is_Status());
  img.Set(Reg_Acq_Mode, 0x20);
  img.Set(Reg_Sequence_Byte, 5);
  link_test::Send_Settings(img);
  EXPECT_EQ(Trailer_Of(Frame())[trailer::Status] & 0x04, 0x04);
}

TEST_F(Simulator, LogicTriggerReportsItsEdgeInOversampledBits) {
  Start();
  for (const uint8_t falling : {0, 0x10}) {
    Register_Image img = link_test::Oscillogram_Settings(falling ? 2 : 1, N, K);
    img.Set(Reg_Capture_En, 0x05);
    img.Set(Reg_Acq_Mode, 0x02 | falling);  // D1
    img.Set(Reg_Trig_Flags, 0x80);
    link_test::Send_Settings(img);
    const Packet f = Frame();
    const uint8_t* t = Trailer_Of(f);
    // Eighths of a sample over samples pre and pre + 1, earliest in bit 0: one edge in between.
    uint16_t w = static_cast<uint16_t>(t[trailer::Trig_Sample_After] << 8 | t[trailer::Trig_Sample_Before]);
    if (falling) w = static_cast<uint16_t>(~w);
    ASSERT_NE(w, 0);
    const int edge = __builtin_ctz(w);
    EXPECT_GE(edge, 1);
    EXPECT_LE(edge, 8);  // sample pre is before the edge, sample pre + 1 after it
    EXPECT_EQ(w, static_cast<uint16_t>(0xFFFF << edge)) << std::hex << w;
  }
}

TEST_F(Simulator, LogicChannelsInterleavedWithTheAnalogBytes) {
  Start();
  Register_Image img = link_test::Oscillogram_Settings(9, N, K);
  img.Set(Reg_Capture_En, 0x05);  // A1 and the D1/D2 group
  link_test::Send_Settings(img);
  const Packet f = Frame();
  ASSERT_EQ(f.body.size(), N + N / 4 + Trailer_Size);
  // After every fourth A1 byte a byte of D1, D2 bits for those four points, LSB first.
  std::vector<int> d1, d2;
  for (size_t i = 4; i < N + N / 4; i += 5)
    for (int b = 0; b < 8; b += 2) {
      d1.push_back((f.body[i] >> b) & 1);
      d2.push_back((f.body[i] >> (b + 1)) & 1);
    }
  ASSERT_EQ(d1.size(), N);
  // D1 runs at 8 kHz, D2 at 4 kHz: half periods of 125 and 250 samples of 500 ns.
  for (size_t run : Inner_Runs(d1)) EXPECT_EQ(run, 125u);
  for (size_t run : Inner_Runs(d2)) EXPECT_EQ(run, 250u);
  EXPECT_FALSE(Inner_Runs(d2).empty());
}

TEST_F(Simulator, FastDigitalCapturePacksEightSamplesAPoint) {
  Start();
  constexpr uint16_t n = N / 8;
  Register_Image img = link_test::Oscillogram_Settings(9, n, K);
  img.Set(Reg_Capture_En, 0x1D);  // A1, both groups, packed
  link_test::Send_Settings(img);
  const Packet f = Frame(n);
  ASSERT_EQ(f.body.size(), n + 4 * n + Trailer_Size);
  std::vector<int> d4;  // fourth byte of each point
  for (size_t p = 0; p < n; ++p)
    for (int j = 0; j < 8; ++j) d4.push_back((f.body[n + 4 * p + 3] >> j) & 1);
  for (size_t run : Inner_Runs(d4)) EXPECT_EQ(run, 8 * 1000u);  // 1 kHz, sampled every 62.5 ns
}

TEST_F(Simulator, GoodSettingsCutTheFrameInTransmissionAndAcknowledgeFirst) {
  Start();
  link_test::Send_Settings(link_test::Oscillogram_Settings(1, N, K));
  link_test::Read_Queued(300);  // the acknowledge and part of what follows
  Register_Image next = link_test::Oscillogram_Settings(2, N, K);
  link_test::Send_Settings(next);
  const std::vector<Packet> p = Packets(N, 60000);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0].Kind(), status::Kind_Ack);
  for (const Packet& q : p)
    if (!q.Is_Status()) {
      EXPECT_TRUE(q.crc_ok);
      EXPECT_EQ(Trailer_Of(q)[trailer::Sequence], 2);
    }
}

// An instrument whose acquisition hangs: it answers and acknowledges, but sends no data frame.
TEST_F(Simulator, NoFramesFaultKeepsTheHeartbeatAndTheAcknowledgesButSendsNoFrame) {
  link_test::Set_Option("KORVIX_SIM_FAULT", "noframes");
  Start();
  link_test::Send_Settings(link_test::Oscillogram_Settings(1, N, K));
  const std::vector<Packet> p = Packets(N, 200000);
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[0].Kind(), status::Kind_Ack);
  for (const Packet& q : p) EXPECT_TRUE(q.Is_Status() && q.crc_ok);
}

TEST_F(Simulator, FaultOptions) {
  struct Case {
    const char* fault;
    const char* corrupt;
    bool started, acked, heartbeat_ok;
  };
  const Case cases[] = {
      {"noack", nullptr, true, false, true},
      {"silent", nullptr, true, false, false},
      {"nostart", nullptr, false, true, true},
      {nullptr, "1", true, false, false},  // every packet after the start report damaged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault ? c.fault : c.corrupt);
    link_test::Set_Option("KORVIX_SIM_FAULT", c.fault);
    link_test::Set_Option("KORVIX_SIM_CORRUPT", c.corrupt);
    Open();
    link_test::Load_Image(Image());
    Register_Image img = link_test::Oscillogram_Settings(1, N, K);
    img.Set(Reg_Run_Control, 0);  // no frames: only status packets
    link_test::Send_Settings(img);
    const std::vector<Packet> p = Packets(N, 3000);
    const bool started = !p.empty() && p[0].Kind() == status::Kind_Started;
    EXPECT_EQ(started, c.started);
    bool acked = false, periodic_ok = false;
    for (size_t i = started ? 1 : 0; i < p.size(); ++i) {
      acked |= p[i].crc_ok && p[i].Is_Status() && p[i].Kind() == status::Kind_Ack;
      periodic_ok |= p[i].crc_ok && p[i].Is_Status() && p[i].Kind() == 1;
    }
    EXPECT_EQ(acked, c.acked);
    EXPECT_EQ(periodic_ok, c.heartbeat_ok);
    link_test::Reset_Driver();
  }
}

}  // namespace
