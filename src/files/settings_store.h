// The settings store: the program INI and .kvs settings files.
#pragma once

#include <string>

class TMFrm;

// Reads the program INI (is_ini) or a settings file into the settings globals and the main
// window's controls; true when the file's marker key was found.
bool Load_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// Writes all settings to the file as one INI text.
void Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// Loads a .kvs settings file and applies it.
void Load_Settings_File(TMFrm& form, const std::string& path);
// Connects "Save Settings..." and "Open Settings..." of the File menu.
void Attach_Settings_File_Handlers(TMFrm& form);
