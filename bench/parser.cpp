// Receive parser throughput over good data frames, every CRC checked, fed in reads of 65536
// bytes as the worker takes them from the driver. The link carries at most 300000 bytes/s
// (3 Mbaud), so the ratio to that ceiling is the headroom the worker has. The counter
// "allocs" counts heap allocations during the timed loop (it should stay 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "acquisition/crc16.h"
#include "acquisition/link_format.h"
#include "acquisition/rx_parser.h"
#include "heap_counter.h"

namespace {

constexpr double Link_Ceiling = 300000;  // bytes per second

struct Accept_All : Rx_Sink {
  void On_Status(const uint8_t*) override {}
  bool Accept_Frame(const uint8_t*) override { return true; }
};

// `count` frames of mask `mask` for record length n, back to back, as the instrument sends them.
std::vector<uint8_t> Frame_Stream(uint8_t mask, size_t n, int count) {
  const Frame_Sizes s = Data_Frame_Sizes(mask, n);
  std::vector<uint8_t> stream;
  for (int f = 0; f < count; ++f) {
    const auto preamble = Packet_Preamble();
    stream.insert(stream.end(), preamble.begin(), preamble.end());
    const size_t start = stream.size();
    stream.push_back(mask);
    for (size_t i = 0; i < s.analog + s.digital + Trailer_Size; ++i)
      stream.push_back(static_cast<uint8_t>(i * 131 + f * 7 + 1));
    const uint16_t crc = Crc16_Block(stream.data() + start, stream.size() - start);
    stream.push_back(static_cast<uint8_t>(crc));
    stream.push_back(static_cast<uint8_t>(crc >> 8));
  }
  return stream;
}

void Parse_Frames(benchmark::State& state) {
  const auto mask = static_cast<uint8_t>(state.range(0));
  const auto n = static_cast<size_t>(state.range(1));
  const std::vector<uint8_t> stream = Frame_Stream(mask, n, 8);
  Rx_Parser parser;
  Accept_All sink;
  Rx_Counts counts;
  const long long before = bench_heap::Count();
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += 65536) {
      const size_t len = std::min<size_t>(65536, stream.size() - at);
      parser.Feed(stream.data() + at, len, n, sink, counts);
    }
    benchmark::DoNotOptimize(counts);
  }
  const long long allocs = bench_heap::Count() - before;
  if (counts.frames_good != 8 * state.iterations() || counts.crc_errors || counts.lost_bytes)
    state.SkipWithError("frames not accepted");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["allocs"] = static_cast<double>(allocs);
  state.counters["x_link"] = benchmark::Counter(
      static_cast<double>(state.iterations() * stream.size()) / Link_Ceiling,
      benchmark::Counter::kIsRate);
}

}  // namespace

// Two channels of 10000 samples (20000 analog bytes); the longest multi-rate frame (200000);
// short frames of 2000 samples with logic data (packed, both groups).
BENCHMARK(Parse_Frames)->Args({0x03, 10000})->Args({0x25, 40000})->Args({0x1C, 1250});

