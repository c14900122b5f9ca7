// RUN, SINGLE and the generator's ON: starting and stopping acquisition and the generator,
// with a probe of the link first; the generator program's RUN; and File > Exit.
#pragma once

class TMFrm;

// The three link-checking buttons. A press (the button now down) probes the link, re-opens it
// when it does not answer and arms the one-time checks; a release only applies.
void SpeedButton_RunClick(TMFrm& form);
void SpeedButton_SnglClick(TMFrm& form);
void SpeedButton_GenOnClick(TMFrm& form);
// Starts the uploaded generator program; does nothing while none is uploaded.
void SpeedButton_AWG_RunClick(TMFrm& form);
// Closes the main window through its normal close path (reset pulse, INI save).
void Menu_ExitClick(TMFrm& form);

void Attach_Run_Button_Handlers(TMFrm& form);
