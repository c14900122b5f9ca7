// Keys of "System", "Common" and "Scope".
#include <cinttypes>
#include <cstdio>

#include "files/ini_store.h"
#include "files/settings_keys.h"
#include "platform/format_value.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using F = TMFrm_Controls;

// Cursor positions: 5000 units across the plot, 65536 down it. Zero levels: 65536 codes.
constexpr Key_Range Cursor_X = Clamped(0, 5000);
constexpr Key_Range Cursor_Y = Clamped(0, 65536);
constexpr Key_Range Zero_Level = Clamped(0, 65536);
// The horizontal view position never passes the longest record.
constexpr int32_t X_Pos_Max = 40000;

std::string Hex(uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*" PRIX64, digits, v);
  return buf;
}

void Write_Text(const Key_Context& c, const std::string& v) { c.store.Write_String(c.section, c.def.key, v); }
void Write_Int(const Key_Context& c, int32_t v) { c.store.Write_Integer(c.section, c.def.key, v); }
void Write_Flag(const Key_Context& c, bool v) { c.store.Write_Bool(c.section, c.def.key, v); }

// ---- System -------------------------------------------------------------------------------

void Write_Marker(const Key_Context& c) { Write_Flag(c, true); }

// Device information, from the snapshot the save took.
void Write_Firm_Ver(const Key_Context& c) { Write_Int(c, static_cast<int32_t>(c.device->firm_ver)); }
void Write_Fpga_Ver(const Key_Context& c) { Write_Int(c, static_cast<int32_t>(c.device->fpga_ver)); }
void Write_Fpga_Dt(const Key_Context& c) { Write_Text(c, "0x" + Hex(c.device->fpga_dt, 4)); }
void Write_Fpga_Dna(const Key_Context& c) { Write_Text(c, Hex(c.device->fpga_dna, 16)); }
void Write_Zero_Clbr(const Key_Context& c) { Write_Flag(c, c.device->zero_clbr != 0); }
void Write_Sys_Clbr(const Key_Context& c) { Write_Flag(c, c.device->sys_clbr != 0); }
void Write_On_Cnt(const Key_Context& c) {
  Write_Text(c, c.device->flash_failure ? std::string("...") : std::to_string(c.device->on_cnt));
}
void Write_Flash_Hash(const Key_Context& c) {
  Write_Text(c, c.device->flash_failure ? std::string("...") : Hex(c.device->flash_hash, 4));
}
void Write_Pin(const Key_Context& c) { Write_Text(c, c.device->pin ? "1" : "0"); }
void Write_Vcc(const Key_Context& c) {
  Write_Text(c, Format_Value_Unit(c.device->vcc * 1000.0, 1, -3, false));
}

// The system calibration record: all 64 bytes, and only a value of exactly that many.
void Write_Sys_Record(const Key_Context& c) {
  if (!c.device->sys_clbr) return;
  const Clbr_Block& r = c.device->sys_record;
  c.store.Write_Binary(c.section, c.def.key, r.bytes.data(), r.bytes.size());
}
void Read_Sys_Record(const Key_Context& c) {
  const std::optional<std::string> v = c.store.Read_Value(c.section, c.def.key);
  if (!v || v->size() != 2 * Clbr_Block::Size) return;
  const std::optional<std::vector<uint8_t>> bytes = Parse_Ini_Binary(*v);
  if (bytes && bytes->size() == Clbr_Block::Size) LAST_VALID_SYS_CLBR.Copy_From(bytes->data());
}

void Write_Soft_Ver(const Key_Context& c) { Write_Int(c, static_cast<int32_t>(SOFT_VER)); }

// The interface type: "0x" and four hexadecimal digits; any integer text reads back. A code
// outside the known set is sorted out by the interface set-up.
void Write_Win_Dt(const Key_Context& c) { Write_Text(c, "0x" + Hex(static_cast<uint32_t>(WIN_DT), 4)); }
void Read_Win_Dt(const Key_Context& c) {
  if (const auto v = c.store.Try_Integer(c.section, c.def.key)) WIN_DT = *v;
}

// ---- Common -------------------------------------------------------------------------------

// The view position: the scroll bar takes the value as its position and its maximum; the frame
// painter gives it its proper range with the next frame.
void Write_X_Pos(const Key_Context& c) { Write_Int(c, c.form.ScrollBar_X_POS.Position()); }
void Read_X_Pos(const Key_Context& c) {
  const auto v = c.store.Try_Integer(c.section, c.def.key);
  if (!v) return;
  const int32_t p = *Apply_Range(*v, Clamped(0, X_Pos_Max));
  c.form.ScrollBar_X_POS.Set_Params(p, 0, p);
}

