#include "ftdi_chip.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "preload.h"
#include "uart_channel.h"

namespace chip {
namespace {

constexpr uint16_t Vendor_Ftdi = 0x0403;
// Interface A's endpoints, then B's.
constexpr uint8_t Ep_In[2] = {0x81, 0x83}, Ep_Out[2] = {0x02, 0x04};
// The emulated node always polls ready, so libusb asks again at once while nothing is ready: a
// short pause before "try again" keeps that from eating a core.
constexpr auto Idle_Pause = std::chrono::microseconds(200);

// umockdev hands a chip to its worker thread with synchronisation that ThreadSanitizer cannot
// see; taking this after a chip is made, and before each call on the worker, shows the order.
std::mutex Handover;

// The device descriptor and the configuration with one vendor interface (two for a dual chip)
// and its two bulk endpoints, as sysfs's "descriptors" holds them.
std::vector<uint8_t> Descriptors(const Chip_Kind& k) {
  const uint8_t lo = k.packet & 0xFF, hi = static_cast<uint8_t>(k.packet >> 8);
  const uint8_t total = static_cast<uint8_t>(9 + 23 * k.interfaces);
  std::vector<uint8_t> d{18, 1, 0x00, 0x02, 0, 0, 0, static_cast<uint8_t>(k.packet == 512 ? 64 : 8),
                         Vendor_Ftdi & 0xFF, Vendor_Ftdi >> 8, static_cast<uint8_t>(k.product_id),
                         static_cast<uint8_t>(k.product_id >> 8), static_cast<uint8_t>(k.bcd_device),
                         static_cast<uint8_t>(k.bcd_device >> 8), 1, 2, 3, 1,
                         // configuration
                         9, 2, total, 0, static_cast<uint8_t>(k.interfaces), 1, 0, 0xA0, 0x2D};
  for (int i = 0; i < k.interfaces; ++i) {
    const uint8_t iface = static_cast<uint8_t>(i);
    d.insert(d.end(), {9, 4, iface, 0, 2, 0xFF, 0xFF, 0xFF, 2,  // vendor class, two endpoints
                       7, 5, Ep_In[i], 2, lo, hi, 0, 7, 5, Ep_Out[i], 2, lo, hi, 0});
  }
  return d;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[3];
  for (uint8_t x : bytes) {
    std::snprintf(b, sizeof b, "%02x", x);
    s += b;
  }
  return s;
}

// A string descriptor: UTF-16LE of an ASCII text.
std::vector<uint8_t> String_Descriptor(const std::string& text) {
  std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 3};
  for (char c : text) d.insert(d.end(), {static_cast<uint8_t>(c), 0});
  return d;
}

}  // namespace

