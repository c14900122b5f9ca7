#include "platform/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/language.h"

namespace {

constexpr int Listen_Backlog = 16;
constexpr int Accepts_Per_Turn = 16;
constexpr size_t Drain_Chunk = 4096;
constexpr auto Accept_Pause = std::chrono::milliseconds(500);

// A numeric address with its port, IPv4 or IPv6 ("[::1]" brackets allowed).
bool Socket_Address(const std::string& ip, int port, sockaddr_storage& sa, socklen_t& len) {
  std::string text = ip;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  std::memset(&sa, 0, sizeof sa);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

int Port_Of(int fd) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  if (sa.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
}

// A listening socket on ip:port, or -1 with errno set.
int Open_Listener(const std::string& ip, int port) {
  sockaddr_storage sa{};
  socklen_t len = 0;
  if (!Socket_Address(ip, port, sa, len)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 || listen(fd, Listen_Backlog) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// What cannot be had on this machine at all (no IPv6, say), as opposed to a port in use.
bool Address_Unavailable(int err) {
  return err == EADDRNOTAVAIL || err == EAFNOSUPPORT || err == EPROTONOSUPPORT;
}

// Why an address could not be listened on, in the program's language.
std::string Listen_Error_Text(int err) {
  const bool ru = Lang_Russian != 0;
  switch (err) {
    case EADDRINUSE: return ru ? "порт занят другой программой" : "the port is in use by another program";
    case EACCES:
    case EPERM:
      return ru ? "нет прав (порты ниже 1024 доступны только администратору)"
                : "not permitted (ports below 1024 are the administrator's)";
    case EADDRNOTAVAIL: return ru ? "на этом компьютере нет такого адреса" : "this computer has no such address";
    case EINVAL: return ru ? "это не числовой IP-адрес" : "not a numeric IP address";
    default: return std::strerror(err);
  }
}

// Writes what the socket takes now; the rest is dropped.
void Write_Best_Effort(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else return;
  }
}

// Closes at once and drops what was not sent (the peer sees a reset).
void Close_Abortively(int fd) {
  const linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}

}  // namespace

Tcp_Server::Tcp_Server(Io_Loop& loop, Tcp_Client_Handler& handler) : loop_(loop), handler_(handler) {}

Tcp_Server::~Tcp_Server() {
  for (const Listener& l : listeners_) {
    loop_.Unwatch(l.watch);
    close(l.fd);
  }
  if (client_.fd >= 0) {
    loop_.Unwatch(client_.watch);
    close(client_.fd);
  }
  for (const Draining& d : draining_) {
    loop_.Unwatch(d.watch);
    close(d.fd);
  }
  if (timer_) loop_.Stop_Timer(timer_);
}

bool Tcp_Server::Listen(const Tcp_Server_Config& config, std::string& error) {
  Stop();
  config_ = config;
  // A port the system picks for the first address may be taken on the next: pick again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<Listener> opened;
    std::vector<std::string> bound;
    int port = config.port;
    int failed = 0;
    std::string failed_ip;
    for (const Tcp_Listen_Address& a : config.addresses) {
      const int fd = Open_Listener(a.ip, port);
      if (fd >= 0) {
        if (port == 0) port = Port_Of(fd);
        opened.push_back({fd, 0});
        bound.push_back(a.ip);
        continue;
      }
      const int err = errno;
      if (!a.required && Address_Unavailable(err)) continue;
      failed = err;
      failed_ip = a.ip;
      break;
    }
    if (failed == 0 && opened.empty()) failed = EADDRNOTAVAIL;
    if (failed != 0) {
      for (const Listener& l : opened) close(l.fd);
      if (failed == EADDRINUSE && config.port == 0 && !opened.empty()) continue;
      error = (failed_ip.empty() ? std::string("-") : failed_ip + ":" + std::to_string(port)) + ": " +
              Listen_Error_Text(failed);
      return false;
    }
    for (Listener& l : opened) {
      const int fd = l.fd;
      l.watch = loop_.Watch(fd, Io_Read, [this, fd](unsigned) { Accept(fd); });
    }
    listeners_ = std::move(opened);
    bound_ = std::move(bound);
    port_ = port;
    return true;
  }
  error = Lang_Russian ? "нет свободного порта" : "no free port";
  return false;
}

void Tcp_Server::Stop() {
  for (const Listener& l : listeners_) {
    loop_.Unwatch(l.watch);
    close(l.fd);
  }
  listeners_.clear();
  bound_.clear();
  port_ = 0;
  accept_paused_ = false;
  Close_Client("");
  Update_Timer();
}

void Tcp_Server::Send(std::string_view bytes) {
  if (client_.fd < 0 || bytes.empty()) return;
  client_.out.append(bytes);
  Write_Client();
}

void Tcp_Server::Refresh() {
  if (client_.fd < 0) return;
  Let_Go_If_Hung_Up();
  if (client_.fd < 0) return;
  Update_Client_Watch();
  Close_If_Finished();
}

void Tcp_Server::Run_Handler(const std::function<void()>& work) {
  Call_Handler(work);
  Refresh();
}

void Tcp_Server::Accept(int listen_fd) {
  for (int i = 0; i < Accepts_Per_Turn; ++i) {
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the pending connection would make the listener ready again at
        // once. Listen again a little later instead of spinning.
        accept_paused_ = true;
        accept_resume_ = Clock::now() + Accept_Pause;
        for (const Listener& l : listeners_) loop_.Set_Events(l.watch, 0);
        Update_Timer();
      }
      return;
    }
    // A client that closes and connects again at once: its last line and its end may wait to
    // be read behind the new connection. Catch up with it before judging the new one.
    Catch_Up_With_Client();
    if (client_.fd < 0 && in_handler_ == 0 && !disconnect_pending_) Take_Client(fd);
    else Drain(fd, config_.refusal);
  }
}

