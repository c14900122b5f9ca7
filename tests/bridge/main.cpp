// The bridge's tests run on umockdev's emulated USB bus: the program starts itself again with
// umockdev's preload library when it was started without it.
#include <gtest/gtest.h>

#include "preload.h"

int main(int argc, char** argv) {
  chip::Run_Under_Preload(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
