#include "files/settings_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "files/settings_store.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/start/korvix.h"
#include "platform/numbers.h"
#include "support/program_state.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/settings_globals.h"

void Reset_Store_Globals() {
  Reset_Program_Globals();
  Set_Decimal_Separator('.');
  Apply_Color_Preset(Color_Preset::Set);
  Trig_Changed = 0;
  Single_Instance_Event.Reset();
}

void Set_Fixed_State(TMFrm& f) {
  // Common
  f.Menu_Markers_2.Set_Checked(true);
  Marker1_x = 1000;
  Marker2_y = 30000;
  f.Menu_CH_D3.Set_Checked(true);
  f.Menu_Vectors.Set_Checked(true);
  f.Menu_Persistence.Set_Checked(true);
  f.Menu_Smpl_5000.Set_Checked(true);
  f.Menu_WPS_24.Set_Checked(true);
  f.Menu_A1_x10.Set_Checked(true);
  f.Menu_A2_Probe_2.Set_Checked(true);
  f.Menu_FM_Period.Set_Checked(true);
  f.Menu_FM_D34.Set_Checked(true);
  f.Menu_Russian.Set_Checked(true);
  f.ScrollBar_X_POS.Set_Params(1234, 0, 40000);
  // Scope
  f.SpeedButton_5mS.Set_Down(true);
  f.SpeedButton_02V_A1.Set_Down(true);
  f.SpeedButton_10mV_A2.Set_Down(true);
  f.SpeedButton_AC_A2.Set_Down(true);
  A1_Zero = 40000;
  bgA2_Zero = 20000;
  bgD_Zero = 1;
  // Trigger
  f.SpeedButton_TPLUS.Set_Down(true);
  f.SpeedButton_Auto.Set_Down(false);
  Trig_Src = 2;
  f.ComboBox_Trig_Src.Set_Item_Index(2);
  Trig_Lev_A1 = 1234.5;
  Trig_bgLev_A2 = -0.5;
  Trig_Pre = 3;
  Trig_Mode = 5;
  Trig_Same_Lev = 1;
  // Generator
  f.SpeedButton_Rect.Set_Down(true);
  f.SpeedButton_AWG.Set_Down(true);
  Awg_Uploaded = 1;
  AWG_File = "/data/wave.kvg";
  Gen_Ampl = 1500;
  Gen_DC_Shift = -1500;
  Gen_Extra_Sel = 3;
  Gen_Match = 200;
  Gen_Sinxx_Corr = 2;
  Gen_Load = 500;
  // FFT
  f.Menu_FFT_A1.Set_Checked(true);
  FFT_Size = 4;
  FFT_Ave_On = 1;
  // Decoders
  Dec_Type = 1;
  Dec_Baud_Rate = 9600;
  Dec_CS = 6;
  // NA_AA
  // (the analyser mode itself stays off: it would force the sine over the AWG mode above)
  f.Menu_AA_R75.Set_Checked(true);
  f.Menu_AA_Imp_Range3.Set_Checked(true);
  f.Menu_IQ_Zoom_5.Set_Checked(true);
  NA_Use_Clbr = 1;
  NA_Clbr_File = "/cal/na.kvc";
  AA_Clbr_File = "/cal/aa.kvo";
  // SysClbr
  Freq_Clbr = -125;
  Ref_Freg = 4999999.5;
  // Advanced_Set
  AD_Match = 130;
  Probe_1_Att = -200;
  Vel_Factor = 660;
  Ext_F_Mult = 3;
  Async_Fs_NF = 1;
  // Colors
  Set_Screen_Color(Color_Index::Grid, 0x404040);
  // System
  WIN_DT = 53;
  // What the program would make of these controls (it forces a few, e.g. the sine on the fast
  // generator ranges, or the generator routing of a model without it), so that loading a file
  // saved from this state gives it back unchanged.
  Setup_Interface(f);
  Controls_To_Settings(f);
}

void Set_Connected_Device() {
  Device_Connected = 1;
  FIRM_VER = 316;
  FPGA_VER = 312;
  FPGA_DT = 0x21;
  FPGA_DNA = 0x00A1B2C3D4E5F607ull;
  FLASH_HASH = 0xBEEF;
  ON_CNT = 1234;
  PIN = 1;
  ZERO_CLBR = 1;
  SYS_CLBR = 1;
  Vcc = 5020;
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Expect_Same_Text(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  size_t line = 1, i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
    if (actual[i++] == '\n') ++line;
  const auto line_at = [](const std::string& s, size_t at) {
    const size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = b == std::string::npos || at == 0 ? 0 : b + 1;
    return s.substr(start, s.find('\r', start) - start);
  };
  ADD_FAILURE() << "texts differ at line " << line << ": \"" << line_at(actual, i)
                << "\" instead of \"" << line_at(expected, i) << "\"";
}

void Write_File(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void Settings_Test::SetUp() {
  ini = Path("korvix.ini");
  setenv("KORVIX_INI", ini.c_str(), 1);
  Reset_Store_Globals();
  Create_All_Forms();
  f = MFrm;
}

void Settings_Test::TearDown() {
  Destroy_All_Forms();
  MFrm = nullptr;
  unsetenv("KORVIX_INI");
}

void Settings_Test::Restart() {
  Destroy_All_Forms();
  Create_All_Forms();
  f = MFrm;
}

std::string Settings_Test::Kvs_Text(const char* name) {
  const std::string p = Path(name);
  EXPECT_TRUE(Try_Save_Settings(*f, p, false));
  return Read_File(p);
}
