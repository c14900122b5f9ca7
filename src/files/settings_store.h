// The settings store: the program INI and .kvs settings files.
//
// Loading sets the main window's controls (through their own setters, so no click handler runs
// and the group rules hold) and the settings globals, key by key, each with its current value as
// the default; the caller adopts the result with Apply_Settings or Redraw_Request. Saving writes
// every setting into one INI text and replaces the file with it in one step: a save that fails
// leaves the old file whole.
#pragma once

#include <string>

#include "files/services.h"

class TMFrm;

// The same without the message box: false when the file was not written, with the reason (in
// the current language) in `reason`.
bool Try_Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini,
                       std::string* reason = nullptr);

// "Save Settings..." and "Open Settings..." of the File menu.
void Menu_Save_Settings_AsClick(TMFrm& form);
void Menu_Open_SettingsClick(TMFrm& form);
