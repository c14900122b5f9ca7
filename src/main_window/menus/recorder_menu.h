// File > Binary Recorder (A1)...: opens the recorder while acquisition runs in roll mode on A1
// with the analysers off and the instrument answering.
#pragma once

class TMFrm;

void Menu_RecorderClick(TMFrm& form);
void Attach_Recorder_Menu(TMFrm& form);
