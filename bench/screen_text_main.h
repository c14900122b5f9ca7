// The main of a benchmark that redraws the screen: a Qt application on the offscreen platform
// (unless QT_QPA_PLATFORM names another), with the text drawn as the program draws it.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "platform/qt/qt_text_canvas.h"

inline int Run_Benchmarks_With_Screen_Text(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  qtb::Qt_Text_Shapes text;
  Install_Text_Shapes(&text);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Install_Text_Shapes(nullptr);
  return 0;
}
