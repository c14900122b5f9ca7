// SIGTERM, SIGINT and SIGHUP (the terminal the program was started from closed) close the program
// the way the window's close box does. Their handlers only
// write a byte to a pipe (all a handler may safely do); the GUI thread watches the read end and
// runs the main window's close when it becomes readable.
#pragma once

// Creates the pipe and installs the handlers of SIGTERM, SIGINT and SIGHUP. A SIGINT or SIGHUP that
// the program was started with ignored (nohup, a background job of a script) stays ignored.
// Installing twice keeps the first pipe. False when the pipe or a handler could not be set up.
bool Install_Close_Signal_Handlers();

// The pipe's read end (non-blocking), or -1 before a successful install.
int Close_Signal_Fd();

// Reads everything waiting in the pipe; true when at least one signal had arrived.
bool Drain_Close_Signals();
