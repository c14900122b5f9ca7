#include "platform/close_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

class Close_Signal : public ::testing::TestWithParam<int> {};

TEST_P(Close_Signal, MakesThePipeReadableOnce) {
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

}  // namespace
