// From a frame's last byte on the link to the window: the program started against the paced
// simulated instrument, with its time stamps on (KORVIX_LATENCY_LOG, platform/latency_stamps.h),
// once per setting. The simulated instrument writes when each data frame's last byte left the
// link (wire.log), the program when it took each frame with a good CRC and when the window
// painted a frame (program.log); the two are joined by the hash of the frame's trailer.
//
// Per setting one line, for scripts to read:
//   latency <setting> frames=<n> median_ms=<x> p95_ms=<x> p99_ms=<x> undrawn_pct=<x> cpu_ms_per_s=<x>
// frames: frames taken whose last byte left the link in the measured time; the percentiles are
// from that last byte to the paint that showed the frame; undrawn: the share of those frames
// that no paint showed (a later frame overtook them); cpu: the worker thread's CPU time per
// second (the process's, every thread and the simulated instrument's, follows on a line of its
// own: "process_cpu <setting> ms_per_s=<x>"). Options: --seconds=N (measured time per setting, default 22), --only=SETTING,
// --xvfb (a virtual X server instead of Qt's offscreen platform), --sim=PATH (another build of
// the simulated instrument's library, to compare), --program=PATH (another build of the
// program), --keep (keep each setting's folder with its logs, and say where).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  double seconds = 22;
  std::string only;
  bool xvfb = false;
  bool keep = false;
  std::string sim = KORVIX_SIM;
  std::string program = KORVIX_PROGRAM;
};

struct Setting {
  const char* name;
  const char* ini;  // INI sections beyond the common ones
};

// Readouts on everywhere: measurements, sampling information, extra info.
constexpr const char* Common_Ini =
    "[System]\nKorvix_INI_FILE=1\n[Common]\nEnglish=1\nMeasure=1\nSmpl_Info=1\nExtra_Info=1\n";

const Setting Settings[] = {
    {"1us_div", "[Scope]\n1uS=1\n"},
    {"1ms_div", "[Scope]\n1mS=1\n"},
    {"20ms_div", "[Scope]\n20mS=1\n"},
    {"roll_0.2s_div", "[Common]\nLenta=1\n[Scope]\n200mS=1\n[Trigger]\nOn=0\n"},
    {"roll_1s_div", "[Common]\nLenta=1\n[Scope]\n1S=1\n[Trigger]\nOn=0\n"},
    {"fft", "[Scope]\n1mS=1\n[FFT]\nView_A1=1\n"},
    {"persistence", "[Common]\nPersistence=1\n[Scope]\n1mS=1\n"},
    {"network_analyser",
     "[Common]\nSmpl_N_2000=1\n[Scope]\n200mS=1\nA1_50mV=1\n[Generator]\nF_Sweep=1\n[NA_AA]\nNA=1\n"},
};

