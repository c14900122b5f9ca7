// One client's conversation in SCPI: the bytes it sends are cut into lines (LF, or CR LF), each
// line's commands are looked up in a command table and run in order, a query's answers go back
// as one response line, and what goes wrong lands in the error queue, which SYSTem:ERRor? reads.
// Pure: no program state, no Qt; the command table brings what it acts on.
//
// Bounded whatever the client sends: a line longer than Max_Line is dropped up to its end with
// error -223; no further line is begun while the output waits beyond Output_Limit or a command
// waits (an *OPC?), and the session then asks for no input. A command that must wait (it
// returns a wait) holds the rest of its line and the lines after it until its wait is over.
//
// Built in (they act on the session itself): *CLS, SYSTem:ERRor[:NEXT]?, SYSTem:ERRor:COUNt? and
// SYSTem:HELP:HEADers? (every header of the table and these, one a line, as a block).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "remote/scpi_parser.h"

// What a command gives back: an error, a query's answer (text or block, without terminator),
// or a wait, polled until it gives the reply.
struct Scpi_Reply {
  Scpi_Error error;
  std::optional<std::string> answer;
  std::function<std::optional<Scpi_Reply>()> wait;

  static Scpi_Reply Done() { return {}; }
  static Scpi_Reply Answer(std::string text) { return {{}, std::move(text), {}}; }
  static Scpi_Reply Fail(int code, std::string detail = {}) { return {{code, std::move(detail)}, {}, {}}; }
  static Scpi_Reply Wait(std::function<std::optional<Scpi_Reply>()> poll) { return {{}, {}, std::move(poll)}; }
};

// A command as the session hands it to its handler.
struct Scpi_Call {
  const std::vector<int>& suffixes;  // of the pattern's "#" nodes, in order
  const std::vector<Scpi_Param>& params;
};

struct Scpi_Command {
  const char* pattern;                        // see Compile_Pattern
  Scpi_Reply (*set)(const Scpi_Call&);        // the setting form; nullptr: none
  Scpi_Reply (*query)(const Scpi_Call&);      // the query form; nullptr: none
};

// Where the session's answers go.
class Scpi_Output {
 public:
  virtual ~Scpi_Output() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual size_t Pending() const = 0;  // written and not yet taken by the client
};

class Scpi_Session {
 public:
  static constexpr size_t Max_Line = 65536;
  static constexpr size_t Error_Queue_Size = 16;
  static constexpr size_t Output_Limit = size_t{1} << 20;
  static constexpr size_t Max_Error_Detail = 120;

  Scpi_Session(std::span<const Scpi_Command> commands, Scpi_Output& out);

  // Back to the start of a conversation: nothing buffered, no wait, an empty error queue.
  void Reset();
  // Bytes from the client; complete lines run at once (as far as nothing holds them).
  void Receive(std::string_view bytes);
  // The client sends nothing more: a last line without its terminator runs too.
  void End_Of_Input();
  // Goes on where it was held: the output was taken, or a wait may be over.
  void Resume();

  // Nothing holds the session: it takes input (and has nothing complete left to run).
  bool Wants_Input() const;
  // A line begun and not finished (or an overlong one being dropped).
  bool Mid_Message() const;
  bool Waiting() const { return static_cast<bool>(wait_); }

  void Push_Error(int code, std::string detail = {});
  const std::deque<Scpi_Error>& Errors() const { return errors_; }

 private:
  struct Line {
    std::vector<Scpi_Unit> units;
    size_t next = 0;
    bool answered = false;  // the line's response is begun
  };
  void Run();
  bool Held() const;
  bool Take_Line(std::string& line);
  void Start_Line(std::string_view text);
  // Runs units of the current line; false when a wait holds it.
  bool Run_Units();
  // One unit; false when the rest of the line is dropped (a command error).
  bool Run_Unit(const Scpi_Unit& unit);
  void Take_Reply(Scpi_Reply reply);
  void Finish_Line();
  std::optional<Scpi_Reply> Built_In(const Scpi_Header& header, const std::vector<Scpi_Node>& nodes,
                                     const std::vector<Scpi_Param>& params);
  std::string Headers_Text() const;
  std::string Next_Error();

  struct Compiled {
    Scpi_Pattern pattern;
    const Scpi_Command* command;
  };
  std::vector<Compiled> commands_;
  Scpi_Output& out_;

  std::string in_;
  size_t in_pos_ = 0;   // the first byte not yet taken into a line
  size_t scanned_ = 0;  // bytes from in_pos_ on known to hold no terminator
  bool dropping_ = false;  // inside an overlong line, dropped up to its end
  bool eof_ = false;
  std::optional<Line> line_;
  std::vector<Scpi_Node> path_;  // the header path that relative headers start from
  std::function<std::optional<Scpi_Reply>()> wait_;
  bool running_ = false;
  std::deque<Scpi_Error> errors_;
};
