// The exports for other tools, read back by readers of their own: the sigrok session through
// libzip and sigrok-cli, the VCD through a parser held to the format and sigrok-cli's VCD input,
// Touchstone through a reader of its 1.1 rules, the network analyser's CSV through a field
// splitter; and the File > Export commands of every format in both languages.
#include "files/export_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "display/analyser_maths.h"
#include "files/exports_fixture.h"
#include "files/export_signals.h"
#include "files/vcd_export.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "support/export_readers.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"

namespace {

namespace fs = std::filesystem;

class Export_Formats : public Export_Test {
 protected:
  // Exports through the entry every caller uses and returns the file.
  std::string Export(const char* format, const char* name) {
    const Export_Result r = Export_To_File(*f, format, Path(name));
    EXPECT_EQ(r.status, Export_Status::Ok) << r.message;
    return Read_File(Path(name));
  }
};

// A1 at 1 V a division about code 32768, eight logic samples an analog one: A1 k V at analog
// sample k (none at 2), D1 toggling every logic sample, D2 high from sample 20 on.
void Mixed_Frame(TMFrm& f) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Info_Dev_Type(33);
  r.Set_Sample_Period_Ps(40000);
  r.Set_Digital_Period_Ps(5000);
  r.Set_A1_Scale(1000000);
  r.Set_A1_Zero_Level(32768);
  r.Set_Analog_Count(4);
  r.Set_Digital_Count(32);
  r.Set_Data_Channel_Mask(0x01 | 0x02 | 0x04 | 0x08);
  for (int k = 0; k < 4; ++k) Trace_Buffers.Min(Channel::A1)[static_cast<size_t>(k)] = 32768 + 8192 * k;
  Trace_Buffers.Min(Channel::A1)[2] = No_Sample;
  for (size_t i = 0; i < 32; ++i) {
    Trace_Buffers.Min(Channel::D1)[i] = i % 2 ? 255 : 0;
    Trace_Buffers.Min(Channel::D2)[i] = i >= 20 ? 200 : 10;
  }
  f.Menu_CH_A1.Set_Checked(true);
  f.Menu_CH_D1.Set_Checked(true);
  f.Menu_CH_D2.Set_Checked(true);
  f.Menu_CH_D3.Set_Checked(true);  // shown, but not in the frame
}

double Expected_A1(size_t i) { return i / 8 == 2 ? std::nan("") : static_cast<double>(i / 8); }

float Float_At(const std::string& chunk, size_t i) {
  float v;
  std::memcpy(&v, chunk.data() + 4 * i, 4);
  return v;
}

// ---- sigrok session ------------------------------------------------------------------------------

TEST_F(Export_Formats, TheSessionHoldsTheShownChannelsAtTheLogicRate) {
  Mixed_Frame(*f);
  const std::map<std::string, std::string> zip = Zip_Members(Export("sr", "mixed.sr"));
  ASSERT_EQ(zip.size(), 4u) << "version, metadata, one logic and one analog chunk";
  EXPECT_EQ(zip.at("version"), "2");
  const std::map<std::string, std::string> keys = Metadata_Keys(zip.at("metadata"));
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"capturefile", "logic-1"},
                                                      {"total probes", "2"},
                                                      {"samplerate", "200000000"},
                                                      {"total analog", "1"},
                                                      {"probe1", "D1"},
                                                      {"probe2", "D2"},
                                                      {"analog3", "A1"},
                                                      {"unitsize", "1"}}));
  const std::string& logic = zip.at("logic-1-1");
  const std::string& a1 = zip.at("analog-1-3-1");
  ASSERT_EQ(logic.size(), 32u);
  ASSERT_EQ(a1.size(), 32u * 4);
  for (size_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<uint8_t>(logic[i]), (i % 2 ? 1 : 0) | (i >= 20 ? 2 : 0));
    const double want = Expected_A1(i);
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(Float_At(a1, i))) << "no sample: NaN";
    else EXPECT_EQ(Float_At(a1, i), want) << "the analog sample holds over its logic samples";
  }

  const Tool_Output shown = Run_Tool("sigrok-cli -i " + Path("mixed.sr") + " --show");
  ASSERT_EQ(shown.status, 0) << shown.text;
  for (const char* line : {"Samplerate: 200000000", "- D1: logic", "- D2: logic", "- A1: analog",
                           "Logic sample count: 32", "Analog sample count: 32"})
    EXPECT_NE(shown.text.find(line), std::string::npos) << line << " in\n" << shown.text;
}