void Tcp_Server::Take_Client(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  client_ = Client{};
  client_.fd = fd;
  client_.progress = Clock::now();
  client_.watch = loop_.Watch(fd, 0, [this](unsigned ready) { Client_Ready(ready); });
  Call_Handler([this] { handler_.On_Connect(); });
  Update_Client_Watch();
  Update_Timer();
}

void Tcp_Server::Client_Ready(unsigned ready) {
  if (ready & Io_Write) Write_Client(true);
  if ((ready & Io_Read) && client_.fd >= 0) Read_Client();
}

void Tcp_Server::Catch_Up_With_Client() {
  // Bounded: a client that keeps sending is judged after a few chunks.
  for (int i = 0; i < 8 && client_.fd >= 0 && in_handler_ == 0 && !client_.eof; ++i)
    if (!Read_Client()) break;
  Let_Go_If_Hung_Up();
}

void Tcp_Server::Let_Go_If_Hung_Up() {
  if (client_.fd < 0 || in_handler_ > 0 || !handler_.Waiting()) return;
  pollfd p{client_.fd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) Close_Client("");
}

bool Tcp_Server::Read_Client() {
  if (in_handler_ > 0 || client_.eof || !handler_.Wants_Input()) {
    Update_Client_Watch();
    return false;
  }
  chunk_.resize(std::max<size_t>(config_.read_chunk, 1));
  const ssize_t n = recv(client_.fd, chunk_.data(), chunk_.size(), 0);
  if (n > 0) {
    client_.received = true;
    client_.progress = Clock::now();
    const std::string_view bytes(chunk_.data(), static_cast<size_t>(n));
    Call_Handler([this, bytes] { handler_.On_Receive(bytes); });
  } else if (n == 0) {
    // The client has said all it will: what it sent is finished first, then the connection.
    client_.eof = true;
    Call_Handler([this] { handler_.On_End_Of_Input(); });
  } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
    Close_Client("");
    return false;
  }
  if (client_.fd >= 0) {
    Update_Client_Watch();
    Close_If_Finished();
  }
  return n >= 0;
}

