/*
 * Turns generator source text into 16-bit program words, a label table and a listing, and words
 * the results for the user. Awg_Assemble hands the text to an Assembler, which goes line by line
 * from statement to command, directive or macro and writes straight into the caller's
 * Awg_Assembly. Macros are expanded to source text and fed back through the same statement path.
 * Label parameters are only noted on the way, because a label may be defined further down; they
 * are filled in after the last line. The first failure stops everything and stays in the result,
 * from which the message, summary and listing functions build their texts.
 */
#include "files/awg_asm.h"

#include <cmath>
#include <map>

#include "platform/numbers.h"

namespace {

// --- text helpers ------------------------------------------------------------------------------

// Blanks, tabs and control characters are trimmed from both ends.
std::string_view Trim(std::string_view s) {
  // The casts to unsigned matter where char is signed: a byte of 0x80 or more would be negative
  // there, count as a blank and be trimmed. Text of blanks alone ends with b == e and gives an
  // empty view.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Only ASCII letters change, whatever the locale; bytes of UTF-8 text pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same_Text_Ignoring_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Fills from the right, four bits a digit, so higher digits that do not fit are dropped:
// Hex(0x1234, 3) is "234".
std::string Hex(uint32_t v, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = Digits[v & 15];
  return s;
}

// The label table's order: without regard to case, "_" before digits before letters, a name
// before the longer names it begins. The key compares in that order as a plain string.
std::string Collation_Key(std::string_view name) {
  // Names must have passed Check_Label_Name, or other characters could share a key. "_" becomes 1,
  // digits 2 to 11 and letters 12 to 37, so "A_1" gives 12, 1, 3. Names differing only in case get
  // the same key, which is how duplicates are found.
  std::string key(name.size(), '\0');
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = Lower(name[i]);
    key[i] = c == '_' ? '\x01' : c >= '0' && c <= '9' ? static_cast<char>(0x02 + c - '0')
                                                      : static_cast<char>(0x0C + c - 'a');
  }
  return key;
}

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// --- the tables ---------------------------------------------------------------------------------

struct Command_Def {
  const char* name;
  int32_t low, high;  // range of a numeric parameter; the code is the position in the table
};
// The order is part of the program format: the position goes into bits 15..12, so OUT is 0 and
// OUTAUX is 14. Moving or inserting an entry changes the codes of those after it, and four bits
// leave room for just one more.
constexpr Command_Def Commands[] = {
    {"OUT", 0, 4095},    {"DIFF", -4095, 4095},  {"STOP", 0, 4095},    {"LOOP", 0, 4095},
    {"DELAY", 0, 4095},  {"REPEAT", 0, 4095},    {"ENDREP", -4095, 4095}, {"RET", -4095, 4095},
    {"CALL", 0, 2047},   {"JMP", 0, 2047},       {"WAIT", 0, 1},       {"LOADN", 0, 4095},
    {"OUTN", 0, 4095},   {"DIFFN", -4095, 4095}, {"OUTAUX", 0, 1},
};

// Shared by directives and macros so that Value can check both. A macro has no field to set; its
// number goes to the expansion instead.
struct Value_Def {
  const char* name;
  int32_t low, high;
  int32_t Awg_Directives::*value;  // nullptr for the two macros
};
constexpr Value_Def Directives[] = {
    {"#CLOCK", 0, 100000000, &Awg_Directives::clock}, {"#AMP", 0, 100, &Awg_Directives::amp},
    {"#NOMSG", 0, 2, &Awg_Directives::nomsg},         {"#BAUD", 2, 200000000, &Awg_Directives::baud},
    {"#AUTOR", 0, 1, &Awg_Directives::autor},         {"#DC_OFFSET", -3000, 3300, &Awg_Directives::dc_offset},
    {"#SINF", 0, 100000, &Awg_Directives::sinf},      {"#SINA", 0, 2047, &Awg_Directives::sina},
    {"#SINPH", 0, 359, &Awg_Directives::sinph},       {"#LOG0", 0, 4095, &Awg_Directives::log0},
    {"#LOG1", 0, 4095, &Awg_Directives::log1},        {"#BITS", 5, 9, &Awg_Directives::bits},
    {"#PRTY", 0, 2, &Awg_Directives::prty},           {"#SBITS", 1, 2, &Awg_Directives::sbits},
    {"#DCOM", 0, 1, &Awg_Directives::dcom},
};
// The upper limit is the whole memory, so a run that starts at a later address can still fail with
// Out_Of_Memory, which Command checks word by word.
constexpr Value_Def Sin_Macro{"_SIN", 1, Awg_Memory_Words, nullptr};
// 511 is the largest value of nine bits, the most that #BITS allows.
constexpr Value_Def Com_Macro{"_COM", 0, 511, nullptr};

// Code lines are padded to these widths before the parameter and before the word.
constexpr size_t Parameter_Column = 18, Word_Column = 30;

// --- the assembler --------------------------------------------------------------------------------

class Assembler {
 public:
  // Keeps a reference, so the result must outlive the assembler. Labels and references pile up in
  // the members, so one object serves one Run.
  explicit Assembler(Awg_Assembly& out) : a_(out) {}

