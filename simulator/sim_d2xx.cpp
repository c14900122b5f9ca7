// The simulator's driver entry points: the D2XX names (and their "lin_" twins for the bridge
// flavour; the version script of each library decides which are exported). The list of
// attached chips and each instrument's behaviour come from the environment (README.md).
//
// The event given to FT_SetEventNotification is signalled as a chip's driver does: paced, from
// a thread of its own when new bytes have arrived, at most once per latency period, whether or
// not the host is inside a driver call; unpaced (no thread, its clock its own), at the end of
// each driver call while bytes wait.
#include <chrono>
#include <condition_variable>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/d2xx.h"
#include "sim_instrument.h"
#include "sim_options.h"

namespace {

struct Port {
  std::string description;
  uint32_t location = 0;
  bool family = false;
  bool open = false;
  std::unique_ptr<sim::Instrument> instrument;
  FT_Event_Block* event = nullptr;
  std::chrono::steady_clock::time_point opened;
  bool paced = false;
  double latency = 0.016;     // the chip's latency timer, seconds (FT_SetLatencyTimer)
  double last_notify = -1;
  uint64_t host_read = 0;     // bytes the host has read since the open
  uint64_t told = 0;          // bytes arrived (read or waiting) when the event was last signalled
  bool gone = false;  // unplugged while open: the handle answers nothing any more
};

std::mutex Mutex;  // one driver call at a time
std::vector<std::unique_ptr<Port>> Ports;
bool Listed = false;
sim::Fault_Control Control;  // the faults in force (environment, control file)
bool Unplugged = false;      // the family's instruments are unplugged (fault "vanish")

constexpr const char* Own_Descriptions[] = {"Digital Oscilloscope Korvix", "Vynard"};

bool Is_Family(const std::string& d) { return d == Own_Descriptions[0] || d == Own_Descriptions[1]; }

// Reads the control file again when it changed; the open instruments take the new faults. A
// vanished instrument is plugged back in when its fault is switched off.
void Refresh_Faults(bool from_environment = false) {
  if (from_environment ? Control.Read_Environment() : Control.Refresh())
    for (const auto& p : Ports)
      if (p->open && p->instrument) p->instrument->Set_Faults(Control.Current());
  if (!Control.Current().vanish) Unplugged = false;
}

// Builds the list of attached chips, unless one of them is open (a chip that was unplugged while
// open does not count); the family's instruments are missing while unplugged.
void List_Ports() {
  Refresh_Faults();
  for (const auto& p : Ports)
    if (p->open && !p->gone) return;
  Ports.clear();
  const char* env = std::getenv("KORVIX_SIM_DEVICES");
  const std::string list = env ? env : Own_Descriptions[0];
  size_t from = 0;
  while (from <= list.size()) {
    const size_t end = std::min(list.find(';', from), list.size());
    if (end > from && !(Unplugged && Is_Family(list.substr(from, end - from)))) {
      auto p = std::make_unique<Port>();
      p->description = list.substr(from, end - from);
      p->family = Is_Family(p->description);
      p->location = 0x0101 + static_cast<uint32_t>(Ports.size());
      Ports.push_back(std::move(p));
    }
    from = end + 1;
  }
  Listed = true;
}

void List_Once() {
  if (!Listed) List_Ports();
}

Port* Find(FT_HANDLE h) {
  for (const auto& p : Ports)
    if (p.get() == h && p->open) return p.get();
  return nullptr;
}

double Seconds_Open(const Port& p) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - p.opened).count();
}

// The latency benchmark's record of when each data frame the host read whole left the link:
// "W <FNV-1a hash of its trailer> <monotonic ns>", in the folder KORVIX_LATENCY_LOG names
// (the program stamps the same frames by the same hash).
FILE* Wire_Log() {
  static FILE* const log = [] {
    const char* folder = std::getenv("KORVIX_LATENCY_LOG");
    return folder && *folder ? std::fopen((std::string(folder) + "/wire.log").c_str(), "w") : nullptr;
  }();
  return log;
}

