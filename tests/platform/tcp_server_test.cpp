// The TCP server on a poll loop turned by the test: one client at a time, the refusal of a
// second, time-outs for clients that keep it waiting, and nothing left behind by a thousand
// connections. Every port is one the system picks.
#include "platform/tcp_server.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/io_loop.h"
#include "support/loopback.h"

namespace {

using namespace std::chrono_literals;

// Answers each line with "got <line>\n"; "big" is answered with 8 MB.
class Line_Handler : public Tcp_Client_Handler {
 public:
  explicit Line_Handler(Tcp_Server*& server) : server_(server) {}
  void On_Connect() override {
    ++connects;
    partial.clear();
  }
  void On_Receive(std::string_view bytes) override {
    partial.append(bytes);
    for (size_t lf; (lf = partial.find('\n')) != std::string::npos;) {
      const std::string line = partial.substr(0, lf);
      partial.erase(0, lf + 1);
      lines.push_back(line);
      if (silent) continue;
      server_->Send(line == "big" ? std::string(8 << 20, 'b') : "got " + line + "\n");
    }
  }
  void On_End_Of_Input() override { ++ends; }
  void On_Sent() override {}
  void On_Disconnect() override { ++disconnects; }
  bool Wants_Input() const override { return wants_input && !waiting; }
  bool Mid_Message() const override { return !partial.empty(); }
  bool Waiting() const override { return waiting; }

  int connects = 0, disconnects = 0, ends = 0;
  bool wants_input = true;
  bool waiting = false;  // as a command that waits for the instrument
  bool silent = false;   // lines get no answer
  std::string partial;
  std::vector<std::string> lines;

 private:
  Tcp_Server*& server_;
};

class Tcp_Server_Test : public ::testing::Test {
 protected:
  void SetUp() override { server_ptr = &server; }

  // Listens on the loopback addresses at a port the system picks.
  void Listen(int timeout_ms = 60000) {
    Tcp_Server_Config c;
    c.addresses = {{"127.0.0.1", true}, {"::1", false}};
    c.refusal = "busy\n";
    c.timeout_line = "timed out\n";
    c.timeout_ms = timeout_ms;
    std::string error;
    ASSERT_TRUE(server.Listen(c, error)) << error;
    ASSERT_GT(server.Port(), 0);
  }

  // Turns the loop until `done` holds; false after a limit that only catches a hang.
  bool Run_Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      loop.Run_Once(5);
    }
    return true;
  }

  int Connect() { return Connect_Loopback(server.Port()); }

  // What the peer of `fd` has sent until it closed (the loop turning meanwhile).
  std::string Read_To_End(int fd) {
    std::string got;
    bool closed = false;
    Run_Until([&] {
      char b[4096];
      const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
      if (n > 0) got.append(b, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EAGAIN)) closed = true;
      return closed;
    });
    return got;
  }

  // A line the peer sent, read while the loop turns.
  std::string Read_Line(int fd) {
    std::string got;
    Run_Until([&] {
      char c;
      while (recv(fd, &c, 1, MSG_DONTWAIT) == 1) {
        got += c;
        if (c == '\n') return true;
      }
      return false;
    });
    return got;
  }

  static int Open_Descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  }

  Poll_Io_Loop loop;
  Tcp_Server* server_ptr = nullptr;
  Line_Handler handler{server_ptr};
  Tcp_Server server{loop, handler};
};

TEST_F(Tcp_Server_Test, TalksToOneClientAtATimeAndRefusesTheNext) {
  Listen();
  const int first = Connect();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(Run_Until([&] { return handler.connects == 1; }));
  ASSERT_EQ(send(first, "hello\n", 6, 0), 6);
  EXPECT_EQ(Read_Line(first), "got hello\n");

  const int second = Connect();
  ASSERT_GE(second, 0);
  EXPECT_EQ(Read_To_End(second), "busy\n");
  close(second);
  EXPECT_EQ(handler.connects, 1);

  // Closed and come again at once, before the server has seen the close: served, not refused.
  close(first);
  const int third = Connect();
  ASSERT_TRUE(Run_Until([&] { return handler.connects == 2; }));
  EXPECT_EQ(handler.disconnects, 1);
  ASSERT_EQ(send(third, "again\n", 6, 0), 6);
  EXPECT_EQ(Read_Line(third), "got again\n");
  close(third);
}

