// Why the system refuses this user an attached instrument of the family, and what mends it: the
// reason a search finds no instrument although one is plugged in.
//
// It reads what the kernel says of the attached USB devices (sysfs: idVendor, product, busnum,
// devnum), tries each family instrument's device node /dev/bus/usb/BBB/DDD for reading and
// writing, and for a refused one looks at what decides the access:
//   1. the udev rule 60-korvix.rules, where udev reads its rules (the first folder that has the
//      name wins; a file there that is empty or no regular file masks the rest);
//   2. the node's group and mode: whether the rule was applied to the device, which it is only
//      when the device is plugged in (or triggered) after the rule came;
//   3. this session: a member of the rule's group (plugdev), by the group database and by the
//      session's own groups (joined after logging in counts only after logging in again), and
//      whether it sits at a seat (the rule gives the instrument to the user at the seat).
// Only the C library is used (opendir, open, read, stat, the group and user databases).
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <vector>

// The USB descriptions of the family's instruments (behind FTDI's vendor id 0403).
constexpr std::array<const char*, 2> Family_Descriptions = {"Digital Oscilloscope Korvix", "Vynard"};
// The rule's file name.
constexpr const char* Udev_Rule_Name = "60-korvix.rules";

struct Usb_Roots {
  std::string devices = "/sys/bus/usb/devices";  // one folder (or link) per USB device
  std::string nodes = "/dev/bus/usb";            // BBB/DDD device nodes
  // Where udev reads rules, in its order of precedence.
  std::vector<std::string> rule_folders = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                           "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                           "/lib/udev/rules.d"};
  std::string group = "plugdev";  // the group the rule gives the instrument to
  // The copy of the rule to install when none is in force (see Rule_Copy); "": look for it.
  std::string rule_copy;
};
// Where the check looks (GUI thread; tests point it at a tree of their own).
extern Usb_Roots Usb_Device_Roots;

// The device nodes of the family's attached instruments, in the order the folder lists them.
std::vector<std::string> Family_Device_Nodes(const Usb_Roots& roots);

// A family instrument is attached whose device node this user cannot open for reading and
// writing (the system refuses it: EACCES or EPERM).
bool Family_Device_Access_Denied(const Usb_Roots& roots = Usb_Device_Roots);

// The session asking, as far as the rule's group and seat go.
struct Access_Identity {
  bool group_exists = false;  // the system knows the group
  gid_t group_id = 0;
  bool listed = false;        // the user is a member by the group database
  bool in_session = false;    // ... and this process has the group
  bool at_seat = false;       // the session sits at a seat (XDG_SEAT), as uaccess needs
};
Access_Identity Session_Identity(const std::string& group);

enum class Access_Refusal {
  None,                  // nothing refused
  No_Rule,               // no rule where udev reads it
  Not_Plugged_In_Again,  // the rule is in force, but the node does not carry it yet
  Not_In_Group,          // the rule is applied; this user is neither at the seat nor in the group
  Group_Not_In_Session,  // ... a member of the group, but not in this session yet
  Refused_Anyway,        // the rule is applied and the session has the group, yet refused
};

struct Access_Finding {
  Access_Refusal refusal = Access_Refusal::None;
  std::string node;       // the refused device node
  std::string rule;       // the rule in force; with No_Rule the copy to install ("": unknown)
  std::string group;      // the rule's group
  bool at_seat = false;   // the session sits at a seat
};

// The node's group and mode carry the rule: the rule's group (when the system knows it), else
// the rule's mode 0660.
bool Node_Carries_Rule(const struct stat& node, const Access_Identity& who);
// What refuses the first refused family node, if any.
Access_Finding Find_Access_Refusal(const Usb_Roots& roots, const Access_Identity& who);
Access_Finding Find_Access_Refusal();  // Usb_Device_Roots, this session

// The copy of the rule that the command to install it names, by an absolute path: the one an
// install put beside the program (<prefix>/lib/udev/rules.d/), else the one in the program's
// sources (data/udev/) when they are still where it was built; "" when there is none.
std::string Rule_Copy();

// The lines that say what refuses the instrument and what to do, in the program's language,
// each path and command on a line of its own (the user copies them); "" for None.
std::string Device_Access_Text(const Access_Finding& finding);
