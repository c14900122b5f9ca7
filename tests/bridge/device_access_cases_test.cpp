// A family chip whose device node this user may not open, refused in the modelled chip, with
// udev rule folders of the test's own: the program's "not found" names the rule by its absolute
// path and the remedy of each case, as the start does: no rule (the command installs the
// sources' copy), a rule that came after the chip was plugged in (plug it in again), and a rule
// applied to a user outside its group (join it).
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "acquisition/usb_access.h"
#include "bridge_fixture.h"
#include "platform/language.h"
#include "preload.h"

namespace bridge_test {
namespace {

namespace fs = std::filesystem;

// A group of the system that this process is not in, by any count.
std::string Group_Not_Mine() {
  std::vector<gid_t> mine(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  mine.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(mine.size()), mine.data()), 0)));
  mine.push_back(getegid());
  mine.push_back(getgid());
  setgrent();
  std::string name;
  while (const struct group* g = getgrent())
    if (std::find(mine.begin(), mine.end(), g->gr_gid) == mine.end() && (!g->gr_mem || !g->gr_mem[0])) {
      name = g->gr_name;
      break;
    }
  endgrent();
  return name;
}

class Refused_Chip : public Bridge_Chip {
 protected:
  void SetUp() override {
    Bridge_Chip::SetUp();
    std::string templ = fs::temp_directory_path().string() + "/korvix_rules_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    folder_ = templ;
    Usb_Device_Roots.rule_folders = {(folder_ / "etc").string(), (folder_ / "lib").string()};
    Lang_Russian = 0;
  }
  void TearDown() override {
    Bridge_Chip::TearDown();
    fs::remove_all(folder_);
  }

  // What the driver's box says after an open by a user without root's file privileges.
  std::string Not_Found_Text() {
    chip::No_File_Privileges as_a_user;
    EXPECT_EQ(Usb_Open_Device(&Usb_Handle), Usb_Device_Not_Found);
    ui.Expect_Box("USB Error - 2", "Device not found.\r\nNo access to the instrument (a permissions problem).\r\n");
    Usb_Report_Refused_Device(Usb_Device_Not_Found);  // as the start reports it
    return ui.boxes.empty() ? "" : ui.boxes.back().text;
  }
  std::string Put_Rule() {
    fs::create_directories(folder_ / "lib");
    const std::string rule = (folder_ / "lib" / Udev_Rule_Name).string();
    std::ofstream(rule) << "# the rule\n";
    return rule;
  }

  fs::path folder_;
};

TEST_F(Refused_Chip, EachCaseNamesTheRuleAndItsRemedy) {
  const std::string group = Group_Not_Mine();
  if (group.empty()) GTEST_SKIP() << "no group on this system that the test is not in";
  Usb_Device_Roots.group = group;
  const int id = bus.Plug({.node_denied = true, .peer = nullptr});
  const std::string node = bus.Root() + bus.Dev_Node(id);

  // No rule anywhere: the command installs the sources' copy, named by its absolute path.
  const std::string copy = fs::canonical(fs::path(KORVIX_TESTS_DIR) / "../data/udev/60-korvix.rules").string();
  std::string text = Not_Found_Text();
  EXPECT_NE(text.find("\r\nThe udev rule 60-korvix.rules is not installed.\r\nInstall it:\r\n"
                      "sudo install -m 644 " + copy + " /etc/udev/rules.d/\r\n"),
            std::string::npos)
      << text;

  // The rule came after the chip: its node does not carry the rule's group yet.
  const std::string rule = Put_Rule();
  text = Not_Found_Text();
  EXPECT_NE(text.find("\r\nThe udev rule is in place:\r\n" + rule +
                      "\r\nbut the instrument was plugged in before it came. Plug the instrument in again."),
            std::string::npos)
      << text;

  // Plugged in again, udev gives the node the rule's group and mode; this user is not in the
  // group (and, in a test, at no seat).
  if (geteuid() != 0)
    GTEST_SKIP() << "the node can be given a group this user is not in only by root (chown): the "
                    "case of a user outside the rule's group runs as root";
  const struct group* g = getgrnam(group.c_str());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(chown(node.c_str(), 65534, g->gr_gid), 0);
  ASSERT_EQ(chmod(node.c_str(), 0660), 0);
  unsetenv("XDG_SEAT");
  text = Not_Found_Text();
  EXPECT_NE(text.find("\r\nThe udev rule is in place:\r\n" + rule +
                      "\r\nIt gives the instrument to the user at the seat and to the group " + group +
                      ".\r\nThis session has no seat (a remote session): only the group gives it."
                      "\r\nJoin the group, then log in again:\r\nsudo usermod -aG " + group + " $USER"),
            std::string::npos)
      << text;
  EXPECT_EQ(bus.Record(id).claims, 0) << "the refused node was never opened";

  // With the rights the rule gives (root's, here) the chip is found, and nothing is said.
  EXPECT_EQ(Usb_Open_Device(&Usb_Handle), 0);
  EXPECT_GE(bus.Record(id).claims, 1);
  EXPECT_EQ(Find_Access_Refusal().refusal, Access_Refusal::None);
}

}  // namespace
}  // namespace bridge_test
