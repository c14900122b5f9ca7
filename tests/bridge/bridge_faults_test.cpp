// The bridge alone against the modelled chip, each test measured on what the chip actually sent:
// control calls and writes beside the stream, purges racing it, a program that stops reading,
// a transmitter held by CTS, the chip's status bits, an unplug, and failed reads, stalls and a
// starved endpoint, which the reader outlives or, when they never end, reports.
#include <atomic>

#include "acquisition/fpga_image.h"
#include "bridge_fixture.h"

namespace bridge_test {
namespace {

using Faults = Bridge_Chip;
using chip::Chip_Type;

// Control calls and writes from another thread while transfers are always in flight: the
// stream still arrives whole and in order, and every byte written reaches the chip's peer.
TEST_F(Faults, ControlCallsAndWritesBesideTheStreamLoseNoByte) {
  auto source = std::make_shared<chip::Byte_Source>(300000);
  const int id = Plug_And_Open(source);
  source->Start();
  std::atomic<bool> done{false};
  std::atomic<uint64_t> written{0};
  std::thread caller([&] {
    std::vector<uint8_t> bytes(100, 0x55);
    while (!done) {
      DWORD n = 0;
      ULONG modem = 0;
      EXPECT_EQ(Usb_FT_SetLatencyTimer(Usb_Handle, 2), FT_OK);
      EXPECT_EQ(Usb_FT_GetModemStatus(Usb_Handle, &modem), FT_OK);
      EXPECT_EQ(Usb_FT_Write(Usb_Handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n), FT_OK);
      written += n;
      std::this_thread::sleep_for(1ms);
    }
  });
  std::vector<uint8_t> received;
  const bool enough = Wait_Until([&] {
    Read_Into(received);
    return received.size() >= 100000;
  });
  done = true;
  caller.join();
  ASSERT_TRUE(enough);
  EXPECT_EQ(First_Out_Of_Order(received, 0), received.size()) << "every byte once and in order";
  EXPECT_EQ(bus.Record(id).rx_lost, 0u);
  EXPECT_GT(written.load(), 0u);
  EXPECT_TRUE(Wait_Until([&] { return source->Received() == written.load(); }))
      << "written " << written.load() << ", arrived " << source->Received();
}

// The program's way back from bit-bang, at once after the last write: the echo of the pins,
// wherever it was (chip, transfer in flight, queue), is gone, and nothing else comes.
TEST_F(Faults, PurgeLeavesNoStaleByteWithNoWait) {
  const int id = Plug_And_Open(nullptr);
  std::vector<uint8_t> pins(65536, Pin_Reset);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Usb_FT_SetBitMode(Usb_Handle, Bit_Bang_Mask, FT_BITMODE_ASYNC_BITBANG), FT_OK);
    link_test::Write_Bytes(pins);
    ASSERT_EQ(Usb_FT_SetBitMode(Usb_Handle, Bit_Bang_Mask, FT_BITMODE_RESET), FT_OK);
    Usb_FT_StopInTask(Usb_Handle);
    ASSERT_EQ(Usb_FT_Purge(Usb_Handle, FT_PURGE_RX), FT_OK);
    Usb_FT_RestartInTask(Usb_Handle);
    // Long enough for every transfer to come back and the chip to send more packets.
    const uint64_t packets = bus.Record(id).in_packets;
    ASSERT_TRUE(Wait_Until([&] { return bus.Record(id).in_packets >= packets + 40; }));
    EXPECT_EQ(Queued(), 0u);
  }
}

// A purge while the stream runs: no byte the source sent before the purge comes after it. The
// source marks its bytes with the round (high bit) before each purge; after it, every byte is
// of the new round and they follow each other.
TEST_F(Faults, PurgeRacingTheStreamLetsNoOldByteThrough) {
  // The chip may still ask the source for bytes after the test's body: the mark outlives it.
  auto round_mark = std::make_shared<std::atomic<uint8_t>>(0);
  auto source = std::make_shared<chip::Byte_Source>(300000, UINT64_MAX, true, [round_mark](uint64_t n) {
    return static_cast<uint8_t>(*round_mark << 7 | n % 127);
  });
  Plug_And_Open(source);
  source->Start();
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    *round_mark = round & 1;
    ASSERT_EQ(Usb_FT_Purge(Usb_Handle, FT_PURGE_RX), FT_OK);
    std::vector<uint8_t> received;
    ASSERT_TRUE(Wait_Until([&] {
      Read_Into(received);
      return received.size() >= 500;
    }));
    for (size_t i = 0; i < received.size(); ++i) {
      ASSERT_EQ(received[i] >> 7, round & 1) << "byte " << i << " was sent before the purge";
      if (i > 0) ASSERT_EQ(received[i] & 0x7F, ((received[i - 1] & 0x7F) + 1) % 127) << "byte " << i;
    }
  }
}

