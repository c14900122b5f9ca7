#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char Magic[4] = {'K', 'V', 'H', '\1'};
constexpr size_t Header_Size = 12;
constexpr int Listen_Backlog = 16;
constexpr int Connections_Per_Receive = 8;
constexpr auto Connect_Retry = std::chrono::milliseconds(10);

std::string Errno_Text(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// The longest display name read back from a lock file.
constexpr size_t Max_Display_Text = 256;

// "@<display>" for the names in the shared fallback folder, with every character but letters,
// digits, '.', '_', '-' and ':' made '_' (a display may name a path); "" for no display.
std::string Display_Suffix(const std::string& display) {
  if (display.empty()) return "";
  std::string suffix = "@";
  for (char c : display)
    suffix += std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-:", c) ? c : '_';
  return suffix;
}

class Fd_Guard {
 public:
  explicit Fd_Guard(int fd) : fd_(fd) {}
  ~Fd_Guard() {
    if (fd_ >= 0) close(fd_);
  }
  Fd_Guard(const Fd_Guard&) = delete;
  Fd_Guard& operator=(const Fd_Guard&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

Clock::time_point Deadline_After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Waits until `fd` is ready for `events` or the deadline passed; false on time-out or error.
bool Wait_Ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

enum class Io { Done, Closed, Timed_Out };

// Reads exactly `n` bytes before the deadline.
Io Read_Full(int fd, char* buf, size_t n, Clock::time_point deadline) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, buf + got, n - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r == 0) {
      return Io::Closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!Wait_Ready(fd, POLLIN, deadline)) return Io::Timed_Out;
    } else if (errno != EINTR) {
      return Io::Closed;
    }
  }
  return Io::Done;
}

Io Write_Full(int fd, const char* buf, size_t n, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < n) {
    ssize_t r = send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
    if (r >= 0) {
      sent += static_cast<size_t>(r);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!Wait_Ready(fd, POLLOUT, deadline)) return Io::Timed_Out;
    } else if (errno != EINTR) {
      return Io::Closed;
    }
  }
  return Io::Done;
}

void Put_U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t Get_U32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

bool Holds_Zero(const std::string& text) { return text.find('\0') != std::string::npos; }

// Reads one message within the receive bound; false for anything malformed or incomplete.
bool Read_Message(int fd, Hand_Over_Message& msg) {
  auto deadline = Deadline_After(Receive_Message_Timeout_Ms);
  char header[Header_Size];
  if (Read_Full(fd, header, Header_Size, deadline) != Io::Done) return false;
  if (std::memcmp(header, Magic, sizeof Magic) != 0) return false;
  uint32_t count = Get_U32(header + 4);
  uint32_t length = Get_U32(header + 8);
  if (count > static_cast<uint32_t>(INT_MAX) || length > Max_Hand_Over_Text) return false;
  std::string text(length, '\0');
  if (Read_Full(fd, text.data(), length, deadline) != Io::Done || Holds_Zero(text)) return false;
  msg.arg_count = static_cast<int>(count);
  msg.text = std::move(text);
  return true;
}

bool Fill_Address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool Folder_Is_Private(const std::string& path, uid_t uid, bool follow_link) {
  struct stat st;
  int r = follow_link ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  return r == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

// Connects before the deadline. A listener that is not there yet (the running instance is still
// starting) or whose queue is full is retried until then.
int Connect_Until(const sockaddr_un& addr, Clock::time_point deadline) {
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    int err = errno;
    if (err == EINPROGRESS && Wait_Ready(fd, POLLOUT, deadline)) {
      socklen_t len = sizeof err;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
    }
    close(fd);
    bool retry = err == ENOENT || err == ECONNREFUSED || err == EAGAIN || err == EINTR;
    if (!retry || Clock::now() + Connect_Retry > deadline) return -1;
    std::this_thread::sleep_for(Connect_Retry);
  }
}

}  // namespace

