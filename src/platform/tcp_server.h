// A TCP server that talks to one client at a time, served on an Io_Loop (the GUI thread's).
//
// It never blocks: every socket is non-blocking, it reads at most one chunk a turn and only
// while its handler wants input, and it queues what it sends, writing as the client takes it.
// Whatever a client does, the server's memory stays bounded by what its handler keeps:
//  - a connection that comes while a client is served gets the refusal line and is closed (the
//    server first reads what the client has sent up to its end, so that one that closed and came
//    again at once is not refused);
//  - a client that keeps the server waiting on it longer than the time-out (nothing sent since
//    it connected, a message begun and not finished, or output it does not take), or whose
//    handler has waited that long on something else, gets the time-out line (when it can still
//    take it) and is closed. A client that has finished what it sent and took every answer may
//    stay idle as long as it likes;
//  - a client that ends its side while its handler waits (a command waiting for the instrument)
//    is let go at once: nobody is left to take the answer;
//  - a connection being closed is drained for a short while, so that its last line reaches the
//    peer, and is then closed whatever it does.
// The handler may start a nested event loop from inside a call (a message box): the server
// then neither reads nor accepts a new client, and a connection that ends meanwhile is let go of
// only once the handler's call has returned.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_loop.h"

// What the server's conversation with its client does; called on the loop's thread.
class Tcp_Client_Handler {
 public:
  virtual ~Tcp_Client_Handler() = default;
  virtual void On_Connect() = 0;
  virtual void On_Receive(std::string_view bytes) = 0;
  // The client will send nothing more (it shut its side down): finish what it sent. The
  // server closes the connection once the handler wants input again and all is sent.
  virtual void On_End_Of_Input() = 0;
  // The client took some of the queued output.
  virtual void On_Sent() = 0;
  virtual void On_Disconnect() = 0;
  // The server reads from the client only while this holds (Tcp_Server::Refresh when it may
  // have changed outside a call).
  virtual bool Wants_Input() const = 0;
  // The client has begun a message and not finished it: the server is waiting for the rest.
  virtual bool Mid_Message() const = 0;
  // The handler waits on something other than the client (a command waiting for the
  // instrument). A client that ends its side meanwhile is let go at once.
  virtual bool Waiting() const { return false; }
};

struct Tcp_Listen_Address {
  std::string ip;         // numeric IPv4 or IPv6 address
  bool required = true;   // an optional one that cannot be had is left out
};

struct Tcp_Server_Config {
  std::vector<Tcp_Listen_Address> addresses;
  int port = 0;  // 0: the system picks one, the same for every address
  std::string refusal;       // sent to a connection that comes while a client is served
  std::string timeout_line;  // sent to a client that kept the server waiting too long
  int timeout_ms = 60000;
  size_t read_chunk = 65536;
};

class Tcp_Server {
 public:
  Tcp_Server(Io_Loop& loop, Tcp_Client_Handler& handler);
  ~Tcp_Server();
  Tcp_Server(const Tcp_Server&) = delete;
  Tcp_Server& operator=(const Tcp_Server&) = delete;

  // Listens on every address of the configuration; false with the reason when it cannot (and
  // nothing listens). Stops first when it listens already.
  bool Listen(const Tcp_Server_Config& config, std::string& error);
  // Stops listening and closes every connection (the client's handler hears of it).
  void Stop();
  bool Listening() const { return !listeners_.empty(); }
  // The port listened on, and the addresses that are listened on ("127.0.0.1", "::1").
  int Port() const { return port_; }
  const std::vector<std::string>& Addresses() const { return bound_; }

  bool Has_Client() const { return client_.fd >= 0; }
  // Queues bytes for the client (dropped without one).
  void Send(std::string_view bytes);
  size_t Pending_Output() const { return client_.out.size() - client_.out_pos; }
  // Looks again at what the handler wants (after its Wants_Input changed outside a call).
  void Refresh();
  // Runs work of the handler's that is not a call of the server's (a timer's): meanwhile, as
  // during its calls, no client comes or goes.
  void Run_Handler(const std::function<void()>& work);

  // How long a closed connection is drained before it is closed whatever it does.
  static constexpr std::chrono::milliseconds Drain_Time{2000};
  // Connections being drained at most; beyond, a connection is closed at once.
  static constexpr size_t Max_Draining = 32;

 private:
  using Clock = std::chrono::steady_clock;
  struct Listener {
    int fd = -1;
    int watch = 0;
  };
  struct Client {
    int fd = -1;
    int watch = 0;
    bool received = false;      // it sent at least one byte
    bool eof = false;           // it shut its sending side down
    Clock::time_point progress; // the last byte read or written
    std::string out;
    size_t out_pos = 0;
  };
  struct Draining {
    int fd = -1;
    int watch = 0;
    Clock::time_point until;
  };

  void Accept(int listen_fd);
  void Take_Client(int fd);
  void Client_Ready(unsigned ready);
  // True when it read bytes or the end of input.
  bool Read_Client();
  void Catch_Up_With_Client();
  void Let_Go_If_Hung_Up();
  void Write_Client(bool tell_handler = false);
  void Close_Client(const std::string& last_line);
  void Close_If_Finished();
  void Call_Handler(const std::function<void()>& call);
  void Drain(int fd, const std::string& last_line);
  void Drain_Ready(int fd);
  void Tick();
  void Update_Client_Watch();
  void Update_Timer();
  bool Waiting_On_Client() const;

  Io_Loop& loop_;
  Tcp_Client_Handler& handler_;
  Tcp_Server_Config config_;
  std::vector<Listener> listeners_;
  std::vector<std::string> bound_;
  int port_ = 0;
  Client client_;
  std::vector<Draining> draining_;
  int timer_ = 0;
  int in_handler_ = 0;               // depth of the handler's calls running
  bool disconnect_pending_ = false;  // the client went while a call ran: told when it returns
  bool accept_paused_ = false;       // out of descriptors: not accepting until accept_resume_
  Clock::time_point accept_resume_;
  std::string chunk_;
};