void Tcp_Server::Write_Client(bool tell_handler) {
  if (client_.fd < 0) return;
  bool wrote = false;
  while (client_.out_pos < client_.out.size()) {
    const ssize_t n = send(client_.fd, client_.out.data() + client_.out_pos,
                           client_.out.size() - client_.out_pos, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      client_.out_pos += static_cast<size_t>(n);
      wrote = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Close_Client("");  // the peer is gone
    return;
  }
  if (wrote) client_.progress = Clock::now();
  if (client_.out_pos == client_.out.size()) {
    client_.out.clear();
    client_.out_pos = 0;
  } else if (client_.out_pos > client_.out.size() / 2) {
    client_.out.erase(0, client_.out_pos);
    client_.out_pos = 0;
  }
  if (wrote && tell_handler) Call_Handler([this] { handler_.On_Sent(); });
  if (client_.fd >= 0) {
    Update_Client_Watch();
    Close_If_Finished();
  }
}

void Tcp_Server::Close_If_Finished() {
  if (client_.fd < 0 || !client_.eof || in_handler_ > 0) return;
  if (Pending_Output() == 0 && handler_.Wants_Input()) Close_Client("");
}

void Tcp_Server::Close_Client(const std::string& last_line) {
  if (client_.fd < 0) return;
  loop_.Unwatch(client_.watch);
  if (Pending_Output() > 0) Close_Abortively(client_.fd);  // it does not take what it has
  else Drain(client_.fd, last_line);
  client_ = Client{};
  if (in_handler_ > 0) disconnect_pending_ = true;
  else handler_.On_Disconnect();
  Update_Timer();
}

void Tcp_Server::Call_Handler(const std::function<void()>& call) {
  ++in_handler_;
  call();
  --in_handler_;
  if (in_handler_ == 0 && disconnect_pending_) {
    disconnect_pending_ = false;
    handler_.On_Disconnect();
  }
}

void Tcp_Server::Drain(int fd, const std::string& last_line) {
  if (!last_line.empty()) Write_Best_Effort(fd, last_line);
  if (draining_.size() >= Max_Draining) {
    close(fd);
    return;
  }
  shutdown(fd, SHUT_WR);
  Draining d;
  d.fd = fd;
  d.until = Clock::now() + Drain_Time;
  d.watch = loop_.Watch(fd, Io_Read, [this, fd](unsigned) { Drain_Ready(fd); });
  draining_.push_back(d);
  Update_Timer();
}

void Tcp_Server::Drain_Ready(int fd) {
  char scratch[Drain_Chunk];
  const ssize_t n = recv(fd, scratch, sizeof scratch, 0);
  if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) return;
  // The peer closed too (or failed): done.
  const auto it = std::find_if(draining_.begin(), draining_.end(), [fd](const Draining& d) { return d.fd == fd; });
  if (it == draining_.end()) return;
  loop_.Unwatch(it->watch);
  close(it->fd);
  draining_.erase(it);
  Update_Timer();
}

bool Tcp_Server::Waiting_On_Client() const {
  if (client_.fd < 0 || in_handler_ > 0) return false;
  const bool owes = !client_.received || handler_.Mid_Message() || Pending_Output() > 0 || handler_.Waiting();
  return owes && Clock::now() - client_.progress > std::chrono::milliseconds(config_.timeout_ms);
}

void Tcp_Server::Tick() {
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < draining_.size();) {
    if (draining_[i].until <= now) {
      loop_.Unwatch(draining_[i].watch);
      close(draining_[i].fd);
      draining_.erase(draining_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (accept_paused_ && accept_resume_ <= now) {
    accept_paused_ = false;
    for (const Listener& l : listeners_) loop_.Set_Events(l.watch, Io_Read);
  }
  Let_Go_If_Hung_Up();
  if (Waiting_On_Client()) Close_Client(config_.timeout_line);
  Update_Timer();
}

void Tcp_Server::Update_Client_Watch() {
  if (client_.fd < 0) return;
  unsigned events = 0;
  if (in_handler_ == 0 && !client_.eof && handler_.Wants_Input()) events |= Io_Read;
  if (Pending_Output() > 0) events |= Io_Write;
  loop_.Set_Events(client_.watch, events);
}

void Tcp_Server::Update_Timer() {
  const bool wanted = client_.fd >= 0 || !draining_.empty() || accept_paused_;
  if (wanted && !timer_) {
    const int interval = std::clamp(config_.timeout_ms / 4, 50, 500);
    timer_ = loop_.Start_Timer(interval, [this] { Tick(); });
  } else if (!wanted && timer_) {
    loop_.Stop_Timer(timer_);
    timer_ = 0;
  }
}
