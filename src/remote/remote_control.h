// Remote control of the program in SCPI over TCP: a second user interface beside the window.
// Off until Options > Remote Control, the command line (remote_options.h) or the program INI
// (Remote_Control) turns it on; it then listens on 127.0.0.1 and ::1 (or only on the address the
// command line names) at Remote_Port, talks to one client at a time and shows its address in the
// window's title. Everything runs on the GUI thread, served by the installed Io_Loop.
#pragma once

#include <string>

#include "remote/remote_options.h"

class Io_Loop;
class TMFrm;

// What the command line asked for; taken at the end of start-up and by the menu item.
void Set_Remote_Command_Line(const Remote_Options& options);

// Connects Options > Remote Control to its handler: on when off, off when on. Turned on, a port
// that cannot be had is reported in a box and the item stays unchecked. The choice is kept for
// the next start (Remote_Control); one made on the command line is not.
void Attach_Remote_Menu(TMFrm& form);
// The end of start-up: on when the command line or the program INI asks for it.
void Start_Remote_Control_At_Start(TMFrm& form);
// Off (the window closes, or the menu): listens no more, the client's connection closed.
void Stop_Remote_Control(TMFrm& form);

// The address and port listened on ("127.0.0.1:5025"), "" while off.
std::string Remote_Control_Address();
int Remote_Control_Port();

// The redraw's hook (acquisition's Gui_Update_Hooks::frame_shown): the remote control's look
// at the frame now on show; a query waiting for it goes on from the event loop.
void Remote_Redrawn();

// For tests: the loop the server runs on (the installed one when none is given), and the server
// let go of as at the program's start.
void Use_Remote_Io_Loop(Io_Loop* loop);
void Forget_Remote_Control();