void Log_Frame(const Port& p, const std::vector<uint8_t>& packet, double end) {
  constexpr size_t Trailer = 160, Crc = 2;
  if (packet.size() < Trailer + Crc) return;
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = packet.size() - Trailer - Crc; i < packet.size() - Crc; ++i)
    hash = (hash ^ packet[i]) * 1099511628211ull;
  const auto left = p.opened + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(end));
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left.time_since_epoch());
  std::fprintf(Wire_Log(), "W %016" PRIx64 " %" PRId64 "\n", hash, static_cast<int64_t>(ns.count()));
  std::fflush(Wire_Log());
}

FT_STATUS Open_Port(Port* p, FT_HANDLE* handle) {
  if (!handle) return FT_INVALID_PARAMETER;
  if (!p) return FT_DEVICE_NOT_FOUND;
  if (p->open) return FT_DEVICE_NOT_OPENED;
  Refresh_Faults(true);
  if (Unplugged && p->family) return FT_DEVICE_NOT_FOUND;
  p->open = true;
  p->gone = false;
  p->event = nullptr;
  p->opened = std::chrono::steady_clock::now();
  const sim::Options options = sim::Read_Options(p->description, Control.Current());
  p->paced = options.paced;
  p->latency = 0.016;
  p->last_notify = -1;
  p->host_read = 0;
  p->told = 0;
  p->instrument = std::make_unique<sim::Instrument>(options, p->family, p->location);
  if (Wire_Log())
    p->instrument->On_Frame_Read(
        [p](const std::vector<uint8_t>& packet, double end) { Log_Frame(*p, packet, end); });
  *handle = p;
  return FT_OK;
}

// Unpaced: signals the host's event block at the end of a driver call while bytes wait.
void Notify(Port& p) {
  if (p.paced || !p.event || p.instrument->Pending(Seconds_Open(p)) == 0) return;
  FT_Signal_Event(p.event);
}

// Paced, under the driver lock: signals the host's event block when bytes that arrived since
// it was last signalled wait to be read, unless it was signalled less than a latency period ago.
void Notify_Arrivals(Port& p) {
  if (!p.open || p.gone || !p.paced || !p.event) return;
  const double now = Seconds_Open(p);
  p.instrument->Queued(now);  // the instrument's output up to now
  const size_t waiting = p.instrument->Pending(now);
  const uint64_t arrived = p.host_read + waiting;
  p.told = std::min(p.told, arrived);  // a purge dropped what it was told of
  if (waiting == 0 || arrived == p.told || now - p.last_notify < p.latency) return;
  p.told = arrived;
  p.last_notify = now;
  FT_Signal_Event(p.event);
}

// The paced chips' own thread: it looks at every paced port with an event once per the
// shortest latency period among them, and sleeps while there is none.
class Notifier {
 public:
  ~Notifier() {
    {
      std::lock_guard lock(Mutex);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Under the driver lock: a port's event, latency or state changed.
  void Changed() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(Mutex);
    while (!stop_) {
      double period = 0;
      for (const auto& p : Ports)
        if (p->open && p->paced && p->event) {
          Notify_Arrivals(*p);
          period = period > 0 ? std::min(period, p->latency) : p->latency;
        }
      if (period > 0)
        changed_.wait_for(lock, std::chrono::duration<double>(period));
      else
        changed_.wait(lock);
    }
  }

  std::condition_variable changed_;
  bool stop_ = false;
  std::thread thread_;
};

// Stopped before the ports and the lock go.
Notifier Paced_Notifier;

// Runs `fn` on an open port under the driver lock. An instrument that vanishes (fault
// "vanish") goes once the host has read its start report: from then on its handle answers every
// call with an I/O error, as a chip does whose cable was pulled.
template <class Fn>
FT_STATUS With_Port(FT_HANDLE h, Fn fn) {
  std::lock_guard lock(Mutex);
  Refresh_Faults();
  Port* p = Find(h);
  if (!p) return FT_INVALID_HANDLE;
  if (p->gone) return FT_IO_ERROR;
  const FT_STATUS s = fn(*p, Seconds_Open(*p));
  if (Control.Current().vanish && p->family && p->instrument->Reported()) {
    p->gone = true;
    Unplugged = true;
  }
  Notify(*p);
  return s;
}

}  // namespace

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

