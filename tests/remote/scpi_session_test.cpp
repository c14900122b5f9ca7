// One client's conversation: lines cut from a byte stream however it arrives, the header path,
// one response line per line, the error queue, commands that wait, and the bounds that hold
// whatever a client sends.
#include "remote/scpi_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the fake commands saw, and the wait's state.
std::vector<std::string> Calls;
bool Wait_Over = false;
int Polls = 0;

std::string Params_Text(const Scpi_Call& c) {
  std::string s;
  for (const Scpi_Param& p : c.params) s += (s.empty() ? "" : ",") + (p.kind == Scpi_Param::Kind::Number ? Scpi_Number(p.number) : p.text);
  return s;
}

Scpi_Reply Set_Scale(const Scpi_Call& c) {
  Calls.push_back("scale " + std::to_string(c.suffixes.at(0)) + " " + Params_Text(c));
  return Scpi_Reply::Done();
}
Scpi_Reply Query_Scale(const Scpi_Call& c) { return Scpi_Reply::Answer("S" + std::to_string(c.suffixes.at(0))); }
Scpi_Reply Set_Level(const Scpi_Call& c) {
  Calls.push_back("level " + Params_Text(c));
  return Scpi_Reply::Fail(Scpi_Data_Out_Of_Range, "too high");
}
Scpi_Reply Query_Level(const Scpi_Call&) { return Scpi_Reply::Answer("0.5"); }
Scpi_Reply Query_Big(const Scpi_Call&) { return Scpi_Reply::Answer(Scpi_Block(std::string(400000, 'b'))); }
Scpi_Reply Query_Wait(const Scpi_Call&) {
  return Scpi_Reply::Wait([]() -> std::optional<Scpi_Reply> {
    ++Polls;
    if (!Wait_Over) return std::nullopt;
    return Scpi_Reply::Answer("1");
  });
}

const Scpi_Command Commands[] = {
    {":CHANnel#:SCALe", Set_Scale, Query_Scale},
    {":TRIGger:LEVel", Set_Level, Query_Level},
    {":TRIGger:A:B", Set_Level, nullptr},
    {":BIG", nullptr, Query_Big},
    {"*OPC", nullptr, Query_Wait},
};

class Sink : public Scpi_Output {
 public:
  void Write(std::string_view b) override { text.append(b); }
  size_t Pending() const override { return text.size() - taken; }
  // The client reads everything written so far.
  std::string Take() {
    std::string s = text.substr(taken);
    taken = text.size();
    return s;
  }
  std::string text;
  size_t taken = 0;
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    Wait_Over = false;
    Polls = 0;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> e;
    for (;;) {
      s.Receive("SYST:ERR?\n");
      std::string line = out.Take();
      if (line.rfind("0,", 0) == 0) return e;
      line.pop_back();
      e.push_back(line);
      if (e.size() > 40) return e;
    }
  }
  Sink out;
  Scpi_Session s{Commands, out};
};

TEST_F(Session, LinesEndInLfOrCrLfWhereverTheBytesAreCut) {
  const std::string stream = "chan2:scal?\r\n:CHAN1:SCAL 0.5\n*OPC?\n:chan:scal?;:trig:lev?\n";
  // Whole, byte by byte, and in uneven pieces: the same answers and calls.
  for (size_t piece : {stream.size(), size_t{1}, size_t{7}}) {
    SCOPED_TRACE(piece);
    Calls.clear();
    Wait_Over = true;
    s.Reset();
    out.Take();
    for (size_t i = 0; i < stream.size(); i += piece) s.Receive(stream.substr(i, piece));
    EXPECT_EQ(out.Take(), "S2\n1\nS1;0.5\n");
    EXPECT_EQ(Calls, std::vector<std::string>{"scale 1 0.5"});
    EXPECT_FALSE(s.Mid_Message());
    EXPECT_TRUE(s.Wants_Input());
  }
}

TEST_F(Session, RelativeHeadersContinueThePathOfTheOneBefore) {
  s.Receive(":CHAN2:SCAL 1;SCAL?;:TRIG:LEV 3;LEV?;A:B 4\n");
  EXPECT_EQ(out.Take(), "S2;0.5\n");
  EXPECT_EQ(Calls, (std::vector<std::string>{"scale 2 1", "level 3", "level 4"}));
  // A header that is not under the path is read from the root; each line starts at the root.
  s.Receive(":TRIG:LEV?;CHAN1:SCAL?\nLEV?\n");
  EXPECT_EQ(out.Take(), "0.5;S1\n");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"-222,\"Data out of range;too high\"",
                                                "-222,\"Data out of range;too high\"",
                                                "-113,\"Undefined header;LEV?\""}));
}

