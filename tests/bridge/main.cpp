// The bridge's tests run on umockdev's emulated USB bus: the program starts itself again with
// umockdev's preload library when it was started without it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "preload.h"

int main(int argc, char** argv) {
  chip::Run_Under_Preload(argc, argv);
  // The bridge stays loaded for the whole run, so the tests' own loads and unloads of it only
  // count references. Mapping a library takes the loader's locks while the testbed's threads
  // run; ThreadSanitizer, symbolising a report about GLib's internals (suppressed, but only once
  // symbolised), goes through umockdev's wrapped lstat, which wants those locks too: the two
  // would wait for each other for ever.
  void* const bridge = dlopen(KORVIX_BRIDGE, RTLD_NOW);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (bridge) dlclose(bridge);
  return result;
}
