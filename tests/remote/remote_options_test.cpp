// The remote control's command-line options: taken out of the arguments, the rest left in order.
#include "remote/remote_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Remote_Options, AreTakenOutOfTheArguments) {
  const struct {
    std::vector<std::string> args;
    bool on;
    int port;  // -1: none given
    const char* address;
    std::vector<std::string> rest;
  } cases[] = {
      {{}, false, -1, "", {}},
      {{"scan.kvd"}, false, -1, "", {"scan.kvd"}},
      {{"--remote"}, true, -1, "", {}},
      {{"--remote=5026", "a.kvg"}, true, 5026, "", {"a.kvg"}},
      {{"a.kvs", "--remote=0"}, true, 0, "", {"a.kvs"}},
      {{"--remote-address=0.0.0.0"}, true, -1, "0.0.0.0", {}},
      {{"--remote", "--remote-address", "::1", "x.kvd"}, true, -1, "::1", {"x.kvd"}},
      {{"--remote-address=[fe80::1]", "--remote=65535"}, true, 65535, "[fe80::1]", {}},
      {{"--", "--remote"}, false, -1, "", {"--", "--remote"}},
      {{"--remoteX"}, false, -1, "", {"--remoteX"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    Remote_Options o;
    std::string error;
    ASSERT_TRUE(Take_Remote_Options(args, o, error)) << error;
    EXPECT_EQ(o.on, c.on);
    EXPECT_EQ(o.port.value_or(-1), c.port);
    EXPECT_EQ(o.address.value_or(""), c.address);
    EXPECT_EQ(args, c.rest);
  }
}

TEST(Remote_Options, AMalformedOneIsRefusedWithItsReason) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--remote="}, "port number"},
      {{"--remote=65536"}, "port number"},
      {{"--remote=-1"}, "port number"},
      {{"--remote=80x"}, "port number"},
      {{"--remote", "--remote=1"}, "twice"},
      {{"--remote-address"}, "needs an address"},
      {{"--remote-address=localhost"}, "numeric"},
      {{"--remote-address=1.2.3"}, "numeric"},
      {{"--remote-address=::1", "--remote-address=::1"}, "twice"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    Remote_Options o;
    std::string error;
    EXPECT_FALSE(Take_Remote_Options(args, o, error)) << c.args.front();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