  void Run(std::string_view source) {
    std::vector<std::string_view> lines = Split_Lines(source);
    a_.lines = static_cast<int32_t>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      line_index_ = static_cast<int32_t>(i);
      if (!Line(lines[i])) return;
    }
    // Resolving has to wait for the last line, when all labels are known. The label table is
    // copied out only on success, in map order, which is the collation order; after an error it
    // stays empty.
    Resolve();
    if (!a_.Ok()) return;
    for (const auto& [key, label] : labels_) a_.labels.push_back(label);
    Finish_Code_Lines();
  }

 private:
  struct Reference {
    std::string name;
    int32_t line_index, address;
  };

  // Lines end at CR, LF or CR LF; a break at the very end starts no further line.
  static std::vector<std::string_view> Split_Lines(std::string_view s) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\r' && s[i] != '\n') continue;
      lines.push_back(s.substr(start, i - start));
      // CR LF counts as one break, otherwise each such line would add an empty one and shift the
      // error line numbers. "A\r\n\r\nB" gives three lines: "A", "" and "B".
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
  }

  // Returns false so that callers can write "return Fail(...)" and unwind. The subject is copied
  // into the result, since it may point into a local text such as a macro's expansion.
  bool Fail(Awg_Error e, std::string_view subject = {}) {
    a_.error = e;
    a_.error_line = line_index_ + 1;
    a_.error_subject = subject;
    return false;
  }

  bool Line(std::string_view line) {
    // Tested before the comment is cut off, so a NUL inside a comment counts too.
    if (line.find('\0') != std::string_view::npos) return Fail(Awg_Error::Binary);
    std::string_view rest = Trim(line);
    // The comment goes first, so a colon in it does not make a label. After that only the first
    // colon of the line is taken as the end of a label.
    if (const size_t c = rest.find("//"); c != std::string_view::npos) rest = rest.substr(0, c);
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
      const std::string_view label = Trim(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
      // An empty name passes this check, hence the separate test below.
      if (!Check_Label_Name(label)) return Fail(Awg_Error::Label_Char, label);
      if (label.empty()) return Fail(Awg_Error::Label_Empty);
      // The label takes the current word count, the address of the next command, even when that
      // command stands on a later line.
      const auto [it, added] =
          labels_.try_emplace(Collation_Key(label), Awg_Label{std::string(label), a_.words});
      if (!added) return Fail(Awg_Error::Label_Duplicate, label);
      a_.listing.push_back({std::string(label) + ":", -1});
    }
    return Statements(rest);
  }

  // The statements of a line (or of a macro's expansion), separated by ";".
  bool Statements(std::string_view part) {
    for (;;) {
      part = Trim(part);
      if (part.empty()) return true;
      const size_t semi = part.find(';');
      const std::string_view statement = Trim(part.substr(0, semi));
      part = semi == std::string_view::npos ? std::string_view{} : part.substr(semi + 1);
      // Empty statements are skipped, so ";;" is allowed and an expansion may start with " ; ".
      if (!statement.empty() && !Statement(statement)) return false;
    }
  }

  bool Statement(std::string_view statement) {
    std::string bare;
    // A bare number is rewritten as a statement and then takes the usual path with its range
    // checks: "$1F" becomes "OUT 31", while "-5" becomes "OUT -5" and is out of range. bare is
    // declared outside the block because statement then points into it.
    if (int32_t n; Awg_Parse_Integer(statement, n)) {
      bare = (a_.directives.dcom == 1 ? "_COM " : "OUT ") + std::to_string(n);
      statement = bare;
    }
    std::string_view mnemonic = statement, parameter;
    size_t split = statement.find(' ');
    // A tab separates only when the statement holds no blank.
    if (split == std::string_view::npos) split = statement.find('\t');
    if (split != std::string_view::npos) {
      mnemonic = Trim(statement.substr(0, split));
      parameter = Trim(statement.substr(split + 1));
    }
    for (size_t code = 0; code < std::size(Commands); ++code)
      if (Same_Text_Ignoring_Case(mnemonic, Commands[code].name))
        return parameter.empty() ? Fail(Awg_Error::Parameter_Missing)
                                 : Command(static_cast<uint32_t>(code), parameter);
    for (const Value_Def& d : Directives)
      if (Same_Text_Ignoring_Case(mnemonic, d.name)) {
        int32_t v;
        // The field is set only after the check, so a rejected parameter leaves the earlier value
        // in place.
        if (!Value(d, parameter, v)) return false;
        a_.directives.*d.value = v;
        return true;
      }
    for (const Value_Def* m : {&Sin_Macro, &Com_Macro})
      if (Same_Text_Ignoring_Case(mnemonic, m->name)) {
        int32_t v;
        if (!Value(*m, parameter, v)) return false;
        // The expansion uses the directive values in force here; later directives do not change
        // it. It consists of plain commands with numbers, never macros, so the recursion ends
        // after one level.
        const std::string expansion = m == &Sin_Macro ? Awg_Expand_Sin(v, a_.directives)
                                                      : Awg_Expand_Com(v, a_.directives);
        return Statements(expansion);
      }
    return Fail(Awg_Error::Invalid_Command, mnemonic);
  }

  // A directive's or macro's parameter: an integer in its range; listed when good.
  bool Value(const Value_Def& d, std::string_view parameter, int32_t& v) {
    if (parameter.empty()) return Fail(Awg_Error::Parameter_Missing);
    // The parse comes first because v is not set when it fails.
    if (!Awg_Parse_Integer(parameter, v) || v < d.low || v > d.high)
      return Fail(Awg_Error::Wrong_Parameter, parameter);
    std::string text = d.name;
    text += "  ";
    text += parameter;
    // Listed before a macro is expanded, so its line stands above the code lines it produces.
    a_.listing.push_back({std::move(text), -1});
    return true;
  }

  bool Command(uint32_t code, std::string_view parameter) {
    // Keeps the address within the table and within the three hex digits of the listing.
    if (a_.words >= Awg_Memory_Words) return Fail(Awg_Error::Out_Of_Memory);
    const int32_t address = a_.words;
    int32_t& word = a_.table[static_cast<size_t>(address)];
    // The code is stored before the parameter is checked, but words grows only at the end. A
    // failing command therefore leaves its code in the table without being counted.
    word = static_cast<int32_t>(code << 12);
    std::string text = "0x" + Hex(static_cast<uint32_t>(address), 3) + ":  " + Commands[code].name;
    text.resize(std::max(text.size(), Parameter_Column), ' ');
    text += parameter;
    // The number reading is tried first, so "x1F" is 31 and not a label name.
    if (int32_t p; Awg_Parse_Integer(parameter, p)) {
      if (p < Commands[code].low || p > Commands[code].high)
        return Fail(Awg_Error::Out_Of_Range, parameter);
      // Adding 4096 brings a negative value into 1..4095, clear of the code bits: "DIFF -1" gives
      // 0x1000 | 0xFFF = 0x1FFF.
      word |= p < 0 ? p + 4096 : p;
    } else {
      if (!Check_Label_Name(parameter)) return Fail(Awg_Error::Bad_Name, parameter);
      // The parameter bits stay 0 until Resolve ORs the address in.
      references_.push_back({std::string(parameter), line_index_, address});
    }
    a_.listing.push_back({std::move(text), address});
    ++a_.words;
    return true;
  }

  // Pass 2: every label parameter gets its label's address.
  void Resolve() {
    for (const Reference& r : references_) {
      const auto it = labels_.find(Collation_Key(r.name));
      if (it == labels_.end()) {
        // Puts back the line of the reference, as Fail would otherwise report the last line of the
        // source.
        line_index_ = r.line_index;
        Fail(Awg_Error::Undefined, r.name);
        return;
      }
      // An address is at most 2048 and so stays inside the 12 parameter bits. A CALL to a label at
      // address 16 becomes 0x8010.
      a_.table[static_cast<size_t>(r.address)] |= it->second.address;
    }
  }

  // Must run after Resolve, since a word with a label parameter is not final before that.
  void Finish_Code_Lines() {
    for (Awg_Listing_Line& l : a_.listing) {
      if (l.address < 0) continue;
      if (l.text.size() < Word_Column) l.text.resize(Word_Column, ' ');
      else if (l.text.size() > Word_Column) l.text += "  ";
      l.text += "0x" + Hex(static_cast<uint32_t>(a_.table[static_cast<size_t>(l.address)]) & 0xFFFF, 4);
    }
  }

  Awg_Assembly& a_;
  std::map<std::string, Awg_Label> labels_;  // by collation key
  std::vector<Reference> references_;
  // Counts from 0; Fail adds 1 for the user.
  int32_t line_index_ = 0;
};

