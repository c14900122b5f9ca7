// What a handler asked for: to tell the instrument (Apply_Settings raises Settings_Changed and
// Redraw_Req), to redraw only (Redraw_Request), or nothing.
#pragma once

#include "acquisition/sc_thread.h"

enum class Then { Apply, Redraw, Nothing };

inline void Lower_Requests() {
  Settings_Changed = 0;
  Redraw_Req = 0;
}
inline Then Seen_Request() {
  return Settings_Changed ? Then::Apply : Redraw_Req ? Then::Redraw : Then::Nothing;
}
