// How long a waiting tool has had no frame, as the supervisor's seconds count it.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/frame_wait.h"

namespace {

void Seconds(int n) {
  for (int i = 0; i < n; ++i) Frame_Waits_Tick();
}

// Nothing while frames come or the tool is idle; from the ninth second without a frame the
// seconds, every second (the watchdog's power failure comes at the same count); 0 once when
// frames come again or the tool stops waiting.
TEST(Frame_Wait, ReportsTheSilenceOncePastTheWatchdogLimitAndTakesItBackOnce) {
  bool waiting = false;
  std::vector<int32_t> reports;
  Frame_Wait wait([&] { return waiting; }, [&](int32_t s) { reports.push_back(s); });
  using R = std::vector<int32_t>;

  Seconds(20);  // no frame, but nobody waits: this silence does not count
  waiting = true;
  Seconds(8);
  EXPECT_EQ(reports, R{});
  Seconds(2);
  EXPECT_EQ(reports, (R{9, 10}));

  Note_Frame_Received();
  Seconds(8);
  EXPECT_EQ(reports, (R{9, 10, 0})) << "frames came again";
  Seconds(1);
  EXPECT_EQ(reports, (R{9, 10, 0, 9})) << "counted from the last frame";

  waiting = false;
  Seconds(5);
  EXPECT_EQ(reports, (R{9, 10, 0, 9, 0})) << "the tool stopped waiting";
}

// A frame that came before the tool began to wait does not shorten the wait, and each wait
// keeps its own count.
TEST(Frame_Wait, EachWaitCountsFromWhenItBegan) {
  bool first_waits = true, second_waits = false;
  std::vector<int32_t> first, second;
  Frame_Wait a([&] { return first_waits; }, [&](int32_t s) { first.push_back(s); });
  Frame_Wait b([&] { return second_waits; }, [&](int32_t s) { second.push_back(s); });
  Note_Frame_Received();
  Seconds(5);
  second_waits = true;
  Seconds(6);
  EXPECT_EQ(first, (std::vector<int32_t>{9, 10, 11}));
  EXPECT_TRUE(second.empty());
  Seconds(3);
  EXPECT_EQ(second, (std::vector<int32_t>{9}));
}

}  // namespace
