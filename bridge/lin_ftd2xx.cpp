// The driver library for a real instrument: the "lin_"-prefixed D2XX entry points the program
// loads first, served by libftdi1.
//
// Only devices whose USB description is one of the family's own are listed or opened, so no
// other FTDI adaptor on the machine is ever switched to bit-bang mode and sent an FPGA image.
// A receiver per open device (receiver.h) keeps bulk IN transfers in flight and the receive
// queue (libftdi1 has no queue status of its own); with event notification it signals the
// program's event as each transfer brings bytes, as the native driver does.

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/d2xx.h"
#include "receiver.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* Family_Descriptions[] = {"Digital Oscilloscope Korvix", "Vynard"};
constexpr DWORD List_Number_Only = 0x80000000;
constexpr DWORD List_By_Index = 0x40000000;
constexpr DWORD Open_By_Description = 2;
constexpr DWORD Open_By_Location = 4;
constexpr USHORT Flow_Dtr_Dsr = 0x0200, Flow_Xon_Xoff = 0x0400;

struct Found {
  libusb_device* dev = nullptr;
  std::string description;
};

// The family's devices on the bus now, in bus order. `ctx` keeps the list's devices alive
// until `list` is freed.
std::vector<Found> Family_Devices(ftdi_context* ctx, ftdi_device_list** list) {
  std::vector<Found> found;
  *list = nullptr;
  if (ftdi_usb_find_all(ctx, list, 0, 0) < 0) return found;
  for (ftdi_device_list* d = *list; d; d = d->next) {
    char description[FT_DESCRIPTION_SIZE] = {};
    if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, description, sizeof description, nullptr,
                             0) < 0)
      continue;
    for (const char* own : Family_Descriptions)
      if (std::strcmp(description, own) == 0) found.push_back({d->dev, description});
  }
  return found;
}

// One open device: the libftdi1 context, used by one caller at a time, and its receiver.
struct Device {
  ftdi_context* ctx = nullptr;
  std::mutex calls;  // one libftdi1 call, or one write, at a time
  std::unique_ptr<Receiver> rx;
  std::atomic<ULONG> read_timeout_ms{500};
  std::atomic<ULONG> write_timeout_ms{500};

  // Runs `call` on the context as its only user.
  template <class Call>
  int Call_Owned(Call call) {
    std::lock_guard lock(calls);
    return call(ctx);
  }
};

Device* As_Device(FT_HANDLE h) { return static_cast<Device*>(h); }

FT_STATUS Open_Found(size_t index, FT_HANDLE* handle) {
  if (!handle) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  ftdi_context* ctx = ftdi_new();
  if (!ctx) return FT_INSUFFICIENT_RESOURCES;
  ftdi_device_list* list = nullptr;
  const std::vector<Found> found = Family_Devices(ctx, &list);
  FT_STATUS status = FT_DEVICE_NOT_FOUND;
  if (index < found.size()) status = ftdi_usb_open_dev(ctx, found[index].dev) == 0 ? FT_OK : FT_DEVICE_NOT_OPENED;
  ftdi_list_free(&list);
  if (status != FT_OK) {
    ftdi_free(ctx);
    return status;
  }
  auto* dev = new Device;
  dev->ctx = ctx;
  // libftdi1 names endpoints from the chip's side: its "out" endpoint is the host's bulk IN.
  dev->rx = std::make_unique<Receiver>(ctx->usb_ctx, ctx->usb_dev, static_cast<unsigned char>(ctx->out_ep),
                                       ctx->max_packet_size);
  *handle = dev;
  return FT_OK;
}

// Runs a libftdi1 call as the context's owner; a failure is an I/O error.
template <class Call>
FT_STATUS Control(FT_HANDLE h, Call call) {
  if (!h) return FT_INVALID_HANDLE;
  return As_Device(h)->Call_Owned(call) < 0 ? FT_IO_ERROR : FT_OK;
}

}  // namespace

