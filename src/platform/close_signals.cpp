#include "platform/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int read_fd = -1;
int write_fd = -1;  // set before the handlers are installed, never changed afterwards

extern "C" void On_Close_Signal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe is readable already: the lost byte changes nothing.
  [[maybe_unused]] const ssize_t n = write(write_fd, &byte, 1);
  errno = saved;
}

// A signal that the program was started with ignored stays ignored when `keep_ignored`: nohup
// ignores SIGHUP, and a shell ignores SIGINT for a job it starts in the background of a script.
bool Install_Handler(int sig, bool keep_ignored) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return false;
  if (keep_ignored && old.sa_handler == SIG_IGN) return true;
  struct sigaction sa {};
  sa.sa_handler = On_Close_Signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

bool Install_Close_Signal_Handlers() {
  if (read_fd < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    read_fd = fds[0];
    write_fd = fds[1];
  }
  return Install_Handler(SIGTERM, false) && Install_Handler(SIGINT, true) && Install_Handler(SIGHUP, true);
}

int Close_Signal_Fd() { return read_fd; }

bool Drain_Close_Signals() {
  if (read_fd < 0) return false;
  bool any = false;
  char buf[64];
  ssize_t n;
  while ((n = read(read_fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) any = true;
  return any;
}
