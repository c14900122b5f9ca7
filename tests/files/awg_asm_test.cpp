// The generator-program assembler on its own: source text in, words, labels, listing and
// diagnostics out.
#include "files/awg_asm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const char* name) {
  std::ifstream in(fs::path(KORVIX_TESTS_DIR) / "files" / "awg" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<int32_t> Words(const Awg_Assembly& a) {
  return {a.table.begin(), a.table.begin() + a.words};
}

// The expansion's statements, without the empty first one: {"DIFFN 31", ...}.
std::vector<std::string> Statements_Of(const std::string& expansion) {
  EXPECT_EQ(expansion.substr(0, 3), " ; ");
  std::vector<std::string> out;
  size_t start = 3;
  for (size_t semi; (semi = expansion.find("; ", start)) != std::string::npos; start = semi + 2)
    out.push_back(expansion.substr(start, semi - start));
  EXPECT_EQ(start, expansion.size()) << "every statement ends with \"; \"";
  return out;
}

}  // namespace

TEST(AwgAssembler, StatementKindsMakeTheirWords) {
  struct Case {
    const char* source;
    std::vector<int32_t> words;
  };
  const Case cases[] = {
      {"start: OUT 100; OUT $FF; DIFF -1 // ramp", {0x0064, 0x00FF, 0x1FFF}},
      {"DIFF 4095", {0x1FFF}},
      {"DIFF -4095", {0x1001}},
      {"out 5", {0x0005}},
      {"OUT\t7", {0x0007}},
      {"100", {0x0064}},
      {"x10", {0x0010}},  // a hexadecimal bare number
      {"#CLOCK 1000; OUT 1", {0x0001}},
      // every command's code, at its range's ends
      {"OUT 4095; DIFF -4095; STOP 0; LOOP 4095; DELAY 0; REPEAT 4095; ENDREP -1; RET 4095",
       {0x0FFF, 0x1001, 0x2000, 0x3FFF, 0x4000, 0x5FFF, 0x6FFF, 0x7FFF}},
      {"CALL 2047; JMP 0; WAIT 1; LOADN 4095; OUTN 0; DIFFN -2048; OUTAUX 1",
       {0x87FF, 0x9000, 0xA001, 0xBFFF, 0xC000, 0xD800, 0xE001}},
      // labels: forward references, any case, and no range check on their addresses
      {"JMP end\nOUT 1\nEND: OUT 2", {0x9002, 0x0001, 0x0002}},
      {"Loop: OUT 1; JMP loop; CALL LOOP", {0x0001, 0x9000, 0x8000}},
      {"#DCOM 1; 65", {0xC000, 0xCCE4, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xCCE4, 0xC000,
                       0xCCE4}},
      {"", {}},
      {"// nothing but a comment\n\n   \t\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Awg_Assembly a = Awg_Assemble(c.source);
    ASSERT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
    EXPECT_EQ(Words(a), c.words);
    // Entries beyond the program stay 0, with nothing above the low 16 bits anywhere.
    for (int i = 0; i < Awg_Memory_Words; ++i)
      ASSERT_EQ(a.table[static_cast<size_t>(i)] & ~(i < a.words ? 0xFFFF : 0), 0) << i;
  }
}

TEST(AwgAssembler, LabelParametersSkipTheRangeCheck) {
  // WAIT takes 0 or 1 as a number, but any label; "start" stands at address 100.
  std::string source;
  for (int i = 0; i < 100; ++i) source += "OUT 0\n";
  source += "start: WAIT start\n";
  const Awg_Assembly a = Awg_Assemble(source);
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(a.table[100], 0xA064);
}

TEST(AwgAssembler, ErrorsNameTheLineAndTheStatement) {
  struct Case {
    std::string source;
    Awg_Error error;
    int32_t line;
    const char* english;  // the message after "Error in line n\r\n"
  };
  std::string full;
  for (int i = 0; i < Awg_Memory_Words; ++i) full += "OUT 0\n";
  const Case cases[] = {
      {"STOP", Awg_Error::Parameter_Missing, 1, "Parameter is missing"},
      {"OUT 1\nENDREP", Awg_Error::Parameter_Missing, 2, "Parameter is missing"},
      {"#AMP", Awg_Error::Parameter_Missing, 1, "Parameter is missing"},
      {"OUT 4096", Awg_Error::Out_Of_Range, 1, "4096 is out of range"},
      {"\n\nWAIT 2", Awg_Error::Out_Of_Range, 3, "2 is out of range"},
      {"CALL 2048", Awg_Error::Out_Of_Range, 1, "2048 is out of range"},
      {"DIFFN -4096", Awg_Error::Out_Of_Range, 1, "-4096 is out of range"},
      {"#BITS 10", Awg_Error::Wrong_Parameter, 1, "Wrong parameter - 10"},
      {"#CLOCK 1k", Awg_Error::Wrong_Parameter, 1, "Wrong parameter - 1k"},
      {"_SIN 0", Awg_Error::Wrong_Parameter, 1, "Wrong parameter - 0"},
      {"_COM 512", Awg_Error::Wrong_Parameter, 1, "Wrong parameter - 512"},
      {"OUT 1 2", Awg_Error::Bad_Name, 1, "Wrong parameter - 1 2"},
      {"JMP -x", Awg_Error::Bad_Name, 1, "Wrong parameter - -x"},
      {"MOV 1", Awg_Error::Invalid_Command, 1, "Invalid command - MOV"},
      {"a: b: OUT 1", Awg_Error::Invalid_Command, 1, "Invalid command - b:"},
      {": OUT 1", Awg_Error::Label_Empty, 1, "Wrong lable - :"},
      {"my label: OUT 1", Awg_Error::Label_Char, 1, "Wrong lable - my label"},
      {"loop: OUT 1\r\nLoop: OUT 2", Awg_Error::Label_Duplicate, 2, "Duplicate lable - Loop"},
      // pass 2 reports the line of the reference, not the last line
      {"OUT 1\r\rJMP nowhere\rOUT 2\rOUT 3", Awg_Error::Undefined, 3, "nowhere is undefined"},
      {full + "OUT 1", Awg_Error::Out_Of_Memory, 2049, "Out of memory"},
      {full.substr(0, 2046 * 6) + "_SIN 3", Awg_Error::Out_Of_Memory, 2047, "Out of memory"},
      {std::string("OUT 1\nOUT \0 2\n", 14), Awg_Error::Binary, 2, "Binary data: not a text file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.size() < 80 ? c.source : "(long source)");
    const Awg_Assembly a = Awg_Assemble(c.source);
    EXPECT_EQ(a.error, c.error);
    EXPECT_EQ(a.error_line, c.line);
    EXPECT_EQ(Awg_Error_Message(a, false),
              "Error in line " + std::to_string(c.line) + "\r\n" + c.english);
    const std::string russian = Awg_Error_Message(a, true);
    EXPECT_EQ(russian.rfind("Ошибка в строке " + std::to_string(c.line) + "\r\n", 0), 0u) << russian;
  }
}

TEST(AwgAssembler, RussianTextsPutTheSubjectLast) {
  const struct {
    const char* source;
    const char* russian;
  } cases[] = {
      {"OUT 4096", "Параметр вне диапазона - 4096"},
      {"JMP nowhere", "Не определена метка - nowhere"},
      {"OUT 1 2", "Недопустимый символ в имени параметра - 1 2"},
      {"#AMP 101", "Неверный параметр - 101"},
      {"a b: OUT 1", "Недопустимый символ в имени метки - a b"},
  };
  for (const auto& c : cases) {
    const std::string m = Awg_Error_Message(Awg_Assemble(c.source), true);
    EXPECT_EQ(m.substr(m.find("\r\n") + 2), c.russian) << c.source;
  }
}

TEST(AwgAssembler, HostileSubjectsAreShownShortAndPrintable) {
  const std::string long_name(5000, 'Q');
  const std::string m = Awg_Error_Message(Awg_Assemble(long_name + " 1"), false);
  EXPECT_LT(m.size(), 120u);
  EXPECT_EQ(m.substr(m.size() - 3), "...");
  const std::string bytes = Awg_Error_Message(Awg_Assemble("\x81\xFF\x1B[2J\xD0\x9F 1"), false);
  EXPECT_EQ(bytes, "Error in line 1\r\nInvalid command - ???[2JП");
}

TEST(AwgAssembler, AnErrorStopsTheListingBeforeTheFailingStatement) {
  const Awg_Assembly a = Awg_Assemble("#CLOCK 7\nstart: OUT 1; JMP start; OUT 5000; OUT 2\nOUT 3");
  ASSERT_EQ(a.error, Awg_Error::Out_Of_Range);
  std::vector<std::string> texts;
  for (const auto& l : a.listing) texts.push_back(l.text);
  // Code lines carry no word after an error; the failing statement is not listed.
  EXPECT_EQ(texts, (std::vector<std::string>{"#CLOCK  7", "start:", "0x000:  OUT       1",
                                               "0x001:  JMP       start"}));
  EXPECT_EQ(a.directives.clock, 7);
}

TEST(AwgAssembler, Integers) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"+17", true, 17},          {"-17", true, -17},
      {"007", true, 7},         {"$ff", true, 255},         {"x1F", true, 31},
      {"X1f", true, 31},        {"0x10", true, 16},         {"0X10", true, 16},
      {"-$10", true, -16},      {"+0x7", true, 7},          {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},  {"$FFFFFFFF", true, -1},
      {"$000000001", true, 1},  // leading zeros are not significant
      {"-$80000000", true, INT32_MIN},
      {"", false, 0},           {"-", false, 0},            {"$", false, 0},
      {"0x", false, 0},         {"2147483648", false, 0},   {"-2147483649", false, 0},
      {"$100000000", false, 0}, {"1 2", false, 0},          {" 1", false, 0},
      {"1e3", false, 0},        {"$-5", false, 0},          {"--1", false, 0},
      {"0b1", false, 0},        {"12a", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(Awg_Parse_Integer(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(AwgAssembler, LabelNames) {
  for (const char* good : {"", "a", "Z_9", "_", "9lives", "ABCxyz_0123456789"})
    EXPECT_TRUE(Check_Label_Name(good)) << good;
  for (const char* bad : {"a b", "a-b", "a.b", "ä", "a:", "#x", "a\tb"})
    EXPECT_FALSE(Check_Label_Name(bad)) << bad;
}

TEST(AwgAssembler, LabelTableOrderIgnoresCaseWithUnderscoreFirst) {
  const Awg_Assembly a = Awg_Assemble("b: OUT 1\nA: OUT 2\n_x:\n9:\nab:\na1: OUT 3\nZ:");
  ASSERT_TRUE(a.Ok());
  std::vector<std::pair<std::string, int32_t>> labels;
  for (const auto& l : a.labels) labels.emplace_back(l.name, l.address);
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, int32_t>>{
                        {"_x", 2}, {"9", 2}, {"A", 1}, {"a1", 2}, {"ab", 2}, {"b", 0}, {"Z", 3}}));
}

TEST(AwgAssembler, SinMacroFollowsItsFormula) {
  const auto expand = [](int32_t n, int32_t f, int32_t a, int32_t p) {
    Awg_Directives d;
    d.sinf = f;
    d.sina = a;
    d.sinph = p;
    return Statements_Of(Awg_Expand_Sin(n, d));
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(expand(4, 1000, 1000, 0), (V{"DIFFN 31", "DIFFN 32", "DIFFN 31", "DIFF 31"}));
  EXPECT_EQ(expand(1, 1000, 1000, 90), (V{"DIFF 0"}));
  EXPECT_EQ(expand(2, 50000, 2047, 0), (V{"DIFFN 2047", "DIFF -2047"}));

  // Against the formula in plain double arithmetic (away from rounding ties): the running sum
  // of the differences is the sampled sine less its first sample.
  for (const auto [n, f, a, p] : {std::array{2048, 1000, 2047, 0}, std::array{100, 33333, 1500, 45},
                                  std::array{777, 100000, 2047, 359}, std::array{50, 0, 1000, 90}}) {
    const V words = expand(n, f, a, p);
    ASSERT_EQ(words.size(), static_cast<size_t>(n));
    const auto v = [&](int k) {
      return std::llround(a * std::sin(6.283185307179586 * (k * f * 0.000005 + p / 360.0)));
    };
    long long sum = 0;
    for (int k = 1; k <= n; ++k) {
      const std::string& w = words[static_cast<size_t>(k - 1)];
      ASSERT_EQ(w.rfind(k < n ? "DIFFN " : "DIFF ", 0), 0u) << w;
      sum += std::stoll(w.substr(w.find(' ') + 1));
      const double exact = a * std::sin(6.283185307179586 * (k * f * 0.000005 + p / 360.0));
      if (std::fabs(std::fabs(exact - std::trunc(exact)) - 0.5) > 1e-6) {
        ASSERT_EQ(sum, v(k) - v(0)) << "n " << n << " f " << f << " k " << k;
      }
    }
  }
}

TEST(AwgAssembler, ComMacroSendsOneCharacter) {
  struct Case {
    int32_t v, bits, prty, sbits;
    std::vector<int> levels;  // 0 = #LOG0, 1 = #LOG1
  };
  const Case cases[] = {
      {65, 8, 0, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1}},
      {65, 8, 2, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}},  // even parity over data and parity bit
      {65, 8, 1, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1}},  // odd
      {0x1FF, 9, 1, 2, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1}},
      {0x1E3, 5, 2, 2, {0, 1, 1, 0, 0, 0, 0, 1, 1}},  // bits above the fifth are not sent
      {0, 7, 0, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    Awg_Directives d;
    d.log0 = 17;
    d.log1 = 4000;
    d.bits = c.bits;
    d.prty = c.prty;
    d.sbits = c.sbits;
    std::vector<std::string> expected;
    for (int l : c.levels) expected.push_back(l ? "OUTN 4000" : "OUTN 17");
    EXPECT_EQ(Statements_Of(Awg_Expand_Com(c.v, d)), expected) << c.v << " " << c.bits;
  }
}

