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
#include <stdexcept>
#include <thread>

#include "preload.h"

namespace chip {
namespace {

constexpr uint16_t Vendor_Ftdi = 0x0403;
constexpr uint8_t Ep_In = 0x81, Ep_Out = 0x02;
constexpr uint8_t Modem_Status[2] = {0x31, 0x60};  // CTS, DSR, bit 0 always set; transmitter empty
constexpr size_t Echo_Limit = 4 << 20;               // bit-bang echo bytes held for the host
constexpr size_t Mark_Limit = 1 << 20;
// The emulated node always polls ready, so libusb asks again at once while nothing is ready: a
// short pause before "try again" keeps that from eating a core.
constexpr auto Idle_Pause = std::chrono::microseconds(200);

// umockdev hands a chip to its worker thread with synchronisation that ThreadSanitizer cannot
// see; taking this after a chip is made, and before each call on the worker, shows the order.
std::mutex Handover;

struct Product_Type {
  uint16_t product_id, bcd_device, packet;
  const char* speed;
};
constexpr Product_Type Full_Speed{0x6001, 0x0600, 64, "12"};   // an R type
constexpr Product_Type High_Speed{0x6014, 0x0900, 512, "480"};  // an H type

// The device descriptor and the configuration with one vendor interface and its two bulk
// endpoints, as sysfs's "descriptors" holds them.
std::vector<uint8_t> Descriptors(const Product_Type& t) {
  const uint8_t lo = t.packet & 0xFF, hi = t.packet >> 8;
  return {18, 1, 0x00, 0x02, 0, 0, 0, static_cast<uint8_t>(t.packet == 512 ? 64 : 8),
          Vendor_Ftdi & 0xFF, Vendor_Ftdi >> 8, static_cast<uint8_t>(t.product_id),
          static_cast<uint8_t>(t.product_id >> 8), static_cast<uint8_t>(t.bcd_device),
          static_cast<uint8_t>(t.bcd_device >> 8), 1, 2, 3, 1,
          // configuration
          9, 2, 32, 0, 1, 1, 0, 0xA0, 0x2D,
          // interface 0: vendor class, two endpoints
          9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2,
          7, 5, Ep_In, 2, lo, hi, 0,
          7, 5, Ep_Out, 2, lo, hi, 0};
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

// A URB the host submitted, resolved into this process's copy while it is in flight.
struct Urb {
  UMockdevIoctlData* urb = nullptr;
  UMockdevIoctlData* buffer = nullptr;
  size_t filled = 0;  // bytes put into an IN buffer so far
  bool held = false;  // never answered: the host's time-out gives it up
  usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
  uint8_t* Data() const { return buffer ? buffer->data : nullptr; }
  size_t Length() const { return buffer ? static_cast<size_t>(buffer->data_len) : 0; }
};

}  // namespace

// One chip on the bus: its ioctl handler and its state, guarded by its mutex.
class Chip {
 public:
  Chip(const Chip_Setup& setup, int devnum) : setup_(setup), devnum_(devnum) {
    type_ = setup.high_speed ? High_Speed : Full_Speed;
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", devnum);
    node_ = node;
    sys_ = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(devnum);
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(On_Ioctl), this);
  }
  ~Chip() {
    std::lock_guard lock(m_);
    for (auto* list : {&pending_, &completed_})
      for (Urb& u : *list) Release(u);
    g_object_unref(handler_);
  }

  UMockdevIoctlBase* Handler() const { return handler_; }
  const std::string& Node() const { return node_; }
  const std::string& Sys() const { return sys_; }

  std::string Sysfs_Entry() const {
    const std::string dev = node_.substr(5);  // without "/dev/"
    char ids[256];
    std::snprintf(ids, sizeof ids,
                  "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\nA: bcdDevice=%04x\\n\nA: busnum=1\\n\n"
                  "A: devnum=%d\\n\nA: speed=%s\\n\n",
                  Vendor_Ftdi, type_.product_id, type_.bcd_device, devnum_, type_.speed);
    return "P: " + sys_.substr(4) + "\nN: " + dev +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
           node_.substr(node_.size() - 3) + "\nE: DEVNAME=" + node_ + "\n" + ids +
           "A: bConfigurationValue=1\\n\nA: manufacturer=FTDI\\n\nA: product=" + setup_.product +
           "\\n\nA: serial=" + Serial() + "\\n\nH: descriptors=" + Hex(Descriptors(type_)) + "\n";
  }

  void Unplug() {
    std::lock_guard lock(m_);
    gone_ = true;
    for (Urb& u : pending_) {
      u.Fields()->status = -ENODEV;
      u.Fields()->actual_length = static_cast<int>(u.filled);
      completed_.push_back(u);
    }
    pending_.clear();
  }
  void Hold_Next_In() {
    std::lock_guard lock(m_);
    hold_next_ = true;
  }
  Chip_Record Record() const {
    std::lock_guard lock(m_);
    return record_;
  }
  std::vector<Sent_Mark> Marks() const {
    std::lock_guard lock(m_);
    return marks_;
  }

