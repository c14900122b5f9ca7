// The whole program's link code over the bridge, through the real libusb and libftdi1, to the
// simulated instrument behind a modelled chip: listing beside another FTDI adaptor, the link's
// configuration, the FPGA image and a generator program at the pace the chip takes them, frames
// under flow control on a busy machine, an overrun without it, the chip's error bits in the
// statistics, and the cable pulled or the USB failing while running, asked about and recovered.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "acquisition/fpga_image.h"
#include "acquisition/link_format.h"
#include "acquisition/link_helpers.h"
#include "platform/driver_lock.h"
#include "busy_cores.h"
#include "ftdi_chip.h"
#include "main_window/link_fixture.h"
#include "uart_peers.h"

namespace {

using namespace std::chrono_literals;
using chip::Chip_Type;
using chip::Clock;

// Long enough for any loaded machine: a wait that takes this long has hung.
constexpr Clock::duration Hang_Limit = 60s;
// The smallest packet on the wire: a status packet with its preamble and start byte.
constexpr uint64_t Status_Packet_Wire_Size = Preamble_Length + 1 + 1 + Status_Payload_Size + 2;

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
  // Plugs a family chip with the simulated instrument behind interface A.
  int Plug_Instrument(Chip_Type type = Chip_Type::FT232R, int port = 0) {
    instrument = std::make_shared<chip::Instrument_Peer>();
    return bus.Plug({.type = type, .port = port, .peer = instrument});
  }
  // Runs worker cycles until `done` holds; false when it did not within `limit`, which only
  // catches a hang.
  static bool Cycle_Until(const std::function<bool()>& done, Clock::duration limit = Hang_Limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      Scope_Thread_Execute();
    }
    return true;
  }
  static void Cycle_For(Clock::duration run) {
    const auto end = Clock::now() + run;
    while (Clock::now() < end) Scope_Thread_Execute();
  }
  // Connected and running: frames come.
  void Connect_And_Run() {
    Connect();
    f->SpeedButton_Run.User_Click();
    ASSERT_TRUE(Cycle_Until([] { return Frames_Good > 0; }));
  }
  // The supervisor's question comes with `text` and is answered Yes once `before_yes` ran;
  // then the instrument is configured again and frames flow. On a machine so busy that the
  // configuration's own waits run out, the supervisor asks about the failed configuration, and
  // Yes tries again, as a user would answer.
  void Expect_Recovery(const char* text, const std::function<void()>& before_yes) {
    ui.On_Box = [&](const fake::Box&) { before_yes(); };
    ui.Expect_Box("Warning", text, ui::IDYES);
    const size_t boxes = ui.boxes.size();
    for (int tick = 0; tick < 30 && ui.boxes.size() == boxes; ++tick) {
      Tick();
      Cycle_For(20ms);
    }
    ui.On_Box = nullptr;
    ASSERT_GT(ui.boxes.size(), boxes) << "no question came";
    EXPECT_EQ(Usb_Status, 0) << "re-opened";
    Frames_Good = 0;
    Await_Configuration([] { return Device_Connected == 1 && Frames_Good > 0; });
  }
  // Runs the worker until `done` holds after a re-configuration (the instrument's answer to the
  // supervisor's questions about a failed configuration is Yes, twice at most).
  void Await_Configuration(const std::function<bool()>& done) {
    for (int attempt = 1;; ++attempt) {
      ASSERT_TRUE(Cycle_Until([&] { return done() || Usb_Error == 1; }));
      if (done() || attempt == 3) break;
      ui.Expect_Box("Warning", "Recover after FPGA configuration failure.\r\nError code 2", ui::IDYES);
      Tick();
    }
    ASSERT_TRUE(done()) << "the instrument must run again after the re-configuration: connected "
                        << int(Device_Connected) << ", acked " << int(Settings_Acked) << ", usb error "
                        << int(Usb_Error) << ", image decoded " << instrument->Received_Image().size()
                        << ", bytes read " << Bytes_Read << ", status packets " << Status_Count;
    EXPECT_EQ(Usb_Error, 0);
  }

  chip::Bus& bus = chip::Bus::Shared();
  std::shared_ptr<chip::Instrument_Peer> instrument;
};

// --- opening and configuring ----------------------------------------------------------------

