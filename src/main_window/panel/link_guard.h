// The GUI thread's hold on the instrument link: a probe of the open link, the re-open of a
// link that does not answer, and the reset pulse to the FPGA. The run buttons and the
// supervisor's recovery share it; the main window's close sends the reset pulse.
//
// Whatever closes or replaces the handle does so with the worker parked, so no driver call of
// the worker ever runs on a handle that is being closed.
#pragma once

#include <cstdint>

class TMFrm;

// When the link counts as open (Usb_Status 0), asks the driver for its queue status and keeps
// the result in Usb_Status (the byte count is not used). Returns Usb_Status.
int32_t Probe_Link();

// Opens the instrument again with the worker parked: Usb_Status := the result of
// Usb_Open_Device. On success Device_Init_Req is raised, so the worker configures the FPGA
// before its next packet. Shows no message. Returns Usb_Status.
int32_t Reopen_Link();

// Closes the link with the worker parked; Usb_Status := 1 (closed: the next RUN re-opens it).
void Close_Link();

enum class Link_Check {
  Answering,  // the probe succeeded; nothing was re-opened
  Reopened,   // the link was re-opened (Device_Init_Req raised)
  Failed,     // the re-open failed; Usb_Status holds the driver's code
};

// Probes the link and re-opens it when it does not answer (or was closed already).
Link_Check Ensure_Link();

// Resets the instrument's FPGA with the worker paused (only while the link is open).
void Device_Reset_Pulse(TMFrm& form);
