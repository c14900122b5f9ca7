// The bridge (liblin_ftd2xx.so) through the real libusb and libftdi1 to the modelled FTDI chip
// on umockdev's emulated bus (tests/bridge/README.md); the program starts itself again with
// umockdev's preload library. Behind the chip's UART a source of numbered bytes.
//
// - Unpaced: the chip sends as fast as the bridge takes its packets; the program side empties
//   the queue every millisecond. "x_link" is the rate as a multiple of the link's 300000
//   bytes/s (aim: at least 3).
// - Paced: the chip sends at the link's 300000 bytes/s (/1) or sends nothing but its status
//   bytes every 2 ms (/0, the idle baseline), the program side polls every 4 ms as the worker
//   does. "reader_cpu_ms_per_s" is the CPU time of the bridge's reader thread per second. It
//   includes libusb waiting on the emulated node, which always polls ready (the chip model
//   pauses 0.2 ms before each "nothing yet"): the difference between /1 and /0 is what moving
//   the bytes costs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/d2xx.h"
#include "ftdi_chip.h"
#include "preload.h"
#include "uart_peers.h"

namespace {

constexpr double Link_Bytes_Per_Second = 300000;

// The bridge's entry points this benchmark calls.
struct Bridge {
  using Count_Fn = FT_STATUS (*)(DWORD*);
  using Open_Fn = FT_STATUS (*)(int, FT_HANDLE*);
  using Close_Fn = FT_STATUS (*)(FT_HANDLE);
  using Queue_Fn = FT_STATUS (*)(FT_HANDLE, DWORD*);
  using Read_Fn = FT_STATUS (*)(FT_HANDLE, void*, DWORD, DWORD*);
  using Latency_Fn = FT_STATUS (*)(FT_HANDLE, UCHAR);
  using Baud_Fn = FT_STATUS (*)(FT_HANDLE, ULONG);

  Bridge() {
    library = dlopen(KORVIX_BRIDGE, RTLD_NOW);
    if (!library) throw std::runtime_error(dlerror());
    count = Entry<Count_Fn>("lin_FT_CreateDeviceInfoList");
    open = Entry<Open_Fn>("lin_FT_Open");
    close = Entry<Close_Fn>("lin_FT_Close");
    queue = Entry<Queue_Fn>("lin_FT_GetQueueStatus");
    read = Entry<Read_Fn>("lin_FT_Read");
    latency = Entry<Latency_Fn>("lin_FT_SetLatencyTimer");
    baud = Entry<Baud_Fn>("lin_FT_SetBaudRate");
  }
  template <class Fn>
  Fn Entry(const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
  }

  void* library = nullptr;
  Count_Fn count;
  Open_Fn open;
  Close_Fn close;
  Queue_Fn queue;
  Read_Fn read;
  Latency_Fn latency;
  Baud_Fn baud;
};

Bridge& The_Bridge() {
  static Bridge bridge;
  return bridge;
}

// A chip with `source` behind it, plugged in and opened as the program opens it.
struct Open_Chip {
  explicit Open_Chip(std::shared_ptr<chip::Byte_Source> source) {
    id = chip::Bus::Shared().Plug({.peer = std::move(source)});
    Bridge& b = The_Bridge();
    DWORD n = 0;
    if (b.count(&n) != FT_OK || n != 1 || b.open(0, &handle) != FT_OK)
      throw std::runtime_error("the bridge does not open the modelled chip");
    b.baud(handle, 3000000);
    b.latency(handle, 2);
  }
  ~Open_Chip() {
    The_Bridge().close(handle);
    chip::Bus::Shared().Unplug(id);
  }
  // Takes what is queued; the bytes taken.
  size_t Drain(std::vector<uint8_t>& buffer) const {
    DWORD queued = 0, got = 0;
    if (The_Bridge().queue(handle, &queued) != FT_OK || queued == 0) return 0;
    The_Bridge().read(handle, buffer.data(), std::min<DWORD>(queued, buffer.size()), &got);
    return got;
  }

  int id = 0;
  FT_HANDLE handle = nullptr;
};

// The CPU time a thread of this process has used, found by its name.
double Thread_Cpu_Seconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    const pid_t tid = std::stoi(task.path().filename().string());
    const clockid_t clock = ((~static_cast<clockid_t>(tid)) << 3) | 6;  // the thread's CPU clock
    timespec ts{};
    if (clock_gettime(clock, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
  }
  throw std::runtime_error("no thread named " + name);
}

void Unpaced(benchmark::State& state) {
  auto source = std::make_shared<chip::Byte_Source>();
  const Open_Chip chip(source);
  source->Start();
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t bytes = 0;
  for (auto _ : state) {
    size_t got = 0;
    while (got < (1 << 20)) {
      const size_t n = chip.Drain(buffer);
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      got += n;
    }
    bytes += got;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["x_link"] =
      benchmark::Counter(static_cast<double>(bytes) / Link_Bytes_Per_Second, benchmark::Counter::kIsRate);
}
BENCHMARK(Unpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void Paced(benchmark::State& state) {
  const bool streaming = state.range(0) != 0;
  auto source = std::make_shared<chip::Byte_Source>(Link_Bytes_Per_Second);
  const Open_Chip chip(source);
  if (streaming) source->Start();
  std::vector<uint8_t> buffer(1 << 20);
  double cpu = 0, wall = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    const double cpu_start = Thread_Cpu_Seconds("lin_ftd2xx rx");
    const auto start = std::chrono::steady_clock::now(), end = start + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      bytes += chip.Drain(buffer);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the worker's polling
    }
    cpu += Thread_Cpu_Seconds("lin_ftd2xx rx") - cpu_start;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["reader_cpu_ms_per_s"] = 1000 * cpu / wall;
  state.counters["bytes_per_s"] = static_cast<double>(bytes) / wall;
}
BENCHMARK(Paced)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  chip::Run_Under_Preload(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
