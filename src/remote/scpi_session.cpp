#include "remote/scpi_session.h"

#include <cmath>
#include <cstring>

namespace {

// The session's own commands, matched before the table's. Those with a `limit` take one number
// from 0 to it (an enable register), the others none.
enum class Built_In_Kind {
  Cls, Esr, Ese, Ese_Query, Stb, Sre, Sre_Query, Error_Next, Error_Count, Version, Help_Headers,
  Status_Preset, Oper_Event, Oper_Condition, Oper_Enable, Oper_Enable_Query,
  Ques_Event, Ques_Condition, Ques_Enable, Ques_Enable_Query
};
struct Built_In_Def {
  Built_In_Kind kind;
  const char* pattern;
  bool query;
  unsigned limit = 0;
};
constexpr Built_In_Def Built_In_Defs[] = {
    {Built_In_Kind::Cls, "*CLS", false},
    {Built_In_Kind::Esr, "*ESR", true},
    {Built_In_Kind::Ese, "*ESE", false, 255},
    {Built_In_Kind::Ese_Query, "*ESE", true},
    {Built_In_Kind::Stb, "*STB", true},
    {Built_In_Kind::Sre, "*SRE", false, 255},
    {Built_In_Kind::Sre_Query, "*SRE", true},
    {Built_In_Kind::Error_Next, ":SYSTem:ERRor[:NEXT]", true},
    {Built_In_Kind::Error_Count, ":SYSTem:ERRor:COUNt", true},
    {Built_In_Kind::Version, ":SYSTem:VERSion", true},
    {Built_In_Kind::Help_Headers, ":SYSTem:HELP:HEADers", true},
    {Built_In_Kind::Status_Preset, ":STATus:PRESet", false},
    {Built_In_Kind::Oper_Event, ":STATus:OPERation[:EVENt]", true},
    {Built_In_Kind::Oper_Condition, ":STATus:OPERation:CONDition", true},
    {Built_In_Kind::Oper_Enable, ":STATus:OPERation:ENABle", false, 32767},
    {Built_In_Kind::Oper_Enable_Query, ":STATus:OPERation:ENABle", true},
    {Built_In_Kind::Ques_Event, ":STATus:QUEStionable[:EVENt]", true},
    {Built_In_Kind::Ques_Condition, ":STATus:QUEStionable:CONDition", true},
    {Built_In_Kind::Ques_Enable, ":STATus:QUEStionable:ENABle", false, 32767},
    {Built_In_Kind::Ques_Enable_Query, ":STATus:QUEStionable:ENABle", true},
};
const std::vector<Scpi_Pattern>& Built_In_Patterns() {
  static const std::vector<Scpi_Pattern> patterns = [] {
    std::vector<Scpi_Pattern> p;
    for (const Built_In_Def& d : Built_In_Defs) p.push_back(Compile_Pattern(d.pattern));
    return p;
  }();
  return patterns;
}

// The event status bit an error of `code` sets: its class's.
unsigned Esr_Bit_Of(int code) {
  if (code <= -100 && code > -200) return Esr_Command_Error;
  if (code <= -200 && code > -300) return Esr_Execution_Error;
  if (code <= -300 && code > -400) return Esr_Device_Error;
  if (code <= -400 && code > -500) return Esr_Query_Error;
  return 0;
}

// An enable register's value: a number from 0 to `limit`, MINimum, MAXimum or DEFault.
std::optional<unsigned> Register_Value(const Scpi_Param& p, unsigned limit, Scpi_Error& error) {
  if (Match_Choice(p, "MINimum") || Match_Choice(p, "DEFault")) return 0u;
  if (Match_Choice(p, "MAXimum")) return limit;
  const std::optional<double> v = Number_In(p, "", error);
  if (!v) return std::nullopt;
  const double r = std::round(*v);
  if (!(r >= 0 && r <= limit)) {
    error = {Scpi_Data_Out_Of_Range, "0 .. " + std::to_string(limit)};
    return std::nullopt;
  }
  return static_cast<unsigned>(r);
}

bool Is_Command_Error(int code) { return code <= -100 && code > -200; }

std::string Shortened(std::string detail) {
  if (detail.size() > Scpi_Session::Max_Error_Detail) {
    detail.resize(Scpi_Session::Max_Error_Detail);
    detail += "...";
  }
  // The text goes into a quoted string of one line: nothing that would end it early.
  for (char& c : detail) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '"') c = '?';
  }
  return detail;
}

}  // namespace

