// What the openers of the instrument's calibrations (zero and system calibration) share: the
// switch to a connected instrument of another type before the dialog is shown, and the wait
// for the instrument's acknowledge of a calibration record written on OK, and what follows
// when it does not come.
#pragma once

#include <atomic>
#include <cstdint>

class TMFrm;

// A connected instrument of another type than the interface is built for: the interface is
// switched to it first, with a warning.
void Match_Interface_To_Instrument(TMFrm& form);

// Waits, with the GUI running, until the packet that carried the record was acknowledged
// (`result`: Zero_Clbr_Write_Result or Sys_Clbr_Write_Result, cleared before the write was
// asked for); false when it was not, when the link is down or after a few seconds.
bool Record_Write_Acknowledged(const std::atomic<uint8_t>& result);

// After an unconfirmed write, once the caller has withdrawn its request and put the old record
// back: the worker gets the old record with the next settings packet, and the user is told
// (caption in both languages).
void Report_Unconfirmed_Record(const char* caption, const char* caption_russian);
