// Whether a family instrument is attached that this user may not open, and why, told from a
// sysfs, a device tree and udev rule folders of the test's own; and the lines the driver's "not
// found" message then adds.
#include "acquisition/usb_access.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/usb_func.h"
#include "platform/language.h"
#include "platform/program_info.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "support/usb_tree.h"

namespace {

namespace fs = std::filesystem;
using Node = Usb_Tree::Node;

// The fixture gives each test a fresh fake tree and reset globals. The language goes back to
// English afterwards because Lang_Russian is global and decides which text the message functions
// build.
class Usb_Access : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Program_Globals(); }
  void TearDown() override { Lang_Russian = 0; }

  // The refused node's group (a kernel setting's: root's) stands for the rule's group or not.
  static Access_Identity Identity(bool node_carries_rule, bool listed, bool in_session, bool at_seat) {
    // Group id 0 equals the refused node's group, so the rule counts as applied to the node. 4242
    // differs from it, so Identity(false, true, true, true) ends as Not_Plugged_In_Again even
    // though the user is listed and in session.
    return {.group_exists = true, .group_id = node_carries_rule ? 0u : 4242u, .listed = listed,
            .in_session = in_session, .at_seat = at_seat};
  }

  Usb_Tree tree;
};

// Splits at CRLF, without the CRLF itself: "a\r\nb" gives "a" and "b". The loop runs while start
// <= size, so a text ending in CRLF yields a last empty line and an empty text yields one empty
// line.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

TEST_F(Usb_Access, FindsTheFamilysNodesByVendorAndProduct) {
  tree.Attach("1-1", "0403", "Digital Oscilloscope Korvix", 1, 5, Node::Openable);
  // An interface entry shares bus 1, device 5 with its device but has no vendor or product. The
  // expected list holds /001/005 once, so the entry must not add a second hit.
  tree.Attach("1-1:1.0", "", "", 1, 5, Node::Missing);
  tree.Attach_Interface("usb1");
  tree.Attach("1-2", "0403", "FT232R USB UART", 1, 6, Node::Openable);  // another FTDI adaptor
  tree.Attach("1-3", "1234", "Vynard", 1, 7, Node::Openable);           // another vendor
  tree.Attach("2-4", "0403", "Digital Oscilloscope Korv", 2, 8, Node::Openable);  // an older model
  tree.Attach("3-1.2", "0403", "Vynard", 3, 112, Node::Openable);
  std::vector<std::string> nodes = Family_Device_Nodes(tree.roots);
  // The order in which a folder is listed is not fixed, so the nodes are sorted before the
  // comparison. Bus and device numbers are padded to three digits: bus 3, device 112 becomes
  // /003/112.
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{tree.roots.nodes + "/001/005", tree.roots.nodes + "/003/112"}));
}

