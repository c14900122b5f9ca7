#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sim_faults.h"

namespace {

// The control file switches faults while it exists and is a regular file; anything else named
// by KORVIX_SIM_CONTROL (a pipe, a device) counts as no file, and is never waited on.
TEST(SimFaultControl, OnlyARegularControlFileIsReadAndOnlyItsBeginning) {
  char folder[] = "/tmp/korvix-sim-faults-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string control = std::string(folder) + "/control";
  setenv("KORVIX_SIM_FAULT", "flash", 1);
  setenv("KORVIX_SIM_CONTROL", control.c_str(), 1);

  sim::Fault_Control c;
  c.Read_Environment();
  EXPECT_TRUE(c.Current().flash) << "no file: the environment's faults";

  std::ofstream(control) << std::string(8192, ' ') << "vanish";  // past the part read
  c.Refresh();
  EXPECT_FALSE(c.Current().flash);
  EXPECT_FALSE(c.Current().vanish);
  std::ofstream(control) << "vanish\n";
  c.Refresh();
  EXPECT_TRUE(c.Current().vanish);

  ASSERT_EQ(std::remove(control.c_str()), 0);
  ASSERT_EQ(mkfifo(control.c_str(), 0600), 0);
  EXPECT_TRUE(c.Refresh());  // returns at once: the pipe is not opened
  EXPECT_TRUE(c.Current().flash);
  EXPECT_FALSE(c.Current().vanish);

  std::remove(control.c_str());
  rmdir(folder);
  unsetenv("KORVIX_SIM_CONTROL");
  unsetenv("KORVIX_SIM_FAULT");
}

}  // namespace
