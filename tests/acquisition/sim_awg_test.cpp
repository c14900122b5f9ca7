// The simulated instrument's program generator: what each command does to the output level and
// its timing, where the output starts to repeat, and the output voltage.
#include "sim_awg.h"

#include <gtest/gtest.h>

#include "acquisition/register_image.h"
#include "files/awg_asm.h"

namespace {

constexpr double Step = 5e-9;  // 0xFF94 = 0

// Loads the assembled program into a player started at time 0.
sim::Awg_Player Play(const char* source) {
  const Awg_Assembly a = Awg_Assemble(source);
  EXPECT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
  std::vector<uint8_t> memory(4096);
  for (size_t i = 0; i < a.table.size(); ++i) {
    memory[2 * i] = static_cast<uint8_t>(a.table[i]);
    memory[2 * i + 1] = static_cast<uint8_t>(a.table[i] >> 8);
  }
  sim::Awg_Player p;
  p.Start(memory.data(), 0);
  return p;
}

std::vector<int> Levels(const sim::Awg_Player& p, int steps) {
  const sim::Register_Space regs{};
  std::vector<int> out;
  for (int s = 0; s < steps; ++s) out.push_back(p.Level_At(regs, (s + 0.5) * Step));
  return out;
}

TEST(SimAwgPlayer, CommandsSetLevelsAndTiming) {
  using V = std::vector<int>;
  struct Case {
    const char* source;
    V levels;       // the first steps
    int64_t cycle;  // steps of one repetition; 0: it ends on one level
  };
  const Case cases[] = {
      {"a: OUT 0; DELAY 2; OUT 4095; DELAY 1; JMP a", {0, 0, 0, 4095, 4095, 0, 0, 0, 4095}, 5},
      {"OUT 4000; DIFF 100; DIFF -1; STOP 7", {4000, 4, 3, 7, 7, 7}, 0},  // 12-bit wrap
      {"OUT 0; REPEAT 3; DIFF 10; ENDREP 1; STOP 7", {0, 10, 11, 21, 22, 32, 33, 7, 7}, 0},
      {"LOADN 3; OUTN 5; DIFFN -1; LOADN 0; OUTN 9; JMP 0", {5, 5, 5, 4, 4, 4, 9, 5, 5}, 7},
      {"CALL sub; OUT 1; JMP 0\nsub: OUT 2; RET 3", {2, 5, 1, 2, 5, 1}, 3},
      {"OUT 1; LOOP 2; OUT 2; STOP 0", {1, 1, 1, 2, 0, 0}, 0},
      {"OUT 9; WAIT 1; OUTAUX 1\nstuck: JMP stuck", {9, 9, 9}, 0},
      {"OUT 5", {5, 0, 0, 0}, 2048},  // past the end: OUT 0 words up to 2047, then again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const sim::Awg_Player p = Play(c.source);
    EXPECT_EQ(Levels(p, static_cast<int>(c.levels.size())), c.levels);
    EXPECT_EQ(p.Cycle_Steps(), c.cycle);
  }
}

TEST(SimAwgPlayer, OutputVoltsCrossingsAndRate) {
  const sim::Awg_Player p = Play("#CLOCK 2\na: OUT 0; DELAY 9; OUT 4095; DELAY 9; JMP a");
  sim::Register_Space regs{};
  Reg_Write(regs.data(), Reg_AWG_Step, 1);  // 10 ns a step
  Reg_Write(regs.data(), Reg_Gen_Ampl_mV, 4095);
  Reg_Write(regs.data(), Reg_Gen_Offset, static_cast<uint64_t>(16000));  // -2000 mV
  EXPECT_DOUBLE_EQ(p.Output_uV(regs, 50e-9), -2000000);
  EXPECT_DOUBLE_EQ(p.Output_uV(regs, 150e-9), 2000000);
  EXPECT_DOUBLE_EQ(p.Repeat_Hz(regs), 5e6);
  // Rising through 0 V at 100 ns, 300 ns, ...; falling at 200 ns.
  EXPECT_NEAR(p.Crossing(regs, 0, 0, true), 100e-9, 1e-10);
  EXPECT_NEAR(p.Crossing(regs, 120e-9, 0, true), 300e-9, 1e-10);
  EXPECT_NEAR(p.Crossing(regs, 0, 0, false), 200e-9, 1e-10);
  EXPECT_LT(p.Crossing(regs, 0, 3000000, true), 0) << "never that high";
  // Half the amplitude halves the swing about the DC level.
  Reg_Write(regs.data(), Reg_Gen_Ampl_mV, 2048);
  EXPECT_NEAR(p.Output_uV(regs, 150e-9), (4000 * 2048.0 / 4095 - 2000) * 1000, 1e-6);
}

}  // namespace