SIM_EXPORT FT_STATUS FT_CreateDeviceInfoList(DWORD* count) {
  std::lock_guard lock(Mutex);
  List_Ports();
  if (count) *count = static_cast<DWORD>(Ports.size());
  return FT_OK;
}

SIM_EXPORT FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
  constexpr DWORD number_only = 0x80000000;
  std::lock_guard lock(Mutex);
  List_Once();
  if (flags & number_only) {
    if (!arg1) return FT_INVALID_PARAMETER;
    *static_cast<DWORD*>(arg1) = static_cast<DWORD>(Ports.size());
    return FT_OK;
  }
  if (!(flags & FT_LIST_BY_INDEX) || !arg2) return FT_INVALID_PARAMETER;
  const auto index = reinterpret_cast<uintptr_t>(arg1);
  if (index >= Ports.size()) return FT_DEVICE_NOT_FOUND;
  const Port& p = *Ports[index];
  switch (flags & 0xF) {
    case FT_OPEN_BY_LOCATION:
      *static_cast<DWORD*>(arg2) = p.location;
      return FT_OK;
    case FT_OPEN_BY_DESCRIPTION:
    case FT_OPEN_BY_SERIAL_NUMBER: {
      const std::string text = (flags & 0xF) == FT_OPEN_BY_DESCRIPTION
                                   ? p.description
                                   : "KVX" + std::to_string(p.location);
      const size_t n = std::min<size_t>(text.size(), FT_DESCRIPTION_SIZE - 1);
      std::memcpy(arg2, text.data(), n);
      static_cast<char*>(arg2)[n] = 0;
      return FT_OK;
    }
    default:
      return FT_INVALID_PARAMETER;
  }
}

SIM_EXPORT FT_STATUS FT_Open(int device_number, FT_HANDLE* handle) {
  std::lock_guard lock(Mutex);
  Refresh_Faults();
  List_Once();
  const bool exists = device_number >= 0 && static_cast<size_t>(device_number) < Ports.size();
  return Open_Port(exists ? Ports[device_number].get() : nullptr, handle);
}

SIM_EXPORT FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
  std::lock_guard lock(Mutex);
  Refresh_Faults();
  List_Once();
  for (const auto& p : Ports) {
    const bool match = flags == FT_OPEN_BY_LOCATION ? p->location == reinterpret_cast<uintptr_t>(arg)
                       : flags == FT_OPEN_BY_DESCRIPTION && arg
                           ? p->description == static_cast<const char*>(arg)
                           : false;
    if (match) return Open_Port(p.get(), handle);
  }
  return FT_DEVICE_NOT_FOUND;
}

SIM_EXPORT FT_STATUS FT_Close(FT_HANDLE h) {
  std::lock_guard lock(Mutex);
  Port* p = Find(h);
  if (!p) return FT_INVALID_HANDLE;
  p->open = false;
  p->instrument.reset();
  p->event = nullptr;
  return FT_OK;
}

