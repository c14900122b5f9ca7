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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/shot_file.h"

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
  // `display` the X display it shows its windows on (none: offscreen); `ignored` the signals it
  // starts with ignored (as nohup starts it). Every other close signal takes its default action,
  // as from a terminal, whatever the test was started with.
  pid_t Start(std::vector<std::string> args = {}, const char* driver = nullptr, const std::string& display = {},
              std::vector<int> ignored = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int sig : {SIGHUP, SIGINT, SIGTERM}) signal(sig, SIG_DFL);
      for (int sig : ignored) signal(sig, SIG_IGN);
      setenv("HOME", dir_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
      setenv("KORVIX_INI", Ini().c_str(), 1);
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
      // Started as if installed in the test's folder: what it writes beside itself (the
      // generator program's listing) stays there.
      std::string self = dir_ + "/korvix";
      std::vector<char*> argv{self.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(KORVIX_PROGRAM, argv.data());
      _exit(127);
    }
    started_.push_back(pid);
    return pid;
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
    for (int i = 0; i < 500; ++i) {
      for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() == ".sock") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Waits until the start-up is over: a generator program handed over is taken only then.
  bool Wait_Started() {
    if (!Wait_Listening()) return false;
    const std::string probe = dir_ + "/probe.kvg";
    std::ofstream(probe) << "start: OUT 2048\nJMP start\n";
    for (int attempt = 0; attempt < 300; ++attempt) {  // a loaded machine under ASan: a minute
      if (Wait_Exit(Start({probe}), 30s) == 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  std::string Ini() const { return dir_ + "/korvix.ini"; }
  std::string Read_Ini() const {
    std::ifstream in(Ini());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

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
  EXPECT_EQ(Wait_Exit(busy, 10s), 1) << "a file dropped by a busy window is not delivered";
  // Without an argument the window is only raised, busy or not.
  EXPECT_EQ(Wait_Exit(Start(), 10s), 0);
  EXPECT_EQ(Wait_Exit(first, 200ms), -1) << "the first instance must keep running";
  kill(first, SIGTERM);
  ASSERT_EQ(Wait_Exit(first, 10s), 0);

  // A recognised INI: no question, the window goes idle and takes the file.
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t idle = Start();
  ASSERT_TRUE(Wait_Listening());
  int code = -1;
  for (int attempt = 0; attempt < 50 && code != 0; ++attempt) {  // until start-up is over
    code = Wait_Exit(Start({dir_ + "/shot.kvd"}), 10s);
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
  ASSERT_TRUE(Wait_Listening());
  std::this_thread::sleep_for(300ms);  // let the start-up run (the language question is open)
  kill(first, SIGTERM);
  EXPECT_EQ(Wait_Exit(first, 10s), 0);
}

// The terminal the program was started from closes: SIGHUP takes the window's close path as
// SIGTERM does, and the settings reach the INI.
TEST_F(Program, SighupClosesTheWindowAndSavesTheSettings) {
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t p = Start();
  ASSERT_TRUE(Wait_Started());
  kill(p, SIGHUP);
  EXPECT_EQ(Wait_Exit(p, 60s), 0);
  EXPECT_NE(Read_Ini().find("X_Pos="), std::string::npos) << Read_Ini();
}

// Started with nohup, or in the background of a script: the hang-up and the interrupt that the
// program was started with ignored stay ignored (the kernel drops them), and it runs on.
TEST_F(Program, AnInheritedIgnoreOfHangupAndInterruptIsKept) {
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t p = Start({}, nullptr, {}, {SIGHUP, SIGINT});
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
  Xvfb_Server x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/setup-deps installs it)";
  std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
  const pid_t p = Start({}, KORVIX_SIM, x.Display());
  ASSERT_TRUE(Wait_Started());
  std::this_thread::sleep_for(500ms);  // the instrument's frames come
  x.Stop();
  EXPECT_EQ(Wait_Exit(p, 60s), 1) << "128 + n: ended by signal n";
  EXPECT_NE(Read_Ini().find("X_Pos="), std::string::npos) << Read_Ini();
}

// SIGTERM while the worker configures and talks to the (simulated) instrument: the close resets
// it with the worker parked, saves the INI with what the instrument reported, then stops and
// joins the worker before the forms go. The close comes later on each try until one finds the
// instrument running.
TEST_F(Program, SigtermWhileTheInstrumentRunsClosesCleanly) {
  bool closed_while_running = false;
  for (const auto wait : {500ms, 2000ms, 6000ms}) {
    // A program INI it recognises: no language question holds the start-up.
    std::ofstream(Ini()) << "[System]\r\nKorvix_INI_FILE=1\r\n";
    const pid_t p = Start({}, KORVIX_SIM);
    ASSERT_TRUE(Wait_Listening());
    std::this_thread::sleep_for(wait);
    kill(p, SIGTERM);
    ASSERT_EQ(Wait_Exit(p, 20s), 0) << "after " << wait.count() << " ms";
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".sock") fs::remove(e.path());
    if (Read_Ini().find("FIRM_VER=") != std::string::npos) {
      closed_while_running = true;
      break;
    }
  }
  EXPECT_TRUE(closed_while_running) << "the instrument never reported within the waits";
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
  for (int attempt = 0; attempt < 100 && code != 0; ++attempt) {
    code = Wait_Exit(Start({probe}), 10s);
    if (code != 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(code, 0);
  std::this_thread::sleep_for(1500ms);  // a supervisor tick redraws what is on show
  kill(p, SIGTERM);
  ASSERT_EQ(Wait_Exit(p, 10s), 0);
  const std::string ini = Read_Ini();
  EXPECT_NE(ini.find("X_Pos=" + std::to_string(Shot_View_Position) + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("bgD_Zero=1\r\n"), std::string::npos) << ini;
}