TEST(AwgAssembler, MacrosUseTheDirectivesInEffect) {
  // The second _SIN runs with the new amplitude; a _COM in mid-line is followed by the rest of
  // the line; #DCOM turns bare numbers into characters only from its statement on.
  const Awg_Assembly a =
      Awg_Assemble("_SIN 1; #SINA 0; _SIN 1\n#LOG1 1; #BITS 5; _COM 31; OUT 9\n3; #DCOM 1; 3");
  ASSERT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
  const std::vector<int32_t> words = {0x1000 | 31, 0x1000, 0xC000, 0xC001, 0xC001, 0xC001,
                                      0xC001, 0xC001, 0xC001, 0x0009, 0x0003, 0xC000, 0xC001,
                                      0xC001, 0xC000, 0xC000, 0xC000, 0xC001};
  EXPECT_EQ(Words(a), words);
}

TEST(AwgAssembler, DirectivesTakeTheirLastValue) {
  const Awg_Assembly a = Awg_Assemble(
      "#CLOCK 5; #CLOCK 100000000\n#AMP 0\n#NOMSG 2\n#BAUD 200000000\n#AUTOR 0\n#DC_OFFSET -3000\n"
      "#SINF 100000\n#SINA 2047\n#SINPH 359\n#LOG0 4095\n#LOG1 0\n#BITS 9\n#PRTY 2\n#SBITS 2\n#DCOM 1");
  ASSERT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
  const Awg_Directives& d = a.directives;
  EXPECT_EQ((std::array{d.clock, d.amp, d.nomsg, d.baud, d.autor, d.dc_offset, d.sinf, d.sina, d.sinph,
                        d.log0, d.log1, d.bits, d.prty, d.sbits, d.dcom}),
            (std::array{100000000, 0, 2, 200000000, 0, -3000, 100000, 2047, 359, 4095, 0, 9, 2, 2, 1}));
  EXPECT_EQ(Awg_Step_Divider(d), 1);  // #BAUD wins over #CLOCK
  EXPECT_EQ(Awg_Step_Divider(Awg_Directives{}), -1);
  for (const char* bad : {"#CLOCK -1", "#CLOCK 100000001", "#AMP 101", "#NOMSG 3", "#BAUD 1",
                          "#AUTOR 2", "#DC_OFFSET -3001", "#DC_OFFSET 3301", "#SINF 100001",
                          "#SINA 2048", "#SINPH 360", "#LOG0 4096", "#BITS 4", "#PRTY 3",
                          "#SBITS 0", "#DCOM 2"})
    EXPECT_EQ(Awg_Assemble(bad).error, Awg_Error::Wrong_Parameter) << bad;
}

