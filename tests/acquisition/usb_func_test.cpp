/*
 * Loads simulator builds of the D2XX library and checks how the driver layer picks a library,
 * resolves its entry points, chooses a device and words its errors. A test names the library, sets
 * the simulator's options, registers the boxes it expects and then opens the device; the result
 * code, the flavour flags and the global handle tell what happened. Usb_Error_Message turns such a
 * code into a box. Library, handle, flags and environment belong to the whole process, so the
 * fixture resets the driver before and after each of its tests.
 */
#include "acquisition/usb_func.h"

#include <gtest/gtest.h>

#include <string>

#include "acquisition/sc_thread.h"
#include "link_helpers.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"
#include "test_paths.h"

namespace {

using link_test::Set_Option;
using link_test::Use_Library;

// The boxes of this unit are captioned with the program's name.
const std::string Title = program_invocation_short_name;

class UsbOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    link_test::Reset_Driver();
    Debug_Mode = 0;
    Lang_Russian = 0;
    FLOW_CTRL_OFF = 0;
    Wake_Event_Init(Thread_Wake_Event);  // the program's; the worker's waker refers to it
  }
  void TearDown() override {
    link_test::Reset_Driver();
    // The variable lives in the process environment and would otherwise outlast the test and
    // decide which library a later one loads.
    unsetenv("KORVIX_D2XX");
    Debug_Mode = 0;
    Lang_Russian = 0;
  }
  int32_t Open() { return Usb_Open_Device(&Usb_Handle); }
  fake::Ui ui_;
};

TEST_F(UsbOpen, MissingLibraryGivesCode100AndItsBox) {
  Use_Library("/nonexistent/libftd2xx.so");
  EXPECT_EQ(Open(), Usb_No_Library);
  EXPECT_FALSE(Wine_Driver);
  EXPECT_FALSE(Native_Driver);
  ui_.Expect_Box("USB Error - 100", "Can't load ftd2xx.dll or lin_ftd2xx.dll.so");
  Usb_Error_Message(Usb_No_Library);
  EXPECT_EQ(ui_.boxes.back().flags, ui::MB_OK | ui::MB_ICONSTOP);
}

TEST_F(UsbOpen, LibraryLackingAnEntryPointGivesItsCode) {
  struct Case {
    const char* library;
    int32_t code;
    const char* name;
  };
  // Each library lacks one entry point, and the code tells which: without FT_Purge the open
  // returns 125, and the message for 125 names FT_Purge.
  const Case cases[] = {
      {KORVIX_SIM_NO_FT_OPEN, 110, "FT_Open"},
      {KORVIX_SIM_NO_FT_SETCHARS, 135, "FT_SetChars"},  // resolved although never called
      {KORVIX_SIM_NO_FT_GETSTATUS, 137, "FT_GetStatus"},
      {KORVIX_SIM_BRIDGE_NO_PURGE, 125, "FT_Purge"},
  };
  for (const Case& c : cases) {
    Use_Library(c.library);
    EXPECT_EQ(Open(), c.code) << c.library;
    EXPECT_EQ(Usb_Handle.load(), nullptr);
    ui_.Expect_Box("USB Error - " + std::to_string(c.code),
                   std::string("Ftd2xx.dll error.\r\nCan't find ") + c.name);
    Usb_Error_Message(c.code);
    // Unloading lets the next case start without a library in place.
    Usb_Unload_Driver();
  }
}

TEST_F(UsbOpen, NativeFlavourOpensTheInstrumentAndSignalsTheWakeEvent) {
  Use_Library(KORVIX_SIM);
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(Native_Driver);
  EXPECT_FALSE(Wine_Driver);
  EXPECT_TRUE(Usb_Device_Open);
  ASSERT_NE(Usb_Handle.load(), nullptr);
  // The start value 99 shows that the call really wrote the 0 checked below.
  DWORD queued = 99;
  EXPECT_EQ(Usb_FT_GetQueueStatus(Usb_Handle, &queued), FT_OK);
  EXPECT_EQ(queued, 0u);  // unconfigured FPGA: silent

  // Bytes arriving signal the event the link was configured with.
  Wake_Event_Reset(Thread_Wake_Event);
  // The FPGA is not configured and sends nothing, so bit-bang mode is used to get bytes back: the
  // written byte causes an echo, which counts as received data.
  ASSERT_EQ(Usb_FT_SetBitMode(Usb_Handle, 0x85, FT_BITMODE_ASYNC_BITBANG), FT_OK);
  link_test::Write_Bytes({0x00});  // the chip echoes pin states in bit-bang mode
  // With a timeout of 0 the wait does not block, so the event must already be signalled when the
  // write is done.
  EXPECT_TRUE(Wake_Event_Wait(Thread_Wake_Event, 0));
}

