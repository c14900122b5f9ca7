// The main window with every dialog, created afresh for each test and built for a model the
// way the first paint builds it. The program INI is a file that does not exist, so every
// setting starts from its default.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/program_info.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

class Main_Window_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    setenv("KORVIX_INI", "/nonexistent-korvix-folder/korvix-test.ini", 1);
    saved_program_ = Program;
    Program.file_name = "korvix";
    Create_All_Forms();
    f = MFrm;
  }
  void TearDown() override {
    Destroy_All_Forms();
    MFrm = nullptr;
    Program = saved_program_;
  }

  ctl::Menu_Item& Model_Item(int32_t code) {
    switch (code) {
      case 32: return f->Menu_Mk1;
      case 33: return f->Menu_Mk2;
      case 34: return f->Menu_Mk3;
      case 35: return f->Menu_Mk4;
      case 49: return f->Menu_Vynard;
      default: return f->Menu_Vynard_M;
    }
  }

  // The model menu's user path. The analyser items are offered only once the Device menu was
  // opened with a reason to show them; here they are simply made reachable.
  void Pick_Model(int32_t code) {
    ctl::Menu_Item& item = Model_Item(code);
    item.Set_Visible(true);
    item.User_Click();
  }

  TMFrm* f = nullptr;
  fake::Ui ui;

 private:
  Program_Info saved_program_;
};