TEST_F(Export_Formats, AnalogChannelsAloneKeepTheirRateAndThePeakDetectorGivesMinimumAndMaximum) {
  Mixed_Frame(*f);
  f->Menu_CH_D1.Set_Checked(false);
  f->Menu_CH_D2.Set_Checked(false);
  f->Menu_CH_A2.Set_Checked(true);
  Acq_Frame_Info.Set_A2_Scale(500000);
  Acq_Frame_Info.Set_A2_Zero_Level(32768);
  for (size_t k = 0; k < 4; ++k) Trace_Buffers.Min(Channel::A2)[k] = 32768 - 8192;
  std::map<std::string, std::string> zip = Zip_Members(Export("sr", "analog.sr"));
  std::map<std::string, std::string> keys = Metadata_Keys(zip["metadata"]);
  EXPECT_EQ(keys["samplerate"], "25000000") << "the analog rate: no logic samples to hold for";
  EXPECT_EQ(keys["total probes"], "0");
  EXPECT_EQ(keys.count("capturefile"), 0u);
  EXPECT_EQ(keys["analog1"], "A1");
  EXPECT_EQ(keys["analog2"], "A2");
  ASSERT_EQ(zip["analog-1-2-1"].size(), 4u * 4);
  EXPECT_EQ(Float_At(zip["analog-1-2-1"], 3), -0.5f);
  EXPECT_EQ(zip.count("logic-1-1"), 0u);

  // The peak detector: each channel's minimum and maximum, as the text table has them.
  Acq_Frame_Info.Set_Peak_Det_Frame(1);
  f->Menu_CH_A2.Set_Checked(false);
  f->Menu_CH_D1.Set_Checked(true);
  for (size_t k = 0; k < 4; ++k) Trace_Buffers.Max(Channel::A1)[k] = 32768 + 8192 * 3;
  for (size_t i = 0; i < 32; ++i) Trace_Buffers.Max(Channel::D1)[i] = 255;
  zip = Zip_Members(Export("sr", "peak.sr"));
  keys = Metadata_Keys(zip["metadata"]);
  EXPECT_EQ(keys["probe1"], "D1_MIN");
  EXPECT_EQ(keys["probe2"], "D1_MAX");
  EXPECT_EQ(keys["analog3"], "A1_MIN");
  EXPECT_EQ(keys["analog4"], "A1_MAX");
  EXPECT_EQ(static_cast<uint8_t>(zip["logic-1-1"][0]), 2) << "D1's minimum low, its maximum high";
  EXPECT_EQ(Float_At(zip["analog-1-4-1"], 0), 3.0f);
  const Tool_Output shown = Run_Tool("sigrok-cli -i " + Path("peak.sr") + " --show");
  EXPECT_NE(shown.text.find("- A1_MAX: analog"), std::string::npos) << shown.text;
}

// A record of a damaged or hostile file that still passed the loader's checks: periods no
// instrument has. The text table still writes (an analog value on every line where the ratio
// makes no sense); the sample exports write on the logic grid where it is sound, else say there
// is nothing to write; nothing divides by a period or overflows with one.
TEST_F(Export_Formats, PeriodsNoRecordHasCrashNothing) {
  Mixed_Frame(*f);
  const struct {
    int64_t analog, digital, ratio;
    bool samples;
  } cases[] = {{INT64_MIN, -1, 1, false},
               {-40000, 5000, 1, true},
               {0, 0, 1, false},
               {INT64_MAX, 5000, INT64_MAX / 5000, true},
               {INT64_MAX, INT64_MAX, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.analog) + " / " + std::to_string(c.digital));
    Acq_Frame_Info.Set_Sample_Period_Ps(c.analog);
    Acq_Frame_Info.Set_Digital_Period_Ps(c.digital);
    EXPECT_EQ(Analog_Ratio(Acq_Frame_Info), c.ratio);
    EXPECT_EQ(Lines_Of(Export("txt", "table.txt")).size(), 5u + 32);
    for (const char* format : {"sr", "vcd"})
      EXPECT_EQ(Export_To_File(*f, format, Path("x")).status, c.samples ? Export_Status::Ok : Export_Status::No_Data)
          << format;
    fs::remove(Path("x"));
  }
}

