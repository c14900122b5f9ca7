// The program itself, started as a user would: one instance per name, a second start hands its
// file over and exits, SIGTERM and SIGHUP close the window and end the process cleanly, and a
// display that goes away under it ends it with its settings saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/export_readers.h"
#include "support/kvd_files.h"
#include "support/shot_file.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh runtime and config folder per test, so instances of other tests never meet.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvix-program-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    chmod(dir_.c_str(), 0700);
  }
  void TearDown() override {
    for (pid_t p : started_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts the program; `driver` is the driver library it loads (none: the search finds none);
  // `display` the X display it shows its windows on (none: offscreen); `output` a file that
  // takes what it prints (none: the test's own output); `ignored` the signals it starts with
  // ignored (as nohup starts it). Every other close signal takes its default action, as from a
  // terminal, whatever the test was started with.
  pid_t Start(std::vector<std::string> args = {}, const char* driver = nullptr, const std::string& display = {},
              const std::string& output = {}, std::vector<int> ignored = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int sig : {SIGHUP, SIGINT, SIGTERM}) signal(sig, SIG_DFL);
      for (int sig : ignored) signal(sig, SIG_IGN);
      if (!output.empty()) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
      }
      if (display.empty()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
      } else {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("XAUTHORITY");
        unsetenv("WAYLAND_DISPLAY");
      }
      const rlimit no_core{0, 0};  // a crash shows in the status; it leaves no core file here
      setrlimit(RLIMIT_CORE, &no_core);
      if (driver)
        setenv("KORVIX_D2XX", driver, 1);
      else
        unsetenv("KORVIX_D2XX");
      Exec_Program(args);
    }
    started_.push_back(pid);
    return pid;
  }

  // In a child: the program with the test's own folders and INI, started as if installed in the
  // test's folder (what it writes beside itself, the generator program's listing, stays there).
  [[noreturn]] void Exec_Program(std::vector<std::string> args) {
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("KORVIX_INI", Ini().c_str(), 1);
    std::string self = dir_ + "/korvix";
    std::vector<char*> argv{self.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(KORVIX_PROGRAM, argv.data());
    _exit(127);
  }

  // The exit status, or -1 when the process did not end in time.
  int Wait_Exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  // The first instance is up once its hand-over socket exists.
  bool Wait_Listening() {
    for (const auto end = std::chrono::steady_clock::now() + Hang; std::chrono::steady_clock::now() < end;) {
      for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() == ".sock") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Waits until the window shows a dialog (the language question of a first start): a second
  // start with a file then hears that the window is busy. (Before the window runs, it hears no
  // answer at all.)
  bool Wait_Busy() {
    if (!Wait_Listening()) return false;
    const std::string output = dir_ + "/second.txt";
    for (const auto end = std::chrono::steady_clock::now() + Hang; std::chrono::steady_clock::now() < end;) {
      if (Wait_Exit(Start({dir_ + "/shot.kvd"}, nullptr, {}, output), Hang) == 1 &&
          Read(output).find("busy") != std::string::npos)
        return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // Waits until the start-up is over: a generator program handed over is taken only then.
  bool Wait_Started() {
    if (!Wait_Listening()) return false;
    const std::string probe = dir_ + "/probe.kvg";
    std::ofstream(probe) << "start: OUT 2048\nJMP start\n";
    for (int attempt = 0; attempt < 300; ++attempt) {  // a loaded machine under ASan: a minute
      if (Wait_Exit(Start({probe}), Hang) == 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  // Runs the program to its end with no display of any kind (no DISPLAY, no Wayland, no Qt
  // platform named) and its output kept; status -1 when it did not end within the limit.
  struct Run_Result {
    int status = -1;
    std::string out, err;
    // The lines on stderr.
    size_t Err_Lines() const { return static_cast<size_t>(std::count(err.begin(), err.end(), '\n')); }
  };
  Run_Result Run_Without_Display(std::vector<std::string> args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) unsetenv(name);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      Exec_Program(args);
    }
    close(out[1]);
    close(err[1]);
    Run_Result r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const auto end = std::chrono::steady_clock::now() + 120s;  // only catches a hang
    for (int open = 2; open > 0 && std::chrono::steady_clock::now() < end;) {
      if (poll(fds, 2, 1000) <= 0) continue;
      for (pollfd& p : fds) {
        if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = read(p.fd, buf, sizeof buf);
        if (n > 0) {
          (p.fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
        } else {
          close(p.fd);
          p.fd = -1;
          --open;
        }
      }
    }
    for (pollfd& p : fds)
      if (p.fd >= 0) close(p.fd);
    int status = 0;
    if (std::chrono::steady_clock::now() >= end) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (std::chrono::steady_clock::now() < end) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

  // Runs `attempt`, which starts the program with a fresh INI, lets it run for the time it is
  // given and ends it, with ever longer times until the program was ended after its instrument
  // had reported (the INI saved at the close holds the instrument's firmware version): the
  // short ones end it while it still configures the instrument, the long ones are for a loaded
  // machine. False when none was.
  bool Until_The_Instrument_Ran(const std::function<void(std::chrono::milliseconds)>& attempt) {
    for (const auto wait : {500ms, 2000ms, 6000ms, 20000ms, 60000ms}) {
      std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
      attempt(wait);
      if (::testing::Test::HasFatalFailure()) return false;
      for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() == ".sock") fs::remove(e.path());
      if (Read_Ini().find("FIRM_VER=") != std::string::npos) return true;
    }
    return false;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Ini() const { return dir_ + "/korvix.ini"; }
  std::string Read_Ini() const { return Read(Ini()); }

  // The limit of every wait: only a hang takes that long, even on a loaded machine under ASan.
  static constexpr std::chrono::seconds Hang{60};

  std::string dir_;
  std::vector<pid_t> started_;
};

// The process's ignored and caught signals, as the kernel reports them.
struct Signal_Sets {
  uint64_t ignored = 0, caught = 0;
};
Signal_Sets Read_Signal_Sets(pid_t pid) {
  Signal_Sets s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) s.ignored = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigCgt:", 0) == 0) s.caught = std::stoull(line.substr(7), nullptr, 16);
  }
  return s;
}
uint64_t Signal_Bit(int sig) { return uint64_t{1} << (sig - 1); }

}  // namespace

// A second start hands its file over and exits; it says whether the running window took it.
TEST_F(Program, SecondStartHandsOverAndExitsWhileTheFirstRuns) {
  // No INI: the first start asks for the language, and while it asks the window is busy.
  const pid_t first = Start();
  ASSERT_TRUE(Wait_Listening());
  const pid_t busy = Start({dir_ + "/shot.kvd"});
  EXPECT_EQ(Wait_Exit(busy, Hang), 1) << "a file dropped by a busy window is not delivered";
  // Without an argument the window is only raised, busy or not.
  EXPECT_EQ(Wait_Exit(Start(), Hang), 0);
  EXPECT_EQ(Wait_Exit(first, 200ms), -1) << "the first instance must keep running";
  kill(first, SIGTERM);
  ASSERT_EQ(Wait_Exit(first, Hang), 0);

  // A recognised INI: no question, the window goes idle and takes the file.
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t idle = Start();
  ASSERT_TRUE(Wait_Listening());
  int code = -1;
  for (int attempt = 0; attempt < 300 && code != 0; ++attempt) {  // until start-up is over
    code = Wait_Exit(Start({dir_ + "/shot.kvd"}), Hang);
    if (code != 0) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Wait_Exit(idle, 200ms), -1);
}

// A private X server for one test, ready once it told its display number.
class Xvfb_Server {
 public:
  Xvfb_Server() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 60000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb_Server() { Stop(SIGKILL); }
  // The display, empty when the server did not start (Xvfb is installed by scripts/setup-deps).
  const std::string& Display() const { return display_; }
  // Ends the server (the display goes away under its clients).
  void Stop(int sig = SIGTERM) {
    if (pid_ <= 0) return;
    kill(pid_, sig);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(Program, SigtermClosesTheWindowAndJoinsTheWorker) {
  const pid_t first = Start();
  ASSERT_TRUE(Wait_Busy());  // the language question is open
  kill(first, SIGTERM);
  EXPECT_EQ(Wait_Exit(first, Hang), 0);
}

// The terminal the program was started from closes: SIGHUP takes the window's close path as
// SIGTERM does, and the settings reach the INI.
TEST_F(Program, SighupClosesTheWindowAndSavesTheSettings) {
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t p = Start();
  ASSERT_TRUE(Wait_Started());
  kill(p, SIGHUP);
  EXPECT_EQ(Wait_Exit(p, Hang), 0);
  EXPECT_NE(Read_Ini().find("X_Pos="), std::string::npos) << Read_Ini();
}

// Started with nohup, or in the background of a script: the hang-up and the interrupt that the
// program was started with ignored stay ignored (the kernel drops them), and it runs on.
TEST_F(Program, AnInheritedIgnoreOfHangupAndInterruptIsKept) {
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t p = Start({}, nullptr, {}, {}, {SIGHUP, SIGINT});
  ASSERT_TRUE(Wait_Started());
  const Signal_Sets sets = Read_Signal_Sets(p);
  for (int sig : {SIGHUP, SIGINT}) {
    EXPECT_TRUE(sets.ignored & Signal_Bit(sig)) << sigabbrev_np(sig) << " not ignored";
    EXPECT_FALSE(sets.caught & Signal_Bit(sig)) << sigabbrev_np(sig) << " caught";
  }
  EXPECT_TRUE(sets.caught & Signal_Bit(SIGTERM));
  kill(p, SIGHUP);
  kill(p, SIGINT);
  EXPECT_TRUE(Wait_Started()) << "the program must go on after the ignored signals";
  kill(p, SIGTERM);
  EXPECT_EQ(Wait_Exit(p, 60s), 0);
}

// The X server goes away under the running program and its instrument (a logout, a dropped
// remote session): no crash, the window's close path as far as it goes without a display (the
// worker stopped, the INI saved), and status 1.
TEST_F(Program, ALostDisplayEndsTheProgramWithItsSettingsSaved) {
  const bool ran = Until_The_Instrument_Ran([&](std::chrono::milliseconds wait) {
    Xvfb_Server x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/setup-deps installs it)";
    const pid_t p = Start({}, KORVIX_SIM, x.Display());
    ASSERT_TRUE(Wait_Started());
    std::this_thread::sleep_for(wait);  // the instrument's frames come
    x.Stop();
    EXPECT_EQ(Wait_Exit(p, Hang), 1) << "128 + n: ended by signal n";
    EXPECT_NE(Read_Ini().find("X_Pos="), std::string::npos) << Read_Ini();
  });
  EXPECT_TRUE(ran) << "the instrument never reported before the display went";
}

// SIGTERM while the worker configures and talks to the (simulated) instrument: the close resets
// it with the worker parked, saves the INI with what the instrument reported, then stops and
// joins the worker before the forms go. The close comes later on each try until one finds the
// instrument running.
TEST_F(Program, SigtermWhileTheInstrumentRunsClosesCleanly) {
  // A program INI it recognises: no language question holds the start-up.
  const bool ran = Until_The_Instrument_Ran([&](std::chrono::milliseconds wait) {
    const pid_t p = Start({}, KORVIX_SIM);
    ASSERT_TRUE(Wait_Listening());
    std::this_thread::sleep_for(wait);
    kill(p, SIGTERM);
    ASSERT_EQ(Wait_Exit(p, Hang), 0) << "after " << wait.count() << " ms";
  });
  EXPECT_TRUE(ran) << "the instrument never reported within the waits";
}

// A data file named on the command line, as a file manager opens one, stays on show. What the
// window shows reaches the INI at close: the view position that the settings file beside the
// data file asks for is kept only while a record of that many samples is on show (the painter
// puts it back to 0 for an empty one), and the background's logic slot is kept only while the
// background set was not cleared after the load.
TEST_F(Program, ADataFileNamedOnTheCommandLineStaysOnShow) {
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const std::string shot = Write_Shot(dir_);
  const pid_t p = Start({shot});
  ASSERT_TRUE(Wait_Listening());
  // A generator program is taken only once the start-up is over; it leaves the traces alone.
  const std::string probe = dir_ + "/probe.kvg";
  std::ofstream(probe) << "start: OUT 2048\nJMP start\n";
  int code = -1;
  for (int attempt = 0; attempt < 300 && code != 0; ++attempt) {
    code = Wait_Exit(Start({probe}), Hang);
    if (code != 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(code, 0);
  std::this_thread::sleep_for(1500ms);  // a supervisor tick redraws what is on show
  kill(p, SIGTERM);
  ASSERT_EQ(Wait_Exit(p, Hang), 0);
  const std::string ini = Read_Ini();
  EXPECT_NE(ini.find("X_Pos=" + std::to_string(Shot_View_Position) + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("bgD_Zero=1\r\n"), std::string::npos) << ini;
}

// ---- the command line's export ------------------------------------------------------------------

std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a folder, by name.
std::vector<std::string> Files_In(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The export runs with no display and beside a running window, which it never hands anything:
// each format the oscillogram has writes its file, the others say why in one line and leave
// none; the program INI is never written.
TEST_F(Program, ExportWritesEachFormatWithoutADisplayOrTheRunningWindow) {
  const std::string shot = Write_Shot(dir_);
  const pid_t window = Start();
  ASSERT_TRUE(Wait_Listening());
  const std::string out = dir_ + "/out";
  fs::create_directory(out);
  const struct {
    const char* format;
    bool written;
  } cases[] = {{"sr", true}, {"vcd", true}, {"txt", true}, {"png", true}, {"s1p", false}, {"csv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string file = out + "/shot." + c.format;
    const Run_Result r = Run_Without_Display({"--export", c.format, file, shot});
    if (!c.written) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "korvix: No data for writing.\n") << "one line saying why";
      EXPECT_FALSE(fs::exists(file));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bytes = Read_All(file);
    const std::string format = c.format;
    const std::map<std::string, bool> reads = {
        {"sr", Zip_Members(bytes).size() == 3},  // version, metadata, A1
        {"vcd", Read_Vcd(bytes).error.empty()},
        {"txt", bytes.rfind("Oscilloscope data. \r\n", 0) == 0},
        {"png", bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0}};
    EXPECT_TRUE(reads.at(c.format));
  }
  // A format's name in capitals is the same format; the image too is drawn without a display.
  const Run_Result capitals = Run_Without_Display({"--export", "PNG", dir_ + "/capitals.png", shot});
  EXPECT_EQ(capitals.status, 0) << capitals.err;
  EXPECT_EQ(Read_All(dir_ + "/capitals.png"), Read_All(out + "/shot.png"));
  const Tool_Output shown = Run_Tool("sigrok-cli -i " + out + "/shot.sr --show");
  EXPECT_NE(shown.text.find("Analog sample count: " + std::to_string(Shot_Points)), std::string::npos) << shown.text;
  EXPECT_EQ(Files_In(out), (std::vector<std::string>{"shot.png", "shot.sr", "shot.txt", "shot.vcd"}))
      << "no file of a failed export, no temporary file";
  EXPECT_FALSE(fs::exists(Ini())) << "an export never writes the program INI";
  EXPECT_EQ(Wait_Exit(window, 200ms), -1) << "the window runs on";
}

// Every data file the loader refuses fails the export with one line saying why, and leaves no
// file; the data-file fuzzer's seeds end either way, cleanly.
TEST_F(Program, ExportOfABadDataFileFailsWithOneLineAndNoFile) {
  const std::string out = dir_ + "/out.sr";
  for (const Bad_Data_File& bad : Bad_Data_Files()) {
    SCOPED_TRACE(bad.name);
    std::ofstream(dir_ + "/bad.kvd", std::ios::binary) << bad.bytes;
    const Run_Result r = Run_Without_Display({"--export", "sr", out, dir_ + "/bad.kvd"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.Err_Lines(), 1u) << r.err;
    const std::string reason = std::string(bad.text).substr(std::string(bad.text).rfind('\n') + 1);
    EXPECT_EQ(r.err.rfind("korvix: " + dir_ + "/bad.kvd ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  for (const auto& seed : fs::directory_iterator(std::string(KORVIX_TESTS_DIR) + "/../fuzz/corpus/data_file")) {
    SCOPED_TRACE(seed.path().filename().string());
    for (const char* format : {"sr", "vcd", "txt", "s1p", "csv"}) {
      const Run_Result r = Run_Without_Display({"--export", format, out, seed.path().string()});
      if (r.status == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::exists(out));
      } else {
        EXPECT_EQ(r.status, 1) << format << ": " << r.err;
        EXPECT_EQ(r.Err_Lines(), 1u) << format << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << format;
      }
      fs::remove(out);
    }
  }
  const struct {
    std::vector<std::string> args;
    const char* says;
  } failures[] = {
      {{"--export", "sr", out, dir_ + "/missing.kvd"}, "File not found."},
      {{"--export", "sr", dir_ + "/no/folder/out.sr", Write_Shot(dir_)}, "Can't open file for writing."},
      {{"--export", "txt", dir_, dir_ + "/shot.kvd"}, "Can't open file for writing."},
  };
  for (const auto& f : failures) {
    const Run_Result r = Run_Without_Display(f.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Err_Lines(), 1u) << r.err;
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(Files_In(dir_), (std::vector<std::string>{"bad.kvd", "shot.kvd", "shot.kvs"}));
}

// The export never writes over what it reads, by whatever name OUT leads there: the data file
// itself (by its path, another spelling of it, a symbolic or a hard link) or its settings file.
// One line names both paths; both files stay as they were.
TEST_F(Program, TheExportNeverWritesOverItsInput) {
  const std::string shot = Write_Shot(dir_);
  const std::string settings = dir_ + "/shot.kvs";
  const std::string data_bytes = Read_All(shot), settings_bytes = Read_All(settings);
  fs::create_symlink(shot, dir_ + "/link.sr");
  fs::create_symlink(settings, dir_ + "/settings-link.txt");
  fs::create_hard_link(shot, dir_ + "/hard.vcd");
  const struct {
    const char* format;
    std::string out;
    const char* says;
  } cases[] = {
      {"sr", shot, "would write over the file it reads"},
      {"vcd", dir_ + "/./shot.kvd", "would write over the file it reads"},
      {"sr", dir_ + "/link.sr", "would write over the file it reads"},
      {"vcd", dir_ + "/hard.vcd", "would write over the file it reads"},
      {"txt", settings, "would write over the settings file of"},
      {"txt", dir_ + "/settings-link.txt", "would write over the settings file of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const Run_Result r = Run_Without_Display({"--export", c.format, c.out, shot});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.Err_Lines(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.out), std::string::npos) << "names OUT: " << r.err;
    EXPECT_NE(r.err.find(shot + "."), std::string::npos) << "names IN: " << r.err;
    EXPECT_EQ(Read_All(shot), data_bytes);
    EXPECT_EQ(Read_All(settings), settings_bytes);
  }
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.sr")) << "the link is left as it was";
  // Beside them, in the same folder, the export writes.
  EXPECT_EQ(Run_Without_Display({"--export", "sr", dir_ + "/shot.sr", shot}).status, 0);
}

// Anything the command line does not know ends the program at once with status 2, one line that
// names the problem and --help, and no window: with no display, never a crash inside Qt.
TEST_F(Program, AWrongCommandLineIsRefusedWithoutAWindow) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"scan.kvd", "--bogus"}, "unknown option \"--bogus\""},
      {{"--help", "extra"}, "\"extra\""},
      {{"--version", "extra"}, "\"extra\""},
      {{"scan.kvd", "--help"}, "--help cannot be combined"},
      {{"a.kvd", "b.kvd"}, "one file at most"},
      {{"--remote", "6123"}, "--remote=6123"},
      {{"--remote=port"}, "port number"},
      {{"--remote-address"}, "needs an address"},
      {{"--remote", "--remote"}, "twice"},
      {{"a.kvd", "--export", "sr", "o.sr", "i.kvd"}, "--export cannot be combined"},
      {{"--export", "sr", "o.sr"}, "three arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Run_Result r = Run_Without_Display(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    ASSERT_EQ(r.Err_Lines(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("korvix: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(Ini())) << "no window ran";

  const Run_Result version = Run_Without_Display({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("korvix 3.16\n", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST_F(Program, HelpListsTheExportAndWrongArgumentsAreSaidInOneLine) {
  const Run_Result help = Run_Without_Display({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--export FORMAT OUT IN.kvd"), std::string::npos) << help.out;
  for (const char* format : {"sr ", "vcd ", "s1p ", "csv ", "txt ", "png "})
    EXPECT_NE(help.out.find(std::string("        ") + format), std::string::npos) << format;
  const std::vector<std::string> wrong[] = {{"--export"}, {"--export", "sr", "out.sr"}, {"--export", "xls", "a", "b.kvd"}};
  for (const auto& args : wrong) {
    const Run_Result r = Run_Without_Display(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.Err_Lines(), 1u) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
}
