// The generator-program assembler: .kvg source text in, program image, label table, listing
// and diagnostics out. Pure: no files, no GUI, no globals; Load_Awg_File (awg_file.h) reads the
// file, reports and applies around it.
//
// The language, in short: one or more statements a line separated by ";", "//" starts a
// comment, "name:" at the start of a line defines a label, every statement is a mnemonic and
// one parameter (a number, or a label for the commands). The 15 commands make one 16-bit word
// each (code in bits 15..12, parameter in bits 11..0, negative numbers as 12-bit two's
// complement); the directives (#CLOCK, #AMP, ...) set one value each from that statement on;
// the macros _SIN and _COM expand into runs of commands; a bare number n is "OUT n" (or "_COM n"
// after "#DCOM 1"). Pass 1 assembles and collects label references, pass 2 resolves them; the
// first error ends the assembly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using AWG_Program_Word = uint16_t;
constexpr int Awg_Memory_Words = 2048;
// The value of ComboBox_AWG's first entry ("D1 trigger mark OFF"): no address.
constexpr int32_t Awg_Select_None = 2048;

// True when every character of `label`, in lower case, is one of a-z, 0-9 and "_" (so the empty
// text passes too).
bool Check_Label_Name(std::string_view label);

// The whole text as a signed 32-bit integer: an optional sign, then decimal digits, or up to
// eight significant hexadecimal digits after "$", "x", "X", "0x" or "0X" (a 32-bit pattern,
// negated after a "-"). False for anything else, the empty text included.
bool Awg_Parse_Integer(std::string_view text, int32_t& value);

// The directive values; -1 in clock, amp and baud means "not given".
struct Awg_Directives {
  int32_t clock = -1;     // #CLOCK   0..100000000  step-time divider
  int32_t amp = -1;       // #AMP     0..100        generator amplitude, 40 mV a unit
  int32_t nomsg = 0;      // #NOMSG   0..2          1: no summary box, 2: no error box either
  int32_t baud = -1;      // #BAUD    2..200000000  step rate as a serial bit rate
  int32_t autor = 1;      // #AUTOR   0..1          start the program after the upload
  int32_t dc_offset = 0;  // #DC_OFFSET -3000..3300 generator DC level, mV
  int32_t sinf = 1000;    // #SINF    0..100000     _SIN frequency factor
  int32_t sina = 1000;    // #SINA    0..2047       _SIN amplitude
  int32_t sinph = 0;      // #SINPH   0..359        _SIN start phase, degrees
  int32_t log0 = 0;       // #LOG0    0..4095       _COM level of a 0 bit and the start bit
  int32_t log1 = 3300;    // #LOG1    0..4095       _COM level of a 1 bit and the stop bits
  int32_t bits = 8;       // #BITS    5..9          _COM data bits
  int32_t prty = 0;       // #PRTY    0..2          _COM parity: none, odd, even
  int32_t sbits = 1;      // #SBITS   1..2          _COM stop bits
  int32_t dcom = 0;       // #DCOM    0..1          a bare number is _COM (1) or OUT (0)
};

// The step-time divider the program asks for: from #BAUD (round(200000000 / baud)) when given,
// else #CLOCK, else -1.
int32_t Awg_Step_Divider(const Awg_Directives& d);

// The macro expansions, as texts of statements each followed by "; ", starting with " ; ".
// _SIN n (1..2048): n difference words of a sampled sine (DIFFN ..., the last one DIFF);
// _COM v (0..511): the OUTN words of one serial character (start, data, parity, stop bits).
std::string Awg_Expand_Sin(int32_t n, const Awg_Directives& d);
std::string Awg_Expand_Com(int32_t v, const Awg_Directives& d);

enum class Awg_Error {
  None,
  Label_Char,         // a label with a character outside a-z, 0-9, "_"
  Label_Empty,        // ":" with nothing before it
  Label_Duplicate,    // a label defined a second time (any case)
  Invalid_Command,    // a mnemonic in none of the tables
  Parameter_Missing,  // a statement without its parameter
  Out_Of_Memory,      // a command after 2048 words
  Wrong_Parameter,    // a directive's or macro's parameter not an integer in its range
  Out_Of_Range,       // a command's numeric parameter outside the command's range
  Bad_Name,           // a command's parameter neither a number nor a label name
  Undefined,          // a label parameter that names no label (pass 2)
  Binary,             // a line holding a NUL byte: not a text file
};

struct Awg_Label {
  std::string name;  // as written in its definition
  int32_t address;   // the address of the next word where it stands (2048 after a full program)
};

// One line of the listing's body: a label, a directive or macro, or a code line; a code line
// gets its final word appended when the assembly succeeds.
struct Awg_Listing_Line {
  std::string text;
  int32_t address = -1;  // the code line's word, -1 for other lines
};

struct Awg_Assembly {
  // The program image: one word in the low 16 bits of each entry, the rest 0. After an error
  // it holds the words assembled before it (and the failing command's code).
  std::array<int32_t, Awg_Memory_Words> table{};
  int32_t words = 0;  // words assembled (the address counter)
  int32_t lines = 0;  // lines of the source
  std::vector<Awg_Label> labels;  // in the label table's order (case-blind, "_" < digits < letters)
  Awg_Directives directives;      // their values at the end (or at the error)
  std::vector<Awg_Listing_Line> listing;
  Awg_Error error = Awg_Error::None;
  int32_t error_line = 0;     // 1-based line of the error
  std::string error_subject;  // the label, mnemonic, parameter or name the error is about

  bool Ok() const { return error == Awg_Error::None; }
};

// Assembles a whole source text; lines end at CR, LF or CR LF.
Awg_Assembly Awg_Assemble(std::string_view source);

// The position of the label `name` (any case) in a.labels, or -1.
int Awg_Find_Label(const Awg_Assembly& a, std::string_view name);

// --- texts (English, or Russian when `russian`) ---------------------------------------------

// "Error in line n\r\n" + the error's text. A long or non-printable subject is shortened and
// made printable.
std::string Awg_Error_Message(const Awg_Assembly& a, bool russian);
// The summary of a successful assembly: the file's name, the lines, the words and their share
// of the memory, and with #BAUD the bit rate the divider gives and its error.
std::string Awg_Summary(const Awg_Assembly& a, std::string_view file_name, bool russian,
                        char decimal_separator);
// The short report for the generator panel: "Lines = L  Commands = W".
std::string Awg_Panel_Summary(const Awg_Assembly& a, bool russian);
// The listing file's text (lines end with CR LF): a rule, the source's path, the body, a rule,
// the report (the summary or the error message), an empty line.
std::string Awg_Listing_Text(const Awg_Assembly& a, std::string_view path, std::string_view report);
