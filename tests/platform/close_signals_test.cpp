#include "platform/close_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <initializer_list>
#include <cstring>
#include <string>

namespace {

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// The test may run as a background job of a script, which starts with SIGINT ignored: each test
// sets out from the dispositions it needs.
void Set_Disposition(std::initializer_list<int> signals, void (*disposition)(int)) {
  for (int sig : signals) signal(sig, disposition);
}

bool Ignored(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

class Close_Signal : public ::testing::TestWithParam<int> {};

TEST_P(Close_Signal, MakesThePipeReadableOnce) {
  Set_Disposition({SIGTERM, SIGINT, SIGHUP}, SIG_DFL);
  ASSERT_TRUE(Install_Close_Signal_Handlers());
  ASSERT_TRUE(Install_Close_Signal_Handlers());  // again: same pipe
  const int fd = Close_Signal_Fd();
  ASSERT_GE(fd, 0);
  Drain_Close_Signals();
  EXPECT_FALSE(Readable(fd, 0));

  ASSERT_EQ(raise(GetParam()), 0);  // the process goes on: only the handler ran
  EXPECT_TRUE(Readable(fd, 20000));
  EXPECT_EQ(Close_Signal_Fd(), fd);
  EXPECT_TRUE(Drain_Close_Signals());
  EXPECT_FALSE(Readable(fd, 0));
  EXPECT_FALSE(Drain_Close_Signals());
}
INSTANTIATE_TEST_SUITE_P(Platform, Close_Signal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return "SIG" + std::string(sigabbrev_np(info.param)); });

// Started under nohup, or in the background of a script: SIGHUP and SIGINT were ignored when the
// program started and stay so; SIGTERM still closes it.
TEST(Close_Signals, AnIgnoredHangupOrInterruptStaysIgnored) {
  Set_Disposition({SIGTERM, SIGINT, SIGHUP}, SIG_IGN);
  ASSERT_TRUE(Install_Close_Signal_Handlers());
  EXPECT_TRUE(Ignored(SIGHUP));
  EXPECT_TRUE(Ignored(SIGINT));
  EXPECT_FALSE(Ignored(SIGTERM));
  const int fd = Close_Signal_Fd();
  Drain_Close_Signals();
  ASSERT_EQ(raise(SIGHUP), 0);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_FALSE(Readable(fd, 0));
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(Readable(fd, 20000));
  EXPECT_TRUE(Drain_Close_Signals());
  Set_Disposition({SIGTERM, SIGINT, SIGHUP}, SIG_DFL);
}

}  // namespace
