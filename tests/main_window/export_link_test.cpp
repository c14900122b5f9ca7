// The exports for other tools of what the simulated instrument showed, read by the tools
// themselves: sigrok-cli decodes the serial line on D1 of a session file and of a VCD to the
// words the program's own decoder found, and reads A1 as the text table prints it; Touchstone
// and the network analyser's CSV read, at a marker, what the marker's readout shows; and every
// File > Export item writes or refuses in each mode, in both languages.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>

#include "acquisition/frame_record.h"
#include "acquisition/rs232.h"
#include "display/analyser_maths.h"
#include "files/exports.h"
#include "link_fixture.h"
#include "platform/numbers.h"
#include "support/export_readers.h"
#include "window_state/settings_globals.h"

namespace {

namespace fs = std::filesystem;
using C = std::complex<double>;

// A value as a readout or the text table prints it ("12.34 mV", "-5.000 Ohm", "2.00", "1.5 dB"):
// the number in base units and half a step of its last printed digit.
struct Printed {
  double value = 0, half_step = 0;
};
Printed Read_Printed(const std::string& text) {
  std::istringstream in(text);
  std::string number, unit;
  in >> number >> unit;
  const size_t dot = number.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
  double scale = 1;
  static const std::string prefixes = "pnumkMG";
  static const double factors[] = {1e-12, 1e-9, 1e-6, 1e-3, 1e3, 1e6, 1e9};
  if (unit.size() > 1 && unit != "dB" && unit != "Deg" && unit != "Ohm") {
    const size_t p = prefixes.find(unit[0]);
    if (p != std::string::npos) scale = factors[p];
  }
  return {std::stod(number) * scale, 0.5 * std::pow(10.0, -decimals) * scale};
}

// The File > Export items with their formats' extensions and their titles in both languages.
struct Export_Item {
  ctl::Menu_Item TMFrm::*item;
  const char* ext;
  const char* title_en;
  const char* title_ru;
};
const Export_Item Items[] = {
    {&TMFrm::Menu_Sigrok, ".sr", "Save Session (sigrok)", "Сохранить сеанс (sigrok)"},
    {&TMFrm::Menu_VCD, ".vcd", "Save VCD", "Сохранить VCD"},
    {&TMFrm::Menu_Touchstone, ".s1p", "Save Touchstone", "Сохранить Touchstone"},
    {&TMFrm::Menu_CSV, ".csv", "Save CSV", "Сохранить CSV"},
    {&TMFrm::Menu_Text, ".txt", "Save Text", "Сохранить текст"},
    {&TMFrm::Menu_Image, ".png", "Save Image", "Сохранить изображение"},
};

// Whether a written file is one of its format, read by that format's reader.
bool Reads_As(const std::string& ext, const std::string& bytes, char csv_sep) {
  if (ext == ".sr") return Zip_Members(bytes).count("version") == 1;
  if (ext == ".vcd") return Read_Vcd(bytes).error.empty();
  if (ext == ".s1p") return Read_Touchstone(bytes).error.empty();
  if (ext == ".csv") return bytes.rfind(std::string("\"Frequency Hz\"") + csv_sep, 0) == 0;
  if (ext == ".txt") return bytes.rfind("Oscilloscope data. \r\n", 0) == 0;
  return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

class Export_Link : public Main_Window_Link {
 protected:
  std::string Path(const std::string& name) const { return (ini_dir.path / name).string(); }

  // Exports through the File > Export item into `name`; returns the file.
  std::string Export(ctl::Menu_Item TMFrm::*item, const std::string& name) {
    ui.Expect_File(Path(name));
    (f->*item).User_Click();
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every item on the frame on show, in both languages and with Comma_CSV off and on: a file
  // its format's reader takes where `writes` names the extension, else "No data for writing."
  // in the box of that item's title.
  void Export_Every_Format(const std::vector<std::string>& writes) {
    for (const bool russian : {false, true})
      for (const uint8_t comma_csv : {0, 1}) {
        Lang_Russian = russian;
        Comma_CSV = comma_csv;
        Set_Decimal_Separator(',');
        for (const Export_Item& it : Items) {
          SCOPED_TRACE(std::string(it.ext) + (russian ? " ru" : " en") + (comma_csv ? " Comma_CSV" : ""));
          if (std::find(writes.begin(), writes.end(), it.ext) == writes.end()) {
            ui.Expect_Box(russian ? it.title_ru : it.title_en, russian ? "Нет данных для записи." : "No data for writing.");
            (f->*it.item).User_Click();
            continue;
          }
          const std::string name = std::string("every") + it.ext;
          EXPECT_TRUE(Reads_As(it.ext, Export(it.item, name), comma_csv ? ',' : ';'));
          EXPECT_EQ(ui.file_dialogs.back().title, russian ? it.title_ru : it.title_en);
          fs::remove(Path(name));
        }
      }
    Lang_Russian = 0;
    Comma_CSV = 0;
    Set_Decimal_Separator('.');
  }
};

// ---- an oscillogram with a serial line on D1 -----------------------------------------------------

TEST_F(Export_Link, SigrokDecodesTheSerialLineToTheWordsOfTheProgramsDecoder) {
  link_test::Set_Option("KORVIX_SIM_D1_UART", "9600,8N1,48 65 6C 6C 6F 2C 20 77 6F 72 6C 64");
  Dec_Type = 1;
  Dec_RXD = 3;  // D1
  Dec_TXD = 0;
  Dec_Baud_Rate = 9600;
  Dec_PRTY = 0;
  Dec_Data_Bits = 8;
  Dec_Stop_Bits = 1;
  f->Menu_CH_A1.Set_Checked(true);
  f->Menu_CH_D1.Set_Checked(true);
  Connect();
  f->SpeedButton_2mS.User_Click();  // 20 ms on show: the twelve words and their pause, and more
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 2 && Settings_Changed == 0; }, 4000));
  f->SpeedButton_Run.User_Click();  // stopped: the frame on show stays
  Run_Cycles(5);
  Draw_Scope_Frame(*f);  // the program's decoder on the frame on show
  std::vector<uint32_t> program;
  for (int i = 0; i < Decoded_Rxd_Count; ++i) program.push_back(Decoded_Rxd[static_cast<size_t>(i)].Value);
  ASSERT_GE(program.size(), 12u);

