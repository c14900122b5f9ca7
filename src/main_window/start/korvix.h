// Program entry, the part without Qt: every form created once in its order, and the two
// receivers of files from outside (a second instance's hand-over, a drop on the signal panel).
#pragma once

#include <string>
#include <vector>

#include "platform/ctl/controls.h"
#include "platform/single_instance.h"

// Creates the main window and then every dialog, each once for the life of the program.
void Create_All_Forms();
// Destroys them in reverse order (at the very end, after the worker has stopped).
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
