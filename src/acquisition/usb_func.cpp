#include "acquisition/usb_func.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "acquisition/sc_thread.h"
#include "acquisition/usb_access.h"
#include "platform/driver_lock.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

std::atomic<FT_HANDLE> Usb_Handle{nullptr};
std::atomic<int32_t> Usb_Status{Usb_No_Library};
std::atomic<uint8_t> Wine_Driver, Native_Driver, Usb_Device_Open, Usb_Flow_Control;
std::atomic<uint32_t> Usb_Link_Generation;

const std::array<Ft_Entry_Info, Ft_Entry_Count> Ft_Entries = {{
    {"FT_Open", 110}, {"FT_Close", 111}, {"FT_Read", 112}, {"FT_Write", 113},
    {"FT_GetQueueStatus", 114}, {"FT_ResetDevice", 115}, {"FT_SetBaudRate", 116},
    {"FT_SetTimeouts", 117}, {"FT_SetLatencyTimer", 118}, {"FT_ListDevices", 119},
    {"FT_OpenEx", 120}, {"FT_CreateDeviceInfoList", 121}, {"FT_SetBitMode", 122},
    {"FT_StopInTask", 123}, {"FT_RestartInTask", 124}, {"FT_Purge", 125},
    {"FT_CyclePort", 130}, {"FT_SetDataCharacteristics", 131}, {"FT_GetModemStatus", 132},
    {"FT_SetFlowControl", 133}, {"FT_SetRts", 134}, {"FT_SetChars", 135},
    {"FT_SetEventNotification", 136}, {"FT_GetStatus", 137},
}};

std::array<std::atomic<void*>, Ft_Entry_Count> Ft_Entry_Table;

namespace {

void* Library = nullptr;

constexpr const char* KorvP1_Description = "Digital Oscilloscope";
constexpr const char* KorvP1A_Description = "Digital Oscilloscope Korv";
constexpr ULONG Link_Baud = 3000000;
constexpr ULONG Link_Timeout_Ms = 500;
constexpr UCHAR Link_Latency_Ms = 2;
constexpr UCHAR Xon_Char = 0x13, Xoff_Char = 0x17;

// --- calling the driver -----------------------------------------------------------------

// Every driver call goes through here, one call at a time: the driver mutex is held for the
// call alone, so the GUI thread's calls (link probe, reset pulse, re-open) and the worker's
// never overlap, and neither thread waits longer than one call of the other.
template <class Fn, class... Args>
FT_STATUS Call_Driver(Ft_Entry entry, Args... args) {
  const auto fn = reinterpret_cast<Fn>(Ft_Entry_Table[entry].load());
  if (!fn) return FT_DEVICE_NOT_OPENED;
  std::lock_guard lock(Driver_Mutex);
  return fn(args...);
}

template <class Fn, class... Args>
FT_STATUS Call_With_Handle(Ft_Entry entry, FT_HANDLE handle, Args... args) {
  if (!handle) return FT_INVALID_HANDLE;
  return Call_Driver<Fn>(entry, handle, args...);
}

// Zeroed 8-byte storage for a 32-bit out-parameter, copied out afterwards.
struct Out_Word {
  alignas(8) uint32_t word[2] = {0, 0};
  DWORD* Ptr() { return word; }
  void Copy_To(DWORD* dst) const {
    if (dst) *dst = word[0];
  }
};

// --- loading ------------------------------------------------------------------------------

bool Exports_Bridge_Names(void* lib) {
  for (int e = 0; e < Ft_Bridge_Entry_Count; ++e)
    if (dlsym(lib, (std::string("lin_") + Ft_Entries[e].name).c_str())) return true;
  return false;
}

// Loads the driver library unless one is loaded. False when none could be loaded.
bool Load_Library() {
  if (Library) return true;
  const char* path = std::getenv("KORVIX_D2XX");
  if (path && *path) {
    Library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!Library) return false;
    (Exports_Bridge_Names(Library) ? Wine_Driver : Native_Driver) = 1;
    return true;
  }
  Library = dlopen("liblin_ftd2xx.so", RTLD_NOW | RTLD_LOCAL);
  if (Library) {
    Wine_Driver = 1;
    return true;
  }
  Library = dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL);
  if (Library) Native_Driver = 1;
  return Library != nullptr;
}

