// The keys of the settings files, one table row a key: its name, how it is stored, what it binds
// to (a control of the main window or a settings global) and in which kind of file it is written
// and read. The store walks the tables in file order; the rows do all the work, except a few
// keys with a rule of their own, which carry their reader and writer.
#pragma once

#include <climits>
#include <optional>
#include <cstdint>
#include <span>
#include <string>

#include "acquisition/clbr_records.h"
#include "window_state/mfrm_controls.h"

class TMFrm;
class Ini_Store;

enum class Store_Kind : uint8_t { Integer, Boolean, String, Float, Binary };

// File kinds, as bits: a key is written to and read from the kinds its row names.
enum File_Kind : uint8_t { In_None = 0, In_Ini = 1, In_Kvs = 2, In_Both = 3 };

struct Key_Modes {
  uint8_t written_in = In_Both;
  uint8_t read_in = In_Both;
  bool while_connected = false;  // written only to the program INI while the instrument runs
  bool answered = false;         // not written while the first start's question is unanswered
};
// clang-format off
constexpr Key_Modes Both_Files{};
constexpr Key_Modes Ini_Only{In_Ini, In_Ini};          // neither written to nor read from a settings file
constexpr Key_Modes Kvs_Written{In_Kvs, In_Both};      // written only to settings files, read from both
constexpr Key_Modes Ini_Read_Only{In_None, In_Ini};    // put there by hand; never written
constexpr Key_Modes Ini_Written_Only{In_Ini, In_None}; // written to the program INI, never read
// The language the first start asks for, and the marker that says it need not ask again.
constexpr Key_Modes Ini_Language{In_Ini, In_Ini, false, true};
constexpr Key_Modes Ini_Marker_Modes{In_Ini, In_None, false, true};
constexpr Key_Modes Written_Only{In_Both, In_None};
constexpr Key_Modes Device_Info{In_Ini, In_None, true};
// clang-format on

// What a value read outside its valid range does.
enum class Out_Of_Range : uint8_t {
  Keep,   // the setting keeps its value (indexes, choices, counts)
  Clamp,  // the nearest valid value is taken (positions and levels)
};
struct Key_Range {
  int32_t lo = INT32_MIN, hi = INT32_MAX;
  Out_Of_Range policy = Out_Of_Range::Keep;
};
constexpr Key_Range Choice(int32_t lo, int32_t hi) { return {lo, hi, Out_Of_Range::Keep}; }
constexpr Key_Range Clamped(int32_t lo, int32_t hi) { return {lo, hi, Out_Of_Range::Clamp}; }

// The instrument's state as a save sees it: each shared value read once, when the save starts.
struct Device_Info_Snapshot {
  bool connected = false;
  uint32_t firm_ver = 0, fpga_ver = 0;
  uint16_t fpga_dt = 0, flash_hash = 0, on_cnt = 0;
  uint64_t fpga_dna = 0;
  uint8_t pin = 0, flash_failure = 0, zero_clbr = 0, sys_clbr = 0;
  int32_t vcc = 0;
  Clbr_Block sys_record{};  // taken only while connected with a valid record
};

struct Key_Def;

// What a reader or writer of a key works on.
struct Key_Context {
  TMFrm& form;
  Ini_Store& store;
  const char* section;
  const Key_Def& def;
  bool is_ini;
  const Device_Info_Snapshot* device = nullptr;  // saving only
};

enum class Bind : uint8_t {
  Menu,       // check mark of a menu item (boolean)
  Button,     // down state of a speed button (boolean)
  Int32,      // int32 global (integer)
  Byte_Int,   // byte global under an integer key
  Byte_Bool,  // byte global under a boolean key (stored as 0 or 1)
  Level,      // double global held as an integer (the trigger-level conversion)
  Float,      // double global (float)
  Text,       // string global
  Custom,     // the row's own reader and writer
};

struct Key_Def {
  const char* key;
  Store_Kind kind;
  Bind bind;
  Key_Modes modes = Both_Files;
  // Read with a fixed default (false, 0 or empty) instead of the setting's current value.
  bool fixed_default = false;
  ctl::Menu_Item TMFrm_Controls::*menu = nullptr;
  ctl::Speed_Button TMFrm_Controls::*button = nullptr;
  int32_t* i32 = nullptr;
  uint8_t* u8 = nullptr;
  double* f64 = nullptr;
  std::string* text = nullptr;
  Key_Range range{};
  void (*read)(const Key_Context&) = nullptr;   // Custom: nullptr = never read
  void (*write)(const Key_Context&) = nullptr;  // Custom: nullptr = never written
};

