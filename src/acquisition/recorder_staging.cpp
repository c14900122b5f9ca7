/*
 * Defines the recorder's shared buffer, count and flags, all zero at start.
 */
#include "acquisition/recorder_staging.h"

int16_t Rec_Buffer[Rec_Buffer_Size];
std::atomic<int32_t> Rec_Count;
std::atomic<uint8_t> Rec_Lost{0};
std::atomic<uint8_t> Rec_Active;
