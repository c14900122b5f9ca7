// The generator language's worked example in the manual (the first ```kvg block of the
// generator chapter, the same program in both languages) assembles with the program's own
// assembler and, opened from the File menu on the simulated instrument, plays what the
// chapter says it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/awg_asm.h"
#include "link_fixture.h"
#include "test_paths.h"

namespace {

// What the chapter says of its example: a sine of 1 kHz from -2 V to +2 V.
constexpr int Example_Frequency_Hz = 1000;
constexpr double Example_Low_V = -2.0, Example_High_V = 2.0;

// The first ```kvg block of a chapter, or "" when it has none.
std::string Worked_Example(const std::string& lang) {
  std::ifstream in(std::string(KORVIX_TESTS_DIR "/../manual/") + lang + "/06-generator.md");
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind("```kvg", 0) == 0) inside = true;
    else if (inside && line.rfind("```", 0) == 0) return block;
    else if (inside) block += line + "\n";
  }
  return {};
}

class Manual_Example : public Main_Window_Link {};

TEST_F(Manual_Example, TheGeneratorChaptersWorkedExamplePlaysWhatTheTextSays) {
  const std::string example = Worked_Example("en");
  ASSERT_FALSE(example.empty()) << "no ```kvg block in the English generator chapter";
  const Awg_Assembly a = Awg_Assemble(example);
  ASSERT_TRUE(a.Ok()) << Awg_Error_Message(a, false);
  const Awg_Assembly ru = Awg_Assemble(Worked_Example("ru"));
  ASSERT_TRUE(ru.Ok()) << "the Russian chapter's example: " << Awg_Error_Message(ru, false);
  EXPECT_EQ(ru.table, a.table) << "the two languages' examples are not the same program";
  EXPECT_EQ(ru.words, a.words);

  // Opened as a user opens it, with the generator on and A2 watching it at 1 V/div.
  const std::string path = (ini_dir.path / "example.kvg").string();
  std::ofstream(path, std::ios::binary) << example;
  Program.folder = ini_dir.path.string() + "/";  // kvg.lst
  Start_Generator_On_A2();
  f->SpeedButton_05mS.User_Click();  // a record of a few periods: the sine's whole swing
  f->Menu_FM_A2.User_Click();
  ui.Expect_File(path);
  ui.Expect_Box("Open AWG File", "example.kvg");
  f->Menu_Open_Gen_Form.User_Click();
  ASSERT_TRUE(Program_Frames());

  // Its levels on A2 (1 V/div: 8 V over the 65536 codes), to a converter step.
  const auto t = Trace_Buffers.Min(Channel::A2);
  const auto [lo, hi] = std::minmax_element(t.begin(), t.begin() + Acq_Frame_Info.Analog_Count());
  const auto volts = [](int32_t code) { return (code - 32768) * 8.0 / 65536; };
  EXPECT_NEAR(volts(*lo), Example_Low_V, 0.05);
  EXPECT_NEAR(volts(*hi), Example_High_V, 0.05);
  // Its frequency, as the frequency meter on A2 counts it in its 0.1 s gate.
  ASSERT_TRUE(Run_Until([] {
    return std::abs(static_cast<int64_t>(Acq_Frame_Info.Freq_Meter_Count()) - Example_Frequency_Hz / 10) <= 1;
  })) << "counted " << Acq_Frame_Info.Freq_Meter_Count();
}

}  // namespace