// The slow time bases whose sample rate is not a whole number of hertz (the time base's period is
// a whole number of 5 ns steps, two converter samples a point with the peak detector): the
// session, whose rate is whole hertz, refuses them and names the rate and the formats that hold
// it; the VCD of the same record is written. A whole rate is written as it is.
TEST_F(Export_Formats, TheSessionRefusesARateThatIsNotAWholeNumberOfHertz) {
  const struct {
    const char* time_base;  // time/div, record length, peak detector
    int64_t period_ps;
    const char* rate;  // "": whole, written
  } cases[] = {
      {"1000 s/div, 2000", 5000000000000, "0.2"},    {"1000 s/div, 2000, peak", 10000000000000, "0.1"},
      {"1000 s/div, 5000", 2000000000000, "0.5"},    {"1000 s/div, 5000, peak", 4000000000000, "0.25"},
      {"1000 s/div, 10000, peak", 2000000000000, "0.5"}, {"500 s/div, 2000", 2500000000000, "0.4"},
      {"500 s/div, 2000, peak", 5000000000000, "0.2"}, {"500 s/div, 5000, peak", 2000000000000, "0.5"},
      {"200 s/div, 2000, peak", 2000000000000, "0.5"}, {"200 s/div, 5000", 400000000000, "2.5"},
      {"200 s/div, 5000, peak", 800000000000, "1.25"}, {"200 s/div, 10000, peak", 400000000000, "2.5"},
      {"100 s/div, 5000, peak", 400000000000, "2.5"},  {"20 s/div, 5000, peak", 80000000000, "12.5"},
      {"1000 s/div, 10000", 1000000000000, ""},       {"100 s/div, 5000", 200000000000, ""},
  };
  Mixed_Frame(*f);
  f->Menu_CH_D1.Set_Checked(false);
  f->Menu_CH_D2.Set_Checked(false);
  for (const bool russian : {false, true}) {
    Lang_Russian = russian;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.time_base) + (russian ? " ru" : " en"));
      Acq_Frame_Info.Set_Sample_Period_Ps(c.period_ps);
      Acq_Frame_Info.Set_Peak_Det_Frame(std::string(c.time_base).ends_with("peak") ? 1 : 0);
      const Export_Result r = Export_To_File(*f, "sr", Path("slow.sr"));
      if (!*c.rate) {
        ASSERT_EQ(r.status, Export_Status::Ok) << r.message;
        const auto keys = Metadata_Keys(Zip_Members(Read_File(Path("slow.sr"))).at("metadata"));
        EXPECT_EQ(keys.at("samplerate"), std::to_string(1000000000000 / c.period_ps));
        fs::remove(Path("slow.sr"));
        continue;
      }
      EXPECT_EQ(r.status, Export_Status::Cannot_Encode);
      EXPECT_FALSE(fs::exists(Path("slow.sr"))) << "never a wrong rate";
      std::string rate = c.rate;
      if (Decimal_Separator() != '.') rate[rate.find('.')] = Decimal_Separator();
      EXPECT_NE(r.message.find(" " + rate + (russian ? " Гц" : " Hz")), std::string::npos) << r.message;
      for (const char* holds : {"VCD", russian ? "текст" : "Text"})
        EXPECT_NE(r.message.find(holds), std::string::npos) << r.message;
      EXPECT_EQ(Export_To_File(*f, "vcd", Path("slow.vcd")).status, Export_Status::Ok);
    }
  }
}

// ---- VCD -----------------------------------------------------------------------------------------

