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
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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
  // takes what it prints (none: the test's own output).
  pid_t Start(std::vector<std::string> args = {}, const char* driver = nullptr, const std::string& display = {},
              const std::string& output = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!output.empty()) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
      }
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
