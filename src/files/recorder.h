// Form_Recorder: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/ctl/controls.h"

class TForm_Recorder : public ctl::Form {
 public:
  TForm_Recorder();
};

extern TForm_Recorder* Form_Recorder;

// Staging between frame processing (worker) and the redraw (GUI thread), which writes the
// waiting samples to the open recording file.
constexpr int Rec_Buffer_Size = 65536;
extern int16_t Rec_Buffer[Rec_Buffer_Size];
extern std::atomic<int32_t> Rec_Count;   // 16-bit values waiting in Rec_Buffer
extern std::atomic<uint8_t> Rec_Active;  // recording on
extern std::FILE* Rec_File;              // the open recording file
extern int64_t Rec_Samples;              // 16-bit values written since the start
