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
  // (listing, open, reset, 3,000,000 baud, time-outs, 2 ms latency).
  int Plug_And_Open(std::shared_ptr<chip::Uart_Peer> peer, bool high_speed = false) {
    const int id = bus.Plug({.high_speed = high_speed, .peer = std::move(peer)});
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

  // Waits (up to `limit`) until `done` holds.
  static bool Wait_Until(const std::function<bool()>& done, Clock::duration limit = 5s) {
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
