// Whole-file reading and saving that never loses the old file.
//
// A save writes a temporary file in the target's folder, flushes it to disk, gives it the old
// file's mode (a new file gets 0666 less the umask) and renames it over the target; a symbolic
// link is followed, so the file it points to is replaced and the link stays. A save that fails
// at any step removes its temporary file and leaves the target as it was. A save that is killed
// before its rename leaves its temporary behind; the next successful save of the same target
// removes such leftovers (and nothing else).
//
// Reasons for failures are texts in the program's language: the system's text of the error, or
// what the path is when it is not a file (a folder, a pipe, a device, a loop of links).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Replaces the file at `path` by `data`. False when it could not; `error` (when given) then
// receives the system's reason.
bool Safe_Write_File(const std::string& path, std::string_view data, std::string* error = nullptr);

enum class Read_Status {
  Ok,         // `out` holds the whole file
  Absent,     // no file of that name
  Failed,     // the file exists but could not be read (`error` says why)
  Too_Large,  // the file is longer than the limit; nothing was read
};

// Reads a whole file of at most `limit` bytes into `out` (emptied first).
Read_Status Read_Whole_File(const std::string& path, std::string& out, size_t limit,
                            std::string* error = nullptr);

// True when the two paths name one file: both exist and are the same file (one device and
// inode, through any links, hard or symbolic), or neither exists and both lead to the same
// place.
bool Same_File(const std::string& a, const std::string& b);

// The name of a save's temporary file for the target file name `name` (without folder) is this
// prefix followed by six letters or digits; the file lies in the target's folder.
std::string Temporary_Prefix(const std::string& name);
// Removes the temporaries of `name` in the open folder `dir` that a save left behind: plain files
// of this user, older than a second, that no save holds. Returns how many it removed.
int Remove_Stale_Temporaries(int dir, const std::string& name);
// The text of a system error (errno) for a file, in the program's language where ours.
std::string File_Error_Text(int err);
// What a loader's box says when a read gave no file (`status` Absent or Failed, with the
// `reason` Read_Whole_File gave): the path, then on its own line "File not found." or
// "Can't read file: " and the reason, in the program's language.
std::string Read_Failure_Text(const std::string& path, Read_Status status, const std::string& reason);