int64_t Now_Ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::string Read_File(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls `done` every 50 ms for up to `seconds`.
template <class Fn>
bool Wait_For(Fn done, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// One start of the program, in a folder of its own.
class Program {
 public:
  Program(const fs::path& dir, const Setting& s, const Options& o) : dir_(dir), sim_(o.sim) {
    std::ofstream(dir / "korvix.ini") << Common_Ini << s.ini;
    fs::create_symlink(o.program, dir / "korvix");
    pid_ = fork();
    if (pid_ == 0) Exec(o.xvfb);
  }
  ~Program() { Stop(); }

  bool Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // CPU time of the whole process (every thread, the simulated instrument's too), ms.
  double Cpu_Ms() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return NAN;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stod(f);
      if (i == 15) stime = std::stod(f);
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The port the remote control listens on, once the program said so.
  std::optional<int> Port() {
    static const std::regex line(R"(remote control on 127\.0\.0\.1:(\d+))");
    std::smatch m;
    const std::string out = Read_File(dir_ / "stdout.txt");
    if (std::regex_search(out, m, line)) return std::stoi(m[1]);
    return std::nullopt;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  [[noreturn]] void Exec(bool xvfb) {
    const std::string d = dir_.string();
    setenv("HOME", d.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    setenv("KORVIX_INI", (dir_ / "korvix.ini").c_str(), 1);
    setenv("KORVIX_D2XX", sim_.c_str(), 1);
    setenv("KORVIX_SIM_PACED", "1", 1);
    setenv("KORVIX_LATENCY_LOG", d.c_str(), 1);
    setenv("QT_QPA_PLATFORM", xvfb ? "xcb" : "offscreen", 1);
    if (!xvfb) unsetenv("DISPLAY");
    if (freopen((dir_ / "stdout.txt").c_str(), "w", stdout) == nullptr ||
        freopen((dir_ / "stderr.txt").c_str(), "w", stderr) == nullptr)
      _exit(127);
    if (chdir(d.c_str()) != 0) _exit(127);
    const std::string exe = (dir_ / "korvix").string();
    if (xvfb)
      execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", exe.c_str(),
             "--remote=0", nullptr);
    else
      execl(exe.c_str(), exe.c_str(), "--remote=0", nullptr);
    _exit(127);
  }

  fs::path dir_;
  std::string sim_;
  pid_t pid_ = -1;
};

// Sends one line to the remote control and closes the connection.
bool Send_Command(int port, const std::string& line) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  const std::string text = line + "\n*OPC?\n";
  ok = ok && write(s, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  char answer[64];
  ok = ok && read(s, answer, sizeof answer) > 0;  // *OPC? answers once the command ran
  close(s);
  return ok;
}

struct Received {
  uint32_t n;
  uint64_t hash;
  bool taken;
  int64_t ns, cpu_ns;
};

struct Logs {
  std::vector<std::pair<uint64_t, int64_t>> wire;  // trailer hash, last byte off the link
  std::vector<Received> received;
  std::map<uint32_t, int64_t> painted;  // frame number, paint
};

Logs Read_Logs(const fs::path& dir) {
  Logs l;
  std::ifstream wire(dir / "wire.log");
  for (std::string tag, hash; wire >> tag >> hash;) {
    int64_t ns = 0;
    wire >> ns;
    l.wire.emplace_back(std::stoull(hash, nullptr, 16), ns);
  }
  std::ifstream program(dir / "program.log");
  for (std::string tag; program >> tag;) {
    if (tag == "R") {
      Received r{};
      std::string hash;
      int taken = 0;
      program >> r.n >> hash >> taken >> r.ns >> r.cpu_ns;
      r.hash = std::stoull(hash, nullptr, 16);
      r.taken = taken != 0;
      l.received.push_back(r);
    } else if (tag == "P") {
      uint32_t n = 0;
      int64_t ns = 0;
      program >> n >> ns;
      l.painted.emplace(n, ns);
    }
  }
  return l;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

struct Result {
  size_t frames = 0;
  double median = NAN, p95 = NAN, p99 = NAN, undrawn_pct = NAN, cpu_ms_per_s = NAN;
  double process_cpu_ms_per_s = NAN;
};

// Joins the logs: each frame the program took, with the time its last byte left the link (the
// next wire entry with its hash) and the paint that showed it; only frames whose last byte left
// in [from, to].
Result Evaluate(const Logs& l, int64_t from, int64_t to) {
  Result r;
  std::vector<double> ms;
  size_t undrawn = 0, w = 0;
  const Received* first = nullptr;
  const Received* last = nullptr;
  for (const Received& f : l.received) {
    size_t k = w;
    while (k < l.wire.size() && l.wire[k].first != f.hash) ++k;
    if (k == l.wire.size()) continue;  // not from the wire log (should not happen)
    w = k + 1;
    const int64_t left = l.wire[k].second;
    if (left < from || left > to) continue;
    if (!first) first = &f;
    last = &f;
    if (!f.taken) continue;
    ++r.frames;
    const auto p = l.painted.find(f.n);
    if (p == l.painted.end())
      ++undrawn;
    else
      ms.push_back(static_cast<double>(p->second - left) / 1e6);
  }
  r.median = Percentile(ms, 0.5);
  r.p95 = Percentile(ms, 0.95);
  r.p99 = Percentile(ms, 0.99);
  if (r.frames) r.undrawn_pct = 100.0 * static_cast<double>(undrawn) / static_cast<double>(r.frames);
  if (first && last && last->ns > first->ns)
    r.cpu_ms_per_s = static_cast<double>(last->cpu_ns - first->cpu_ns) / 1e6 /
                     (static_cast<double>(last->ns - first->ns) / 1e9);
  return r;
}

std::optional<Result> Run_Setting(const Setting& s, const Options& o) {
  char folder[] = "/tmp/korvix-latency-XXXXXX";
  if (!mkdtemp(folder)) return std::nullopt;
  const fs::path dir = folder;
  std::optional<Result> result;
  {
    Program program(dir, s, o);
    std::optional<int> port;
    const bool listening = Wait_For([&] { return (port = program.Port()).has_value() || !program.Alive(); }, 60);
    if (listening && port && Send_Command(*port, ":RUN")) {
      // Counted from the first frame on screen and a few seconds of warm-up.
      const bool showing = Wait_For(
          [&] { return Read_File(dir / "program.log").find("\nP ") != std::string::npos ||
                       Read_File(dir / "program.log").rfind("P ", 0) == 0; },
          60);
      if (showing) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const int64_t from = Now_Ns();
        const double cpu_from = program.Cpu_Ms();
        std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
        const int64_t to = Now_Ns();
        const double cpu_to = program.Cpu_Ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last paints
        program.Stop();
        result = Evaluate(Read_Logs(dir), from, to);
        result->process_cpu_ms_per_s = (cpu_to - cpu_from) / (static_cast<double>(to - from) / 1e9);
      }
    }
    if (!result) std::fprintf(stderr, "latency %s: no frames on screen (see %s)\n", s.name, folder);
  }
  if (result && o.keep) std::fprintf(stderr, "latency %s: logs in %s\n", s.name, folder);
  if (result && !o.keep) fs::remove_all(dir);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--seconds=", 0) == 0) o.seconds = std::stod(a.substr(10));
    else if (a.rfind("--only=", 0) == 0) o.only = a.substr(7);
    else if (a == "--xvfb") o.xvfb = true;
    else if (a == "--keep") o.keep = true;
    else if (a.rfind("--sim=", 0) == 0) o.sim = a.substr(6);
    else if (a.rfind("--program=", 0) == 0) o.program = a.substr(10);
    else {
      std::fprintf(stderr,
                   "usage: %s [--seconds=N] [--only=SETTING] [--xvfb] [--sim=PATH] [--program=PATH] [--keep]\n",
                   argv[0]);
      return 2;
    }
  }
  int failed = 0;
  for (const Setting& s : Settings) {
    if (!o.only.empty() && o.only != s.name) continue;
    const std::optional<Result> r = Run_Setting(s, o);
    if (!r) {
      ++failed;
      continue;
    }
    std::printf("latency %s frames=%zu median_ms=%.2f p95_ms=%.2f p99_ms=%.2f undrawn_pct=%.1f "
                "cpu_ms_per_s=%.1f\n",
                s.name, r->frames, r->median, r->p95, r->p99, r->undrawn_pct, r->cpu_ms_per_s);
    std::printf("process_cpu %s ms_per_s=%.1f\n", s.name, r->process_cpu_ms_per_s);
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}
