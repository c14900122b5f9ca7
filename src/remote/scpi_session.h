// One client's conversation in SCPI: the bytes it sends are cut into lines (LF, or CR LF), each
// line's commands are looked up in a command table and run in order, a query's answers go back
// as one response line, and what goes wrong lands in the error queue, which SYSTem:ERRor? reads.
// Pure: no program state, no Qt; the command table brings what it acts on.
//
// Bounded whatever the client sends: a line longer than Max_Line is dropped up to its end with
// error -223; no further line is begun while the output waits beyond Output_Limit or a command
// waits (an *OPC?), and the session then asks for no input. A command that must wait (it
// returns a wait) holds the rest of its line and the lines after it until its wait is over, or
// until the wait limit has passed (then it gives its expired reply). A line the input ends
// before its terminator is never run: it may be a command cut short.
//
// The IEEE 488.2 status model: the standard event status register (ESR: its bits set by the
// errors of each class and by *OPC) and its enable, the status byte (STB: error queue, the
// questionable and operation summaries, the event summary, the request summary) and its
// enable, and SCPI's STATus:OPERation and STATus:QUEStionable registers (condition, event,
// enable), whose conditions the command table's source reports.
//
// Built in (they act on the session itself): *CLS, *ESR?, *ESE, *ESE?, *STB?, *SRE, *SRE?,
// SYSTem:ERRor[:NEXT]?, SYSTem:ERRor:COUNt?, SYSTem:VERSion?, SYSTem:HELP:HEADers? (every header
// of the table and these, one a line, as a block), STATus:PRESet and the STATus registers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "remote/scpi_parser.h"

// What a command gives back: an error, a query's answer (text or block, without terminator),
// or a wait, polled until it gives the reply (or, past the session's wait limit, `expired`'s;
// without one, -200 and no answer). `operation_complete` sets the OPC bit of the event status
// register (*OPC).
struct Scpi_Reply {
  Scpi_Error error;
  std::optional<std::string> answer;
  std::function<std::optional<Scpi_Reply>()> wait;
  std::function<Scpi_Reply()> expired;
  bool operation_complete = false;

  static Scpi_Reply Done() { return {}; }
  static Scpi_Reply Answer(std::string text) { return {{}, std::move(text), {}, {}}; }
  static Scpi_Reply Fail(int code, std::string detail = {}) { return {{code, std::move(detail)}, {}, {}, {}}; }
  static Scpi_Reply Wait(std::function<std::optional<Scpi_Reply>()> poll, std::function<Scpi_Reply()> expired = {}) {
    return {{}, {}, std::move(poll), std::move(expired)};
  }
};

// The bits of the standard event status register, the status byte, and the SCPI registers.
enum Scpi_Status_Bit : unsigned {
  Esr_Operation_Complete = 1u << 0,
  Esr_Query_Error = 1u << 2,
  Esr_Device_Error = 1u << 3,
  Esr_Execution_Error = 1u << 4,
  Esr_Command_Error = 1u << 5,
  Stb_Error_Queue = 1u << 2,
  Stb_Questionable = 1u << 3,
  Stb_Message_Available = 1u << 4,
  Stb_Event_Status = 1u << 5,
  Stb_Request = 1u << 6,
  Stb_Operation = 1u << 7,
  Oper_Sweeping = 1u << 3,
  Oper_Measuring = 1u << 4,
  Oper_Waiting_For_Trigger = 1u << 5,
  Ques_Voltage = 1u << 0,      // an input overdriven
  Ques_Calibration = 1u << 8,  // a calibration missing
};

// The conditions of STATus:OPERation and STATus:QUEStionable now.
struct Scpi_Conditions {
  uint16_t operation = 0, questionable = 0;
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

  Scpi_Session(std::span<const Scpi_Command> commands, Scpi_Output& out,
               std::function<Scpi_Conditions()> conditions = {});

  // Back to the start of a conversation: nothing buffered, no wait, an empty error queue, the
  // status registers and their enables cleared.
  void Reset();
  // How long a command may wait before its wait is given up (default: a minute).
  void Set_Wait_Limit(std::chrono::milliseconds limit) { wait_limit_ = limit; }
  // Bytes from the client; complete lines run at once (as far as nothing holds them).
  void Receive(std::string_view bytes);
  // The client sends nothing more: a last line without its terminator is thrown away.
  void End_Of_Input();
  // Latches the conditions of the STATus registers into their events (a frame shown).
  void Sample_Conditions();
  // Goes on where it was held: the output was taken, or a wait may be over.
  void Resume();

  // Nothing holds the session: it takes input (and has nothing complete left to run).
  bool Wants_Input() const;
  // A line begun and not finished (or an overlong one being dropped).
  bool Mid_Message() const;
  bool Waiting() const { return static_cast<bool>(wait_); }

  void Push_Error(int code, std::string detail = {});
  const std::deque<Scpi_Error>& Errors() const { return errors_; }
  unsigned Status_Byte() const;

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
  Scpi_Reply Run_Built_In(int kind, const std::vector<Scpi_Param>& params);
  void Give_Up_Wait();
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
  std::function<Scpi_Reply()> wait_expired_;
  std::chrono::steady_clock::time_point wait_since_;
  std::chrono::milliseconds wait_limit_{60000};
  bool running_ = false;
  std::deque<Scpi_Error> errors_;

  // The status registers.
  struct Register {
    unsigned event = 0, enable = 0, condition = 0;
  };
  std::function<Scpi_Conditions()> conditions_;
  unsigned esr_ = 0, ese_ = 0, sre_ = 0;
  Register operation_, questionable_;
};
