// The remote control's commands on the main window against the simulated instrument (A1 a
// 2 Vpp, 1 kHz sine, A2 a 1 Vpp one): settings made as the user's clicks make them, refused while
// the window is busy, the numbers the readouts show, the frame a single shot took, *OPC? waiting
// for the instrument's acknowledge, *RST, the generator and the files; and Options > Remote
// Control putting the server on a port and taking it off again.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_protocol.h"
#include "display/screen_text.h"
#include "files/data_file.h"
#include "files/export_entry.h"
#include "files/exports.h"
#include "link_fixture.h"
#include "platform/format_value.h"
#include "platform/io_loop.h"
#include "platform/safe_file.h"
#include "remote/commands.h"
#include "remote/remote_control.h"
#include "remote/shown_frame.h"
#include "support/loopback.h"
#include "support/recording_canvas.h"
#include "window_state/keypad_values.h"
#include "window_state/settings_globals.h"

namespace {

// A cell of the text export ("-15.63 mV", "1.000 V") in volts.
double Volts(std::string cell) {
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  const size_t space = cell.rfind(' ');
  if (space == std::string::npos) return std::nan("");
  const std::string unit = cell.substr(space + 1);
  const double x = std::stod(cell.substr(0, space));
  if (unit == "V") return x;
  if (unit == "mV") return x * 1e-3;
  if (unit == "uV") return x * 1e-6;
  return std::nan("");
}

class Sink : public Scpi_Output {
 public:
  void Write(std::string_view b) override { text.append(b); }
  size_t Pending() const override { return 0; }
  std::string text;
};

class Remote_Link : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    Forget_Remote_Control();
    Reset_Connection_State();
  }
  void TearDown() override {
    Forget_Remote_Control();
    Use_Remote_Io_Loop(nullptr);
    Main_Window_Link::TearDown();
  }

  // Sends a line and serves the worker until the session has done with it; the response line
  // (without its LF), or "" when it gave none.
  std::string Ask(const std::string& line) {
    out.text.clear();
    session.Receive(line + "\n");
    for (int i = 0; i < 2000 && session.Waiting(); ++i) {
      Scope_Thread_Execute();
      session.Resume();
    }
    EXPECT_FALSE(session.Waiting()) << line;
    std::string r = out.text;
    if (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  }
  double Ask_Number(const std::string& line) {
    const std::string r = Ask(line);
    return r.empty() ? std::nan("") : std::stod(r);
  }
  // A block's bytes.
  std::string Ask_Block(const std::string& line) {
    const std::string r = Ask(line);
    if (r.size() < 2 || r[0] != '#') {
      ADD_FAILURE() << line << " answered " << r;
      return {};
    }
    const size_t digits = static_cast<size_t>(r[1] - '0');
    const size_t length = std::stoul(r.substr(2, digits));
    EXPECT_EQ(r.size(), 2 + digits + length) << line;
    return r.substr(2 + digits, length);
  }
  // The error queue, emptied.
  std::vector<std::string> Errors() {
    std::vector<std::string> e;
    for (std::string r; (r = Ask("SYST:ERR?")).rfind("0,", 0) != 0 && e.size() < 20;) e.push_back(r);
    return e;
  }
  // Runs and waits until frames come with their counter reading (the simulator's is A1's).
  void Running() {
    Connect();
    EXPECT_EQ(Ask(":RUN;*OPC?"), "1");
    ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Frames_Good >= 3; }));
    ASSERT_TRUE(Run_Until([] { return (Acq_Frame_Info.Freq_Meter_Flags() & 0x0F) == 1; }, 400));
  }
  // What the margins show of the frame on show, drawn by a redraw that the remote control saw.
  std::vector<std::string> Redraw_And_Read() {
    Redraw_Req = 1;
    Sync_Gui_Update();  // the worker is not running: the test is its GUI thread
    Recording_Canvas rc;
    Draw_Screen_Text(*f, rc);
    return rc.Texts();
  }
  static std::string After(const std::vector<std::string>& texts, const std::string& label) {
    for (const std::string& t : texts)
      if (t.rfind(label, 0) == 0) return t.substr(label.size());
    return "(no " + label + ")";
  }

  Sink out;
  Scpi_Session session{Remote_Commands(), out};
};

TEST_F(Remote_Link, IdentifiesTheModelTheSerialAndTheProgram) {
  EXPECT_EQ(Ask("*IDN?"), "Korvix,KorvMk2,0,3.16");
  Connect();
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1; }));
  char serial[24];
  std::snprintf(serial, sizeof serial, "%016llX", static_cast<unsigned long long>(FPGA_DNA.load()));
  EXPECT_EQ(Ask("*idn?"), "Korvix," + Device_Type_Name(*f, FPGA_DT) + "," + serial + ",3.16");
}

