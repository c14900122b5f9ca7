#include "acquisition/sc_thread.h"

std::atomic<uint8_t> Redraw_Req, Overlay_Req, Device_Init_Req, Settings_Changed, Send_AWG_Req,
    Settings_Acked, Device_Connected, Acq_Run, Acq_Single, Clear_Live_Data, Clear_BG_Data,
    Drawn_Frame_Tick;
std::atomic<uint8_t> Fade_Restart{1};
std::atomic<uint32_t> Redraw_Count, Frames_Drawn;

Wake_Event Thread_Wake_Event;
