#include "platform/qt/qt_dispatch.h"

void Qt_Gui_Dispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}
