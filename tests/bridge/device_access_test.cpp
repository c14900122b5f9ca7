// A chip of the family whose device node this user may not open (no udev rule): the bridge
// cannot read its strings, so it neither lists nor opens it, and nothing fails beyond "not
// found"; a chip beside it that may be opened is still found.
#include <sys/stat.h>

#include <fstream>

#include "bridge_fixture.h"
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

}  // namespace
}  // namespace bridge_test