TEST_F(Export_Formats, TheVcdTimescaleIsTheCoarsestUnitThatDividesThePeriod) {
  const struct {
    int64_t period_ps;
    const char* text;
    int64_t unit_ps;
  } cases[] = {{5000, "1 ns", 1000},          {625, "1 ps", 1},      {100000, "100 ns", 100000},
               {40000, "10 ns", 10000},       {3, "1 ps", 1},        {1000000000000, "1 s", 1000000000000},
               {30000000000000, "10 s", 10000000000000}, {200000000000000, "100 s", 100000000000000}};
  for (const auto& c : cases) {
    const Vcd_Timescale t = Vcd_Timescale_For(c.period_ps);
    EXPECT_EQ(t.text, c.text) << c.period_ps;
    EXPECT_EQ(t.unit_ps, c.unit_ps) << c.period_ps;
    EXPECT_EQ(c.period_ps % t.unit_ps, 0) << "every time exact";
  }
}

TEST_F(Export_Formats, TheVcdHoldsTheSameSignalsAtExactTimes) {
  Mixed_Frame(*f);
  const Vcd_File vcd = Read_Vcd(Export("vcd", "mixed.vcd"));
  ASSERT_EQ(vcd.error, "");
  EXPECT_EQ(vcd.timescale, "1 ns");
  ASSERT_EQ(vcd.vars.size(), 3u);
  EXPECT_EQ(vcd.vars[0].type + " " + vcd.vars[0].name, "wire D1");
  EXPECT_EQ(vcd.vars[1].type + " " + vcd.vars[1].name, "wire D2");
  EXPECT_EQ(vcd.vars[2].type + " " + vcd.vars[2].name, "real A1");
  EXPECT_EQ(vcd.vars[2].width, 64);
  EXPECT_EQ(vcd.end_time, 32 * 5) << "the end of the last sample";
  for (size_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    const int64_t t = static_cast<int64_t>(i) * 5;
    EXPECT_EQ(vcd.Value_At("D1", t), i % 2 ? "1" : "0");
    EXPECT_EQ(vcd.Value_At("D2", t), i >= 20 ? "1" : "0");
    // No sample at analog sample 2: the value before it stays.
    EXPECT_EQ(std::stod(vcd.Value_At("A1", t)), i / 8 == 2 ? 1.0 : static_cast<double>(i / 8));
  }
  EXPECT_EQ(vcd.changes.at("D2").size(), 2u) << "a value is written where it changes only";

  const Tool_Output shown = Run_Tool("sigrok-cli -i " + Path("mixed.vcd") + " -I vcd --show");
  ASSERT_EQ(shown.status, 0) << shown.text;
  for (const char* line : {"Samplerate: 1000000000", "- D1: logic", "- D2: logic", "Logic sample count: 160"})
    EXPECT_NE(shown.text.find(line), std::string::npos) << line << " in\n" << shown.text;
}

// ---- Touchstone ----------------------------------------------------------------------------------

void Antenna_Sweep(const std::vector<Complex>& points) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Info_Dev_Type(49);
  r.Set_Analyser_Kind(2);
  r.Set_Analog_Count(static_cast<int32_t>(points.size()));
  r.Set_Acq_Frame_Points(static_cast<int32_t>(points.size()));
  r.Set_Sweep_Start_mHz(1000000000);  // 1 MHz
  r.Set_Sweep_Span_mHz(static_cast<int64_t>(points.size()) * 1000000000);  // 1 MHz a point
  for (size_t i = 0; i < points.size(); ++i) {
    Analyser_Re[i] = points[i].re;
    Analyser_Im[i] = points[i].im;
  }
}

