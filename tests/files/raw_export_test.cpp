// Raw channel export: the words of the .bin against the frame's codes, and a reader that turns
// them back into volts from nothing but the .txt beside them.
#include "files/raw_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/settings_fixture.h"
#include "support/dated_name.h"

namespace {

class Raw_Export : public Settings_Test {
 protected:
  void SetUp() override {
    Settings_Test::SetUp();
    Clear_Live_Set();
  }
  void TearDown() override {
    Clear_Live_Set();
    Settings_Test::TearDown();
  }
};

std::vector<uint16_t> Words(const std::string& bytes) {
  std::vector<uint16_t> w(bytes.size() / 2);
  std::memcpy(w.data(), bytes.data(), w.size() * 2);
  return w;
}

TEST_F(Raw_Export, WordsAreTheCodesOffsetForAnalogAndEndAtTheFirstMissingSample) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Analog_Count(5);
  r.Set_Digital_Count(5);
  const int32_t a1[] = {32768, 0, 65280, 0xFF01, 5};
  const int32_t d3[] = {1, 0, 0xFF00, No_Sample, 1};
  for (size_t i = 0; i < 5; ++i) {
    Trace_Buffers.Min(Channel::A1)[i] = Trace_Buffers.Max(Channel::A1)[i] = a1[i];
    Trace_Buffers.Min(Channel::D3)[i] = Trace_Buffers.Max(Channel::D3)[i] = d3[i];
  }
  EXPECT_EQ(Words(Raw_Binary(0)), (std::vector<uint16_t>{0x0000, 0x8000, 0x7F00}));
  EXPECT_EQ(Words(Raw_Binary(4)), (std::vector<uint16_t>{0x0001, 0x0000, 0xFF00}));
  EXPECT_EQ(Raw_Binary(5), "") << "D4 has its own samples";

  // With the peak detector a sample is two words; an end at a maximum keeps the minimum.
  r.Set_Peak_Det_Frame(1);
  Trace_Buffers.Max(Channel::A1)[1] = No_Sample;
  EXPECT_EQ(Words(Raw_Binary(0)), (std::vector<uint16_t>{0x0000, 0x0000, 0x8000}));

  const struct {
    int field, level;
  } zeros[] = {{65536, 32767}, {70000, 32767}, {32768, 0}, {0, -32768}, {49152, 16384}};
  for (const auto& z : zeros) EXPECT_EQ(Raw_Zero_Level(z.field), z.level) << z.field;
}

TEST_F(Raw_Export, DescriptionsSayWhatTheWordsMean) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(40000);
  r.Set_Digital_Period_Ps(5000);
  r.Set_A2_Scale(500000);
  r.Set_A2_Zero_Level(32768 + 100);
  r.Set_Peak_Det_Frame(1);
  EXPECT_EQ(Raw_Description(1, "a.bin"),
            "Oscilloscope binary file = a.bin\r\n"
            "Time step = 40.00 nS\r\n"
            "Peak detector on, bytes per sample = 4, Signed 16 bit LSB First\r\n"
            "Voltage step = 61.0352 uV\r\n"
            "Zero level = 100\r\n\r\n");
  r.Set_Peak_Det_Frame(0);
  EXPECT_EQ(Raw_Description(4, "d.bin"),
            "Oscilloscope binary file = d.bin\r\n"
            "Time step = 5.000 nS\r\n"
            "Peak detector off, bytes per sample = 2, Signed 16 bit LSB First\r\n");
}

// What a user's script does: volts = (word - zero level) x voltage step.
double Volts_Per_Step(const std::string& description) {
  const size_t at = description.find("Voltage step = ");
  std::istringstream in(description.substr(at + 15));
  double number = 0;
  std::string unit;
  in >> number >> unit;
  static const std::map<std::string, double> prefix = {{"uV", 1e-6}, {"mV", 1e-3}, {"V", 1}};
  return number * prefix.at(unit);
}

TEST_F(Raw_Export, TheMenuWritesBothFilesAndAScriptGetsTheVoltsBack) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(5000);
  r.Set_A1_Scale(200000);  // 0.2 V a division
  r.Set_A1_Scale_Micro(0);
  r.Set_A1_Zero_Level(30000);
  r.Set_Analog_Count(1000);
  r.Set_Data_Channel_Mask(0x01);
  for (int i = 0; i < 1000; ++i)
    Trace_Buffers.Min(Channel::A1)[static_cast<size_t>(i)] = 30000 + static_cast<int32_t>(20000 * std::sin(i * 0.01));

  ui.Expect_Box("Save Row Binary (CH A2)", "No data for writing.");
  f->Menu_EBin_A2.User_Click();
  const std::string bin = Path("trace.bin");
  ui.Expect_File(bin);
  f->Menu_EBin_A1.User_Click();
  EXPECT_EQ(ui.file_dialogs[0].title, "Save Row Binary (CH A1)");
  EXPECT_PRED3(Is_Dated_Name, ui.file_dialogs[0].file_name, "scope", ".bin");

  const std::string text = Read_File(Path("trace.txt"));
  const double step = Volts_Per_Step(text);
  const int zero = std::stoi(text.substr(text.find("Zero level = ") + 13));
  const std::vector<uint16_t> words = Words(Read_File(bin));
  ASSERT_EQ(words.size(), 1000u);
  const double volts_per_code = 0.2 * 8 / 65536;
  for (size_t i = 0; i < words.size(); i += 111) {
    const double volts = (static_cast<int16_t>(words[i]) - zero) * step;
    EXPECT_NEAR(volts, (Trace_Buffers.Min(Channel::A1)[i] - 30000) * volts_per_code, 1e-6) << i;
  }

  // The description exists: No keeps it and writes the samples only.
  Write_File(Path("trace.txt"), "mine");
  ui.Expect_File(bin);
  ui.Expect_Box("Save Text For Row Binary", Path("trace.txt") + "\r\nThe file already exists. Replace existing file?",
                ui::IDNO);
  f->Menu_EBin_A1.User_Click();
  EXPECT_EQ(Read_File(Path("trace.txt")), "mine");

  Acq_Frame_Info.Set_Analog_Count(0);
  ui.Expect_Box("Save Row Binary (CH D3)", "No data for writing.");
  f->Menu_EBin_D3.User_Click();
}

}  // namespace