TEST(AwgAssembler, SummaryAndPanelReport) {
  const Awg_Assembly a = Awg_Assemble("#CLOCK 100\nstart: OUT 100 // up\nJMP start\n");
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(Awg_Summary(a, "test.kvg", false, '.'), "test.kvg\r\n\r\nLines = 3\r\nCommands = 2 (0.1%)");
  EXPECT_EQ(Awg_Summary(a, "test.kvg", true, ','), "test.kvg\r\n\r\nСтрок = 3\r\nКоманд = 2 (0,1%)");
  EXPECT_EQ(Awg_Panel_Summary(a, false), "Lines = 3  Commands = 2");
  EXPECT_EQ(Awg_Panel_Summary(a, true), "Строк = 3  Команд = 2");

  struct Baud {
    const char* source;
    int32_t divider;
    const char* tail;
  };
  for (const Baud& b : {Baud{"#BAUD 9600", 20833, "Baud Rate = 9600.2 (Err = 0.002%)"},
                        Baud{"#BAUD 115200", 1736, "Baud Rate = 115207.4 (Err = 0.006%)"},
                        Baud{"#BAUD 3000000", 67, "Baud Rate = 2985074.6 (Err = -0.498%)"},
                        Baud{"#BAUD 1000000", 200, "Baud Rate = 1000000.0 (Err = 0.000%)"},
                        Baud{"#CLOCK 9; #BAUD 2", 100000000, "Baud Rate = 2.0 (Err = 0.000%)"}}) {
    const Awg_Assembly s = Awg_Assemble(b.source);
    EXPECT_EQ(Awg_Step_Divider(s.directives), b.divider) << b.source;
    const std::string text = Awg_Summary(s, "x.kvg", false, '.');
    EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), b.tail) << b.source;
  }
  const Awg_Assembly full = Awg_Assemble("_SIN 2048");
  EXPECT_EQ(Awg_Summary(full, "f", false, '.'), "f\r\n\r\nLines = 1\r\nCommands = 2048 (100.0%)");
}