// A program that does not read: the bridge fills its queue to the limit, stops taking more, the
// chip drops RTS and the source waits. Read at last, every byte comes, once and in order: none
// was dropped at the full queue.
TEST_F(Faults, AProgramThatStopsReadingLosesNothingUnderFlowControl) {
  constexpr size_t Queue_Limit = 1 << 20;  // the bridge's (bridge/README.md)
  constexpr size_t Transfer = 4096;        // its largest transfer
  auto source = std::make_shared<chip::Byte_Source>();  // as fast as the wire goes
  const int id = Plug_And_Open(source, Chip_Type::FT232H);
  ASSERT_EQ(Usb_FT_SetBaudRate(Usb_Handle, 12000000), FT_OK);  // quicker to fill
  ASSERT_EQ(bus.Record(id).flow_control, chip::Flow_Rts_Cts);
  source->Start();
  ASSERT_TRUE(Wait_Until([&] { return Queued() + Transfer > Queue_Limit && bus.Record(id).rts_drops > 0; }))
      << "the bridge's queue fills to its limit and the chip holds the source back";
  EXPECT_LE(Queued(), Queue_Limit);
  source->Hold(true);
  // Read at last: every byte the source sent leaves the chip, and every transfer that brought
  // one comes back (the chip's packets after them went into transfers started later).
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return bus.Record(id).bytes_in == source->Taken();
  }));
  const uint64_t packets = bus.Record(id).in_packets;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return bus.Record(id).in_packets >= packets + 200;
  }));
  Read_Into(received);
  EXPECT_EQ(received.size(), source->Taken()) << "every byte the source sent";
  EXPECT_EQ(First_Out_Of_Order(received, 0), received.size());
  EXPECT_EQ(bus.Record(id).rx_lost, 0u);
}

// The transfers in flight are the cushion for a reader that is late, and they do not shrink
// when the link was idle: without flow control, the reader held off for 30 ms just after an
// idle second loses nothing. Counted in the chip: held off until the chip's buffer overruns,
// the transfers took at least a tenth of a second of the link (bridge/README.md).
TEST_F(Faults, TransfersInFlightHoldATenthOfASecondEvenAfterIdle) {
  constexpr uint64_t Tenth_Of_A_Second = 30000;  // at 3,000,000 baud, ten bits a byte
  auto source = std::make_shared<chip::Byte_Source>(0, UINT64_MAX, false);
  const int id = Plug_And_Open(source);
  ASSERT_EQ(Usb_FT_SetFlowControl(Usb_Handle, FT_FLOW_NONE, 0x13, 0x17), FT_OK);
  std::this_thread::sleep_for(1s);  // idle: the chip's status packets alone
  source->Start();
  bus.Hold_Reader(id, 30ms);
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return received.size() >= 2 * Tenth_Of_A_Second;
  }));
  EXPECT_EQ(bus.Record(id).rx_lost, 0u) << "the reader held off 30 ms after an idle second";
  EXPECT_EQ(First_Out_Of_Order(received, 0), received.size());

  // Again, with the reader held off until the chip loses a byte. After the idle second (every
  // transfer ended by a status packet and started again), a long latency timer keeps the chip
  // from ending more with status packets before the stream comes, so all are waiting.
  source->Hold(true);
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    const chip::Chip_Record r = bus.Record(id);
    return r.bytes_in + r.rx_lost == source->Taken() && Queued() == 0;
  }));
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(Usb_FT_SetLatencyTimer(Usb_Handle, 255), FT_OK);
  std::this_thread::sleep_for(50ms);  // the last ones started again
  const chip::Chip_Record before = bus.Record(id);
  bus.Hold_Reader(id, Hang_Limit);
  source->Hold(false);
  ASSERT_TRUE(Wait_Until([&] { return bus.Record(id).rx_lost > before.rx_lost; }));
  const uint64_t held = bus.Record(id).bytes_in - before.bytes_in;
  bus.Hold_Reader(id, 0s);
  source->Hold(true);
  EXPECT_GE(held, Tenth_Of_A_Second) << "what the transfers in flight took while the reader was away";
}