EXPORT FT_STATUS lin_FT_CreateDeviceInfoList(DWORD* count) {
  if (!count) return FT_INVALID_PARAMETER;
  ftdi_context* ctx = ftdi_new();
  if (!ctx) return FT_INSUFFICIENT_RESOURCES;
  ftdi_device_list* list = nullptr;
  *count = static_cast<DWORD>(Family_Devices(ctx, &list).size());
  ftdi_list_free(&list);
  ftdi_free(ctx);
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
  if (flags & List_Number_Only) return lin_FT_CreateDeviceInfoList(static_cast<DWORD*>(arg1));
  if (!(flags & List_By_Index) || !arg2) return FT_INVALID_PARAMETER;
  const size_t index = reinterpret_cast<uintptr_t>(arg1);
  ftdi_context* ctx = ftdi_new();
  if (!ctx) return FT_INSUFFICIENT_RESOURCES;
  ftdi_device_list* list = nullptr;
  const std::vector<Found> found = Family_Devices(ctx, &list);
  FT_STATUS status = FT_DEVICE_NOT_FOUND;
  if (index < found.size()) {
    if (flags & Open_By_Description) {
      std::strncpy(static_cast<char*>(arg2), found[index].description.c_str(), FT_DESCRIPTION_SIZE - 1);
      static_cast<char*>(arg2)[FT_DESCRIPTION_SIZE - 1] = 0;
    } else {
      *static_cast<DWORD*>(arg2) = static_cast<DWORD>(index);  // the location is the list index
    }
    status = FT_OK;
  }
  ftdi_list_free(&list);
  ftdi_free(ctx);
  return status;
}

EXPORT FT_STATUS lin_FT_Open(int device_number, FT_HANDLE* handle) {
  if (device_number < 0) return FT_DEVICE_NOT_FOUND;
  return Open_Found(static_cast<size_t>(device_number), handle);
}

EXPORT FT_STATUS lin_FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
  if (flags != Open_By_Location) return FT_DEVICE_NOT_FOUND;
  return Open_Found(reinterpret_cast<uintptr_t>(arg), handle);
}

EXPORT FT_STATUS lin_FT_Close(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  dev->rx.reset();  // every transfer back first
  ftdi_usb_close(dev->ctx);
  ftdi_free(dev->ctx);
  delete dev;
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_Read(FT_HANDLE h, void* buffer, DWORD to_read, DWORD* read) {
  if (!h || !buffer || !read) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  bool gone = false;
  const size_t n = dev->rx->Read(static_cast<uint8_t*>(buffer), to_read,
                                 std::chrono::milliseconds(dev->read_timeout_ms.load()), &gone);
  *read = static_cast<DWORD>(n);
  return gone ? FT_IO_ERROR : FT_OK;  // what came before a failure is read first
}

// The bytes go out as one bulk transfer: a write that times out (the chip's transmitter held
// by CTS, say) returns what the chip took, as the vendor's driver does.
EXPORT FT_STATUS lin_FT_Write(FT_HANDLE h, void* buffer, DWORD to_write, DWORD* written) {
  if (!h || !buffer || !written) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  int took = 0;
  const int rc = dev->Call_Owned([&](ftdi_context* ctx) {
    return libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->in_ep),
                                static_cast<unsigned char*>(buffer), static_cast<int>(to_write), &took,
                                dev->write_timeout_ms.load());
  });
  *written = static_cast<DWORD>(std::max(took, 0));
  return rc == 0 || rc == LIBUSB_ERROR_TIMEOUT ? FT_OK : FT_IO_ERROR;
}

