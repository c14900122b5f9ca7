/*
 * Runs Receive with the stored handler from the event loop each time the instance's listening
 * descriptor turns readable; with a negative descriptor no notifier is made and Serve never runs.
 */
#include "platform/qt/qt_instance_listener.h"

#include <QSocketNotifier>

Qt_Instance_Listener::Qt_Instance_Listener(Single_Instance& instance,
                                           Single_Instance::Handler handler, QObject* parent)
    : QObject(parent), instance_(instance), handler_(std::move(handler)) {
  if (instance_.Listen_Fd() < 0) return;
  notifier_ = new QSocketNotifier(instance_.Listen_Fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Serve(); });
}

void Qt_Instance_Listener::Serve() { instance_.Receive(handler_); }
