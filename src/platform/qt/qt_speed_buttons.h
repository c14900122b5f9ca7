// How a speed button looks: pressed (down) it is lit, a filled dark blue face with white text
// that no one takes for a released button, as a bench instrument's toggle shows its state; a
// button with a glyph shows the picture of its state in place of its caption.
#pragma once

#include "platform/ctl/controls.h"

class QToolButton;

namespace qtb {

// Gives a new speed button's widget its look for both states.
void Style_Speed_Button(QToolButton* b, ctl::Speed_Button::Glyph face);

}  // namespace qtb
