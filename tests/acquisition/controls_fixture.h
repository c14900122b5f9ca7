// A main window with its design-time control states, for the tests of the translation of the
// controls into settings and registers. The device is a KorvMk2 (generator, A2, no A2 probe
// menu) unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/numbers.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

class Controls_Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string ini = ::testing::TempDir() + "controls_pass_missing.ini";
    std::remove(ini.c_str());
    setenv("KORVIX_INI", ini.c_str(), 1);
    Reset_Program_Globals();
    Set_Decimal_Separator('.');
    Create_All_Forms();
    Set_Model(33);
  }
  void TearDown() override {
    Destroy_All_Forms();
    unsetenv("KORVIX_INI");
  }

  // The feature bits of a device type, as the interface set-up derives them.
  static void Set_Model(int32_t code) {
    WIN_DT = code;
    Type_Bit0 = code & 1;
    Type_Bit1 = (code >> 1) & 1;
    Type_Bit01 = Type_Bit0 || Type_Bit1;
    Type_Mini = (code >> 2) & 1;
  }

  TMFrm& F() { return *MFrm; }
  void Pass() { Controls_To_Settings(*MFrm); }
  static uint64_t Reg(Reg_Field f) { return Device_Register_Image.Get(f); }
  static bool Bit(Reg_Field f, int bit) { return Device_Register_Image.Bit(f, bit); }

  // Lets a group that normally keeps one button down be all up.
  static void Release(ctl::Speed_Button& b) {
    b.Set_Allow_All_Up(true);
    b.Set_Down(false);
  }
  // Shows exactly the listed channels.
  void Show_Channels(bool a1, bool a2, bool d1 = false, bool d2 = false, bool d3 = false,
                     bool d4 = false) {
    F().Menu_CH_A1.Set_Checked(a1);
    F().Menu_CH_A2.Set_Checked(a2);
    F().Menu_CH_D1.Set_Checked(d1);
    F().Menu_CH_D2.Set_Checked(d2);
    F().Menu_CH_D3.Set_Checked(d3);
    F().Menu_CH_D4.Set_Checked(d4);
  }

  fake::Ui ui_;
};

// A control of the main window named by its member, for tables of cases.
using Button_Of = ctl::Speed_Button TMFrm_Controls::*;
using Item_Of = ctl::Menu_Item TMFrm_Controls::*;