TEST_F(UsbOpen, ReopeningClosesTheEarlierHandleFirst) {
  Use_Library(KORVIX_SIM);
  ASSERT_EQ(Open(), 0);
  // The simulated chip refuses a second open of a port that is still open.
  ASSERT_EQ(Open(), 0);
  Usb_Close_Device();
  EXPECT_FALSE(Usb_Device_Open);
  EXPECT_EQ(Usb_Handle.load(), nullptr);
  DWORD queued = 0;
  // The library is still loaded after closing, so the null handle is what gives FT_INVALID_HANDLE
  // here.
  EXPECT_EQ(Usb_FT_GetQueueStatus(Usb_Handle, &queued), FT_INVALID_HANDLE);
}

TEST_F(UsbOpen, BridgeFlavourOpensTheFirstDeviceWithoutLookingAtIt) {
  Use_Library(KORVIX_SIM_BRIDGE);
  Set_Option("KORVIX_SIM_DEVICES", "Digital Oscilloscope");  // refused by the native search
  Debug_Mode = 1;
  ui_.Expect_Box(Title, "Linux Wine Driver loaded\r\nNumber of devices = 1. ");
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(Wine_Driver);
  EXPECT_FALSE(Native_Driver);
  EXPECT_EQ(ui_.boxes.back().flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  // The bridge offers no entry points beyond the first sixteen.
  EXPECT_EQ(Usb_FT_GetStatus(Usb_Handle, nullptr, nullptr, nullptr), FT_DEVICE_NOT_OPENED);
  // The entry stays null although the device is open; a wrapper without its entry point, as
  // FT_GetStatus above, answers FT_DEVICE_NOT_OPENED instead of calling through null.
  EXPECT_EQ(Ft_Entry_Table[Ft_SetEventNotification].load(), nullptr);
}

TEST_F(UsbOpen, DeviceSearchByDescription) {
  struct Case {
    const char* devices;
    int32_t result;
    std::vector<const char*> boxes;
  };
  const char* korv_p1 = "KorvP1 device found. \r\nPlease, use KorvP1 software.";
  const char* korv_q1 = "KorvP1A or KorvQ1 device found. \r\nPlease, use KorvQ1 software.";
  // Descriptions are separated by semicolons. The whole list is searched for an own instrument
  // before a box appears: "Digital Oscilloscope;Vynard" opens the second device silently, though
  // the first alone would bring the KorvP1 box.
  const Case cases[] = {
      {"", Usb_Device_Not_Found, {}},
      {"Digital Oscilloscope Korvix", 0, {}},
      {"Vynard", 0, {}},
      {"Digital Oscilloscope", Usb_Device_Not_Found, {korv_p1}},
      {"Digital Oscilloscope Korv", Usb_Device_Not_Found, {korv_q1}},
      {"Digital Oscilloscope;Digital Oscilloscope Korv", Usb_Device_Not_Found, {korv_p1, korv_q1}},
      {"Digital Oscilloscope;Vynard", 0, {}},       // an own instrument is found first
      {"digital oscilloscope korvix", 0, {}},      // not an own description: opened as other
      {"USB Serial Converter", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devices);
    Use_Library(KORVIX_SIM);
    Set_Option("KORVIX_SIM_DEVICES", c.devices);
    for (const char* box : c.boxes) ui_.Expect_Box(Title, box);
    EXPECT_EQ(Open(), c.result);
    // The boxes pile up over the cases, so the index counts from the end: with 5 recorded and 2
    // expected, entries 3 and 4 are checked.
    for (size_t i = 0; i < c.boxes.size(); ++i)
      EXPECT_EQ(ui_.boxes.at(ui_.boxes.size() - c.boxes.size() + i).flags, ui::MB_OK | ui::MB_ICONSTOP);
    EXPECT_EQ(Usb_Device_Open.load(), c.result == 0);
    link_test::Reset_Driver();
  }
}

TEST_F(UsbOpen, DebugModeAsksBeforeOpening) {
  Use_Library(KORVIX_SIM);
  Set_Option("KORVIX_SIM_DEVICES", "Vynard;Digital Oscilloscope Korvix;Other Adaptor");
  Debug_Mode = 1;
  // The expected boxes follow the order of the search: the number of devices, the two own
  // instruments, both declined, and then the other adaptor, which is accepted and opened.
  ui_.Expect_Box(Title, "Number of devices = 3. ");
  ui_.Expect_Box(Title, "True device found.\r\nDescription = 'Vynard'  \r\nDev_Index = 0\r\nDev_Loc = 257\r\nOpen ?",
                 ui::IDNO);
  ui_.Expect_Box(Title, "Dev_Index = 1", ui::IDNO);
  ui_.Expect_Box(Title, "Other device found.\r\nDescription = 'Other Adaptor'  \r\nDev_Index = 2\r\nDev_Loc = 259\r\nTry to open ?",
                 ui::IDYES);
  EXPECT_EQ(Open(), 0);
  // Box 0 is the device count, so box 1 is the first question and box 3 the one about the other
  // adaptor, which carries a warning icon.
  EXPECT_EQ(ui_.boxes[1].flags, ui::MB_YESNO | ui::MB_ICONQUESTION);
  EXPECT_EQ(ui_.boxes[3].flags, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
}

TEST_F(UsbOpen, ErrorTextsInBothLanguages) {
  struct Case {
    int32_t code;
    uint8_t russian;
    const char* caption;
    const char* text;
  };
  // The caption follows the language for each code, but the texts of 3, 100 and 131 stay English.
  // Codes without a text of their own, negative ones included, are shown as numbers.
  const Case cases[] = {
      {1, 0, "USB Error - 1", "Invalid handle."},
      {1, 1, "Ошибка USB - 1", "Неверный дескриптор."},
      {2, 0, "USB Error - 2", "Device not found."},
      {2, 1, "Ошибка USB - 2", "Устройство не найдено."},
      {3, 1, "Ошибка USB - 3", "Device not opened. Make sure serial port driver is not loaded \r\n"},
      {100, 1, "Ошибка USB - 100", "Can't load ftd2xx.dll or lin_ftd2xx.dll.so"},
      {131, 1, "Ошибка USB - 131", "Ftd2xx.dll error.\r\nCan't find FT_SetDataCharacteristics"},
      {42, 0, "USB Error - 42", "Error - 42"},
      {-5, 1, "Ошибка USB - -5", "Ошибка - -5"},
      {126, 0, "USB Error - 126", "Error - 126"},  // between the two ranges of entry codes
  };
  for (const Case& c : cases) {
    Lang_Russian = c.russian;
    ui_.Expect_Box(c.caption, c.text);
    Usb_Error_Message(c.code);
    EXPECT_EQ(ui_.boxes.back().text, c.text);
  }
}

TEST(UsbWrappers, RefuseWithoutLibraryOrHandle) {
  Usb_Unload_Driver();
  DWORD n = 7;
  EXPECT_EQ(Usb_FT_CreateDeviceInfoList(&n), FT_DEVICE_NOT_OPENED);
  int dummy;
  // The address of dummy serves as a non-null handle, so the missing library is the reason for the
  // refusal. The null handle in the next call gives FT_INVALID_HANDLE instead, so the handle is
  // tested before the library.
  EXPECT_EQ(Usb_FT_Read(&dummy, &dummy, 1, &n), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(Usb_FT_Write(nullptr, &dummy, 1, &n), FT_INVALID_HANDLE);
  // The smallest 32-bit value has no positive counterpart, so a conversion that simply negates its
  // argument would overflow here.
  EXPECT_EQ(Int_To_Str(-2147483647 - 1), "-2147483648");
}

}  // namespace

namespace {

// Run by CTest with LD_LIBRARY_PATH pointing at copies of the simulator under the names the
// loader searches for; skipped elsewhere.
TEST(UsbSearch, LoadsTheFirstLibraryOfTheSearchOrder) {
  const char* expected = std::getenv("KORVIX_EXPECT_FLAVOUR");
  if (!expected) GTEST_SKIP() << "needs the library path set up by CTest";
  fake::Ui ui;
  // With the variable gone, the library is found by the search order and not by a given path.
  unsetenv("KORVIX_D2XX");
  Usb_Unload_Driver();
  // This test has no fixture, so it prepares the event that opening the device ties to the link.
  Wake_Event_Init(Thread_Wake_Event);
  EXPECT_EQ(Usb_Open_Device(&Usb_Handle), 0);
  EXPECT_EQ(Wine_Driver.load() != 0, std::string(expected) == "bridge");
  EXPECT_EQ(Native_Driver.load() != 0, std::string(expected) == "native");
  Usb_Unload_Driver();
}

}  // namespace
