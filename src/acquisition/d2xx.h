// The USB serial driver's interface, as a D2XX driver library on 64-bit Linux exports it: the
// handle is a pointer, FT_STATUS and DWORD are 32-bit unsigned. We declare what the driver
// layer resolves ourselves, so that a vendor library, our bridge and the simulated instrument
// all load alike. Nothing here is linked: every entry point is resolved at run time.
#pragma once

#include <pthread.h>

#include <cstdint>

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using USHORT = uint16_t;
using UCHAR = uint8_t;

// Status codes.
constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_ListDevices / FT_OpenEx flags.
constexpr DWORD FT_LIST_BY_INDEX = 0x40000000;
constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;
constexpr DWORD FT_OPEN_BY_LOCATION = 4;

// Line settings, flow control, purge masks, events, bit modes, modem status.
constexpr UCHAR FT_BITS_8 = 8;
constexpr UCHAR FT_STOP_BITS_1 = 0;
constexpr UCHAR FT_PARITY_NONE = 0;
constexpr USHORT FT_FLOW_NONE = 0x0000;
constexpr USHORT FT_FLOW_RTS_CTS = 0x0100;
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;
constexpr DWORD FT_EVENT_RXCHAR = 1;
// The block a host hands to FT_SetEventNotification on Linux, and how a driver signals it.
struct FT_Event_Block {
  pthread_cond_t cond;
  pthread_mutex_t mutex;
  int set;
};
inline void FT_Signal_Event(FT_Event_Block* e) {
  pthread_mutex_lock(&e->mutex);
  e->set = 1;
  pthread_cond_broadcast(&e->cond);
  pthread_mutex_unlock(&e->mutex);
}
constexpr UCHAR FT_BITMODE_RESET = 0x00;
constexpr UCHAR FT_BITMODE_ASYNC_BITBANG = 0x01;
constexpr ULONG FT_MODEM_STATUS_CTS = 0x10;

// A description read by FT_ListDevices fits in this many bytes with its terminating zero.
constexpr int FT_DESCRIPTION_SIZE = 64;

// The entry points, as function-pointer types.
extern "C" {
using FT_Open_Fn = FT_STATUS (*)(int device_number, FT_HANDLE* handle);
using FT_Close_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_Read_Fn = FT_STATUS (*)(FT_HANDLE handle, void* buffer, DWORD to_read, DWORD* read);
using FT_Write_Fn = FT_STATUS (*)(FT_HANDLE handle, void* buffer, DWORD to_write, DWORD* written);
using FT_GetQueueStatus_Fn = FT_STATUS (*)(FT_HANDLE handle, DWORD* rx_bytes);
using FT_ResetDevice_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_SetBaudRate_Fn = FT_STATUS (*)(FT_HANDLE handle, ULONG baud);
using FT_SetTimeouts_Fn = FT_STATUS (*)(FT_HANDLE handle, ULONG read_ms, ULONG write_ms);
using FT_SetLatencyTimer_Fn = FT_STATUS (*)(FT_HANDLE handle, UCHAR ms);
using FT_ListDevices_Fn = FT_STATUS (*)(void* arg1, void* arg2, DWORD flags);
using FT_OpenEx_Fn = FT_STATUS (*)(void* arg, DWORD flags, FT_HANDLE* handle);
using FT_CreateDeviceInfoList_Fn = FT_STATUS (*)(DWORD* count);
using FT_SetBitMode_Fn = FT_STATUS (*)(FT_HANDLE handle, UCHAR mask, UCHAR mode);
using FT_StopInTask_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_RestartInTask_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_Purge_Fn = FT_STATUS (*)(FT_HANDLE handle, ULONG mask);
using FT_CyclePort_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_SetDataCharacteristics_Fn = FT_STATUS (*)(FT_HANDLE handle, UCHAR word_length,
                                                   UCHAR stop_bits, UCHAR parity);
using FT_GetModemStatus_Fn = FT_STATUS (*)(FT_HANDLE handle, ULONG* modem_status);
using FT_SetFlowControl_Fn = FT_STATUS (*)(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff);
using FT_SetRts_Fn = FT_STATUS (*)(FT_HANDLE handle);
using FT_SetChars_Fn = FT_STATUS (*)(FT_HANDLE handle, UCHAR event_char, UCHAR event_enabled,
                                     UCHAR error_char, UCHAR error_enabled);
using FT_SetEventNotification_Fn = FT_STATUS (*)(FT_HANDLE handle, DWORD mask, void* param);
using FT_GetStatus_Fn = FT_STATUS (*)(FT_HANDLE handle, DWORD* rx_bytes, DWORD* tx_bytes,
                                      DWORD* event_status);
}
