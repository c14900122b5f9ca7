#include "acquisition/usb_access.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/language.h"
#include "platform/program_info.h"

Usb_Roots Usb_Device_Roots;

namespace {

constexpr const char* Ftdi_Vendor = "0403";

// A sysfs attribute's text without its line break ("" when it cannot be read).
std::string Attribute(const std::string& device, const char* name) {
  const int fd = open((device + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[256];
  const ssize_t n = read(fd, text, sizeof text);
  close(fd);
  std::string value(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

bool Is_Family(const std::string& product) {
  for (const char* own : Family_Descriptions)
    if (product == own) return true;
  return false;
}

// The node of a device from its bus and device numbers: <nodes>/BBB/DDD.
std::string Node_Path(const std::string& nodes, const std::string& bus, const std::string& dev) {
  char* end_bus = nullptr;
  char* end_dev = nullptr;
  const long b = std::strtol(bus.c_str(), &end_bus, 10);
  const long d = std::strtol(dev.c_str(), &end_dev, 10);
  if (bus.empty() || dev.empty() || *end_bus || *end_dev || b < 1 || b > 999 || d < 1 || d > 999)
    return "";
  char name[16];
  std::snprintf(name, sizeof name, "/%03ld/%03ld", b, d);
  return nodes + name;
}

// The system refuses this user the node for reading and writing.
bool Open_Refused(const std::string& node) {
  const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

}  // namespace

std::vector<std::string> Family_Device_Nodes(const Usb_Roots& roots) {
  std::vector<std::string> nodes;
  DIR* dir = opendir(roots.devices.c_str());
  if (!dir) return nodes;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string device = roots.devices + "/" + e->d_name;
    if (Attribute(device, "idVendor") != Ftdi_Vendor || !Is_Family(Attribute(device, "product")))
      continue;
    const std::string node = Node_Path(roots.nodes, Attribute(device, "busnum"), Attribute(device, "devnum"));
    if (!node.empty()) nodes.push_back(node);
  }
  closedir(dir);
  return nodes;
}

bool Family_Device_Access_Denied(const Usb_Roots& roots) {
  for (const std::string& node : Family_Device_Nodes(roots))
    if (Open_Refused(node)) return true;
  return false;
}

Access_Identity Session_Identity(const std::string& group_name) {
  Access_Identity who;
  const char* seat = std::getenv("XDG_SEAT");
  who.at_seat = seat && *seat;
  const struct group* g = getgrnam(group_name.c_str());
  if (!g) return who;
  who.group_exists = true;
  who.group_id = g->gr_gid;
  const struct passwd* user = getpwuid(geteuid());
  if (user && user->pw_gid == g->gr_gid) who.listed = true;
  for (char** member = g->gr_mem; user && member && *member && !who.listed; ++member)
    if (std::string(*member) == user->pw_name) who.listed = true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  const int n = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<size_t>(std::max(n, 0)));
  who.in_session = getegid() == g->gr_gid ||
                   std::find(groups.begin(), groups.end(), g->gr_gid) != groups.end();
  return who;
}

bool Node_Carries_Rule(const struct stat& node, const Access_Identity& who) {
  if (who.group_exists) return node.st_gid == who.group_id;
  return (node.st_mode & 07777) == 0660;
}

namespace {

// The rule in force: the first folder that has its name decides; a masking entry (empty, or
// no regular file, such as a link to /dev/null) means none.
std::string Rule_In_Force(const Usb_Roots& roots) {
  for (const std::string& folder : roots.rule_folders) {
    const std::string path = folder + "/" + Udev_Rule_Name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return "";
    return path;
  }
  return "";
}

bool Regular_File(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string Rule_Copy() {
  namespace fs = std::filesystem;
  std::vector<std::string> copies;
  if (!Program.folder.empty())
    copies.push_back((fs::path(Program.folder) / ".." / "lib/udev/rules.d" / Udev_Rule_Name).lexically_normal());
#ifdef KORVIX_SOURCE_RULE
  copies.push_back(KORVIX_SOURCE_RULE);
#endif
  for (const std::string& copy : copies)
    if (Regular_File(copy)) {
      std::error_code ec;
      const fs::path real = fs::canonical(copy, ec);
      return ec ? copy : real.string();
    }
  return "";
}

Access_Finding Find_Access_Refusal(const Usb_Roots& roots, const Access_Identity& who) {
  Access_Finding f;
  for (const std::string& node : Family_Device_Nodes(roots))
    if (Open_Refused(node)) {
      f.node = node;
      break;
    }
  if (f.node.empty()) return f;
  f.group = roots.group;
  f.at_seat = who.at_seat;
  f.rule = Rule_In_Force(roots);
  struct stat node {};
  if (f.rule.empty()) {
    f.refusal = Access_Refusal::No_Rule;
    f.rule = roots.rule_copy.empty() ? Rule_Copy() : roots.rule_copy;
  } else if (stat(f.node.c_str(), &node) != 0 || !Node_Carries_Rule(node, who)) {
    f.refusal = Access_Refusal::Not_Plugged_In_Again;
  } else if (!who.listed) {
    f.refusal = Access_Refusal::Not_In_Group;
  } else if (!who.in_session) {
    f.refusal = Access_Refusal::Group_Not_In_Session;
  } else {
    f.refusal = Access_Refusal::Refused_Anyway;
  }
  return f;
}

Access_Finding Find_Access_Refusal() {
  return Find_Access_Refusal(Usb_Device_Roots, Session_Identity(Usb_Device_Roots.group));
}

namespace {

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// Lines joined by the program's line break.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string Install_Lines(const std::string& copy) {
  const std::string source =
      copy.empty() ? std::string("data/udev/") + Udev_Rule_Name : copy;
  return Lines({Tr(copy.empty() ? "Install it from the program's sources:" : "Install it:",
                   copy.empty() ? "Установите его из исходных текстов программы:" : "Установите его:"),
                "sudo install -m 644 " + source + " /etc/udev/rules.d/",
                "sudo udevadm control --reload",
                "sudo udevadm trigger --attr-match=idVendor=0403"});
}

}  // namespace

std::string Device_Access_Text(const Access_Finding& f) {
  const std::string lead = Tr("No access to the instrument (a permissions problem).",
                              "Нет доступа к устройству (недостаточно прав).");
  const std::string in_place = Tr("The udev rule is in place:", "Правило udev установлено:");
  switch (f.refusal) {
    case Access_Refusal::None:
      return "";
    case Access_Refusal::No_Rule:
      return Lines({lead,
                    Tr("The udev rule ", "Правило udev ") + Udev_Rule_Name +
                        Tr(" is not installed.", " не установлено."),
                    Install_Lines(f.rule)});
    case Access_Refusal::Not_Plugged_In_Again:
      return Lines({lead, in_place, f.rule,
                    Tr("but the instrument was plugged in before it came. Plug the instrument in again.",
                       "но устройство подключено раньше, чем оно появилось. Переподключите устройство.")});
    case Access_Refusal::Not_In_Group:
      return Lines({lead, in_place, f.rule,
                    Tr("It gives the instrument to the user at the seat and to the group ",
                       "Оно даёт устройство пользователю за рабочим местом и группе ") + f.group + ".",
                    f.at_seat ? ""
                              : Tr("This session has no seat (a remote session): only the group gives it.",
                                   "У этого сеанса нет рабочего места (удалённый сеанс): доступ даёт только группа."),
                    Tr("Join the group, then log in again:", "Вступите в группу и войдите в систему заново:"),
                    "sudo usermod -aG " + f.group + " $USER"});
    case Access_Refusal::Group_Not_In_Session:
      return Lines({lead, in_place, f.rule,
                    Tr("You are in the group ", "Вы состоите в группе ") + f.group +
                        Tr(", but this session began before you joined it. Log in again.",
                           ", но этот сеанс начат до вступления в неё. Войдите в систему заново.")});
    case Access_Refusal::Refused_Anyway:
      return Lines({lead, in_place, f.rule,
                    Tr("and the instrument's device node carries it, yet refuses this user:",
                       "и узел устройства его получил, но этому пользователю отказано:"),
                    f.node});
  }
  return "";
}