TEST_F(Export_Formats, TouchstoneGivesS11OfTheImpedanceOnShowAgainstTheReferenceImpedance) {
  // Z = 50 (1 + G) / (1 - G): G 0.5 is 150 ohm, 0 is 50 ohm, j is 50j, 1 an open; a point that is
  // no number is left out; the sweep ends at the first empty point.
  Antenna_Sweep({{0.5, 0}, {0, 0}, {0, 1}, {1, 0}, {std::nan(""), 0}, {-0.2, 0.1}, {No_Point, 0}, {0, 0}});
  const struct {
    double z0;
    const char* option;
  } cases[] = {{50, "# Hz S RI R 50"}, {75, "# Hz S RI R 75"}, {37.5, "# Hz S RI R 37.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z0);
    AA_R0 = c.z0;
    const Touchstone_File t = Read_Touchstone(Export("s1p", "sweep.s1p"));
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.option_line, c.option);
    ASSERT_EQ(t.rows.size(), 5u);
    const double fs[] = {1e6, 2e6, 3e6, 4e6, 6e6};
    const Complex zs[] = {{150, 0}, {50, 0}, {0, 50}};
    for (size_t i = 0; i < 3; ++i) {
      const Complex s = (zs[i] - Complex(c.z0, 0)) / (zs[i] + Complex(c.z0, 0));
      EXPECT_EQ(t.rows[i].f_hz, fs[i]);
      EXPECT_NEAR(t.rows[i].re, s.re, 1e-8) << i;
      EXPECT_NEAR(t.rows[i].im, s.im, 1e-8) << i;
    }
    EXPECT_EQ(t.rows[3].re, 1.0) << "an open reflects fully";
    EXPECT_EQ(t.rows[3].im, 0.0);
    EXPECT_EQ(t.rows[4].f_hz, 6e6) << "the point that is no number left out";
  }
}

TEST_F(Export_Formats, TouchstoneCommentsNameTheProgramModelDateAndCalibrationInAscii) {
  Antenna_Sweep({{0, 0}, {0.1, 0}});
  Touchstone_File t = Read_Touchstone(Export("s1p", "plain.s1p"));
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.comments.size(), 5u);
  EXPECT_EQ(t.comments[0], " " + Program.name + " 3.16, antenna analyser sweep");
  EXPECT_EQ(t.comments[1], " Model: Vynard");
  EXPECT_EQ(t.comments[2].size(), std::string(" Date: 2024-05-17 14:03:12").size()) << t.comments[2];
  EXPECT_EQ(t.comments[3], " Calibration: none");

  // In Russian, with a calibration file of a Cyrillic name: the file stays plain ASCII.
  Lang_Russian = 1;
  AA_Use_Clbr = 1;
  Aa_Clbr_Header.Word[0] = 100;
  AA_Clbr_File = "/home/u/антенна.kvo";
  t = Read_Touchstone(Export("s1p", "calibrated.s1p"));
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.comments[3], " Calibration: open/short/load, ???????.kvo");

  // A sweep of no span, and one whose steps the written frequencies cannot tell apart: one
  // point, so that the frequencies still rise.
  for (const int64_t span_mhz : {0, 1}) {
    Acq_Frame_Info.Set_Sweep_Start_mHz(1000000000000);  // 1 GHz
    Acq_Frame_Info.Set_Sweep_Span_mHz(span_mhz);
    t = Read_Touchstone(Export("s1p", "still.s1p"));
    EXPECT_EQ(t.error, "") << span_mhz;
    EXPECT_EQ(t.rows.size(), 1u) << span_mhz;
  }
}

// ---- the network analyser's CSV -----------------------------------------------------------------

TEST_F(Export_Formats, TheNetworkCsvGivesGainAndPhaseAsTheMarkersReadThem) {
  Antenna_Sweep({{0.5, 0}, {0, -0.25}, {No_Point, 0}});
  Acq_Frame_Info.Set_Analyser_Kind(1);
  Acq_Frame_Info.Set_A1_Scale(1000000);
  A1_Sens_uV = 500000;  // the frame taken at twice the volts a division set now
  const struct {
    char decimal;
    uint8_t comma_csv;
    char sep, shown;
  } cases[] = {{'.', 0, ',', '.'}, {',', 0, ';', ','}, {',', 1, ',', '.'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.decimal) + std::to_string(c.comma_csv));
    Set_Decimal_Separator(c.decimal);
    Comma_CSV = c.comma_csv;
    const std::vector<std::string> lines = Lines_Of(Export("csv", "network.csv"));
    ASSERT_EQ(lines.size(), 3u) << "the header and the points up to the first empty one";
    EXPECT_EQ(lines[0], std::string("\"Frequency Hz\"") + c.sep + "\"Gain dB\"" + c.sep + "\"Phase deg\"");
    for (size_t i = 0; i < 2; ++i) {
      const NA_Values v = NA_Point_Values({Analyser_Re[i], Analyser_Im[i]}, 2.0);
      EXPECT_EQ(Split(lines[i + 1], c.sep),
                (std::vector<std::string>{Format_Fixed(1e6 * (i + 1), 3, c.shown), " " + Format_Fixed(v.a_db, 5, c.shown),
                                          " " + Format_Fixed(v.phase_deg, 5, c.shown)}));
    }
    EXPECT_EQ(Split(lines[2], c.sep)[2], " " + Format_Fixed(-90, 5, c.shown));
  }
  A1_Sens_uV = 1000000;
}

