/*
 * Builds a small imitation of the kernel's USB folders out of ordinary directories, text files and
 * symbolic links under one temporary folder. The constructor sets the roots and makes them empty;
 * Attach and Put_Rule then add to them, and the destructor deletes the whole folder.
 */
#include "support/usb_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {
constexpr const char* Refused_Node = "/proc/sys/kernel/ostype";

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
}  // namespace

Usb_Tree::Usb_Tree() {
  std::string templ = fs::temp_directory_path().string() + "/korvix_usb_XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable string.
  if (mkdtemp(templ.data())) folder = templ;
  roots.devices = (folder / "sys/bus/usb/devices").string();
  roots.nodes = (folder / "dev/bus/usb").string();
  roots.rule_folders = {(folder / "etc").string(), (folder / "run").string(), (folder / "lib").string()};
  Detach_All();
}

Usb_Tree::~Usb_Tree() {
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

bool Usb_Tree::Refused_Node_Works() {
  const int fd = open(Refused_Node, O_RDWR | O_CLOEXEC);
  if (fd >= 0) close(fd);
  // Only EACCES counts as refused; a missing file, for example, gives false.
  return fd < 0 && errno == EACCES;
}

void Usb_Tree::Attach(const std::string& name, const std::string& vendor, const std::string& product,
                      int bus, int dev, Node node) {
  const fs::path real = folder / "sys/devices" / name;
  fs::create_directories(real);
  Write(real / "idVendor", vendor + "\n");
  Write(real / "product", product + "\n");
  Write(real / "busnum", std::to_string(bus) + "\n");
  Write(real / "devnum", std::to_string(dev) + "\n");
  // Throws if the name is already attached, since the link exists.
  fs::create_symlink(real, fs::path(roots.devices) / name);
  char bbb[8], ddd[8];
  // Bus 1, device 7 becomes 001/007.
  std::snprintf(bbb, sizeof bbb, "%03d", bus);
  std::snprintf(ddd, sizeof ddd, "%03d", dev);
  const fs::path path = fs::path(roots.nodes) / bbb / ddd;
  fs::create_directories(path.parent_path());
  if (node == Node::Openable) Write(path, "");
  // For Node::Missing neither line applies, and only the bus folder exists.
  if (node == Node::Refused) fs::create_symlink(Refused_Node, path);
}

void Usb_Tree::Attach_Interface(const std::string& name) {
  fs::create_directories(fs::path(roots.devices) / name);
}

// Links are removed without following them, so the target of a refused node stays. Rule folders
// are kept.
void Usb_Tree::Detach_All() {
  fs::remove_all(folder / "sys");
  fs::remove_all(folder / "dev");
  fs::create_directories(roots.devices);
  fs::create_directories(roots.nodes);
}

void Usb_Tree::Put_Rule(size_t index, const std::string& text) {
  // at() throws on an index out of range, before the unchecked access below.
  fs::create_directories(roots.rule_folders.at(index));
  Write(fs::path(roots.rule_folders[index]) / Udev_Rule_Name, text);
}