TEST_F(Usb_Access, OnlyARefusedFamilyNodeIsAPermissionsProblem) {
  // The refusal comes from the file system itself. A process that may write the file standing in
  // for the node, such as one run by root, would see no refusal, and the cases expecting one would
  // fail.
  if (!Usb_Tree::Refused_Node_Works()) GTEST_SKIP() << "a kernel setting can be opened for writing here";
  struct Device {
    const char* name;
    const char* vendor;
    const char* product;
    int bus, dev;
    Node node;
  };
  // The one flag denied is the expected answer of both functions: the plain yes or no, and whether
  // the finding differs from None. Which refusal is found is left to the next test.
  struct Case {
    const char* name;
    std::vector<Device> devices;
    bool denied;
  };
  const Case cases[] = {
      {"nothing attached", {}, false},
      {"the instrument, open to this user", {{"1-1", "0403", "Vynard", 1, 2, Node::Openable}}, false},
      {"the instrument, refused", {{"1-1", "0403", "Vynard", 1, 2, Node::Refused}}, true},
      {"the instrument, its node not there (yet)", {{"1-1", "0403", "Vynard", 1, 2, Node::Missing}}, false},
      {"another FTDI adaptor, refused", {{"1-1", "0403", "FT232R USB UART", 1, 2, Node::Refused}}, false},
      {"the product of another vendor, refused", {{"1-1", "10c4", "Digital Oscilloscope Korvix", 1, 2, Node::Refused}}, false},
      {"an open adaptor, then the instrument refused",
       {{"1-1", "0403", "FT232R USB UART", 1, 2, Node::Openable},
        {"1-2", "0403", "Digital Oscilloscope Korvix", 1, 3, Node::Refused}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the refused instrument of the third case would still be attached in the fourth,
    // which expects no denial.
    tree.Detach_All();
    for (const Device& d : c.devices) tree.Attach(d.name, d.vendor, d.product, d.bus, d.dev, d.node);
    EXPECT_EQ(Family_Device_Access_Denied(tree.roots), c.denied);
    EXPECT_EQ(Find_Access_Refusal(tree.roots, Identity(false, false, false, true)).refusal != Access_Refusal::None,
              c.denied);
  }
  // No sysfs at all (another system, a sandbox): nothing to say.
  Usb_Roots none = tree.roots;
  // The change is made on a copy of the roots, so the fixture's own tree keeps its device folder.
  none.devices = (tree.folder / "none").string();
  EXPECT_FALSE(Family_Device_Access_Denied(none));
}

// What refuses the instrument, from the rule folders, the node's group and the session.
TEST_F(Usb_Access, TellsWhatRefusesTheInstrument) {
  if (!Usb_Tree::Refused_Node_Works()) GTEST_SKIP() << "a kernel setting can be opened for writing here";
  tree.Attach("1-1", "0403", "Vynard", 1, 9, Node::Refused);
  const std::string node = tree.roots.nodes + "/001/009";
  tree.roots.rule_copy = "/opt/korvix/lib/udev/rules.d/60-korvix.rules";
  // The rule folders stand in order of precedence: a file in folder 0 hides one of the same name
  // in folder 2. The masking case and the case with two rules depend on this order.
  const std::string in_lib = tree.roots.rule_folders[2] + "/60-korvix.rules";
  const std::string in_etc = tree.roots.rule_folders[0] + "/60-korvix.rules";
  // The last field is the rule path the finding must carry: the copy to install when no rule is in
  // force, otherwise the file that is in force.
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, std::string>> rules;  // rule folder, contents
    Access_Identity who;
    Access_Refusal refusal;
    std::string rule;
  };
  // The cases follow the order of the decision: a rule in force, the node's group, membership,
  // then the session. Identity(true, true, false, true) passes the first three and stops at
  // Group_Not_In_Session. In the case with two rules the user is not listed either, yet the answer
  // is Not_Plugged_In_Again, because the node is judged before the membership.
  const Case cases[] = {
      {"no rule anywhere", {}, Identity(true, true, true, true), Access_Refusal::No_Rule,
       tree.roots.rule_copy},
      {"an empty rule of higher precedence masks it", {{0, ""}, {2, "rule"}}, Identity(true, true, true, true),
       Access_Refusal::No_Rule, tree.roots.rule_copy},
      {"the rule in force, the node without its group", {{2, "rule"}}, Identity(false, true, true, true),
       Access_Refusal::Not_Plugged_In_Again, in_lib},
      {"the first folder wins", {{0, "rule"}, {2, "rule"}}, Identity(false, false, false, false),
       Access_Refusal::Not_Plugged_In_Again, in_etc},
      {"applied; the user not in the group", {{2, "rule"}}, Identity(true, false, false, false),
       Access_Refusal::Not_In_Group, in_lib},
      {"applied; joined, but not in this session", {{2, "rule"}}, Identity(true, true, false, true),
       Access_Refusal::Group_Not_In_Session, in_lib},
      {"applied and in the group, yet refused", {{2, "rule"}}, Identity(true, true, true, true),
       Access_Refusal::Refused_Anyway, in_lib},
      {"a system without the group: the node's mode tells", {{2, "rule"}}, Access_Identity{},
       Access_Refusal::Not_Plugged_In_Again, in_lib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty rule that the second case puts into folder 0 would otherwise go on masking the
    // rule in folder 2, and the third case would report No_Rule.
    for (const std::string& folder : tree.roots.rule_folders) fs::remove_all(folder);
    for (const auto& [index, text] : c.rules) tree.Put_Rule(index, text);
    const Access_Finding f = Find_Access_Refusal(tree.roots, c.who);
    EXPECT_EQ(f.refusal, c.refusal);
    EXPECT_EQ(f.rule, c.rule);
    EXPECT_EQ(f.node, node);
    // The node and the group are expected in each finding, even for the identity whose group does
    // not exist, since the message needs the group's name whatever the system knows of it.
    EXPECT_EQ(f.group, "plugdev");
  }
}

// Each case names the rule by its absolute path and its remedy; every path and command stands on
// a line of its own, so that the box never breaks one and the user copies it whole.
TEST_F(Usb_Access, TheLinesNameTheRuleAndTheRemedy) {
  const std::string lead = "No access to the instrument (a permissions problem).";
  const std::string rule = "/usr/lib/udev/rules.d/60-korvix.rules";
  const std::string in_place = lead + "\r\nThe udev rule is in place:\r\n" + rule + "\r\n";
  struct Case {
    Access_Finding finding;
    bool russian;
    std::string text;
  };
  // The findings list refusal, node, rule, group and seat. The comparison is exact, so the node
  // "/n" would show if a text printed it; only Refused_Anyway names its node. An empty rule path
  // turns the install command into one relative to the sources, and a missing seat adds a line to
  // the Not_In_Group text.
  const Case cases[] = {
      {{Access_Refusal::No_Rule, "/n", "/home/u/korvix/data/udev/60-korvix.rules", "plugdev", true}, false,
       lead + "\r\nThe udev rule 60-korvix.rules is not installed.\r\nInstall it:\r\n"
              "sudo install -m 644 /home/u/korvix/data/udev/60-korvix.rules /etc/udev/rules.d/\r\n"
              "sudo udevadm control --reload\r\n"
              "sudo udevadm trigger --attr-match=idVendor=0403"},
      {{Access_Refusal::No_Rule, "/n", "", "plugdev", true}, false,
       lead + "\r\nThe udev rule 60-korvix.rules is not installed.\r\nInstall it from the program's sources:\r\n"
              "sudo install -m 644 data/udev/60-korvix.rules /etc/udev/rules.d/\r\n"
              "sudo udevadm control --reload\r\n"
              "sudo udevadm trigger --attr-match=idVendor=0403"},
      {{Access_Refusal::Not_Plugged_In_Again, "/n", rule, "plugdev", true}, false,
       in_place + "but the instrument was plugged in before it came. Plug the instrument in again."},
      {{Access_Refusal::Not_In_Group, "/n", rule, "plugdev", true}, false,
       in_place + "It gives the instrument to the user at the seat and to the group plugdev.\r\n"
                  "Join the group, then log in again:\r\nsudo usermod -aG plugdev $USER"},
      {{Access_Refusal::Not_In_Group, "/n", rule, "plugdev", false}, false,
       in_place + "It gives the instrument to the user at the seat and to the group plugdev.\r\n"
                  "This session has no seat (a remote session): only the group gives it.\r\n"
                  "Join the group, then log in again:\r\nsudo usermod -aG plugdev $USER"},
      {{Access_Refusal::Group_Not_In_Session, "/n", rule, "plugdev", true}, false,
       in_place + "You are in the group plugdev, but this session began before you joined it. Log in again."},
      {{Access_Refusal::Refused_Anyway, "/dev/bus/usb/001/009", rule, "plugdev", true}, false,
       in_place + "and the instrument's device node carries it, yet refuses this user:\r\n/dev/bus/usb/001/009"},
      {{Access_Refusal::Not_Plugged_In_Again, "/n", rule, "plugdev", true}, true,
       "Нет доступа к устройству (недостаточно прав).\r\nПравило udev установлено:\r\n" + rule +
           "\r\nно устройство подключено раньше, чем оно появилось. Переподключите устройство."},
      {{Access_Refusal::Not_In_Group, "/n", rule, "plugdev", false}, true,
       "Нет доступа к устройству (недостаточно прав).\r\nПравило udev установлено:\r\n" + rule +
           "\r\nОно даёт устройство пользователю за рабочим местом и группе plugdev.\r\n"
           "У этого сеанса нет рабочего места (удалённый сеанс): доступ даёт только группа.\r\n"
           "Вступите в группу и войдите в систему заново:\r\nsudo usermod -aG plugdev $USER"},
      {{Access_Refusal::None, "", "", "", true}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The language must be set before the text is built, because Device_Access_Text reads it
    // during the call.
    Lang_Russian = c.russian;
    const std::string text = Device_Access_Text(c.finding);
    EXPECT_EQ(text, c.text);
    // A line with a slash must either start with "sudo " or be a path from its first character.
    // The relative path data/udev/60-korvix.rules passes as part of a sudo command. The slash test
    // also guarantees that line[0] exists.
    for (const std::string& line : Lines_Of(text))
      if (line.find('/') != std::string::npos && line.find("sudo ") != 0)
        EXPECT_EQ(line[0], '/') << "a path inside a sentence: " << line;
  }
}

TEST_F(Usb_Access, NotFoundSaysWhyWhenTheInstrumentIsRefused) {
  if (!Usb_Tree::Refused_Node_Works()) GTEST_SKIP() << "a kernel setting can be opened for writing here";
  fake::Ui ui;
  tree.roots.rule_copy = "/src/korvix/data/udev/60-korvix.rules";
  // The error message takes its folders from this global, so the fake tree replaces the system's
  // devices and rules here.
  Usb_Device_Roots = tree.roots;
  Lang_Russian = 0;
  // No rule is put into the tree's folders, so the message is expected to find No_Rule. The text
  // is built once under each language because the language is read at the time of the call.
  const std::string english = Device_Access_Text({Access_Refusal::No_Rule, "", tree.roots.rule_copy, "plugdev"});
  Lang_Russian = 1;
  const std::string russian = Device_Access_Text({Access_Refusal::No_Rule, "", tree.roots.rule_copy, "plugdev"});
  struct Case {
    int32_t code;
    uint8_t russian;
    bool refused;
    std::string caption, text;
  };
  // Only codes 2 and 3 gain the reason, and only while the instrument is refused; code 1 keeps its
  // plain text even then. The text of code 3 already ends in a line break, so the reason follows
  // it directly, while code 2 needs one in between.
  const Case cases[] = {
      {2, 0, true, "USB Error - 2", "Device not found.\r\n" + english},
      {2, 1, true, "Ошибка USB - 2", "Устройство не найдено.\r\n" + russian},
      {3, 0, true, "USB Error - 3", "Device not opened. Make sure serial port driver is not loaded \r\n" + english},
      {2, 0, false, "USB Error - 2", "Device not found."},
      {1, 0, true, "USB Error - 1", "Invalid handle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tree.Detach_All();
    tree.Attach("1-1", "0403", "Digital Oscilloscope Korvix", 1, 4, c.refused ? Node::Refused : Node::Openable);
    Lang_Russian = c.russian;
    ui.Expect_Box(c.caption, c.text);
    Usb_Error_Message(c.code);
    EXPECT_EQ(ui.boxes.back().text, c.text);
  }
  // At the start only a refused instrument is worth a box.
  tree.Detach_All();
  tree.Attach("1-1", "0403", "Digital Oscilloscope Korvix", 1, 4, Node::Openable);
  // The count taken here is the baseline: the two calls below must leave it as it is, and the
  // refused instrument must raise it by exactly one.
  const size_t shown = ui.boxes.size();
  Usb_Report_Refused_Device(Usb_No_Library);
  Usb_Report_Refused_Device(Usb_Device_Not_Found);
  EXPECT_EQ(ui.boxes.size(), shown) << "nothing refused: a start without an instrument is silent";
  // The open instrument 1-1 stays attached beside this one, so a single refused instrument is
  // enough for the box.
  tree.Attach("1-2", "0403", "Vynard", 1, 5, Node::Refused);
  Lang_Russian = 0;
  ui.Expect_Box("USB Error - 2", "Device not found.\r\n" + english);
  Usb_Report_Refused_Device(Usb_Device_Not_Found);
  EXPECT_EQ(ui.boxes.size(), shown + 1);
}

TEST_F(Usb_Access, TheSessionsGroupsComeFromTheGroupDatabaseAndThisProcess) {
  const struct group* own = getgrgid(getegid());
  // The lookup gives null when the database has no entry for the effective group, as can happen in
  // a container; the test then ends before the pointer is used.
  ASSERT_NE(own, nullptr);
  // A later group lookup may overwrite what own points to, so own is not read after this call and
  // the id is compared with getegid() instead. The listed flag stays unchecked, since the database
  // need not name users under their primary group.
  const Access_Identity mine = Session_Identity(own->gr_name);
  EXPECT_TRUE(mine.group_exists);
  EXPECT_EQ(mine.group_id, getegid());
  EXPECT_TRUE(mine.in_session);
  EXPECT_FALSE(Session_Identity("korvix-no-such-group").group_exists);
}

TEST_F(Usb_Access, TheCommandNamesTheInstalledCopyElseTheSourcesOne) {
  // Program is global, so it is saved here and restored at the end. The checks between are
  // EXPECTs, which do not leave the test on failure, so the restore is still reached.
  const Program_Info saved = Program;
  // The installed copy is looked for beside the program's folder: from opt/bin/ to
  // opt/lib/udev/rules.d. That file does not exist yet, so the first call falls back to the copy
  // in the sources.
  Program.folder = (tree.folder / "opt/bin").string() + "/";
  const fs::path installed = tree.folder / "opt/lib/udev/rules.d/60-korvix.rules";
  const std::string from_sources = Rule_Copy();
  EXPECT_TRUE(from_sources.ends_with("/data/udev/60-korvix.rules")) << from_sources;
  EXPECT_EQ(from_sources.front(), '/');
  fs::create_directories(installed.parent_path());
  std::ofstream(installed) << "# the rule\n";
  // The file has to exist before canonical() can resolve it. The comparison also requires the
  // returned path to be free of symbolic links and "..", and shows that the second call looks at
  // the disk again.
  EXPECT_EQ(Rule_Copy(), fs::canonical(installed).string());
  Program = saved;
}

}  // namespace