TEST_F(Remote_Link, SettingsAreTheUsersClicksAndSnapToTheStepsOfTheModel) {
  // Each setting, then what the controls and the derived settings show of it.
  EXPECT_EQ(Ask(":TIM:SCAL 2e-3;:TIM:SCAL?"), "0.002");
  EXPECT_TRUE(f->SpeedButton_2mS.Down());
  EXPECT_EQ(Time_Per_Div, 2000000);
  EXPECT_EQ(Ask(":TIMEBASE:SCALE 3.5 MS;SCAL?"), "0.005");
  EXPECT_EQ(Ask(":TIM:SCAL 1.3e-3;SCAL?"), "0.001");
  EXPECT_EQ(Ask(":CHAN1:SCAL 0.3;SCAL?"), "0.2");
  EXPECT_TRUE(f->SpeedButton_02V_A1.Down());
  EXPECT_EQ(Ask(":CHAN1:PROB 10;PROB?;SCAL?"), "10;2");
  EXPECT_TRUE(f->Menu_A1_x10.Checked());
  EXPECT_EQ(Ask(":CHAN1:SCAL 5;SCAL?"), "5");  // at the tip: 0.5 V/div behind the x10 probe
  EXPECT_TRUE(f->SpeedButton_05V_A1.Down());
  EXPECT_EQ(Ask(":CHAN2:COUP AC;COUP?"), "AC");
  EXPECT_TRUE(f->SpeedButton_AC_A2.Down());
  EXPECT_EQ(Ask(":CHAN2:DISP OFF;DISP?"), "0");
  EXPECT_FALSE(f->Menu_CH_A2.Checked());
  EXPECT_EQ(Ask(":DIG2:DISP ON;DISP?"), "1");
  EXPECT_TRUE(f->Menu_CH_D2.Checked());
  EXPECT_EQ(Ask(":TRIG:SOUR DIG3;SOUR?"), "DIG3");
  EXPECT_EQ(f->ComboBox_Trig_Src.Item_Index(), 4);
  EXPECT_EQ(Trig_Src, 4);
  EXPECT_EQ(Ask(":TRIG:SLOP NEG;SLOP?;:TRIG:SWE NORM;SWE?"), "NEG;NORM");
  EXPECT_TRUE(f->SpeedButton_TrigEdge.Down());
  EXPECT_FALSE(f->SpeedButton_Auto.Down());
  EXPECT_TRUE(Errors().empty());

  // Out of the steps' range, or no such thing: an error, and nothing changed. A header error
  // (-1xx) ends its line.
  EXPECT_EQ(Ask(":TIM:SCAL 1e4;:TIM:SCAL -1;:CHAN3:SCAL 1;:CHAN1:COUP DC"), "");
  EXPECT_EQ(Ask(":CHAN1:COUP XX"), "");
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "-222,\"Data out of range;2e-09 .. 1000 s\"", "-222,\"Data out of range;2e-09 .. 1000 s\"",
                          "-114,\"Header suffix out of range;CHANnel1 or CHANnel2\"",
                          "-224,\"Illegal parameter value;AC or DC was expected\""}));
  EXPECT_TRUE(f->SpeedButton_1mS.Down());

  // Hidden by the compact view, the panels' controls still take the remote control's settings.
  Set_Compact_View(*f, true, false);
  ASSERT_FALSE(f->SpeedButton_2mS.Reachable());
  EXPECT_EQ(Ask(":TIM:SCAL 2e-3;SCAL?"), "0.002");
  EXPECT_TRUE(f->SpeedButton_2mS.Down());
}

TEST_F(Remote_Link, ABusyWindowRefusesSettingsAndChangesNothing) {
  Single_Instance_Event.Set();  // a dialog is open
  EXPECT_EQ(Ask(":TIM:SCAL 2e-3;SCAL?;*RST;:TRIG:LEV 0.1;:CHAN1:DISP OFF"), "0.001");
  EXPECT_TRUE(f->SpeedButton_1mS.Down());
  EXPECT_TRUE(f->Menu_CH_A1.Checked());
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 4u);
  for (const std::string& line : e) EXPECT_EQ(line.rfind("-200,\"Execution error;the program is busy", 0), 0u) << line;
  Single_Instance_Event.Reset();
  EXPECT_EQ(Ask(":TIM:SCAL 2e-3;SCAL?"), "0.002");
}