 private:
  static gboolean On_Ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    { std::lock_guard handed_over(Handover); }
    return static_cast<Chip*>(self)->Ioctl(client);
  }

  std::string Serial() const { return "KVX" + std::to_string(1000 + devnum_); }

  gboolean Ioctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock lock(m_);
    if (gone_ && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return TRUE;
    }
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
      case USBDEVFS_CLAIMINTERFACE:
        ++record_.claims;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_SETCONFIGURATION:
      case USBDEVFS_SETINTERFACE:
      case USBDEVFS_CLEAR_HALT:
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
          umockdev_ioctl_client_complete(client, -1, gone_now() ? ENODEV : EAGAIN);
        }
        return TRUE;
      case USBDEVFS_DISCARDURB:
        Discard(client, arg);
        return TRUE;
      default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
  }

  bool gone_now() {
    std::lock_guard lock(m_);
    return gone_;
  }

  static void Release(Urb& u) {
    if (u.buffer) g_object_unref(u.buffer);
    if (u.urb) g_object_unref(u.urb);
    u = {};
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
    const Clock::time_point now = Clock::now();
    if (!pending_.empty() && !(f->type == USBDEVFS_URB_TYPE_BULK && f->endpoint == Ep_In))
      ++record_.calls_during_read;
    if (f->type == USBDEVFS_URB_TYPE_CONTROL) {
      Control(u);
      completed_.push_back(u);
    } else if (f->type == USBDEVFS_URB_TYPE_BULK && f->endpoint == Ep_Out) {
      Bulk_Out(u.Data(), u.Length(), now);
      u.Fields()->actual_length = static_cast<int>(u.Length());
      completed_.push_back(u);
    } else if (f->type == USBDEVFS_URB_TYPE_BULK && f->endpoint == Ep_In) {
      u.held = hold_next_;
      hold_next_ = false;
      pending_.push_back(u);
    } else {
      Release(u);
      umockdev_ioctl_client_complete(client, -1, EINVAL);
      return;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  // Hands the oldest finished URB back; false when none is ready.
  bool Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    Serve_In(Clock::now());
    if (completed_.empty()) return false;
    Urb u = completed_.front();
    completed_.pop_front();
    UMockdevIoctlData* ptr = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(ptr, 0, u.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(ptr);
    Release(u);
    return true;
  }

  void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const auto address = *reinterpret_cast<const unsigned long*>(arg->data);
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
      if (it->urb->client_addr == address) {
        it->Fields()->status = -ENOENT;
        it->Fields()->actual_length = static_cast<int>(it->filled);
        completed_.push_back(*it);
        pending_.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
      }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
  }

  // --- control requests ---------------------------------------------------------------------

  void Control(Urb& u) {
    if (u.Length() < 8) {
      u.Fields()->status = -EPIPE;
      return;
    }
    const uint8_t* s = u.Data();
    Control_Request r{s[0], s[1], static_cast<uint16_t>(s[2] | s[3] << 8),
                      static_cast<uint16_t>(s[4] | s[5] << 8), static_cast<uint16_t>(s[6] | s[7] << 8)};
    record_.requests.push_back(r);
    std::vector<uint8_t> reply;
    if (r.type == 0x80 && r.request == 6) {
      reply = Descriptor(r.value);
    } else if (r.type == 0x80 && r.request == 8) {
      reply = {1};  // configuration 1
    } else if (r.type == 0x40) {
      Vendor(r);
    } else if (r.type == 0xC0) {
      reply = r.request == 0x0A ? std::vector<uint8_t>{static_cast<uint8_t>(record_.latency_ms)}
              : r.request == 5  ? std::vector<uint8_t>(Modem_Status, Modem_Status + 2)
                                : std::vector<uint8_t>(r.length, 0);
    }
    const size_t n = std::min({reply.size(), size_t{r.length}, u.Length() - 8});
    if (n) std::memcpy(u.Data() + 8, reply.data(), n);
    u.Fields()->actual_length = static_cast<int>(r.type & 0x80 ? n : std::min<size_t>(r.length, u.Length() - 8));
  }

  std::vector<uint8_t> Descriptor(uint16_t value) const {
    const uint8_t kind = value >> 8, index = value & 0xFF;
    if (kind == 1) {
      const auto d = Descriptors(type_);
      return {d.begin(), d.begin() + 18};
    }
    if (kind == 2) {
      const auto d = Descriptors(type_);
      return {d.begin() + 18, d.end()};
    }
    if (kind != 3) return {};
    switch (index) {
      case 0: return {4, 3, 0x09, 0x04};  // US English
      case 1: return String_Descriptor("FTDI");
      case 2: return String_Descriptor(setup_.product);
      case 3: return String_Descriptor(Serial());
      default: return {};
    }
  }

  void Vendor(const Control_Request& r) {
    switch (r.request) {
      case Sio_Reset:
        if (r.value == 0 || r.value == Purge_Host_Reads) Purge_Host_Side();
        break;
      case Sio_Set_Latency:
        record_.latency_ms = std::max<int>(1, r.value & 0xFF);
        break;
      case Sio_Set_Bit_Mode: {
        const bool on = (r.value >> 8) == 0x01;
        if (on != bit_bang_ && setup_.peer) setup_.peer->Bit_Bang(on);
        bit_bang_ = on;
        record_.bit_bang = on;
        break;
      }
      default:
        break;
    }
  }

  // Drops what the chip holds for the host: the echo, and what arrived at the UART by now.
  void Purge_Host_Side() {
    fifo_.clear();
    if (setup_.peer) setup_.peer->Drop_Arrived(Clock::now());
  }

  // --- bulk data ----------------------------------------------------------------------------

  void Bulk_Out(const uint8_t* data, size_t n, Clock::time_point now) {
    record_.bytes_out += n;
    if (!n) return;
    if (bit_bang_) {
      record_.bit_bang_bytes += n;
      // Asynchronous bit-bang: the pins follow each byte, and each is sampled back for the host.
      fifo_.insert(fifo_.end(), data, data + n);
      if (fifo_.size() > Echo_Limit) fifo_.erase(fifo_.begin(), fifo_.end() - Echo_Limit);
      if (setup_.peer) setup_.peer->Pins(data, n);
    } else if (setup_.peer) {
      setup_.peer->Serial_In(data, n, now);
    }
  }

  // Fills the IN URBs in their order: full packets while the chip holds a packet's worth, then
  // a short one (perhaps only the status bytes) once the latency timer has run out.
  void Serve_In(Clock::time_point now) {
    while (!pending_.empty() && !pending_.front().held) {
      if (!Fill(pending_.front(), now)) return;
      completed_.push_back(pending_.front());
      pending_.pop_front();
    }
  }

  bool Fill(Urb& u, Clock::time_point now) {
    const size_t packet = type_.packet, payload = packet - 2;
    for (;;) {
      const size_t room = u.Length() - u.filled;
      if (room < packet) return Finish(u);
      Top_Up(room / packet * payload, now);
      if (fifo_.size() >= payload) {
        Put_Packet(u, payload, now);
        continue;
      }
      if (now - last_packet_ < std::chrono::milliseconds(record_.latency_ms)) return false;
      Put_Packet(u, fifo_.size(), now);
      return Finish(u);
    }
  }

  bool Finish(Urb& u) {
    u.Fields()->actual_length = static_cast<int>(u.filled);
    return true;
  }

  // Takes what arrived at the UART into the chip, up to `want` bytes held.
  void Top_Up(size_t want, Clock::time_point now) {
    if (bit_bang_ || !setup_.peer || fifo_.size() >= want) return;
    uint8_t buf[16384];
    const size_t n = setup_.peer->Serial_Out(buf, std::min(sizeof buf, want - fifo_.size()), now);
    fifo_.insert(fifo_.end(), buf, buf + n);
  }

  void Put_Packet(Urb& u, size_t data, Clock::time_point now) {
    uint8_t* p = u.Data() + u.filled;
    p[0] = Modem_Status[0];
    p[1] = Modem_Status[1];
    std::copy_n(fifo_.begin(), data, p + 2);
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(data));
    u.filled += 2 + data;
    last_packet_ = now;
    ++record_.in_packets;
    record_.bytes_in += data;
    if (marks_.size() < Mark_Limit) marks_.push_back({now, record_.bytes_in});
  }

  const Chip_Setup setup_;
  const int devnum_;
  Product_Type type_;
  std::string node_, sys_;
  UMockdevIoctlBase* handler_ = nullptr;

  mutable std::mutex m_;
  Chip_Record record_;
  std::vector<Sent_Mark> marks_;
  bool gone_ = false;
  bool bit_bang_ = false;
  bool hold_next_ = false;
  std::deque<uint8_t> fifo_;  // bytes for the host
  std::deque<Urb> pending_;   // IN URBs waiting for data
  std::deque<Urb> completed_;
  Clock::time_point last_packet_{};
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
  auto c = std::make_shared<Chip>(setup, devnum);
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

Chip_Record Bus::Record(int id) const { return impl_->Find(id)->Record(); }
std::vector<Sent_Mark> Bus::Sent_Marks(int id) const { return impl_->Find(id)->Marks(); }
std::string Bus::Sys_Path(int id) const { return impl_->Find(id)->Sys(); }
std::string Bus::Dev_Node(int id) const { return impl_->Find(id)->Node(); }
void Bus::Hold_Next_In(int id) { impl_->Find(id)->Hold_Next_In(); }

std::string Bus::Root() const {
  gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
  std::string r = root;
  g_free(root);
  return r;
}

}  // namespace chip
