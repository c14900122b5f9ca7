// The driver library for a real instrument, loaded as the program loads it. With no instrument
// of the family on the bus it lists nothing and opens nothing (and never touches other FTDI
// devices); the program then starts without an instrument.
#include <gtest/gtest.h>

#include "acquisition/usb_func.h"
#include "link_helpers.h"
#include "support/fake_ui.h"
#include "test_paths.h"

TEST(Bridge, LoadsAsTheBridgeFlavourAndOpensNothingWithoutAnInstrument) {
  fake::Ui ui;
  link_test::Use_Library(KORVIX_BRIDGE);
  const int32_t result = Usb_Open_Device(&Usb_Handle);
  EXPECT_EQ(Wine_Driver.load(), 1);
  EXPECT_NE(result, 0);
  EXPECT_NE(result, 100) << "the library must load";
  EXPECT_GE(result, 0);
  EXPECT_LT(result, 110) << "every entry point must resolve";
  EXPECT_EQ(Usb_Handle.load(), nullptr);
  link_test::Reset_Driver();
}
