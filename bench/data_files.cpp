// Files the user keeps: saving and opening a .kvd of a 40000-point frame of all six channels
// with the peak detector and a background of the same size (aim: under 50 ms each, the save
// including the flush to disk), the PNG export of a 1620 x 768 screen (aim: under 100 ms), and
// the recorder's work per frame: the worker's staging of the new ring stretch plus the redraw's
// write to a real file. "pct_of_core" is the recorder's share of one core when the link
// delivers 300000 A1 samples a second (aim: under 1 %); "allocs" counts heap allocations per
// frame (aim: 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acquisition/frame_record.h"
#include "acquisition/frame_stages.h"
#include "acquisition/link_format.h"
#include "files/data_file.h"
#include "files/exports.h"
#include "files/recorder.h"
#include "heap_counter.h"
#include "platform/canvas/bitmap.h"
#include "platform/safe_file.h"

namespace {

std::string Temp_Path(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/korvix_bench_" + std::to_string(getpid()) + "_" + name;
}

void Fill_Set(Frame_Record& r, Trace_Set& t, uint32_t seed) {
  r.Clear();
  r.Set_Info_Dev_Type(33);
  r.Set_Acq_Frame_Points(40000);
  r.Set_Analog_Count(40000);
  r.Set_Digital_Count(40000);
  r.Set_Data_Channel_Mask(0x3F);
  r.Set_Peak_Det_Frame(1);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    auto a = t.Array(k);
    for (size_t i = 0; i < a.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      a[i] = static_cast<int32_t>(32768 + 20000 * std::sin(static_cast<double>(i) * 0.003) + (seed >> 24));
    }
  }
}

void Fill_Frames() {
  Fill_Set(Acq_Frame_Info, Trace_Buffers, 1);
  Fill_Set(BG_Acq_Frame_Info, BG_Trace_Buffers, 2);
}

void Kvd_Save(benchmark::State& state) {
  Fill_Frames();
  const std::string path = Temp_Path("save.kvd");
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = Kvd_Encode(true);
    bytes = file.size();
    if (!Safe_Write_File(path, file)) state.SkipWithError("not written");
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::remove(path.c_str());
}
BENCHMARK(Kvd_Save)->Unit(benchmark::kMillisecond);

void Kvd_Open(benchmark::State& state) {
  Fill_Frames();
  const std::string path = Temp_Path("open.kvd");
  Safe_Write_File(path, Kvd_Encode(true));
  std::string file;
  for (auto _ : state) {
    if (Read_Whole_File(path, file, Kvd_Max_File_Size) != Read_Status::Ok) state.SkipWithError("not read");
    Kvd_Layout layout;
    if (Kvd_Check(file, layout) != Kvd_Status::Ok) state.SkipWithError("refused");
    Kvd_Apply(file, layout);
    benchmark::DoNotOptimize(Trace_Buffers.Min(Channel::A1)[39999]);
  }
  std::remove(path.c_str());
}
BENCHMARK(Kvd_Open)->Unit(benchmark::kMillisecond);

// A screen as the painters leave it: flat background, a grid, and two noisy traces.
void Paint_Screen(Bitmap& b) {
  b.Set_Size(1620, 768);
  b.Fill(0x000000);
  uint32_t seed = 7;
  for (int y = 0; y < 768; ++y) {
    uint32_t* row = b.Row(y);
    for (int x = 0; x < 1620; x += (y % 96 == 0 ? 1 : 162)) row[x] = 0x404040;
  }
  for (int x = 0; x < 1620; ++x) {
    seed = seed * 1103515245u + 12345u;
    const int y1 = 384 + static_cast<int>(200 * std::sin(x * 0.02)) + static_cast<int>(seed >> 29);
    const int y2 = 384 + static_cast<int>(150 * std::cos(x * 0.013)) - static_cast<int>(seed >> 30);
    for (int d = -2; d <= 2; ++d) {
      b.Row(std::clamp(y1 + d, 0, 767))[x] = 0xFFFF00;
      b.Row(std::clamp(y2 + d, 0, 767))[x] = 0x00FF00;
    }
  }
}

void Png_Export(benchmark::State& state) {
  Bitmap b;
  Paint_Screen(b);
  std::string png;
  for (auto _ : state)
    if (!Encode_Png(b, png)) state.SkipWithError("not encoded");
  state.counters["file_kB"] = static_cast<double>(png.size()) / 1e3;
}
BENCHMARK(Png_Export)->Unit(benchmark::kMillisecond);

// One roll frame: the ring of n samples moved on by `step` since the last frame.
void Recorder_Frame(benchmark::State& state) {
  const int32_t n = 40000, step = static_cast<int32_t>(state.range(0));
  auto& raw = *new Sample_Arrays;
  for (int32_t i = 0; i < n; ++i) raw[Channel::A1][static_cast<size_t>(i)] = 32768 + (i % 2000);
  Frame_Layout f;
  f.n = n;
  f.a1 = true;
  uint8_t trailer[Trailer_Size] = {};
  trailer[trailer::Status] = 0x01;
  const std::string path = Temp_Path("recorder.bin");
  Rec_File = std::fopen(path.c_str(), "wb");
  std::setvbuf(Rec_File, nullptr, _IONBF, 0);
  Rec_Active = 1;
  f.ring_position = 0;
  Stage_Recorder(f, trailer, false, raw);  // notes the position
  int64_t written = 0;
  const long long allocs_before = bench_heap::Count();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    f.ring_position = (f.ring_position + step) % n;
    Stage_Recorder(f, trailer, false, raw);
    Recorder_Write_Staged();
    // Keep the file small: start over now and then (not timed as a frame of its own).
    if (Rec_Samples > (int64_t{1} << 24)) {
      written += Rec_Samples;
      Rec_Samples = 0;
      std::rewind(Rec_File);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(bench_heap::Count() - allocs_before) / frames;
  state.counters["pct_of_core"] = 100.0 * seconds / frames * (300000.0 / step);
  if (Rec_Write_Failed) state.SkipWithError("write failed");
  Rec_Active = 0;
  std::fclose(Rec_File);
  Rec_File = nullptr;
  std::remove(path.c_str());
  delete &raw;
  benchmark::DoNotOptimize(written);
}
BENCHMARK(Recorder_Frame)->Arg(714)->Arg(4096)->Arg(30000);

}  // namespace
