// Program entry, the part without Qt: every form created once in its order, and the two
// receivers of files from outside (a second instance's hand-over, a drop on the signal panel).
#pragma once

#include <string>
#include <vector>

#include "platform/ctl/controls.h"
#include "platform/single_instance.h"

// The hooks by which the lower layers reach the upper ones, installed once at start: the
// redraw's painters and recorder write, the interface rebuild, the decoder listing, and the
// tools' per-frame hooks. The worker is not running yet.
void Connect_Subsystems();
// Connects the subsystems, then creates the main window and every dialog, each once for the
// life of the program.
void Create_All_Forms();
// Leaves the tools' per-frame hooks, then destroys the forms in reverse order (at the very end,
// after the worker has stopped).
void Destroy_All_Forms();
// Every form, in the order of creation (empty before Create_All_Forms).
std::vector<ctl::Form*> All_Forms();

// A second instance handed over its argument count and last argument (its own path when it
// had none). Not taken when the window is busy (a file is dropped; without an argument the
// window is still raised); taken, the work raises the window and opens the file, with the window
// busy from this decision until the work ends.
Hand_Over_Decision Receive_Handover(int argc, const std::string& path);
// A file was dropped on the signal panel (only the first of a drop counts).
void Receive_Drop(const std::string& path);
