#include "remote/scpi_parser.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = Upper(c);
  return u;
}

// A character shown in an error text: printable ASCII as it is, anything else as its code.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  static const char hex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Reads one line left to right.
class Reader {
 public:
  explicit Reader(std::string_view line) : s_(line) {}

  std::vector<Scpi_Unit> Units() {
    std::vector<Scpi_Unit> units;
    for (;;) {
      Skip_Blanks();
      if (At_End()) break;
      if (Peek() == ';') {  // an empty unit says nothing
        ++p_;
        continue;
      }
      Scpi_Unit u;
      if (!Unit(u)) {
        units.push_back(std::move(u));
        break;
      }
      units.push_back(std::move(u));
      if (At_End()) break;
      ++p_;  // the ';' that ended the unit
    }
    return units;
  }

 private:
  bool At_End() const { return p_ >= s_.size(); }
  char Peek() const { return At_End() ? '\0' : s_[p_]; }
  void Skip_Blanks() {
    while (!At_End() && Is_Blank(s_[p_])) ++p_;
  }
  bool Fail(Scpi_Unit& u, int code, std::string detail) {
    u.error = {code, std::move(detail)};
    return false;
  }
  // A character where something else was due.
  bool Unexpected(Scpi_Unit& u, const char* what) {
    if (At_End()) return Fail(u, Scpi_Syntax_Error, std::string("the line ends ") + what);
    const char c = Peek();
    const auto b = static_cast<unsigned char>(c);
    const int code = b < 0x20 || b >= 0x7F ? Scpi_Invalid_Character : Scpi_Syntax_Error;
    return Fail(u, code, Shown(c) + " " + what);
  }

  bool Unit(Scpi_Unit& u) {
    const size_t start = p_;
    if (!Header(u)) return false;
    u.header.text = std::string(s_.substr(start, p_ - start));
    if (At_End() || Peek() == ';') return true;
    if (!Is_Blank(Peek())) return Unexpected(u, "in the header");
    Skip_Blanks();
    if (At_End() || Peek() == ';') return true;
    for (;;) {
      Scpi_Param param;
      if (!Param(u, param)) return false;
      u.params.push_back(std::move(param));
      Skip_Blanks();
      if (At_End() || Peek() == ';') return true;
      if (Peek() != ',') return Unexpected(u, "after a parameter");
      ++p_;
      Skip_Blanks();
      if (At_End() || Peek() == ';' || Peek() == ',') return Fail(u, Scpi_Missing_Parameter, "after a comma");
    }
  }

  bool Header(Scpi_Unit& u) {
    Scpi_Header& h = u.header;
    if (Peek() == '*') {
      ++p_;
      h.common = true;
      if (!Is_Letter(Peek())) return Unexpected(u, "after '*'");
      Scpi_Node n;
      while (Is_Letter(Peek())) n.name += Upper(s_[p_++]);
      h.nodes.push_back(std::move(n));
    } else {
      if (Peek() == ':') {
        h.absolute = true;
        ++p_;
      }
      for (;;) {
        if (!Is_Letter(Peek())) return Unexpected(u, "where a command's name was due");
        Scpi_Node n;
        while (Is_Letter(Peek()) || Peek() == '_') n.name += Upper(s_[p_++]);
        if (Is_Digit(Peek())) {
          int suffix = 0;
          while (Is_Digit(Peek())) {
            suffix = suffix * 10 + (s_[p_++] - '0');
            if (suffix > 1000000) return Fail(u, Scpi_Header_Suffix_Out_Of_Range, "a suffix too large");
          }
          n.suffix = suffix;
        }
        if (Is_Letter(Peek()) || Peek() == '_') return Unexpected(u, "after a command's number");
        h.nodes.push_back(std::move(n));
        if (Peek() != ':') break;
        ++p_;
      }
    }
    if (Peek() == '?') {
      h.query = true;
      ++p_;
    }
    return true;
  }

