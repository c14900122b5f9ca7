// An in-memory INI store: the whole file as sections of lines, read and written as one text.
//
// File text: "[Section]" header lines, "Key=Value" lines, one empty line after each section,
// lines ended by CR LF. Reading drops blanks at both ends of every line, skips empty lines and
// lines starting with ";", ignores lines before the first header, and keeps a line without "="
// in its section (written back as it stands, but no key). Section and key names are matched
// without regard to ASCII case; where a section or a key occurs twice the first one counts.
//
// The store keeps the order of the file: sections that were read stay where they were; a
// section created by writing a key into it (also after it was erased) goes to the end; a key
// written into an existing section replaces its value in place, a new key goes to the end of
// its section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Value codecs of the store.
// Integer: optional blanks and sign, then decimal digits, or hexadecimal digits after "0x",
// "0X", "x", "X" or "$"; the value must fit 32 bits (hexadecimal up to FFFFFFFF, taken as two's
// complement). Anything else gives nothing.
std::optional<int32_t> Parse_Ini_Integer(std::string_view text);
// Float: a finite decimal number with "." or "," as decimal separator.
std::optional<double> Parse_Ini_Float(std::string_view text);
// Float text: up to 15 significant digits, trailing zeros dropped, exponent form for very large
// or very small values, the program's decimal separator.
std::string Format_Ini_Float(double value);
// Binary: two hexadecimal digits a byte; an odd last digit is dropped. Any other character
// gives nothing.
std::optional<std::vector<uint8_t>> Parse_Ini_Binary(std::string_view text);
std::string Format_Ini_Binary(const uint8_t* data, size_t size);

class Ini_Store {
 public:
  // Replaces the store's content by what `text` holds (lines ended by CR LF, LF or CR).
  void Parse(std::string_view text);
  // The whole store as file text.
  std::string Text() const;
  void Clear() { sections_.clear(); }

  bool Section_Exists(std::string_view section) const;
  bool Value_Exists(std::string_view section, std::string_view key) const;
  // The value of the key as the store holds it; nothing when the key is missing.
  std::optional<std::string> Read_Value(std::string_view section, std::string_view key) const;

  // Readers with a default for a missing key or a value that does not convert.
  std::string Read_String(std::string_view section, std::string_view key,
                          const std::string& def) const;
  int32_t Read_Integer(std::string_view section, std::string_view key, int32_t def) const;
  bool Read_Bool(std::string_view section, std::string_view key, bool def) const;
  double Read_Float(std::string_view section, std::string_view key, double def) const;
  // The integer, float or bytes of the key; nothing when it is missing or does not convert.
  std::optional<int32_t> Try_Integer(std::string_view section, std::string_view key) const;
  std::optional<double> Try_Float(std::string_view section, std::string_view key) const;
  std::optional<std::vector<uint8_t>> Try_Binary(std::string_view section,
                                                 std::string_view key) const;

  // A value holding a line break cannot be stored in this format: such a write changes nothing
  // and gives false.
  bool Write_String(std::string_view section, std::string_view key, std::string_view value);
  void Write_Integer(std::string_view section, std::string_view key, int32_t value);
  void Write_Bool(std::string_view section, std::string_view key, bool value);
  void Write_Float(std::string_view section, std::string_view key, double value);
  void Write_Binary(std::string_view section, std::string_view key, const uint8_t* data,
                    size_t size);

  // Removes every section of that name with all its lines.
  void Erase_Section(std::string_view section);

 private:
  struct Line {
    bool is_key = false;
    std::string key;    // for a key line
    std::string value;  // for a key line; the whole text otherwise
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  const Section* Find_Section(std::string_view name) const;
  Section* Find_Section(std::string_view name);
  const Line* Find_Key(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};