TEST_F(Remote_Link, TheTriggerLevelIsWhereTheHandleWouldPutIt) {
  // A1 at 1 V/div about code 49152: 0.5 V is 4096 codes above its zero.
  EXPECT_EQ(Ask(":CHAN1:SCAL 1;:TRIG:SOUR CHAN1;:TRIG:LEV 0.5;LEV?"), "0.5");
  EXPECT_EQ(Trig_Lev_A1, 49152 + 4096);
  EXPECT_EQ(Ask(":TRIG:LEV 3;:TRIG:SOUR DIG1;:TRIG:LEV 0"), "");
  EXPECT_EQ(Trig_Lev_A1, 49152 + 4096);
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].rfind("-222,\"Data out of range;on the plot", 0), 0u) << e[0];
  EXPECT_EQ(e[1].rfind("-221,", 0), 0u) << e[1];
}

TEST_F(Remote_Link, MeasurementsAreTheNumbersTheReadoutsShow) {
  f->Menu_Measure.User_Click();
  Running();
  const std::vector<std::string> texts = Redraw_And_Read();
  // The same numbers in full: formatted as the readouts format them, they read the same.
  const double hz = Ask_Number(":MEAS:FREQ? CHAN1");
  EXPECT_EQ(Format_Value_Unit(hz, 2, -8, false), After(texts, "F(A1) = "));
  EXPECT_NEAR(hz, 1000, 0.01);
  EXPECT_NEAR(Ask_Number(":MEAS:PER?"), 1 / hz, 1e-15);
  const struct {
    const char* query;
    const char* label;
    int nth;  // of the readouts with that label: A1's first, A2's second
  } readings[] = {{":MEAS:VPP? CHAN1", "Vpp = ", 0}, {":MEAS:VDC? CHAN1", "Vdc = ", 0},
                  {":MEAS:VRMS? CHAN1", "Vrms = ", 0}, {":MEAS:VPP? CHAN2", "Vpp = ", 1},
                  {":MEAS:VAV? CHANNEL2", "Vdc = ", 1}, {":MEAS:VRMS? CHAN2", "Vrms = ", 1}};
  for (const auto& r : readings) {
    std::vector<std::string> shown;
    for (const std::string& t : texts)
      if (t.rfind(r.label, 0) == 0) shown.push_back(t.substr(std::strlen(r.label)));
    ASSERT_EQ(shown.size(), 2u) << r.label;
    EXPECT_EQ(Format_Value_Unit(Ask_Number(r.query) * 1e6, 1, -4, false), shown[static_cast<size_t>(r.nth)]) << r.query;
  }
  EXPECT_NEAR(Ask_Number(":MEAS:DUTY? CHAN1"), 50, 1);
  EXPECT_TRUE(Errors().empty());
  // The counter measures A1: A2's frequency is not what it shows.
  EXPECT_EQ(Ask(":MEAS:FREQ? CHAN2;:MEAS:VPP? DIG1"), "9.91E+37");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].rfind("-221,\"Settings conflict;the frequency meter measures another source", 0), 0u) << e[0];
  EXPECT_EQ(e[1].rfind("-224,", 0), 0u) << e[1];
}

TEST_F(Remote_Link, AfterASingleShotTheWaveformIsTheFrameItTook) {
  EXPECT_EQ(Ask(":DIG1:DISP ON"), "");
  Running();
  EXPECT_EQ(Ask(":SING;*OPC?"), "1");
  EXPECT_FALSE(f->SpeedButton_Sngl.Down());
  const uint32_t serial = Acq_Frame_Info.Acq_Frame_Serial();
  const std::string bytes = Ask_Block(":WAV:SOUR CHAN1;:WAV:DATA?");
  Run_Cycles(20);  // nothing more comes: the shot is over
  ASSERT_EQ(Acq_Frame_Info.Acq_Frame_Serial(), serial);
  const int32_t n = Acq_Frame_Info.Analog_Count();
  ASSERT_GT(n, 1000);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(n) * 4);
  EXPECT_EQ(Ask_Number(":WAV:POIN?"), n);
  EXPECT_EQ(Ask_Number(":WAV:XINC?"), static_cast<double>(Acq_Frame_Info.Sample_Period_Ps()) / 1e12);
  EXPECT_NEAR(Ask_Number(":WAV:XOR?"), -Acq_Frame_Info.Trig_Index() * Ask_Number(":WAV:XINC?"),
              Ask_Number(":WAV:XINC?"));
  // Sample by sample, the value the text export of that frame writes (4 digits).
  const int mask = 1;  // A1 alone
  double low = 1e9, high = -1e9;
  for (int32_t i = 0; i < n; ++i) {
    float v;
    std::memcpy(&v, bytes.data() + 4 * static_cast<size_t>(i), 4);
    const std::string line = Text_Export_Line(*f, i, mask);
    const double volts = Volts(line.substr(8, 12));
    const double digit = std::pow(10.0, std::floor(std::log10(std::max(std::fabs(volts), 1e-6))) - 3);
    ASSERT_NEAR(v, volts, digit / 2 + 1e-7) << i << ": " << line;
    low = std::min(low, static_cast<double>(v));
    high = std::max(high, static_cast<double>(v));
  }
  EXPECT_NEAR(high - low, 2, 0.05);  // the sine's 2 Vpp
  // The logic inputs come as bytes.
  const std::string logic = Ask_Block(":WAV:SOUR DIG1;:WAV:DATA?");
  EXPECT_EQ(logic.size(), static_cast<size_t>(Acq_Frame_Info.Digital_Count()));
  EXPECT_EQ(logic.find_first_not_of(std::string("\0\1", 2)), std::string::npos);
}

