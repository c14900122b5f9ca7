// The busy flag under everything that holds it at once: brackets that nest and interleave,
// boxes inside timer ticks, hand-overs and drops arriving while a box is open, boxes answered
// in every way. Whatever the order, the flag clears exactly when the last holder is done, and
// afterwards hand-overs are taken and the supervisor recovers again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "acquisition/global.h"
#include "link_fixture.h"
#include "main_window/start/korvix.h"

namespace {

using Busy = Main_Window_Link;

bool Busy_Now() { return Single_Instance_Event.Is_Set(); }

// A second start hands over a settings file that does not exist: taken, its work shows the
// "Open Settings" box.
Hand_Over_Decision Hand_Over_Missing(const std::string& name) {
  return Receive_Handover(1, "/nonexistent-korvix/" + name + ".kvs");
}

TEST(BusyFlag, BracketsEndingInAnyOrderClearTheFlagWithTheLast) {
  std::array<int, 3> order{0, 1, 2};
  do {
    Single_Instance_Event.Reset();
    std::array<std::unique_ptr<Busy_Bracket>, 3> held;
    for (auto& b : held) b = std::make_unique<Busy_Bracket>();
    for (size_t k = 0; k < order.size(); ++k) {
      EXPECT_TRUE(Busy_Now());
      held[static_cast<size_t>(order[k])].reset();
    }
    EXPECT_FALSE(Busy_Now()) << "order " << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));

  // Start-up's hold goes once, however often start-up says it is over.
  Single_Instance_Event.Restart();
  {
    Busy_Bracket during_start_up;
    Single_Instance_Event.End_Start_Up();
    EXPECT_TRUE(Busy_Now()) << "the bracket still runs";
  }
  EXPECT_FALSE(Busy_Now());
  Single_Instance_Event.End_Start_Up();
  Busy_Bracket later;
  EXPECT_TRUE(Busy_Now());
}

// The warnings of a tick and the boxes of hand-overs, close together and answered late.
TEST_F(Busy, WarningAndHandOverBoxesCloseTogetherLeaveTheWindowIdle) {
  Connect();
  Arm_One_Time_Warnings();
  Warn_Sys_Clbr = Warn_Zero_Clbr = 0;  // the low supply alone
  Vcc = 4000;
  bool inside_warning = false;
  ui.On_Box = [&](const fake::Box& box) {
    if (box.text.find("power supply") == std::string::npos || inside_warning) return;
    inside_warning = true;
    EXPECT_TRUE(Busy_Now());
    // A hand-over meanwhile is dropped (and the sender told), the next tick waits, a drop is
    // ignored.
    EXPECT_FALSE(Hand_Over_Missing("during_warning").taken);
    Tick();
    Receive_Drop("/data/dropped.kvs");
    EXPECT_TRUE(Busy_Now());
  };
  ui.Expect_Box("Warning", "Device power supply is low.");
  Tick();
  EXPECT_TRUE(inside_warning);
  EXPECT_FALSE(Busy_Now());

  // A hand-over's box, answered while a tick and another hand-over come.
  Hand_Over_Decision d = Hand_Over_Missing("first");
  ASSERT_TRUE(d.taken);
  ui.On_Box = [&](const fake::Box& box) {
    if (box.text.find("first.kvs") == std::string::npos) return;
    EXPECT_FALSE(Hand_Over_Missing("second").taken);
    Flash_Failure = 1;  // a fault the tick must leave for later
    Tick();
  };
  ui.Expect_Box("Open Settings", "first.kvs\r\nFile not found.", ui::IDCANCEL);
  d.work();
  d = {};
  EXPECT_FALSE(Busy_Now());

  // Idle again: the supervisor recovers the fault that waited, and the next hand-over is taken.
  ui.On_Box = nullptr;
  ui.Expect_Box("Error", "Error code 4", ui::IDNO);
  Tick();
  EXPECT_FALSE(Busy_Now());
  d = Hand_Over_Missing("third");
  ASSERT_TRUE(d.taken);
  ui.Expect_Box("Open Settings", "third.kvs");
  d.work();
  EXPECT_FALSE(Busy_Now());
}

// A hand-over's work whose box is open while the device-type question of a frame comes, and
// the recovery question of a later tick answered while yet another hand-over comes.
TEST_F(Busy, QuestionsInsideBoxesEndWithTheirOwnWork) {
  Connect();
  Hand_Over_Decision d = Hand_Over_Missing("outer");
  ASSERT_TRUE(d.taken);
  ui.On_Box = [&](const fake::Box& box) {
    if (box.text.find("outer.kvs") == std::string::npos) return;
    // The frame painter's question, nested: its bracket ends before the outer box closes.
    Check_Dev_Type = 1;
    WIN_DT = 35;
    Acq_Frame_Info.Set_Info_Dev_Type(33);
    Acq_Frame_Info.Set_Acq_Frame_Points(10);
    Redraw_Req = 1;
    Sync_Gui_Update();
    EXPECT_TRUE(Busy_Now());
  };
  ui.Expect_Box("Open Settings", "outer.kvs", ui::IDOK);
  ui.Expect_Box("Warning", "Change interface for KorvMk2?", ui::IDNO);
  d.work();
  d = {};
  EXPECT_FALSE(Busy_Now());

  Pull_Cable();
  ui.On_Box = [&](const fake::Box& box) {
    if (box.text.find("Error code 1") == std::string::npos) return;
    EXPECT_FALSE(Hand_Over_Missing("during_recovery").taken);
  };
  ui.Expect_Box("Warning", "Error code 1", ui::IDNO);
  Tick();
  EXPECT_FALSE(Busy_Now());
}

}  // namespace
