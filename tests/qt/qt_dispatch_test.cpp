/*
 * Checks that a post from another thread and a raised SIGTERM both reach their callbacks through
 * the Qt event loop. Each test queues its event first and then enters Run_Loop, which the callback
 * ends with exit code 0.
 */
#include "platform/qt/qt_dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <thread>

#include "platform/close_signals.h"
#include "platform/qt/qt_close_signals.h"
#include "qt/qt_app.h"

namespace {

// The test program's one application object.
class Qt_Glue : public ::testing::Test {
 protected:
  void SetUp() override { Test_App(); }
  // Runs the event loop until `quit` is called or the failure guard fires.
  static void Run_Loop() {
    QTimer guard;
    guard.setSingleShot(true);
    // Code 1 tells a timeout from the callbacks' 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop timed out";
  }
};

TEST_F(Qt_Glue, DispatcherRunsAPostFromAnotherThreadOnTheGuiThread) {
  Qt_Gui_Dispatcher gui;
  const auto gui_thread = std::this_thread::get_id();
  std::atomic<bool> on_gui{false};
  std::thread poster([&] {
    gui.Post([&] {
      on_gui = std::this_thread::get_id() == gui_thread;
      QCoreApplication::exit(0);
    });
  });
  // The post is complete before the loop starts, so it has to wait in the queue until exec runs
  // it.
  poster.join();
  Run_Loop();
  EXPECT_TRUE(on_gui);
}

TEST_F(Qt_Glue, CloseSignalRunsTheCloseOnTheGuiThread) {
  ASSERT_TRUE(Install_Close_Signal_Handlers());
  Drain_Close_Signals();
  int closes = 0;
  Qt_Close_Signals watch([&] {
    ++closes;
    QCoreApplication::exit(0);
  });
  // raise returns only after the handler has run.
  ASSERT_EQ(raise(SIGTERM), 0);
  Run_Loop();
  EXPECT_EQ(closes, 1);
}

}  // namespace
