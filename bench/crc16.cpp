// CRC-16 throughput: the receiver runs it over every byte of the link (up to 300000 bytes/s)
// and a 200000-byte frame must check in well under a frame time.
#include <benchmark/benchmark.h>

#include <vector>

#include "acquisition/crc16.h"

static void Crc16_Block_Frame(benchmark::State& state) {
  std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(Crc16_Block(frame.data(), frame.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Crc16_Block_Frame)->Arg(163)->Arg(200000);

static void Crc16_Update_Byte_By_Byte(benchmark::State& state) {
  std::vector<uint8_t> bytes(65536, 0x5A);
  for (auto _ : state) {
    uint16_t crc = Crc16_Init;
    for (uint8_t b : bytes) Crc16_Update(b, crc);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(Crc16_Update_Byte_By_Byte);