TEST_F(Session, ACommandErrorDropsTheRestOfItsLineAnExecutionErrorDoesNot) {
  s.Receive(":TRIG:LEV 1;:CHAN1:SCAL?\n:NOPE;:CHAN1:SCAL?\n:BIG 1\n:TRIG:A:B?\n*IDN?;:CHAN2:SCAL?\n*CLS?\n");
  EXPECT_EQ(out.Take(), "S1\n");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"-222,\"Data out of range;too high\"",
                                                "-113,\"Undefined header;:NOPE\"",
                                                "-113,\"Undefined header;:BIG is a query only\"",
                                                "-113,\"Undefined header;:TRIG:A:B? has no query form\"",
                                                "-113,\"Undefined header;*IDN?\"",
                                                "-113,\"Undefined header;*CLS? has no query form\""}));
}

TEST_F(Session, TheErrorQueueKeepsItsFirstSixteenAndSaysWhenItOverflowed) {
  for (int i = 0; i < 20; ++i) s.Receive(":E" + std::to_string(i) + "\n");
  s.Receive("SYST:ERR:COUN?\n");
  EXPECT_EQ(out.Take(), "16\n");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(e.front(), "-113,\"Undefined header;:E0\"");
  EXPECT_EQ(e[14], "-113,\"Undefined header;:E14\"");
  EXPECT_EQ(e.back(), "-350,\"Queue overflow\"");
  s.Receive(":E1\n*CLS\nSYST:ERR?;:SYSTEM:ERROR:NEXT?\n");
  EXPECT_EQ(out.Take(), "0,\"No error\";0,\"No error\"\n");
}

TEST_F(Session, AnOverlongLineIsDroppedToItsEndAndTheNextLineRuns) {
  // More than 64 KB without an end, in pieces: nothing of it is kept, and no command of it runs.
  const std::string chunk(16384, 'A');
  for (int i = 0; i < 5; ++i) s.Receive(":CHAN1:SCAL 1;" + chunk);
  EXPECT_TRUE(s.Mid_Message());
  s.Receive(std::string(100000, 'B'));
  s.Receive(";:CHAN2:SCAL 2\n:CHAN1:SCAL?\n");
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(out.Take(), "S1\n");
  EXPECT_FALSE(s.Mid_Message());
  EXPECT_EQ(Errors(), std::vector<std::string>{"-223,\"Too much data;a line longer than 65536 bytes\""});
  // A line of exactly the limit is a line.
  s.Receive(":CHAN1:SCAL?;" + std::string(Scpi_Session::Max_Line - 13, ' ') + "\n");
  EXPECT_EQ(out.Take(), "S1\n");
}

TEST_F(Session, GarbageGivesAnErrorAndTheErrorTextStaysOneLine) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
  for (char& c : garbage)
    if (c == '\n') c = 'x';
  s.Receive(garbage + "\n\"quoted\n\x7f\x01\n*OPC?\n");
  Wait_Over = true;
  s.Resume();
  EXPECT_EQ(out.Take(), "1\n");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 3u);
  for (const std::string& line : e) {
    EXPECT_EQ(line.find_first_of("\r\n\x7f"), std::string::npos) << line;
    EXPECT_LE(line.size(), Scpi_Session::Max_Error_Detail + 60) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2) << line;
  }
}

TEST_F(Session, AWaitHoldsTheRestOfItsLineAndTheLinesAfterIt) {
  s.Receive("*OPC?;:CHAN1:SCAL 1\n:CHAN2:SCAL 2\n");
  EXPECT_TRUE(s.Waiting());
  EXPECT_FALSE(s.Wants_Input());
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(out.Take(), "");
  s.Resume();
  EXPECT_TRUE(Calls.empty());
  Wait_Over = true;
  s.Resume();
  EXPECT_FALSE(s.Waiting());
  EXPECT_EQ(Calls, (std::vector<std::string>{"scale 1 1", "scale 2 2"}));
  EXPECT_EQ(out.Take(), "1\n");
  EXPECT_TRUE(s.Wants_Input());
  // A new conversation forgets a wait that was not over.
  Wait_Over = false;
  s.Receive("*OPC?\n");
  EXPECT_TRUE(s.Waiting());
  s.Reset();
  EXPECT_FALSE(s.Waiting());
  EXPECT_TRUE(s.Wants_Input());
}

TEST_F(Session, OutputTheClientDoesNotTakeHoldsTheSession) {
  // Each answer is 400 KB: the session stops beginning commands once more than the limit waits,
  // whether they are on one line or on many.
  s.Receive(":BIG?;:BIG?;:BIG?;:BIG?;:BIG?\n:BIG?\n:BIG?\n");
  EXPECT_LE(out.Pending(), Scpi_Session::Output_Limit + 400100);
  EXPECT_FALSE(s.Wants_Input());
  size_t answers = 0;
  for (int round = 0; round < 20 && !s.Wants_Input(); ++round) {
    const std::string got = out.Take();
    answers += static_cast<size_t>(std::count(got.begin(), got.end(), '#'));
    s.Resume();
    EXPECT_LE(out.Pending(), Scpi_Session::Output_Limit + 400100);
  }
  const std::string rest = out.Take();
  answers += static_cast<size_t>(std::count(rest.begin(), rest.end(), '#'));
  EXPECT_EQ(answers, 7u);
  EXPECT_TRUE(s.Wants_Input());
}

