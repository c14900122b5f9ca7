// The remote control as the command line asks for it: "--remote" (on, at the port of the program
// INI), "--remote=PORT" (on at that port; 0: one the system picks) and "--remote-address=ADDR"
// (on, listening on that numeric IPv4 or IPv6 address instead of the loopback addresses). Pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Remote_Options {
  bool on = false;
  std::optional<int> port;
  std::optional<std::string> address;
};

// Takes the remote control's options out of `args` (the arguments after the program's name),
// leaving the others in their order; "--" ends the options (it is kept, with what follows).
// False with the reason when one is malformed: a port that is no number 0..65535, an address
// that is no numeric IP address, an option given twice.
bool Take_Remote_Options(std::vector<std::string>& args, Remote_Options& options, std::string& error);