Scpi_Session::Scpi_Session(std::span<const Scpi_Command> commands, Scpi_Output& out,
                           std::function<Scpi_Conditions()> conditions)
    : out_(out), conditions_(std::move(conditions)) {
  for (const Scpi_Command& c : commands) commands_.push_back({Compile_Pattern(c.pattern), &c});
}

void Scpi_Session::Reset() {
  in_.clear();
  in_pos_ = scanned_ = 0;
  dropping_ = eof_ = false;
  line_.reset();
  path_.clear();
  wait_ = nullptr;
  wait_expired_ = nullptr;
  errors_.clear();
  esr_ = ese_ = sre_ = 0;
  operation_ = questionable_ = Register{};
}

void Scpi_Session::Sample_Conditions() {
  if (!conditions_) return;
  const Scpi_Conditions c = conditions_();
  operation_.event |= c.operation & ~operation_.condition;  // rising edges
  questionable_.event |= c.questionable & ~questionable_.condition;
  operation_.condition = c.operation;
  questionable_.condition = c.questionable;
}

unsigned Scpi_Session::Status_Byte() const {
  unsigned stb = 0;
  if (!errors_.empty()) stb |= Stb_Error_Queue;
  if (questionable_.event & questionable_.enable) stb |= Stb_Questionable;
  if (esr_ & ese_) stb |= Stb_Event_Status;
  if (operation_.event & operation_.enable) stb |= Stb_Operation;
  if (stb & sre_ & ~Stb_Request) stb |= Stb_Request;
  return stb;
}

void Scpi_Session::Receive(std::string_view bytes) {
  // Room for what is kept: the taken lines go before the new bytes come.
  if (in_pos_ > 0 && in_pos_ >= in_.size() / 2) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
  in_.append(bytes);
  Run();
}

void Scpi_Session::End_Of_Input() {
  eof_ = true;
  Run();
}

void Scpi_Session::Resume() { Run(); }

bool Scpi_Session::Held() const {
  return running_ || wait_ || out_.Pending() > Output_Limit;
}

bool Scpi_Session::Wants_Input() const {
  if (Held() || line_) return false;
  // Nothing complete is left over: Run takes every complete line it is not held from.
  return std::memchr(in_.data() + in_pos_ + scanned_, '\n', in_.size() - in_pos_ - scanned_) == nullptr;
}

bool Scpi_Session::Mid_Message() const { return dropping_ || in_.size() > in_pos_; }

void Scpi_Session::Push_Error(int code, std::string detail) {
  esr_ |= Esr_Bit_Of(code);
  if (errors_.size() >= Error_Queue_Size) {
    // A full queue keeps its first entries; its last says that some were lost.
    errors_.back() = {Scpi_Queue_Overflow, ""};
    return;
  }
  errors_.push_back({code, Shortened(std::move(detail))});
}

std::string Scpi_Session::Next_Error() {
  if (errors_.empty()) return "0," + Scpi_String(Scpi_Error_Text(0));
  const Scpi_Error e = errors_.front();
  errors_.pop_front();
  std::string text = Scpi_Error_Text(e.code);
  if (!e.detail.empty()) text += ";" + e.detail;
  return std::to_string(e.code) + "," + Scpi_String(text);
}

void Scpi_Session::Give_Up_Wait() {
  Scpi_Reply r = wait_expired_ ? wait_expired_() : Scpi_Reply::Fail(Scpi_Execution_Error);
  if (!r.error)
    r.error = {Scpi_Execution_Error, ""};
  if (r.error.detail.empty())
    r.error.detail = "not finished within " + std::to_string(wait_limit_.count() / 1000) + " s: given up";
  wait_ = nullptr;
  wait_expired_ = nullptr;
  Take_Reply(std::move(r));
}

void Scpi_Session::Run() {
  if (running_) return;  // a command's nested event loop: the outer call goes on
  running_ = true;
  for (;;) {
    if (wait_) {
      std::optional<Scpi_Reply> r = wait_();
      if (!r) {
        if (std::chrono::steady_clock::now() - wait_since_ < wait_limit_) break;
        Give_Up_Wait();
        continue;
      }
      wait_ = nullptr;
      wait_expired_ = nullptr;
      Take_Reply(std::move(*r));
      if (wait_) continue;
    }
    if (out_.Pending() > Output_Limit) break;
    if (line_) {
      if (Run_Units()) Finish_Line();
      continue;
    }
    std::string text;
    if (!Take_Line(text)) break;
    Start_Line(text);
  }
  running_ = false;
}

