// The stages of frame processing, shared by its units (process_frame.h has the whole, in the
// order: unwrap, scales, multi-rate reconstruction, record fields and traces, sweep points,
// statistics, sub-sample trigger position).
#pragma once

#include <array>
#include <cstdint>

#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"

struct Frame_Settings;
struct Worker_Snapshot;

// Record lengths the sample arrays hold: four records of N for a multi-rate frame, eight
// digital samples per point when the logic channels are packed.
constexpr int32_t Frame_Max_Record = Sample_Arrays::Length / 4;
constexpr int32_t Frame_Max_Packed_Record = Sample_Arrays::Length / 8;

// What the trailer says about the frame's layout.
struct Frame_Layout {
  int32_t pre = 0, post = 0, n = 0;  // trigger counts and record length N = pre + post
  uint8_t mask = 0;                  // channel mask (trailer byte 32)
  bool a1 = false, a2 = false;       // analog channels present
  bool d12 = false, d34 = false;     // logic groups present
  bool packed = false;               // logic channels eight samples per point
  bool multi = false;                // four records of N at four rates
  int32_t write_pointer = 0;         // the instrument's ring write pointer
  int32_t ring_position = 0;         // fill position q of a ring record, raw index
  int32_t start = 0;                 // raw index of the first sample in the streams, 0..N-1
};
Frame_Layout Decode_Frame_Layout(const uint8_t* trailer);

// Unwrapping: the analog stream (with interleaved logic bytes) and the packed logic stream into
// time order, channel by channel. Needs a consistent frame.
void Unwrap_Frame(const Frame_Layout& f, const uint8_t* analog, const uint8_t* digital,
                  Sample_Arrays& raw);

// Scales: A1 and A2 scales from the range, divider and probe (fpga_type: the instrument's
// device type, bit 2 fixes the A1 range).
void Set_Frame_Scales(const uint8_t* trailer, const Frame_Settings& s, uint16_t fpga_type,
                      Frame_Record& info);

// How the record-fields stage lays the raw samples out as points.
struct Trace_Plan {
  int32_t points = 0;          // Acq_Frame_Points
  int32_t analog_count = 0;    // Analog_Count
  int32_t digital_count = 0;   // Digital_Count
  int32_t write_pos = 0;       // Ring_Write_Pos
  int32_t q = 0;               // ring position in points
  bool rotate = false;         // filled ring shown oldest first
  bool high_res = false;       // pairs combine into one 16-bit code
  bool peak = false;           // pairs are (minimum, maximum)
  bool packed = false;
};

// Record fields: trigger index, sample periods, peak and high-resolution modes, overdrive, the
// sweep and generator values of the frame, and the point counts and ring position of its traces.
Trace_Plan Set_Record_Fields(const Frame_Layout& f, const uint8_t* trailer,
                             const Worker_Snapshot& snap, Frame_Record& info);
// Recorder staging (between the record's counts and its traces): A1's new ring samples for
// the recorder, while it records.
void Stage_Recorder(const Frame_Layout& f, const uint8_t* trailer, bool high_res,
                    const Sample_Arrays& raw);
// Traces (the last of the record-fields stage): entries past each channel's points are no
// samples.
void Fill_Traces(const Trace_Plan& p, int32_t n, const Sample_Arrays& raw, Trace_Set& traces);

// Statistics: levels and counts per channel (calling the system calibration's hook), then the
// device type, the channel mask and the trigger fields.
void Set_Frame_Statistics(const Frame_Layout& f, const uint8_t* trailer, const Frame_Settings& s,
                          const Trace_Set& traces, Frame_Record& info);
// Sub-sample trigger position: where between two samples the trigger crossed, per channel in hundredths of a sample.
void Set_Sub_Sample_Trigger(const Frame_Layout& f, const uint8_t* trailer,
                            const Worker_Snapshot& snap, const Trace_Set& traces,
                            Frame_Record& info);