const char* Hand_Over_Result_Name(Hand_Over_Result r) {
  switch (r) {
    case Hand_Over_Result::Delivered: return "Delivered";
    case Hand_Over_Result::Busy: return "Busy";
    case Hand_Over_Result::Refused: return "Refused";
    case Hand_Over_Result::No_Answer: return "No_Answer";
    case Hand_Over_Result::Not_Reached: return "Not_Reached";
    case Hand_Over_Result::Too_Long: return "Too_Long";
    case Hand_Over_Result::Failed: return "Failed";
  }
  return "?";
}

Hand_Over_Message Command_Line_Hand_Over(int argc, const char* const argv[]) {
  Hand_Over_Message m;
  if (argc <= 1) {
    m.text = argc == 1 && argv[0] ? argv[0] : "";
    return m;
  }
  m.arg_count = argc - 1;
  m.text = argv[argc - 1] ? argv[argc - 1] : "";
  if (!m.text.empty() && m.text[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
      std::string folder = cwd;
      if (folder.back() != '/') folder += '/';
      m.text = folder + m.text;
    }
  }
  return m;
}

std::string Instance_Name(const std::string& program_path) {
  std::string name = program_path.substr(program_path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + "_Mutex_951413_04";
}

std::string Display_Name(const char* x_display, const char* wayland_display) {
  if (x_display && *x_display) {
    std::string name = x_display;
    const size_t colon = name.rfind(':');
    const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) name.erase(dot);
    return name;
  }
  return wayland_display ? wayland_display : "";
}

std::string Hand_Over_Report(const Hand_Over_Message& message, const std::string& display) {
  const std::string window =
      "the window already running" + (display.empty() ? "" : " on display " + display);
  if (message.arg_count == 0 || message.text.empty()) return window + " was brought to the front";
  return window + " took " + message.text;
}

std::string Runtime_Folder(const char* xdg_runtime_dir, const std::string& tmp_base, uid_t uid,
                           std::string& error) {
  if (xdg_runtime_dir && xdg_runtime_dir[0] == '/' && Folder_Is_Private(xdg_runtime_dir, uid, true))
    return xdg_runtime_dir;
  std::string folder = tmp_base + "/korvix-" + std::to_string(uid);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    int err = errno;
    error = Errno_Text("cannot create " + folder, err);
    return "";
  }
  if (!Folder_Is_Private(folder, uid, false)) {
    error = folder + " is not a private folder of this user";
    return "";
  }
  return folder;
}

std::string Encode_Hand_Over(int arg_count, const std::string& text) {
  std::string out(Magic, sizeof Magic);
  Put_U32(out, static_cast<uint32_t>(arg_count));
  Put_U32(out, static_cast<uint32_t>(text.size()));
  return out + text;
}

Single_Instance::Single_Instance(std::string tmp_base) : tmp_base_(std::move(tmp_base)) {}

Single_Instance::~Single_Instance() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

Instance_Role Single_Instance::Acquire(const std::string& program_path) {
  if (acquired_) return role_;
  acquired_ = true;
  const char* xdg_runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = Runtime_Folder(xdg_runtime_dir, tmp_base_, geteuid(), error_);
  if (folder.empty()) return role_;
  display_ = Display_Name(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  std::string base = folder + "/" + Instance_Name(program_path);
  if (!(xdg_runtime_dir && folder == xdg_runtime_dir)) base += Display_Suffix(display_);
  lock_path_ = base + ".lock";
  socket_path_ = base + ".sock";
  int fd = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    int err = errno;
    error_ = Errno_Text("cannot open " + lock_path_, err);
    return role_;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int err = errno;
    if (err == EWOULDBLOCK) {
      role_ = Instance_Role::Second;
      Read_Holder_Display(fd);
    } else {
      error_ = Errno_Text("cannot lock " + lock_path_, err);
    }
    close(fd);
    return role_;
  }
  lock_fd_ = fd;
  Write_Display();
  Listen();
  return role_;
}