// A subject fit for a message: control characters and broken UTF-8 become "?", and a long one
// is cut short.
std::string Printable(std::string_view s) {
  constexpr size_t Max_Shown = 60;
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // Tested between characters, so a multi-byte one is never split; the text may run up to 63
    // bytes before the dots. A subject that ends exactly at the limit gets no dots.
    if (out.size() >= Max_Shown) return out + "...";
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one, such
    // as a continuation byte.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length test comes before any following byte is read. 0xC0 and 0xC1 could only begin
    // overlong forms of ASCII characters.
    bool good = n != 0 && i + n <= s.size() && c >= 0x20 && c != 0x7F && c != 0xC0 && c != 0xC1;
    for (size_t k = 1; good && k < n; ++k) good = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (good) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

}  // namespace

bool Check_Label_Name(std::string_view label) {
  for (char c : label) {
    const char l = Lower(c);
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_')) return false;
  }
  return true;
}

bool Awg_Parse_Integer(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  // The index moves past either sign; value is written only on success.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view digits = text.substr(i);
  bool hex = false;
  if (!digits.empty() && (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X')) {
    hex = true;
    digits.remove_prefix(1);
  } else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    hex = true;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return false;
  if (hex) {
    uint32_t v = 0;
    int significant = 0;
    for (char c : digits) {
      const int d = Hex_Digit(c);
      if (d < 0) return false;
      // Leading zeros are not counted, so "0x0000000012" is accepted, while a ninth digit after
      // the first nonzero one is refused before the shift could lose bits.
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    // Unsigned subtraction wraps without overflow: "-$10" gives -16, and "0xFFFFFFFF" without a
    // sign gives -1.
    if (negative) v = 0u - v;
    value = static_cast<int32_t>(v);
    return true;
  }
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Lets 2147483648 through because "-2147483648" is valid; without a minus it is refused below.
    // Stopping here also keeps long digit strings from overflowing v.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t Awg_Step_Divider(const Awg_Directives& d) {
  // With a rate in #BAUD's range the result is 1 to 100000000, never 0, so Awg_Summary can divide
  // by it. 9600 gives 20833.33, rounded to 20833.
  if (d.baud != -1) return static_cast<int32_t>(std::llround(200000000.0 / d.baud));
  return d.clock;
}

std::string Awg_Expand_Sin(int32_t n, const Awg_Directives& d) {
  // The phase is reckoned in extended precision and held as a double, as the instrument's
  // programs have always been expanded; rounding is half away from zero.
  const auto level = [&d](int32_t k) {
    const long double xe = static_cast<long double>(int64_t{k} * d.sinf) * 0.000005L +
                           static_cast<long double>(d.sinph) * (1.0L / 360.0L);
    const auto x = static_cast<double>(xe);
    constexpr double Two_Pi = 6.283185307179586;
    return static_cast<int32_t>(
        std::llround(static_cast<long double>(d.sina) *
                     std::sin(static_cast<long double>(Two_Pi) * static_cast<long double>(x))));
  };
  std::string out = " ; ";
  out.reserve(out.size() + static_cast<size_t>(std::max(n, 0)) * 14);
  // Each word is the difference of two rounded levels, so rounding errors do not add up over the
  // run. With the default settings the levels 0, 31, 63, 94 make "_SIN 3" into DIFFN 31, DIFFN 32,
  // DIFF 31. #SINA's limit of 2047 keeps a difference within 4094, inside the range of both
  // commands.
  int32_t previous = level(0);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t v = level(k);
    out += k < n ? "DIFFN " : "DIFF ";
    out += std::to_string(v - previous);
    out += "; ";
    previous = v;
  }
  return out;
}

std::string Awg_Expand_Com(int32_t v, const Awg_Directives& d) {
  const std::string zero = "OUTN " + std::to_string(d.log0) + "; ";
  const std::string one = "OUTN " + std::to_string(d.log1) + "; ";
  std::string out = " ; " + zero;  // start bit
  int ones = 0;
  // Data goes out lowest bit first, and bits of v above d.bits are not sent. 65 with 8 bits gives
  // 1, 0, 0, 0, 0, 0, 1, 0.
  for (int32_t i = 0; i < d.bits; ++i) {
    const bool bit = (v >> i) & 1;
    ones += bit;
    out += bit ? one : zero;
  }
  // prty is 1 for odd and 2 for even parity, so it can be added to the count directly. 65 has two
  // ones: odd gives 3 % 2 = 1 and sends a one, even gives 4 % 2 = 0 and sends a zero.
  if (d.prty != 0) out += (d.prty + ones) % 2 == 0 ? zero : one;
  out += one;
  if (d.sbits == 2) out += one;
  return out;
}

Awg_Assembly Awg_Assemble(std::string_view source) {
  Awg_Assembly a;
  Assembler(a).Run(source);
  return a;
}

int Awg_Find_Label(const Awg_Assembly& a, std::string_view name) {
  // Names are unique regardless of case, so the first match is the only one. After a failed
  // assembly the table is empty and the answer is -1.
  for (size_t i = 0; i < a.labels.size(); ++i)
    if (Same_Text_Ignoring_Case(a.labels[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string Awg_Error_Message(const Awg_Assembly& a, bool russian) {
  const std::string s = Printable(a.error_subject);
  std::string text;
  // Every error has its case and there is no default, so a new Awg_Error needs its text added
  // here.
  switch (a.error) {
    case Awg_Error::None: return {};
    case Awg_Error::Label_Char:
      text = (russian ? "Недопустимый символ в имени метки - " : "Wrong lable - ") + s;
      break;
    case Awg_Error::Label_Empty: text = russian ? "Пустое имя метки - :" : "Wrong lable - :"; break;
    case Awg_Error::Label_Duplicate:
      text = (russian ? "Повторное определение метки - " : "Duplicate lable - ") + s;
      break;
    case Awg_Error::Invalid_Command:
      text = (russian ? "Неизвестная команда - " : "Invalid command - ") + s;
      break;
    case Awg_Error::Parameter_Missing: text = russian ? "Отсутствует параметр" : "Parameter is missing"; break;
    case Awg_Error::Out_Of_Memory:
      text = russian ? "Переполнение памяти программы" : "Out of memory";
      break;
    case Awg_Error::Wrong_Parameter:
      text = (russian ? "Неверный параметр - " : "Wrong parameter - ") + s;
      break;
    case Awg_Error::Out_Of_Range:
      // The subject comes last in Russian but first in English, so the two texts are joined
      // separately.
      text = russian ? "Параметр вне диапазона - " + s : s + " is out of range";
      break;
    case Awg_Error::Bad_Name:
      text = (russian ? "Недопустимый символ в имени параметра - " : "Wrong parameter - ") + s;
      break;
    case Awg_Error::Undefined:
      text = russian ? "Не определена метка - " + s : s + " is undefined";
      break;
    case Awg_Error::Binary:
      text = russian ? "Двоичные данные: это не текстовый файл" : "Binary data: not a text file";
      break;
  }
  return (russian ? "Ошибка в строке " : "Error in line ") + std::to_string(a.error_line) + "\r\n" +
         text;
}

std::string Awg_Summary(const Awg_Assembly& a, std::string_view file_name, bool russian,
                        char decimal_separator) {
  std::string text(file_name);
  text += russian ? "\r\n\r\nСтрок = " : "\r\n\r\nLines = ";
  text += std::to_string(a.lines);
  text += russian ? "\r\nКоманд = " : "\r\nCommands = ";
  // The share is taken of the full memory: 512 words are 25 %.
  text += std::to_string(a.words) + " (" +
          Format_Fixed(a.words * 100 * (1.0 / Awg_Memory_Words), 1, decimal_separator) + "%)";
  if (a.directives.baud != -1) {
    const double baud = a.directives.baud;
    // The rate is worked back from the rounded divider, so the figure is the one really reached.
    // For 9600 the divider 20833 gives about 9600.15, an error of about 0.0016 %; a positive error
    // means too fast.
    const double rate = 200000000.0 / Awg_Step_Divider(a.directives);
    text += russian ? "\r\nСкорость = " : "\r\nBaud Rate = ";
    text += Format_Fixed(rate, 1, decimal_separator);
    text += russian ? " (Ошибка = " : " (Err = ";
    text += Format_Fixed((rate - baud) * 100 / baud, 3, decimal_separator) + "%)";
  }
  return text;
}

std::string Awg_Panel_Summary(const Awg_Assembly& a, bool russian) {
  return (russian ? "Строк = " : "Lines = ") + std::to_string(a.lines) +
         (russian ? "  Команд = " : "  Commands = ") + std::to_string(a.words);
}

std::string Awg_Listing_Text(const Awg_Assembly& a, std::string_view path, std::string_view report) {
  const std::string rule(41, '-');
  std::string out;
  out.reserve(64 + path.size() + report.size() + a.listing.size() * 40);
  const auto line = [&out](std::string_view s) {
    out += s;
    out += "\r\n";
  };
  line(rule);
  line(path);
  line("");
  // Also works after an error: the body then ends with the last statement or label accepted, and
  // its code lines lack their words, which are added only on success.
  for (const Awg_Listing_Line& l : a.listing) line(l.text);
  line("");
  line(rule);
  line(report);
  line("");
  return out;
}
