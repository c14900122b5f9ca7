// The main window's keys: the form sees every key before the focused control (Key_Preview).
// Time base, V/div, scroll position, run buttons, cursors, spectrum and analyser options and
// the generator's keypad; each change ends in Apply_Settings or Redraw_Request. The menus'
// shortcuts are the menus' own.
#pragma once

class TMFrm;

// key: a virtual key (ctl::vk); shift: ctl::Shift_* bits. A key that acted is set to 0, so
// that neither the focused control nor a menu shortcut acts on it again. A held arrow steps on
// with every repeat (Shift_Repeat); the other keys act once a press and their repeats are taken.
void FormKeyDown(TMFrm& form, int& key, unsigned shift);

// One V/div step of a channel (1 or 2) toward larger (coarser) or smaller values, within the
// model's range; marks the channel's range as changed and applies even at the end of the range.
void Volts_Div_Step(TMFrm& form, int channel, bool larger);

void Attach_Keyboard_Handler(TMFrm& form);