// The peer drops CTS: the chip's transmitter waits, a write takes what the transmit buffer
// holds and returns at its time-out with the count; with CTS back the rest goes through.
TEST_F(Faults, TransmitterWaitsWhileCtsIsLow) {
  auto source = std::make_shared<chip::Byte_Source>();
  const int id = Plug_And_Open(source);
  ASSERT_EQ(bus.Record(id).flow_control, chip::Flow_Rts_Cts);
  source->Set_Clear_To_Send(false);
  std::vector<uint8_t> bytes(1000, 0xA5);
  DWORD written = 0;
  ASSERT_EQ(Usb_FT_Write(Usb_Handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
  EXPECT_LE(written, 128u) << "no more than the transmit buffer holds";
  EXPECT_EQ(source->Received(), 0u) << "nothing went on the wire";
  ULONG modem = FT_MODEM_STATUS_CTS;
  ASSERT_TRUE(Wait_Until([&] {
    return Usb_FT_GetModemStatus(Usb_Handle, &modem) == FT_OK && !(modem & FT_MODEM_STATUS_CTS);
  })) << "the modem status shows CTS low";

  source->Set_Clear_To_Send(true);
  DWORD rest = 0;
  const auto left = static_cast<DWORD>(bytes.size() - written);
  ASSERT_EQ(Usb_FT_Write(Usb_Handle, bytes.data() + written, left, &rest), FT_OK);
  EXPECT_EQ(written + rest, bytes.size());
  EXPECT_TRUE(Wait_Until([&] { return source->Received() == bytes.size(); }));
}

// The line-status bits of the chip's packets reach the driver's modem status, and a call takes
// them: the overrun after bytes were lost to a full buffer (no flow control, the host taking
// nothing for 5 ms), framing and break when the line had them. The bytes that came, and those
// the chip lost, are every byte the source sent.
TEST_F(Faults, StatusBitsReachTheModemStatus) {
  auto source = std::make_shared<chip::Byte_Source>(300000, UINT64_MAX, false);
  const int id = Plug_And_Open(source);
  ASSERT_EQ(Usb_FT_SetFlowControl(Usb_Handle, FT_FLOW_NONE, 0x13, 0x17), FT_OK);
  source->Start();
  const auto line_status = [] {
    ULONG status = 0;
    EXPECT_EQ(Usb_FT_GetModemStatus(Usb_Handle, &status), FT_OK);
    return status >> 8;
  };
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return received.size() > 3000;
  }));
  bus.Starve_In(id, 5ms);  // 1500 bytes arrive meanwhile
  ULONG seen = 0;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    seen |= line_status();
    return (seen & 0x02) != 0;
  })) << "the overrun bit";

  source->Hold(true);
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return received.size() + bus.Record(id).rx_lost == source->Taken();
  })) << "received " << received.size() << ", lost " << bus.Record(id).rx_lost << ", sent " << source->Taken();
  EXPECT_GT(bus.Record(id).overruns, 0u);
  EXPECT_LT(First_Out_Of_Order(received, 0), received.size()) << "the lost bytes are missing";
  line_status();
  EXPECT_EQ(line_status(), 0u) << "a call takes the bits";

  bus.Line_Error(id, chip::Line_Framing | chip::Line_Break);
  seen = 0;
  ASSERT_TRUE(Wait_Until([&] {
    seen |= line_status();
    return (seen & 0x18) == 0x18;
  }));
  EXPECT_EQ(line_status(), 0u);
}

// The chip repeats a line error in every packet until the next character: the driver reports it
// once, however many packets repeated it.
TEST_F(Faults, ALineErrorRepeatedUntilTheNextCharacterIsReportedOnce) {
  auto source = std::make_shared<chip::Byte_Source>(0, 1000);
  const int id = Plug_And_Open(source);
  source->Start();
  ASSERT_TRUE(Wait_Until([] { return Queued() == 1000; }));
  Read_Queued();
  const auto line_status = [] {
    ULONG status = 0;
    EXPECT_EQ(Usb_FT_GetModemStatus(Usb_Handle, &status), FT_OK);
    return status >> 8;
  };
  line_status();
  bus.Line_Error(id, chip::Line_Framing);
  int reports = 0;
  const auto look = [&] {
    const ULONG now = line_status();
    EXPECT_EQ(now & ~0x08ul, 0u);
    reports += (now & 0x08) != 0;
  };
  ASSERT_TRUE(Wait_Until([&] {
    look();
    return reports > 0;
  }));
  // Many packets later (the transfers that carried them all back), the idle line's status
  // packets having repeated the error all along, it was reported once.
  const uint64_t packets = bus.Record(id).in_packets;
  ASSERT_TRUE(Wait_Until([&] {
    look();
    return bus.Record(id).in_packets >= packets + 200;
  }));
  look();
  EXPECT_GE(bus.Record(id).error_packets, 100u) << "the chip repeated it";
  EXPECT_EQ(reports, 1);
}