// The bridge's calls beyond the sixteen every bridge has: the link's line settings, its flow
// control, the status the chip reports and the event notification on received bytes. A bridge
// without them runs the link as before (and is polled).
constexpr Ft_Entry Bridge_Link_Entries[] = {Ft_SetDataCharacteristics, Ft_GetModemStatus,
                                            Ft_SetFlowControl, Ft_SetRts, Ft_SetEventNotification};

void* Find_Entry(Ft_Entry e) {
  return dlsym(Library, ((Wine_Driver ? "lin_" : "") + std::string(Ft_Entries[e].name)).c_str());
}

// Resolves the entry points of the loaded flavour; returns 0 or the first missing one's code.
int32_t Resolve_Entries() {
  for (auto& e : Ft_Entry_Table) e = nullptr;
  const int count = Wine_Driver ? Ft_Bridge_Entry_Count : Ft_Entry_Count;
  for (int e = 0; e < count; ++e) {
    void* address = Find_Entry(static_cast<Ft_Entry>(e));
    if (!address) return Ft_Entries[e].error_code;
    Ft_Entry_Table[e] = address;
  }
  if (Wine_Driver)
    for (Ft_Entry e : Bridge_Link_Entries) Ft_Entry_Table[e] = Find_Entry(e);
  return 0;
}

// --- boxes --------------------------------------------------------------------------------

