// The settings store: the program INI and .kvs settings files.
//
// Loading sets the main window's controls (through their own setters, so no click handler runs
// and the group rules hold) and the settings globals, key by key, each with its current value as
// the default; the caller adopts the result with Apply_Settings or Redraw_Request. Saving writes
// every setting into one INI text and replaces the file with it in one step: a save that fails
// leaves the old file whole.
#pragma once

#include <string>

class TMFrm;

// Reads the program INI (is_ini) or a settings file into the settings globals and the main
// window's controls; true when the file carries the marker of its kind. A settings file without
// its marker is refused with a message and nothing is read; a program INI without it is read
// all the same. A program INI that cannot be read is reported once and taken as absent.
bool Load_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// Writes all settings to the file as one INI text; a failure is reported in a message box and
// the old file is left as it was.
void Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// The same without the message box: false when the file was not written, with the reason (in
// the current language) in `reason`.
bool Try_Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini,
                       std::string* reason = nullptr);
// Loads a .kvs settings file and brings the whole system onto it (interface, layout, trigger
// and spectrum restart, Apply_Settings).
void Load_Settings_File(TMFrm& form, const std::string& path);

// "Save Settings..." and "Open Settings..." of the File menu.
void Menu_Save_Settings_AsClick(TMFrm& form);
void Menu_Open_SettingsClick(TMFrm& form);
// Connects the two menu items to their handlers.
void Attach_Settings_File_Handlers(TMFrm& form);