// The samples of one shot as REAL (either byte order) and as ASCii, and the preamble that
// describes them.
TEST_F(Remote_Link, TheWaveformComesInTheFormatAndByteOrderAsked) {
  Running();
  EXPECT_EQ(Ask(":SING;*OPC?"), "1");
  EXPECT_EQ(Ask(":WAV:FORM?;BYT?"), "REAL;LSBF");
  const std::string lsb = Ask_Block(":WAV:DATA?");
  const std::string msb = Ask_Block(":WAV:BYT MSBF;DATA?");
  ASSERT_EQ(lsb.size(), msb.size());
  ASSERT_GT(lsb.size(), 4000u);
  for (size_t i = 0; i < lsb.size(); i += 4) ASSERT_EQ(lsb.substr(i, 4), std::string(msb.rbegin() + static_cast<std::ptrdiff_t>(msb.size() - i - 4), msb.rbegin() + static_cast<std::ptrdiff_t>(msb.size() - i))) << i;
  const std::string text = Ask(":WAV:FORM ASC;FORM?;DATA?");
  ASSERT_EQ(text.rfind("ASC;", 0), 0u);
  std::istringstream values(text.substr(4));
  size_t n = 0;
  for (std::string v; std::getline(values, v, ','); ++n) {
    float f;
    std::memcpy(&f, lsb.data() + 4 * n, 4);
    ASSERT_EQ(std::stod(v), static_cast<double>(f)) << n;
  }
  EXPECT_EQ(n * 4, lsb.size());
  EXPECT_EQ(Ask(":WAV:PRE?"), Ask(":WAV:POIN?") + "," + Ask(":WAV:XINC?") + "," + Ask(":WAV:XOR?") + ",1,0");
  EXPECT_TRUE(Errors().empty());
  // A new connection starts with a block of float32, little-endian.
  Reset_Connection_State();
  EXPECT_EQ(Ask(":WAV:FORM?;BYT?"), "REAL;LSBF");
}

