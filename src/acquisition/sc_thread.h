// The acquisition worker and its hand-over to the GUI: the request and state flags both threads
// share, the wake event, and the routines by which GUI handlers pass changes to the worker.
#pragma once

#include <atomic>
#include <cstdint>

#include "acquisition/services.h"
#include "platform/wake_event.h"
#include "platform/worker.h"

class TMFrm;

// Request and state flags. Each is raised by one side and cleared by the other.
extern std::atomic<uint8_t> Redraw_Req;        // a full redraw is wanted
extern std::atomic<uint8_t> Overlay_Req;       // only the overlay needs redrawing
extern std::atomic<uint8_t> Device_Init_Req;   // configure the FPGA on the next cycle
extern std::atomic<uint8_t> Settings_Changed;  // send a settings packet
extern std::atomic<uint8_t> Send_AWG_Req;      // upload the generator waveform table first
extern std::atomic<uint8_t> Settings_Acked;    // the last settings packet was acknowledged
extern std::atomic<uint8_t> Device_Connected;  // the instrument reported that it runs
extern std::atomic<uint8_t> Acq_Run;           // RUN or SINGLE is down
extern std::atomic<uint8_t> Acq_Single;        // SINGLE is down
extern std::atomic<uint8_t> Clear_Live_Data;   // clear the live frame record, traces and sweep
extern std::atomic<uint8_t> Clear_BG_Data;     // clear the background set
extern std::atomic<uint8_t> Drawn_Frame_Tick;  // a processed frame waits to be counted as drawn
extern std::atomic<uint8_t> Fade_Restart;      // restart the persistence fade
extern std::atomic<uint32_t> Redraw_Count;     // redraws served
extern std::atomic<uint32_t> Frames_Drawn;     // frames drawn

// Wakes the worker: set by Apply_Settings, Redraw_Request, the zero calibration and, with the
// native driver, by the driver on received bytes. Created by the main window's constructor.
extern Wake_Event Thread_Wake_Event;

// The worker thread, held by the main window.
extern Worker_Thread Scope_Thread;

// Runs on the GUI thread inside the worker's Synchronize: clears, draws, writes the recorder.
void Sync_Gui_Update();

// What the redraw of Sync_Gui_Update runs (GUI thread, while the worker waits in Synchronize),
// in this order: the frame, the overlay, the generator labels, the recorder's write of what
// frame processing staged, then the look of the remote control at the frame now on show.
// Installed once at start by the program's entry; a hook not installed is skipped.
struct Gui_Update_Hooks {
  void (*draw_frame)(TMFrm& form) = nullptr;         // Draw_Scope_Frame
  void (*draw_overlay)(TMFrm& form) = nullptr;       // Draw_Overlay (also alone for Overlay_Req)
  void (*update_gen_labels)(TMFrm& form) = nullptr;  // Update_Gen_Labels
  void (*write_staged)() = nullptr;                  // Recorder_Write_Staged
  void (*frame_shown)() = nullptr;                   // Remote_Frame_Shown
};
void Install_Gui_Update_Hooks(const Gui_Update_Hooks& hooks);
