// The SCPI language as the remote control reads it: lines into commands, headers against the
// table's patterns, numbers with their units, and the forms of the answers.
#include "remote/scpi_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A line's units written back compactly: "h:TIM:SCAL? p:1|n:2e-3 MS" and "E-102" for an error.
std::string Shape(const std::vector<Scpi_Unit>& units) {
  std::string s;
  for (const Scpi_Unit& u : units) {
    if (!s.empty()) s += " / ";
    if (u.error) {
      s += "E" + std::to_string(u.error.code);
      continue;
    }
    s += u.header.common ? "*" : u.header.absolute ? ":" : "";
    for (size_t i = 0; i < u.header.nodes.size(); ++i) {
      if (i > 0) s += ":";
      s += u.header.nodes[i].name;
      if (u.header.nodes[i].suffix >= 0) s += std::to_string(u.header.nodes[i].suffix);
    }
    if (u.header.query) s += "?";
    for (const Scpi_Param& p : u.params) {
      s += " ";
      switch (p.kind) {
        case Scpi_Param::Kind::Number: s += "n" + Scpi_Number(p.number) + (p.suffix.empty() ? "" : "[" + p.suffix + "]"); break;
        case Scpi_Param::Kind::Characters: s += "c" + p.text; break;
        case Scpi_Param::Kind::String: s += "s'" + p.text + "'"; break;
      }
    }
  }
  return s;
}