// The commands that scripts expect, each through the control the window uses, as one table:
// what a line answers, and the control it leaves in which state.
TEST_F(Remote_Link, TheScriptCommandsWorkTheWindowsControls) {
  Connect();
  // MINimum and MAXimum of a numeric setting are what its query says they are.
  for (const char* header : {":TIM:SCAL", ":CHAN1:SCAL", ":CHAN1:PROB", ":TRIG:LEV"}) {
    for (const char* bound : {"MIN", "MAX"}) {
      const std::string h(header);
      const std::string said = Ask(h + "? " + bound);
      EXPECT_EQ(Ask(h + " " + bound + ";" + h.substr(h.rfind(':') + 1) + "?"), said) << h << " " << bound;
      EXPECT_TRUE(Errors().empty()) << h << " " << bound;
    }
  }
  EXPECT_EQ(Ask(":CHAN1:PROB 1;:CHAN1:SCAL 0.5;:TIM:SCAL 1e-3;:TRIG:LEV 0"), "");
  // The generator's: what its keypad takes.
  EXPECT_EQ(Ask(":SOUR:FREQ? MIN;:SOUR:FREQ? MAX;:SOUR:VOLT? MIN;:SOUR:VOLT? MAX"),
            "0;" + Scpi_Number(DInput_Max(Keypad_Freq)) + ";0;" + Scpi_Number(DInput_Max(Keypad_mVpp) / 1000));
  const struct {
    const char* line;
    const char* answer;
    std::function<bool(TMFrm&)> state;
  } cases[] = {
      {":TRIG:STAT?", "STOP", nullptr},
      {":ACQ:TYPE PEAK;TYPE?", "PEAK", [](TMFrm& m) { return m.Menu_SmplPeakDet.Checked(); }},
      {":ACQ:TYPE HRES;TYPE?", "HRES", [](TMFrm& m) { return m.Menu_Smpl_Hi_Res.Checked() && !m.Menu_SmplPeakDet.Checked(); }},
      {":ACQ:TYPE NORM;TYPE?", "NORM", [](TMFrm& m) { return !m.Menu_Smpl_Hi_Res.Checked() && !m.Menu_SmplPeakDet.Checked(); }},
      {":ACQ:POIN 4800", "", [](TMFrm& m) { return m.Menu_Smpl_5000.Checked(); }},
      {":ACQ:POIN MAX", "", [](TMFrm& m) { return m.Menu_Smpl_Max.Checked(); }},
      // The longest record is 40000 with one analog channel, 20000 with both (Options > Sampling).
      {":ACQ:POIN MIN;POIN?;POIN? MIN;POIN? MAX", "2000;2000;40000", [](TMFrm& m) { return m.Menu_Smpl_2000.Checked(); }},
      {":INST NA;INST?", "NA", [](TMFrm& m) { return m.Menu_NA.Checked() && m.SpeedButton_Sweep.Down(); }},
      {":SWE:STAR 20000;STAR?;STOP 90000;STOP?", "20000;90000", nullptr},
      {":SWE:STAR 15000", "", nullptr},  // the stop stays where it was
      {":SWE:STAR?;STOP?", "15000;90000", nullptr},
      {":INST AA;:INST?", "AA", [](TMFrm& m) { return m.Menu_AA.Checked() && !m.Menu_NA.Checked(); }},
      {":INST SCOP;:INSTrument:SELect?", "SCOP", [](TMFrm& m) { return !m.Menu_AA.Checked() && !m.Menu_NA.Checked(); }},
      {":RUN;:TRIG:SWE AUTO;:TRIG:STAT?", "AUTO", nullptr},
      {":TRIG:SWE NORM;:TRIG:STAT?", "RUN", nullptr},
      {":STOP;:TRIG:SWE AUTO", "", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ask(c.line), c.answer) << c.line;
    if (c.state) EXPECT_TRUE(c.state(*f)) << c.line;
    EXPECT_TRUE(Errors().empty()) << c.line;
  }
  // A setting refused while busy, and a choice that is none of them.
  Single_Instance_Event.Set();
  EXPECT_EQ(Ask(":ACQ:TYPE PEAK;:INST NA;:ACQ:TYPE?;:INST?"), "NORM;SCOP");
  Single_Instance_Event.Reset();
  EXPECT_EQ(Ask(":ACQ:TYPE FAST;:WAV:FORM WORD;:INST XY"), "");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].rfind("-200,", 0), 0u) << e[0];
  EXPECT_EQ(e[1].rfind("-200,", 0), 0u) << e[1];
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(e[i].rfind("-224,", 0), 0u) << e[i];
}

TEST_F(Remote_Link, OpcAnswersOnceTheInstrumentHasAcknowledgedTheSettings) {
  // Without an instrument there is nothing to wait for: it says so.
  EXPECT_EQ(Ask("*OPC?"), "1");
  EXPECT_EQ(Errors(), std::vector<std::string>{"-241,\"Hardware missing;no instrument is connected\""});
  Connect();
  out.text.clear();
  session.Receive(":TIM:SCAL 2e-3;*OPC?;:TIM:SCAL?\n");
  EXPECT_EQ(out.text, "");
  EXPECT_TRUE(session.Waiting());
  ASSERT_EQ(Settings_Changed, 1);
  // The worker sends the packet and the instrument acknowledges it.
  for (int i = 0; i < 400 && session.Waiting(); ++i) {
    Scope_Thread_Execute();
    session.Resume();
  }
  EXPECT_EQ(out.text, "1;0.002\n");
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(Settings_Requests_Acked.load(), Settings_Requests_Taken.load());
}