// ---- Scope --------------------------------------------------------------------------------

// Which code slot the logic traces use: any non-zero value is slot 1.
void Write_Bg_D_Zero(const Key_Context& c) { Write_Int(c, bgD_Zero); }
void Read_Bg_D_Zero(const Key_Context& c) {
  if (const auto v = c.store.Try_Integer(c.section, c.def.key)) bgD_Zero = *v != 0;
}

// clang-format off
constexpr Key_Def System_Table[] = {
  Custom_Key(Ini_Marker, Store_Kind::Boolean, Ini_Marker_Modes, nullptr, Write_Marker),
  Custom_Key(Kvs_Marker, Store_Kind::Boolean, {In_Kvs, In_None}, nullptr, Write_Marker),
  Custom_Key("FIRM_VER", Store_Kind::Integer, Device_Info, nullptr, Write_Firm_Ver),
  Custom_Key("FPGA_VER", Store_Kind::Integer, Device_Info, nullptr, Write_Fpga_Ver),
  Custom_Key("FPGA_DT", Store_Kind::String, Device_Info, nullptr, Write_Fpga_Dt),
  Custom_Key("FPGA_DNA", Store_Kind::String, Device_Info, nullptr, Write_Fpga_Dna),
  Custom_Key("ZERO_CLBR", Store_Kind::Boolean, Device_Info, nullptr, Write_Zero_Clbr),
  Custom_Key("SYS_CLBR", Store_Kind::Boolean, Device_Info, nullptr, Write_Sys_Clbr),
  Custom_Key("ON_CNT", Store_Kind::String, Device_Info, nullptr, Write_On_Cnt),
  Custom_Key("FLASH_HASH", Store_Kind::String, Device_Info, nullptr, Write_Flash_Hash),
  Custom_Key("PIN", Store_Kind::String, Device_Info, nullptr, Write_Pin),
  Custom_Key("Vcc", Store_Kind::String, Device_Info, nullptr, Write_Vcc),
  Custom_Key("LAST_VALID_SYS_CLBR", Store_Kind::Binary, {In_Ini, In_Ini, true}, Read_Sys_Record, Write_Sys_Record),
  Custom_Key("SOFT_VER", Store_Kind::Integer, Written_Only, nullptr, Write_Soft_Ver),
  Custom_Key("WIN_DT", Store_Kind::Integer, {In_Both, In_Ini}, Read_Win_Dt, Write_Win_Dt),
  Flag_Key("Debug", &Sys_Debug, Ini_Read_Only, true),
  Flag_Key("FLOW_CTRL_OFF", &FLOW_CTRL_OFF, Ini_Read_Only, true),
};

