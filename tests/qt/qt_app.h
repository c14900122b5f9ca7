// One QApplication per test process, for every test that needs an application object (Qt
// allows one at a time, and one made after another was deleted breaks the fonts). It is deleted
// when the tests end, before the program's static objects go, which Qt needs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

inline QApplication& Test_App() {
  struct Owner : ::testing::Environment {
    QApplication* app = nullptr;
    void TearDown() override {
      delete app;
      app = nullptr;
    }
  };
  static Owner* owner = [] {
    // Also when a test program is run by hand: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "korvix-test";
    static char* argv[] = {name, nullptr};
    auto* o = new Owner;
    o->app = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(o);
    return o;
  }();
  return *owner->app;
}