TEST(Scpi_Parser, LinesSplitIntoCommandsWithTheirParameters) {
  const struct {
    const char* line;
    const char* shape;
  } cases[] = {
      {"*IDN?", "*IDN?"},
      {"*rst", "*RST"},
      {":TIMebase:SCALe 1e-3", ":TIMEBASE:SCALE n0.001"},
      {"tim:scal? ; :chan2:scal 0.5", "TIM:SCAL? / :CHAN2:SCAL n0.5"},
      {"  :TRIG:SOUR  chan2  ", ":TRIG:SOUR cCHAN2"},
      {":MEAS:VPP? CHANnel1", ":MEAS:VPP? cCHANNEL1"},
      {":TIM:SCAL 10 ms", ":TIM:SCAL n10[MS]"},
      {":TIM:SCAL +.5E+1US", ":TIM:SCAL n5[US]"},
      {":SOUR:FREQ 1.5KHZ", ":SOUR:FREQ n1.5[KHZ]"},
      {":X 1,-2 , 3", ":X n1 n-2 n3"},
      {":X 1EX", ":X n1[EX]"},
      {":MMEM:STOR:DATA \"/tmp/a b.kvd\"", ":MMEM:STOR:DATA s'/tmp/a b.kvd'"},
      {":X 'it''s', \"a\"\"b\"", ":X s'it's' s'a\"b'"},
      {":X \"Привет\"", ":X s'Привет'"},
      {"*CLS;;*IDN?;", "*CLS / *IDN?"},
      {"", ""},
      // Faults: the units before one are kept, the faulty one ends the line.
      {"*IDN?;:FOO#", "*IDN? / E-102"},
      {":TIM:SCAL 1,", "E-109"},
      {"*IDN?;:TIM:SCAL 1,", "*IDN? / E-109"},
      {":TIM:SCAL,1", "E-102"},
      {":X \"open", "E-150"},
      {":X 1e999", "E-120"},
      {":X .", "E-120"},
      {":X #H1F", "E-104"},
      {":X 1 2", "E-102"},
      {":CHAN1X:SCAL?", "E-102"},
      {"\x01\xff:X", "E-101"},
      {"*IDN?x", "E-102"},
      {"*", "E-102"},
      {":", "E-102"},
      {":X 5.5.5", "E-102"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shape(Parse_Program_Message(c.line)), c.shape) << c.line;
}

TEST(Scpi_Parser, AZeroByteInsideAStringIsRefused) {
  const std::string line(":X \"a\0b\"", 8);
  EXPECT_EQ(Shape(Parse_Program_Message(line)), "E-101");
}

TEST(Scpi_Parser, HeadersMatchPatternsInTheirLongAndShortForms) {
  const Scpi_Pattern p = Compile_Pattern(":CHANnel#:SCALe");
  const auto nodes = [](const char* line) { return Parse_Program_Message(line).at(0).header.nodes; };
  const struct {
    const char* header;
    std::vector<int> suffixes;  // empty: no match
  } cases[] = {
      {":CHAN2:SCAL?", {2}}, {":channel1:scale?", {1}}, {":CHAN:SCAL?", {1}}, {":CHANNEL12:SCALE?", {12}},
      {":CHANN1:SCAL?", {}}, {":CHAN1:SCA?", {}}, {":CHAN1?", {}}, {":CHAN1:SCAL:X?", {}},
  };
  for (const auto& c : cases) {
    const auto r = Match_Pattern(p, false, nodes(c.header));
    if (c.suffixes.empty()) {
      EXPECT_FALSE(r) << c.header;
    } else {
      EXPECT_EQ(r, c.suffixes) << c.header;
    }
  }
  // A node in brackets may be left out; a mnemonic without "#" takes no suffix.
  const Scpi_Pattern errors = Compile_Pattern(":SYSTem:ERRor[:NEXT]");
  EXPECT_TRUE(Match_Pattern(errors, false, nodes(":SYST:ERR?")));
  EXPECT_TRUE(Match_Pattern(errors, false, nodes(":SYSTEM:ERROR:NEXT?")));
  EXPECT_FALSE(Match_Pattern(errors, false, nodes(":SYST2:ERR?")));
  // Common commands match only common patterns.
  EXPECT_TRUE(Match_Pattern(Compile_Pattern("*IDN"), true, nodes("*idn?")));
  EXPECT_FALSE(Match_Pattern(Compile_Pattern("*IDN"), false, nodes(":IDN?")));
}

TEST(Scpi_Parser, ChoicesMatchMnemonicsWithTheirSuffix) {
  const auto param = [](const char* text) { return Parse_Program_Message(std::string(":X ") + text).at(0).params.at(0); };
  int n = 0;
  EXPECT_TRUE(Match_Choice(param("norm"), "NORMal"));
  EXPECT_TRUE(Match_Choice(param("NORMAL"), "NORMal"));
  EXPECT_FALSE(Match_Choice(param("NOR"), "NORMal"));
  EXPECT_FALSE(Match_Choice(param("1"), "NORMal"));
  EXPECT_FALSE(Match_Choice(param("\"NORM\""), "NORMal"));
  EXPECT_TRUE(Match_Choice(param("dig3"), "DIGital#", &n));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(Match_Choice(param("CHANNEL"), "CHANnel#", &n));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(Match_Choice(param("AUTO2"), "AUTO"));
}

TEST(Scpi_Parser, NumbersTakeTheirUnitsMultiplier) {
  const auto number = [](const char* text, const char* unit, int& code) {
    Scpi_Error e;
    const auto v = Number_In(Parse_Program_Message(std::string(":X ") + text).at(0).params.at(0), unit, e);
    code = e.code;
    return v ? *v : std::nan("");
  };
  const struct {
    const char* text;
    const char* unit;
    double value;
    int code;
  } cases[] = {
      {"2e-3", "S", 2e-3, 0},   {"2 MS", "S", 2e-3, 0},    {"5us", "S", 5e-6, 0},  {"1 S", "S", 1, 0},
      {"3 KHZ", "HZ", 3e3, 0},  {"3 MHZ", "HZ", 3e6, 0},   {"3 MAHZ", "HZ", 3e6, 0}, {"250 MV", "V", 0.25, 0},
      {"1 V", "HZ", NAN, -131}, {"1 QS", "S", NAN, -131},  {"10 X", "", NAN, -138}, {"ON", "S", NAN, -104},
      {"7", "", 7, 0},
  };
  for (const auto& c : cases) {
    int code = 0;
    const double v = number(c.text, c.unit, code);
    EXPECT_EQ(code, c.code) << c.text;
    if (c.code == 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  Scpi_Error e;
  const auto on = [&](const char* text) { return Boolean_Of(Parse_Program_Message(std::string(":X ") + text).at(0).params.at(0), e); };
  EXPECT_EQ(on("ON"), true);
  EXPECT_EQ(on("off"), false);
  EXPECT_EQ(on("1"), true);
  EXPECT_EQ(on("0"), false);
  EXPECT_FALSE(on("MAYBE"));
  EXPECT_EQ(e.code, -224);
}

TEST(Scpi_Parser, AnswersReadBackExactly) {
  for (const double v : {0.0, 1000.0, 1e-9, 0.1, 2.0 / 3, -1.25e-300, 1.7976931348623157e308}) {
    const std::string text = Scpi_Number(v);
    EXPECT_EQ(std::stod(text), v) << text;
  }
  EXPECT_EQ(Scpi_Number(std::nan("")), "9.91E+37");
  EXPECT_EQ(Scpi_Number(INFINITY), "9.91E+37");
  EXPECT_EQ(Scpi_Block(""), "#10");
  EXPECT_EQ(Scpi_Block("abc"), "#13abc");
  EXPECT_EQ(Scpi_Block(std::string(12345, 'x')).substr(0, 7), "#512345");
  EXPECT_EQ(Scpi_String("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_STREQ(Scpi_Error_Text(-113), "Undefined header");
}

}  // namespace