  bool Param(Scpi_Unit& u, Scpi_Param& param) {
    const char c = Peek();
    if (c == '"' || c == '\'') return String(u, param, c);
    if (Is_Digit(c) || c == '+' || c == '-' || c == '.') return Number(u, param);
    if (Is_Letter(c)) {
      param.kind = Scpi_Param::Kind::Characters;
      while (Is_Letter(Peek()) || Is_Digit(Peek()) || Peek() == '_') param.text += Upper(s_[p_++]);
      return true;
    }
    if (c == '#') return Fail(u, Scpi_Data_Type_Error, "blocks and non-decimal numbers are not taken");
    return Unexpected(u, "where a parameter was due");
  }

  bool String(Scpi_Unit& u, Scpi_Param& param, char quote) {
    param.kind = Scpi_Param::Kind::String;
    ++p_;
    for (;;) {
      if (At_End()) return Fail(u, Scpi_String_Data_Error, "a string without its closing quote");
      const char c = s_[p_++];
      if (c == '\0') return Fail(u, Scpi_Invalid_Character, "a zero byte in a string");
      if (c != quote) {
        param.text += c;
        continue;
      }
      if (Peek() != quote) return true;
      param.text += quote;  // a doubled quote
      ++p_;
    }
  }

  bool Number(Scpi_Unit& u, Scpi_Param& param) {
    param.kind = Scpi_Param::Kind::Number;
    const size_t start = p_;
    if (Peek() == '+' || Peek() == '-') ++p_;
    size_t digits = 0;
    while (Is_Digit(Peek())) ++p_, ++digits;
    if (Peek() == '.') {
      ++p_;
      while (Is_Digit(Peek())) ++p_, ++digits;
    }
    if (digits == 0) return Fail(u, Scpi_Numeric_Data_Error, "a number without digits");
    // An exponent only when digits follow: "1EX" is 1 with the suffix EX.
    if (Upper(Peek()) == 'E') {
      size_t q = p_ + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < s_.size() && Is_Digit(s_[q])) {
        p_ = q;
        while (Is_Digit(Peek())) ++p_;
      }
    }
    param.text = std::string(s_.substr(start, p_ - start));
    std::string_view text = param.text;
    if (text.front() == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), param.number);
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(param.number))
      return Fail(u, Scpi_Numeric_Data_Error, param.text + " is out of the range of numbers");
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
      return Fail(u, Scpi_Numeric_Data_Error, param.text + " is not a number");
    Skip_Blanks();
    while (Is_Letter(Peek())) param.suffix += Upper(s_[p_++]);
    if (Is_Digit(Peek()) || Peek() == '_') return Unexpected(u, "in a number's unit");
    return true;
  }

  std::string_view s_;
  size_t p_ = 0;
};

// Short and long form of a pattern's mnemonic: "TIMebase" is TIM and TIMEBASE.
Scpi_Pattern_Node Pattern_Node(std::string_view text) {
  Scpi_Pattern_Node n;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    n.optional = true;
    text = text.substr(1, text.size() - 2);
  }
  if (!text.empty() && text.back() == '#') {
    n.suffix = true;
    text.remove_suffix(1);
  }
  size_t upper = 0;
  while (upper < text.size() && !(text[upper] >= 'a' && text[upper] <= 'z')) ++upper;
  n.short_form = std::string(text.substr(0, upper));
  n.long_form = Upper(text);
  return n;
}

bool Name_Matches(const Scpi_Pattern_Node& p, const std::string& name) {
  return name == p.short_form || name == p.long_form;
}

