// Serves the single-instance socket from the GUI thread: whenever a second start connects, the
// listener's handler runs inside the event loop, like any other user event.
#pragma once

#include <QObject>

#include "platform/single_instance.h"

class QSocketNotifier;

class Qt_Instance_Listener : public QObject {
 public:
  // Watches `instance`'s listening socket (nothing to watch when it has none). `instance` must
  // outlive the listener.
  Qt_Instance_Listener(Single_Instance& instance, Single_Instance::Handler handler,
                       QObject* parent = nullptr);

 private:
  void Serve();

  Single_Instance& instance_;
  Single_Instance::Handler handler_;
  QSocketNotifier* notifier_ = nullptr;
};
