// From the main window's controls to the settings globals and the device register image.
#pragma once

class TMFrm;

// One pass over every control; no result, no failure.
void Controls_To_Settings(TMFrm& form);
