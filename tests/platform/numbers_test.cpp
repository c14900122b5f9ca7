/*
 * Checks the conversions between numbers and text, both for the user, with a chosen decimal
 * separator, and for machines, with a fixed point. The separators are state of the whole program,
 * so the tests that change them put the point back before the next test runs. Parsing is checked
 * for its result and for leaving the caller's variable alone on failure. The last tests switch
 * LC_ALL for a moment to see which separator the user's locale supplies.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/numbers.h"

namespace {

// Puts the point back when a test's scope ends, also when a failed ASSERT returns early. It sets
// '.' whatever was there before, and does not touch the thousands separator.
class SeparatorGuard {
 public:
  ~SeparatorGuard() { Set_Decimal_Separator('.'); }
};

TEST(DecimalSeparator, OnlyPointOrCommaIsTaken) {
  SeparatorGuard guard;
  EXPECT_TRUE(Set_Decimal_Separator(','));
  EXPECT_EQ(Decimal_Separator(), ',');
  // A refused character leaves the comma set above in force. The int cast keeps '\0' legible in a
  // failure message.
  for (char bad : {';', ' ', '\0', '0'}) EXPECT_FALSE(Set_Decimal_Separator(bad)) << int(bad);
  EXPECT_EQ(Decimal_Separator(), ',');
  EXPECT_EQ(Format_Fixed(1.5, 1), "1,5");
  EXPECT_EQ(Format_Fixed(1.5, 1, '.'), "1.5");
}

TEST(FormatFixed, RoundsOnceAndKeepsFifteenSignificantDigits) {
  // Digits past the fifteenth significant one become zeros: 1.0 / 3 with 17 decimals shows fifteen
  // threes, then two zeros. The rounding may carry, as 999.9999999999999 turns into 1000.
  const struct { double value; int decimals; const char* text; } cases[] = {
      {1234.5678, 2, "1234.57"},
      {1.005, 2, "1.00"},  // the double lies just below 1.005
      {0.6, 0, "1"},
      {0.04, 1, "0.0"},
      {12.7, -3, "13"},    // negative decimals count as none
      {999.9999999999999, 12, "1000.000000000000"},
      {0.1, 18, "0.100000000000000000"},  // not 0.100000000000000006
      {0.1, 40, "0.100000000000000000"},  // capped at 18 decimals
      {1.0 / 3, 17, "0.33333333333333300"},
      {123456789012345678.0, 0, "123456789012346000"},
      {123456789012345678.0, 2, "123456789012346000.00"},
      {-2.25e-7, 9, "-0.000000225"},
      {-0.0004, 3, "0.000"},  // no sign without a non-zero digit
      {-0.0006, 3, "-0.001"},
      {-0.0, 1, "0.0"},
      {NAN, 2, "NAN"},
      {INFINITY, 2, "INF"},
      {-INFINITY, 0, "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format_Fixed(c.value, c.decimals, '.'), c.text) << c.value << " / " << c.decimals;
  EXPECT_EQ(Format_Fixed(1e300, 0, '.'), "1" + std::string(300, '0'));
}

// Turns a refused parse into nullopt so that one table can hold both outcomes. The start value
// -777 is no expected result in that table, so it reveals a failed parse that wrote to its output.
std::optional<double> Parsed(const char* text, char separator) {
  double v = -777;
  if (!Parse_Float(text, v, separator)) {
    EXPECT_EQ(v, -777) << "a failed parse changed the value: " << text;
    return std::nullopt;
  }
  return v;
}

TEST(FormatNumber, SignificantDigitsDecimalsAndThousands) {
  struct Case {
    double value;
    int precision, decimals;
    char decimal, thousands;  // thousands 0: the default for the decimal separator
    const char* text;
  };
  // Precision limits the significant digits, decimals only the places shown: 1234.5678 at
  // precision 5 becomes 1234.6, then prints as 1,234.60. The exponent form is chosen after
  // rounding: 99999.7 has five integer digits, but rounds to 100000, which has six.
  const Case cases[] = {
      {1234567, 15, 0, '.', 0, "1,234,567"},
      {1234567, 15, 0, ',', 0, "1 234 567"},
      {791.45208912, 5, 2, '.', 0, "791.45"},
      {1234.5678, 5, 2, '.', 0, "1,234.60"},  // past the fifth digit: zeros
      {-1234.5678, 5, 2, ',', ' ', "-1 234,60"},
      {66, 15, 1, '.', 0, "66.0"},
      {999.999, 5, 2, '.', 0, "1,000.00"},
      {0, 5, 2, '.', 0, "0.00"},
      {123456.7, 5, 2, '.', 0, "1.2346E+5"},  // more integer digits than the precision
      {99999.7, 5, 2, '.', 0, "1.0000E+5"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Set_Decimal_Separator(c.decimal));
    // Passing 0 returns to the default: a comma beside a decimal point, a space beside a decimal
    // comma.
    Set_Thousands_Separator(c.thousands);
    EXPECT_EQ(Format_Number(c.value, c.precision, c.decimals), c.text) << c.value;
  }
  EXPECT_EQ(Format_Number(std::nan(""), 5, 2), "NAN");
  Set_Decimal_Separator('.');
  Set_Thousands_Separator(0);
}

TEST(ParseFloat, TakesTheWholeTextWithTheGivenSeparator) {
  // Digits on one side of the separator are enough, so "1," and ",5" pass while "," alone fails.
  // Outer spaces are skipped, inner ones refused. A value too large for a double, such as 1e400,
  // is a failure and not infinity.
  const struct { const char* text; char sep; std::optional<double> want; } cases[] = {
      {"12,5", ',', 12.5},   {"12.5", ',', std::nullopt}, {"12.5", '.', 12.5},
      {"12,5", '.', std::nullopt}, {" -3,25e2 ", ',', -325.0}, {"+1", ',', 1.0},
      {"1,", ',', 1.0},      {",5", ',', 0.5},           {"1e+3", '.', 1000.0},
      {"1E-2", '.', 0.01},   {"", '.', std::nullopt},    {"   ", '.', std::nullopt},
      {"1,2,3", ',', std::nullopt}, {"1e", '.', std::nullopt}, {"e5", '.', std::nullopt},
      {"-", '.', std::nullopt}, {",", ',', std::nullopt}, {"inf", '.', std::nullopt},
      {"nan", '.', std::nullopt}, {"0x10", '.', std::nullopt}, {"1e400", '.', std::nullopt},
      {"12a", '.', std::nullopt}, {"1 234", '.', std::nullopt}, {"--1", '.', std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text, c.sep), c.want) << '"' << c.text << '"';
}

TEST(ParseFloat, DefaultsToTheProgramSeparator) {
  SeparatorGuard guard;
  double v = 0;
  Set_Decimal_Separator(',');
  EXPECT_TRUE(Parse_Float("98,5", v));
  EXPECT_EQ(v, 98.5);
  EXPECT_FALSE(Parse_Float("12.5", v));
  EXPECT_EQ(v, 98.5);
}

TEST(MachineText, IntegersAndDoublesRoundTripWithoutLocale) {
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(Int_To_Text(lowest), "-9223372036854775808");
  int64_t i = 5;
  EXPECT_TRUE(Text_To_Int("-9223372036854775808", i));
  EXPECT_EQ(i, lowest);
  // Stricter than Parse_Float: outer spaces and a leading plus are refused. 9223372036854775808 is
  // one above the int64 maximum.
  for (const char* bad : {"", " 1", "1 ", "+1", "12x", "9223372036854775808", "1.0"}) {
    EXPECT_FALSE(Text_To_Int(bad, i)) << bad;
    EXPECT_EQ(i, lowest);
  }
  // The comparison is exact, so the text must carry enough digits to identify the double; 0.1 must
  // still come out as plain "0.1", without its binary tail.
  for (double d : {0.1, 1.0 / 3, -2.5e-300, 1e22, 6.02214076e23}) {
    double back = 0;
    ASSERT_TRUE(Machine_Text_To_Double(Double_To_Machine_Text(d), back)) << d;
    EXPECT_EQ(back, d);
  }
  EXPECT_EQ(Double_To_Machine_Text(0.1), "0.1");
  double d = 7;
  for (const char* bad : {"", "1,5", "inf", "nan", " 1", "1e999", "0x1p3"}) {
    EXPECT_FALSE(Machine_Text_To_Double(bad, d)) << bad;
    EXPECT_EQ(d, 7);
  }
}

// Runs f with LC_ALL set to `name`, then restores the environment.
template <typename F>
void With_LC_ALL(const char* name, F f) {
  const char* old = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer that getenv returned. The optional keeps an
  // unset variable apart from an empty one.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // LC_ALL outranks LC_NUMERIC and LANG, so it alone decides the locale whatever the machine has
  // set.
  setenv("LC_ALL", name, 1);
  f();
  if (saved) setenv("LC_ALL", saved->c_str(), 1); else unsetenv("LC_ALL");
}

char Separator_Under(const char* name) {
  char sep = 0;
  With_LC_ALL(name, [&] { sep = User_Locale_Decimal_Separator(); });
  return sep;
}

TEST(UserLocale, RadixOfTheUsersLocaleWithPointAsFallback) {
  EXPECT_EQ(Separator_Under("C"), '.');
  EXPECT_EQ(Separator_Under("xx_XX.no-such-locale"), '.');
  // Checked where such a locale is installed.
  for (const char* comma_locale : {"ru_RU.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    const locale_t l = newlocale(LC_NUMERIC_MASK, comma_locale, static_cast<locale_t>(nullptr));
    // A null handle means that the locale is not installed, and the name is skipped; the handle
    // serves only as this probe.
    if (l == static_cast<locale_t>(nullptr)) continue;
    freelocale(l);
    EXPECT_EQ(Separator_Under(comma_locale), ',') << comma_locale;
  }
}

TEST(UserLocale, InitTakesTheSeparatorAndLeavesNumericLocaleC) {
  SeparatorGuard guard;
  // Starting from the comma shows that the point found afterwards was written by the call.
  Set_Decimal_Separator(',');
  With_LC_ALL("C", [] { Init_Number_Format(); });
  EXPECT_EQ(Decimal_Separator(), '.');
  // A null locale name only queries. LC_NUMERIC has to stay "C" because printf and strtod take
  // their radix character from it.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