// One chip on the bus: its ioctl handler and its state, guarded by its mutex.
class Chip {
 public:
  Chip(const Chip_Setup& setup, int devnum, int port)
      : setup_(setup), kind_(Kind_Of(setup.type)), devnum_(devnum), port_(port) {
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", devnum);
    node_ = node;
    sys_ = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < kind_.interfaces; ++i)
      channels_.push_back(
          std::make_unique<Uart_Channel>(kind_, i == 0 ? setup.peer : setup.peer_b, now, &completed_));
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(On_Ioctl), this);
  }
  ~Chip() {
    std::lock_guard lock(m_);
    channels_.clear();
    for (Urb& u : completed_) Release(u);
    g_object_unref(handler_);
  }

  UMockdevIoctlBase* Handler() const { return handler_; }
  const std::string& Node() const { return node_; }
  const std::string& Sys() const { return sys_; }
  int Port() const { return port_; }
  int Devnum() const { return devnum_; }

  std::string Sysfs_Entry() const {
    const std::string dev = node_.substr(5);  // without "/dev/"
    char ids[256];
    std::snprintf(ids, sizeof ids,
                  "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\nA: bcdDevice=%04x\\n\nA: busnum=1\\n\n"
                  "A: devnum=%d\\n\nA: speed=%s\\n\n",
                  Vendor_Ftdi, kind_.product_id, kind_.bcd_device, devnum_, kind_.speed);
    return "P: " + sys_.substr(4) + "\nN: " + dev +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
           node_.substr(node_.size() - 3) + "\nE: DEVNAME=" + node_ + "\n" + ids +
           "A: bConfigurationValue=1\\n\nA: manufacturer=FTDI\\n\nA: product=" + setup_.product +
           "\\n\nA: serial=" + Serial() + "\\n\nH: descriptors=" + Hex(Descriptors(kind_)) + "\n";
  }

  void Unplug() {
    std::lock_guard lock(m_);
    gone_ = true;
    for (auto& c : channels_) c->Unplug();
  }

  // Runs `f` on interface `iface` under the chip's lock, its time brought up to now first.
  template <class F>
  auto With_Channel(int iface, F f) const {
    std::lock_guard lock(m_);
    if (iface < 0 || iface >= kind_.interfaces) throw std::invalid_argument("no such interface");
    channels_[iface]->Advance(Clock::now());
    return f(*channels_[iface]);
  }

  Chip_Record Record(int iface) const {
    Chip_Record r = With_Channel(iface, [](Uart_Channel& c) { return c.record; });
    std::lock_guard lock(m_);
    r.urbs_held = completed_.size();
    for (const auto& c : channels_) r.urbs_held += c->Waiting();
    return r;
  }

 private:
  static gboolean On_Ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    { std::lock_guard handed_over(Handover); }
    return static_cast<Chip*>(self)->Ioctl(client);
  }

  std::string Serial() const { return "KVX" + std::to_string(1000 + devnum_); }

  void Advance(Clock::time_point now) {
    for (auto& c : channels_) c->Advance(now);
  }

  gboolean Ioctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock lock(m_);
    if (gone_ && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return TRUE;
    }
    Advance(Clock::now());
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
        const uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                              USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
        std::memcpy(d->data, &caps, sizeof caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(d);
        return TRUE;
      }
      case USBDEVFS_CLAIMINTERFACE: {
        const unsigned iface = Pointed_Unsigned(arg);
        const bool ok = iface < channels_.size();
        if (ok) ++channels_[iface]->record.claims;
        umockdev_ioctl_client_complete(client, ok ? 0 : -1, ok ? 0 : EINVAL);
        return TRUE;
      }
      case USBDEVFS_CLEAR_HALT: {
        const unsigned ep = Pointed_Unsigned(arg);
        for (size_t i = 0; i < channels_.size(); ++i)
          if (ep == Ep_In[i]) channels_[i]->Clear_Halt();
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      }
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_SETCONFIGURATION:
      case USBDEVFS_SETINTERFACE:
      case USBDEVFS_RESET:
      case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      case USBDEVFS_GETDRIVER:
      case USBDEVFS_IOCTL:
        umockdev_ioctl_client_complete(client, -1, ENODATA);  // no kernel driver bound
        return TRUE;
      case USBDEVFS_SUBMITURB:
        Submit(client, arg);
        return TRUE;
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY:
        if (!Reap(client, arg)) {
          lock.unlock();
          std::this_thread::sleep_for(Idle_Pause);
          umockdev_ioctl_client_complete(client, -1, Gone_Now() ? ENODEV : EAGAIN);
        }
        return TRUE;
      case USBDEVFS_DISCARDURB: {
        const auto address = *reinterpret_cast<const unsigned long*>(arg->data);
        bool found = false;
        for (auto& c : channels_) found = found || c->Discard(address);
        umockdev_ioctl_client_complete(client, found ? 0 : -1, found ? 0 : EINVAL);
        return TRUE;
      }
      default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
  }

  // The unsigned int an ioctl's argument points to.
  static unsigned Pointed_Unsigned(UMockdevIoctlData* arg) {
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
    unsigned v = 0;
    std::memcpy(&v, d->data, sizeof v);
    g_object_unref(d);
    return v;
  }

  bool Gone_Now() {
    std::lock_guard lock(m_);
    return gone_;
  }

  void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    Urb u;
    u.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    const usbdevfs_urb* f = u.Fields();
    if (f->buffer_length > 0)
      u.buffer = umockdev_ioctl_data_resolve(u.urb, offsetof(usbdevfs_urb, buffer),
                                             static_cast<gsize>(f->buffer_length), nullptr);
    u.Fields()->status = 0;
    u.Fields()->actual_length = 0;
    if (f->type == USBDEVFS_URB_TYPE_CONTROL) {
      Control(u);
      completed_.push_back(u);
      umockdev_ioctl_client_complete(client, 0, 0);
      return;
    }
    for (size_t i = 0; f->type == USBDEVFS_URB_TYPE_BULK && i < channels_.size(); ++i) {
      if (f->endpoint == Ep_In[i]) channels_[i]->Submit_In(u, Clock::now());
      if (f->endpoint == Ep_Out[i]) channels_[i]->Submit_Out(u);
      if (f->endpoint == Ep_In[i] || f->endpoint == Ep_Out[i]) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
      }
    }
    Release(u);
    umockdev_ioctl_client_complete(client, -1, EINVAL);
  }

  // Hands the oldest finished URB back; false when none is ready. While the reader is held,
  // interface A's IN transfers stay where they are.
  bool Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const bool held = Clock::now() < reader_held_until_;
    const auto ready = std::find_if(completed_.begin(), completed_.end(), [&](const Urb& u) {
      return !held || u.Fields()->type != USBDEVFS_URB_TYPE_BULK || u.Fields()->endpoint != Ep_In[0];
    });
    if (ready == completed_.end()) return false;
    Urb u = *ready;
    completed_.erase(ready);
    UMockdevIoctlData* ptr = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(ptr, 0, u.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(ptr);
    Release(u);
    return true;
  }

 public:
  void Hold_Reader(Clock::time_point until) {
    std::lock_guard lock(m_);
    reader_held_until_ = until;
  }

 private:
  // --- control requests ---------------------------------------------------------------------

  void Control(Urb& u) {
    if (u.Length() < 8) {
      u.Fields()->status = -EPIPE;
      return;
    }
    const uint8_t* s = u.Data();
    Control_Request r{s[0], s[1], static_cast<uint16_t>(s[2] | s[3] << 8),
                      static_cast<uint16_t>(s[4] | s[5] << 8), static_cast<uint16_t>(s[6] | s[7] << 8)};
    for (auto& c : channels_) c->record.requests.push_back(r);
    if (channels_[0]->Fail_Control()) {
      u.Fields()->status = -EPIPE;  // the request is refused with a stall
      return;
    }
    std::vector<uint8_t> reply;
    if (r.type == 0x80 && r.request == 6) {
      reply = Descriptor(r.value);
    } else if (r.type == 0x80 && r.request == 8) {
      reply = {1};  // configuration 1
    } else if (r.type == 0x40 || r.type == 0xC0) {
      reply = For_Interface(r).Vendor(r);
      reply.resize(r.type == 0xC0 ? std::min<size_t>(reply.size(), r.length) : 0);
    }
    const size_t n = std::min({reply.size(), size_t{r.length}, u.Length() - 8});
    if (n) std::memcpy(u.Data() + 8, reply.data(), n);
    u.Fields()->actual_length = static_cast<int>(r.type & 0x80 ? n : std::min<size_t>(r.length, u.Length() - 8));
  }

  // A vendor request's interface is the low byte of its index (1 = A, 2 = B); a one-interface
  // chip takes every request (its baud request carries the divisor there).
  Uart_Channel& For_Interface(const Control_Request& r) {
    if (kind_.interfaces > 1 && (r.index & 0xFF) == 2) return *channels_[1];
    return *channels_[0];
  }

  std::vector<uint8_t> Descriptor(uint16_t value) const {
    const uint8_t kind = value >> 8, index = value & 0xFF;
    const auto d = Descriptors(kind_);
    if (kind == 1) return {d.begin(), d.begin() + 18};
    if (kind == 2) return {d.begin() + 18, d.end()};
    if (kind != 3) return {};
    switch (index) {
      case 0: return {4, 3, 0x09, 0x04};  // US English
      case 1: return String_Descriptor("FTDI");
      case 2: return String_Descriptor(setup_.product);
      case 3: return String_Descriptor(Serial());
      default: return {};
    }
  }

  const Chip_Setup setup_;
  const Chip_Kind& kind_;
  const int devnum_, port_;
  std::string node_, sys_;
  UMockdevIoctlBase* handler_ = nullptr;

  mutable std::mutex m_;
  std::deque<Urb> completed_;  // finished URBs of every endpoint, in the order they finished
  std::vector<std::unique_ptr<Uart_Channel>> channels_;  // interface A, B
  bool gone_ = false;
  Clock::time_point reader_held_until_{};
};

