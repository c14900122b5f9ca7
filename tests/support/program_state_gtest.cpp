// The test programs' side of the program state: the start values are taken before the first
// test runs. Linked into every test program whose fixtures reset the globals.
#include <gtest/gtest.h>

#include "support/program_state.h"

namespace {

class Keep_Start_Values : public ::testing::Environment {
 public:
  void SetUp() override { Keep_Program_Globals(); }
};
::testing::Environment* const keep_start_values =
    ::testing::AddGlobalTestEnvironment(new Keep_Start_Values);

}  // namespace

void Reset_Program_Globals() { Restore_Program_Globals(); }
