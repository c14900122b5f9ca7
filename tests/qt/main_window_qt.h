// The main window with its real Qt window (offscreen), every form created as at start-up and
// the model picked; the window is closed before the forms go, as at the program's end.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>

#include "main_window/layout/interface_setup.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/qt/qt_binding.h"
#include "qt_app.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

class Main_Window_Qt : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Test_App();
    setenv("KORVIX_INI", "/nonexistent-korvix-folder/korvix-test.ini", 1);
    Lang_Russian = 0;
    Compact_Active = 0;
    Compact_First = 1;
    Create_All_Forms();
    f = MFrm;
    window = qtb::Window_Of(*f);
    window->show();
    QCoreApplication::processEvents();
    Select_Device_Model(*f, 35);
  }
  void TearDown() override {
    window->hide();  // as at the program's end: the window is closed before the forms go
    Destroy_All_Forms();
    MFrm = nullptr;
  }
  TMFrm* f = nullptr;
  QWidget* window = nullptr;
};
