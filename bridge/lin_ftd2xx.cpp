// The driver library for a real instrument: the "lin_"-prefixed D2XX entry points the program
// loads first, served by libftdi1.
//
// Only devices whose USB description is one of the family's own are listed or opened, so no
// other FTDI adaptor on the machine is ever switched to bit-bang mode and sent an FPGA image.
// A reader thread per open device keeps the receive queue (libftdi1 has no queue status of
// its own); the program polls that queue every few milliseconds.

#include <libftdi1/ftdi.h>
#include <libusb.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
// A read transfer ends with the chip's first short packet, which its latency timer sends only
// while no full packet went out for that long: a steady stream fills whole transfers. So a
// transfer holds what the link brings in about Fill_Seconds at the rate the last ones showed:
// its first byte waits no longer than that, nor does a caller that wants the context.
constexpr double Fill_Seconds = 0.004;
constexpr size_t Max_Transfer = 16384;
constexpr unsigned Reader_Timeout_Ms = 50;
constexpr const char* Reader_Thread_Name = "lin_ftd2xx rx";
constexpr int Max_Failed_Reads = 100;  // in a row (time-outs aside): the device is lost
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

// The libftdi1 context has one user at a time: every libftdi1 call, and each of the reader's
// transfers, is made by its owner. A caller waiting to make a control call or a write goes
// before the reader's next transfer, so the program never waits longer than one transfer.
class Context_Owner {
 public:
  void Take_For_Call() {
    std::unique_lock lock(m_);
    ++calls_waiting_;
    free_.wait(lock, [this] { return !busy_; });
    --calls_waiting_;
    busy_ = true;
  }
  void Take_For_Read() {
    std::unique_lock lock(m_);
    free_.wait(lock, [this] { return !busy_ && calls_waiting_ == 0; });
    busy_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(m_);
      busy_ = false;
    }
    free_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable free_;
  bool busy_ = false;
  int calls_waiting_ = 0;
};

// One open device: the libftdi1 context and the queue its reader thread fills.
struct Device {
  ftdi_context* ctx = nullptr;
  Context_Owner owner;
  std::thread reader;
  std::mutex m;  // the queue and the flags below
  std::condition_variable arrived;
  std::deque<uint8_t> queue;
  bool stop = false;
  bool paused = false;
  bool failed = false;  // the device has gone (or fails every read): nothing more will come
  ULONG read_timeout_ms = 500;

  // Runs `call` on the context as its owner.
  template <class Call>
  int Call_Owned(Call call) {
    owner.Take_For_Call();
    const int rc = call(ctx);
    owner.Release();
    return rc;
  }

  void Run() {
    std::vector<uint8_t> transfer, payload;
    double rate = 0;  // bytes per second the last transfers brought
    int failures = 0;
    while (Wait_Unpaused()) {
      owner.Take_For_Read();
      transfer.resize(Transfer_Size(rate));
      const auto start = std::chrono::steady_clock::now();
      const int rc = Read_Transfer(transfer, payload);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds > 0) rate = (rate + static_cast<double>(payload.size()) / seconds) / 2;
      failures = rc == 0 || rc == LIBUSB_ERROR_TIMEOUT ? 0 : failures + 1;
      const bool lost = rc == LIBUSB_ERROR_NO_DEVICE || failures >= Max_Failed_Reads;
      {
        // Queued before the context is released: a purge, which owns it next, drops them too.
        std::lock_guard lock(m);
        Enqueue(payload);
        failed = lost;
      }
      owner.Release();
      if (!payload.empty() || lost) arrived.notify_all();
      if (lost) return;
      if (failures) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // then again
    }
  }

  // Whole packets for Fill_Seconds at `rate`: at least one, at most Max_Transfer bytes.
  size_t Transfer_Size(double rate) const {
    const size_t packet = std::max(ctx->max_packet_size, 64u), payload = packet - 2;
    const auto packets = static_cast<size_t>(std::ceil(rate * Fill_Seconds / static_cast<double>(payload)));
    return std::clamp<size_t>(packets, 1, Max_Transfer / packet) * packet;
  }

  // Waits while the reader is paused; false once it is to stop.
  bool Wait_Unpaused() {
    std::unique_lock lock(m);
    arrived.wait(lock, [this] { return stop || !paused; });
    return !stop;
  }

  // One bulk IN transfer: it ends with the chip's first short packet (the latency timer) or
  // when full, so bytes come as they arrive. The payload of its packets, without the two
  // modem-status bytes at the head of each, goes to `payload`, also when the transfer timed out.
  int Read_Transfer(std::vector<uint8_t>& buffer, std::vector<uint8_t>& payload) {
    payload.clear();
    int got = 0;
    const int rc = libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->out_ep),
                                        buffer.data(), static_cast<int>(buffer.size()), &got,
                                        Reader_Timeout_Ms);
    const size_t packet = std::max(ctx->max_packet_size, 3u);
    for (size_t at = 0; at < static_cast<size_t>(got); at += packet) {
      const size_t end = std::min(static_cast<size_t>(got), at + packet);
      if (end > at + 2) payload.insert(payload.end(), buffer.begin() + at + 2, buffer.begin() + end);
    }
    return rc;
  }

  void Enqueue(const std::vector<uint8_t>& bytes) {
    queue.insert(queue.end(), bytes.begin(), bytes.end());
    if (queue.size() > Queue_Limit) queue.erase(queue.begin(), queue.end() - Queue_Limit);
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
  auto* dev = new Device;
  dev->ctx = ctx;
  dev->reader = std::thread([dev] { dev->Run(); });
  pthread_setname_np(dev->reader.native_handle(), Reader_Thread_Name);  // seen in top -H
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
  return dev->failed && n == 0 ? FT_IO_ERROR : FT_OK;  // what came before a failure is read first
}

