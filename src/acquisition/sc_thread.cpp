#include "acquisition/sc_thread.h"

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/usb_func.h"
#include "platform/latency_stamps.h"
#include "window_state/mfrm.h"

std::atomic<uint8_t> Redraw_Req, Overlay_Req, Device_Init_Req, Settings_Changed, Send_AWG_Req,
    Settings_Acked, Device_Connected, Acq_Run, Acq_Single, Clear_Live_Data, Clear_BG_Data,
    Drawn_Frame_Tick;
std::atomic<uint8_t> Fade_Restart{1};
std::atomic<uint32_t> Redraw_Count, Frames_Drawn;

Wake_Event Thread_Wake_Event;
Worker_Thread Scope_Thread;

namespace {
// Written at start before the worker runs, read by Sync_Gui_Update: GUI thread only.
Gui_Update_Hooks Gui_Hooks;
}  // namespace

void Install_Gui_Update_Hooks(const Gui_Update_Hooks& hooks) { Gui_Hooks = hooks; }

void Apply_Settings(TMFrm& form) {
  Acq_Run = form.SpeedButton_Run.Down() || form.SpeedButton_Sngl.Down();
  Acq_Single = form.SpeedButton_Sngl.Down();
  Controls_To_Settings(form);
  Redraw_Req = 1;
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
  Fade_Restart = 1;
}

void Redraw_Request(TMFrm& form) {
  Controls_To_Settings(form);
  Redraw_Req = 1;
  Wake_Event_Set(Thread_Wake_Event);
  Fade_Restart = 1;
}

void Scope_Thread_Execute() {
  if (!Redraw_Req && !Overlay_Req && !Device_Init_Req) {
    // A driver that signals the event on received bytes wakes the worker as they come; the
    // time-out is only the fall-back. A bridge without the notification has to be polled.
    Wake_Event_Wait(Thread_Wake_Event, Usb_Driver_Signals_Bytes() ? 40 : 4);
    Wake_Event_Reset(Thread_Wake_Event);
  }
  if (Redraw_Req || Overlay_Req) {
    if (!Scope_Thread.Synchronize(Sync_Gui_Update)) return;
    Scope_Thread.Sleep(1);
  }
  if (Device_Init_Req) {
    // Taken before the load, so that a re-open during the load asks for a load of its own.
    Device_Init_Req = 0;
    Load_FPGA();
  } else if (Device_Connected) {
    if (Send_AWG_Req && Settings_Acked) {
      Send_AWG_Req = 0;
      Send_AWG_Table();
      Send_Settings();
    } else if (Settings_Changed) {
      Take_Settings_Request();
      Send_Settings();
    } else {
      Usb_Receive_Parse();
    }
  }
}

void Sync_Gui_Update() {
  Apply_Received_Clbr();
  if (Clear_Live_Data.exchange(0)) Clear_Live_Set();
  if (Clear_BG_Data.exchange(0)) Clear_BG_Set();
  if (Redraw_Req) {
    Redraw_Req = 0;
    Overlay_Req = 0;
    if (Gui_Hooks.draw_frame) Gui_Hooks.draw_frame(*MFrm);
    if (Gui_Hooks.draw_overlay) Gui_Hooks.draw_overlay(*MFrm);
    if (Gui_Hooks.update_gen_labels) Gui_Hooks.update_gen_labels(*MFrm);
    latency::Frame_Drawn();
    ++Redraw_Count;
    if (Drawn_Frame_Tick.exchange(0)) ++Frames_Drawn;
    if (Gui_Hooks.write_staged) Gui_Hooks.write_staged();
    if (Gui_Hooks.frame_shown) Gui_Hooks.frame_shown();
  }
  if (Overlay_Req.exchange(0) && Gui_Hooks.draw_overlay) Gui_Hooks.draw_overlay(*MFrm);
}