constexpr Key_Def Common_Table[] = {
  Menu_Key("Markers_1", &F::Menu_Markers_1),
  Menu_Key("Markers_2", &F::Menu_Markers_2),
  Int_Key("Marker_x", &Marker_x, Cursor_X, Kvs_Written),
  Int_Key("Marker_y", &Marker_y, Cursor_Y, Kvs_Written),
  Int_Key("Marker1_x", &Marker1_x, Cursor_X, Kvs_Written),
  Int_Key("Marker1_y", &Marker1_y, Cursor_Y, Kvs_Written),
  Int_Key("Marker2_x", &Marker2_x, Cursor_X, Kvs_Written),
  Int_Key("Marker2_y", &Marker2_y, Cursor_Y, Kvs_Written),
  Menu_Key("CH_A1", &F::Menu_CH_A1),
  Menu_Key("CH_A2", &F::Menu_CH_A2),
  Menu_Key("CH_GEN", &F::Menu_CH_GEN),
  Menu_Key("CH_D1", &F::Menu_CH_D1),
  Menu_Key("CH_D2", &F::Menu_CH_D2),
  Menu_Key("CH_D3", &F::Menu_CH_D3),
  Menu_Key("CH_D4", &F::Menu_CH_D4),
  Menu_Key("Measure", &F::Menu_Measure),
  Menu_Key("Grid", &F::Menu_Grid),
  Menu_Key("TrigPosL", &F::Menu_TrigPosL),
  Menu_Key("Smpl_Info", &F::Menu_Smpl_Info),
  Menu_Key("Extra_Info", &F::Menu_Extra_Info),
  Menu_Key("Trig_T", &F::Menu_Trig_T),
  Menu_Key("Generator", &F::Menu_Gen_View),
  Menu_Key("Dots", &F::Menu_Dots),
  Menu_Key("Vectors", &F::Menu_Vectors),
  Menu_Key("Sinxx", &F::Menu_Sinxx),
  Menu_Key("USB_Stat", &F::Menu_USB_Stat, Ini_Only),
  Menu_Key("ETS_Stat", &F::Menu_ETS_Stat, Ini_Only),
  Menu_Key("Persistence", &F::Menu_Persistence, Ini_Only),
  Menu_Key("On_Top", &F::Menu_On_Top, Ini_Only),
  Menu_Key("SmplPeakDet", &F::Menu_SmplPeakDet),
  Menu_Key("Smpl_Hi_Res", &F::Menu_Smpl_Hi_Res),
  Menu_Key("Smpl_N_2000", &F::Menu_Smpl_2000),
  Menu_Key("Smpl_N_5000", &F::Menu_Smpl_5000),
  Menu_Key("Smpl_N_10000", &F::Menu_Smpl_10000),
  Menu_Key("Smpl_N_20000", &F::Menu_Smpl_20000),
  Menu_Key("Smpl_N_40000", &F::Menu_Smpl_Max),
  Menu_Key("WPS_8", &F::Menu_WPS_8, Ini_Only),
  Menu_Key("WPS_15", &F::Menu_WPS_15, Ini_Only),
  Menu_Key("WPS_24", &F::Menu_WPS_24, Ini_Only),
  Menu_Key("WPS_40", &F::Menu_WPS_40, Ini_Only),
  Menu_Key("WPS_NO_LIM", &F::Menu_WPS_NO_LIM, Ini_Only),
  Menu_Key("M_DEBUG", &F::Menu_Debug, Ini_Only),
  Menu_Key("LOW_V_DIV", &F::Menu_Low_V_Div),
  Menu_Key("A1_x01", &F::Menu_A1_x01),
  Menu_Key("A1_x1", &F::Menu_A1_x1),
  Menu_Key("A1_x10", &F::Menu_A1_x10),
  Menu_Key("A1_x20", &F::Menu_A1_x20),
  Menu_Key("A1_x100", &F::Menu_A1_x100),
  Menu_Key("A1_Probe_1", &F::Menu_A1_Probe_1),
  Menu_Key("A1_Probe_2", &F::Menu_A1_Probe_2),
  Menu_Key("A2_x01", &F::Menu_A2_x01),
  Menu_Key("A2_x1", &F::Menu_A2_x1),
  Menu_Key("A2_x10", &F::Menu_A2_x10),
  Menu_Key("A2_x20", &F::Menu_A2_x20),
  Menu_Key("A2_x100", &F::Menu_A2_x100),
  Menu_Key("A2_Probe_1", &F::Menu_A2_Probe_1),
  Menu_Key("A2_Probe_2", &F::Menu_A2_Probe_2),
  Menu_Key("FM_Off", &F::Menu_FM_Off),
  Menu_Key("FM_Freq", &F::Menu_FM_Freq),
  Menu_Key("FM_Period", &F::Menu_FM_Period),
  Menu_Key("FM_A1", &F::Menu_FM_A1),
  Menu_Key("FM_A2", &F::Menu_FM_A2),
  Menu_Key("FM_D1", &F::Menu_FM_D1),
  Menu_Key("FM_D2", &F::Menu_FM_D2),
  Menu_Key("FM_D3", &F::Menu_FM_D3),
  Menu_Key("FM_D4", &F::Menu_FM_D4),
  Menu_Key("FM_D34", &F::Menu_FM_D34),
  Menu_Key("FM_TRIG", &F::Menu_FM_TRIG),
  Menu_Key("Russian", &F::Menu_Russian, Ini_Language),
  Menu_Key("English", &F::Menu_English, Ini_Language),
  Menu_Key("Lenta", &F::Menu_Lenta),
  Custom_Key("X_Pos", Store_Kind::Integer, Both_Files, Read_X_Pos, Write_X_Pos),
  Flag_Key("Remote_Control", &Remote_Control, Ini_Only),
  Int_Key("Remote_Port", &Remote_Port, Choice(0, 65535), Ini_Only),
  Int_Key("Remote_Timeout", &Remote_Timeout, Clamped(1, 86400), Ini_Only),
};