// ---- the commands --------------------------------------------------------------------------------

TEST_F(Export_Formats, EachCommandRefusesWhereItsFormatHasNoDataAndWritesInTheLastFolder) {
  struct Item {
    ctl::Menu_Item TMFrm::*item;
    const char* ext;
    const char* title_en;
    const char* title_ru;
    const char* filter_en;
  };
  const Item items[] = {
      {&TMFrm::Menu_Sigrok, ".sr", "Save Session (sigrok)", "Сохранить сеанс (sigrok)", "sigrok Session (*.sr)|*.sr"},
      {&TMFrm::Menu_VCD, ".vcd", "Save VCD", "Сохранить VCD", "VCD File (*.vcd)|*.vcd"},
      {&TMFrm::Menu_Touchstone, ".s1p", "Save Touchstone", "Сохранить Touchstone", "Touchstone File (*.s1p)|*.s1p"},
  };
  Data_File_Name = "scan.kvd";
  for (const bool russian : {false, true}) {
    Lang_Russian = russian;
    const char* no_data = russian ? "Нет данных для записи." : "No data for writing.";
    for (const Item& it : items) {
      SCOPED_TRACE(std::string(it.ext) + (russian ? " ru" : " en"));
      const std::string title = russian ? it.title_ru : it.title_en;
      const bool sweep = std::string(it.ext) == ".s1p";
      // The other mode's frame: nothing for this format.
      Clear_Live_Set();
      Acq_Frame_Info = {};
      if (sweep) Mixed_Frame(*f);
      else Antenna_Sweep({{0, 0}});
      ui.Expect_Box(title, no_data);
      (f->*it.item).User_Click();
      EXPECT_FALSE(Single_Instance_Event.Is_Set());

      Clear_Live_Set();
      Acq_Frame_Info = {};
      if (sweep) Antenna_Sweep({{0, 0}, {0.5, 0}});
      else Mixed_Frame(*f);
      File_View = 1;  // the frame of the data file scan.kvd
      const std::string path = Path((std::string("scan") + it.ext).c_str());
      ui.Expect_File(path);
      (f->*it.item).User_Click();
      EXPECT_EQ(ui.file_dialogs.back().title, title);
      EXPECT_EQ(ui.file_dialogs.back().file_name, std::string("scan") + it.ext);
      if (!russian) {
        EXPECT_EQ(ui.file_dialogs.back().filter, it.filter_en);
      }
      EXPECT_TRUE(fs::is_regular_file(path));
      fs::remove(path);

      // A file that cannot be written: the box says so and no file is left.
      const std::string bad = Path("no/folder/x") + it.ext;
      ui.Expect_File(bad);
      ui.Expect_Box(title, "\r\n" + std::string(russian ? "Невозможно открыть файл для записи." : "Can't open file for writing."));
      (f->*it.item).User_Click();
      EXPECT_FALSE(fs::exists(bad));
      EXPECT_EQ(Last_Dir, Path("no/folder/"));
      Last_Dir = dir.path.string() + "/";
    }
  }
  const Export_Result unknown = Export_To_File(*f, "xls", Path("x.xls"));
  EXPECT_EQ(unknown.status, Export_Status::Unknown_Format);
  EXPECT_FALSE(fs::exists(Path("x.xls")));
}

}  // namespace
