// What the acquisition engine offers the other subsystems: the routines they call. Its shared
// data (frame record and traces, request flags, register image, link statistics, derived
// settings) is in the headers the README lists beside this one; everything else is its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "acquisition/d2xx.h"

class TMFrm;
struct Decoded_Byte;

// ---- From the controls to the instrument ----------------------------------------------------
// One pass over every control that carries a setting: the settings globals, the register image
// and the worker's snapshot. No result, no failure.
void Controls_To_Settings(TMFrm& form);
// Every change that must reach the instrument.
void Apply_Settings(TMFrm& form);
// Display-only changes: nothing is sent to the instrument.
void Redraw_Request(TMFrm& form);
// Publishes the register image, the frame settings and the calibration records to the worker
// (GUI thread), for a tool that wrote the register image or a calibration record itself.
void Publish_Worker_Snapshot();

// ---- The worker ------------------------------------------------------------------------------
// GUI thread: hands the register image, the frame settings and the calibration records to the
// worker as one snapshot; a calibration tool that changed them publishes before it raises
// Settings_Changed (worker_snapshot.h).
void Publish_Worker_Snapshot();
// The worker's loop body, one cycle.
void Scope_Thread_Execute();
// The supervisor's once-a-second step: each counter into its statistic, and the counter reset
// in the same atomic step, so no count falls between the copy and the reset.
void Latch_Link_Statistics();

// ---- The driver, as the GUI thread calls it ---------------------------------------------------
// The open instrument's handle (null while none is open).
extern std::atomic<FT_HANDLE> Usb_Handle;
// The driver bridge is in use (without its event notification it is polled every 4 ms).
extern std::atomic<uint8_t> Wine_Driver;
// The result of the last Usb_Open_Device (0 = open).
extern std::atomic<int32_t> Usb_Status;
// Loads the driver library, finds an instrument of the family, configures the link and stores
// the handle in *handle. Returns 0, a driver status, Usb_Device_Not_Found when no suitable
// device exists, Usb_No_Library, or the code of a missing entry point (110..125).
int32_t Usb_Open_Device(std::atomic<FT_HANDLE>* handle);
// Closes the link (the library stays loaded).
void Usb_Close_Device();
// Shows the message box for a result code of Usb_Open_Device or a wrapper.
void Usb_Error_Message(int32_t code);
// The same box for a failed open at the start, shown only when an attached instrument of the
// family was refused to this user (a start without an instrument stays silent).
void Usb_Report_Refused_Device(int32_t code);
// The driver's entry points, each called under the driver lock; FT_INVALID_HANDLE-safe.
FT_STATUS Usb_FT_Write(FT_HANDLE handle, const void* buffer, DWORD to_write, DWORD* written);
FT_STATUS Usb_FT_GetQueueStatus(FT_HANDLE handle, DWORD* rx_bytes);
FT_STATUS Usb_FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode);
FT_STATUS Usb_FT_StopInTask(FT_HANDLE handle);
FT_STATUS Usb_FT_RestartInTask(FT_HANDLE handle);
FT_STATUS Usb_FT_Purge(FT_HANDLE handle, ULONG mask);

// ---- Signal maths the painters use ----------------------------------------------------------
// sin(x)/x interpolation (sinc.h): The code at i + s/10 (s = 0..9) of the first n samples of trace, or 0x7FFFFFFF where none
// can be given: i outside the samples, s outside 0..9, or past the last sample. s = 0 returns
// the sample itself, even a missing one. Missing samples (0x7FFFFFFF, or outside the trace)
// among the 18 taps are extrapolated from their neighbours by slope and curvature.
int32_t Sinc_Interpolate(std::span<const int32_t> trace, int i, int s, int n);
// RS232 frames (rs232.h): Decodes the first n samples of one line (per sample the minimum and maximum code) taken every
// period_ps picoseconds into records; count receives how many (at most 2000 and the records'
// size). low and high are the line's thresholds in sample codes: a sample pair is high when
// its minimum reaches high, low when its maximum is below low, and an edge when it spans both;
// an inverted line swaps high and low. A bit is read in the middle of its time. Nothing is
// decoded below 4 samples per bit, or for settings outside data bits 2..32, parity 0..3 (none,
// even, odd, ignore: read but not checked) and stop bits 1..2. A frame cut by the end of the
// samples is not kept.
void Decode_RS232(std::span<const int32_t> min_trace, std::span<const int32_t> max_trace, int n,
                  int64_t period_ps, double low, double high, bool inverted, bool msb_first,
                  int32_t baud, int32_t data_bits, int32_t parity, int32_t stop_bits,
                  std::span<Decoded_Byte> records, int32_t& count);
