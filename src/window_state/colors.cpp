#include "window_state/colors.h"

#include <cmath>

namespace {

// The whole table as a preset leaves it: chosen entries, followers, and 0 in the spare.
constexpr std::array<int32_t, Screen_Color_Count> Preset_Table(Color_Preset preset) {
  std::array<int32_t, Screen_Color_Count> t{};
  for (const Stored_Color& s : Stored_Colors) t[s.index] = preset == Color_Preset::Set ? s.set : s.bw;
  for (const Color_Follower& f : Color_Followers) t[f.follower] = t[f.leader];
  return t;
}

const Stored_Color* Find_Stored(int index) {
  for (const Stored_Color& s : Stored_Colors)
    if (s.index == index) return &s;
  return nullptr;
}

int32_t Blend_Byte(int32_t b0, int32_t b1, double k) {
  const double v = b1 + (b0 - b1) / k;
  if (std::isnan(v)) return b1;
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<int32_t>(v);  // truncation, inside 0..255
}

}  // namespace

// The program starts with the "Set" colours, before any settings are read.
constinit std::array<int32_t, Screen_Color_Count> Screen_Colors = Preset_Table(Color_Preset::Set);

void Refill_Follower_Colors() {
  for (const Color_Follower& f : Color_Followers) Screen_Colors[f.follower] = Screen_Colors[f.leader];
}

bool Set_Screen_Color(int index, int32_t color) {
  if (Find_Stored(index) == nullptr) return false;
  Screen_Colors[index] = color;
  for (const Color_Follower& f : Color_Followers)
    if (f.leader == index) Screen_Colors[f.follower] = color;
  return true;
}

void Apply_Color_Preset(Color_Preset preset) {
  const auto table = Preset_Table(preset);
  for (int i = 0; i < Screen_Color_Count; ++i)
    if (i != Color_Index::Spare) Screen_Colors[i] = table[i];
}

int32_t Blend_Color(int32_t c0, int32_t c1, double k) {
  int32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t b0 = (c0 >> shift) & 0xFF, b1 = (c1 >> shift) & 0xFF;
    out |= Blend_Byte(b0, b1, k) << shift;
  }
  return out;
}

uint32_t Swap_RB(uint32_t color) {
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}
