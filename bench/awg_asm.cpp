// Assembling generator programs that fill the whole 2048-word memory: the supervisor reloads an
// edited program on the GUI thread, so a full one must assemble in well under 10 ms.
// `pct_of_10ms` is the time as a share of that budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "files/awg_asm.h"

namespace {

// One command a line with a comment, a label every 16 words and jumps to labels further on
// (resolved in the second pass).
std::string Line_Per_Word() {
  std::string s = "#CLOCK 100\n#AMP 80\n";
  for (int i = 0; i < Awg_Memory_Words; ++i) {
    if (i % 16 == 0) s += "seg_" + std::to_string(i / 16) + ":\n";
    if (i % 16 == 15)
      s += "        JMP seg_" + std::to_string((i / 16 + 1) % 128) + "   // next segment\n";
    else
      s += "        DIFF " + std::to_string(i % 7 - 3) + "          // step " + std::to_string(i) + "\n";
  }
  return s;
}

// The macros: one sine of 2048 samples, or serial characters up to the last word.
std::string Sine() { return "#SINF 488\n#SINA 2047\nOUT 2048\n_SIN 2047\n"; }
std::string Characters() {
  std::string s = "#BAUD 115200\n#PRTY 2\n#DCOM 1\n";
  for (int i = 0; i < 186; ++i) s += std::to_string(32 + i % 90) + (i % 8 == 7 ? "\n" : "; ");
  return s + "#DCOM 0\nOUTN 3300; OUTN 3300\n";
}

void Assemble(benchmark::State& state, const std::string& source, bool with_listing) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Awg_Assembly a = Awg_Assemble(source);
    if (a.words != Awg_Memory_Words || !a.Ok()) state.SkipWithError("not a full program");
    if (with_listing)
      benchmark::DoNotOptimize(Awg_Listing_Text(a, "/p/full.kvg", Awg_Summary(a, "full.kvg", false, '.')));
    benchmark::DoNotOptimize(a.table.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pct_of_10ms"] = 100 * seconds / static_cast<double>(state.iterations()) / 0.010;
}

}  // namespace

BENCHMARK_CAPTURE(Assemble, line_per_word, Line_Per_Word(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Assemble, line_per_word_with_listing, Line_Per_Word(), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Assemble, sine_macro, Sine(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Assemble, serial_macros, Characters(), false)->Unit(benchmark::kMillisecond);
