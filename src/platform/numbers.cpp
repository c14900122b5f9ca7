#include "platform/numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

std::atomic<char> program_separator{'.'};

constexpr int Significant_Digits = 15;

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim_Blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// |value| rounded to 15 significant digits: the digits (no point) and the decimal exponent.
struct Sig_Digits {
  std::string digits;
  int exponent = 0;
};

Sig_Digits Round_To_Significant(double magnitude) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                               Significant_Digits - 1);
  const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = text.find('e');
  Sig_Digits out;
  for (char c : text.substr(0, e))
    if (Is_Digit(c)) out.digits += c;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                  out.exponent);
  return out;
}

// Lays out 15 significant digits with the given exponent as fixed-point text with `decimals`
// decimals (the caller has checked that the digits fit into them); '.' as separator.
std::string Lay_Out_Fixed(const Sig_Digits& s, int decimals) {
  std::string integer, fraction;
  if (s.exponent >= 0) {
    const size_t int_len = static_cast<size_t>(s.exponent) + 1;
    integer = s.digits.substr(0, std::min(int_len, s.digits.size()));
    integer.resize(int_len, '0');
    if (int_len < s.digits.size()) fraction = s.digits.substr(int_len);
  } else {
    integer = "0";
    fraction = std::string(static_cast<size_t>(-s.exponent - 1), '0') + s.digits;
  }
  fraction.resize(static_cast<size_t>(decimals), '0');
  return decimals > 0 ? integer + "." + fraction : integer;
}

std::string Fixed_Magnitude(double magnitude, int decimals) {
  const Sig_Digits s = Round_To_Significant(magnitude);
  if (s.exponent + 1 + decimals > Significant_Digits) return Lay_Out_Fixed(s, decimals);
  // Rounding at `decimals` keeps within 15 significant digits: round once, at that place.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// Checks the user's number syntax and rewrites it for from_chars: '.' as separator, no '+'.
bool Normalise_User_Number(std::string_view s, char separator, std::string& out) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (Is_Digit(s[i])) {
      digits = true;
      out += s[i];
    } else if (s[i] == separator && !point) {
      point = true;
      out += '.';
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  out += 'e';
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!Is_Digit(s[i])) return false;
    out += s[i];
  }
  return true;
}

bool Parse_Whole(std::string_view text, double& value) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

char Decimal_Separator() { return program_separator.load(std::memory_order_relaxed); }

bool Set_Decimal_Separator(char separator) {
  if (separator != '.' && separator != ',') return false;
  program_separator.store(separator, std::memory_order_relaxed);
  return true;
}

namespace {
std::atomic<char> thousands_separator{0};
}  // namespace

char Thousands_Separator() {
  const char c = thousands_separator.load(std::memory_order_relaxed);
  if (c != 0) return c;
  return Decimal_Separator() == ',' ? ' ' : ',';
}

void Set_Thousands_Separator(char separator) { thousands_separator.store(separator, std::memory_order_relaxed); }

char User_Locale_Decimal_Separator() {
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  const char sep = radix != nullptr && radix[0] == ',' ? ',' : '.';
  freelocale(user);
  return sep;
}

void Init_Number_Format() {
  Set_Decimal_Separator(User_Locale_Decimal_Separator());
  setlocale(LC_NUMERIC, "C");
}

std::string Format_Fixed(double value, int decimals) {
  return Format_Fixed(value, decimals, Decimal_Separator());
}

std::string Format_Fixed(double value, int decimals, char separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  decimals = std::clamp(decimals, 0, Max_Fixed_Decimals);
  std::string text = Fixed_Magnitude(std::fabs(value), decimals);
  std::replace(text.begin(), text.end(), '.', separator);
  const bool shows_non_zero = text.find_first_of("123456789") != std::string::npos;
  return value < 0 && shows_non_zero ? "-" + text : text;
}

std::string Format_Number(double value, int precision, int decimals) {
  if (!std::isfinite(value)) return Format_Fixed(value, 0);
  precision = std::clamp(precision, 1, 15);
  decimals = std::clamp(decimals, 0, Max_Fixed_Decimals);
  const double a = std::fabs(value);
  // Integer digits of the value rounded to `precision` significant digits.
  int exponent = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
  if (a != 0) {
    const std::string probe = Format_Fixed(a / std::pow(10.0, exponent), precision - 1, '.');
    if (probe.rfind("10", 0) == 0) ++exponent;  // 9.99995 rounded up to 10.0000
  }
  if (exponent + 1 > precision) {
    std::string mantissa = Format_Fixed(value / std::pow(10.0, exponent), precision - 1);
    return mantissa + "E+" + std::to_string(exponent);
  }
  // Digits past the last significant one print as zeros.
  const int shown = std::min(decimals, std::max(0, precision - 1 - exponent));
  std::string text = Format_Fixed(value, shown);
  if (decimals > shown) {
    if (shown == 0) text += Decimal_Separator();
    text.append(static_cast<size_t>(decimals - shown), '0');
  }
  const size_t begin = text[0] == '-' ? 1 : 0;
  size_t end = text.find(Decimal_Separator());
  if (end == std::string::npos) end = text.size();
  const char group = Thousands_Separator();
  for (size_t i = end; i > begin + 3; i -= 3) text.insert(i - 3, 1, group);
  return text;
}

bool Parse_Float(std::string_view text, double& value) {
  return Parse_Float(text, value, Decimal_Separator());
}

bool Parse_Float(std::string_view text, double& value, char separator) {
  std::string normal;
  if (!Normalise_User_Number(Trim_Blanks(text), separator, normal)) return false;
  return Parse_Whole(normal, value);
}

std::string Int_To_Text(int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string Double_To_Machine_Text(double value) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

bool Text_To_Int(std::string_view text, int64_t& value) {
  int64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

bool Machine_Text_To_Double(std::string_view text, double& value) {
  // from_chars takes "inf", "nan" and hex digits only on request; the text must be all number.
  for (char c : text)
    if (!Is_Digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
  return Parse_Whole(text, value);
}