  Export(&TMFrm::Menu_Sigrok, "uart.sr");
  Export(&TMFrm::Menu_VCD, "uart.vcd");
  EXPECT_EQ(Sigrok_Uart_Words(Path("uart.sr"), false, "D1", 9600), program);
  EXPECT_EQ(Sigrok_Uart_Words(Path("uart.vcd"), true, "D1", 9600), program);

  // A1 read back from the session equals the text table's A1 within its printed digits.
  const std::vector<double> a1 = Sigrok_Analog(Path("uart.sr"), "A1");
  const std::string table = Export(&TMFrm::Menu_Text, "uart.txt");
  std::istringstream lines(table);
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 20 || line[0] < '0' || line[0] > '9') continue;
    const size_t i = std::stoul(line.substr(0, 8));
    const std::string cell = line.substr(8, 12);
    if (cell.find_first_not_of(' ') == std::string::npos) continue;
    ASSERT_LT(i, a1.size());
    const Printed p = Read_Printed(cell);
    ASSERT_NEAR(a1[i], p.value, p.half_step * 1.0001 + 1e-7) << "sample " << i << ": " << cell;
    ++compared;
  }
  EXPECT_GT(compared, 1000);

  Export_Every_Format({".sr", ".vcd", ".txt", ".png"});
}

// ---- the analysers' sweeps ----------------------------------------------------------------------

TEST_F(Export_Link, TouchstoneReadsAtTheMarkerWhatTheMarkersReadout) {
  link_test::Set_Option("KORVIX_SIM_ANALYSER", "rlc,25,1e-3,10e-9");
  Connect();
  f->Menu_AA.User_Click();  // F6
  Sweep_Once(2);
  f->SpeedButton_Run.User_Click();
  Run_Cycles(5);
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  const Touchstone_File t = Read_Touchstone(Export(&TMFrm::Menu_Touchstone, "load.s1p"));
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.option_line, "# Hz S RI R 50");
  ASSERT_EQ(static_cast<int>(t.rows.size()), n);

  f->Menu_Markers_1.User_Click();
  f->Menu_AA_G1_SWR.Set_Checked(true);
  f->Menu_AA_G2_Rs.Set_Checked(true);
  f->Menu_AA_G3_Xs.Set_Checked(true);
  for (int i = n / 10; i < n; i += n / 5) {
    Marker_x = Marker_At(i);
    const Touchstone_Row& row = t.rows[static_cast<size_t>(i)];
    SCOPED_TRACE(row.f_hz);
    EXPECT_NEAR(row.f_hz, Point_Hz(i), 1e-6 * Point_Hz(i));
    const C s(row.re, row.im);
    const C z = t.z0 * (1.0 + s) / (1.0 - s);
    const double swr = (1 + std::abs(s)) / (1 - std::abs(s));
    const struct {
      const char* label;
      double from_file;
    } readouts[] = {{"SWR = ", swr}, {"Rs = ", z.real()}, {"Xs = ", z.imag()}};
    for (const auto& r : readouts) {
      const Printed p = Read_Printed(Value(r.label));
      EXPECT_NEAR(r.from_file, p.value, p.half_step * 1.0001) << r.label << Value(r.label);
    }
  }
  // The antenna analyser's CSV is the impedance CSV still.
  EXPECT_EQ(Export(&TMFrm::Menu_CSV, "load.csv").rfind("\"Frequency Hz\",\"Rs ohms\",\"Xs ohms\"\r\n", 0), 0u);

  Export_Every_Format({".s1p", ".csv", ".png"});
}

TEST_F(Export_Link, TheNetworkCsvReadsAtTheMarkerWhatTheMarkersReadout) {
  link_test::Set_Option("KORVIX_SIM_ANALYSER", "bandpass,50000,5");
  Connect();
  f->Menu_NA.User_Click();  // F5
  f->Menu_NA_Phase.Set_Checked(true);
  Sweep_Once(1);
  f->SpeedButton_Run.User_Click();
  Run_Cycles(5);
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  const std::string csv = Export(&TMFrm::Menu_CSV, "network.csv");
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  ASSERT_EQ(static_cast<int>(rows.size()), n + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"\"Frequency Hz\"", "\"Gain dB\"", "\"Phase deg\"\r"}));

  f->Menu_Markers_1.User_Click();
  for (int i = 0; i < n; i += n / 7) {
    Marker_x = Marker_At(i);
    const std::vector<std::string>& row = rows[static_cast<size_t>(i) + 1];
    SCOPED_TRACE(row[0]);
    EXPECT_NEAR(std::stod(row[0]), Point_Hz(i), 1e-3);
    const Printed gain = Read_Printed(Value("V = ")), phase = Read_Printed(Value("Ph = "));
    EXPECT_NEAR(std::stod(row[1]), gain.value, gain.half_step * 1.0001) << Value("V = ");
    EXPECT_NEAR(std::stod(row[2]), phase.value, phase.half_step * 1.0001) << Value("Ph = ");
  }

  Export_Every_Format({".csv", ".png"});
}

}  // namespace
