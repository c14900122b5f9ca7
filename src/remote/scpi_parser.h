// The SCPI command language as the remote control reads it: one line (a program message) split
// into its commands (program message units), each with its header and parameters; headers
// matched against the command table's patterns in their long and short forms; numbers with
// their unit suffixes. Pure: no program state, no Qt, no allocation beyond the results.
//
// A line is "unit;unit;...". A unit is a header, then (after white space) parameters separated
// by commas. A header is a common command ("*IDN?") or a path of mnemonics separated by colons,
// each with an optional numeric suffix ("CHAN2"), optionally led by a colon (from the root) and
// ended by "?" for a query. Parameters are numbers ("-1.5e-3", "10 MV"), character data ("ON",
// "CHANnel1") or strings in single or double quotes (a quote doubled inside stands for itself).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The standard error codes the remote control reports, with their standard texts.
enum Scpi_Error_Code : int {
  Scpi_No_Error = 0,
  Scpi_Command_Error = -100,
  Scpi_Invalid_Character = -101,
  Scpi_Syntax_Error = -102,
  Scpi_Invalid_Separator = -103,
  Scpi_Data_Type_Error = -104,
  Scpi_Parameter_Not_Allowed = -108,
  Scpi_Missing_Parameter = -109,
  Scpi_Undefined_Header = -113,
  Scpi_Header_Suffix_Out_Of_Range = -114,
  Scpi_Numeric_Data_Error = -120,
  Scpi_Invalid_Suffix = -131,
  Scpi_Suffix_Not_Allowed = -138,
  Scpi_Invalid_Character_Data = -141,
  Scpi_String_Data_Error = -150,
  Scpi_Execution_Error = -200,
  Scpi_Settings_Conflict = -221,
  Scpi_Data_Out_Of_Range = -222,
  Scpi_Too_Much_Data = -223,
  Scpi_Illegal_Parameter_Value = -224,
  Scpi_Data_Stale = -230,
  Scpi_Hardware_Error = -240,
  Scpi_Hardware_Missing = -241,
  Scpi_Mass_Storage_Error = -250,
  Scpi_File_Name_Not_Found = -256,
  Scpi_File_Name_Error = -257,
  Scpi_Queue_Overflow = -350,
  Scpi_Query_Error = -400,
};
// "Undefined header", ...; "Error" for a code it does not know.
const char* Scpi_Error_Text(int code);

struct Scpi_Error {
  int code = Scpi_No_Error;
  std::string detail;  // what was wrong, for the error queue's text ("" for nothing more)
  explicit operator bool() const { return code != Scpi_No_Error; }
};

// One mnemonic of a header as written: upper-cased, with its numeric suffix (-1 when none).
struct Scpi_Node {
  std::string name;
  int suffix = -1;
};

struct Scpi_Header {
  bool common = false;    // "*IDN?": one node, without the star
  bool absolute = false;  // led by a colon
  bool query = false;
  std::vector<Scpi_Node> nodes;
  std::string text;  // as written, for error messages
};

struct Scpi_Param {
  enum class Kind { Number, Characters, String };
  Kind kind = Kind::Characters;
  double number = 0;   // Number
  std::string text;    // Characters: upper-cased; String: the contents; Number: as written
  std::string suffix;  // Number: the unit suffix, upper-cased ("" for none)
};

struct Scpi_Unit {
  Scpi_Header header;
  std::vector<Scpi_Param> params;
  Scpi_Error error;  // set: the unit could not be read (and the line stops here)
};

// The units of one line (without its terminator). A unit that cannot be read is the last one
// returned, with its error.
std::vector<Scpi_Unit> Parse_Program_Message(std::string_view line);

// ---- Command patterns ------------------------------------------------------------------------

// A pattern as the command table writes it: ":CHANnel#:SCALe", "SYSTem:ERRor[:NEXT]", "*IDN".
// Upper-case letters are the short form, the whole mnemonic the long one; "#" takes a numeric
// suffix (1 when none is written); a node in brackets may be left out.
struct Scpi_Pattern_Node {
  std::string short_form, long_form;  // upper-case
  bool suffix = false;
  bool optional = false;
};
struct Scpi_Pattern {
  bool common = false;
  std::vector<Scpi_Pattern_Node> nodes;
};
Scpi_Pattern Compile_Pattern(std::string_view pattern);

// The numeric suffixes the nodes of `nodes` take in `pattern` (1 when a "#" node has none
// written), in the order of the "#" nodes; nothing when they do not match.
std::optional<std::vector<int>> Match_Pattern(const Scpi_Pattern& pattern, bool common,
                                              const std::vector<Scpi_Node>& nodes);

// A mnemonic parameter against a choice written like a pattern node ("NORMal", "CHANnel#"):
// true on a match, with the suffix (1 when none written) in *suffix when the choice takes one.
bool Match_Choice(const Scpi_Param& param, std::string_view choice, int* suffix = nullptr);

// ---- Numbers ---------------------------------------------------------------------------------

// A number parameter in the unit `unit` ("S", "V", "HZ"; "" for a plain number): the value with
// its suffix's multiplier applied ("MS" = 1e-3 s, "KHZ" = 1e3 Hz, "MHZ" = 1e6 Hz). Errors: not a
// number (-104), or a suffix that is not of that unit (-131).
std::optional<double> Number_In(const Scpi_Param& param, std::string_view unit, Scpi_Error& error);
// A boolean parameter: ON, OFF, 1 or 0 (any number: non-zero is on).
std::optional<bool> Boolean_Of(const Scpi_Param& param, Scpi_Error& error);

// A number as a response carries it: the shortest text that reads back as the same double, or
// 9.91E+37 (the standard "not a number") for NaN and the infinities.
std::string Scpi_Number(double v);
constexpr const char* Scpi_Not_A_Number = "9.91E+37";
// An IEEE 488.2 definite-length block: "#" digit-count length bytes.
std::string Scpi_Block(std::string_view bytes);
// A response string: in double quotes, a quote doubled.
std::string Scpi_String(std::string_view text);
