#include "acquisition/usb_access.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/language.h"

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

std::string Device_Access_Text() {
  const char* install =
      "sudo install -m 644 60-korvix.rules /etc/udev/rules.d/ && sudo udevadm control --reload && "
      "sudo udevadm trigger";
  return std::string(Lang_Russian
                         ? "Нет доступа к устройству (недостаточно прав). Установите правило udev 60-korvix.rules: "
                         : "No access to the instrument (a permissions problem). Install the udev rule "
                           "60-korvix.rules: ") +
         install;
}