EXPORT FT_STATUS lin_FT_GetQueueStatus(FT_HANDLE h, DWORD* rx_bytes) {
  if (!h || !rx_bytes) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  bool gone = false;
  *rx_bytes = static_cast<DWORD>(As_Device(h)->rx->Queued(&gone));
  return gone ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_ResetDevice(FT_HANDLE h) { return Control(h, ftdi_usb_reset); }

// The receiver sizes its transfers by the line's rate: ten bits a character.
EXPORT FT_STATUS lin_FT_SetBaudRate(FT_HANDLE h, ULONG baud) {
  const FT_STATUS s =
      Control(h, [baud](ftdi_context* ctx) { return ftdi_set_baudrate(ctx, static_cast<int>(baud)); });
  if (s == FT_OK) As_Device(h)->rx->Set_Line_Rate(baud / 10.0);
  return s;
}

// The D2XX codes of word length, stop bits and parity are libftdi1's.
EXPORT FT_STATUS lin_FT_SetDataCharacteristics(FT_HANDLE h, UCHAR word_length, UCHAR stop_bits, UCHAR parity) {
  if (word_length != 7 && word_length != 8) return FT_INVALID_PARAMETER;
  if (stop_bits > 2 || parity > 4) return FT_INVALID_PARAMETER;
  return Control(h, [=](ftdi_context* ctx) {
    return ftdi_set_line_property(ctx, static_cast<ftdi_bits_type>(word_length),
                                  static_cast<ftdi_stopbits_type>(stop_bits),
                                  static_cast<ftdi_parity_type>(parity));
  });
}

EXPORT FT_STATUS lin_FT_SetFlowControl(FT_HANDLE h, USHORT flow, UCHAR xon, UCHAR xoff) {
  if (flow == Flow_Xon_Xoff)
    return Control(h, [=](ftdi_context* ctx) { return ftdi_setflowctrl_xonxoff(ctx, xon, xoff); });
  const int mode = flow == FT_FLOW_RTS_CTS ? SIO_RTS_CTS_HS
                   : flow == Flow_Dtr_Dsr  ? SIO_DTR_DSR_HS
                   : flow == FT_FLOW_NONE  ? SIO_DISABLE_FLOW_CTRL
                                           : -1;
  if (mode < 0) return FT_INVALID_PARAMETER;
  return Control(h, [mode](ftdi_context* ctx) { return ftdi_setflowctrl(ctx, mode); });
}

EXPORT FT_STATUS lin_FT_SetRts(FT_HANDLE h) {
  return Control(h, [](ftdi_context* ctx) { return ftdi_setrts(ctx, 1); });
}

// The modem status as the latest packet had it, with the line-status errors (second byte) that
// began since the last call and, in the high 16 bits, the number of overruns that began since
// then (receiver.h); before the first packet, asked of the chip.
EXPORT FT_STATUS lin_FT_GetModemStatus(FT_HANDLE h, ULONG* modem_status) {
  if (!h || !modem_status) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  uint32_t status = 0;
  if (!dev->rx->Take_Status(&status)) {
    unsigned short polled = 0;
    if (dev->Call_Owned([&](ftdi_context* ctx) { return ftdi_poll_modem_status(ctx, &polled); }) < 0)
      return FT_IO_ERROR;
    status = (polled & 0xF0u) | (polled & 0x1E00u);
  }
  *modem_status = status;
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_SetTimeouts(FT_HANDLE h, ULONG read_ms, ULONG write_ms) {
  if (!h) return FT_INVALID_HANDLE;
  As_Device(h)->read_timeout_ms = read_ms;
  As_Device(h)->write_timeout_ms = write_ms;
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_SetLatencyTimer(FT_HANDLE h, UCHAR ms) {
  return Control(h, [ms](ftdi_context* ctx) { return ftdi_set_latency_timer(ctx, ms); });
}

// With FT_EVENT_RXCHAR the receiver signals `param` (an FT_Event_Block) whenever a transfer
// brings bytes; any other mask stops the signals.
EXPORT FT_STATUS lin_FT_SetEventNotification(FT_HANDLE h, DWORD mask, void* param) {
  if (!h) return FT_INVALID_HANDLE;
  auto* event = static_cast<FT_Event_Block*>(param);
  if ((mask & FT_EVENT_RXCHAR) && event)
    As_Device(h)->rx->On_Bytes([event] { FT_Signal_Event(event); });
  else
    As_Device(h)->rx->On_Bytes(nullptr);
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) {
  if (!h) return FT_INVALID_HANDLE;
  const unsigned char ftdi_mode = mode == FT_BITMODE_RESET ? BITMODE_RESET : BITMODE_BITBANG;
  return Control(h, [=](ftdi_context* ctx) { return ftdi_set_bitmode(ctx, mask, ftdi_mode); });
}

// The in task stops once every transfer in flight is back (what they brought stays queued).
EXPORT FT_STATUS lin_FT_StopInTask(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  As_Device(h)->rx->Stop_In_Task();
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_RestartInTask(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  As_Device(h)->rx->Restart_In_Task();
  return FT_OK;
}

// The receiver holds no transfer while the chip's receive buffer is purged and its queue
// emptied: nothing received before comes after, with no wait.
EXPORT FT_STATUS lin_FT_Purge(FT_HANDLE h, ULONG mask) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  int rc = 0;
  if (mask & FT_PURGE_RX)
    rc |= dev->rx->Purge([dev] { return dev->Call_Owned(ftdi_tciflush); });
  if (mask & FT_PURGE_TX) rc |= dev->Call_Owned(ftdi_tcoflush);
  return rc < 0 ? FT_IO_ERROR : FT_OK;
}