TEST_F(Remote_Link, ResetPutsTheDefaultSettingsBackAndKeepsTheCalibration) {
  Freq_Clbr = 123;
  Zero_Clbr_Block.bytes[5] = 77;
  EXPECT_EQ(Ask(":TIM:SCAL 20e-3;:CHAN1:PROB 10;:DIG1:DISP ON;:TRIG:SLOP NEG;:SOUR:VOLT 0.7;:WAV:SOUR DIG2"), "");
  ASSERT_TRUE(Errors().empty());
  EXPECT_EQ(Ask("*RST;:TIM:SCAL?;:CHAN1:PROB?;:DIG1:DISP?;:TRIG:SLOP?;:SOUR:VOLT?;:WAV:SOUR?"), "0.001;1;0;POS;2;CHAN1");
  EXPECT_TRUE(f->SpeedButton_1mS.Down());
  EXPECT_TRUE(f->Menu_A1_x1.Checked());
  EXPECT_EQ(Gen_Ampl, 2000);
  EXPECT_EQ(Freq_Clbr, 123);
  EXPECT_EQ(Zero_Clbr_Block.bytes[5], 77);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Remote_Link, TheGeneratorTakesItsValuesAsTheKeypadAndItsButtons) {
  EXPECT_EQ(Ask(":SOUR:FUNC SQU;FUNC?"), "SQU");
  EXPECT_TRUE(f->SpeedButton_Rect.Down());
  EXPECT_EQ(Ask(":SOUR:FREQ 12.345 KHZ;FREQ?"), "12345");
  EXPECT_EQ(Gen_Freq, 12345000);
  EXPECT_EQ(Ask(":SOUR:VOLT 1.5;VOLT?"), "1.5");
  EXPECT_EQ(Gen_Ampl, 1500);
  EXPECT_EQ(Ask(":SOUR:VOLT 5;:SOUR:FREQ -1;:OUTP ON"), "");
  EXPECT_EQ(Gen_Ampl, 1500);
  std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "-222,\"Data out of range;0 .. 4 V\"");
  EXPECT_EQ(e[1].rfind("-222,", 0), 0u);
  EXPECT_EQ(e[2], "-241,\"Hardware missing;no instrument is connected\"");
  Connect();
  EXPECT_EQ(Ask(":OUTP ON;:SOUR:OUTP?"), "1");
  EXPECT_TRUE(f->SpeedButton_GenOn.Down());
  // A sweep's ends are not a tone's frequency.
  f->SpeedButton_Sweep.User_Click();
  EXPECT_EQ(Ask(":SOUR:FREQ 1000"), "");
  e = Errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].rfind("-221,", 0), 0u);
}

TEST_F(Remote_Link, AProgramIsLoadedAsFileOpenAwgFileLoadsIt) {
  const std::string good = (ini_dir.path / "good.kvg").string(), bad = (ini_dir.path / "bad.kvg").string();
  std::ofstream(good) << "start: OUT 2048\nJMP start\n";
  std::ofstream(bad) << "start: NOPE 1\n";
  EXPECT_EQ(Ask(":SOUR:PROG:LOAD \"" + good + "\""), "");
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(f->SpeedButton_AWG.Down());
  EXPECT_EQ(AWG_File, good);
  EXPECT_EQ(Send_AWG_Req, 1);
  Send_AWG_Req = 0;
  EXPECT_EQ(Ask(":SOUR:PROG:LOAD \"" + bad + "\";:SOUR:PROG:LOAD \"" + good + ".missing\";:SOUR:PROG:LOAD 'x.kvg'"), "");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].rfind("-200,", 0), 0u) << e[0];
  EXPECT_NE(e[0].find("NOPE"), std::string::npos) << e[0];
  EXPECT_EQ(e[1].rfind("-256,", 0), 0u) << e[1];
  EXPECT_EQ(e[2], "-257,\"File name error;the path must be absolute\"");
  EXPECT_EQ(AWG_File, good);  // the bad program changed nothing
  EXPECT_EQ(Send_AWG_Req, 0);
}

TEST_F(Remote_Link, StoresTheFrameOnShowAsADataFileWithItsSettings) {
  Running();
  EXPECT_EQ(Ask(":STOP;*OPC?"), "1");
  const std::string path = (ini_dir.path / "shot.kvd").string();
  EXPECT_EQ(Ask(":MMEM:STOR:DATA \"" + path + "\""), "");
  EXPECT_TRUE(Errors().empty());
  std::string bytes;
  ASSERT_EQ(Read_Whole_File(path, bytes, Kvd_Max_File_Size), Read_Status::Ok);
  Kvd_Layout layout;
  EXPECT_EQ(Kvd_Check(bytes, layout), Kvd_Status::Ok);
  std::string settings;
  EXPECT_EQ(Read_Whole_File((ini_dir.path / "shot.kvs").string(), settings, 1 << 20), Read_Status::Ok);
  // Again over it: replaced without a question. Into a folder that is not there: an error.
  EXPECT_EQ(Ask(":MMEM:STOR:DATA \"" + path + "\";:MMEM:STOR:DATA \"/nonexistent-folder/x.kvd\""), "");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].rfind("-250,\"Mass storage error;/nonexistent-folder/x.kvd", 0), 0u) << e[0];
}

