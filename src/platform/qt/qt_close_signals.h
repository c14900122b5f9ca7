// Runs the main window's close on the GUI thread when SIGTERM, SIGINT or SIGHUP arrived (see
// platform/close_signals.h; the handlers must be installed first).
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class Qt_Close_Signals : public QObject {
 public:
  explicit Qt_Close_Signals(std::function<void()> close, QObject* parent = nullptr);

 private:
  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
};
