// The screen colour table and the colour arithmetic of the painters.
//
// Colours are 0x00BBGGRR values (red in the low byte), as the settings store keeps them. Fourteen
// entries are chosen by the user and stored; eight analyser colours follow a channel colour or
// the FFT colour; entry 12 is a spare that nothing writes or reads. Painters read the entries by
// name at every paint (Color_Grid, Color_CH_A1, ...), nothing caches them.
#pragma once

#include <array>
#include <cstdint>


namespace Color_Index {
enum : int {
  CH_A1 = 0, CH_A2, CH_D1, CH_D2, CH_D3, CH_D4,
  Background, Border, Markers, Grid, Grid_Frame, Trig_Pos,
  Spare,
  FFT, Extra_Info,
  NA_Ampl, NA_Phase, AA_SWR, AA_Rs, AA_Xs, AA_Z, AA_Rp, AA_Xp,
  Count
};
}  // namespace Color_Index

constexpr int Screen_Color_Count = Color_Index::Count;  // 23
// Starts with the "Set" preset.
extern std::array<int32_t, Screen_Color_Count> Screen_Colors;

// Each entry by its name.
inline constinit int32_t& Color_CH_A1 = Screen_Colors[Color_Index::CH_A1];
inline constinit int32_t& Color_CH_A2 = Screen_Colors[Color_Index::CH_A2];
inline constinit int32_t& Color_CH_D1 = Screen_Colors[Color_Index::CH_D1];
inline constinit int32_t& Color_CH_D2 = Screen_Colors[Color_Index::CH_D2];
inline constinit int32_t& Color_CH_D3 = Screen_Colors[Color_Index::CH_D3];
inline constinit int32_t& Color_CH_D4 = Screen_Colors[Color_Index::CH_D4];
inline constinit int32_t& Color_Background = Screen_Colors[Color_Index::Background];
inline constinit int32_t& Color_Border = Screen_Colors[Color_Index::Border];
inline constinit int32_t& Color_Markers = Screen_Colors[Color_Index::Markers];
inline constinit int32_t& Color_Grid = Screen_Colors[Color_Index::Grid];
inline constinit int32_t& Color_Grid_Frame = Screen_Colors[Color_Index::Grid_Frame];
inline constinit int32_t& Color_Trig_Pos = Screen_Colors[Color_Index::Trig_Pos];
inline constinit int32_t& Color_FFT = Screen_Colors[Color_Index::FFT];
inline constinit int32_t& Color_Extra_Info = Screen_Colors[Color_Index::Extra_Info];
inline constinit int32_t& Color_NA_Ampl = Screen_Colors[Color_Index::NA_Ampl];
inline constinit int32_t& Color_NA_Phase = Screen_Colors[Color_Index::NA_Phase];
inline constinit int32_t& Color_AA_SWR = Screen_Colors[Color_Index::AA_SWR];
inline constinit int32_t& Color_AA_Rs = Screen_Colors[Color_Index::AA_Rs];
inline constinit int32_t& Color_AA_Xs = Screen_Colors[Color_Index::AA_Xs];
inline constinit int32_t& Color_AA_Z = Screen_Colors[Color_Index::AA_Z];
inline constinit int32_t& Color_AA_Rp = Screen_Colors[Color_Index::AA_Rp];
inline constinit int32_t& Color_AA_Xp = Screen_Colors[Color_Index::AA_Xp];

// The fourteen chosen entries: their key in the settings section "Colors" and the values of the
// two presets ("Set", which is also the default of a missing key, and "B&W").
struct Stored_Color {
  int index;
  const char* key;
  int32_t set;
  int32_t bw;
};
constexpr int32_t BW_Ink = 0x020202;
constexpr std::array<Stored_Color, 14> Stored_Colors{{
    {Color_Index::CH_A1, "CH_A1", 0x00FF00, BW_Ink},
    {Color_Index::CH_A2, "CH_A2", 0x00FFFF, BW_Ink},
    {Color_Index::CH_D1, "CH_D1", 0xFFFF00, BW_Ink},
    {Color_Index::CH_D2, "CH_D2", 0x8CDAFF, BW_Ink},
    {Color_Index::CH_D3, "CH_D3", 0x0080FF, BW_Ink},
    {Color_Index::CH_D4, "CH_D4", 0xFF8000, BW_Ink},
    {Color_Index::Background, "Background", 0x2D0000, 0xFFFFFF},
    {Color_Index::Border, "Border", 0x000000, 0xFFFFFF},
    {Color_Index::Markers, "Markers", 0x808080, 0x505050},
    {Color_Index::Grid, "Grid", 0x800000, 0xD0D0D0},
    {Color_Index::Grid_Frame, "Grid_Frame", 0xC08000, BW_Ink},
    {Color_Index::Trig_Pos, "Trig_Pos", 0x808000, 0x606060},
    {Color_Index::FFT, "FFT", 0xFF00FF, BW_Ink},
    {Color_Index::Extra_Info, "Extra_Info", 0xC08000, BW_Ink},
}};

// The analyser colours and the entry each follows, in the order they are refilled.
struct Color_Follower {
  int follower;
  int leader;
};
constexpr std::array<Color_Follower, 8> Color_Followers{{
    {Color_Index::NA_Ampl, Color_Index::CH_D1},
    {Color_Index::NA_Phase, Color_Index::CH_D2},
    {Color_Index::AA_SWR, Color_Index::CH_A1},
    {Color_Index::AA_Rs, Color_Index::CH_A2},
    {Color_Index::AA_Xs, Color_Index::CH_D3},
    {Color_Index::AA_Z, Color_Index::CH_D4},
    {Color_Index::AA_Rp, Color_Index::CH_D1},
    {Color_Index::AA_Xp, Color_Index::FFT},
}};

// Exchanges the low and the third byte: a colour value to a 32-bit bitmap pixel and back. The
// top byte stays.
uint32_t Swap_RB(uint32_t color);

// Sets every analyser colour to the entry it follows (after the stored entries were read).
void Refill_Follower_Colors();
// Writes one chosen (stored) entry and its followers. Any other index (a follower, the spare,
// out of range) changes nothing and gives false.
bool Set_Screen_Color(int index, int32_t color);
// Writes a preset into the chosen entries and their followers; the spare is left alone.
enum class Color_Preset { Set, BW };
void Apply_Color_Preset(Color_Preset preset);
// Per byte (red, green, blue): trunc(b1 + (b0 - b1) / k), top byte 0. k = 1 gives c0, 2 the
// midpoint, a large k approaches c1. A byte that leaves 0..255 (k below 1) is clamped; a byte
// that is not a number (k = 0 with equal bytes, NaN k) takes c1's byte.
int32_t Blend_Color(int32_t c0, int32_t c1, double k);