// The cable is pulled with bytes in the queue: they are still read, and the error shows once
// the queue is empty.
TEST_F(Faults, QueuedBytesAreReadableAfterAnUnplug) {
  constexpr uint64_t total = 5000;
  auto source = std::make_shared<chip::Byte_Source>(0, total);
  const int id = Plug_And_Open(source);
  source->Start();
  ASSERT_TRUE(Wait_Until([] { return Queued() == total; }));
  bus.Unplug(id);
  ASSERT_TRUE(Wait_Until([&] { return bus.Record(id).urbs_held == 0; }))
      << "the bridge's transfers came back with the device gone";

  FT_STATUS status = FT_OK;
  EXPECT_EQ(Queued(&status), total);
  EXPECT_EQ(status, FT_OK);
  std::vector<uint8_t> bytes(total);
  DWORD got = 0;
  EXPECT_EQ(Usb_FT_Read(Usb_Handle, bytes.data(), total, &got), FT_OK);
  ASSERT_EQ(got, total);
  EXPECT_EQ(First_Out_Of_Order(bytes, 0), bytes.size());
  ASSERT_TRUE(Wait_Until([&] {
    Queued(&status);
    return status != FT_OK;
  })) << "an empty queue of a chip that has gone reports the error";
}

struct Usb_Fault_Case {
  const char* name;
  chip::Usb_Faults faults;
};
std::ostream& operator<<(std::ostream& o, const Usb_Fault_Case& c) { return o << c.name; }

// Faults that end: a stall the host clears, reads failing on the bus, babble. The reader goes
// on after them: bytes keep coming, in order, none lost (the chip holds the source back
// meanwhile), and the queue never reports an error.
class Faults_That_End : public Faults, public testing::WithParamInterface<Usb_Fault_Case> {};

TEST_P(Faults_That_End, TheReaderOutlivesThem) {
  auto source = std::make_shared<chip::Byte_Source>(30000);
  const int id = Plug_And_Open(source);
  source->Start();
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return received.size() > 1000;
  }));
  bus.Inject(id, GetParam().faults);
  const size_t before = received.size();
  ASSERT_TRUE(Wait_Until([&] {
    FT_STATUS status = FT_OK;
    Queued(&status);
    EXPECT_EQ(status, FT_OK);
    Read_Into(received);
    return received.size() > before + 6000;
  })) << "bytes must go on coming";
  EXPECT_GT(bus.Record(id).failed_transfers, 0u) << "the fault struck";
  EXPECT_EQ(First_Out_Of_Order(received, 0), received.size());
  EXPECT_EQ(bus.Record(id).rx_lost, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, Faults_That_End,
    testing::Values(Usb_Fault_Case{"Stall", {.stall_in = true}},
                    Usb_Fault_Case{"BusErrors", {.failed_reads = 20}},
                    Usb_Fault_Case{"Babble", {.failed_reads = 20, .read_error = 75}}),  // EOVERFLOW
    [](const auto& info) { return std::string(info.param.name); });

// Faults that do not end: a chip that stalls again at once, reads that fail for ever. The
// bridge gives up after its hundred tries, and the queue, once read empty, says the device
// is lost.
class Faults_That_Last : public Faults, public testing::WithParamInterface<Usb_Fault_Case> {};

TEST_P(Faults_That_Last, TheLinkReportsTheDeviceLost) {
  auto source = std::make_shared<chip::Byte_Source>(30000);
  const int id = Plug_And_Open(source);
  source->Start();
  ASSERT_TRUE(Wait_Until([] { return Queued() > 100; }));
  bus.Inject(id, GetParam().faults);
  ASSERT_TRUE(Wait_Until([] {
    FT_STATUS status = FT_OK;
    if (Queued(&status) > 0) Read_Queued();  // what came before is read first
    return status != FT_OK;
  }));
  EXPECT_GE(bus.Record(id).failed_transfers, 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, Faults_That_Last,
    testing::Values(Usb_Fault_Case{"StallsAgain", {.stall_in = true, .stall_again = true}},
                    Usb_Fault_Case{"ReadsFail", {.failed_reads = -1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bridge_test