struct Chip_Case {
  const char* name;
  Chip_Type type;
  uint16_t baud_value, baud_index;  // the divisor of 3,000,000 baud (the H types: their 120 MHz clock)
};
std::ostream& operator<<(std::ostream& o, const Chip_Case& c) { return o << c.name; }

class Bridge_Link_Chips : public Bridge_Link, public testing::WithParamInterface<Chip_Case> {};

// Another FTDI adaptor, first on the bus, is asked for its product string and nothing else;
// the family's chip (on interface A of a two-interface chip) is opened, set to 3,000,000 baud
// 8N1 with RTS/CTS flow control (the instrument asserts CTS) and a 2 ms latency, loaded with
// exactly the program's image, starts (its kind-2 status) and acknowledges the first settings.
TEST_P(Bridge_Link_Chips, OpensOnlyTheFamilysChipConfiguresItsLinkAndLoadsItsImage) {
  const Chip_Case c = GetParam();
  const int other = bus.Plug({.product = "FT232R USB UART", .peer = nullptr});
  const int own = Plug_Instrument(c.type);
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
  EXPECT_EQ(mine.baud, 3000000u);
  EXPECT_EQ(mine.data_bits, 8);
  EXPECT_EQ(mine.parity, 0);
  EXPECT_EQ(mine.stop_bits, 0);
  EXPECT_EQ(mine.flow_control, chip::Flow_Rts_Cts);
  EXPECT_EQ(mine.rx_lost, 0u);
  const auto& rq = mine.requests;
  EXPECT_TRUE(std::any_of(rq.begin(), rq.end(), [&](const chip::Control_Request& r) {
    return r.type == 0x40 && r.request == chip::Sio_Set_Baud && r.value == c.baud_value && r.index == c.baud_index;
  })) << "the divisor of 3,000,000 baud";
  EXPECT_TRUE(std::any_of(rq.begin(), rq.end(), [](const chip::Control_Request& r) {
    return r.type == 0x40 && r.request == chip::Sio_Modem_Control && r.value == 0x0202;
  })) << "RTS set";
  if (c.type == Chip_Type::FT2232H) {
    const chip::Chip_Record b = bus.Record(own, 1);
    EXPECT_EQ(b.claims, 0);
    EXPECT_EQ(b.bytes_out + b.bytes_in, 0u);
    for (const chip::Control_Request& r : rq)
      EXPECT_FALSE(r.type == 0x40 && (r.index & 0xFF) == 2) << "a request for interface B: " << int{r.request};
  }

  const chip::Chip_Record theirs = bus.Record(other);
  EXPECT_EQ(theirs.claims, 0);
  EXPECT_EQ(theirs.bytes_out, 0u);
  EXPECT_FALSE(theirs.bit_bang);
  for (const chip::Control_Request& r : theirs.requests)
    EXPECT_TRUE(r.type == 0x80 && r.request == 6 && r.value >> 8 == 3)
        << "only string descriptors may be read: request " << int{r.request};
}

INSTANTIATE_TEST_SUITE_P(Bridge, Bridge_Link_Chips,
                         testing::Values(Chip_Case{"FullSpeed", Chip_Type::FT232R, 0x0000, 0x0000},
                                         Chip_Case{"HighSpeed", Chip_Type::FT232H, 0x0004, 0x0201},
                                         Chip_Case{"TwoInterfaces", Chip_Type::FT2232H, 0x0004, 0x0201}),
                         [](const auto& info) { return std::string(info.param.name); });

// The FPGA image and a generator program go out at the pace the chip takes them (its transmit
// buffer full, the writes wait), and the instrument decodes both exactly.
TEST_F(Bridge_Link, ImageAndGeneratorProgramAreDecodedExactlyAtTheChipsPace) {
  const int id = Plug_Instrument();
  Connect();
  const std::span<const uint8_t> image = FPGA_Image_Bytes();
  const std::vector<uint8_t> decoded = instrument->Received_Image();
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), image.begin(), image.end()));
  EXPECT_GT(bus.Record(id).out_waits, 0u) << "writes waited for room in the transmit buffer";

  {
    std::lock_guard lock(Snapshot_Mutex);
    for (size_t i = 0; i < AWG_Table.size(); ++i) AWG_Table[i] = static_cast<int32_t>((i * 7919) & 0xFFFF);
  }
  Send_AWG_Req = 1;
  ASSERT_TRUE(Cycle_Until([] { return Awg_Uploaded == 1 && Send_AWG_Req == 0 && Settings_Acked == 1; }));
  EXPECT_EQ(Ack_Missing, 0u);
  const std::vector<uint8_t> memory = instrument->Awg_Memory();
  ASSERT_EQ(memory.size(), 2 * AWG_Table.size());
  for (size_t i = 0; i < AWG_Table.size(); ++i) {
    ASSERT_EQ(memory[2 * i], AWG_Table[i] & 0xFF) << "word " << i;
    ASSERT_EQ(memory[2 * i + 1], (AWG_Table[i] >> 8) & 0xFF) << "word " << i;
  }
}