SIM_EXPORT FT_STATUS FT_Read(FT_HANDLE h, void* buffer, DWORD to_read, DWORD* read) {
  return With_Port(h, [&](Port& p, double now) {
    if (!buffer || !read) return FT_INVALID_PARAMETER;
    *read = static_cast<DWORD>(p.instrument->Read(static_cast<uint8_t*>(buffer), to_read, now));
    p.host_read += *read;
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_Write(FT_HANDLE h, void* buffer, DWORD to_write, DWORD* written) {
  return With_Port(h, [&](Port& p, double now) {
    if (!buffer || !written) return FT_INVALID_PARAMETER;
    p.instrument->Write(static_cast<const uint8_t*>(buffer), to_write, now);
    *written = to_write;
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE h, DWORD* rx_bytes) {
  return With_Port(h, [&](Port& p, double now) {
    if (!rx_bytes) return FT_INVALID_PARAMETER;
    *rx_bytes = static_cast<DWORD>(p.instrument->Queued(now));
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE h, DWORD* rx_bytes, DWORD* tx_bytes, DWORD* event) {
  return With_Port(h, [&](Port& p, double now) {
    if (!rx_bytes || !tx_bytes || !event) return FT_INVALID_PARAMETER;
    *rx_bytes = static_cast<DWORD>(p.instrument->Queued(now));
    *tx_bytes = 0;  // the simulated link sends at once
    *event = 0;
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE h) {
  return With_Port(h, [](Port& p, double) {
    p.instrument->Reset_Port();
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_Purge(FT_HANDLE h, ULONG mask) {
  return With_Port(h, [&](Port& p, double) {
    if (mask & FT_PURGE_RX) p.instrument->Purge_Rx();
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) {
  return With_Port(h, [&](Port& p, double) {
    p.instrument->Set_Bit_Mode(mask, mode);
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_GetModemStatus(FT_HANDLE h, ULONG* modem_status) {
  return With_Port(h, [&](Port& p, double) {
    if (!modem_status) return FT_INVALID_PARAMETER;
    *modem_status = p.instrument->Cts() ? FT_MODEM_STATUS_CTS : 0;
    return FT_OK;
  });
}

SIM_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE h, DWORD mask, void* param) {
  return With_Port(h, [&](Port& p, double) {
    p.event = (mask & FT_EVENT_RXCHAR) ? static_cast<FT_Event_Block*>(param) : nullptr;
    if (p.paced) Paced_Notifier.Changed();
    return FT_OK;
  });
}

// Configuration the simulated link takes without effect.
SIM_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE h, ULONG) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE h, ULONG, ULONG) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
// A chip's latency timer runs from 1 to 255 ms (0 counts as 1).
SIM_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, UCHAR ms) {
  return With_Port(h, [ms](Port& p, double) {
    p.latency = std::max<UCHAR>(ms, 1) / 1000.0;
    if (p.paced) Paced_Notifier.Changed();
    return FT_OK;
  });
}
SIM_EXPORT FT_STATUS FT_StopInTask(FT_HANDLE h) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_RestartInTask(FT_HANDLE h) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_CyclePort(FT_HANDLE h) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, UCHAR, UCHAR, UCHAR) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE h, USHORT, UCHAR, UCHAR) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_SetRts(FT_HANDLE h) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}
SIM_EXPORT FT_STATUS FT_SetChars(FT_HANDLE h, UCHAR, UCHAR, UCHAR, UCHAR) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
}

// The bridge flavour's names.
#define SIM_BRIDGE(name, ...) \
  SIM_EXPORT FT_STATUS lin_##name(__VA_ARGS__) __attribute__((alias(#name)));
SIM_BRIDGE(FT_Open, int, FT_HANDLE*)
SIM_BRIDGE(FT_Close, FT_HANDLE)
SIM_BRIDGE(FT_Read, FT_HANDLE, void*, DWORD, DWORD*)
SIM_BRIDGE(FT_Write, FT_HANDLE, void*, DWORD, DWORD*)
SIM_BRIDGE(FT_GetQueueStatus, FT_HANDLE, DWORD*)
SIM_BRIDGE(FT_ResetDevice, FT_HANDLE)
SIM_BRIDGE(FT_SetBaudRate, FT_HANDLE, ULONG)
SIM_BRIDGE(FT_SetTimeouts, FT_HANDLE, ULONG, ULONG)
SIM_BRIDGE(FT_SetLatencyTimer, FT_HANDLE, UCHAR)
SIM_BRIDGE(FT_ListDevices, void*, void*, DWORD)
SIM_BRIDGE(FT_OpenEx, void*, DWORD, FT_HANDLE*)
SIM_BRIDGE(FT_CreateDeviceInfoList, DWORD*)
SIM_BRIDGE(FT_SetBitMode, FT_HANDLE, UCHAR, UCHAR)
SIM_BRIDGE(FT_StopInTask, FT_HANDLE)
SIM_BRIDGE(FT_RestartInTask, FT_HANDLE)
SIM_BRIDGE(FT_Purge, FT_HANDLE, ULONG)
