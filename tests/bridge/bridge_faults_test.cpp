// The bridge's own faults, each against the modelled chip: two callers in the libftdi1 context
// at once, stale bytes after a purge, bytes held back in bursts, and what an unplug or one
// failed read does to the receive queue.
#include <algorithm>

#include "acquisition/fpga_image.h"
#include "bridge_fixture.h"

namespace bridge_test {
namespace {

using Faults = Bridge_Chip;

// Every control call and every write waits until the reader's transfer is over: the chip never
// sees a request or a write while a read is in flight.
TEST_F(Faults, OneCallerInTheContextAtATime) {
  auto source = std::make_shared<chip::Byte_Source>(300000);
  const int id = Plug_And_Open(source);
  source->Start();
  const uint8_t pins[64] = {Pin_Reset};
  for (int i = 0; i < 20; ++i) {
    DWORD written = 0;
    ASSERT_EQ(Usb_FT_SetBitMode(Usb_Handle, Bit_Bang_Mask, FT_BITMODE_ASYNC_BITBANG), FT_OK);
    ASSERT_EQ(Usb_FT_Write(Usb_Handle, const_cast<uint8_t*>(pins), sizeof pins, &written), FT_OK);
    ASSERT_EQ(Usb_FT_SetBitMode(Usb_Handle, Bit_Bang_Mask, FT_BITMODE_RESET), FT_OK);
    ASSERT_EQ(Usb_FT_Purge(Usb_Handle, FT_PURGE_RX), FT_OK);
    ASSERT_EQ(Usb_FT_SetLatencyTimer(Usb_Handle, 2), FT_OK);
    std::this_thread::sleep_for(3ms);
  }
  const chip::Chip_Record r = bus.Record(id);
  EXPECT_GT(r.bytes_in, 0u) << "the reader read meanwhile";
  EXPECT_EQ(r.calls_during_read, 0);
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
    // Long enough for the reader to finish any transfer and the chip to send more packets.
    const uint64_t packets = bus.Record(id).in_packets;
    ASSERT_TRUE(Wait_Until([&] { return bus.Record(id).in_packets >= packets + 10; }));
    EXPECT_EQ(Queued(), 0u);
  }
}

// Bytes reach the queue soon after the chip sent them, at a slow, a middling and the link's
// full rate. Each byte's delay runs from the chip's IN packet that carried it to the moment a
// 1 ms poll of the queue saw it; the bound allows for a loaded machine, the faults it catches
// hold bytes back for a whole 16 KB read (0.5 s at 30 KB/s, 16 s at 1 KB/s, 55 ms at 300 KB/s).
TEST_F(Faults, BytesReachTheQueueWithin10MsAtAnyRate) {
  struct Rate {
    double bytes_per_second;
    Clock::duration run;
  };
  for (const Rate rate : {Rate{1000, 2s}, Rate{30000, 1s}, Rate{300000, 1s}}) {
    SCOPED_TRACE(testing::Message() << rate.bytes_per_second << " B/s");
    auto source = std::make_shared<chip::Byte_Source>(rate.bytes_per_second);
    const int id = Plug_And_Open(source);
    source->Start();
    std::vector<std::pair<Clock::time_point, uint64_t>> seen;  // when, bytes received by then
    std::vector<uint8_t> received;
    const auto end = Clock::now() + rate.run;
    while (Clock::now() < end) {
      if (Queued() > 0) {
        const Clock::time_point now = Clock::now();
        const std::vector<uint8_t> bytes = Read_Queued();
        received.insert(received.end(), bytes.begin(), bytes.end());
        seen.emplace_back(now, received.size());
      }
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(received.size(), rate.bytes_per_second * 0.5 * std::chrono::duration<double>(rate.run).count())
        << "bytes must come as the chip sends them";
    for (size_t i = 0; i < received.size(); ++i)
      ASSERT_EQ(received[i], chip::Pattern_Byte(i)) << "byte " << i;

    // Per byte: when the chip sent it, when the poll saw it.
    const std::vector<chip::Sent_Mark> marks = bus.Record(id).bytes_in ? bus.Sent_Marks(id) : decltype(bus.Sent_Marks(id)){};
    std::vector<double> delays_ms;
    uint64_t from = 0;
    size_t m = 0;
    for (const auto& [when, upto] : seen) {
      for (uint64_t b = from; b < upto; ++b) {
        while (m < marks.size() && marks[m].bytes_in <= b) ++m;
        ASSERT_LT(m, marks.size());
        delays_ms.push_back(std::chrono::duration<double, std::milli>(when - marks[m].when).count());
      }
      from = upto;
    }
    std::sort(delays_ms.begin(), delays_ms.end());
    const double median = delays_ms[delays_ms.size() / 2], p90 = delays_ms[delays_ms.size() * 9 / 10];
    EXPECT_LE(median, 10.0);
    EXPECT_LE(p90, 25.0);
    Usb_Close_Device();
    bus.Unplug(id);
  }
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
  DWORD written = 0;
  const uint8_t byte = 0;
  ASSERT_TRUE(Wait_Until([&] {
    return Usb_FT_Write(Usb_Handle, const_cast<uint8_t*>(&byte), 1, &written) != FT_OK;
  })) << "the chip has gone";
  std::this_thread::sleep_for(100ms);  // the reader's next transfer fails meanwhile

  FT_STATUS status = FT_OK;
  EXPECT_EQ(Queued(&status), total);
  EXPECT_EQ(status, FT_OK);
  std::vector<uint8_t> bytes(total);
  DWORD got = 0;
  EXPECT_EQ(Usb_FT_Read(Usb_Handle, bytes.data(), total, &got), FT_OK);
  ASSERT_EQ(got, total);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], chip::Pattern_Byte(i));
  ASSERT_TRUE(Wait_Until([&] {
    Queued(&status);
    return status != FT_OK;
  })) << "an empty queue of a chip that has gone reports the error";
}

// One read that fails (here the chip holds a transfer back until its time-out) does not stop
// the reader: bytes go on coming, none lost.
TEST_F(Faults, ReaderOutlivesAFailedRead) {
  auto source = std::make_shared<chip::Byte_Source>(30000);
  const int id = Plug_And_Open(source);
  source->Start();
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    const auto bytes = Read_Queued();
    received.insert(received.end(), bytes.begin(), bytes.end());
    return received.size() > 1000;
  }));
  bus.Hold_Next_In(id);
  const uint64_t before = received.size();
  ASSERT_TRUE(Wait_Until([&] {
    FT_STATUS status = FT_OK;
    Queued(&status);
    EXPECT_EQ(status, FT_OK);
    const auto bytes = Read_Queued();
    received.insert(received.end(), bytes.begin(), bytes.end());
    return received.size() > before + 6000;
  })) << "bytes must go on coming";
  for (size_t i = 0; i < received.size(); ++i) ASSERT_EQ(received[i], chip::Pattern_Byte(i));
}

}  // namespace
}  // namespace bridge_test
