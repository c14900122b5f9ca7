// The recorder's staging between frame processing (worker), which appends the new stretch of
// the A1 ring after every frame while a recording is on, and the redraw (GUI thread), which
// writes the waiting samples to the open recording file (files/recorder.h) and empties it.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int Rec_Buffer_Size = 65536;
extern int16_t Rec_Buffer[Rec_Buffer_Size];
extern std::atomic<int32_t> Rec_Count;   // 16-bit values waiting in Rec_Buffer
extern std::atomic<uint8_t> Rec_Active;  // recording on
// Set by frame processing when the staging had no room for new samples (the redraw did not
// keep up): the recording stops there, so the file never holds a silent gap.
extern std::atomic<uint8_t> Rec_Lost;
