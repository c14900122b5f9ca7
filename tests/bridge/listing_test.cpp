#include <gtest/gtest.h>

#include "ftdi_chip.h"
#include "acquisition/usb_func.h"
#include "acquisition/link_helpers.h"
#include "support/fake_ui.h"

TEST(Smoke, Lists) {
  auto& bus = chip::Bus::Shared();
  const int other = bus.Plug({.product = "FT232R USB UART"});
  const int own = bus.Plug({});
  fake::Ui ui;
  link_test::Use_Library(KORVIX_BRIDGE);
  const int32_t r = Usb_Open_Device(&Usb_Handle);
  EXPECT_EQ(r, 0);
  auto rec = bus.Record(own);
  for (auto& q : rec.requests) printf("own %02x %02x %04x %04x %d\n", q.type, q.request, q.value, q.index, q.length);
  rec = bus.Record(other);
  for (auto& q : rec.requests) printf("other %02x %02x %04x %04x %d\n", q.type, q.request, q.value, q.index, q.length);
  printf("claims %d\n", rec.claims);
  Usb_FT_Close(Usb_Handle); Usb_Handle = nullptr;
  link_test::Reset_Driver();
  bus.Unplug_All();
}
