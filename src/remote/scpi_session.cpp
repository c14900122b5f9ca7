#include "remote/scpi_session.h"

#include <cstring>

namespace {

// The session's own commands, matched before the table's.
enum class Built_In_Kind { Cls, Error_Next, Error_Count, Help_Headers };
struct Built_In_Def {
  Built_In_Kind kind;
  const char* pattern;
  bool query;
};
constexpr Built_In_Def Built_In_Defs[] = {
    {Built_In_Kind::Cls, "*CLS", false},
    {Built_In_Kind::Error_Next, ":SYSTem:ERRor[:NEXT]", true},
    {Built_In_Kind::Error_Count, ":SYSTem:ERRor:COUNt", true},
    {Built_In_Kind::Help_Headers, ":SYSTem:HELP:HEADers", true},
};
const std::vector<Scpi_Pattern>& Built_In_Patterns() {
  static const std::vector<Scpi_Pattern> patterns = [] {
    std::vector<Scpi_Pattern> p;
    for (const Built_In_Def& d : Built_In_Defs) p.push_back(Compile_Pattern(d.pattern));
    return p;
  }();
  return patterns;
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

Scpi_Session::Scpi_Session(std::span<const Scpi_Command> commands, Scpi_Output& out) : out_(out) {
  for (const Scpi_Command& c : commands) commands_.push_back({Compile_Pattern(c.pattern), &c});
}

void Scpi_Session::Reset() {
  in_.clear();
  in_pos_ = scanned_ = 0;
  dropping_ = eof_ = false;
  line_.reset();
  path_.clear();
  wait_ = nullptr;
  errors_.clear();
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

void Scpi_Session::Run() {
  if (running_) return;  // a command's nested event loop: the outer call goes on
  running_ = true;
  for (;;) {
    if (wait_) {
      std::optional<Scpi_Reply> r = wait_();
      if (!r) break;
      wait_ = nullptr;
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
      if (!eof_ || size == 0) return false;
      line.assign(begin, size);  // the last line, ended by the end of the input
      in_pos_ = in_.size();
      scanned_ = 0;
      return true;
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
    return;
  }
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
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!Match_Pattern(patterns[i], h.common, nodes)) continue;
    const Built_In_Def& d = Built_In_Defs[i];
    if (h.query != d.query)
      return Scpi_Reply::Fail(Scpi_Undefined_Header, h.text + (d.query ? " is a query only" : " has no query form"));
    if (!params.empty()) return Scpi_Reply::Fail(Scpi_Parameter_Not_Allowed, h.text);
    switch (d.kind) {
      case Built_In_Kind::Cls: errors_.clear(); return Scpi_Reply::Done();
      case Built_In_Kind::Error_Next: return Scpi_Reply::Answer(Next_Error());
      case Built_In_Kind::Error_Count: return Scpi_Reply::Answer(std::to_string(errors_.size()));
      case Built_In_Kind::Help_Headers: return Scpi_Reply::Answer(Scpi_Block(Headers_Text()));
    }
  }
  return std::nullopt;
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
