// What a program that uses the emulated USB bus needs of its process.
#pragma once

namespace chip {

// Runs this program again, from the start, with umockdev's preload library loaded (after a
// sanitizer runtime, which must come first), unless it is loaded already. Call it first thing
// in main(): the preload must be there before libusb is.
void Run_Under_Preload(int argc, char** argv);
bool Preload_Loaded();

// While it lives, the calling thread (and threads it starts) open files as a user without
// root's file privileges would: a device node with no access rights is refused, as it is to a
// user who lacks the udev rule. Nothing changes for a process that is not root.
class No_File_Privileges {
 public:
  No_File_Privileges();
  ~No_File_Privileges();
  No_File_Privileges(const No_File_Privileges&) = delete;
  No_File_Privileges& operator=(const No_File_Privileges&) = delete;

 private:
  unsigned saved_[2] = {};
  bool dropped_ = false;
};

}  // namespace chip