// Flow control is decided once the FPGA is configured: before, the instrument drives no pin
// and CTS reads what the board gives it. Whatever it read at the open, the link runs with
// RTS/CTS when the configured instrument asserts CTS, and without it (the instrument then never
// told to hold) when it does not.
struct Cts_Case {
  const char* name;
  bool unconfigured_cts;  // what CTS reads before the FPGA is configured
  bool configured_cts;    // and after
};
std::ostream& operator<<(std::ostream& o, const Cts_Case& c) { return o << c.name; }

class Bridge_Link_Cts : public Bridge_Link, public testing::WithParamInterface<Cts_Case> {};

TEST_P(Bridge_Link_Cts, FlowControlFollowsTheConfiguredInstrument) {
  const Cts_Case c = GetParam();
  if (!c.configured_cts) setenv("KORVIX_SIM_FAULT", "nocts", 1);  // read as it is made
  instrument = std::make_shared<chip::Instrument_Peer>();
  unsetenv("KORVIX_SIM_FAULT");
  instrument->Set_Unconfigured_Cts(c.unconfigured_cts);
  const int id = bus.Plug({.peer = instrument});
  Connect();
  ASSERT_EQ(Device_Connected, 1);
  ASSERT_TRUE(Cycle_Until([] { return Settings_Acked == 1 && Settings_Changed == 0; }));
  std::vector<uint8_t> modes;  // the flow-control requests, in order
  for (const chip::Control_Request& r : bus.Record(id).requests)
    if (r.type == 0x40 && r.request == chip::Sio_Set_Flow_Control) modes.push_back(static_cast<uint8_t>(r.index >> 8));
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), c.unconfigured_cts ? chip::Flow_Rts_Cts : 0) << "at the open";
  EXPECT_EQ(modes.back(), c.configured_cts ? chip::Flow_Rts_Cts : 0) << "once configured";
  EXPECT_EQ(Usb_Flow_Control, c.configured_cts);
  EXPECT_EQ(instrument->Holds_On_Cts(), c.configured_cts) << "told to hold only under flow control";
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, Bridge_Link_Cts,
    testing::Values(Cts_Case{"PulledUpUntilConfigured", false, true}, Cts_Case{"AssertedThroughout", true, true},
                    Cts_Case{"AssertedUntilConfigured", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The instrument drops its CTS: the chip's transmitter holds what the program writes, so the
// settings packet is not acknowledged (and counted so); with CTS back the next one is.
TEST_F(Bridge_Link, TheChipsTransmitterHoldsWhileTheInstrumentDropsCts) {
  Plug_Instrument();
  Connect();
  ASSERT_EQ(Usb_Flow_Control, 1);
  const uint32_t missing = Ack_Missing;
  instrument->Drop_Cts(true);
  const uint32_t sent = Settings_Sent;
  Settings_Changed = 1;
  ASSERT_TRUE(Cycle_Until([&] { return Settings_Sent > sent; }));
  EXPECT_EQ(Ack_Missing, missing + 1) << "held by the chip, the packet never reached the instrument";

  instrument->Drop_Cts(false);
  const uint32_t ended = Settings_Requests_Ended;
  Settings_Changed = 1;
  ASSERT_TRUE(Cycle_Until([&] { return Settings_Requests_Ended != ended; }));
  EXPECT_EQ(Settings_Requests_Acked, Settings_Requests_Ended) << "acknowledged with CTS back";
  EXPECT_EQ(Ack_Missing, missing + 1);
}

// --- streaming --------------------------------------------------------------------------------

// A minute of frames on the small-buffered chip under flow control while every core runs a busy
// loop: however late the program reads, the chip holds the instrument back (it drops RTS, and
// the instrument holds after the few characters it may still send), so no byte is lost and
// every packet checks.
TEST_F(Bridge_Link, FramesUnderFlowControlLoseNothingOnABusyMachine) {
  const int id = Plug_Instrument();
  Connect_And_Run();
  const uint32_t frames = Frames_Good;
  {
    chip::Busy_Cores busy;
    Cycle_For(60s);
  }
  const chip::Chip_Record r = bus.Record(id);
  EXPECT_EQ(r.flow_control, chip::Flow_Rts_Cts);
  EXPECT_TRUE(instrument->Holds_On_Cts()) << "the settings let the instrument hold";
  EXPECT_GT(r.rts_drops, 0u) << "flow control engaged";
  EXPECT_EQ(r.ignored_rts, 0u) << "and the instrument held each time";
  EXPECT_EQ(r.rx_lost, 0u);
  EXPECT_EQ(Overrun_Errors, 0u);
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_EQ(Lost_Bytes, 0u) << "no byte outside a packet";
  EXPECT_EQ(Usb_Error, 0);
  EXPECT_GE(Frames_Good, frames + 10) << "frames kept coming";
}

// Without flow control (the INI forbids it), on the small-buffered chip, a reader held up a
// little longer than the chip's buffer lasts (1.2 ms, about 100 bytes over), again and again,
// loses bytes. What the program counts is what the chip lost: each overrun once, however many
// packets it lasted, and the bytes the damaged packets lacked, within one packet's worth (the
// smallest the instrument sends): a loss that takes a packet's start with it cannot be sized,
// and each is less than that here. Frames go on. A machine so busy that it holds the reader off
// beyond the transfers in flight by itself loses whole packets, which nothing can count: such a
// round is run again.
TEST_F(Bridge_Link, LossesWithoutFlowControlAreCountedAsTheChipCountsThem) {
  constexpr int Starves = 12, Rounds = 5;
  constexpr uint64_t Most_Per_Starve = 250;  // 1.2 ms of the line less the chip's buffer, and then some
  FLOW_CTRL_OFF = 1;
  const int id = Plug_Instrument();
  Connect_And_Run();
  EXPECT_EQ(bus.Record(id).flow_control, 0);
  EXPECT_FALSE(instrument->Holds_On_Cts());
  for (int round = 1; round <= Rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Tick();  // the counters start from 0
    const chip::Chip_Record before = bus.Record(id);
    auto next_hold = Clock::now();
    ASSERT_TRUE(Cycle_Until([&] {
      const uint64_t events = bus.Record(id).overruns - before.overruns;
      if (Clock::now() >= next_hold && events < Starves) {
        bus.Starve_In(id, 1200us);
        next_hold = Clock::now() + 50ms;
      }
      return events >= Starves && Clock::now() >= next_hold;
    }));
    // The damaged packets are behind good ones now: all counted.
    const uint32_t frames = Frames_Good;
    ASSERT_TRUE(Cycle_Until([&] { return Frames_Good >= frames + 2; }));
    const chip::Chip_Record r = bus.Record(id);
    const uint64_t events = r.overruns - before.overruns, lost = r.rx_lost - before.rx_lost;
    if (lost > events * Most_Per_Starve) continue;
    EXPECT_EQ(Overrun_Errors, events) << "each overrun once";
    EXPECT_GE(Packets_Lost, events) << "each overrun damaged a packet at least";
    EXPECT_LE(Missing_Bytes, lost) << "no byte counted missing that came";
    EXPECT_LE(lost - Missing_Bytes, Status_Packet_Wire_Size)
        << "lost at the chip " << lost << ", counted missing " << Missing_Bytes << ", packets lost "
        << Packets_Lost;
    const uint32_t overruns = Overrun_Errors, missing = Missing_Bytes, packets = Packets_Lost;
    Tick();
    EXPECT_EQ(Stat_Overrun_Errors, static_cast<int32_t>(overruns));
    EXPECT_EQ(Stat_Missing_Bps, static_cast<int32_t>(missing));
    EXPECT_EQ(Stat_Packets_Lost, static_cast<int32_t>(packets));
    return;
  }
  GTEST_SKIP() << "in every round the machine held the reader off beyond the transfers in flight";
}

// A framing error and a break on the line reach the link's statistics.
TEST_F(Bridge_Link, LineErrorsReachTheStatistics) {
  const int id = Plug_Instrument(Chip_Type::FT232H);
  Connect();
  bus.Line_Error(id, chip::Line_Framing | chip::Line_Break);
  ASSERT_TRUE(Cycle_Until([] { return Framing_Errors > 0 && Line_Breaks > 0; }));
  Tick();
  EXPECT_EQ(Stat_Framing_Errors, 1);
  EXPECT_EQ(Stat_Line_Breaks, 1);
  EXPECT_EQ(Stat_Overrun_Errors, 0);
}

// --- faults -----------------------------------------------------------------------------------

// The cable is pulled while frames come: transfers end, calls fail, the supervisor asks its
// code-1 question; the chip is back in the same port when the user says Yes, and frames flow.
TEST_F(Bridge_Link, CablePulledWhileRunningIsAskedAboutAndRecoveredWhenItIsBack) {
  const int id = Plug_Instrument(Chip_Type::FT232H);
  Connect_And_Run();
  const std::string path = bus.Sys_Path(id);
  const int port = bus.Port(id);
  bus.Unplug(id);
  // The worker reads what was queued; then the empty queue reports the error.
  ASSERT_TRUE(Cycle_Until([] {
    DWORD queued = 0;
    return Usb_FT_GetQueueStatus(Usb_Handle, &queued) != FT_OK;
  })) << "the link notices the unplug";
  int back = 0;
  Expect_Recovery("Recover after USB connection lost.\r\nError code 1",
                  [&] { back = Plug_Instrument(Chip_Type::FT232H, port); });
  EXPECT_EQ(bus.Sys_Path(back), path) << "put back in the same port";
}

struct Fault_Case {
  const char* name;
  chip::Usb_Faults faults;
  bool link_reports_loss;  // else the instrument only falls silent
  const char* question;
};
std::ostream& operator<<(std::ostream& o, const Fault_Case& c) { return o << c.name; }

class Bridge_Link_Faults : public Bridge_Link, public testing::WithParamInterface<Fault_Case> {};

// USB faults that last while frames come: the supervisor asks as for an unplug (code 1 when the
// link reports the device lost, code 3 when it only falls silent) and, the fault cleared when
// the user says Yes, the program recovers.
TEST_P(Bridge_Link_Faults, AreAskedAboutAndRecoveredFromOnceCleared) {
  const int id = Plug_Instrument(Chip_Type::FT232H);
  Connect_And_Run();
  bus.Inject(id, GetParam().faults);
  if (GetParam().link_reports_loss) {
    ASSERT_TRUE(Cycle_Until([] {
      DWORD queued = 0;
      return Usb_FT_GetQueueStatus(Usb_Handle, &queued) != FT_OK;
    })) << "the link gives the device up";
  }
  Expect_Recovery(GetParam().question, [&] { bus.Clear_Faults(id); });
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, Bridge_Link_Faults,
    testing::Values(Fault_Case{"StallsAgain", {.stall_in = true, .stall_again = true}, true,
                               "Recover after USB connection lost.\r\nError code 1"},
                    Fault_Case{"ReadsFail", {.failed_reads = -1}, true,
                               "Recover after USB connection lost.\r\nError code 1"},
                    Fault_Case{"InEndpointSilent", {.mute_in = true}, false,
                               "Recover after Power failure.\r\nError code 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Control calls that fail: the FPGA's configuration cannot switch the chip to bit-bang, so the
// supervisor asks about the failed configuration; with the chip answering again the program
// recovers.
TEST_F(Bridge_Link, FailedControlCallsFailTheConfigurationWhichIsRecovered) {
  const int id = Plug_Instrument(Chip_Type::FT232H);
  Open();
  bus.Inject(id, {.failed_controls = -1});
  ASSERT_TRUE(Cycle_Until([] { return Usb_Error == 1; })) << "the configuration failed";
  EXPECT_EQ(Device_Connected, 0);
  ui.On_Box = [&](const fake::Box&) { bus.Clear_Faults(id); };
  ui.Expect_Box("Warning", "Recover after FPGA configuration failure.\r\nError code 2", ui::IDYES);
  Tick();
  ui.On_Box = nullptr;
  EXPECT_EQ(Usb_Status, 0);
  Await_Configuration([] { return Device_Connected == 1 && Settings_Acked == 1; });
}

}  // namespace
