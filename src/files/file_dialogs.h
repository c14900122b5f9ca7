// What the data-file, export and recorder commands share: their texts in the two languages,
// their boxes, and the save dialog's set-up.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_services.h"

// The English or the Russian text, by the current language.
std::string Lang_Text(const char* english, const char* russian);

// An OK box with the stop icon, or the exclamation icon.
void Stop_Box(const std::string& caption, const std::string& text);
void Warning_Box(const std::string& caption, const std::string& text);

// path + "\r\nCan't open file for writing." and, when known, the system's reason on a line of
// its own.
std::string Cant_Write_Text(const std::string& path, const std::string& reason = {});
// path + "\r\nThe file already exists. Replace existing file?"
std::string Replace_Question(const std::string& path);
// True when `path` may be written: no file is there, or the user answered Yes to the
// replace question (exclamation icon) under `caption`.
bool May_Replace(const std::string& caption, const std::string& path);
// The same for files saved together: one question names every one of `paths` that is there
// ("The files already exist. Replace them?" when more than one is); true when none is there or
// the answer was Yes.
bool May_Replace_All(const std::string& caption, const std::vector<std::string>& paths);

// The path with its extension (after the last dot of the file name) replaced by `ext` (with its
// dot), or `ext` appended when the name has none.
std::string With_Extension(const std::string& path, const char* ext);
// The file name without its folder.
std::string File_Name_Of(const std::string& path);

// The name a save dialog proposes: the shown data file's name with `ext` while File_View is set,
// else what is on show ("scope", "spectrum", "network", "antenna") with the date and time
// ("scope_2026-12-15_204512.png"). `ext` has its dot.
std::string Proposed_Name(const char* ext);
// The main window's save dialog for an export: initial folder the folder of Last_Dir; proposed
// name by Proposed_Name; the platform's overwrite prompt on. `ext` has its dot.
ui::File_Dialog Export_Dialog(const std::string& title, const char* ext, const std::string& filter);
// Runs a save dialog; on OK sets Last_Dir to the chosen file's folder and returns true.
bool Run_Save_Dialog(ui::File_Dialog& dialog);
// The main window's open dialog: initial folder the folder of Last_Dir, no proposed name. On OK
// sets Last_Dir to the chosen file's folder and returns true with the file in `path`. `ext` has
// no dot.
bool Run_Open_Dialog(const std::string& title, const char* ext, const std::string& filter,
                     std::string& path);