struct Bus::Impl {
  UMockdevTestbed* testbed = nullptr;
  mutable std::mutex m;
  std::map<int, std::shared_ptr<Chip>> plugged;
  std::vector<std::shared_ptr<Chip>> unplugged;  // their nodes may still be open
  int next_devnum = 2;

  std::shared_ptr<Chip> Find(int id) const {
    std::lock_guard lock(m);
    const auto it = plugged.find(id);
    if (it == plugged.end()) throw std::invalid_argument("no chip " + std::to_string(id) + " plugged");
    return it->second;
  }
  std::shared_ptr<Chip> Find_Any(int id) const {
    {
      std::lock_guard lock(m);
      for (const auto& c : unplugged)
        if (c->Devnum() == id) return c;
    }
    return Find(id);
  }
  int Free_Port() const {
    std::set<int> used;
    for (const auto& [id, c] : plugged) used.insert(c->Port());
    int port = 1;
    while (used.count(port)) ++port;
    return port;
  }
};

Bus& Bus::Shared() {
  static Bus bus;
  return bus;
}

Bus::Bus() : impl_(std::make_unique<Impl>()) {
  if (!Preload_Loaded())
    throw std::runtime_error("the emulated USB bus needs umockdev's preload library (preload.h)");
  impl_->testbed = umockdev_testbed_new();
}

