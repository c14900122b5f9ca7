// A chip of the family whose device node this user may not open (no udev rule): the bridge
// cannot read its strings, so it neither lists nor opens it, and nothing fails beyond "not
// found"; a chip beside it that may be opened is still found. The program's "not found" then
// says that it is a matter of permissions.
#include <sys/stat.h>

#include <fstream>

#include "acquisition/usb_access.h"
#include "bridge_fixture.h"
#include "platform/language.h"
#include "support/fake_ui.h"
#include "preload.h"

namespace bridge_test {
namespace {

using Device_Access = Bridge_Chip;

TEST_F(Device_Access, ANodeThatCannotBeOpenedIsNeitherListedNorOpened) {
  const int denied = bus.Plug({.node_denied = true, .peer = nullptr});
  // What a check of the program sees of it: the family's product string in sysfs, a node
  // without access rights.
  std::string product;
  std::getline(std::ifstream(bus.Root() + bus.Sys_Path(denied) + "/product"), product);
  EXPECT_EQ(product, "Digital Oscilloscope Korvix");
  struct stat st {};
  ASSERT_EQ(stat((bus.Root() + bus.Dev_Node(denied)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0u);

  chip::No_File_Privileges as_a_user;
  EXPECT_EQ(Usb_Open_Device(&Usb_Handle), Usb_Device_Not_Found);
  EXPECT_EQ(Usb_Handle, nullptr);
  EXPECT_EQ(bus.Record(denied).requests.size(), 0u) << "the node was never opened";

  // Another chip of the family that may be opened is found and opened.
  const int allowed = bus.Plug({});
  EXPECT_EQ(Usb_Open_Device(&Usb_Handle), 0);
  EXPECT_NE(Usb_Handle, nullptr);
  EXPECT_GE(bus.Record(allowed).claims, 1);
  EXPECT_EQ(bus.Record(denied).claims, 0);
}

TEST_F(Device_Access, NotFoundSaysItIsAPermissionsProblemOnlyWhileTheNodeIsRefused) {
  fake::Ui ui;
  const std::string not_found = "Device not found.\r\nNo access to the instrument (a permissions problem).\r\n";
  const int denied = bus.Plug({.node_denied = true, .peer = nullptr});
  {
    chip::No_File_Privileges as_a_user;
    EXPECT_EQ(Usb_Open_Device(&Usb_Handle), Usb_Device_Not_Found);
    EXPECT_TRUE(Family_Device_Access_Denied());
    Lang_Russian = 0;
    ui.Expect_Box("USB Error - 2", not_found);
    Usb_Error_Message(Usb_Device_Not_Found);
    EXPECT_EQ(ui.boxes.back().text.rfind(not_found, 0), 0u) << ui.boxes.back().text;
  }
  // With the rights a udev rule gives, the same chip is found and opened, and nothing speaks of
  // permissions any more.
  bus.Grant_Access(denied);
  EXPECT_FALSE(Family_Device_Access_Denied());
  EXPECT_EQ(Usb_Open_Device(&Usb_Handle), 0);
  EXPECT_GE(bus.Record(denied).claims, 1);
  Usb_FT_Close(Usb_Handle);
  Usb_Handle = nullptr;
  bus.Unplug_All();
  EXPECT_FALSE(Family_Device_Access_Denied()) << "nothing attached";
}

}  // namespace
}  // namespace bridge_test
