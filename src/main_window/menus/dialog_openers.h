// The openers of the settings dialogs, the About box and the help file. The dialogs change
// their settings live, so an opener keeps what its dialog may touch (Saved_Values), shows it
// modally and centred with the window busy, and on Cancel puts the values back and tells the
// instrument again only when something differed. The openers of the generator dialog, the
// recorder and the calibration and tool windows use the same frame in their own units.
#pragma once

#include <string>

class TMFrm;

void Menu_TriggerClick(TMFrm& form);         // Options > Trigger... (Ctrl+T), the Trigger button
void Menu_ASetClick(TMFrm& form);            // Options > Advanced Settings... (Ctrl+X)
void Menu_ColorsClick(TMFrm& form);          // Options > Colors... (Ctrl+J)
void Menu_SerialDecodersClick(TMFrm& form);  // Tools > Serial Decoders... (F2)
void Menu_FFTSetClick(TMFrm& form);          // Tools > FFT Settings... (Ctrl+F4)
void Menu_AboutClick(TMFrm& form);           // Help > About...
void Menu_Help_ContentsClick(TMFrm& form);   // Help > Contents (F1)

// The manual's file name for the interface in use: the program's name for the oscilloscopes,
// "Vynard" and "Vynard_Mini" for the analysers, with ".pdf" (English) or "_ru.pdf" (Russian).
std::string Help_Manual_Name(bool russian);

// The manual Help > Contents opens: the Russian one when the program speaks Russian and it
// exists, else the English one; each looked for beside the program, then in the installed
// data folder. When none exists, the English one's path where an install puts it (beside the
// program when there is no installed data folder), for the message that it was not found.
std::string Help_File_Name();

// Connects the menu items and the Trigger button to the openers above.
void Attach_Dialog_Openers(TMFrm& form);