constexpr Key_Def Scope_Table[] = {
  Button_Key("1000S", &F::SpeedButton_1000S),
  Button_Key("500S", &F::SpeedButton_500S),
  Button_Key("200S", &F::SpeedButton_200S),
  Button_Key("100S", &F::SpeedButton_100S),
  Button_Key("50S", &F::SpeedButton_50S),
  Button_Key("20S", &F::SpeedButton_20S),
  Button_Key("10S", &F::SpeedButton_10S),
  Button_Key("5S", &F::SpeedButton_5S),
  Button_Key("2S", &F::SpeedButton_2S),
  Button_Key("1S", &F::SpeedButton_1S),
  Button_Key("500mS", &F::SpeedButton_500mS),
  Button_Key("200mS", &F::SpeedButton_200mS),
  Button_Key("100mS", &F::SpeedButton_100mS),
  Button_Key("50mS", &F::SpeedButton_50mS),
  Button_Key("20mS", &F::SpeedButton_20mS),
  Button_Key("10mS", &F::SpeedButton_10mS),
  Button_Key("5mS", &F::SpeedButton_5mS),
  Button_Key("2mS", &F::SpeedButton_2mS),
  Button_Key("1mS", &F::SpeedButton_1mS),
  Button_Key("05mS", &F::SpeedButton_05mS),
  Button_Key("02mS", &F::SpeedButton_02mS),
  Button_Key("01mS", &F::SpeedButton_01mS),
  Button_Key("50uS", &F::SpeedButton_50uS),
  Button_Key("20uS", &F::SpeedButton_20uS),
  Button_Key("10uS", &F::SpeedButton_10uS),
  Button_Key("5uS", &F::SpeedButton_5uS),
  Button_Key("2uS", &F::SpeedButton_2uS),
  Button_Key("1uS", &F::SpeedButton_1uS),
  Button_Key("05uS", &F::SpeedButton_05uS),
  Button_Key("02uS", &F::SpeedButton_02uS),
  Button_Key("01uS", &F::SpeedButton_01uS),
  Button_Key("50nS", &F::SpeedButton_50nS),
  Button_Key("20nS", &F::SpeedButton_20nS),
  Button_Key("10nS", &F::SpeedButton_10nS),
  Button_Key("5nS", &F::SpeedButton_5nS),
  Button_Key("2nS", &F::SpeedButton_2nS),
  Button_Key("A1_2V", &F::SpeedButton_2V_A1),
  Button_Key("A1_1V", &F::SpeedButton_1V_A1),
  Button_Key("A1_05V", &F::SpeedButton_05V_A1),
  Button_Key("A1_02V", &F::SpeedButton_02V_A1),
  Button_Key("A1_100mV", &F::SpeedButton_100mV_A1),
  Button_Key("A1_50mV", &F::SpeedButton_50mV_A1),
  Button_Key("A1_20mV", &F::SpeedButton_20mV_A1),
  Button_Key("A1_10mV", &F::SpeedButton_10mV_A1),
  Button_Key("A1_5mV", &F::SpeedButton_5mV_A1),
  Button_Key("A1_2mV", &F::SpeedButton_2mV_A1),
  Button_Key("A1_1mV", &F::SpeedButton_1mV_A1),
  Button_Key("A1_05mV", &F::SpeedButton_05mV_A1),
  Button_Key("A1_BW", &F::SpeedButton_BW_A1),
  Button_Key("A1_AC", &F::SpeedButton_AC_A1),
  Int_Key("A1_Zero", &A1_Zero, Zero_Level),
  Int_Key("bgA1_Zero", &bgA1_Zero, Zero_Level),
  Button_Key("A2_2V", &F::SpeedButton_2V_A2),
  Button_Key("A2_1V", &F::SpeedButton_1V_A2),
  Button_Key("A2_05V", &F::SpeedButton_05V_A2),
  Button_Key("A2_02V", &F::SpeedButton_02V_A2),
  Button_Key("A2_100mV", &F::SpeedButton_100mV_A2),
  Button_Key("A2_50mV", &F::SpeedButton_50mV_A2),
  Button_Key("A2_20mV", &F::SpeedButton_20mV_A2),
  Button_Key("A2_10mV", &F::SpeedButton_10mV_A2),
  Button_Key("A2_5mV", &F::SpeedButton_5mV_A2),
  Button_Key("A2_2mV", &F::SpeedButton_2mV_A2),
  Button_Key("A2_1mV", &F::SpeedButton_1mV_A2),
  Button_Key("A2_05mV", &F::SpeedButton_05mV_A2),
  Button_Key("A2_BW", &F::SpeedButton_BW_A2),
  Button_Key("A2_AC", &F::SpeedButton_AC_A2),
  Int_Key("A2_Zero", &A2_Zero, Zero_Level),
  Int_Key("bgA2_Zero", &bgA2_Zero, Zero_Level),
  Custom_Key("bgD_Zero", Store_Kind::Integer, Both_Files, Read_Bg_D_Zero, Write_Bg_D_Zero),
};
// clang-format on

}  // namespace

std::span<const Key_Def> System_Keys() { return System_Table; }
std::span<const Key_Def> Common_Keys() { return Common_Table; }
std::span<const Key_Def> Scope_Keys() { return Scope_Table; }
