#include <gtest/gtest.h>

#include "platform/ctl/controls.h"

TEST(Controls, Placeholder) { ctl::Speed_Button b("b"); EXPECT_FALSE(b.Down()); }
