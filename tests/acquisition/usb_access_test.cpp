// Whether a family instrument is attached that this user may not open, told from a sysfs and a
// device tree of the test's own, and the line the driver's "not found" message then adds.
#include "acquisition/usb_access.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "acquisition/usb_func.h"
#include "platform/language.h"
#include "support/fake_ui.h"
#include "support/program_state.h"

namespace {

namespace fs = std::filesystem;

// A node that the system refuses for reading and writing, to root as well: a read-only
// kernel setting stands in for the device node.
constexpr const char* Refused_Node = "/proc/sys/kernel/ostype";

bool Refused_Node_Works() {
  const int fd = open(Refused_Node, O_RDWR | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == EACCES;
}

enum class Node { Openable, Refused, Missing };

class Usb_Access : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    std::string templ = fs::temp_directory_path().string() + "/korvix_usb_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    folder_ = templ;
    roots_ = {(folder_ / "sys/bus/usb/devices").string(), (folder_ / "dev/bus/usb").string()};
    fs::create_directories(roots_.devices);
    fs::create_directories(roots_.nodes);
  }
  void TearDown() override {
    Lang_Russian = 0;
    fs::remove_all(folder_);
  }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  // A USB device as the kernel shows it: its folder lives under devices/ and is linked from
  // the bus's list, as in sysfs.
  void Attach(const std::string& name, const std::string& vendor, const std::string& product,
              int bus, int dev, Node node) {
    const fs::path real = folder_ / "sys/devices" / name;
    fs::create_directories(real);
    Write(real / "idVendor", vendor + "\n");
    Write(real / "product", product + "\n");
    Write(real / "busnum", std::to_string(bus) + "\n");
    Write(real / "devnum", std::to_string(dev) + "\n");
    fs::create_symlink(real, fs::path(roots_.devices) / name);
    char bbb[8], ddd[8];
    std::snprintf(bbb, sizeof bbb, "%03d", bus);
    std::snprintf(ddd, sizeof ddd, "%03d", dev);
    const fs::path path = fs::path(roots_.nodes) / bbb / ddd;
    fs::create_directories(path.parent_path());
    if (node == Node::Openable) Write(path, "");
    if (node == Node::Refused) fs::create_symlink(Refused_Node, path);
  }
  // An interface of a device: no vendor, no product.
  void Attach_Interface(const std::string& name) {
    fs::create_directories(fs::path(roots_.devices) / name);
  }

  fs::path folder_;
  Usb_Roots roots_;
};

TEST_F(Usb_Access, FindsTheFamilysNodesByVendorAndProduct) {
  Attach("1-1", "0403", "Digital Oscilloscope Korvix", 1, 5, Node::Openable);
  Attach("1-1:1.0", "", "", 1, 5, Node::Missing);
  Attach_Interface("usb1");
  Attach("1-2", "0403", "FT232R USB UART", 1, 6, Node::Openable);  // another FTDI adaptor
  Attach("1-3", "1234", "Vynard", 1, 7, Node::Openable);           // another vendor
  Attach("2-4", "0403", "Digital Oscilloscope Korv", 2, 8, Node::Openable);  // an older model
  Attach("3-1.2", "0403", "Vynard", 3, 112, Node::Openable);
  std::vector<std::string> nodes = Family_Device_Nodes(roots_);
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{roots_.nodes + "/001/005", roots_.nodes + "/003/112"}));
}

TEST_F(Usb_Access, OnlyARefusedFamilyNodeIsAPermissionsProblem) {
  if (!Refused_Node_Works()) GTEST_SKIP() << Refused_Node << " can be opened for writing here";
  struct Device {
    const char* name;
    const char* vendor;
    const char* product;
    int bus, dev;
    Node node;
  };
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
    fs::remove_all(folder_);
    fs::create_directories(roots_.devices);
    fs::create_directories(roots_.nodes);
    for (const Device& d : c.devices) Attach(d.name, d.vendor, d.product, d.bus, d.dev, d.node);
    EXPECT_EQ(Family_Device_Access_Denied(roots_), c.denied);
  }
  // No sysfs at all (another system, a sandbox): nothing to say.
  EXPECT_FALSE(Family_Device_Access_Denied({(folder_ / "none").string(), roots_.nodes}));
}

TEST_F(Usb_Access, NotFoundSaysWhyWhenTheInstrumentIsRefused) {
  if (!Refused_Node_Works()) GTEST_SKIP() << Refused_Node << " can be opened for writing here";
  fake::Ui ui;
  const std::string install =
      "sudo install -m 644 60-korvix.rules /etc/udev/rules.d/ && sudo udevadm control --reload && "
      "sudo udevadm trigger";
  const std::string english = "No access to the instrument (a permissions problem). Install the udev rule "
                              "60-korvix.rules: " + install;
  const std::string russian = "Нет доступа к устройству (недостаточно прав). Установите правило udev "
                              "60-korvix.rules: " + install;
  struct Case {
    int32_t code;
    uint8_t russian;
    bool refused;
    std::string caption, text;
  };
  const Case cases[] = {
      {2, 0, true, "USB Error - 2", "Device not found.\r\n" + english},
      {2, 1, true, "Ошибка USB - 2", "Устройство не найдено.\r\n" + russian},
      {3, 0, true, "USB Error - 3", "Device not opened. Make sure serial port driver is not loaded \r\n" + english},
      {2, 0, false, "USB Error - 2", "Device not found."},
      {1, 0, true, "USB Error - 1", "Invalid handle."},
  };
  Usb_Device_Roots = roots_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove_all(folder_ / "sys");
    fs::remove_all(roots_.nodes);
    fs::create_directories(roots_.devices);
    Attach("1-1", "0403", "Digital Oscilloscope Korvix", 1, 4, c.refused ? Node::Refused : Node::Openable);
    Lang_Russian = c.russian;
    ui.Expect_Box(c.caption, c.text);
    Usb_Error_Message(c.code);
    EXPECT_EQ(ui.boxes.back().text, c.text);
  }
}

}  // namespace
