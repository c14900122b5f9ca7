// The main window with every dialog, its plot laid out at the design size (a 500 x 256 plot at
// (33, 29)), empty live and background sets, and the painters' state at rest. The program INI
// is a file that does not exist, so every setting starts from its default.
#pragma once

#include <gtest/gtest.h>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "display/frame_painter.h"
#include "display/overlay.h"
#include "display/persistence.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/main_window_fixture.h"
#include "main_window/start/sc_main.h"
#include "plot_geometry_fixture.h"
#include "window_state/settings_globals.h"

class Painter_Test : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    f->Image_M.Set_Align(ctl::Align::None);
    f->Image_M.Set_Bounds(0, 0, 566, 375);
    Calc_Screen_Geometry(*f);
    for (Frame_Record* r : {&Acq_Frame_Info, &BG_Acq_Frame_Info}) r->Clear();
    Trace_Buffers.Clear();
    BG_Trace_Buffers.Clear();
    Fade_Done = 1;  // the fade at rest
    Fade_Restart = 0;
    Time_Per_Div = 1000;
  }

  // Only these channels' items checked (A1, A2, D1 .. D4 in that order).
  void Show_Channels(std::initializer_list<Channel> channels) {
    ctl::Menu_Item* items[Channel_Count] = {&f->Menu_CH_A1, &f->Menu_CH_A2, &f->Menu_CH_D1,
                                            &f->Menu_CH_D2, &f->Menu_CH_D3, &f->Menu_CH_D4};
    for (ctl::Menu_Item* m : items) m->Set_Checked(false);
    for (Channel ch : channels) items[static_cast<int>(ch)]->Set_Checked(true);
  }

  Saved_Plot_Geometry saved_geometry;
};