// Holding the lock: the lock file says on which display the window is (best effort: a start that
// cannot read it only names no display).
void Single_Instance::Write_Display() const {
  if (ftruncate(lock_fd_, 0) != 0) return;
  [[maybe_unused]] ssize_t written = pwrite(lock_fd_, display_.data(), display_.size(), 0);
}

void Single_Instance::Read_Holder_Display(int fd) {
  char text[Max_Display_Text];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  if (n > 0) holder_display_.assign(text, static_cast<size_t>(n));
}

// Holding the lock: whatever is at the socket path was left by an instance that ended.
void Single_Instance::Listen() {
  sockaddr_un addr;
  if (!Fill_Address(socket_path_, addr)) {
    error_ = "socket path too long: " + socket_path_;
    return;
  }
  unlink(socket_path_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = Errno_Text("cannot create socket", errno);
    return;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, Listen_Backlog) != 0) {
    int err = errno;
    error_ = Errno_Text("cannot listen on " + socket_path_, err);
    close(fd);
    return;
  }
  listen_fd_ = fd;
}

int Single_Instance::Receive(const Handler& handler) {
  if (listen_fd_ < 0) return 0;
  int handled = 0;
  for (int i = 0; i < Connections_Per_Receive; ++i) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // nothing more pending
    }
    Hand_Over_Decision decision;
    {
      Fd_Guard guard(fd);
      Hand_Over_Message msg;
      if (!Read_Message(fd, msg)) continue;
      decision = handler(msg.arg_count, msg.text);
      const char reply = decision.taken ? Reply_Taken : Reply_Busy;
      // A sender that gave up waiting has told its user the file was not handed over, and it
      // is not: its work is dropped unheard.
      if (Write_Full(fd, &reply, 1, Deadline_After(0)) != Io::Done) decision = {};
      ++handled;
    }
    // The sender is answered and released: the work may take as long as a box stays open.
    if (decision.taken && decision.work) decision.work();
  }
  return handled;
}

Hand_Over_Result Single_Instance::Hand_Over(int arg_count, const std::string& text,
                                            int timeout_ms) {
  if (role_ != Instance_Role::Second) {
    error_ = "no running instance to hand over to";
    return Hand_Over_Result::Failed;
  }
  if (arg_count < 0) {
    error_ = "negative argument count";
    return Hand_Over_Result::Failed;
  }
  if (text.size() > Max_Hand_Over_Text) {
    error_ = "path too long to hand over (" + std::to_string(text.size()) + " bytes)";
    return Hand_Over_Result::Too_Long;
  }
  if (Holds_Zero(text)) {
    error_ = "path holds a zero byte";
    return Hand_Over_Result::Failed;
  }
  sockaddr_un addr;
  if (!Fill_Address(socket_path_, addr)) {
    error_ = "socket path too long: " + socket_path_;
    return Hand_Over_Result::Failed;
  }
  auto deadline = Deadline_After(std::max(timeout_ms, 0));
  Fd_Guard fd(Connect_Until(addr, deadline));
  if (fd.Get() < 0) {
    error_ = "the running instance does not listen on " + socket_path_;
    return Hand_Over_Result::Not_Reached;
  }
  std::string wire = Encode_Hand_Over(arg_count, text);
  char answer = 0;
  Io io = Write_Full(fd.Get(), wire.data(), wire.size(), deadline);
  if (io == Io::Done) io = Read_Full(fd.Get(), &answer, 1, deadline);
  if (io == Io::Done && answer == Reply_Taken) return Hand_Over_Result::Delivered;
  if (io == Io::Done && answer == Reply_Busy) {
    error_ = "the running instance is busy (a dialog or a file operation is open) and dropped it";
    return Hand_Over_Result::Busy;
  }
  if (io == Io::Timed_Out) {
    error_ = "the running instance did not answer in time";
    return Hand_Over_Result::No_Answer;
  }
  error_ = "the running instance refused the hand-over";
  return Hand_Over_Result::Refused;
}
