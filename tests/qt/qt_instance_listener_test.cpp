/*
 * Runs two Single_Instance objects in one process over a temporary directory and checks that a
 * path sent by the second reaches the first's handler on the thread that runs the event loop. The
 * sender blocks in its own thread, as this one must stay in the loop to run the handler.
 */
#include "platform/qt/qt_instance_listener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "qt/qt_app.h"

namespace {

TEST(QtInstanceListener, ServesASecondStartOnTheGuiThread) {
  char tmpl[] = "/tmp/korvix_listener_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  // A copy, since setenv may invalidate the pointer from getenv; empty means the variable was
  // unset and is unset again at the end.
  const std::optional<std::string> saved_runtime_dir =
      runtime_dir ? std::optional<std::string>(runtime_dir) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  QApplication& app = Test_App();
  {
    Single_Instance first(tmpl), second(tmpl);
    ASSERT_EQ(first.Acquire("/opt/Korvix"), Instance_Role::First);
    ASSERT_EQ(second.Acquire("/opt/Korvix"), Instance_Role::Second);

    std::string got;
    std::thread::id handler_thread;
    Qt_Instance_Listener listener(first, [&](int count, const std::string& path) {
      got = std::to_string(count) + " " + path;
      handler_thread = std::this_thread::get_id();
      return Hand_Over_Decision{true, {}};
    });
    Hand_Over_Result result = Hand_Over_Result::Failed;
    std::thread sender([&] {
      result = second.Hand_Over(1, "/d/x.kvd", 60000);  // only a hang takes that long
      // Queued, so the quit runs in the application's thread and is kept even if exec has not
      // started yet.
      QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QTimer guard;  // goes with the test: a pending quit would end a later test's loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &app, &QCoreApplication::quit);
    guard.start(120000);  // longer than the sender waits
    app.exec();
    // result is a plain variable, so it is read only after the join.
    sender.join();

    EXPECT_EQ(result, Hand_Over_Result::Delivered);
    EXPECT_EQ(got, "1 /d/x.kvd");
    EXPECT_EQ(handler_thread, std::this_thread::get_id());
  }
  std::filesystem::remove_all(tmpl);
  if (saved_runtime_dir)
    setenv("XDG_RUNTIME_DIR", saved_runtime_dir->c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
