// One QApplication per test process (each CTest test runs in its own process).
#pragma once

#include <QApplication>

inline QApplication& Test_App() {
  static int argc = 1;
  static char name[] = "korvix-test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
