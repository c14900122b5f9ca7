// The driver library for a real instrument: the "lin_"-prefixed D2XX entry points the program
// loads first, served by libftdi1.
//
// Only devices whose USB description is one of the family's own are listed or opened, so no
// other FTDI adaptor on the machine is ever switched to bit-bang mode and sent an FPGA image.
// A reader thread per open device keeps the receive queue (libftdi1 has no queue status of
// its own); the program polls that queue every few milliseconds.

#include <libftdi1/ftdi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/d2xx.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* Family_Descriptions[] = {"Digital Oscilloscope Korvix", "Vynard"};
constexpr size_t Queue_Limit = 4 << 20;  // bytes held before the oldest are dropped
constexpr DWORD List_Number_Only = 0x80000000;
constexpr DWORD List_By_Index = 0x40000000;
constexpr DWORD Open_By_Description = 2;
constexpr DWORD Open_By_Location = 4;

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

// One open device: the libftdi1 context and the queue its reader thread fills.
struct Device {
  ftdi_context* ctx = nullptr;
  std::thread reader;
  std::mutex m;
  std::condition_variable arrived;
  std::deque<uint8_t> queue;
  bool stop = false;
  bool paused = false;
  bool failed = false;
  ULONG read_timeout_ms = 500;

  void Run() {
    std::vector<uint8_t> chunk(16384);
    while (true) {
      {
        std::unique_lock lock(m);
        arrived.wait(lock, [this] { return stop || !paused; });
        if (stop) return;
      }
      const int n = ftdi_read_data(ctx, chunk.data(), static_cast<int>(chunk.size()));
      std::lock_guard lock(m);
      if (n < 0) {
        failed = true;
        stop = true;
        arrived.notify_all();
        return;
      }
      if (n == 0) continue;
      queue.insert(queue.end(), chunk.begin(), chunk.begin() + n);
      if (queue.size() > Queue_Limit) queue.erase(queue.begin(), queue.end() - Queue_Limit);
      arrived.notify_all();
    }
  }

  void Stop_Reader() {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    arrived.notify_all();
    if (reader.joinable()) reader.join();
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
  ctx->usb_read_timeout = 20;  // the reader returns often, so a stop is never kept waiting
  auto* dev = new Device;
  dev->ctx = ctx;
  dev->reader = std::thread([dev] { dev->Run(); });
  *handle = dev;
  return FT_OK;
}

// Runs a control call; a libftdi1 failure is an I/O error.
FT_STATUS Control(FT_HANDLE h, int (*call)(ftdi_context*, int), int arg) {
  if (!h) return FT_INVALID_HANDLE;
  return call(As_Device(h)->ctx, arg) < 0 ? FT_IO_ERROR : FT_OK;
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
  dev->Stop_Reader();
  ftdi_usb_close(dev->ctx);
  ftdi_free(dev->ctx);
  delete dev;
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_Read(FT_HANDLE h, void* buffer, DWORD to_read, DWORD* read) {
  if (!h || !buffer || !read) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  std::unique_lock lock(dev->m);
  dev->arrived.wait_for(lock, std::chrono::milliseconds(dev->read_timeout_ms),
                        [&] { return dev->queue.size() >= to_read || dev->failed; });
  const size_t n = std::min<size_t>(to_read, dev->queue.size());
  std::copy_n(dev->queue.begin(), n, static_cast<uint8_t*>(buffer));
  dev->queue.erase(dev->queue.begin(), dev->queue.begin() + static_cast<ptrdiff_t>(n));
  *read = static_cast<DWORD>(n);
  return dev->failed && n == 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_Write(FT_HANDLE h, void* buffer, DWORD to_write, DWORD* written) {
  if (!h || !buffer || !written) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  const int n = ftdi_write_data(As_Device(h)->ctx, static_cast<const unsigned char*>(buffer),
                                static_cast<int>(to_write));
  *written = n > 0 ? static_cast<DWORD>(n) : 0;
  return n < 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_GetQueueStatus(FT_HANDLE h, DWORD* rx_bytes) {
  if (!h || !rx_bytes) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  std::lock_guard lock(dev->m);
  *rx_bytes = static_cast<DWORD>(dev->queue.size());
  return dev->failed ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_ResetDevice(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  return ftdi_usb_reset(As_Device(h)->ctx) < 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_SetBaudRate(FT_HANDLE h, ULONG baud) {
  return Control(h, ftdi_set_baudrate, static_cast<int>(baud));
}

EXPORT FT_STATUS lin_FT_SetTimeouts(FT_HANDLE h, ULONG read_ms, ULONG write_ms) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  std::lock_guard lock(dev->m);
  dev->read_timeout_ms = read_ms;
  dev->ctx->usb_write_timeout = static_cast<int>(write_ms);
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_SetLatencyTimer(FT_HANDLE h, UCHAR ms) {
  if (!h) return FT_INVALID_HANDLE;
  return ftdi_set_latency_timer(As_Device(h)->ctx, ms) < 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) {
  if (!h) return FT_INVALID_HANDLE;
  const unsigned char ftdi_mode = mode == FT_BITMODE_RESET ? BITMODE_RESET : BITMODE_BITBANG;
  return ftdi_set_bitmode(As_Device(h)->ctx, mask, ftdi_mode) < 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_StopInTask(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  std::lock_guard lock(dev->m);
  dev->paused = true;
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_RestartInTask(FT_HANDLE h) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  {
    std::lock_guard lock(dev->m);
    dev->paused = false;
  }
  dev->arrived.notify_all();
  return FT_OK;
}

EXPORT FT_STATUS lin_FT_Purge(FT_HANDLE h, ULONG mask) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  int rc = 0;
  if (mask & FT_PURGE_RX) {
    rc |= ftdi_tciflush(dev->ctx);
    std::lock_guard lock(dev->m);
    dev->queue.clear();
  }
  if (mask & FT_PURGE_TX) rc |= ftdi_tcoflush(dev->ctx);
  return rc < 0 ? FT_IO_ERROR : FT_OK;
}
