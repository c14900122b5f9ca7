// The bridge (liblin_ftd2xx.so) through the real libusb and libftdi1 to the modelled FTDI chip
// on umockdev's emulated bus (tests/bridge/README.md); the program starts itself again with
// umockdev's preload library. Behind the chip's UART a source of numbered bytes; the chip is
// the full-speed one (256-byte receive buffer) at 3,000,000 baud with RTS/CTS flow control, as
// the program opens it.
//
// - Latency/<bytes per second>: from the chip's IN packet that carried a byte to the moment a
//   1 ms poll of the queue saw it, at 1, 30 and 300 KB/s: "median_ms", "p90_ms".
// - Unpaced: the high-speed chip at 12,000,000 baud sends as fast as its wire goes and the
//   program side empties the queue every millisecond: "x_link" is the rate as a multiple of the
//   link's 300000 bytes/s (the wire's limit is 4).
// - Paced/1, Paced/0: the chip sends at the link's 300000 bytes/s (/1) or nothing but its
//   status bytes every 2 ms (/0, the idle baseline); the program side polls every 4 ms, as the
//   worker does with a bridge that lacks the event notification. "reader_cpu_ms_per_s" is the CPU time of the bridge's reader thread per second.
//   It includes libusb waiting on the emulated node, which always polls ready (the chip model
//   pauses 0.2 ms before each "nothing yet"): the difference between /1 and /0 is what moving
//   the bytes costs.
// - Busy: Paced/1 while every core runs a busy loop. "longest_without_in_ms" is the longest
//   time the chip had no IN transfer waiting (the reader late to start its next one: what the
//   chip's buffer, and flow control, had to cover); "longest_packet_gap_ms" the longest time
//   between two IN packets; "lost_bytes" what the chip lost (0 under flow control).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/d2xx.h"
#include "busy_cores.h"
#include "ftdi_chip.h"
#include "preload.h"
#include "uart_peers.h"

namespace {

using Clock = std::chrono::steady_clock;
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
  using Flow_Fn = FT_STATUS (*)(FT_HANDLE, USHORT, UCHAR, UCHAR);
  using Rts_Fn = FT_STATUS (*)(FT_HANDLE);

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
    flow = Entry<Flow_Fn>("lin_FT_SetFlowControl");
    rts = Entry<Rts_Fn>("lin_FT_SetRts");
  }
  template <class Fn>
  Fn Entry(const char* name) {
    auto* fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn) throw std::runtime_error(std::string("the bridge lacks ") + name);
    return fn;
  }

  void* library = nullptr;
  Count_Fn count;
  Open_Fn open;
  Close_Fn close;
  Queue_Fn queue;
  Read_Fn read;
  Latency_Fn latency;
  Baud_Fn baud;
  Flow_Fn flow;
  Rts_Fn rts;
};

Bridge& The_Bridge() {
  static Bridge bridge;
  return bridge;
}