// Matches nodes[i..] against pattern nodes [k..], collecting the suffixes.
bool Match_From(const std::vector<Scpi_Pattern_Node>& pattern, size_t k, const std::vector<Scpi_Node>& nodes,
                size_t i, std::vector<int>& suffixes) {
  if (k == pattern.size()) return i == nodes.size();
  const Scpi_Pattern_Node& p = pattern[k];
  const size_t kept = suffixes.size();
  if (i < nodes.size() && Name_Matches(p, nodes[i].name) && (p.suffix || nodes[i].suffix < 0)) {
    if (p.suffix) suffixes.push_back(nodes[i].suffix < 0 ? 1 : nodes[i].suffix);
    if (Match_From(pattern, k + 1, nodes, i + 1, suffixes)) return true;
    suffixes.resize(kept);
  }
  if (!p.optional) return false;
  if (p.suffix) suffixes.push_back(1);
  if (Match_From(pattern, k + 1, nodes, i, suffixes)) return true;
  suffixes.resize(kept);
  return false;
}

// The multiplier of an SI prefix as a suffix writes it (SCPI: "M" is milli, "MA" mega).
std::optional<double> Prefix_Multiplier(std::string_view prefix) {
  static constexpr std::pair<std::string_view, double> prefixes[] = {
      {"", 1},      {"EX", 1e18}, {"PE", 1e15}, {"T", 1e12}, {"G", 1e9},   {"MA", 1e6},  {"K", 1e3},
      {"M", 1e-3},  {"U", 1e-6},  {"N", 1e-9},  {"P", 1e-12}, {"F", 1e-15}, {"A", 1e-18}};
  for (const auto& [name, m] : prefixes)
    if (prefix == name) return m;
  return std::nullopt;
}

}  // namespace

const char* Scpi_Error_Text(int code) {
  switch (code) {
    case Scpi_No_Error: return "No error";
    case Scpi_Command_Error: return "Command error";
    case Scpi_Invalid_Character: return "Invalid character";
    case Scpi_Syntax_Error: return "Syntax error";
    case Scpi_Invalid_Separator: return "Invalid separator";
    case Scpi_Data_Type_Error: return "Data type error";
    case Scpi_Parameter_Not_Allowed: return "Parameter not allowed";
    case Scpi_Missing_Parameter: return "Missing parameter";
    case Scpi_Undefined_Header: return "Undefined header";
    case Scpi_Header_Suffix_Out_Of_Range: return "Header suffix out of range";
    case Scpi_Numeric_Data_Error: return "Numeric data error";
    case Scpi_Invalid_Suffix: return "Invalid suffix";
    case Scpi_Suffix_Not_Allowed: return "Suffix not allowed";
    case Scpi_Invalid_Character_Data: return "Invalid character data";
    case Scpi_String_Data_Error: return "String data error";
    case Scpi_Execution_Error: return "Execution error";
    case Scpi_Settings_Conflict: return "Settings conflict";
    case Scpi_Data_Out_Of_Range: return "Data out of range";
    case Scpi_Too_Much_Data: return "Too much data";
    case Scpi_Illegal_Parameter_Value: return "Illegal parameter value";
    case Scpi_Data_Stale: return "Data corrupt or stale";
    case Scpi_Hardware_Error: return "Hardware error";
    case Scpi_Hardware_Missing: return "Hardware missing";
    case Scpi_Mass_Storage_Error: return "Mass storage error";
    case Scpi_File_Name_Not_Found: return "File name not found";
    case Scpi_File_Name_Error: return "File name error";
    case Scpi_Queue_Overflow: return "Queue overflow";
    case Scpi_Query_Error: return "Query error";
    default: return "Error";
  }
}

std::vector<Scpi_Unit> Parse_Program_Message(std::string_view line) { return Reader(line).Units(); }

