/*
 * Probes, opens, closes and resets the USB link, with Usb_Status as the shared state: only at 0 do
 * the probe and the reset pulse use the handle.
 */
#include "main_window/panel/link_guard.h"

#include <chrono>
#include <thread>

#include "acquisition/d2xx.h"
#include "acquisition/fpga_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"

int32_t Probe_Link() {
  if (Usb_Status == 0) {
    DWORD queued = 0;
    Usb_Status = static_cast<int32_t>(Usb_FT_GetQueueStatus(Usb_Handle, &queued));
  }
  return Usb_Status;
}

int32_t Reopen_Link() {
  {
    Worker_Pause pause(Scope_Thread);
    Usb_Status = Usb_Open_Device(&Usb_Handle);
  }
  if (Usb_Status == 0) Device_Init_Req = 1;
  return Usb_Status;
}

void Close_Link() {
  Worker_Pause pause(Scope_Thread);
  Usb_Close_Device();
  Usb_Status = 1;
}

Link_Check Ensure_Link() {
  // After Close_Link the status is 1, so the probe returns it without a driver call and the link
  // is opened afresh.
  if (Probe_Link() == 0) return Link_Check::Answering;
  return Reopen_Link() == 0 ? Link_Check::Reopened : Link_Check::Failed;
}

void Device_Reset_Pulse(TMFrm&) {
  if (Usb_Status != 0) return;
  Worker_Pause pause(Scope_Thread);
  const FT_HANDLE h = Usb_Handle;
  DWORD written = 0;
  // The FPGA's configuration reset line low, then high: the FPGA is left unconfigured.
  const uint8_t low = 0x00, high = 0x80;
  // In bit-bang mode a written byte sets the pin levels, so the sleeps time the pulse.
  Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_ASYNC_BITBANG);
  Usb_FT_Write(h, &low, 1, &written);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  Usb_FT_Write(h, &high, 1, &written);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_RESET);
  // Input stops during the purge, so that no new bytes arrive meanwhile.
  Usb_FT_StopInTask(h);
  Usb_FT_Purge(h, FT_PURGE_RX);
  Usb_FT_RestartInTask(h);
}