// The program's file name without folder and extension.
std::string Program_Title() {
  std::string name = program_invocation_short_name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

int Box(const std::string& text, unsigned flags) {
  return ui::Ui().Message_Box(Program_Title(), text, flags);
}

std::string Device_Lines(const std::string& description, DWORD index, DWORD location) {
  return "\r\nDescription = '" + description + "'  \r\nDev_Index = " + std::to_string(index) +
         "\r\nDev_Loc = " + std::to_string(location);
}

// --- finding the instrument -----------------------------------------------------------------

struct Device_Entry {
  bool ok = false;
  DWORD location = 0;
  std::string description;
};

Device_Entry Read_Device(DWORD index) {
  Device_Entry d;
  Out_Word location;
  void* by_index = reinterpret_cast<void*>(static_cast<uintptr_t>(index));
  if (Usb_FT_ListDevices(by_index, location.Ptr(), FT_LIST_BY_INDEX | FT_OPEN_BY_LOCATION) != FT_OK)
    return d;
  char text[FT_DESCRIPTION_SIZE + 8] = {};
  if (Usb_FT_ListDevices(by_index, text, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) != FT_OK)
    return d;
  text[FT_DESCRIPTION_SIZE - 1] = 0;
  d.ok = true;
  d.location = location.word[0];
  d.description = text;
  return d;
}

bool Is_Own(const std::string& d) { return d == Family_Descriptions[0] || d == Family_Descriptions[1]; }

FT_STATUS Open_By_Location(DWORD location, std::atomic<FT_HANDLE>* handle) {
  FT_HANDLE h = nullptr;
  const FT_STATUS s =
      Usb_FT_OpenEx(reinterpret_cast<void*>(static_cast<uintptr_t>(location)), FT_OPEN_BY_LOCATION, &h);
  if (s == FT_OK) *handle = h;
  return s;
}

// First pass: the family's own instruments, lowest index first.
int32_t Open_Own_Device(DWORD count, std::atomic<FT_HANDLE>* handle) {
  int32_t result = Usb_Device_Not_Found;
  for (DWORD i = 0; i < count; ++i) {
    const Device_Entry d = Read_Device(i);
    if (!d.ok || !Is_Own(d.description)) {
      result = Usb_Device_Not_Found;
      continue;
    }
    if (Debug_Mode &&
        Box("True device found." + Device_Lines(d.description, i, d.location) + "\r\nOpen ?",
            ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
      result = Usb_Device_Not_Found;
      continue;
    }
    result = static_cast<int32_t>(Open_By_Location(d.location, handle));
    if (result == 0) break;
  }
  return result;
}

// Second pass: any other device, except the older models, which are refused with a box.
int32_t Open_Other_Device(DWORD count, int32_t result, std::atomic<FT_HANDLE>* handle) {
  for (DWORD i = 0; i < count; ++i) {
    const Device_Entry d = Read_Device(i);
    if (!d.ok || Is_Own(d.description)) continue;
    if (Debug_Mode) {
      if (Box("Other device found." + Device_Lines(d.description, i, d.location) + "\r\nTry to open ?",
              ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES)
        continue;
    } else if (d.description == KorvP1_Description) {
      Box("KorvP1 device found. \r\nPlease, use KorvP1 software.", ui::MB_OK | ui::MB_ICONSTOP);
      continue;
    } else if (d.description == KorvP1A_Description) {
      Box("KorvP1A or KorvQ1 device found. \r\nPlease, use KorvQ1 software.",
          ui::MB_OK | ui::MB_ICONSTOP);
      continue;
    }
    result = static_cast<int32_t>(Open_By_Location(d.location, handle));
    if (result == 0) break;
  }
  return result;
}

// The link as the instrument expects it: 3,000,000 baud, 8N1, RTS/CTS flow control while the
// instrument asserts CTS (unless the INI forbids it), 500 ms time-outs, a 2 ms latency timer;
// the driver also signals the worker's event on received bytes. A bridge without the calls for
// the line settings, flow control or the notification is run without them. Results are not checked: a
// dead link shows later, in the FPGA configuration's connection wait and the watchdog.
void Configure_Link(FT_HANDLE h) {
  Usb_FT_ResetDevice(h);
  Usb_FT_SetBaudRate(h, Link_Baud);
  Usb_FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  ULONG modem = 0;
  Usb_FT_GetModemStatus(h, &modem);
  Usb_Choose_Flow_Control(h, modem);
  Usb_FT_SetTimeouts(h, Link_Timeout_Ms, Link_Timeout_Ms);
  Usb_FT_SetLatencyTimer(h, Link_Latency_Ms);
  if (Usb_Driver_Signals_Bytes()) Usb_FT_SetEventNotification(h, FT_EVENT_RXCHAR, &Thread_Wake_Event);
}

int32_t Count_Devices(DWORD& count) {
  Out_Word n;
  const FT_STATUS s = Usb_FT_CreateDeviceInfoList(n.Ptr());
  count = n.word[0];
  if (s != FT_OK) return static_cast<int32_t>(s);
  return count == 0 ? Usb_Device_Not_Found : 0;
}

int32_t Open_Bridge(std::atomic<FT_HANDLE>* handle) {
  DWORD count = 0;
  if (const int32_t r = Count_Devices(count)) return r;
  if (Debug_Mode)
    Box("Linux Wine Driver loaded\r\nNumber of devices = " + std::to_string(count) + ". ",
        ui::MB_OK | ui::MB_ICONEXCLAMATION);
  FT_HANDLE h = nullptr;
  const FT_STATUS s = Usb_FT_Open(0, &h);
  if (s != FT_OK) return static_cast<int32_t>(s);
  *handle = h;
  Usb_Device_Open = 1;
  Configure_Link(h);
  return 0;
}

int32_t Open_Native(std::atomic<FT_HANDLE>* handle) {
  DWORD count = 0;
  if (const int32_t r = Count_Devices(count)) return r;
  if (Debug_Mode && count >= 2)
    Box("Number of devices = " + std::to_string(count) + ". ", ui::MB_OK | ui::MB_ICONEXCLAMATION);
  int32_t result = Open_Own_Device(count, handle);
  if (result != 0) result = Open_Other_Device(count, result, handle);
  if (result == 0) {
    Usb_Device_Open = 1;
    Configure_Link(*handle);
  }
  return result;
}

}  // namespace

// --- the unit's interface -----------------------------------------------------------------

int32_t Usb_Open_Device(std::atomic<FT_HANDLE>* handle) {
  if (!Load_Library()) return Usb_No_Library;
  if (const int32_t missing = Resolve_Entries()) return missing;
  if (Usb_Device_Open) Usb_Close_Device();
  return Wine_Driver ? Open_Bridge(handle) : Open_Native(handle);
}

void Usb_Choose_Flow_Control(FT_HANDLE h, ULONG modem_status) {
  if ((modem_status & FT_MODEM_STATUS_CTS) && FLOW_CTRL_OFF != 1 &&
      Usb_FT_SetFlowControl(h, FT_FLOW_RTS_CTS, Xon_Char, Xoff_Char) == FT_OK) {
    Usb_FT_SetRts(h);
    Usb_Flow_Control = 1;
    return;
  }
  Usb_FT_SetFlowControl(h, FT_FLOW_NONE, Xon_Char, Xoff_Char);
  Usb_Flow_Control = 0;
}

void Usb_Close_Device() {
  ++Usb_Link_Generation;
  Usb_Flow_Control = 0;
  if (Usb_Device_Open) Usb_FT_Close(Usb_Handle);
  Usb_Device_Open = 0;
  Usb_Handle = nullptr;
}

void Usb_Unload_Driver() {
  Usb_Close_Device();
  for (auto& e : Ft_Entry_Table) e = nullptr;
  if (Library) dlclose(Library);
  Library = nullptr;
  Wine_Driver = 0;
  Native_Driver = 0;
}

bool Usb_Driver_Signals_Bytes() {
  return !Wine_Driver || Ft_Entry_Table[Ft_SetEventNotification].load() != nullptr;
}

std::string Int_To_Str(int32_t value) { return std::to_string(value); }

namespace {
// The results with which an open ends when the instrument's node is refused.
bool Refusal_Explains(int32_t code) { return code == Usb_Device_Not_Found || code == FT_DEVICE_NOT_OPENED; }
}  // namespace

void Usb_Report_Refused_Device(int32_t code) {
  if (Refusal_Explains(code) && Family_Device_Access_Denied()) Usb_Error_Message(code);
}

void Usb_Error_Message(int32_t code) {
  const bool ru = Lang_Russian;
  std::string text;
  if (code == 1) {
    text = ru ? "Неверный дескриптор." : "Invalid handle.";
  } else if (code == 2) {
    text = ru ? "Устройство не найдено." : "Device not found.";
  } else if (code == 3) {
    text = "Device not opened. Make sure serial port driver is not loaded \r\n";
  } else if (code == Usb_No_Library) {
    text = "Can't load ftd2xx.dll or lin_ftd2xx.dll.so";
  } else {
    for (const Ft_Entry_Info& e : Ft_Entries)
      if (e.error_code == code) text = std::string("Ftd2xx.dll error.\r\nCan't find ") + e.name;
    if (text.empty()) text = (ru ? "Ошибка - " : "Error - ") + Int_To_Str(code);
  }
  // An instrument that is there but may not be opened is not found either: say why.
  if (Refusal_Explains(code))
    if (const Access_Finding refused = Find_Access_Refusal(); refused.refusal != Access_Refusal::None)
      text += (text.ends_with("\r\n") ? "" : "\r\n") + Device_Access_Text(refused);
  const std::string caption = std::string(ru ? "Ошибка USB" : "USB Error") + " - " + Int_To_Str(code);
  ui::Ui().Message_Box(caption, text, ui::MB_OK | ui::MB_ICONSTOP);
}

// --- wrappers ---------------------------------------------------------------------------

FT_STATUS Usb_FT_Open(int device_number, FT_HANDLE* handle) {
  return Call_Driver<FT_Open_Fn>(Ft_Open, device_number, handle);
}
FT_STATUS Usb_FT_Close(FT_HANDLE handle) { return Call_With_Handle<FT_Close_Fn>(Ft_Close, handle); }
FT_STATUS Usb_FT_Read(FT_HANDLE handle, void* buffer, DWORD to_read, DWORD* read) {
  Out_Word n;
  const FT_STATUS s = Call_With_Handle<FT_Read_Fn>(Ft_Read, handle, buffer, to_read, n.Ptr());
  n.Copy_To(read);
  return s;
}
FT_STATUS Usb_FT_Write(FT_HANDLE handle, const void* buffer, DWORD to_write, DWORD* written) {
  Out_Word n;
  const FT_STATUS s =
      Call_With_Handle<FT_Write_Fn>(Ft_Write, handle, const_cast<void*>(buffer), to_write, n.Ptr());
  n.Copy_To(written);
  return s;
}
FT_STATUS Usb_FT_GetQueueStatus(FT_HANDLE handle, DWORD* rx_bytes) {
  Out_Word n;
  const FT_STATUS s = Call_With_Handle<FT_GetQueueStatus_Fn>(Ft_GetQueueStatus, handle, n.Ptr());
  n.Copy_To(rx_bytes);
  return s;
}
FT_STATUS Usb_FT_ResetDevice(FT_HANDLE handle) {
  return Call_With_Handle<FT_ResetDevice_Fn>(Ft_ResetDevice, handle);
}
FT_STATUS Usb_FT_SetBaudRate(FT_HANDLE handle, ULONG baud) {
  return Call_With_Handle<FT_SetBaudRate_Fn>(Ft_SetBaudRate, handle, baud);
}
FT_STATUS Usb_FT_SetTimeouts(FT_HANDLE handle, ULONG read_ms, ULONG write_ms) {
  return Call_With_Handle<FT_SetTimeouts_Fn>(Ft_SetTimeouts, handle, read_ms, write_ms);
}
FT_STATUS Usb_FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) {
  return Call_With_Handle<FT_SetLatencyTimer_Fn>(Ft_SetLatencyTimer, handle, ms);
}
FT_STATUS Usb_FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
  return Call_Driver<FT_ListDevices_Fn>(Ft_ListDevices, arg1, arg2, flags);
}
FT_STATUS Usb_FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
  return Call_Driver<FT_OpenEx_Fn>(Ft_OpenEx, arg, flags, handle);
}
FT_STATUS Usb_FT_CreateDeviceInfoList(DWORD* count) {
  Out_Word n;
  const FT_STATUS s = Call_Driver<FT_CreateDeviceInfoList_Fn>(Ft_CreateDeviceInfoList, n.Ptr());
  n.Copy_To(count);
  return s;
}
FT_STATUS Usb_FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
  return Call_With_Handle<FT_SetBitMode_Fn>(Ft_SetBitMode, handle, mask, mode);
}
FT_STATUS Usb_FT_StopInTask(FT_HANDLE handle) {
  return Call_With_Handle<FT_StopInTask_Fn>(Ft_StopInTask, handle);
}
FT_STATUS Usb_FT_RestartInTask(FT_HANDLE handle) {
  return Call_With_Handle<FT_RestartInTask_Fn>(Ft_RestartInTask, handle);
}
FT_STATUS Usb_FT_Purge(FT_HANDLE handle, ULONG mask) {
  return Call_With_Handle<FT_Purge_Fn>(Ft_Purge, handle, mask);
}
FT_STATUS Usb_FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR word_length, UCHAR stop_bits,
                                        UCHAR parity) {
  return Call_With_Handle<FT_SetDataCharacteristics_Fn>(Ft_SetDataCharacteristics, handle,
                                                        word_length, stop_bits, parity);
}
FT_STATUS Usb_FT_GetModemStatus(FT_HANDLE handle, ULONG* modem_status) {
  Out_Word n;
  const FT_STATUS s = Call_With_Handle<FT_GetModemStatus_Fn>(Ft_GetModemStatus, handle, n.Ptr());
  n.Copy_To(modem_status);
  return s;
}
FT_STATUS Usb_FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff) {
  return Call_With_Handle<FT_SetFlowControl_Fn>(Ft_SetFlowControl, handle, flow, xon, xoff);
}
FT_STATUS Usb_FT_SetRts(FT_HANDLE handle) { return Call_With_Handle<FT_SetRts_Fn>(Ft_SetRts, handle); }
FT_STATUS Usb_FT_SetEventNotification(FT_HANDLE handle, DWORD mask, void* param) {
  return Call_With_Handle<FT_SetEventNotification_Fn>(Ft_SetEventNotification, handle, mask, param);
}
FT_STATUS Usb_FT_GetStatus(FT_HANDLE handle, DWORD* rx_bytes, DWORD* tx_bytes, DWORD* event) {
  Out_Word rx, tx, ev;
  const FT_STATUS s =
      Call_With_Handle<FT_GetStatus_Fn>(Ft_GetStatus, handle, rx.Ptr(), tx.Ptr(), ev.Ptr());
  rx.Copy_To(rx_bytes);
  tx.Copy_To(tx_bytes);
  ev.Copy_To(event);
  return s;
}
