// The driver layer: loads the USB serial driver library at run time, resolves its entry points,
// finds the instrument among the attached chips by its USB description, refuses the older
// models, opens and configures the link, and turns its result codes into message boxes.
//
// Libraries, in this order: the path in the environment variable KORVIX_D2XX (its flavour told
// by its exported names), else the bridge "liblin_ftd2xx.so" (entry points prefixed "lin_"; it
// signals Thread_Wake_Event on received bytes when it offers the event notification, else the
// worker polls every 4 ms), else the native "libftd2xx.so" (the driver signals
// Thread_Wake_Event on received bytes). The library, once loaded, stays loaded.
//
// Everything above this unit calls the driver through the Usb_FT_ wrappers below.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "acquisition/d2xx.h"
#include "acquisition/services.h"

// Which library is loaded (set once).
extern std::atomic<uint8_t> Wine_Driver, Native_Driver;
// A handle from an earlier open is still open.
extern std::atomic<uint8_t> Usb_Device_Open;
// Counts every close of the link: work that parked while the GUI had the link (a paused FPGA
// load) sees from it that its handle has gone, even when a new one has the same address.
extern std::atomic<uint32_t> Usb_Link_Generation;

// Result codes besides the driver's own FT_STATUS values.
constexpr int32_t Usb_No_Library = 100;
constexpr int32_t Usb_Device_Not_Found = 2;

// The driver's entry points, in the order of their missing-entry codes.
enum Ft_Entry : int {
  Ft_Open, Ft_Close, Ft_Read, Ft_Write, Ft_GetQueueStatus, Ft_ResetDevice, Ft_SetBaudRate,
  Ft_SetTimeouts, Ft_SetLatencyTimer, Ft_ListDevices, Ft_OpenEx, Ft_CreateDeviceInfoList,
  Ft_SetBitMode, Ft_StopInTask, Ft_RestartInTask, Ft_Purge,
  // Only in the native library (a bridge may offer SetDataCharacteristics, GetModemStatus,
  // SetFlowControl and SetRts too; they are taken when it does):
  Ft_CyclePort, Ft_SetDataCharacteristics, Ft_GetModemStatus, Ft_SetFlowControl, Ft_SetRts,
  Ft_SetChars, Ft_SetEventNotification, Ft_GetStatus,
  Ft_Entry_Count
};
constexpr int Ft_Bridge_Entry_Count = Ft_Purge + 1;

struct Ft_Entry_Info {
  const char* name;    // without the bridge's "lin_" prefix
  int32_t error_code;  // Usb_Open_Device's result when the library lacks it
};
extern const std::array<Ft_Entry_Info, Ft_Entry_Count> Ft_Entries;

// One resolved address per entry point; re-resolved on every Usb_Open_Device.
extern std::array<std::atomic<void*>, Ft_Entry_Count> Ft_Entry_Table;

// The link runs with RTS/CTS flow control, so the settings packet lets the instrument hold its
// output while CTS is low (never otherwise: nothing would raise it again). Decided at each open
// and again once the FPGA is configured: only then does the instrument drive CTS (before, the
// line floats at what the board's pull-up gives).
extern std::atomic<uint8_t> Usb_Flow_Control;
// RTS/CTS flow control (with RTS set) while `modem_status` shows CTS and FLOW_CTRL_OFF is not
// 1, else none; Usb_Flow_Control says whether the driver took RTS/CTS (a bridge without the
// call runs the link without it).
void Usb_Choose_Flow_Control(FT_HANDLE handle, ULONG modem_status);
// The loaded driver signals the worker's wake event on received bytes: the native library
// always, a bridge when it offers the notification. Otherwise the worker polls.
bool Usb_Driver_Signals_Bytes();

// The decimal text of a signed 32-bit integer.
std::string Int_To_Str(int32_t value);

// Forgets the loaded library so that the next open loads one afresh (for the loader's tests;
// the program never unloads its driver).
void Usb_Unload_Driver();

// The wrappers: each passes its arguments to the resolved entry point and returns its status.
// An entry point that is not resolved gives FT_DEVICE_NOT_OPENED, a null handle
// FT_INVALID_HANDLE; neither reaches the driver. Out-parameters are filled through zeroed
// 8-byte storage.
FT_STATUS Usb_FT_Open(int device_number, FT_HANDLE* handle);
FT_STATUS Usb_FT_Close(FT_HANDLE handle);
FT_STATUS Usb_FT_Read(FT_HANDLE handle, void* buffer, DWORD to_read, DWORD* read);
FT_STATUS Usb_FT_ResetDevice(FT_HANDLE handle);
FT_STATUS Usb_FT_SetBaudRate(FT_HANDLE handle, ULONG baud);
FT_STATUS Usb_FT_SetTimeouts(FT_HANDLE handle, ULONG read_ms, ULONG write_ms);
FT_STATUS Usb_FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms);
FT_STATUS Usb_FT_ListDevices(void* arg1, void* arg2, DWORD flags);
FT_STATUS Usb_FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle);
FT_STATUS Usb_FT_CreateDeviceInfoList(DWORD* count);
FT_STATUS Usb_FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR word_length, UCHAR stop_bits,
                                        UCHAR parity);
FT_STATUS Usb_FT_GetModemStatus(FT_HANDLE handle, ULONG* modem_status);
FT_STATUS Usb_FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff);
FT_STATUS Usb_FT_SetRts(FT_HANDLE handle);
FT_STATUS Usb_FT_SetEventNotification(FT_HANDLE handle, DWORD mask, void* param);
FT_STATUS Usb_FT_GetStatus(FT_HANDLE handle, DWORD* rx_bytes, DWORD* tx_bytes, DWORD* event);