// An export writes what File > Export writes of the frame on show; a format with nothing to write,
// an unknown format or a file that cannot be written is an error, and leaves no file.
TEST_F(Remote_Link, ExportsTheFrameOnShowAsTheMenuDoes) {
  Running();
  EXPECT_EQ(Ask(":STOP;*OPC?"), "1");
  const std::string vcd = (ini_dir.path / "shot.vcd").string(), csv = (ini_dir.path / "shot.csv").string();
  EXPECT_EQ(Ask(":MMEM:STOR:EXP VCD,\"" + vcd + "\""), "");
  EXPECT_TRUE(Errors().empty());
  std::string written, expected;
  ASSERT_EQ(Read_Whole_File(vcd, written, 1 << 26), Read_Status::Ok);
  ASSERT_EQ(Export_To_File(*f, "vcd", (ini_dir.path / "menu.vcd").string()).status, Export_Status::Ok);
  ASSERT_EQ(Read_Whole_File((ini_dir.path / "menu.vcd").string(), expected, 1 << 26), Read_Status::Ok);
  // The same file but for the date line at its head.
  EXPECT_EQ(written.substr(written.find("$version")), expected.substr(expected.find("$version")));

  EXPECT_EQ(Ask(":MMEM:STOR:EXP CSV,\"" + csv + "\";:MMEM:STOR:EXP XLS,\"" + csv +
                "\";:MMEM:STOR:EXP vcd,\"/nonexistent-folder/x.vcd\";:MMEM:STOR:EXP VCD,'x.vcd'"),
            "");
  const std::vector<std::string> e = Errors();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0], "-221,\"Settings conflict;nothing on show to write as csv\"");
  EXPECT_EQ(e[1].rfind("-224,", 0), 0u) << e[1];
  EXPECT_EQ(e[2].rfind("-250,\"Mass storage error;/nonexistent-folder/x.vcd: ", 0), 0u) << e[2];
  EXPECT_EQ(e[3], "-257,\"File name error;the path must be absolute\"");
  EXPECT_FALSE(std::filesystem::exists(csv));
}

// The analysers' sweep data point by point as their CSV export writes them (the same frame):
// the network analyser's |H| in dB and its phase, the antenna analyser's Rs and Xs from its
// reflection coefficient.
class Remote_Sweep : public Remote_Link {
 protected:
  void Compare_With_Csv(const char* analyser, ctl::Menu_Item TMFrm::*mode, int kind) {
    link_test::Set_Option("KORVIX_SIM_ANALYSER", analyser);
    Connect();
    (f->*mode).User_Click();
    Sweep_Once(kind);
    f->SpeedButton_Run.User_Click();  // stopped on a whole sweep
    Run_Cycles(5);
    const std::string csv_path = (ini_dir.path / "sweep.csv").string();
    EXPECT_EQ(Ask(":MMEM:STOR:EXP CSV,\"" + csv_path + "\""), "");
    const std::string block = Ask_Block(":SWEep:DATA?");
    EXPECT_TRUE(Errors().empty());
    std::string csv;
    ASSERT_EQ(Read_Whole_File(csv_path, csv, 1 << 24), Read_Status::Ok);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the heading
    size_t i = 0;
    for (; std::getline(lines, line); ++i) {
      ASSERT_LE(24 * i + 24, block.size()) << "the block is shorter than the CSV";
      double point[3];
      std::memcpy(point, block.data() + 24 * i, 24);
      std::replace(line.begin(), line.end(), ';', ',');
      std::istringstream in(line);
      std::vector<double> cells;
      for (std::string field; std::getline(in, field, ',');) cells.push_back(std::stod(field));
      ASSERT_EQ(cells.size(), 3u) << line;
      ASSERT_NEAR(point[0], cells[0], 1e-3) << line;
      if (kind == 1) {
        ASSERT_NEAR(20 * std::log10(std::hypot(point[1], point[2])), cells[1], 1e-5) << line;
        ASSERT_NEAR(std::atan2(point[2], point[1]) * 180 / M_PI, cells[2], 1e-5) << line;
      } else {
        const std::complex<double> g(point[1], point[2]), z = 50.0 * (1.0 + g) / (1.0 - g);
        ASSERT_NEAR(z.real(), cells[1], 1e-5 * std::max(1.0, std::fabs(z.real()))) << line;
        ASSERT_NEAR(z.imag(), cells[2], 1e-5 * std::max(1.0, std::fabs(z.imag()))) << line;
      }
    }
    EXPECT_GT(i, 100u);
    // What the CSV leaves out are the empty points, NaN in the block.
    for (size_t k = i; 24 * k + 24 <= block.size(); ++k) {
      double re;
      std::memcpy(&re, block.data() + 24 * k + 8, 8);
      EXPECT_TRUE(std::isnan(re)) << k;
    }
  }
};

