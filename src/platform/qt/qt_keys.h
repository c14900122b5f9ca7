// Keys between Qt and the virtual key codes the handlers use.
#pragma once

#include <QString>

#include "platform/ctl/controls.h"

namespace qtb {
// The virtual key of a Qt key (0 when the handlers know no such key).
int Vk_Of(int qt_key);
// The Qt key of a virtual key (0 when there is none).
int Qt_Key_Of(int vk);
// "Ctrl+O", "F5", "Ctrl+F4", "1": as a menu shows it.
QString Shortcut_Text(ctl::Shortcut s);
}  // namespace qtb
