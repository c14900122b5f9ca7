// The worker's traffic with the instrument: FPGA configuration, settings packets, waveform
// uploads and the receive parser, with the state and the counters they share with the GUI.
//
// The four routines run on the worker (Scope_Thread). Their wait loops (acknowledge, start
// report, FPGA load) park while the GUI pauses the worker and end when it stops. What the GUI
// thread owns (register image, calibration records, correction table, colours) they read from
// the worker snapshot; what they must change there they change on the GUI thread through
// Synchronize.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "acquisition/d2xx.h"
#include "acquisition/link_packets.h"
#include "acquisition/services.h"

// Configures the instrument's FPGA by bit-bang with the image of fpga_source.h, starts it and
// waits for its start report; then has the settings applied (with the correction table) on
// the GUI thread. Returns 0, or the driver status that failed the load (Usb_Error is then set;
// a missing start report sets it too, with 0 returned). An image file that is refused sends
// nothing and returns FT_OTHER_ERROR with Usb_Error set.
FT_STATUS Load_FPGA();
// One settings packet, then its acknowledge wait; Settings_Acked on an acknowledge.
void Send_Settings();
// The worker takes the request for a settings packet: counts it (Settings_Requests_Taken), then
// clears Settings_Changed, so that whoever sees the request cleared also sees its number.
void Take_Settings_Request();
// The generator waveform table in 32 acknowledged blocks; Awg_Uploaded, or Usb_Error.
void Send_AWG_Table();
// Reads what the driver holds (at most 65536 bytes) and parses it: status packets are handled
// at once, and the last data frame accepted in the read goes to Process_Frame.
void Usb_Receive_Parse();

// GUI thread (Sync_Gui_Update): puts the calibration records that status packets brought into
// Zero_Clbr_Block and LAST_VALID_SYS_CLBR and sets ZERO_CLBR / SYS_CLBR, unless a calibration
// tool holds the records (Clbr_Rx_Hold) or a write of them is pending. The worker never writes
// the two globals itself, so the GUI reads them without a lock.
void Apply_Received_Clbr();

// --- state shared with the GUI thread ---
extern std::atomic<uint8_t> Ack_Seen;           // an acknowledge came (status packet of kind 3)
extern std::atomic<uint8_t> Usb_Error;          // a configuration or upload failed: recover
extern std::atomic<uint8_t> Awg_Uploaded;       // the waveform table is in the instrument
extern std::atomic<int32_t> FPGA_Load_Percent;  // 0..99 while the FPGA is configured, else 0
// Seconds since the last good status packet: the supervisor counts, every status zeroes it.
extern std::atomic<int32_t> Watchdog_Seconds;
// Raised by the receive path, each consumed by its reader: a status packet (not an
// acknowledge) came; a frame was processed (busy spinner, zero calibration, frame painter).
extern std::atomic<uint8_t> Spinner_Status_Tick, Spinner_Frame_Tick, Zero_Clbr_Frame_Tick,
    Paint_Frame_Tick;

// The frequency meter's last reading as status packets bring it while acquisition runs (the
// same words the frame record shows), for GUI readers outside the worker's hand-over. Before
// any reading the flags say "no reading" (bits 4 and 5).
struct Freq_Meter_Reading {
  uint32_t flags = 0x30, count = 0, ticks = 0;
};
Freq_Meter_Reading Last_Freq_Meter_Reading();
// Back to "no reading": a reading of an earlier link says nothing of the instrument a new FPGA
// load starts (Load_FPGA calls it).
void Forget_Freq_Meter_Reading();

// For tests, with the worker stopped: the receive path as the program's start leaves it, hunting
// for a preamble, with no packet in progress, no frame accepted and no calibration record
// waiting for the GUI. A packet an earlier link cut short is forgotten, not counted as lost.
void Reset_Receiver();

// The generator program's waveform table (only the low 16 bits of each entry are sent). The
// generator-program loader fills it on the GUI thread under Snapshot_Mutex before it raises
// Send_AWG_Req; the upload copies it under the same lock.
extern std::array<int32_t, AWG_Table_Size> AWG_Table;

// --- link counters ---
// Running counts of the receive path, latched and reset once a second.
extern std::atomic<uint32_t> Bytes_Read;    // every byte read
extern std::atomic<uint32_t> Max_Queue;     // largest driver queue seen
extern std::atomic<uint32_t> Status_Count;  // good status packets
extern std::atomic<uint32_t> Frames_Good;   // accepted data frames
// Accepted frames that were never drawn: replaced by a later frame of the same read, or by the
// next read's before a redraw showed them. A frame counts here or in Frames_Drawn when its fate
// is settled, so the two are never one frame's arrival and another moment's drawing.
extern std::atomic<uint32_t> Frames_Skipped;
extern std::atomic<uint32_t> Crc_Errors;    // packets of either kind with a bad CRC
extern std::atomic<uint32_t> Lost_Bytes;    // bytes that belong to no good packet
// Bytes that never came: what packets cut short by the next one lacked of their length.
extern std::atomic<uint32_t> Missing_Bytes;
// Packets that did not arrive whole: cut short, with a bad CRC, or whose start never came (a
// stretch of bytes outside any packet).
extern std::atomic<uint32_t> Packets_Lost;
// Errors the chip's UART reported, each counted once as it began: bytes lost to its full
// receive buffer (an overrun, however many packets it lasted); a character received damaged
// (framing or parity); a break.
extern std::atomic<uint32_t> Overrun_Errors, Framing_Errors, Line_Breaks;
// Since the start: settings packets sent, and packets of either kind left unacknowledged.
extern std::atomic<uint32_t> Settings_Sent, Ack_Missing;
// Whether the instrument has what the GUI asked of it: the requests for a settings packet the
// worker took (in order, counted before the request is cleared), and of those the number of the
// last one whose packet's acknowledge wait has ended and of the last one acknowledged. A packet
// sent for another reason (after a waveform upload) carries everything asked before it: it ends
// the number taken last. Wrapping counters; compare them by their difference.
extern std::atomic<uint32_t> Settings_Requests_Taken, Settings_Requests_Ended, Settings_Requests_Acked;

// The per-second statistics, each from the counter named beside it.
extern std::atomic<int32_t> Stat_Displayed_Wps;   // Frames_Drawn
extern std::atomic<int32_t> Stat_Skipped_Wps;     // Frames_Skipped
extern std::atomic<int32_t> Stat_Received_Wps;    // Frames_Good
extern std::atomic<int32_t> Stat_Extra_Pps;       // Status_Count
extern std::atomic<int32_t> Stat_Crc_Errors;      // Crc_Errors
extern std::atomic<int32_t> Stat_Leakage_Bps;     // Lost_Bytes
extern std::atomic<int32_t> Stat_Driver_Bps;      // Bytes_Read
extern std::atomic<int32_t> Stat_Driver_Buf_Max;  // Max_Queue
extern std::atomic<int32_t> Stat_Overrun_Errors;  // Overrun_Errors
extern std::atomic<int32_t> Stat_Framing_Errors;  // Framing_Errors
extern std::atomic<int32_t> Stat_Line_Breaks;     // Line_Breaks
extern std::atomic<int32_t> Stat_Missing_Bps;     // Missing_Bytes
extern std::atomic<int32_t> Stat_Packets_Lost;    // Packets_Lost
