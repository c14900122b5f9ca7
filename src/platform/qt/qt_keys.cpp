/*
 * Translates keys in both directions: letters, digits and F1 to F24 by their offset in a
 * contiguous range, the others by searching one table. Shortcut_Text goes from the virtual key
 * back to Qt's, adds the modifiers and lets QKeySequence write the text.
 */
#include "platform/qt/qt_keys.h"

#include <QKeySequence>

namespace qtb {
namespace {
struct Pair {
  int qt, vk;
};
// The order counts on the way back: Return and Enter both give ctl::vk::Return, and Qt_Key_Of
// takes the first match, Key_Return.
constexpr Pair named[] = {
    {Qt::Key_Backspace, ctl::vk::Back}, {Qt::Key_Tab, ctl::vk::Tab},
    {Qt::Key_Return, ctl::vk::Return},  {Qt::Key_Enter, ctl::vk::Return},
    {Qt::Key_Escape, ctl::vk::Escape},  {Qt::Key_Space, ctl::vk::Space},
    {Qt::Key_PageUp, ctl::vk::Prior},   {Qt::Key_PageDown, ctl::vk::Next},
    {Qt::Key_End, ctl::vk::End},        {Qt::Key_Home, ctl::vk::Home},
    {Qt::Key_Left, ctl::vk::Left},      {Qt::Key_Up, ctl::vk::Up},
    {Qt::Key_Right, ctl::vk::Right},    {Qt::Key_Down, ctl::vk::Down},
    {Qt::Key_Insert, ctl::vk::Insert},  {Qt::Key_Delete, ctl::vk::Delete},
    {Qt::Key_Plus, ctl::vk::Add},       {Qt::Key_Minus, ctl::vk::Subtract},
    {Qt::Key_Shift, ctl::vk::Shift},    {Qt::Key_Control, ctl::vk::Control},
    {Qt::Key_Alt, ctl::vk::Menu},
};
}  // namespace

int Vk_Of(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return ctl::vk::F1 + (k - Qt::Key_F1);
  for (const Pair& p : named)
    if (p.qt == k) return p.vk;
  return 0;
}

int Qt_Key_Of(int vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  // ctl::vk::F1 + 4 gives Key_F1 + 4, which is F5; the last key taken is F1 + 23, F24.
  if (vk >= ctl::vk::F1 && vk < ctl::vk::F1 + 24) return Qt::Key_F1 + (vk - ctl::vk::F1);
  for (const Pair& p : named)
    if (p.vk == vk) return p.qt;
  return 0;
}

QString Shortcut_Text(ctl::Shortcut s) {
  int combo = Qt_Key_Of(s.key);
  if (!combo) return {};
  // Qt's modifier bits lie above its key codes, so the OR leaves the key intact.
  if (s.shift & ctl::Shift_Ctrl) combo |= Qt::CTRL;
  if (s.shift & ctl::Shift_Shift) combo |= Qt::SHIFT;
  if (s.shift & ctl::Shift_Alt) combo |= Qt::ALT;
  return QKeySequence(combo).toString(QKeySequence::NativeText);
}
}  // namespace qtb
