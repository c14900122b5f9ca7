// The program's Gui_Dispatcher: posted calls run queued on the thread that created it (the GUI
// thread), from Qt's event loop.
#pragma once

#include <QObject>

#include "platform/worker.h"

class Qt_Gui_Dispatcher : public Gui_Dispatcher {
 public:
  void Post(std::function<void()> fn) override;

 private:
  QObject context_;  // lives on the creating thread; its queued calls run there
};
