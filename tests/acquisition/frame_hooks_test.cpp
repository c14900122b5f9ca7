// The per-frame hook table: attached hooks run in the order of their slots, whatever the order
// of attaching, and only those of the slots asked for.
#include "acquisition/frame_hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "acquisition/frame_record.h"

namespace {

std::string Ran;

constexpr Frame_Hook_Slot All[] = {Frame_Hook_Slot::Sys_Clbr_Adc, Frame_Hook_Slot::Lc_Meter,
                                   Frame_Hook_Slot::Aa_Clbr, Frame_Hook_Slot::Na_Clbr,
                                   Frame_Hook_Slot::Zero_Clbr};

class Frame_Hooks : public ::testing::Test {
 protected:
  void SetUp() override { Ran.clear(); }
  // As in a program without the tools' forms: no hook attached.
  void TearDown() override {
    for (const Frame_Hook_Slot slot : All) Leave_Frame_Hook(slot);
  }
  Frame_Record info;
};

}  // namespace

TEST_F(Frame_Hooks, RunInSlotOrderOnlyForTheSlotsAskedAndNotOnceLeft) {
  // Attached last to first.
  Attach_Frame_Hook(Frame_Hook_Slot::Zero_Clbr, [](const Frame_Record&) { Ran += "z"; });
  Attach_Frame_Hook(Frame_Hook_Slot::Na_Clbr, [](const Frame_Record&) { Ran += "n"; });
  Attach_Frame_Hook(Frame_Hook_Slot::Aa_Clbr, [](const Frame_Record&) { Ran += "a"; });
  Attach_Frame_Hook(Frame_Hook_Slot::Lc_Meter, [](const Frame_Record&) { Ran += "l"; });
  Attach_Frame_Hook(Frame_Hook_Slot::Sys_Clbr_Adc, [](const Frame_Record&) { Ran += "s"; });

  Run_Frame_Hooks(Frame_Hook_Slot::Sys_Clbr_Adc, Frame_Hook_Slot::Sys_Clbr_Adc, info);
  Ran += "|";
  Run_Frame_Hooks(Frame_Hook_Slot::Lc_Meter, Frame_Hook_Slot::Zero_Clbr, info);
  EXPECT_EQ(Ran, "s|lanz");

  Ran.clear();
  Leave_Frame_Hook(Frame_Hook_Slot::Aa_Clbr);
  Attach_Frame_Hook(Frame_Hook_Slot::Na_Clbr, nullptr);  // an empty slot is skipped
  Run_Frame_Hooks(Frame_Hook_Slot::Sys_Clbr_Adc, Frame_Hook_Slot::Zero_Clbr, info);
  EXPECT_EQ(Ran, "slz");
}
