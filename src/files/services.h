// What the files subsystem offers the others: loading and saving the settings, opening a data
// file or a generator program handed to the program, and the File menu's settings items. The
// recorder's staging, which frame processing fills, is in recorder.h; everything else here is
// the subsystem's own.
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
// Loads a .kvs settings file and brings the whole system onto it (interface, layout, trigger
// and spectrum restart, Apply_Settings).
void Load_Settings_File(TMFrm& form, const std::string& path);
// Connects "Save Settings..." and "Open Settings..." of the File menu to their handlers.
void Attach_Settings_File_Handlers(TMFrm& form);

// Reads a data file into the frame record, traces and analyser arrays, then its settings file.
void Load_Data_File(TMFrm& form, const std::string& path);

// Connects File > Save... and Open..., File > Export (Image, Text, CSV) and its six Row Binary
// items to their handlers.
void Attach_Data_File_Handlers(TMFrm& form);
void Attach_Export_Handlers(TMFrm& form);
void Attach_Raw_Export_Handlers(TMFrm& form);

// Assembles a generator program; with quiet set, errors go to Awg_Message instead of boxes.
void Load_Awg_File(TMFrm& form, const std::string& path, int quiet);