bool Scpi_Session::Take_Line(std::string& line) {
  for (;;) {
    const char* begin = in_.data() + in_pos_;
    const size_t size = in_.size() - in_pos_;
    const void* lf = std::memchr(begin + scanned_, '\n', size - scanned_);
    if (!lf) {
      scanned_ = size;
      if (dropping_) {  // the overlong line goes on: nothing of it is kept
        in_pos_ = in_.size();
        scanned_ = 0;
        return false;
      }
      if (size > Max_Line) {
        Push_Error(Scpi_Too_Much_Data, "a line longer than " + std::to_string(Max_Line) + " bytes");
        dropping_ = true;
        in_pos_ = in_.size();
        scanned_ = 0;
        return false;
      }
      if (eof_ && size > 0) {  // a line the input ended before its end: it may be cut short
        in_pos_ = in_.size();
        scanned_ = 0;
      }
      return false;
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
    in_pos_ += length + 1;
    scanned_ = 0;
    if (dropping_) {
      dropping_ = false;
      continue;
    }
    if (length > Max_Line) {
      Push_Error(Scpi_Too_Much_Data, "a line longer than " + std::to_string(Max_Line) + " bytes");
      continue;
    }
    line.assign(begin, length);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
}

void Scpi_Session::Start_Line(std::string_view text) {
  line_ = Line();
  line_->units = Parse_Program_Message(text);
  path_.clear();  // each line starts at the root
}

bool Scpi_Session::Run_Units() {
  while (line_->next < line_->units.size()) {
    if (out_.Pending() > Output_Limit) return false;
    const Scpi_Unit& unit = line_->units[line_->next++];
    if (!Run_Unit(unit)) {
      line_->next = line_->units.size();
      break;
    }
    if (wait_) return false;
  }
  return true;
}

bool Scpi_Session::Run_Unit(const Scpi_Unit& unit) {
  if (unit.error) {
    Push_Error(unit.error.code, unit.error.detail);
    return false;
  }
  const Scpi_Header& h = unit.header;
  // A header without a leading colon continues the path of the one before it; failing that,
  // it is read from the root.
  std::vector<Scpi_Node> nodes = h.nodes;
  bool relative = false;
  if (!h.common && !h.absolute && !path_.empty()) {
    nodes.insert(nodes.begin(), path_.begin(), path_.end());
    relative = true;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (std::optional<Scpi_Reply> r = Built_In(h, nodes, unit.params)) {
      if (!h.common) path_.assign(nodes.begin(), nodes.end() - 1);
      const int code = r->error.code;
      Take_Reply(std::move(*r));
      return !Is_Command_Error(code);
    }
    for (const Compiled& c : commands_) {
      std::optional<std::vector<int>> suffixes = Match_Pattern(c.pattern, h.common, nodes);
      if (!suffixes) continue;
      const auto handler = h.query ? c.command->query : c.command->set;
      if (!handler) {
        Push_Error(Scpi_Undefined_Header, h.text + (h.query ? " has no query form" : " is a query only"));
        return false;
      }
      if (!h.common) path_.assign(nodes.begin(), nodes.end() - 1);
      Scpi_Reply reply = handler(Scpi_Call{*suffixes, unit.params});
      const int code = reply.error.code;
      Take_Reply(std::move(reply));
      return !Is_Command_Error(code);
    }
    if (!relative) break;
    nodes = h.nodes;
    relative = false;
  }
  Push_Error(Scpi_Undefined_Header, h.text);
  return false;
}

void Scpi_Session::Take_Reply(Scpi_Reply reply) {
  if (reply.wait) {
    wait_ = std::move(reply.wait);
    wait_expired_ = std::move(reply.expired);
    wait_since_ = std::chrono::steady_clock::now();
    return;
  }
  if (reply.operation_complete) esr_ |= Esr_Operation_Complete;
  if (reply.error) Push_Error(reply.error.code, std::move(reply.error.detail));
  if (!reply.answer || !line_) return;
  // The answers of one line make one response, written as they come: "a;b;c" and its LF.
  if (line_->answered) out_.Write(";");
  out_.Write(*reply.answer);
  line_->answered = true;
}

void Scpi_Session::Finish_Line() {
  if (line_->answered) out_.Write("\n");
  line_.reset();
}

std::optional<Scpi_Reply> Scpi_Session::Built_In(const Scpi_Header& h, const std::vector<Scpi_Node>& nodes,
                                                 const std::vector<Scpi_Param>& params) {
  const std::vector<Scpi_Pattern>& patterns = Built_In_Patterns();
  bool matched = false;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!Match_Pattern(patterns[i], h.common, nodes)) continue;
    matched = true;
    const Built_In_Def& d = Built_In_Defs[i];
    if (h.query != d.query) continue;  // its other form may follow
    if (d.limit == 0 && !params.empty()) return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, h.text);
    if (d.limit != 0 && params.size() != 1)
      return Scpi_Reply::Fail(params.empty() ? Scpi_Missing_Parameter : Scpi_Parameter_Not_Allowed, h.text);
    return Run_Built_In(static_cast<int>(i), params);
  }
  if (!matched) return std::nullopt;
  return Scpi_Reply::Fail(Scpi_Undefined_Header, h.text + (h.query ? " has no query form" : " is a query only"));
}

