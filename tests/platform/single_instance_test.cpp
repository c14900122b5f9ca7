#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Received {
  int count;
  std::string text;
  bool operator==(const Received&) const = default;
};

// Binds a socket at `path` and closes it without removing the file, as a crashed instance does.
void Leave_Stale_Socket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

// A client that writes raw bytes, for messages the real sender never makes.
int Raw_Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The limit of a wait for the other side: only a hang takes that long, even on a loaded machine.
constexpr int Hang_Ms = 60000;

// True when the peer closed the connection without sending anything (no acknowledgement).
bool Closed_Without_Answer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, Hang_Ms) <= 0) return false;
  char c;
  ssize_t r = read(fd, &c, 1);
  return r == 0 || (r < 0 && errno == ECONNRESET);  // reset: it closed with our bytes unread
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvix_instance_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    runtime_ = root_ + "/run";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_xdg_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }

  void TearDown() override {
    for (pid_t pid : peers_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (peer_out_ >= 0) close(peer_out_);
    if (old_xdg_) setenv("XDG_RUNTIME_DIR", old_xdg_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(root_);
  }

  std::unique_ptr<Single_Instance> Start(const std::string& program, Instance_Role expected) {
    auto instance = std::make_unique<Single_Instance>(root_);
    EXPECT_EQ(instance->Acquire(program), expected) << instance->Error();
    return instance;
  }

  // Sends from `second` on a thread while `first` serves its socket on this one.
  Hand_Over_Result Round_Trip(Single_Instance& first, Single_Instance& second, int count,
                              const std::string& text,
                              const Single_Instance::Handler& handler = {},
                              int timeout_ms = Hang_Ms) {
    std::atomic<bool> done{false};
    Hand_Over_Result result = Hand_Over_Result::Failed;
    std::thread sender([&] {
      result = second.Hand_Over(count, text, timeout_ms);
      done = true;
    });
    Serve_Until(first, done, handler);
    sender.join();
    return result;
  }

  void Serve_Until(Single_Instance& first, const std::atomic<bool>& done,
                   const Single_Instance::Handler& handler = {}) {
    while (!done) {
      pollfd p{first.Listen_Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) > 0) first.Receive(handler ? handler : Recorder());
    }
  }

  // Takes every message (or drops it as a busy window does) and records it.
  Single_Instance::Handler Recorder(bool taken = true) {
    return [this, taken](int count, const std::string& text) {
      received_.push_back({count, text});
      return Hand_Over_Decision{taken, {}};
    };
  }

  // Starts the peer program with this test's runtime folder; its standard output comes back
  // through Read_Line.
  pid_t Spawn_Peer(const std::vector<std::string>& args, const std::string& cwd = "") {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv{const_cast<char*>(KORVIX_INSTANCE_PEER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, KORVIX_INSTANCE_PEER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (peer_out_ >= 0) close(peer_out_);
    peer_out_ = out[0];
    peers_.push_back(pid);
    return pid;
  }

  std::string Read_Line() {
    std::string line;
    char c;
    pollfd p{peer_out_, POLLIN, 0};
    while (poll(&p, 1, Hang_Ms) > 0 && read(peer_out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  int Wait_Exit(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    std::erase(peers_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string root_, runtime_;
  std::optional<std::string> old_xdg_;
  std::vector<pid_t> peers_;
  int peer_out_ = -1;
  std::vector<Received> received_;
};

TEST(InstanceName, ComesFromTheFileNameWithoutFolderAndExtension) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/opt/korvix/Korvix.exe", "Korvix_Mutex_951413_04"},
      {"korvix", "korvix_Mutex_951413_04"},
      {"./bin.d/vynard", "vynard_Mutex_951413_04"},
      {"/x/vyn.mini.bin", "vyn.mini_Mutex_951413_04"},
      {"/x/.korvix", ".korvix_Mutex_951413_04"},
  };
  for (const Case& c : cases) EXPECT_EQ(Instance_Name(c.path), c.name) << c.path;
}

TEST(DisplayName, IsTheXDisplayWithoutItsScreenElseWaylands) {
  struct Case {
    const char* x;
    const char* wayland;
    const char* name;
  } cases[] = {
      {":0", nullptr, ":0"},
      {":0.0", "wayland-0", ":0"},
      {"localhost:10.1", nullptr, "localhost:10"},
      {"/tmp/launch-a.b/org.x:0", nullptr, "/tmp/launch-a.b/org.x:0"},
      {"", "wayland-1", "wayland-1"},
      {nullptr, "wayland-1", "wayland-1"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Display_Name(c.x, c.wayland), c.name) << (c.x ? c.x : "(no DISPLAY)");
}

TEST(HandOverReport, SaysWhichFileWentToTheWindowOnWhichDisplay) {
  struct Case {
    Hand_Over_Message message;
    const char* display;
    const char* report;
  } cases[] = {
      {{1, "/d/a.kvd"}, ":1", "the window already running on display :1 took /d/a.kvd"},
      {{0, "/usr/bin/korvix"}, ":0", "the window already running on display :0 was brought to the front"},
      {{1, ""}, "", "the window already running was brought to the front"},
      {{2, "/d/b.kvs"}, "", "the window already running took /d/b.kvs"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hand_Over_Report(c.message, c.display), c.report) << c.message.text;
}

// Sets an environment variable (null: removes it) for the life of the object.
class Scoped_Env {
 public:
  Scoped_Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~Scoped_Env() { Set(old_ ? old_->c_str() : nullptr); }
  void Set(const char* value) {
    if (value) setenv(name_, value, 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(SingleInstance, WithoutRuntimeFolderTheLockIsPerDisplay) {
  Scoped_Env display("DISPLAY", ":1");
  Scoped_Env wayland("WAYLAND_DISPLAY", nullptr);
  unsetenv("XDG_RUNTIME_DIR");
  auto first = Start("/opt/Korvix", Instance_Role::First);
  EXPECT_EQ(fs::path(first->Lock_Path()).parent_path(), root_ + "/korvix-" + std::to_string(geteuid()));
  display.Set(":1.0");
  auto second = Start("/usr/bin/Korvix", Instance_Role::Second);
  EXPECT_EQ(second->Holder_Display(), ":1");
  EXPECT_EQ(Round_Trip(*first, *second, 1, "/d/a.kvd"), Hand_Over_Result::Delivered);
  display.Set(":2");
  auto other_display = Start("/opt/Korvix", Instance_Role::First);
  display.Set(nullptr);
  wayland.Set("wayland-0");
  auto wayland_display = Start("/opt/Korvix", Instance_Role::First);
  wayland.Set(nullptr);
  auto no_display = Start("/opt/Korvix", Instance_Role::First);
  Start("/opt/Korvix", Instance_Role::Second);

  // $XDG_RUNTIME_DIR belongs to the user's session: one lock there, whose holder names its display.
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  display.Set(":3");
  auto session = Start("/opt/Korvix", Instance_Role::First);
  display.Set(":4");
  auto session_second = Start("/opt/Korvix", Instance_Role::Second);
  EXPECT_EQ(session_second->Holder_Display(), ":3");
}

TEST_F(SingleInstance, RuntimeFolderIsPrivateToThisUser) {
  uid_t me = geteuid();
  std::string fallback = root_ + "/korvix-" + std::to_string(me);
  std::string open_folder = root_ + "/open";
  ASSERT_EQ(mkdir(open_folder.c_str(), 0700), 0);
  chmod(open_folder.c_str(), 0755);
  std::string error;
  EXPECT_EQ(Runtime_Folder(runtime_.c_str(), root_, me, error), runtime_);

  // An unusable $XDG_RUNTIME_DIR leads to the private folder, made with mode 0700.
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
  } to_fallback[] = {
      {"unset", std::nullopt},
      {"relative", std::string("run")},
      {"missing", root_ + "/none"},
      {"open to others", open_folder},
  };
  for (const Case& c : to_fallback) {
    EXPECT_EQ(Runtime_Folder(c.xdg ? c.xdg->c_str() : nullptr, root_, me, error), fallback)
        << c.what;
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
    rmdir(fallback.c_str());
  }
  EXPECT_EQ(Runtime_Folder(runtime_.c_str(), root_, me + 1, error), "")
      << "neither folder belongs to that user";

  // A private folder that others can enter, or that is a link, is refused.
  ASSERT_EQ(rename(open_folder.c_str(), fallback.c_str()), 0);
  error.clear();
  EXPECT_EQ(Runtime_Folder(nullptr, root_, me, error), "");
  EXPECT_NE(error.find("not a private folder"), std::string::npos);
  rmdir(fallback.c_str());
  ASSERT_EQ(symlink(runtime_.c_str(), fallback.c_str()), 0);
  error.clear();
  EXPECT_EQ(Runtime_Folder(nullptr, root_, me, error), "");
  EXPECT_FALSE(error.empty());
}

TEST_F(SingleInstance, CommandLineHandsOverTheLastArgumentAsAnAbsolutePath) {
  std::string cwd = fs::current_path().string();
  struct Case {
    std::vector<const char*> argv;
    Hand_Over_Message expected;
  } cases[] = {
      {{"/opt/korvix"}, {0, "/opt/korvix"}},
      {{"korvix", "/data/a.kvg"}, {1, "/data/a.kvg"}},
      {{"korvix", "-x", "sub/b.KVD"}, {2, cwd + "/sub/b.KVD"}},
      {{"korvix", ""}, {1, ""}},
  };
  for (const Case& c : cases) {
    Hand_Over_Message m = Command_Line_Hand_Over(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(m.arg_count, c.expected.arg_count) << c.argv.back();
    EXPECT_EQ(m.text, c.expected.text);
  }
}

TEST_F(SingleInstance, LockIsHeldOncePerNameAndRuntimeFolder) {
  auto first = Start("/opt/Korvix.exe", Instance_Role::First);
  EXPECT_GE(first->Listen_Fd(), 0);
  EXPECT_EQ(first->Error(), "");
  auto second = Start("/elsewhere/Korvix", Instance_Role::Second);
  EXPECT_EQ(second->Listen_Fd(), -1);
  auto other_name = Start("/opt/Vynard.exe", Instance_Role::First);
  auto other_case = Start("/opt/korvix.exe", Instance_Role::First);

  std::string other_runtime = root_ + "/run2";
  ASSERT_EQ(mkdir(other_runtime.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", other_runtime.c_str(), 1);
  auto other_folder = Start("/opt/Korvix.exe", Instance_Role::First);
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);

  std::string socket_path = first->Socket_Path();
  first.reset();
  EXPECT_FALSE(fs::exists(socket_path)) << "the lock holder removes its socket when it ends";
  Start("/opt/Korvix.exe", Instance_Role::First);
}

TEST_F(SingleInstance, StaleSocketIsReplacedOnlyByTheLockHolder) {
  std::string socket_path = Start("/opt/Korvix", Instance_Role::First)->Socket_Path();
  Leave_Stale_Socket(socket_path);

  auto first = Start("/opt/Korvix", Instance_Role::First);
  ASSERT_GE(first->Listen_Fd(), 0) << first->Error();
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  auto third = Start("/opt/Korvix", Instance_Role::Second);
  third.reset();  // a second start that ends leaves the running instance's socket alone
  EXPECT_EQ(Round_Trip(*first, *second, 1, "/d/x.kvd"), Hand_Over_Result::Delivered);
  EXPECT_EQ(received_, (std::vector<Received>{{1, "/d/x.kvd"}}));
}

TEST_F(SingleInstance, MessagesArriveWholeUpToTheLimit) {
  auto first = Start("/opt/Korvix", Instance_Role::First);
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  std::vector<Received> sent = {
      {1, "/data/" + std::string(300, 'a') + ".kvd"},
      {3, "/" + std::string(Max_Hand_Over_Text - 1, 'b')},
      {1, "/данные/осциллограмма.KVD"},
      {0, "/opt/Korvix"},
      {2, ""},
  };
  for (const Received& m : sent)
    EXPECT_EQ(Round_Trip(*first, *second, m.count, m.text), Hand_Over_Result::Delivered)
        << second->Error();
  EXPECT_EQ(received_, sent);
}

TEST_F(SingleInstance, SenderRefusesWhatCannotBeSent) {
  auto first = Start("/opt/Korvix", Instance_Role::First);
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  EXPECT_EQ(second->Hand_Over(1, std::string(Max_Hand_Over_Text + 1, 'c'), 1000),
            Hand_Over_Result::Too_Long);
  EXPECT_NE(second->Error().find("too long"), std::string::npos);
  EXPECT_EQ(second->Hand_Over(1, std::string("/a\0b", 4), 1000), Hand_Over_Result::Failed);
  EXPECT_EQ(second->Hand_Over(-1, "/a", 1000), Hand_Over_Result::Failed);
  EXPECT_EQ(first->Hand_Over(1, "/a", 1000), Hand_Over_Result::Failed)
      << "the running instance never hands over to itself";
  EXPECT_EQ(first->Receive(Recorder()), 0) << "nothing was sent";
}

TEST_F(SingleInstance, MalformedMessagesAreRefusedWithoutAnAnswer) {
  auto first = Start("/opt/Korvix", Instance_Role::First);
  std::string good = Encode_Hand_Over(1, "/d/x.kvd");
  auto with_length = [&](uint32_t n) {
    std::string m = good;
    for (int i = 0; i < 4; ++i) m[8 + i] = static_cast<char>(n >> (8 * i));
    return m;
  };
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  std::string huge_count = good;
  huge_count.replace(4, 4, "\xff\xff\xff\xff");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated header", good.substr(0, 7)},
      {"wrong magic", wrong_magic},
      {"negative count", huge_count},
      {"oversized length", with_length(Max_Hand_Over_Text + 1) + std::string(64, 'x')},
      {"huge length", with_length(0xFFFFFFFFu)},
      {"truncated text", good.substr(0, good.size() - 3)},
      {"zero byte in text", Encode_Hand_Over(1, std::string("/d\0x", 4))},
  };
  for (const Case& c : cases) {
    int fd = Raw_Connect(first->Socket_Path());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(first->Receive(Recorder()), 0) << c.what;
    EXPECT_TRUE(Closed_Without_Answer(fd)) << c.what;
    close(fd);
  }
  EXPECT_TRUE(received_.empty());

  // The listener still serves a well-formed start afterwards.
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  EXPECT_EQ(Round_Trip(*first, *second, 1, "/d/x.kvd"), Hand_Over_Result::Delivered);
}

TEST_F(SingleInstance, StalledPeerIsDroppedAndOthersAreServed) {
  auto first = Start("/opt/Korvix", Instance_Role::First);
  std::string good = Encode_Hand_Over(2, "/d/y.kvs");
  int stalled = Raw_Connect(first->Socket_Path());
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(write(stalled, good.data(), 5), 5);  // and then nothing, connection left open
  int waiting = Raw_Connect(first->Socket_Path());
  ASSERT_GE(waiting, 0);
  ASSERT_EQ(write(waiting, good.data(), good.size()), static_cast<ssize_t>(good.size()));

  EXPECT_EQ(first->Receive(Recorder()), 1);
  EXPECT_EQ(received_, (std::vector<Received>{{2, "/d/y.kvs"}}));
  EXPECT_TRUE(Closed_Without_Answer(stalled));
  char ack = 0;
  EXPECT_EQ(read(waiting, &ack, 1), 1);
  close(stalled);
  close(waiting);
}

// The sender hears the decision as soon as it is made, before the work on the file runs: a box
// that the work keeps open longer than the sender waits does not make a taken file a failure,
// and a busy window's answer says that the file was dropped.
TEST_F(SingleInstance, SenderHearsTheDecisionBeforeTheWorkRuns) {
  using namespace std::chrono_literals;
  auto first = Start("/opt/Korvix", Instance_Role::First);
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  std::atomic<bool> answered{false};
  bool work_ran_after_the_answer = false;
  // The work waits for the answer, longer than the sender waits for it: an answer that came
  // only after the work would leave the sender without one.
  const Single_Instance::Handler slow_work = [&](int, const std::string&) {
    return Hand_Over_Decision{true, [&] {
      const auto end = std::chrono::steady_clock::now() + 2 * std::chrono::milliseconds(Hang_Ms);
      while (!answered && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
      work_ran_after_the_answer = answered;
    }};
  };
  std::thread sender([&] {
    EXPECT_EQ(second->Hand_Over(1, "/d/x.kvs", Hang_Ms), Hand_Over_Result::Delivered);
    answered = true;
  });
  Serve_Until(*first, answered, slow_work);
  sender.join();
  EXPECT_TRUE(work_ran_after_the_answer);

  EXPECT_EQ(Round_Trip(*first, *second, 1, "/d/y.kvs", Recorder(false)), Hand_Over_Result::Busy);
  EXPECT_NE(second->Error().find("busy"), std::string::npos);
  // Without an argument the window is raised even when busy: that counts as taken.
  EXPECT_EQ(Round_Trip(*first, *second, 0, "/opt/Korvix"), Hand_Over_Result::Delivered);
}

TEST_F(SingleInstance, HandOverWaitIsBounded) {
  auto first = Start("/opt/Korvix", Instance_Role::First);
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  // The running instance never serves its socket.
  EXPECT_EQ(second->Hand_Over(1, "/d/x.kvd", 200), Hand_Over_Result::No_Answer);
  EXPECT_NE(second->Error().find("did not answer"), std::string::npos);
  // When the window serves its socket again, the message of the sender that gave up is still
  // there; it was reported as not handed over, so nothing is done with it.
  bool work_ran = false;
  first->Receive([&](int, const std::string&) { return Hand_Over_Decision{true, [&] { work_ran = true; }}; });
  EXPECT_FALSE(work_ran);

  // The lock is held by a process that has no socket (yet).
  std::string lock_path = first->Lock_Path();
  first.reset();
  int lock = open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  auto late = Start("/opt/Korvix", Instance_Role::Second);
  EXPECT_EQ(late->Hand_Over(1, "/d/x.kvd", 200), Hand_Over_Result::Not_Reached);
  close(lock);
}

TEST_F(SingleInstance, OverlongSocketPathIsReportedNotCut) {
  std::string program = "/opt/" + std::string(120, 'k');
  auto first = Start(program, Instance_Role::First);
  EXPECT_EQ(first->Listen_Fd(), -1);
  EXPECT_NE(first->Error().find("socket path too long"), std::string::npos);
  auto second = Start(program, Instance_Role::Second);
  EXPECT_EQ(second->Hand_Over(1, "/d/x.kvd", 200), Hand_Over_Result::Failed);
  EXPECT_NE(second->Error().find("socket path too long"), std::string::npos);
}

TEST_F(SingleInstance, NoRuntimeFolderRunsAlone) {
  unsetenv("XDG_RUNTIME_DIR");
  Single_Instance instance(root_ + "/missing");
  EXPECT_EQ(instance.Acquire("/opt/Korvix"), Instance_Role::First);
  EXPECT_EQ(instance.Listen_Fd(), -1);
  EXPECT_NE(instance.Error().find("cannot create"), std::string::npos);
}

TEST_F(SingleInstance, SecondProcessHandsItsFileToTheRunningOne) {
  auto first = Start("/opt/Korvix.exe", Instance_Role::First);
  std::string cwd = root_ + "/work";
  fs::create_directory(cwd);
  std::atomic<bool> done{false};
  std::thread server([&] { Serve_Until(*first, done); });
  pid_t peer = Spawn_Peer({"/usr/bin/Korvix", "send", "-q", "Wave.KvG"}, cwd);
  std::string result = Read_Line();
  int code = Wait_Exit(peer);
  done = true;
  server.join();
  EXPECT_EQ(result, "Delivered");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(received_, (std::vector<Received>{{2, cwd + "/Wave.KvG"}}));

  // A busy window: the second start says so and fails.
  done = false;
  std::thread busy_server([&] { Serve_Until(*first, done, Recorder(false)); });
  peer = Spawn_Peer({"/usr/bin/Korvix", "send", "Wave.KvG"}, cwd);
  result = Read_Line();
  code = Wait_Exit(peer);
  done = true;
  busy_server.join();
  EXPECT_EQ(result, "Busy");
  EXPECT_EQ(code, 1);
}

TEST_F(SingleInstance, CrashedProcessLeavesNothingInTheWay) {
  pid_t peer = Spawn_Peer({"/opt/Korvix", "serve"});
  ASSERT_EQ(Read_Line(), "ready");
  auto second = Start("/opt/Korvix", Instance_Role::Second);
  std::string path = "/data/" + std::string(300, 'p') + ".kvd";
  EXPECT_EQ(second->Hand_Over(1, path, Hang_Ms), Hand_Over_Result::Delivered);
  EXPECT_EQ(Read_Line(), "1 " + path);

  kill(peer, SIGKILL);
  Wait_Exit(peer);
  struct stat st;
  ASSERT_EQ(lstat(second->Socket_Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode)) << "the crashed process left its socket";

  auto first = Start("/opt/Korvix", Instance_Role::First);
  auto next = Start("/opt/Korvix", Instance_Role::Second);
  EXPECT_EQ(Round_Trip(*first, *next, 0, "/opt/Korvix"), Hand_Over_Result::Delivered);
  EXPECT_EQ(received_, (std::vector<Received>{{0, "/opt/Korvix"}}));
}

}  // namespace
