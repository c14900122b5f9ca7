// A fixture with every form created, the program INI in a fresh folder and scripted UI
// services, and a fixed state of the settings that the store tests save and compare.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "files/temp_dir.h"
#include "main_window/start/sc_main.h"
#include "support/fake_ui.h"

// Puts the program's shared values back to their start values (the colours to their preset,
// the busy flag down, the trigger-changed request lowered).
void Reset_Store_Globals();
// A state unlike the defaults in every section (program INI keys included).
void Set_Fixed_State(TMFrm& f);
// The instrument as a connected save sees it.
void Set_Connected_Device();

std::string Read_File(const std::string& path);
// Equal texts; otherwise the first line that differs is reported.
void Expect_Same_Text(const std::string& actual, const std::string& expected);
void Write_File(const std::string& path, const std::string& text);

class Settings_Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Destroys every form and creates them again: a restart of the program on the same INI.
  void Restart();
  std::string Path(const char* name) const { return (dir.path / name).string(); }
  // Saves a settings file and returns its text (the state as the store sees it).
  std::string Kvs_Text(const char* name = "state.kvs");

  Temp_Dir dir;
  fake::Ui ui;
  std::string ini;
  TMFrm* f = nullptr;
};