EXPORT FT_STATUS lin_FT_Write(FT_HANDLE h, void* buffer, DWORD to_write, DWORD* written) {
  if (!h || !buffer || !written) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  const int n = As_Device(h)->Call_Owned([&](ftdi_context* ctx) {
    return ftdi_write_data(ctx, static_cast<const unsigned char*>(buffer), static_cast<int>(to_write));
  });
  *written = n > 0 ? static_cast<DWORD>(n) : 0;
  return n < 0 ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_GetQueueStatus(FT_HANDLE h, DWORD* rx_bytes) {
  if (!h || !rx_bytes) return h ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  std::lock_guard lock(dev->m);
  *rx_bytes = static_cast<DWORD>(dev->queue.size());
  return dev->failed && dev->queue.empty() ? FT_IO_ERROR : FT_OK;
}

EXPORT FT_STATUS lin_FT_ResetDevice(FT_HANDLE h) { return Control(h, ftdi_usb_reset); }

EXPORT FT_STATUS lin_FT_SetBaudRate(FT_HANDLE h, ULONG baud) {
  return Control(h, [baud](ftdi_context* ctx) { return ftdi_set_baudrate(ctx, static_cast<int>(baud)); });
}

EXPORT FT_STATUS lin_FT_SetTimeouts(FT_HANDLE h, ULONG read_ms, ULONG write_ms) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  {
    std::lock_guard lock(dev->m);
    dev->read_timeout_ms = read_ms;
  }
  return Control(h, [write_ms](ftdi_context* ctx) {
    ctx->usb_write_timeout = static_cast<int>(write_ms);
    return 0;
  });
}

EXPORT FT_STATUS lin_FT_SetLatencyTimer(FT_HANDLE h, UCHAR ms) {
  return Control(h, [ms](ftdi_context* ctx) { return ftdi_set_latency_timer(ctx, ms); });
}

EXPORT FT_STATUS lin_FT_SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) {
  if (!h) return FT_INVALID_HANDLE;
  const unsigned char ftdi_mode = mode == FT_BITMODE_RESET ? BITMODE_RESET : BITMODE_BITBANG;
  return Control(h, [=](ftdi_context* ctx) { return ftdi_set_bitmode(ctx, mask, ftdi_mode); });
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

// The chip's buffers are purged as the context's owner, so the reader holds no transfer then:
// what it read before is in the queue, which is emptied after the chip's receive buffer.
EXPORT FT_STATUS lin_FT_Purge(FT_HANDLE h, ULONG mask) {
  if (!h) return FT_INVALID_HANDLE;
  Device* dev = As_Device(h);
  const int rc = dev->Call_Owned([&](ftdi_context* ctx) {
    int r = 0;
    if (mask & FT_PURGE_RX) {
      r |= ftdi_tciflush(ctx);
      std::lock_guard lock(dev->m);
      dev->queue.clear();
    }
    if (mask & FT_PURGE_TX) r |= ftdi_tcoflush(ctx);
    return r;
  });
  return rc < 0 ? FT_IO_ERROR : FT_OK;
}
