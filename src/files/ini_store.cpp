#include "files/ini_store.h"

#include <charconv>

#include "platform/numbers.h"

namespace {

// Blanks and control characters at both ends of a line are dropped.
bool Is_Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Is_Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Is_Blank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same_Name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> Parse_Ini_Integer(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (char c : text) {
    const int d = base == 16 ? Hex_Digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (magnitude > limit) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

std::optional<double> Parse_Ini_Float(std::string_view text) {
  double v = 0;
  if (Parse_Float(text, v, '.') || Parse_Float(text, v, ',')) return v;
  return std::nullopt;
}

std::string Format_Ini_Float(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == '.') c = Decimal_Separator();
  return s;
}

std::optional<std::vector<uint8_t>> Parse_Ini_Binary(std::string_view text) {
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = Hex_Digit(text[2 * i]), lo = Hex_Digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

std::string Format_Ini_Binary(const uint8_t* data, size_t size) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

void Ini_Store::Parse(std::string_view text) {
  sections_.clear();
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
      current = &sections_.back();
      continue;
    }
    if (!current) continue;  // before the first header
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      current->lines.push_back({false, {}, std::string(line)});
    else
      current->lines.push_back(
          {true, std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
  }
}

std::string Ini_Store::Text() const {
  std::string out;
  for (const Section& s : sections_) {
    out += '[';
    out += s.name;
    out += "]\r\n";
    for (const Line& l : s.lines) {
      if (l.is_key) {
        out += l.key;
        out += '=';
      }
      out += l.value;
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

const Ini_Store::Section* Ini_Store::Find_Section(std::string_view name) const {
  for (const Section& s : sections_)
    if (Same_Name(s.name, name)) return &s;
  return nullptr;
}

Ini_Store::Section* Ini_Store::Find_Section(std::string_view name) {
  for (Section& s : sections_)
    if (Same_Name(s.name, name)) return &s;
  return nullptr;
}

const Ini_Store::Line* Ini_Store::Find_Key(std::string_view section, std::string_view key) const {
  const Section* s = Find_Section(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines)
    if (l.is_key && Same_Name(l.key, key)) return &l;
  return nullptr;
}

bool Ini_Store::Section_Exists(std::string_view section) const {
  return Find_Section(section) != nullptr;
}

bool Ini_Store::Value_Exists(std::string_view section, std::string_view key) const {
  return Find_Key(section, key) != nullptr;
}

std::optional<std::string> Ini_Store::Read_Value(std::string_view section,
                                                 std::string_view key) const {
  if (const Line* l = Find_Key(section, key)) return l->value;
  return std::nullopt;
}

std::string Ini_Store::Read_String(std::string_view section, std::string_view key,
                                   const std::string& def) const {
  const Line* l = Find_Key(section, key);
  return l ? l->value : def;
}

std::optional<int32_t> Ini_Store::Try_Integer(std::string_view section,
                                              std::string_view key) const {
  const Line* l = Find_Key(section, key);
  return l ? Parse_Ini_Integer(l->value) : std::nullopt;
}

std::optional<double> Ini_Store::Try_Float(std::string_view section, std::string_view key) const {
  const Line* l = Find_Key(section, key);
  return l ? Parse_Ini_Float(l->value) : std::nullopt;
}

std::optional<std::vector<uint8_t>> Ini_Store::Try_Binary(std::string_view section,
                                                          std::string_view key) const {
  const Line* l = Find_Key(section, key);
  return l ? Parse_Ini_Binary(l->value) : std::nullopt;
}

int32_t Ini_Store::Read_Integer(std::string_view section, std::string_view key,
                                int32_t def) const {
  return Try_Integer(section, key).value_or(def);
}

bool Ini_Store::Read_Bool(std::string_view section, std::string_view key, bool def) const {
  const std::optional<int32_t> v = Try_Integer(section, key);
  return v ? *v != 0 : def;
}

double Ini_Store::Read_Float(std::string_view section, std::string_view key, double def) const {
  return Try_Float(section, key).value_or(def);
}

bool Ini_Store::Write_String(std::string_view section, std::string_view key,
                             std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  Section* s = Find_Section(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (Line& l : s->lines)
    if (l.is_key && Same_Name(l.key, key)) {
      l.value = value;
      return true;
    }
  s->lines.push_back({true, std::string(key), std::string(value)});
  return true;
}

void Ini_Store::Write_Integer(std::string_view section, std::string_view key, int32_t value) {
  Write_String(section, key, Int_To_Text(value));
}

void Ini_Store::Write_Bool(std::string_view section, std::string_view key, bool value) {
  Write_String(section, key, value ? "1" : "0");
}

void Ini_Store::Write_Float(std::string_view section, std::string_view key, double value) {
  Write_String(section, key, Format_Ini_Float(value));
}

void Ini_Store::Write_Binary(std::string_view section, std::string_view key, const uint8_t* data,
                             size_t size) {
  Write_String(section, key, Format_Ini_Binary(data, size));
}

void Ini_Store::Erase_Section(std::string_view section) {
  std::erase_if(sections_, [&](const Section& s) { return Same_Name(s.name, section); });
}
