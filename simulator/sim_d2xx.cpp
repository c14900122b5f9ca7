// The simulator's driver entry points: the D2XX names (and their "lin_" twins for the bridge
// flavour; the version script of each library decides which are exported). The list of
// attached chips and each instrument's behaviour come from the environment (README.md).
#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/d2xx.h"
#include "sim_frontend.h"
#include "sim_instrument.h"

namespace {

// The block a host hands to FT_SetEventNotification on Linux.
struct Event_Block {
  pthread_cond_t cond;
  pthread_mutex_t mutex;
  int set;
};

struct Port {
  std::string description;
  uint32_t location = 0;
  bool family = false;
  bool open = false;
  std::unique_ptr<sim::Instrument> instrument;
  Event_Block* event = nullptr;
  std::chrono::steady_clock::time_point opened;
  bool paced = false;
  double last_notify = -1;
  bool gone = false;  // unplugged while open: the handle answers nothing any more
};

std::mutex Mutex;  // one driver call at a time
std::vector<std::unique_ptr<Port>> Ports;
bool Listed = false;
sim::Fault_Control Control;  // the faults in force (environment, control file)
bool Unplugged = false;      // the family's instruments are unplugged (fault "vanish")

constexpr const char* Own_Descriptions[] = {"Digital Oscilloscope Korvix", "Vynard"};

bool Is_Family(const std::string& d) { return d == Own_Descriptions[0] || d == Own_Descriptions[1]; }

// An unsigned number from the environment, or `fallback` when unset or not a number.
unsigned long Env_Number(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const unsigned long n = std::strtoul(v, &end, 0);
  return *end ? fallback : n;
}

bool Env_Has_Word(const char* name, const char* word) {
  const char* v = std::getenv(name);
  if (!v) return false;
  const std::string list = std::string(",") + v + ",";
  return list.find(std::string(",") + word + ",") != std::string::npos;
}

// A positive number from the environment, or `fallback`.
double Env_Double(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return *end || !(x > 0) ? fallback : x;
}

// A number of either sign from the environment, or `fallback`.
double Env_Signed_Double(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return *end || !std::isfinite(x) ? fallback : x;
}

// A file's bytes (none when it cannot be read).
std::vector<uint8_t> Read_File(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t end = text.find(separator, from);
    parts.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return parts;
    from = end + 1;
  }
}

// "<baud>,<data bits><N|E|O><stop bits>,<words>": the words in hex, separated by blanks, each
// optionally followed by p (parity bit sent wrong) or s (stop bit sent low). Anything that does
// not read so leaves D1 with the counter.
sim::Uart_Line Read_Uart(const char* v) {
  sim::Uart_Line u;
  if (!v) return u;
  const std::vector<std::string> parts = Split(v, ',');
  if (parts.size() != 3 || parts[1].size() < 3) return u;
  char* end = nullptr;
  const double baud = std::strtod(parts[0].c_str(), &end);
  const std::string& format = parts[1];
  const int bits = std::atoi(format.substr(0, format.size() - 2).c_str());
  const char parity = format[format.size() - 2];
  const int stop = format.back() - '0';
  if (*end || !(baud > 0) || bits < 2 || bits > 32 || (parity != 'N' && parity != 'E' && parity != 'O') ||
      stop < 1 || stop > 2)
    return u;
  for (const std::string& item : Split(parts[2], ' ')) {
    if (item.empty()) continue;
    sim::Uart_Line::Word w;
    w.value = static_cast<uint32_t>(std::strtoul(item.c_str(), &end, 16));
    for (; *end; ++end) {
      if (*end == 'p') w.bad_parity = true;
      else if (*end == 's') w.low_stop = true;
      else return {};
    }
    u.words.push_back(w);
  }
  if (u.words.empty()) return {};
  u.baud = baud;
  u.data_bits = bits;
  u.parity = parity;
  u.stop_bits = stop;
  return u;
}

// The analyser's connection (anything unknown: through) and its front end.
sim::Analyser_Response Read_Analyser(const char* v) {
  sim::Analyser_Response a;
  a.front_end = Env_Has_Word("KORVIX_SIM_FRONTEND", "real");
  if (v) sim::Parse_Analyser(v, a);
  return a;
}

sim::Options Read_Options(const std::string& description) {
  sim::Options o;
  o.device_type = static_cast<uint16_t>(Env_Number("KORVIX_SIM_TYPE", description == "Vynard" ? 49 : 33));
  o.paced = Env_Number("KORVIX_SIM_PACED", 0) != 0;
  sim::Apply_Faults(o, Control.Current());
  o.corrupt_every = static_cast<unsigned>(Env_Number("KORVIX_SIM_CORRUPT", 0));
  o.vcc_raw = static_cast<uint16_t>(Env_Number("KORVIX_SIM_VCC_RAW", 49648));
  o.inputs.a1_freq_hz = Env_Double("KORVIX_SIM_A1_HZ", sim::A1_Freq_Hz);
  o.inputs.uart = Read_Uart(std::getenv("KORVIX_SIM_D1_UART"));
  o.inputs.analyser = Read_Analyser(std::getenv("KORVIX_SIM_ANALYSER"));
  o.inputs.lc = sim::Read_Lc_Setup(std::getenv("KORVIX_SIM_LC"));
  if (const char* file = std::getenv("KORVIX_SIM_ANALYSER_FILE")) o.inputs.analyser_file = file;
  o.rotate = Env_Number("KORVIX_SIM_ROTATE", 0) != 0;
  o.garble_every = static_cast<unsigned>(Env_Number("KORVIX_SIM_GARBLE", 0));
  o.inputs.analog_open = Env_Number("KORVIX_SIM_ANALOG_OPEN", 0) != 0;
  if (Env_Has_Word("KORVIX_SIM_ZERO", "model")) o.calibration = sim::Modelled_Zero_Errors();
  if (Env_Has_Word("KORVIX_SIM_ADC", "model")) o.calibration.converters = sim::Modelled_Adc_Errors();
  if (const char* cable = std::getenv("KORVIX_SIM_TEST_CABLE")) {
    if (cable[0] == '@') o.inputs.test_cable_file = cable + 1;
    else o.inputs.test_cable = std::string(cable) == "1";
  }
  o.calibration.ref_ppm = Env_Signed_Double("KORVIX_SIM_REF_PPM", 0);
  if (const char* flash = std::getenv("KORVIX_SIM_FLASH")) o.flash_path = flash;
  if (const char* strict = std::getenv("KORVIX_SIM_FPGA_STRICT")) {
    o.fpga_strict = true;
    o.fpga_image = Read_File(strict);
  }
  return o;
}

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
  const sim::Options options = Read_Options(p->description);
  p->paced = options.paced;
  p->last_notify = -1;
  p->instrument = std::make_unique<sim::Instrument>(options, p->family, p->location);
  *handle = p;
  return FT_OK;
}

// Signals the host's event block while bytes wait. Paced, a chip signals arriving bytes at
// most once per latency period (2 ms), not on every call.
void Notify(Port& p) {
  const double now = Seconds_Open(p);
  if (!p.event || p.instrument->Pending(now) == 0) return;
  if (p.paced && now - p.last_notify < 0.002) return;
  p.last_notify = now;
  pthread_mutex_lock(&p.event->mutex);
  p.event->set = 1;
  pthread_cond_broadcast(&p.event->cond);
  pthread_mutex_unlock(&p.event->mutex);
}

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
    p.event = (mask & FT_EVENT_RXCHAR) ? static_cast<Event_Block*>(param) : nullptr;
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
SIM_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, UCHAR) {
  return With_Port(h, [](Port&, double) { return FT_OK; });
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
