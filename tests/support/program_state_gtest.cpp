// The test programs' side of the program state: the start values are taken before the first
// test runs. Linked into every test program whose fixtures reset the globals.
#include <gtest/gtest.h>

#include "support/program_state.h"

#include <cstdlib>
#include <memory>

#include "acquisition/sc_thread.h"
#include "platform/worker.h"

namespace {

class Keep_Start_Values : public ::testing::Environment {
 public:
  void SetUp() override {
    Keep_Program_Globals();
    // The user's own FPGA image never takes the place of the built-in one in a test.
    unsetenv("KORVIX_FPGA_IMAGE");
    setenv("XDG_DATA_HOME", "/nonexistent/korvix-test-data", 1);
  }
};
::testing::Environment* const keep_start_values =
    ::testing::AddGlobalTestEnvironment(new Keep_Start_Values);

// Stops the worker thread and puts a never started one in its place.
void Renew_Worker() {
  // A stopped worker stays stopped: its body's waits end at once on any thread, so cycles run
  // on the test thread would do nothing. The object is made anew in its place (same type, same
  // storage, so the name Scope_Thread denotes the new one); the forms set its waker again.
  Scope_Thread.Stop();
  std::destroy_at(&Scope_Thread);
  std::construct_at(&Scope_Thread);
}

}  // namespace

void Reset_Program_Globals() {
  Renew_Worker();
  Install_Gui_Dispatcher(nullptr);
  Restore_Program_Globals();
}
