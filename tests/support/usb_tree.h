// A sysfs and device tree of the test's own, with udev rule folders, for the check of whether
// (and why) an attached instrument is refused to this user (acquisition/usb_access.h). The
// roots point into a fresh folder, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "acquisition/usb_access.h"

class Usb_Tree {
 public:
  enum class Node { Openable, Refused, Missing };

  Usb_Tree();
  ~Usb_Tree();
  Usb_Tree(const Usb_Tree&) = delete;
  Usb_Tree& operator=(const Usb_Tree&) = delete;

  // A node that the system refuses for reading and writing, to root as well (a read-only kernel
  // setting stands in for it); false where it can be opened for writing after all.
  static bool Refused_Node_Works();

  // A USB device as the kernel shows it: its folder lives under devices/ and is linked from the
  // bus's list, as in sysfs; its node is /dev/bus/usb/BBB/DDD.
  void Attach(const std::string& name, const std::string& vendor, const std::string& product,
              int bus, int dev, Node node);
  // An interface of a device: no vendor, no product.
  void Attach_Interface(const std::string& name);
  // Removes every device and node.
  void Detach_All();
  // Writes the rule into rule folder `index` of the roots (made when missing).
  void Put_Rule(size_t index, const std::string& text = "# the rule\n");

  std::filesystem::path folder;
  Usb_Roots roots;  // devices, nodes and three rule folders ("etc", "run", "lib") in the folder
};
