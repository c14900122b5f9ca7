// Exporting a full-length frame in each format, as File > Export and --export do it: the frame
// read and encoded, then written whole through the safe-save path (flushed to disk). The
// oscillogram is 40000 points of A1, A2 and D1 to D4 (noisy sines, square waves), also with the
// peak detector (twelve signals); the sweeps are 10000 points; the image a 1620 x 768 screen.
// Each must stay well under a second (wall time: the save waits for the disk); "bytes" is the
// file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/export_entry.h"
#include "main_window/start/korvix.h"
#include "platform/ui_services.h"
#include "window_state/mfrm.h"

namespace {

std::string Temp_Path(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/korvix_bench_" + std::to_string(getpid()) + "_" + name;
}

// Every form, once for the program: the export reads the View menu and the screen.
TMFrm& Form() {
  static ui::Unattended_Services services;
  static TMFrm* form = [] {
    setenv("KORVIX_INI", "/nonexistent-korvix-folder/bench.ini", 1);
    ui::Install(&services);
    Create_All_Forms();
    for (ctl::Menu_Item* m : {&MFrm->Menu_CH_A1, &MFrm->Menu_CH_A2, &MFrm->Menu_CH_D1, &MFrm->Menu_CH_D2,
                              &MFrm->Menu_CH_D3, &MFrm->Menu_CH_D4})
      m->Set_Checked(true);
    MFrm->Back_Buffer.Set_Size(1620, 768);
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1620; ++x) MFrm->Back_Buffer.Row(y)[x] = (x / 81 + y / 96) % 2 ? 0x000020 : 0x00FF00;
    return MFrm;
  }();
  return *form;
}

void Oscillogram(bool peak) {
  Frame_Record& r = Acq_Frame_Info;
  r.Clear();
  r.Set_Info_Dev_Type(33);
  r.Set_Sample_Period_Ps(5000);
  r.Set_Digital_Period_Ps(5000);
  r.Set_A1_Scale(1000000);
  r.Set_A1_Zero_Level(32768);
  r.Set_A2_Scale(200000);
  r.Set_A2_Zero_Level(32768);
  r.Set_Acq_Frame_Points(Trace_Set::Length);
  r.Set_Analog_Count(Trace_Set::Length);
  r.Set_Digital_Count(Trace_Set::Length);
  r.Set_Data_Channel_Mask(0x3F);
  r.Set_Peak_Det_Frame(peak ? 1 : 0);
  uint32_t seed = 1;
  for (int ch = 0; ch < Channel_Count; ++ch)
    for (size_t i = 0; i < Trace_Set::Length; ++i) {
      seed = seed * 1103515245u + 12345u;
      const auto c = static_cast<Channel>(ch);
      const int32_t v = ch < 2 ? static_cast<int32_t>(32768 + 20000 * std::sin(i * 0.003 * (ch + 1)) + (seed >> 26))
                               : ((i >> (ch + 2)) & 1 ? 255 : 0);
      Trace_Buffers.Min(c)[i] = v;
      Trace_Buffers.Max(c)[i] = ch < 2 ? v + 40 : 255 - v;
    }
}

void Sweep(int kind) {
  Frame_Record& r = Acq_Frame_Info;
  r.Clear();
  r.Set_Info_Dev_Type(49);
  r.Set_Analyser_Kind(kind);
  r.Set_A1_Scale(1000000);
  r.Set_Acq_Frame_Points(Analyser_Points);
  r.Set_Analog_Count(Analyser_Points);
  r.Set_Sweep_Start_mHz(1000000000);
  r.Set_Sweep_Span_mHz(int64_t{29000000000});
  for (size_t i = 0; i < Analyser_Points; ++i) {
    Analyser_Re[i] = 0.5 * std::cos(i * 0.001);
    Analyser_Im[i] = 0.5 * std::sin(i * 0.001);
  }
}

void Export(benchmark::State& state, const char* format, void (*frame)()) {
  TMFrm& form = Form();
  frame();
  const std::string path = Temp_Path(std::string("export.") + format);
  for (auto _ : state) {
    const Export_Result r = Export_To_File(form, format, path);
    if (r.status != Export_Status::Ok) state.SkipWithError(r.message.c_str());
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  long size = 0;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  std::remove(path.c_str());
  state.counters["bytes"] = static_cast<double>(size);
}

void Plain() { Oscillogram(false); }
void Peak() { Oscillogram(true); }
void Antenna() { Sweep(2); }
void Network() { Sweep(1); }

}  // namespace

BENCHMARK_CAPTURE(Export, sr_oscillogram, "sr", Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, sr_peak_detector, "sr", Peak)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, vcd_oscillogram, "vcd", Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, vcd_peak_detector, "vcd", Peak)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, txt_oscillogram, "txt", Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, txt_peak_detector, "txt", Peak)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, s1p_antenna_sweep, "s1p", Antenna)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, csv_antenna_sweep, "csv", Antenna)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, csv_network_sweep, "csv", Network)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, png_screen, "png", Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
