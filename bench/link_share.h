// A per-frame routine's time as a share of the time the link needs to carry the frame: the
// counters "link_ms" (the frame's time on the link) and "pct_of_link" that the benchmarks of
// frame processing, the calibrations' analyses and the simulator report.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "acquisition/link_format.h"

namespace bench_link {

// The link's rate (3,000,000 baud, ten bits a byte).
constexpr double Bytes_Per_Second = 300000;

// Bytes on the wire of a data frame of the given channels and record length: preamble, start
// and kind bytes, the samples, the trailer and its CRC.
inline double Data_Frame_Bytes(uint8_t mask, size_t record_length) {
  const Frame_Sizes sizes = Data_Frame_Sizes(mask, record_length);
  return static_cast<double>(Preamble_Length + 1 + 1 + sizes.analog + sizes.digital + Trailer_Size + 2);
}

// Sets the counters for `seconds` spent over all of the state's iterations, each of one frame
// of `frame_bytes` on the wire.
inline void Report_Link_Share(benchmark::State& state, double seconds, double frame_bytes) {
  const double link_seconds = frame_bytes / Bytes_Per_Second;
  state.counters["link_ms"] = link_seconds * 1e3;
  state.counters["pct_of_link"] = 100 * seconds / static_cast<double>(state.iterations()) / link_seconds;
}

}  // namespace bench_link
