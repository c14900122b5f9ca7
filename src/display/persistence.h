// Persistence: under View > Persistence the live traces accumulate in the persistence bitmap,
// which the frame painter lays over the back buffer with the key colour transparent. Every
// pixel of a trace fades towards the background in 15 steps and then turns into the key colour.
// The 50 ms Timer2 asks for one step per redraw; after each new frame (or settings change) 17
// steps run and the fade rests until the next one, so a stopped display stops redrawing.
//
// A pixel of the persistence bitmap holds its colour in the low 24 bits (bitmap order, blue
// lowest) and its fade code in the top byte: 0 for a fresh pixel, 16c + i + 1 after step i
// (0..14) of channel c (0 A1, 1 A2, 2..5 D1..D4).
#pragma once

#include <array>
#include <cstdint>

#include "display/services.h"

class Bitmap;
class TMFrm;

constexpr uint32_t Fade_Key = 0x010101;  // transparent; such pixels are never touched
constexpr int Fade_Steps = 15;
constexpr int Fade_Run_Steps = 17;       // steps after each restart

// GUI thread: Timer2 raises Fade_Step, the painter consumes it.
extern uint8_t Fade_Step;
extern uint8_t Fade_Done;       // the fade rests
extern int32_t Fade_Countdown;  // steps left

// The pixel each fade code turns into on the next step, for every value of the top byte: entry
// 16c + i (i < 15) is channel c's colour blended towards the background by 1 + 0.05 (i^2 + 1)
// with code 16c + i + 1; entry 16c + 15, and every code a fade never gives (96 and up), is the
// key colour with code 0.
using Fade_Table_Type = std::array<uint32_t, 256>;
void Build_Fade_Table(Fade_Table_Type& table);

// One fade step over the whole bitmap when Fade_Step is raised (and the restart of the run
// when Fade_Restart is). Called by the frame painter before the live traces.
void Persistence_Fade(TMFrm& form, Bitmap& persistence);

// Timer2 (50 ms): unless the fade rests, one more step and a redraw.
void Timer2Timer(TMFrm& form);
