#include "files/settings_keys.h"

#include <array>
#include <cmath>

#include "files/ini_store.h"
#include "platform/int_convert.h"
#include "window_state/mfrm.h"

std::span<const Section_Def> Settings_Sections() {
  static const std::array<Section_Def, 10> sections{{
      {"System", System_Keys()},
      {"Common", Common_Keys()},
      {"Scope", Scope_Keys()},
      {"Trigger", Trigger_Keys()},
      {"Generator", Generator_Keys()},
      {"FFT", FFT_Keys()},
      {"Decoders", Decoders_Keys()},
      {"NA_AA", NA_AA_Keys()},
      {"SysClbr", SysClbr_Keys()},
      {"Advanced_Set", Advanced_Set_Keys()},
  }};
  return sections;
}

int32_t Level_To_Int(double v) {
  if (std::isnan(v) || v < -2147483648.0) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(Round_To_Int(v));
}

std::optional<int32_t> Apply_Range(int32_t v, const Key_Range& r) {
  if (v >= r.lo && v <= r.hi) return v;
  if (r.policy == Out_Of_Range::Keep) return std::nullopt;
  return v < r.lo ? r.lo : r.hi;
}

void Read_Key(const Key_Context& c) {
  const Key_Def& k = c.def;
  const char* s = c.section;
  Ini_Store& st = c.store;
  switch (k.bind) {
    case Bind::Menu: {
      ctl::Menu_Item& item = c.form.*k.menu;
      item.Set_Checked(st.Read_Bool(s, k.key, item.Checked()));
      break;
    }
    case Bind::Button: {
      ctl::Speed_Button& b = c.form.*k.button;
      b.Set_Down(st.Read_Bool(s, k.key, b.Down()));
      break;
    }
    case Bind::Int32:
      if (const auto v = st.Try_Integer(s, k.key))
        if (const auto r = Apply_Range(*v, k.range)) *k.i32 = *r;
      break;
    case Bind::Byte_Int:
      if (const auto v = st.Try_Integer(s, k.key))
        if (const auto r = Apply_Range(*v, k.range)) *k.u8 = static_cast<uint8_t>(*r);
      break;
    case Bind::Byte_Bool:
      *k.u8 = st.Read_Bool(s, k.key, k.fixed_default ? false : *k.u8 != 0);
      break;
    case Bind::Level:
      // A level comes back as a whole number of codes; a missing or unreadable key leaves it.
      if (const auto v = st.Try_Integer(s, k.key)) *k.f64 = *v;
      break;
    case Bind::Float:
      if (const auto v = st.Try_Float(s, k.key)) *k.f64 = *v;
      break;
    case Bind::Text:
      *k.text = st.Read_String(s, k.key, k.fixed_default ? std::string() : *k.text);
      break;
    case Bind::Custom:
      if (k.read) k.read(c);
      break;
  }
}

void Write_Key(const Key_Context& c) {
  const Key_Def& k = c.def;
  const char* s = c.section;
  Ini_Store& st = c.store;
  switch (k.bind) {
    case Bind::Menu: st.Write_Bool(s, k.key, (c.form.*k.menu).Checked()); break;
    case Bind::Button: st.Write_Bool(s, k.key, (c.form.*k.button).Down()); break;
    case Bind::Int32: st.Write_Integer(s, k.key, *k.i32); break;
    case Bind::Byte_Int: st.Write_Integer(s, k.key, *k.u8); break;
    case Bind::Byte_Bool: st.Write_Bool(s, k.key, *k.u8 != 0); break;
    case Bind::Level: st.Write_Integer(s, k.key, Level_To_Int(*k.f64)); break;
    case Bind::Float: st.Write_Float(s, k.key, *k.f64); break;
    case Bind::Text: st.Write_String(s, k.key, *k.text); break;
    case Bind::Custom:
      if (k.write) k.write(c);
      break;
  }
}
