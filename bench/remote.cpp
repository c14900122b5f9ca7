// The remote control over loopback TCP, with the real command table on a main window whose
// frame holds A1 and A2 sines of 40000 points (stopped: the frame on show stays):
// - Idn_Round_Trip: *IDN? and its answer, one after the other (round trips per second).
// - Waveform_Data: :WAV:DATA? of A1, 40000 float32 volts a block (bytes per second).
// - Redraw_Alone / Redraw_With_Client: the redraw as the worker has it done on the GUI thread
//   (Sync_Gui_Update: frame, overlay, generator labels, the remote control's look at the frame),
//   at 1620 x 768 with every measurement readout on; between two redraws the GUI thread serves
//   its sockets for 2 ms, as its event loop does between frames. "With_Client" has a client
//   polling :MEASure:VPP? at full speed meanwhile; "queries_per_s" is what it got answered.
//   The redraw's time should not change with the client.
// In the program the server runs on the GUI thread; here it runs on the benchmark's thread in
// the redraw pair, and on a thread of its own for the two client benchmarks.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/io_loop.h"
#include "remote/remote_control.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"
#include "support/loopback.h"
#include "screen_text_main.h"

namespace {

constexpr int Points = 40000;

const bool ini_set = setenv("KORVIX_INI", "/nonexistent-korvix-bench/korvix.ini", 1) == 0;

// A1 and A2: sines of 2 and 1 Vpp at 1 V/div, 40000 points at 5 ns.
void Fill_Frame() {
  Frame_Record& r = Acq_Frame_Info;
  r.Clear();
  Trace_Buffers.Clear();
  r.Set_Sample_Period_Ps(5000);
  r.Set_Digital_Period_Ps(5000);
  r.Set_Acq_Frame_Points(Points);
  r.Set_Analog_Count(Points);
  r.Set_Digital_Count(Points);
  r.Set_Trig_Index(Points / 2);
  r.Set_Data_Channel_Mask(0x03);
  r.Set_A1_Scale(1000000);
  r.Set_A2_Scale(1000000);
  r.Set_A1_Zero_Level(49152);
  r.Set_A2_Zero_Level(16384);
  r.Set_A1_Spread(16384);
  r.Set_A2_Spread(8192);
  r.Set_Freq_Meter_Flags(1);
  r.Set_Freq_Meter_Count(1001);
  r.Set_Freq_Meter_Ticks(200000);
  double sum = 0, sum_sq = 0;
  for (int i = 0; i < Points; ++i) {
    const double s = std::sin(2 * 3.141592653589793 * 10 * i / Points);
    const int32_t a1 = static_cast<int32_t>(49152 + 8192 * s), a2 = static_cast<int32_t>(16384 + 4096 * s);
    Trace_Buffers.Min(Channel::A1)[i] = Trace_Buffers.Max(Channel::A1)[i] = a1;
    Trace_Buffers.Min(Channel::A2)[i] = Trace_Buffers.Max(Channel::A2)[i] = a2;
    sum += a1;
    sum_sq += static_cast<double>(a1) * a1;
  }
  r.Set_A1_Code_Sum(sum);
  r.Set_A1_Code_Sum_Sq(sum_sq);
}

// The main window with remote control on at a port the system picks, on `loop`.
int Start(Poll_Io_Loop& loop, int image_w, int image_h) {
  Create_All_Forms();
  TMFrm& f = *MFrm;
  f.Image_M.Set_Align(ctl::Align::None);
  f.Image_M.Set_Bounds(0, 0, image_w, image_h);
  Calc_Screen_Geometry(f);
  for (ctl::Menu_Item* m : {&f.Menu_CH_A1, &f.Menu_CH_A2, &f.Menu_Grid, &f.Menu_Measure, &f.Menu_Smpl_Info,
                            &f.Menu_FM_Freq})
    m->Set_Checked(true);
  Time_Per_Div = 20000;
  A1_Sens_uV = A2_Sens_uV = 1000000;
  Draw_Mode = 1;
  Fill_Frame();
  Use_Remote_Io_Loop(&loop);
  Remote_Port = 0;
  f.Menu_Remote.User_Click();
  Single_Instance_Event.Reset();
  return Remote_Control_Port();
}

void Stop() {
  Forget_Remote_Control();
  Use_Remote_Io_Loop(nullptr);
  Destroy_All_Forms();
  MFrm = nullptr;
}

// The GUI thread's part: serves the loop, and has the frame drawn when a query asks for it (as
// the worker would, through Synchronize).
void Serve(Poll_Io_Loop& loop, int ms) {
  if (Redraw_Req) Sync_Gui_Update();
  loop.Run_Once(ms);
}

// A client connection: whole lines and blocks.
class Client {
 public:
  explicit Client(int port) : fd_(Connect_Loopback(port)) {}
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  void Send(const std::string& s) { send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
  // A response line; its length, 0 when the connection ended.
  size_t Read_Line() {
    size_t n = 0;
    for (int c; (c = Get()) >= 0;) {
      ++n;
      if (c == '\n') return n;
    }
    return 0;
  }
  // A definite-length block and its LF; the bytes it held, 0 when the connection ended.
  size_t Read_Block() {
    if (Get() != '#') return 0;
    const int digits = Get() - '0';
    size_t length = 0;
    for (int i = 0; i < digits; ++i) length = length * 10 + static_cast<size_t>(Get() - '0');
    for (size_t left = length; left > 0;) {
      if (pos_ == len_ && !Fill()) return 0;
      const size_t take = std::min(left, len_ - pos_);
      pos_ += take;
      left -= take;
    }
    return Get() == '\n' ? length : 0;
  }

 private:
  bool Fill() {
    const ssize_t n = recv(fd_, buf_, sizeof buf_, 0);
    if (n <= 0) return false;
    len_ = static_cast<size_t>(n);
    pos_ = 0;
    return true;
  }
  int Get() {
    if (pos_ == len_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  int fd_;
  char buf_[65536];
  size_t len_ = 0, pos_ = 0;
};

// The server on a thread of its own while the benchmark's thread is the client.
template <typename Body>
void With_Server_Thread(benchmark::State& state, Body body) {
  if (!ini_set) state.SkipWithError("KORVIX_INI");
  Poll_Io_Loop loop;
  const int port = Start(loop, 566, 375);
  std::atomic<bool> done{false};
  std::thread server([&] {
    while (!done) Serve(loop, 2);
  });
  {
    Client c(port);
    if (!c.Ok()) state.SkipWithError("connect");
    else body(c);
  }
  done = true;
  server.join();
  Stop();
}

void Idn_Round_Trip(benchmark::State& state) {
  With_Server_Thread(state, [&](Client& c) {
    for (auto _ : state) {
      c.Send("*IDN?\n");
      benchmark::DoNotOptimize(c.Read_Line());
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  });
}
BENCHMARK(Idn_Round_Trip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void Waveform_Data(benchmark::State& state) {
  With_Server_Thread(state, [&](Client& c) {
    c.Send(":WAV:SOUR CHAN1\n");
    size_t bytes = 0;
    for (auto _ : state) {
      c.Send(":WAV:DATA?\n");
      bytes += c.Read_Block();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
  });
}
BENCHMARK(Waveform_Data)->UseRealTime()->Unit(benchmark::kMillisecond);

// Redraws with the GUI thread serving its sockets for 2 ms between them; `client` polls
// :MEASure:VPP? on a thread of its own meanwhile.
void Redraws(benchmark::State& state, bool client) {
  if (!ini_set) state.SkipWithError("KORVIX_INI");
  Poll_Io_Loop loop;
  const int port = Start(loop, 1692, 895);
  std::atomic<bool> done{false};
  std::atomic<long long> answered{0};
  std::thread poller;
  if (client)
    poller = std::thread([&] {
      Client c(port);
      while (!done && c.Ok()) {
        c.Send(":MEAS:VPP? CHAN1\n");
        if (c.Read_Line() == 0) break;
        ++answered;
      }
    });
  const auto serve_for = [&](std::chrono::milliseconds slice) {
    const auto end = std::chrono::steady_clock::now() + slice;
    while (std::chrono::steady_clock::now() < end) loop.Run_Once(1);
  };
  serve_for(std::chrono::milliseconds(50));  // the client is connected
  Redraw_Req = 1;
  Sync_Gui_Update();  // warm-up
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Redraw_Req = 1;
    Fade_Restart = 1;
    const auto t0 = std::chrono::steady_clock::now();
    Sync_Gui_Update();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    serve_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  Forget_Remote_Control();  // closes the client's connection: its thread ends
  if (poller.joinable()) poller.join();
  state.counters["queries_per_s"] = static_cast<double>(answered.load()) / seconds;
  Use_Remote_Io_Loop(nullptr);
  Destroy_All_Forms();
  MFrm = nullptr;
}

void Redraw_Alone(benchmark::State& state) { Redraws(state, false); }
void Redraw_With_Client(benchmark::State& state) { Redraws(state, true); }
BENCHMARK(Redraw_Alone)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Redraw_With_Client)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return Run_Benchmarks_With_Screen_Text(argc, argv); }
