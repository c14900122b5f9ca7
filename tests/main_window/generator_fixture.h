// The main window of a model with a generator (a KorvMk2), idle, with the generator on and its
// settings applied; nothing has been sent since.
#pragma once

#include "acquisition/register_image.h"
#include "main_window/main_window_fixture.h"
#include "window_state/busy.h"

class Generator_Window : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Single_Instance_Event.Reset();
    f->SpeedButton_GenOn.Set_Down(true);
    Apply_Settings(*f);
    Settings_Changed = 0;
  }
  static uint64_t Reg(Reg_Field r) { return Device_Register_Image.Get(r); }
};