TEST_F(Session, ALineTheInputEndsBeforeItsEndIsNeverRun) {
  // ":CHAN2:SCAL 2e-6" cut short by the close: "2" must not be set.
  s.Receive(":CHAN1:SCAL?\n:CHAN2:SCAL 2");
  EXPECT_EQ(out.Take(), "S1\n");
  EXPECT_TRUE(s.Mid_Message());
  s.End_Of_Input();
  EXPECT_EQ(out.Take(), "");
  EXPECT_TRUE(Calls.empty());
  EXPECT_FALSE(s.Mid_Message());
}

TEST_F(Session, AWaitEndsAtTheLimitWithItsExpiredReply) {
  s.Set_Wait_Limit(std::chrono::milliseconds(0));
  s.Receive("*OPC?;:CHAN1:SCAL?\n");
  // Past the limit at its first look: given up, and the line goes on.
  EXPECT_FALSE(s.Waiting());
  EXPECT_EQ(out.Take(), "S1\n");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].rfind("-200,\"Execution error;not finished within", 0), 0u) << e[0];
}

// The IEEE 488.2 registers as a table: what a line answers after the lines before it.
TEST_F(Session, TheStatusRegistersFollowTheErrorsAndTheirEnables) {
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"*ESR?", "0"},
      {"*STB?", "0"},
      {":NOPE", ""},                               // a command error: CME, and the queue's bit
      {"*STB?", "4"},
      {"*ESR?;*ESR?", "32;0"},                     // read, then cleared
      {":TRIG:LEV 1", ""},                         // an execution error: EXE
      {"*ESE 16;*ESE?;*STB?", "16;36"},            // EXE enabled: the event summary
      {"*SRE 32;*SRE?;*STB?", "32;100"},           // and the request summary
      {"*CLS;*STB?;*ESE?;*SRE?", "0;16;32"},       // *CLS clears events and queue, not enables
      {"*ESE 256", ""},                            // out of range: -222, an execution error
      {"*ESR?", "16"},
      {"*ESE MAX;*ESE?;*ESE DEF;*ESE?", "255;0"},
      {"*ESE", ""},                                // no parameter: a command error
      {"*ESR?", "32"},
      {"SYST:VERS?", "1999.0"},
      {":STAT:OPER:ENAB 24;ENAB?;:STAT:QUES:ENAB 257;ENAB?", "24;257"},
      {":STAT:PRES;:STAT:OPER:ENAB?;:STAT:QUES:ENAB?", "0;0"},
      {":STAT:OPER?;:STAT:OPER:COND?;:STAT:QUES:EVEN?;:STAT:QUES:COND?", "0;0;0;0"},
  };
  s.Receive("*CLS\n");
  for (const auto& c : cases) {
    s.Receive(std::string(c.line) + "\n");
    std::string got = out.Take();
    if (!got.empty()) got.pop_back();
    EXPECT_EQ(got, c.answer) << c.line;
  }
}

TEST_F(Session, TheOperationAndQuestionableEventsLatchWhatTheirConditionsRaised) {
  Scpi_Conditions now;
  Scpi_Session t(Commands, out, [&now] { return now; });
  now.operation = Oper_Measuring;
  t.Sample_Conditions();
  now.operation = 0;
  now.questionable = Ques_Voltage;
  t.Receive(":STAT:OPER:ENAB 16;:STAT:OPER:COND?;:STAT:OPER?;:STAT:OPER?;:STAT:QUES:COND?;*STB?\n");
  EXPECT_EQ(out.Take(), "0;16;0;1;0\n");
  t.Receive(":STAT:QUES:ENAB 1;:STAT:QUES?;*STB?;*OPC?\n");
  EXPECT_EQ(out.Take(), "1;0");  // the event was read: no summary left; *OPC? waits
  Wait_Over = true;
  t.Resume();
  EXPECT_EQ(out.Take(), ";1\n");
}

TEST_F(Session, TheHelpListsEveryHeaderWithItsForms) {
  s.Receive(":SYST:HELP:HEAD?\n");
  const std::string got = out.Take();
  const std::string list = "*ESR?\n*ESE\n*ESE?\n*STB?\n*SRE\n*SRE?\n:SYSTem:ERRor[:NEXT]?\n:SYSTem:ERRor:COUNt?\n"
                           ":SYSTem:VERSion?\n:SYSTem:HELP:HEADers?\n:STATus:PRESet\n:STATus:OPERation[:EVENt]?\n"
                           ":STATus:OPERation:CONDition?\n:STATus:OPERation:ENABle\n:STATus:OPERation:ENABle?\n"
                           ":STATus:QUEStionable[:EVENt]?\n:STATus:QUEStionable:CONDition?\n"
                           ":STATus:QUEStionable:ENABle\n:STATus:QUEStionable:ENABle?\n:CHANnel#:SCALe\n"
                           ":CHANnel#:SCALe?\n:TRIGger:LEVel\n:TRIGger:LEVel?\n:TRIGger:A:B\n:BIG?\n*OPC?\n";
  const std::string all = "*CLS\n" + list;
  EXPECT_EQ(got, Scpi_Block(all) + "\n");
}

}  // namespace
