#include "main_window/panel/link_guard.h"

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
  if (Probe_Link() == 0) return Link_Check::Answering;
  return Reopen_Link() == 0 ? Link_Check::Reopened : Link_Check::Failed;
}