TEST(AwgAssembler, ListingColumns) {
  const Awg_Assembly a = Awg_Assemble("#CLOCK  100\nstart: OUT 100 // up\nJMP start\n");
  ASSERT_TRUE(a.Ok());
  const std::string report = Awg_Summary(a, "test.kvg", false, '.');
  const std::string rule(41, '-');
  EXPECT_EQ(Awg_Listing_Text(a, "/home/u/test.kvg", report),
            rule + "\r\n/home/u/test.kvg\r\n\r\n"
                   "#CLOCK  100\r\n"
                   "start:\r\n"
                   "0x000:  OUT       100         0x0064\r\n"  // OUT from column 9,
                   "0x001:  JMP       start       0x9000\r\n"  // 100 from 19, word from 31
                   "\r\n" +
                rule + "\r\ntest.kvg\r\n\r\nLines = 3\r\nCommands = 2 (0.1%)\r\n\r\n");
}

TEST(AwgAssembler, ReferenceProgramListingMatchesGolden) {
  const Awg_Assembly a = Awg_Assemble(Fixture("reference.kvg"));
  ASSERT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
  const std::string text = Awg_Listing_Text(a, "/programs/reference.kvg",
                                            Awg_Summary(a, "reference.kvg", false, '.'));
  const fs::path golden = fs::path(KORVIX_TESTS_DIR) / "files" / "golden" / "awg_reference.lst";
  if (std::getenv("KORVIX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str());

  std::vector<std::string> names;
  for (const auto& l : a.labels) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a_very_long_label_name", "end", "label_twelve",
                                             "pulse", "start"}));
}

TEST(AwgAssembler, FixturesAssemble) {
  for (const char* name : {"sine.kvg", "serial.kvg"}) {
    const Awg_Assembly a = Awg_Assemble(Fixture(name));
    EXPECT_TRUE(a.Ok()) << name << ": " << Awg_Error_Message(a, false);
    EXPECT_GT(a.words, 20) << name;
  }
}