Scpi_Pattern Compile_Pattern(std::string_view pattern) {
  Scpi_Pattern p;
  if (!pattern.empty() && pattern.front() == '*') {
    p.common = true;
    pattern.remove_prefix(1);
  }
  // Nodes are separated by colons; an optional node "[:NEXT]" carries its colon inside.
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '[') {
      if (!text.empty()) p.nodes.push_back(Pattern_Node(text));
      text = "[";
      if (i + 1 < pattern.size() && pattern[i + 1] == ':') ++i;
    } else if (c == ':') {
      if (!text.empty()) p.nodes.push_back(Pattern_Node(text));
      text.clear();
    } else {
      text += c;
      if (c == ']') {
        p.nodes.push_back(Pattern_Node(text));
        text.clear();
      }
    }
  }
  if (!text.empty()) p.nodes.push_back(Pattern_Node(text));
  return p;
}

std::optional<std::vector<int>> Match_Pattern(const Scpi_Pattern& pattern, bool common,
                                              const std::vector<Scpi_Node>& nodes) {
  if (pattern.common != common) return std::nullopt;
  std::vector<int> suffixes;
  if (!Match_From(pattern.nodes, 0, nodes, 0, suffixes)) return std::nullopt;
  return suffixes;
}

bool Match_Choice(const Scpi_Param& param, std::string_view choice, int* suffix) {
  if (param.kind != Scpi_Param::Kind::Characters) return false;
  const Scpi_Pattern_Node p = Pattern_Node(choice);
  Scpi_Node n;
  std::string_view text = param.text;
  size_t digits = text.size();
  while (digits > 0 && Is_Digit(text[digits - 1])) --digits;
  n.name = std::string(text.substr(0, digits));
  if (digits < text.size()) {
    if (text.size() - digits > 6) return false;
    n.suffix = 0;
    for (size_t i = digits; i < text.size(); ++i) n.suffix = n.suffix * 10 + (text[i] - '0');
  }
  if (!Name_Matches(p, n.name) || (!p.suffix && n.suffix >= 0)) return false;
  if (suffix && p.suffix) *suffix = n.suffix < 0 ? 1 : n.suffix;
  return true;
}

std::optional<double> Number_In(const Scpi_Param& param, std::string_view unit, Scpi_Error& error) {
  if (param.kind != Scpi_Param::Kind::Number) {
    error = {Scpi_Data_Type_Error, "a number was expected"};
    return std::nullopt;
  }
  if (param.suffix.empty()) return param.number;
  const std::string_view s = param.suffix;
  if (unit.empty()) {
    error = {Scpi_Suffix_Not_Allowed, param.text + " " + param.suffix};
    return std::nullopt;
  }
  if (s.size() < unit.size() || s.substr(s.size() - unit.size()) != unit) {
    error = {Scpi_Invalid_Suffix, param.suffix + " is not a unit of " + std::string(unit)};
    return std::nullopt;
  }
  const std::string_view prefix = s.substr(0, s.size() - unit.size());
  // By long use "MHZ" is megahertz (and "MOHM" megohm), not milli.
  std::optional<double> m = (prefix == "M" && (unit == "HZ" || unit == "OHM")) ? 1e6 : Prefix_Multiplier(prefix);
  if (!m) {
    error = {Scpi_Invalid_Suffix, param.suffix};
    return std::nullopt;
  }
  return param.number * *m;
}

std::optional<bool> Boolean_Of(const Scpi_Param& param, Scpi_Error& error) {
  if (param.kind == Scpi_Param::Kind::Number && param.suffix.empty()) return param.number != 0;
  if (Match_Choice(param, "ON")) return true;
  if (Match_Choice(param, "OFF")) return false;
  error = {Scpi_Illegal_Parameter_Value, "ON, OFF, 1 or 0 was expected"};
  return std::nullopt;
}

std::string Scpi_Number(double v) {
  if (!std::isfinite(v)) return Scpi_Not_A_Number;
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

std::string Scpi_Block(std::string_view bytes) {
  const std::string length = std::to_string(bytes.size());
  std::string s;
  s.reserve(2 + length.size() + bytes.size());
  s += '#';
  s += static_cast<char>('0' + length.size());
  s += length;
  s.append(bytes);
  return s;
}

std::string Scpi_String(std::string_view text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}