TEST_F(Remote_Sweep, TheNetworkAnalysersDataAreItsCsvsGainAndPhase) {
  Compare_With_Csv("bandpass,50000,5", &TMFrm::Menu_NA, 1);
}

TEST_F(Remote_Sweep, TheAntennaAnalysersDataAreItsCsvsImpedance) {
  Compare_With_Csv("rlc,25,1e-3,10e-9", &TMFrm::Menu_AA, 2);
}

TEST_F(Remote_Link, TheSpectrumIsTheOneOnShow) {
  Running();
  f->Menu_FFT_A1.User_Click();
  ASSERT_TRUE(Run_Until([] { return Acq_Frame_Info.FFT_Status_A1() == 1 && Frames_Good >= 6; }, 400));
  Redraw_And_Read();
  const std::string bytes = Ask_Block(":SPECtrum:DATA?");
  ASSERT_GT(bytes.size(), 16u * 100);
  ASSERT_EQ(bytes.size() % 16, 0u);
  double peak_hz = 0, peak_db = -1e9;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    double hz, db;
    std::memcpy(&hz, bytes.data() + i, 8);
    std::memcpy(&db, bytes.data() + i + 8, 8);
    if (db > peak_db) peak_db = db, peak_hz = hz;
  }
  const double bin = [&] { double hz; std::memcpy(&hz, bytes.data() + 16, 8); return hz; }();
  EXPECT_NEAR(peak_hz, 1000, bin);
  EXPECT_NEAR(Ask_Number(":MEAS:PEAK:FREQ? CHAN1"), 1000, bin);
  // The peak level of 1 V amplitude in dBV: -3 dB.
  EXPECT_NEAR(Ask_Number(":MEAS:PEAK:LEV?"), -3.01, 0.5);
  EXPECT_TRUE(Errors().empty());
  // No sweep on show in the oscilloscope.
  EXPECT_EQ(Ask(":SWE:DATA?"), "#10");
  EXPECT_EQ(Errors().size(), 1u);
}

// The server on a loop the test turns, as the Qt loop serves it in the program.
class Remote_Menu : public Remote_Link {
 protected:
  void SetUp() override {
    Remote_Link::SetUp();
    Use_Remote_Io_Loop(&loop);
    Remote_Port = 0;  // a port the system picks
  }
  int Connect_Client() { return Connect_Loopback(port_); }
  std::string Line(int fd) {
    std::string got;
    for (int i = 0; i < 20000; ++i) {
      loop.Run_Once(2);
      char c;
      while (recv(fd, &c, 1, MSG_DONTWAIT) == 1) {
        got += c;
        if (c == '\n') return got;
      }
    }
    return got;
  }
  Poll_Io_Loop loop;
  int port_ = 0;
};

TEST_F(Remote_Menu, TurnsTheServerOnAndOffAndKeepsTheChoice) {
  f->Menu_Remote.User_Click();
  ASSERT_TRUE(f->Menu_Remote.Checked());
  EXPECT_EQ(Remote_Control, 1);
  port_ = Remote_Control_Port();
  ASSERT_GT(port_, 0);
  EXPECT_EQ(Remote_Title, "127.0.0.1:" + std::to_string(port_));
  const int fd = Connect_Client();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, "*IDN?\n", 6, 0), 6);
  EXPECT_EQ(Line(fd), "Korvix,KorvMk2,0,3.16\n");
  // A second client is refused with a line that says why.
  const int second = Connect_Client();
  EXPECT_EQ(Line(second), "-200,\"Execution error;another client is connected: one client at a time\"\n");
  close(second);
  close(fd);

  f->Menu_Remote.User_Click();
  EXPECT_FALSE(f->Menu_Remote.Checked());
  EXPECT_EQ(Remote_Control, 0);
  EXPECT_EQ(Remote_Title, "");
  EXPECT_EQ(Connect_Client(), -1);
}

TEST_F(Remote_Menu, APortThatCannotBeHadIsReportedAndTheItemStaysOff) {
  // Take a port, then ask for it.
  const int blocker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(blocker, 1), 0);
  socklen_t len = sizeof a;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
  Remote_Port = ntohs(a.sin_port);
  ui.Expect_Box("Remote Control", "127.0.0.1:" + std::to_string(Remote_Port));
  f->Menu_Remote.User_Click();
  EXPECT_FALSE(f->Menu_Remote.Checked());
  EXPECT_EQ(Remote_Control, 0);
  EXPECT_EQ(Remote_Title, "");
  close(blocker);
}

}  // namespace