// A chip with `source` behind it, plugged in and opened as the program opens it.
struct Open_Chip {
  explicit Open_Chip(std::shared_ptr<chip::Byte_Source> source, chip::Chip_Type type = chip::Chip_Type::FT232R,
                     ULONG baud = 3000000) {
    id = chip::Bus::Shared().Plug({.type = type, .peer = std::move(source)});
    Bridge& b = The_Bridge();
    DWORD n = 0;
    if (b.count(&n) != FT_OK || n != 1 || b.open(0, &handle) != FT_OK)
      throw std::runtime_error("the bridge does not open the modelled chip");
    b.baud(handle, baud);
    b.flow(handle, FT_FLOW_RTS_CTS, 0x13, 0x17);
    b.rts(handle);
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
    The_Bridge().read(handle, buffer.data(), std::min<DWORD>(queued, static_cast<DWORD>(buffer.size())), &got);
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

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Per byte: from the IN packet that carried it to the poll that saw it.
void Latency(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  std::vector<double> delays_ms;
  for (auto _ : state) {
    auto source = std::make_shared<chip::Byte_Source>(rate);
    const Open_Chip chip(source);
    source->Start();
    std::vector<uint8_t> buffer(1 << 20);
    std::vector<std::pair<Clock::time_point, uint64_t>> seen;  // when, bytes received by then
    uint64_t received = 0;
    const auto end = Clock::now() + std::chrono::seconds(rate < 10000 ? 3 : 1);
    while (Clock::now() < end) {
      const size_t n = chip.Drain(buffer);
      if (n) seen.emplace_back(Clock::now(), received += n);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<chip::Sent_Mark> marks = chip::Bus::Shared().Sent_Marks(chip.id);
    uint64_t from = 0;
    size_t m = 0;
    for (const auto& [when, upto] : seen) {
      for (uint64_t b = from; b < upto; ++b) {
        while (m < marks.size() && marks[m].bytes_in <= b) ++m;
        if (m < marks.size()) delays_ms.push_back(Ms(when - marks[m].when));
      }
      from = upto;
    }
  }
  std::sort(delays_ms.begin(), delays_ms.end());
  if (delays_ms.empty()) return state.SkipWithError("no byte came");
  state.counters["median_ms"] = delays_ms[delays_ms.size() / 2];
  state.counters["p90_ms"] = delays_ms[delays_ms.size() * 9 / 10];
}
BENCHMARK(Latency)->Arg(1000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

void Unpaced(benchmark::State& state) {
  auto source = std::make_shared<chip::Byte_Source>();
  const Open_Chip chip(source, chip::Chip_Type::FT232H, 12000000);
  source->Start();
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t bytes = 0;
  for (auto _ : state) {
    size_t got = 0;
    while (got < (1 << 18)) {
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

// One second of the worker's 4 ms polls at the link's pace (or idle); the reader's CPU time.
struct Paced_Run {
  double cpu = 0, wall = 0;
  uint64_t bytes = 0;
};
Paced_Run Poll_For_A_Second(const Open_Chip& chip, std::vector<uint8_t>& buffer) {
  Paced_Run r;
  const double cpu_start = Thread_Cpu_Seconds("lin_ftd2xx rx");
  const auto start = Clock::now(), end = start + std::chrono::seconds(1);
  while (Clock::now() < end) {
    r.bytes += chip.Drain(buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the worker's polling
  }
  r.cpu = Thread_Cpu_Seconds("lin_ftd2xx rx") - cpu_start;
  r.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

void Paced(benchmark::State& state) {
  const bool streaming = state.range(0) != 0;
  auto source = std::make_shared<chip::Byte_Source>(Link_Bytes_Per_Second);
  const Open_Chip chip(source);
  if (streaming) source->Start();
  std::vector<uint8_t> buffer(1 << 20);
  Paced_Run all;
  for (auto _ : state) {
    const Paced_Run r = Poll_For_A_Second(chip, buffer);
    all.cpu += r.cpu;
    all.wall += r.wall;
    all.bytes += r.bytes;
  }
  state.counters["reader_cpu_ms_per_s"] = 1000 * all.cpu / all.wall;
  state.counters["bytes_per_s"] = static_cast<double>(all.bytes) / all.wall;
}
BENCHMARK(Paced)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Busy(benchmark::State& state) {
  auto source = std::make_shared<chip::Byte_Source>(Link_Bytes_Per_Second);
  const Open_Chip chip(source);
  source->Start();
  std::vector<uint8_t> buffer(1 << 20);
  Paced_Run all;
  {
    chip::Busy_Cores busy;
    for (auto _ : state) {
      const Paced_Run r = Poll_For_A_Second(chip, buffer);
      all.wall += r.wall;
      all.bytes += r.bytes;
    }
  }
  const chip::Chip_Record record = chip::Bus::Shared().Record(chip.id);
  const std::vector<chip::Sent_Mark> marks = chip::Bus::Shared().Sent_Marks(chip.id);
  Clock::duration gap{};
  for (size_t i = 1; i < marks.size(); ++i) gap = std::max(gap, marks[i].when - marks[i - 1].when);
  state.counters["longest_without_in_ms"] = Ms(record.longest_without_in);
  state.counters["longest_packet_gap_ms"] = Ms(gap);
  state.counters["lost_bytes"] = static_cast<double>(record.rx_lost);
  state.counters["bytes_per_s"] = static_cast<double>(all.bytes) / all.wall;
}
BENCHMARK(Busy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  chip::Run_Under_Preload(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
