// RUN, SINGLE and the generator's ON: starting and stopping acquisition and the generator,
// with a probe of the link first.
#pragma once

class TMFrm;

void Attach_Run_Button_Handlers(TMFrm& form);