Bus::~Bus() {
  Unplug_All();
  impl_->unplugged.clear();
  g_object_unref(impl_->testbed);
}

int Bus::Plug(const Chip_Setup& setup) {
  std::lock_guard lock(impl_->m);
  const int devnum = impl_->next_devnum++;
  const int port = setup.port ? setup.port : impl_->Free_Port();
  for (const auto& [id, c] : impl_->plugged)
    if (c->Port() == port) throw std::invalid_argument("port " + std::to_string(port) + " is taken");
  auto c = std::make_shared<Chip>(setup, devnum, port);
  { std::lock_guard handed_over(Handover); }
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(impl_->testbed, c->Node().c_str(), c->Handler(), &error) ||
      !umockdev_testbed_add_from_string(impl_->testbed, c->Sysfs_Entry().c_str(), &error)) {
    const std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot plug the chip in: " + why);
  }
  if (setup.node_denied) chmod((Root() + c->Node()).c_str(), 0);
  impl_->plugged[devnum] = c;
  return devnum;
}

void Bus::Unplug(int id) {
  const std::shared_ptr<Chip> c = impl_->Find(id);
  c->Unplug();
  std::lock_guard lock(impl_->m);
  umockdev_testbed_uevent(impl_->testbed, c->Sys().c_str(), "remove");
  umockdev_testbed_remove_device(impl_->testbed, c->Sys().c_str());
  impl_->plugged.erase(id);
  impl_->unplugged.push_back(c);
}

void Bus::Unplug_All() {
  std::vector<int> ids;
  {
    std::lock_guard lock(impl_->m);
    for (const auto& [id, c] : impl_->plugged) ids.push_back(id);
  }
  for (int id : ids) Unplug(id);
}

Chip_Record Bus::Record(int id, int iface) const { return impl_->Find_Any(id)->Record(iface); }
std::vector<Sent_Mark> Bus::Sent_Marks(int id) const {
  return impl_->Find(id)->With_Channel(0, [](Uart_Channel& c) { return c.marks; });
}
std::string Bus::Sys_Path(int id) const { return impl_->Find(id)->Sys(); }
std::string Bus::Dev_Node(int id) const { return impl_->Find(id)->Node(); }
int Bus::Port(int id) const { return impl_->Find(id)->Port(); }

void Bus::Grant_Access(int id) { chmod((Root() + Dev_Node(id)).c_str(), 0666); }

void Bus::Inject(int id, const Usb_Faults& faults) {
  impl_->Find(id)->With_Channel(0, [&](Uart_Channel& c) { c.Inject(faults); });
}
void Bus::Clear_Faults(int id) { Inject(id, {}); }
void Bus::Starve_In(int id, Clock::duration d) {
  impl_->Find(id)->With_Channel(0, [&](Uart_Channel& c) { c.Starve_In(Clock::now() + d); });
}
void Bus::Hold_Reader(int id, Clock::duration d) { impl_->Find(id)->Hold_Reader(Clock::now() + d); }
void Bus::Line_Error(int id, uint8_t bits) {
  impl_->Find(id)->With_Channel(0, [&](Uart_Channel& c) { c.Line_Error(bits); });
}

std::string Bus::Root() const {
  gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
  std::string r = root;
  g_free(root);
  return r;
}

}  // namespace chip
