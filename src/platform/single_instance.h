// One running instance per program file name, and the hand-over of a second start's file to it.
//
// The lock is an flock on "<name>.lock" in the runtime folder, where <name> is the program's file
// name without folder and extension followed by "_Mutex_951413_04"; so two copies of the program
// under different file names run side by side. The process that holds the lock listens on the
// local socket "<name>.sock" beside it. Only the lock holder removes or creates that socket: a
// socket left by a crashed instance is replaced by the next instance that gets the lock.
//
// A second start connects, sends one message (its argument count and one path text) and waits,
// for a bounded time, for the running instance's answer: taken, or dropped because its window is
// busy. The running instance serves the socket from its GUI thread: Receive accepts what is
// pending, reads each message within a short bound (a peer that stalls is dropped, so the GUI
// never hangs on it), refuses anything malformed or oversized without calling the handler, and
// answers as soon as the handler has decided, before the work on the file runs: a box that the
// work shows never makes the sender wait, give up or report a wrong result.
//
// The runtime folder is $XDG_RUNTIME_DIR when it is an absolute folder owned by this user and
// closed to others; else a folder "korvix-<uid>" under /tmp, created with mode 0700 and used only
// when it is a real folder (not a link) owned by this user and closed to others. That folder is
// the same for every session of the user, so there the lock and the socket also carry the
// display ("<name>@<display>.lock"): a start on another display runs a window of its own there
// instead of handing its file to a window the user may not see.
//
// The lock holder writes its display into the lock file; a second start reads it back, to say
// where its file went.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// The longest path text a hand-over carries (a Linux path, PATH_MAX bytes).
constexpr size_t Max_Hand_Over_Text = 4096;
// How long a second start waits for the running instance unless told otherwise.
constexpr int Default_Hand_Over_Timeout_Ms = 5000;
// How long Receive waits for the rest of one message before it drops that connection.
constexpr int Receive_Message_Timeout_Ms = 250;

enum class Instance_Role {
  First,   // this process runs the program (it holds the lock, or no lock could be had at all)
  Second,  // another process with the same program name runs: hand over and exit
};

enum class Hand_Over_Result {
  Delivered,    // the running instance took the message (its work on it runs after the answer)
  Busy,         // the running instance is busy (a dialog, a file operation, a recovery): dropped
  Refused,      // the running instance closed the connection without an answer
  No_Answer,    // the message went out but no acknowledgement came in time
  Not_Reached,  // no listening instance could be connected to in time
  Too_Long,     // the text is longer than Max_Hand_Over_Text; nothing was sent
  Failed,       // not a second instance, a text with a zero byte, an unusable socket (Error())
};
const char* Hand_Over_Result_Name(Hand_Over_Result r);

// What a start hands over: the number of its command-line arguments (the program itself not
// counted) and the last argument; with no argument, the program's own path (argv[0]).
struct Hand_Over_Message {
  int arg_count = 0;
  std::string text;
};
// Builds the message from main's argc/argv. A relative path is made absolute against this
// process's working folder, since the running instance works in a folder of its own.
Hand_Over_Message Command_Line_Hand_Over(int argc, const char* const argv[]);

// "<file name without folder and extension>_Mutex_951413_04". A leading dot does not start an
// extension (".korvix" keeps its name).
std::string Instance_Name(const std::string& program_path);

// The display a window of this process shows on: $DISPLAY without its screen number (":0.0" is
// ":0"), else $WAYLAND_DISPLAY, else "" (none named). Either may be null.
std::string Display_Name(const char* x_display, const char* wayland_display);

// What a second start says once the running instance took its message: which file went to the
// window on which display.
std::string Hand_Over_Report(const Hand_Over_Message& message, const std::string& display);

// The runtime folder for `uid` (rules above); `xdg_runtime_dir` may be null. Returns "" and sets
// `error` when no usable folder exists.
std::string Runtime_Folder(const char* xdg_runtime_dir, const std::string& tmp_base, uid_t uid,
                           std::string& error);

// Wire form of one message: "KVH\1", argument count and text length as 32-bit little-endian
// numbers, then the text (no terminating zero). The answer is one byte: Reply_Taken or
// Reply_Busy.
std::string Encode_Hand_Over(int arg_count, const std::string& text);
constexpr char Reply_Taken = '\6';
constexpr char Reply_Busy = '\25';

// What the running instance makes of a message. Taken: the sender is told so at once, then
// `work` (when set) runs. Not taken: the window is busy and the message is dropped; the sender
// is told that too.
struct Hand_Over_Decision {
  bool taken = false;
  std::function<void()> work;
};

class Single_Instance {
 public:
  using Handler = std::function<Hand_Over_Decision(int arg_count, const std::string& path)>;

  // `tmp_base` is where the private fallback folder is made when $XDG_RUNTIME_DIR is not usable.
  explicit Single_Instance(std::string tmp_base = "/tmp");
  ~Single_Instance();  // removes the socket (still under the lock), then releases the lock
  Single_Instance(const Single_Instance&) = delete;
  Single_Instance& operator=(const Single_Instance&) = delete;

  // Takes the lock for the program's name; call once. Second when another process holds it.
  // When no lock can be had (no runtime folder, a system error) the process runs alone as First
  // and Error() says why; when the lock is ours but the socket cannot be made, Listen_Fd() is -1.
  Instance_Role Acquire(const std::string& program_path);

  // First instance: the listening socket (non-blocking), or -1. Readable = a start is waiting.
  int Listen_Fd() const { return listen_fd_; }
  // First instance: accepts the pending connections (at most a few per call), asks `handler`
  // about each well-formed message, answers the sender and closes the connection, then runs the
  // decision's work. Returns the messages answered. May be re-entered from inside the work (a
  // modal dialog that serves events).
  int Receive(const Handler& handler);

  // Second instance: delivers one message and waits at most `timeout_ms` in all.
  Hand_Over_Result Hand_Over(int arg_count, const std::string& text, int timeout_ms);

  const std::string& Error() const { return error_; }
  // Second instance: the display of the running instance's window (from the lock file); "" when
  // it named none.
  const std::string& Holder_Display() const { return holder_display_; }
  const std::string& Lock_Path() const { return lock_path_; }
  const std::string& Socket_Path() const { return socket_path_; }

 private:
  void Listen();
  void Write_Display() const;
  void Read_Holder_Display(int fd);

  std::string tmp_base_;
  std::string lock_path_, socket_path_, error_, display_, holder_display_;
  Instance_Role role_ = Instance_Role::First;
  bool acquired_ = false;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};
