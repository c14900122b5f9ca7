// The INI store: value codecs, the reading rules of the file text and the order it keeps.
#include "files/ini_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace {

class Separator_Guard {
 public:
  explicit Separator_Guard(char s) : old_(Decimal_Separator()) { Set_Decimal_Separator(s); }
  ~Separator_Guard() { Set_Decimal_Separator(old_); }

 private:
  char old_;
};

TEST(IniCodec, Integers) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {"0", 0}, {"32", 32}, {"-5", -5}, {"+7", 7}, {"  12", 12}, {"000000000000000000012", 12},
      {"0x20", 32}, {"0X20", 32}, {"x20", 32}, {"X1f", 31}, {"$FF", 255}, {"-0x10", -16},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"0xFFFFFFFF", -1},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"0x100000000", std::nullopt},
      {"20 mV", std::nullopt}, {"12 ", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"0x", std::nullopt}, {"$", std::nullopt}, {"1.5", std::nullopt}, {"0x1G", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse_Ini_Integer(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniCodec, FloatsReadWithEitherSeparator) {
  for (char sep : {'.', ','}) {
    Separator_Guard guard(sep);
    struct Case {
      const char* text;
      std::optional<double> value;
    };
    const Case cases[] = {
        {"5000000", 5e6}, {"0.5", 0.5}, {"0,5", 0.5}, {"-1e3", -1000.0}, {"4999999,5", 4999999.5},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.5.2", std::nullopt},
        {"1,5.2", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const Case& c : cases)
      EXPECT_EQ(Parse_Ini_Float(c.text), c.value) << '"' << c.text << "\" separator " << sep;
  }
}

TEST(IniCodec, FloatsWrittenWithTheProgramSeparator) {
  struct Case {
    double value;
    const char* point;
    const char* comma;
  };
  const Case cases[] = {
      {5000000.0, "5000000", "5000000"},
      {0.1, "0.1", "0,1"},
      {-2.5, "-2.5", "-2,5"},
      {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
      {1e20, "1e+20", "1e+20"},
      {1.5e-7, "1.5e-07", "1,5e-07"},
  };
  for (const Case& c : cases) {
    {
      Separator_Guard guard('.');
      EXPECT_EQ(Format_Ini_Float(c.value), c.point);
    }
    Separator_Guard guard(',');
    EXPECT_EQ(Format_Ini_Float(c.value), c.comma);
    // What is written reads back (to the 15 digits written).
    const std::optional<double> back = Parse_Ini_Float(c.comma);
    ASSERT_TRUE(back) << c.comma;
    EXPECT_NEAR(*back, c.value, std::abs(c.value) * 1e-14);
  }
}

TEST(IniCodec, Binary) {
  using Bytes = std::vector<uint8_t>;
  EXPECT_EQ(Parse_Ini_Binary("00A1ff"), (Bytes{0x00, 0xA1, 0xFF}));
  EXPECT_EQ(Parse_Ini_Binary("ABC"), (Bytes{0xAB}));  // an odd last digit is dropped
  EXPECT_EQ(Parse_Ini_Binary(""), Bytes{});
  EXPECT_EQ(Parse_Ini_Binary("0G"), std::nullopt);
  EXPECT_EQ(Parse_Ini_Binary("12 4"), std::nullopt);
  const uint8_t data[] = {0x00, 0xA1, 0xB2, 0x0F};
  EXPECT_EQ(Format_Ini_Binary(data, sizeof data), "00A1B20F");
}

TEST(IniStore, ReadingRules) {
  Ini_Store s;
  s.Parse(
      "orphan=before any section\r\n"
      "[ Common ]\r\n"
      "  Grid = 1  \r\n"
      "; a comment=1\r\n"
      "\r\n"
      "GRID=0\r\n"
      "Path=C:\\dir\\a=b.kvg\r\n"
      "no equals sign here\r\n"
      "Empty=\r\n"
      "[common]\r\n"
      "Late=1\r\n");
  EXPECT_TRUE(s.Section_Exists("COMMON"));
  EXPECT_EQ(s.Read_Value("common", "grid"), "1");  // first occurrence, any case, trimmed
  EXPECT_EQ(s.Read_Value("Common", "Path"), "C:\\dir\\a=b.kvg");
  EXPECT_EQ(s.Read_Value("Common", "Empty"), "");
  EXPECT_FALSE(s.Value_Exists("Common", "Late"));  // the second section of the name is not read
  EXPECT_FALSE(s.Value_Exists("Common", "a comment"));
  EXPECT_FALSE(s.Value_Exists("Common", "no equals sign here"));
  EXPECT_FALSE(s.Value_Exists("Common", "orphan"));
  EXPECT_EQ(s.Read_Integer("Common", "Empty", 7), 7);
  EXPECT_EQ(s.Read_Integer("Common", "Missing", 7), 7);
  EXPECT_TRUE(s.Read_Bool("Common", "Grid", false));
  EXPECT_EQ(s.Read_String("Nowhere", "Grid", "d"), "d");
}

TEST(IniStore, KeepsTheOrderOfTheFile) {
  Ini_Store s;
  // LF-only and CR-only line ends are read too.
  s.Parse("[A]\nx=1\nloose line\ny=2\r[B]\nz=3\n[C]\nw=4\n");
  s.Write_Integer("a", "X", 10);  // replaced in place, the stored name stays
  s.Write_Integer("A", "new", 11);  // appended to its section
  s.Erase_Section("b");
  s.Write_Integer("B", "z", 30);  // created again: at the end
  s.Write_Bool("D", "flag", true);
  EXPECT_EQ(s.Text(),
            "[A]\r\nx=10\r\nloose line\r\ny=2\r\nnew=11\r\n\r\n"
            "[C]\r\nw=4\r\n\r\n"
            "[B]\r\nz=30\r\n\r\n"
            "[D]\r\nflag=1\r\n\r\n");
}

TEST(IniStore, ErasesEverySectionOfTheName) {
  Ini_Store s;
  s.Parse("[A]\r\nx=1\r\n[a]\r\nx=2\r\n");
  s.Erase_Section("A");
  EXPECT_FALSE(s.Section_Exists("a"));
  EXPECT_EQ(s.Text(), "");
}

TEST(IniStore, RefusesValuesThatWouldBreakTheLine) {
  Ini_Store s;
  EXPECT_FALSE(s.Write_String("A", "name", "evil\r\n[System]\r\nKorvix_INI_FILE=1"));
  EXPECT_FALSE(s.Write_String("A", "name", "a\nb"));
  EXPECT_FALSE(s.Section_Exists("A"));
  EXPECT_TRUE(s.Write_String("A", "name", "plain; text = fine"));
  Ini_Store back;
  back.Parse(s.Text());
  EXPECT_EQ(back.Read_Value("A", "name"), "plain; text = fine");
}

}  // namespace
