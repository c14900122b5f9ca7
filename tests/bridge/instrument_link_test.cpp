// The whole program's link code over the bridge, through the real libusb and libftdi1, to the
// simulated instrument behind a modelled chip: listing beside another FTDI adaptor, the FPGA
// image by bit-bang, the start report, settings and their acknowledge, ten seconds of frames at
// the link's pace, and the cable pulled while running and put back.
#include <gtest/gtest.h>

#include "acquisition/fpga_image.h"
#include "acquisition/link_helpers.h"
#include "ftdi_chip.h"
#include "main_window/link_fixture.h"
#include "uart_peers.h"

namespace {

using namespace std::chrono_literals;
using chip::Clock;

class Bridge_Link : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    link_test::Use_Library(KORVIX_BRIDGE);
  }
  void TearDown() override {
    Main_Window_Link::TearDown();
    bus.Unplug_All();
  }
  // Plugs a family chip with the simulated instrument behind it.
  int Plug_Instrument(bool high_speed = false) {
    instrument = std::make_shared<chip::Instrument_Peer>();
    return bus.Plug({.high_speed = high_speed, .peer = instrument});
  }
  // Runs worker cycles for `run`.
  static void Run_For(Clock::duration run) {
    const auto end = Clock::now() + run;
    while (Clock::now() < end) Scope_Thread_Execute();
  }

  chip::Bus& bus = chip::Bus::Shared();
  std::shared_ptr<chip::Instrument_Peer> instrument;
};

// Another FTDI adaptor, first on the bus, is asked for its product string and nothing else;
// the family's chip is opened, set to 3,000,000 baud and a 2 ms latency, loaded with exactly
// the program's image, starts (its kind-2 status) and acknowledges the first settings.
TEST_F(Bridge_Link, OpensOnlyTheFamilysChipLoadsItsImageAndGetsItsAcknowledge) {
  struct Variant {
    bool high_speed;
    uint16_t baud_value, baud_index;  // the divisor of 3,000,000 baud (the H type: its 120 MHz clock)
  };
  for (const Variant v : {Variant{false, 0x0000, 0x0000}, Variant{true, 0x0004, 0x0201}}) {
    SCOPED_TRACE(v.high_speed ? "high speed" : "full speed");
    const int other = bus.Plug({.product = "FT232R USB UART", .peer = nullptr});
    const int own = Plug_Instrument(v.high_speed);
    Connect();
    EXPECT_EQ(Device_Connected, 1) << "the start report (kind 2) came";
    EXPECT_EQ(Ack_Missing, 0u);
    EXPECT_EQ(Crc_Errors + Lost_Bytes, 0u);

    const std::span<const uint8_t> image = FPGA_Image_Bytes();
    const std::vector<uint8_t> decoded = instrument->Received_Image();
    EXPECT_EQ(decoded.size(), image.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), image.begin(), image.end()))
        << "the FPGA decodes exactly the image sent";

    const chip::Chip_Record mine = bus.Record(own);
    EXPECT_GE(mine.claims, 1);
    EXPECT_EQ(mine.latency_ms, 2);
    EXPECT_FALSE(mine.bit_bang);
    const auto& rq = mine.requests;
    EXPECT_TRUE(std::any_of(rq.begin(), rq.end(), [&](const chip::Control_Request& r) {
      return r.type == 0x40 && r.request == chip::Sio_Set_Baud && r.value == v.baud_value &&
             r.index == v.baud_index;
    })) << "the divisor of 3,000,000 baud";

    const chip::Chip_Record theirs = bus.Record(other);
    EXPECT_EQ(theirs.claims, 0);
    EXPECT_EQ(theirs.bytes_out, 0u);
    EXPECT_FALSE(theirs.bit_bang);
    for (const chip::Control_Request& r : theirs.requests)
      EXPECT_TRUE(r.type == 0x80 && r.request == 6 && r.value >> 8 == 3)
          << "only string descriptors may be read: request " << int{r.request};
    Usb_Close_Device();
    bus.Unplug_All();
    link_test::Reset_Link_State();
  }
}

// Frames for ten seconds at the link's pace: every byte the chip sent is read and parsed, none
// outside a good packet (no resynchronisation, no stale byte after the purges of the load).
TEST_F(Bridge_Link, FramesStreamAtTheLinksPaceForTenSeconds) {
  const int id = Plug_Instrument();
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good > 0; }));
  const uint32_t frames = Frames_Good, bytes = Bytes_Read;
  const uint64_t sent = bus.Record(id).bytes_in;
  const auto start = Clock::now();
  Run_For(10s);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double frames_per_second = (Frames_Good - frames) / seconds;
  EXPECT_GT(frames_per_second, 5) << "frames keep coming";
  EXPECT_GT((Bytes_Read - bytes) / seconds, 200000) << "at the link's pace (300000 bytes/s)";
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_EQ(Lost_Bytes, 0u) << "no byte outside a packet: the parser never resynchronised";
  EXPECT_EQ(Usb_Error, 0);
  // What the chip sent was read, but for what it sent since the last polls.
  const double sent_now = static_cast<double>(bus.Record(id).bytes_in - sent);
  EXPECT_LE(std::abs(sent_now - (Bytes_Read - bytes)), 0.1 * sent_now);
}

// The cable is pulled while frames come: transfers end, calls fail, the supervisor asks its
// code-1 question; the chip is back in when the user says Yes, and frames flow again.
TEST_F(Bridge_Link, CablePulledWhileRunningIsAskedAboutAndRecoveredWhenItIsBack) {
  const int id = Plug_Instrument();
  Connect();
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good > 0; }));
  bus.Unplug(id);
  // The worker reads what was queued; then the empty queue reports the error.
  ASSERT_TRUE(Run_Until([] {
    DWORD queued = 0;
    return Usb_FT_GetQueueStatus(Usb_Handle, &queued) != FT_OK;
  })) << "the link notices the unplug";

  ui.On_Box = [&](const fake::Box&) { Plug_Instrument(); };
  ui.Expect_Box("Warning", "Recover after USB connection lost.\r\nError code 1", ui::IDYES);
  Tick();
  ui.On_Box = nullptr;
  EXPECT_EQ(Usb_Status, 0) << "re-opened";
  Frames_Good = 0;
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Frames_Good > 0; }, 400))
      << "frames must flow again after the re-configuration";
  EXPECT_EQ(Usb_Error, 0);
}

}  // namespace
