#include "platform/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/wake_event.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kGuard = 20s;  // only a failure guard: every wait below ends on an event
constexpr int kForever = 600000;  // a worker wait that only a wake, a pause or a stop ends

// A one-shot flag another thread can wait for.
class Latch {
 public:
  void Set() {
    std::lock_guard lk(m_);
    set_ = true;
    cv_.notify_all();
  }
  bool Wait() { return Wait_For(kGuard); }
  bool Wait_For(std::chrono::milliseconds limit) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, limit, [&] { return set_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;
};

// The "GUI event loop" of these tests: posted calls queue up until the test runs them on its
// own thread.
class Queue_Dispatcher : public Gui_Dispatcher {
 public:
  void Post(std::function<void()> fn) override {
    std::lock_guard lk(m_);
    queue_.push_back(std::move(fn));
    cv_.notify_all();
  }
  // Waits for a posted call and runs it here; false when none came.
  bool Run_One() {
    std::function<void()> fn;
    {
      std::unique_lock lk(m_);
      if (!cv_.wait_for(lk, kGuard, [&] { return !queue_.empty(); })) return false;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
    return true;
  }
  void Run_All() {
    while (Queued() > 0) Run_One();
  }
  size_t Queued() {
    std::lock_guard lk(m_);
    return queue_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

// The worker's result of one Synchronize call, published when it returned.
struct Sync_Result {
  std::atomic<bool> returned{false};
  std::atomic<bool> value{false};
  Latch done;
  void Publish(bool v) {
    value = v;
    returned = true;
    done.Set();
  }
};

class Worker_Test : public ::testing::Test {
 protected:
  void SetUp() override { Install_Gui_Dispatcher(&gui_); }
  void TearDown() override {
    worker_.Stop();
    Install_Gui_Dispatcher(nullptr);
  }

  // A worker body that makes one Synchronize call, publishes its result in r_ and then idles
  // at its check points.
  void Start_Syncing_Worker() {
    worker_.Start([this] {
      if (!r_.returned) r_.Publish(worker_.Synchronize(gui_call_));
      Idle();
    });
  }
  // The worker's idle loop: parks when paused, ends when stopped.
  void Idle() {
    while (worker_.Check_Point()) worker_.Sleep(kForever);
  }

  Queue_Dispatcher gui_;
  const std::thread::id gui_thread_ = std::this_thread::get_id();
  std::atomic<int> gui_calls_{0};
  std::atomic<bool> off_gui_thread_{false};
  std::function<void()> gui_call_ = [this] {
    if (std::this_thread::get_id() != gui_thread_) off_gui_thread_ = true;
    ++gui_calls_;
  };
  Sync_Result r_;  // outlives the worker, which TearDown stops
  Worker_Thread worker_;
};

// --- Synchronize ---

// Served first by the posted call, or first by a GUI-side wait: fn runs once, on the GUI
// thread, and whatever comes second finds nothing to do.
class Synchronize_Served_By : public Worker_Test, public ::testing::WithParamInterface<bool> {};

TEST_P(Synchronize_Served_By, RunsOnceOnGuiThread) {
  const bool wait_first = GetParam();
  Start_Syncing_Worker();
  if (wait_first) {
    while (gui_.Queued() == 0) std::this_thread::yield();  // posted: the call is pending
    worker_.Serve_Pending();
    ASSERT_TRUE(r_.done.Wait());
    gui_.Run_All();  // the stale posted call
  } else {
    ASSERT_TRUE(gui_.Run_One());
    ASSERT_TRUE(r_.done.Wait());
    worker_.Serve_Pending();
  }
  EXPECT_TRUE(r_.value);
  EXPECT_EQ(gui_calls_, 1);
  EXPECT_FALSE(off_gui_thread_);
}
INSTANTIATE_TEST_SUITE_P(Worker, Synchronize_Served_By, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wait" : "PostedCall"; });

TEST_F(Worker_Test, WithoutDispatcherSynchronizeIsServedByGuiWaits) {
  Install_Gui_Dispatcher(nullptr);
  Start_Syncing_Worker();
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (!r_.returned && std::chrono::steady_clock::now() < deadline) {
    worker_.Serve_Pending();
    std::this_thread::yield();
  }
  ASSERT_TRUE(r_.returned);
  EXPECT_TRUE(r_.value);
  EXPECT_EQ(gui_calls_, 1);
  EXPECT_FALSE(off_gui_thread_);
}

TEST_F(Worker_Test, SynchronizeOffTheWorkerRunsDirectly) {
  EXPECT_TRUE(worker_.Synchronize(gui_call_));
  EXPECT_EQ(gui_calls_, 1);
  EXPECT_EQ(gui_.Queued(), 0u);
}

// A serve posted for a worker that was stopped and destroyed meanwhile does nothing.
TEST_F(Worker_Test, PostedServeOutlivesTheWorker) {
  Sync_Result r;
  {
    Worker_Thread w;
    w.Start([&] {
      if (!r.returned) r.Publish(w.Synchronize(gui_call_));
      while (w.Check_Point()) w.Sleep(kForever);
    });
    while (gui_.Queued() == 0) std::this_thread::yield();
  }
  EXPECT_TRUE(r.returned);
  EXPECT_FALSE(r.value);
  gui_.Run_All();
  EXPECT_EQ(gui_calls_, 0);
}

// --- Pause and Stop against a worker blocked in Synchronize ---

TEST_F(Worker_Test, PauseHoldsThePendingCallUntilResume) {
  Start_Syncing_Worker();
  while (gui_.Queued() == 0) std::this_thread::yield();
  worker_.Pause_Worker();  // returns: a worker in Synchronize counts as parked
  gui_.Run_All();
  worker_.Serve_Pending();
  EXPECT_EQ(gui_calls_, 0);
  EXPECT_FALSE(r_.returned);

  worker_.Resume_Worker();  // posts a new serve for the held call
  ASSERT_TRUE(gui_.Run_One());
  ASSERT_TRUE(r_.done.Wait());
  EXPECT_TRUE(r_.value);
  EXPECT_EQ(gui_calls_, 1);
}

TEST_F(Worker_Test, StopReleasesAPausedSynchronizeWithoutRunningIt) {
  std::atomic<bool> again_sync{true}, again_check{true};
  Sync_Result r;
  worker_.Start([&] {
    if (r.returned) return;
    r.Publish(worker_.Synchronize(gui_call_));
    again_sync = worker_.Synchronize(gui_call_);
    again_check = worker_.Check_Point();
  });
  while (gui_.Queued() == 0) std::this_thread::yield();
  worker_.Pause_Worker();
  worker_.Stop();
  EXPECT_FALSE(worker_.Running());
  EXPECT_TRUE(r.returned);
  EXPECT_FALSE(r.value);
  EXPECT_FALSE(again_sync);
  EXPECT_FALSE(again_check);
  gui_.Run_All();
  EXPECT_EQ(gui_calls_, 0);
  worker_.Resume_Worker();
}

// A close inside a nested event loop of the served call: Stop cannot join the worker that
// waits for that call, so it only asks; the worker ends once the call returns.
TEST_F(Worker_Test, StopFromInsideTheServedCallDoesNotDeadlock) {
  std::atomic<bool> returned_during_call{false};
  gui_call_ = [&] {
    worker_.Stop();
    // The worker must go on waiting while the call runs; give a wrong early return a moment.
    returned_during_call = r_.done.Wait_For(50ms);
    ++gui_calls_;
  };
  Start_Syncing_Worker();
  ASSERT_TRUE(gui_.Run_One());
  ASSERT_TRUE(r_.done.Wait());
  EXPECT_TRUE(r_.value);
  EXPECT_FALSE(returned_during_call);
  EXPECT_TRUE(worker_.Terminated());
  worker_.Stop();
  EXPECT_FALSE(worker_.Running());
}

// --- Pause, Resume, Stop at check points ---

TEST_F(Worker_Test, PausesNest) {
  // The worker keeps making Synchronize calls; a call is served only when no pause holds.
  worker_.Start([this] { worker_.Synchronize(gui_call_); });
  while (gui_.Queued() == 0) std::this_thread::yield();  // blocked in its first call
  worker_.Pause_Worker();
  worker_.Pause_Worker();
  worker_.Resume_Worker();
  gui_.Run_All();
  worker_.Serve_Pending();
  EXPECT_EQ(gui_calls_, 0);

  worker_.Resume_Worker();
  ASSERT_TRUE(gui_.Run_One());
  EXPECT_EQ(gui_calls_, 1);
  while (gui_.Queued() == 0) std::this_thread::yield();  // blocked in its next call
  worker_.Resume_Worker();  // unbalanced: ignored
  worker_.Pause_Worker();
  gui_.Run_All();
  worker_.Serve_Pending();
  EXPECT_EQ(gui_calls_, 1);
  worker_.Resume_Worker();
}

TEST_F(Worker_Test, StopEndsAWorkerParkedByAPause) {
  std::atomic<int> left{0};
  Latch started;
  worker_.Start([&] {
    started.Set();
    Idle();
    ++left;
  });
  ASSERT_TRUE(started.Wait());
  worker_.Pause_Worker();
  EXPECT_TRUE(worker_.Running());
  worker_.Stop();
  EXPECT_FALSE(worker_.Running());
  EXPECT_EQ(left, 1);
  worker_.Resume_Worker();
}

// Pause and Stop wake a worker that waits for data on its wake event.
TEST_F(Worker_Test, WakerCutsTheWorkersOwnWait) {
  Wake_Event ev;
  Wake_Event_Init(ev);
  worker_.Set_Waker([&] { Wake_Event_Set(ev); });
  worker_.Start([&] {
    Wake_Event_Wait(ev, kForever);
    Wake_Event_Reset(ev);
  });
  worker_.Pause_Worker();
  worker_.Resume_Worker();
  worker_.Stop();
  EXPECT_FALSE(worker_.Running());
  worker_.Set_Waker(nullptr);
  Wake_Event_Destroy(ev);
}

TEST_F(Worker_Test, SleepIsCutShortByPauseAndByStop) {
  std::atomic<bool> full_sleep{false}, cut_by_pause{false}, cut_by_stop{false};
  Latch first, second;
  std::atomic<int> round{0};
  worker_.Start([&] {
    if (round++ == 0) {
      full_sleep = worker_.Sleep(1);
      first.Set();
      cut_by_pause = !worker_.Sleep(kForever);
    } else {
      second.Set();
      cut_by_stop = !worker_.Sleep(kForever);
    }
  });
  ASSERT_TRUE(first.Wait());
  worker_.Pause_Worker();  // returns once the cut sleep has led to the next check point
  worker_.Resume_Worker();
  ASSERT_TRUE(second.Wait());
  worker_.Stop();
  EXPECT_TRUE(full_sleep);
  EXPECT_TRUE(cut_by_pause);
  EXPECT_TRUE(cut_by_stop);
}

// --- Stop and the life of the object ---

TEST_F(Worker_Test, StopIsIdempotentAndRestartable) {
  Worker_Thread never_started;
  never_started.Stop();
  never_started.Pause_Worker();  // not running: returns at once
  never_started.Resume_Worker();

  for (int round = 0; round < 2; ++round) {
    Latch started;
    worker_.Start([&] {
      started.Set();
      Idle();
    });
    ASSERT_TRUE(started.Wait());
    EXPECT_TRUE(worker_.Running());
    EXPECT_FALSE(worker_.Terminated());
    worker_.Stop();
    worker_.Stop();
    EXPECT_TRUE(worker_.Terminated());
    EXPECT_FALSE(worker_.Running());
  }
}

TEST_F(Worker_Test, DestructorStopsAndJoins) {
  std::atomic<bool> left{false};
  Latch started;
  std::optional<Worker_Thread> w(std::in_place);
  w->Start([&] {
    started.Set();
    while (w->Check_Point()) w->Sleep(kForever);
    left = true;
  });
  ASSERT_TRUE(started.Wait());
  w.reset();
  EXPECT_TRUE(left);
}

}  // namespace
