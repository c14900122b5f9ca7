// Number text. Two kinds:
// - user-facing: the program's one decimal separator ("." or ","), taken from the user's locale at
//   start; used by the readouts, the dialogs' edits and the exports;
// - machine formats (settings integers, file contents): always "." and no locale at all.
// Nothing here calls a locale-dependent C routine after start-up, so the process may run with
// LC_NUMERIC "C".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's decimal separator, '.' or ','. Safe to read from any thread.
char Decimal_Separator();

// Sets the program's decimal separator; only '.' and ',' are accepted (false, unchanged otherwise).
bool Set_Decimal_Separator(char separator);

// The decimal separator of the user's numeric locale (LC_ALL / LC_NUMERIC / LANG), read without
// touching the process locale; '.' when that locale is unknown or its radix is neither '.' nor ','.
char User_Locale_Decimal_Separator();

// The program's thousands separator of number-format texts: 0 (the default) follows the decimal
// separator, a blank with ',' and ',' with '.'; any other character is used as it is.
char Thousands_Separator();
void Set_Thousands_Separator(char separator);

// Called once, right after the QApplication exists: takes the program's decimal separator from the
// user's locale, then sets the process's LC_NUMERIC to "C".
void Init_Number_Format();

// Fixed-point text: exactly `decimals` digits after the separator (0 gives none and no
// separator), correctly rounded, at most 15 significant digits (any digit past the fifteenth
// prints as "0"), a leading '-' only when a non-zero digit is shown, no thousands separator.
// `decimals` is limited to 0..Max_Fixed_Decimals. NaN gives "NAN", infinities "INF" / "-INF".
constexpr int Max_Fixed_Decimals = 18;
std::string Format_Fixed(double value, int decimals);                  // program's separator
std::string Format_Fixed(double value, int decimals, char separator);  // explicit separator

// Number format: the value rounded to `precision` significant digits (1..15), shown with exactly
// `decimals` decimals and its integer digits grouped by three with the thousands separator. A
// value with more integer digits than `precision` is shown in exponent form (1.2346E+12).
// NaN gives "NAN", infinities "INF" / "-INF".
std::string Format_Number(double value, int precision, int decimals);

// Parses a whole user text as a finite decimal number: blanks around it, an optional sign, digits
// with at most one separator (the program's, or `separator`), an optional exponent (e/E, sign,
// digits). Anything else, an empty text or an out-of-range value gives false and leaves `value`.
bool Parse_Float(std::string_view text, double& value);
bool Parse_Float(std::string_view text, double& value, char separator);

// Machine formats: decimal integers and shortest round-trip doubles with '.'.
std::string Int_To_Text(int64_t value);
std::string Double_To_Machine_Text(double value);
// Whole-text parses (no blanks, optional '-'; no '+'); false leaves `value` unchanged.
bool Text_To_Int(std::string_view text, int64_t& value);
bool Machine_Text_To_Double(std::string_view text, double& value);
