// Whether an instrument of the family is attached that this user may not open: the reason a
// search finds no instrument on a system where no udev rule gives the user the device.
//
// It reads what the kernel says of the attached USB devices (sysfs: idVendor, product,
// busnum, devnum) and tries the device node /dev/bus/usb/BBB/DDD for reading and writing,
// through the C library's opendir, open and read only.
#pragma once

#include <array>
#include <string>
#include <vector>

// The USB descriptions of the family's instruments (behind FTDI's vendor id 0403).
constexpr std::array<const char*, 2> Family_Descriptions = {"Digital Oscilloscope Korvix", "Vynard"};

struct Usb_Roots {
  std::string devices = "/sys/bus/usb/devices";  // one folder (or link) per USB device
  std::string nodes = "/dev/bus/usb";            // BBB/DDD device nodes
};
// Where the check looks (GUI thread; tests point it at a tree of their own).
extern Usb_Roots Usb_Device_Roots;

// The device nodes of the family's attached instruments, in the order the folder lists them.
std::vector<std::string> Family_Device_Nodes(const Usb_Roots& roots);

// A family instrument is attached whose device node this user cannot open for reading and
// writing (the system refuses it: EACCES or EPERM).
bool Family_Device_Access_Denied(const Usb_Roots& roots = Usb_Device_Roots);

// The line that says so, in the program's language: a permissions problem, and the command
// that installs the udev rule.
std::string Device_Access_Text();