Scpi_Reply Scpi_Session::Run_Built_In(int index, const std::vector<Scpi_Param>& params) {
  const Built_In_Def& d = Built_In_Defs[index];
  std::optional<unsigned> value;
  if (d.limit != 0) {
    Scpi_Error error;
    value = Register_Value(params[0], d.limit, error);
    if (!value) return Scpi_Reply::Fail(error.code, error.detail);
  }
  const auto number = [](unsigned v) { return Scpi_Reply::Answer(std::to_string(v)); };
  const auto read_event = [&number](Register& r) {
    const unsigned v = r.event;
    r.event = 0;
    return number(v);
  };
  Sample_Conditions();
  switch (d.kind) {
    case Built_In_Kind::Cls:
      errors_.clear();
      esr_ = 0;
      operation_.event = questionable_.event = 0;
      return Scpi_Reply::Done();
    case Built_In_Kind::Esr: {
      const unsigned v = esr_;
      esr_ = 0;
      return number(v);
    }
    case Built_In_Kind::Ese: ese_ = *value; return Scpi_Reply::Done();
    case Built_In_Kind::Ese_Query: return number(ese_);
    case Built_In_Kind::Stb: return number(Status_Byte());
    case Built_In_Kind::Sre: sre_ = *value & ~Stb_Request; return Scpi_Reply::Done();
    case Built_In_Kind::Sre_Query: return number(sre_);
    case Built_In_Kind::Error_Next: return Scpi_Reply::Answer(Next_Error());
    case Built_In_Kind::Error_Count: return number(static_cast<unsigned>(errors_.size()));
    case Built_In_Kind::Version: return Scpi_Reply::Answer("1999.0");
    case Built_In_Kind::Help_Headers: return Scpi_Reply::Answer(Scpi_Block(Headers_Text()));
    case Built_In_Kind::Status_Preset:
      operation_.enable = questionable_.enable = 0;
      return Scpi_Reply::Done();
    case Built_In_Kind::Oper_Event: return read_event(operation_);
    case Built_In_Kind::Oper_Condition: return number(operation_.condition);
    case Built_In_Kind::Oper_Enable: operation_.enable = *value; return Scpi_Reply::Done();
    case Built_In_Kind::Oper_Enable_Query: return number(operation_.enable);
    case Built_In_Kind::Ques_Event: return read_event(questionable_);
    case Built_In_Kind::Ques_Condition: return number(questionable_.condition);
    case Built_In_Kind::Ques_Enable: questionable_.enable = *value; return Scpi_Reply::Done();
    case Built_In_Kind::Ques_Enable_Query: return number(questionable_.enable);
  }
  return Scpi_Reply::Done();
}

std::string Scpi_Session::Headers_Text() const {
  std::string s;
  const auto add = [&s](const std::string& pattern, bool query) {
    s += pattern.front() == '*' || pattern.front() == ':' ? pattern : ":" + pattern;
    if (query) s += '?';
    s += '\n';
  };
  for (const Built_In_Def& d : Built_In_Defs) add(d.pattern, d.query);
  for (const Compiled& c : commands_) {
    if (c.command->set) add(c.command->pattern, false);
    if (c.command->query) add(c.command->pattern, true);
  }
  return s;
}
