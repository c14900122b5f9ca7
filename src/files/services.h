// What the files subsystem offers the others: loading and saving the settings, opening a data
// file or a generator program handed to the program, the File menu's settings items, and the
// folder part of a path. The recorder's staging, which frame processing fills, is acquisition's
// (acquisition/recorder_staging.h); everything else here is the subsystem's own.
#pragma once

#include <cstdint>
#include <string>

class TMFrm;

// Reads the program INI (is_ini) or a settings file into the settings globals and the main
// window's controls; true when the file carries the marker of its kind. A settings file without
// its marker is refused with a message and nothing is read; a program INI without it is read
// all the same. A program INI that cannot be read (too large, not a file) is taken as absent and
// set aside whole under another name ("<name>.refused", "-2", ...), so that the settings are
// saved anew; one message names the file, the reason and the new name. When it cannot be set
// aside it stays as it is, the message says so, and the program INI is not saved.
bool Load_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// Writes all settings to the file as one INI text; a failure is reported in a message box and
// the old file is left as it was.
void Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini);
// Loads a .kvs settings file and brings the whole system onto it (interface, layout, trigger
// and spectrum restart, Apply_Settings).
void Load_Settings_File(TMFrm& form, const std::string& path);
// The defaults: Keep_Default_Settings takes the settings a settings file holds as they are when
// the main window's constructor has given them their defaults (before the program INI is read;
// once: every main window starts from the same defaults);
// Load_Default_Settings brings the whole system back onto them as loading a settings file does.
// What no settings file holds (calibrations, the model, the language, colours, window places,
// whether acquisition or the generator runs) is left as it is.
void Keep_Default_Settings(TMFrm& form);
void Load_Default_Settings(TMFrm& form);
// Connects "Save Settings..." and "Open Settings..." of the File menu to their handlers.
void Attach_Settings_File_Handlers(TMFrm& form);

// Reads a data file into the frame record, traces and analyser arrays, then its settings file.
// False when the data file was refused (its box said why): then nothing changed.
bool Load_Data_File(TMFrm& form, const std::string& path);
// File > Save... without its dialog and its questions: what is on show as a data file at
// `path` with its settings file beside it, both replaced when they exist. False with the reason
// when one of them could not be written (the reason says when the data file was).
bool Save_Data_File_To(TMFrm& form, const std::string& path, std::string& reason);

// The settings file beside the data file `path`: its name with the extension ".kvs".
std::string Settings_File_Of(const std::string& path);

// Connects File > Save... and Open..., File > Export (Image, Text, CSV, Session (sigrok), VCD,
// Touchstone; export_entry.h) and its six Row Binary items to their handlers.
void Attach_Data_File_Handlers(TMFrm& form);
void Attach_Export_Handlers(TMFrm& form);
void Attach_Raw_Export_Handlers(TMFrm& form);

// Assembles the generator program at `path` (a full path). A good program is applied:
// generator step time, amplitude and DC level from its directives, ComboBox_AWG refilled with
// its labels, the AWG mode on, AWG_File set and the upload requested. A bad one changes nothing
// that runs: its error (line and statement) goes to a box, or with `quiet` (or #NOMSG) to the
// generator panel (Awg_Message). Either way "kvg.lst" is rewritten beside the program. A file
// that cannot be read is reported in a box, also when quiet is 1; quiet 2 shows no box at all.
// True when the program was good and applied; `report` (when given) receives the summary, the
// error or why the file could not be read.
bool Load_Awg_File(TMFrm& form, const std::string& path, int quiet, std::string* report = nullptr);
// "Open AWG File...": the open dialog, then Load_Awg_File, with the window busy. The generator
// panel's double-clicks in AWG mode call it too.
void Menu_Open_Gen_FormClick(TMFrm& form);
// Connects "Open AWG File..." of the File menu to its handler.
void Attach_Awg_File_Handlers(TMFrm& form);
// What the last program applied gave as its defaults: the step-time divider from #BAUD or
// #CLOCK, and #AMP; -1 when it gave none. The generator panel offers to restore them.
extern int32_t Awg_Default_Clock, Awg_Default_Ampl;

// The folder part of a path with its trailing separator; "" for a bare file name.
std::string Folder_Of(const std::string& path);