// Row builders, so that the tables read as one line a key.
// clang-format off
constexpr Key_Def Menu_Key(const char* key, ctl::Menu_Item TMFrm_Controls::*item, Key_Modes m = Both_Files) {
  return {.key = key, .kind = Store_Kind::Boolean, .bind = Bind::Menu, .modes = m, .menu = item};
}
constexpr Key_Def Button_Key(const char* key, ctl::Speed_Button TMFrm_Controls::*b, Key_Modes m = Both_Files) {
  return {.key = key, .kind = Store_Kind::Boolean, .bind = Bind::Button, .modes = m, .button = b};
}
constexpr Key_Def Int_Key(const char* key, int32_t* g, Key_Range r = {}, Key_Modes m = Both_Files) {
  return {.key = key, .kind = Store_Kind::Integer, .bind = Bind::Int32, .modes = m, .i32 = g, .range = r};
}
constexpr Key_Def Byte_Int_Key(const char* key, uint8_t* g, Key_Range r, Key_Modes m = Both_Files) {
  return {.key = key, .kind = Store_Kind::Integer, .bind = Bind::Byte_Int, .modes = m, .u8 = g, .range = r};
}
constexpr Key_Def Flag_Key(const char* key, uint8_t* g, Key_Modes m = Both_Files, bool fixed_default = false) {
  return {.key = key, .kind = Store_Kind::Boolean, .bind = Bind::Byte_Bool, .modes = m,
          .fixed_default = fixed_default, .u8 = g};
}
constexpr Key_Def Level_Key(const char* key, double* g) {
  return {.key = key, .kind = Store_Kind::Integer, .bind = Bind::Level, .f64 = g};
}
constexpr Key_Def Float_Key(const char* key, double* g, Key_Modes m = Both_Files) {
  return {.key = key, .kind = Store_Kind::Float, .bind = Bind::Float, .modes = m, .f64 = g};
}
constexpr Key_Def Text_Key(const char* key, std::string* g, Key_Modes m, bool fixed_default) {
  return {.key = key, .kind = Store_Kind::String, .bind = Bind::Text, .modes = m,
          .fixed_default = fixed_default, .text = g};
}
constexpr Key_Def Custom_Key(const char* key, Store_Kind kind, Key_Modes m,
                             void (*read)(const Key_Context&), void (*write)(const Key_Context&)) {
  return {.key = key, .kind = kind, .bind = Bind::Custom, .modes = m, .read = read, .write = write};
}
// clang-format on

struct Section_Def {
  const char* name;
  std::span<const Key_Def> keys;
};

// The sections in file order, "System" to "Advanced_Set". "Colors" comes last and follows the
// colour table of window_state/colors.h (Stored_Colors).
std::span<const Section_Def> Settings_Sections();
constexpr const char* Colors_Section = "Colors";
// Valid colour values: 0x00BBGGRR.
constexpr int32_t Color_Value_Max = 0xFFFFFF;

// The tables, by the unit that holds them.
std::span<const Key_Def> System_Keys();
std::span<const Key_Def> Common_Keys();
std::span<const Key_Def> Scope_Keys();
std::span<const Key_Def> Trigger_Keys();
std::span<const Key_Def> Generator_Keys();
std::span<const Key_Def> FFT_Keys();
std::span<const Key_Def> Decoders_Keys();
std::span<const Key_Def> NA_AA_Keys();
std::span<const Key_Def> SysClbr_Keys();
std::span<const Key_Def> Advanced_Set_Keys();

// The marker keys of the two kinds of file, and those of older software generations.
constexpr const char* System_Section = "System";
constexpr const char* Ini_Marker = "Korvix_INI_FILE";
constexpr const char* Kvs_Marker = "Korvix_KVS_FILE";
constexpr const char* Kvs_V2_Marker = "Korv_KVS_FILE";  // "System" of version 2.xx files
constexpr const char* Kvs_V1_Marker = "ExtTrig";        // "Common" of version 1.xx files

// The trigger-level conversion: NaN and values below the int32 range give INT32_MIN, values
// above it INT32_MAX, anything else is rounded half away from zero.
int32_t Level_To_Int(double v);

// Reads or writes one key through its row (the file-kind rules are the caller's).
void Read_Key(const Key_Context& c);
void Write_Key(const Key_Context& c);
// The value a range rule makes of `v`; nothing when the setting keeps its value.
std::optional<int32_t> Apply_Range(int32_t v, const Key_Range& r);
