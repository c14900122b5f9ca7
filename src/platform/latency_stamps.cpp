#include "platform/latency_stamps.h"

#include <time.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace latency {

namespace {

constexpr size_t Trailer_Size = 160;

int64_t Clock_Ns(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Log {
  std::mutex mutex;
  FILE* file = nullptr;
  Log() {
    const char* folder = std::getenv("KORVIX_LATENCY_LOG");
    if (folder && *folder) file = std::fopen((std::string(folder) + "/program.log").c_str(), "w");
  }
  ~Log() {
    if (file) std::fclose(file);
  }
};

Log& The_Log() {
  static Log log;
  return log;
}

std::atomic<uint32_t> Received{0};      // frames with a good CRC so far
std::atomic<uint32_t> Last_Taken{0};    // number of the last frame taken (0: none)
std::atomic<uint32_t> In_Traces{0};     // the frame processing put into the traces
std::atomic<uint32_t> Drawn{0};         // the frame the last redraw drew
std::atomic<uint32_t> Painted{0};       // the frame the window last showed

}  // namespace

bool On() { return The_Log().file != nullptr; }

uint64_t Hash(const uint8_t* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

void Frame_Received(const uint8_t* trailer, bool taken) {
  if (!On()) return;
  const uint32_t n = ++Received;
  if (taken) Last_Taken = n;
  Log& log = The_Log();
  std::lock_guard lock(log.mutex);
  std::fprintf(log.file, "R %" PRIu32 " %016" PRIx64 " %d %" PRId64 " %" PRId64 "\n", n,
               Hash(trailer, Trailer_Size), taken ? 1 : 0, Clock_Ns(CLOCK_MONOTONIC),
               Clock_Ns(CLOCK_THREAD_CPUTIME_ID));
  std::fflush(log.file);
}

void Frame_Processed() {
  if (On()) In_Traces = Last_Taken.load();
}

void Frame_Drawn() {
  if (On()) Drawn = In_Traces.load();
}

void Window_Painted() {
  if (!On()) return;
  const uint32_t n = Drawn.load();
  if (n == 0 || Painted.exchange(n) == n) return;
  Log& log = The_Log();
  std::lock_guard lock(log.mutex);
  std::fprintf(log.file, "P %" PRIu32 " %" PRId64 "\n", n, Clock_Ns(CLOCK_MONOTONIC));
  std::fflush(log.file);
}

}  // namespace latency
