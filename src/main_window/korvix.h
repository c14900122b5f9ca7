// Program entry, the part without Qt: every form created once in its order, and the two
// receivers of files from outside (a second instance's hand-over, a drop on the signal panel).
#pragma once

#include <string>

// Creates the main window and then every dialog, each once for the life of the program.
void Create_All_Forms();
// Destroys them in reverse order (at the very end, after the worker has stopped).
void Destroy_All_Forms();

// A second instance handed over its argument count and last argument (its own path when it
// had none): raise the window when idle or without argument, drop the file when busy.
void Receive_Handover(int argc, const std::string& path);
// A file was dropped on the signal panel (only the first of a drop counts).
void Receive_Drop(const std::string& path);
