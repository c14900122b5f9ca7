// The program's driver layer over the bridge library (liblin_ftd2xx.so), with modelled chips on
// the emulated USB bus. Each test plugs the chips it needs; they are pulled at its end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/link_helpers.h"
#include "acquisition/usb_func.h"
#include "ftdi_chip.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "uart_peers.h"

namespace bridge_test {

using namespace std::chrono_literals;
using chip::Clock;

// Long enough for any loaded machine: a wait that takes this long has hung.
constexpr Clock::duration Hang_Limit = 60s;

class Bridge_Chip : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    link_test::Reset_Driver();
    link_test::Use_Library(KORVIX_BRIDGE);
  }
  void TearDown() override {
    link_test::Reset_Driver();
    unsetenv("KORVIX_D2XX");
    bus.Unplug_All();
  }

  // Plugs a chip of the family with `peer` behind its UART and opens it as the program does
  // (listing, open, reset, 3,000,000 baud, 8N1, flow control while the peer asserts CTS,
  // time-outs, 2 ms latency).
  int Plug_And_Open(std::shared_ptr<chip::Uart_Peer> peer, chip::Chip_Type type = chip::Chip_Type::FT232R) {
    const int id = bus.Plug({.type = type, .peer = std::move(peer)});
    EXPECT_EQ(Usb_Open_Device(&Usb_Handle), 0);
    return id;
  }

  // Bytes queued now; the driver's status in *status.
  static DWORD Queued(FT_STATUS* status = nullptr) {
    DWORD n = 0;
    const FT_STATUS s = Usb_FT_GetQueueStatus(Usb_Handle, &n);
    if (status) *status = s;
    return n;
  }
  // Reads what is queued.
  static std::vector<uint8_t> Read_Queued() { return link_test::Read_Queued(); }
  // Reads what is queued onto the end of `received`.
  static void Read_Into(std::vector<uint8_t>& received) {
    const std::vector<uint8_t> bytes = Read_Queued();
    received.insert(received.end(), bytes.begin(), bytes.end());
  }
  // The index of the first byte of `received` (from `from`) that is not the numbered stream
  // starting at number `first`; received.size() when all are.
  static size_t First_Out_Of_Order(const std::vector<uint8_t>& received, uint64_t first, size_t from = 0) {
    for (size_t i = from; i < received.size(); ++i)
      if (received[i] != chip::Pattern_Byte(first + i - from)) return i;
    return received.size();
  }

  // Waits until `done` holds; false when it did not within `limit`, which only catches a hang.
  static bool Wait_Until(const std::function<bool()>& done, Clock::duration limit = Hang_Limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  chip::Bus& bus = chip::Bus::Shared();
  fake::Ui ui;
};

}  // namespace bridge_test