TEST_F(Tcp_Server_Test, AClientThatKeepsItWaitingIsClosedAnIdleOneIsNot) {
  Listen(300);
  // Silent from the start: it gets the line and is closed.
  const int silent = Connect();
  EXPECT_EQ(Read_To_End(silent), "timed out\n");
  close(silent);
  ASSERT_TRUE(Run_Until([&] { return handler.disconnects == 1; }));

  // A line begun and not finished: the same.
  const int partial = Connect();
  ASSERT_EQ(send(partial, "half", 4, 0), 4);
  EXPECT_EQ(Read_To_End(partial), "timed out\n");
  close(partial);
  ASSERT_TRUE(Run_Until([&] { return handler.disconnects == 2; }));

  // One that said all it had to say and took the answer stays, however long it is idle.
  const int idle = Connect();
  ASSERT_EQ(send(idle, "x\n", 2, 0), 2);
  EXPECT_EQ(Read_Line(idle), "got x\n");
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  Run_Until([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(handler.disconnects, 2);
  ASSERT_EQ(send(idle, "y\n", 2, 0), 2);
  EXPECT_EQ(Read_Line(idle), "got y\n");
  close(idle);
}

TEST_F(Tcp_Server_Test, AClientThatStopsReadingIsDroppedAndTheNextIsServed) {
  Listen(300);
  const int stalled = Connect();
  ASSERT_EQ(send(stalled, "big\n", 4, 0), 4);
  // It never reads: the server gives up on it without ever blocking.
  ASSERT_TRUE(Run_Until([&] { return handler.disconnects == 1; }));
  close(stalled);
  const int next = Connect();
  ASSERT_TRUE(Run_Until([&] { return handler.connects == 2; }));
  ASSERT_EQ(send(next, "z\n", 2, 0), 2);
  EXPECT_EQ(Read_Line(next), "got z\n");
  close(next);
}

TEST_F(Tcp_Server_Test, AClientThatHasSaidAllGetsItsAnswersThenTheClose) {
  Listen();
  const int fd = Connect();
  ASSERT_EQ(send(fd, "one\ntwo\n", 8, 0), 8);
  shutdown(fd, SHUT_WR);
  EXPECT_EQ(Read_To_End(fd), "got one\ngot two\n");
  EXPECT_EQ(handler.ends, 1);
  close(fd);
  ASSERT_TRUE(Run_Until([&] { return handler.disconnects == 1; }));
}

TEST_F(Tcp_Server_Test, ReadsOnlyWhileTheHandlerWantsInput) {
  Listen();
  handler.wants_input = false;
  const int fd = Connect();
  ASSERT_TRUE(Run_Until([&] { return handler.connects == 1; }));
  ASSERT_EQ(send(fd, "held\n", 5, 0), 5);
  for (int i = 0; i < 20; ++i) loop.Run_Once(5);
  EXPECT_TRUE(handler.lines.empty());
  handler.wants_input = true;
  server.Refresh();
  EXPECT_EQ(Read_Line(fd), "got held\n");
  close(fd);
}

// A client that goes while its handler waits is let go at once, whether it shut its side down
// or closed, with lines still unread behind it or none; the next one is served.
TEST_F(Tcp_Server_Test, AClientThatLeavesWhileTheHandlerWaitsIsLetGoAtOnce) {
  Listen();
  for (const bool shut_only : {false, true}) {
    for (const bool more : {false, true}) {
      SCOPED_TRACE(std::string(shut_only ? "shut down" : "closed") + (more ? ", more lines unread" : ""));
      const int connects = handler.connects, disconnects = handler.disconnects;
      const int fd = Connect();
      ASSERT_TRUE(Run_Until([&] { return handler.connects == connects + 1; }));
      ASSERT_EQ(send(fd, "wait\n", 5, 0), 5);
      ASSERT_TRUE(Run_Until([&] { return !handler.lines.empty() && handler.lines.back() == "wait"; }));
      handler.waiting = true;  // the handler holds: it reads nothing more
      if (more) ASSERT_EQ(send(fd, "next\n", 5, 0), 5);
      if (shut_only) shutdown(fd, SHUT_WR);
      else close(fd);
      ASSERT_TRUE(Run_Until([&] { return handler.disconnects == disconnects + 1; }));
      handler.waiting = false;
      if (shut_only) close(fd);
      const int next = Connect();
      ASSERT_TRUE(Run_Until([&] { return handler.connects == connects + 2; }));
      ASSERT_EQ(send(next, "hi\n", 3, 0), 3);
      EXPECT_EQ(Read_Line(next), "got hi\n");
      close(next);
      ASSERT_TRUE(Run_Until([&] { return handler.disconnects == disconnects + 2; }));
    }
  }
}

// A wait counts towards the time-out: a handler that waits too long loses its client.
TEST_F(Tcp_Server_Test, AWaitLongerThanTheTimeOutEndsTheConnection) {
  Listen(300);
  const int fd = Connect();
  ASSERT_EQ(send(fd, "wait\n", 5, 0), 5);
  ASSERT_TRUE(Run_Until([&] { return !handler.lines.empty(); }));
  handler.waiting = true;
  EXPECT_EQ(Read_To_End(fd), "got wait\ntimed out\n");
  close(fd);
  EXPECT_EQ(handler.disconnects, 1);
}

// A client that sends a line with no answer and closes, then connects again at once, is served:
// the server reads the old one up to its end before it judges the new one.
TEST_F(Tcp_Server_Test, AClientThatComesAgainRightAfterItsLastLineIsServed) {
  Listen();
  handler.silent = true;
  for (int i = 0; i < 50; ++i) {
    const int fd = Connect();
    ASSERT_TRUE(Run_Until([&] { return handler.connects == 2 * i + 1; }));
    ASSERT_EQ(send(fd, "quiet\n", 6, 0), 6);
    close(fd);
    const int again = Connect();  // before the loop has turned
    ASSERT_TRUE(Run_Until([&] { return handler.connects == 2 * i + 2; })) << i;
    close(again);
    ASSERT_TRUE(Run_Until([&] { return handler.disconnects == 2 * i + 2; }));
  }
}

TEST_F(Tcp_Server_Test, AThousandConnectionsInARowLeaveNothingBehind) {
  Listen();
  const int before = Open_Descriptors();
  for (int i = 0; i < 1000; ++i) {
    const int fd = Connect();
    ASSERT_GE(fd, 0) << i;
    if (i % 2 == 0) {
      ASSERT_EQ(send(fd, "n\n", 2, 0), 2);
      ASSERT_EQ(Read_Line(fd), "got n\n") << i;
    }
    close(fd);
    ASSERT_TRUE(Run_Until([&] { return handler.disconnects == i + 1; })) << i;
  }
  // Connections being drained close within the drain time.
  ASSERT_TRUE(Run_Until([&] { return Open_Descriptors() <= before; }));
  EXPECT_EQ(handler.connects, 1000);
}

TEST_F(Tcp_Server_Test, StopsListeningAndSaysWhyItCannot) {
  Listen();
  const int port = server.Port();
  EXPECT_EQ(server.Addresses().front(), "127.0.0.1");
  // The same port again is taken.
  Poll_Io_Loop other_loop;
  Tcp_Server* other_ptr = nullptr;
  Line_Handler other_handler{other_ptr};
  Tcp_Server other{other_loop, other_handler};
  Tcp_Server_Config c;
  c.addresses = {{"127.0.0.1", true}};
  c.port = port;
  std::string error;
  EXPECT_FALSE(other.Listen(c, error));
  EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port) + ": the port is in use by another program"),
            std::string::npos) << error;
  c.addresses = {{"not-an-address", true}};
  c.port = 0;
  EXPECT_FALSE(other.Listen(c, error));
  EXPECT_NE(error.find("numeric"), std::string::npos) << error;

  server.Stop();
  EXPECT_FALSE(server.Listening());
  EXPECT_EQ(Connect_Loopback(port), -1);
}

}  // namespace
