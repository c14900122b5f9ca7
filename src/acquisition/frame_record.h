// The record of one frame and the arrays that frame processing fills for the painters and the
// file writers: the frame record (also the header of a data file, so its layout is fixed), the
// raw per-channel samples, the display traces, the analyser sweep and the thread's spectrum, each
// with the background twin where one exists.
//
// The worker writes the live set while processing a frame; the GUI reads it inside the worker's
// Synchronize, and pauses the worker before touching it at any other time.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

static_assert(std::endian::native == std::endian::little,
              "the frame record and the data files are little-endian");

// The six channels, in the order every array and mask uses (channel numbers 1..6).
enum class Channel : int { A1 = 0, A2, D1, D2, D3, D4 };
constexpr int Channel_Count = 6;
constexpr size_t Channel_Index(Channel ch) {
  assert(static_cast<unsigned>(ch) < Channel_Count);
  return static_cast<size_t>(ch);
}

constexpr int32_t No_Sample = 0x7FFFFFFF;  // no sample, in every trace and sample array
constexpr double No_Point = 1e30;          // no point, in the analyser sweep arrays

// 156 little-endian 32-bit words; doubles and 64-bit integers lie on 4-byte boundaries, so every
// field goes through memcpy. The last word is the wrapping sum of the 155 before it.
class Frame_Record {
 public:
  static constexpr size_t Size = 624;
  static constexpr int Words = 156;
  static constexpr int Summed_Words = 155;            // words 0..154 make the checksum
  static constexpr int Reserved_First_Word = 113;     // words 113..152: kept zero in files
  static constexpr int Reserved_Last_Word = 152;
  static constexpr int Rate_Count = 4;                // the multi-rate fields, rates 1..4

#define KORVIX_FIELD(Type, Name, Offset)                  \
  static constexpr size_t Name##_Offset = Offset;         \
  Type Name() const { return Get<Type>(Offset); }         \
  void Set_##Name(Type v) { Put<Type>(Offset, v); }

  // Indexed fields: Name(i) for i = First .. First + Count - 1. An index outside that range
  // reads 0 and writes nothing.
#define KORVIX_FIELD_ARRAY(Type, Name, Offset, Count, First)           \
  static constexpr size_t Name##_Offset = Offset;                      \
  Type Name(int i) const {                                             \
    return Valid(i, Count, First) ? Get<Type>(At<Type>(Offset, i - First)) : Type{}; \
  }                                                                    \
  void Set_##Name(int i, Type v) {                                     \
    if (Valid(i, Count, First)) Put<Type>(At<Type>(Offset, i - First), v); \
  }

  KORVIX_FIELD(uint32_t, Info_Dev_Type, 0x000)        // device type code of the frame
  KORVIX_FIELD(int64_t, Sample_Period_Ps, 0x004)      // analog sample period
  KORVIX_FIELD(int64_t, Digital_Period_Ps, 0x00C)     // digital sample period
  KORVIX_FIELD(int32_t, A1_Scale, 0x014)              // uV per division, integer part
  KORVIX_FIELD(int32_t, A1_Zero_Level, 0x018)         // A1_Zero when processed, in codes
  KORVIX_FIELD(int32_t, A2_Scale, 0x01C)
  KORVIX_FIELD(int32_t, A2_Zero_Level, 0x020)
  KORVIX_FIELD(int32_t, Acq_Frame_Points, 0x024)      // points of the record; 0 = nothing to show
  KORVIX_FIELD(int32_t, Trig_Index, 0x028)            // point index of the trigger
  KORVIX_FIELD(int32_t, Analog_Count, 0x02C)          // valid A1/A2 points (sweep: points done)
  KORVIX_FIELD(int32_t, Digital_Count, 0x030)         // valid D1..D4 points
  KORVIX_FIELD(int32_t, Ring_Write_Pos, 0x034)        // write position of a ring record
  KORVIX_FIELD(int32_t, Ring_Record, 0x038)           // 1 = ring (roll) record
  KORVIX_FIELD(int32_t, Peak_Det_Frame, 0x03C)        // 1 = peak-detector frame
  KORVIX_FIELD(int32_t, HR_Factor, 0x040)             // high-resolution factor, 1 = off
  KORVIX_FIELD(int32_t, Recon_State, 0x044)           // 0 not multi-rate, 1 failed, 2 done
  KORVIX_FIELD(int32_t, Analyser_Kind, 0x048)         // 0 oscillogram, 1 network, 2 antenna
  KORVIX_FIELD(int32_t, Analyser_Wide_RBW, 0x04C)
  KORVIX_FIELD(int32_t, A1_Overdriven, 0x050)
  KORVIX_FIELD(int32_t, A2_Overdriven, 0x054)
  KORVIX_FIELD(int32_t, Trig_Level_Used, 0x058)       // analog trigger level, else 32768
  KORVIX_FIELD(int32_t, Trig_Source_Used, 0x05C)      // 1..6 = A1..D4; 0 = not triggered
  KORVIX_FIELD(int32_t, Data_Channel_Mask, 0x078)     // bit n = channel n holds data
  KORVIX_FIELD(int64_t, Sweep_Span_mHz, 0x07C)
  KORVIX_FIELD(int64_t, Sweep_Start_mHz, 0x084)
  KORVIX_FIELD(int32_t, Acq_Frame_Gen_Ampl, 0x08C)    // generator amplitude, mV
  KORVIX_FIELD(uint32_t, Info_Gen_Phase, 0x090)       // 16-bit generator phase, 65536 = a turn
  KORVIX_FIELD(uint32_t, Freq_Meter_Flags, 0x094)
  KORVIX_FIELD(uint32_t, Freq_Meter_Count, 0x098)
  KORVIX_FIELD(uint32_t, Freq_Meter_Ticks, 0x09C)
  KORVIX_FIELD(double, A1_Code_Sum, 0x0A0)            // sum of (min + max) / 2 over A1 points
  KORVIX_FIELD(double, A2_Code_Sum, 0x0A8)
  KORVIX_FIELD(double, A1_Code_Sum_Sq, 0x0B0)         // sum of (min^2 + max^2) / 2
  KORVIX_FIELD(double, A2_Code_Sum_Sq, 0x0B8)
  KORVIX_FIELD(int32_t, A1_Spread, 0x0C0)             // max - min; -1 = not measurable
  KORVIX_FIELD(int32_t, A2_Spread, 0x0C4)
  KORVIX_FIELD(uint32_t, Trig_Event_Count, 0x0C8)     // trigger event duration, device counts
  KORVIX_FIELD(int32_t, Trig_Event_Kind, 0x0CC)       // 1 pulse, 2 period, 3 runt, 4 slew
  KORVIX_FIELD(int32_t, TV_Channel, 0x0D0)
  KORVIX_FIELD(int32_t, TV_Standard, 0x0D4)
  KORVIX_FIELD(uint32_t, TV_Line, 0x0D8)
  KORVIX_FIELD(int32_t, FFT_Status_A1, 0x0DC)         // 1 = valid spectrum
  KORVIX_FIELD(int32_t, FFT_Status_A2, 0x0E0)
  KORVIX_FIELD(int32_t, Thread_FFT_Channel, 0x0E4)    // 1/2: Thread_Spectrum holds A1/A2
  KORVIX_FIELD(int32_t, FFT_Points, 0x0E8)            // transform length of the shown spectrum
  KORVIX_FIELD(int32_t, FFT_Avg_Count_A1, 0x0EC)
  KORVIX_FIELD(int32_t, FFT_Avg_Count_A2, 0x0F0)
  KORVIX_FIELD(uint8_t, FFT_Peak_Valid_A1, 0x0F4)     // a byte in the word's low byte
  KORVIX_FIELD(uint8_t, FFT_Peak_Valid_A2, 0x0F8)
  KORVIX_FIELD(double, FFT_Peak_dB_A1, 0x0FC)
  KORVIX_FIELD(double, FFT_Peak_dB_A2, 0x104)
  KORVIX_FIELD(double, FFT_Peak_Freq_A1, 0x10C)       // Hz
  KORVIX_FIELD(double, FFT_Peak_Freq_A2, 0x114)
  KORVIX_FIELD_ARRAY(double, Rate_Freq, 0x11C, Rate_Count, 1)  // Rate_Freq_1..Rate_Freq_4, Hz
  KORVIX_FIELD(double, Recon_Freq_Hz, 0x13C)
  KORVIX_FIELD(int32_t, Recon_Period, 0x144)          // in 100 ps phase bins
  KORVIX_FIELD(double, Recon_Fill_Pct, 0x148)
  KORVIX_FIELD(int32_t, Recon_Smooth, 0x150)
  KORVIX_FIELD_ARRAY(int32_t, Rate_Sync_Periods, 0x154, Rate_Count, 1)
  KORVIX_FIELD_ARRAY(int32_t, Rate_Sync_Samples, 0x164, Rate_Count, 1)
  KORVIX_FIELD_ARRAY(int32_t, Rate_Valid, 0x174, Rate_Count, 1)
  KORVIX_FIELD(int32_t, Recon_Matches, 0x184)
  KORVIX_FIELD_ARRAY(int32_t, Rate_Fold, 0x188, Rate_Count, 1)
  KORVIX_FIELD(int32_t, Recon_Min_Hits, 0x198)
  KORVIX_FIELD(int32_t, Recon_Max_Hits, 0x19C)
  KORVIX_FIELD(int32_t, Info_Ext_F_Mult, 0x1A0)
  KORVIX_FIELD(int32_t, Info_NA_Rx_Shift_En, 0x1A4)
  KORVIX_FIELD(int32_t, Info_NA_Rx_Shift_F, 0x1A8)
  KORVIX_FIELD(int32_t, Info_NA_Fix_Rx_F, 0x1AC)
  KORVIX_FIELD(int32_t, Info_NA_Async_Fs_En, 0x1B0)
  KORVIX_FIELD(int32_t, Info_Async_Fs_NF, 0x1B4)
  KORVIX_FIELD(int32_t, FFT_Window_Used, 0x1B8)
  KORVIX_FIELD(int32_t, A1_Scale_Micro, 0x1BC)        // millionths of a uV to add to A1_Scale
  KORVIX_FIELD(int32_t, A2_Scale_Micro, 0x1C0)
  KORVIX_FIELD(uint32_t, Info_Soft_Ver, 0x264)
  KORVIX_FIELD(uint32_t, Acq_Frame_Serial, 0x268)     // counts processed frames
  KORVIX_FIELD(uint32_t, Info_Checksum, 0x26C)

#undef KORVIX_FIELD
#undef KORVIX_FIELD_ARRAY

  // Sub-sample trigger shift of one channel's first sample, in hundredths of a sample.
  static constexpr size_t Chan_Shift_Offset = 0x060;
  int32_t Chan_Shift(Channel ch) const { return Get<int32_t>(Chan_Shift_Offset + 4 * Channel_Index(ch)); }
  void Set_Chan_Shift(Channel ch, int32_t v) { Put<int32_t>(Chan_Shift_Offset + 4 * Channel_Index(ch), v); }

  // The whole record, as a file holds it.
  std::span<uint8_t, Size> Bytes() { return bytes_; }
  std::span<const uint8_t, Size> Bytes() const { return bytes_; }
  // Word i (0..155); an index outside reads 0 and writes nothing.
  uint32_t Word(int i) const;
  void Set_Word(int i, uint32_t v);

  void Clear() { bytes_.fill(0); }
  // The wrapping 32-bit sum of words 0..154.
  uint32_t Sum_Of_Words() const;
  bool Checksum_Matches() const { return Info_Checksum() == Sum_Of_Words(); }
  // Stores the sum in the checksum word (the reserved words are left as they are).
  void Set_Checksum() { Set_Info_Checksum(Sum_Of_Words()); }
  // What a data file receives: reserved words zeroed, then the checksum.
  void Prepare_For_File();

 private:
  static constexpr bool Valid(int i, int count, int first) { return i >= first && i < first + count; }
  template <typename T>
  static constexpr size_t At(size_t offset, int k) { return offset + sizeof(T) * static_cast<size_t>(k); }
  template <typename T>
  T Get(size_t offset) const {
    // A flag byte lives in the low byte of its word; every other field fills its words.
    T v;
    std::memcpy(&v, bytes_.data() + offset, sizeof v);
    return v;
  }
  template <typename T>
  void Put(size_t offset, T v) {
    if constexpr (sizeof(T) == 1) {
      const uint32_t word = v;  // a flag byte takes its whole word
      std::memcpy(bytes_.data() + offset, &word, sizeof word);
    } else {
      std::memcpy(bytes_.data() + offset, &v, sizeof v);
    }
  }

  std::array<uint8_t, Size> bytes_{};
};
static_assert(sizeof(Frame_Record) == Frame_Record::Size);

// Display traces: per channel a minimum and a maximum array of sample codes. Without the peak
// detector the maximum is a copy of the minimum; entries past the valid count are No_Sample.
class Trace_Set {
 public:
  static constexpr int Length = 40000;
  static constexpr int Array_Count = 2 * Channel_Count;  // A1 min, A1 max, A2 min, ... D4 max
  using Trace = std::span<int32_t, Length>;
  using Const_Trace = std::span<const int32_t, Length>;

  Trace Min(Channel ch) { return Array(2 * static_cast<int>(Channel_Index(ch))); }
  Trace Max(Channel ch) { return Array(2 * static_cast<int>(Channel_Index(ch)) + 1); }
  Const_Trace Min(Channel ch) const { return Array(2 * static_cast<int>(Channel_Index(ch))); }
  Const_Trace Max(Channel ch) const { return Array(2 * static_cast<int>(Channel_Index(ch)) + 1); }
  // Array k (0..11) in the order above, as the data file stores them.
  Trace Array(int k) { return Trace(codes_.data() + Start(k), Length); }
  Const_Trace Array(int k) const { return Const_Trace(codes_.data() + Start(k), Length); }

  void Clear() { codes_.fill(No_Sample); }

 private:
  static size_t Start(int k) {
    assert(k >= 0 && k < Array_Count);
    return static_cast<size_t>(k) * Length;
  }
  std::array<int32_t, static_cast<size_t>(Array_Count) * Length> codes_{};
};

// The current frame's samples per channel, in time order; a multi-rate frame holds four records.
class Sample_Arrays {
 public:
  static constexpr int Length = 160000;
  using Samples = std::span<int32_t, Length>;
  Samples operator[](Channel ch) { return Samples(samples_.data() + Channel_Index(ch) * Length, Length); }
  std::span<const int32_t, Length> operator[](Channel ch) const {
    return std::span<const int32_t, Length>(samples_.data() + Channel_Index(ch) * Length, Length);
  }

 private:
  std::array<int32_t, static_cast<size_t>(Channel_Count) * Length> samples_{};
};

constexpr int Analyser_Points = 10000;
using Analyser_Array = std::array<double, Analyser_Points>;

// A multi-rate frame holds four records of N samples; its transforms are M = 2^floor(log2 N)
// long and the thread's spectrum has 5M bins. Sized for the longest such record.
constexpr int Multi_Rate_Records = 4;
constexpr int Max_Multi_Rate_Transform =
    static_cast<int>(std::bit_floor(static_cast<unsigned>(Sample_Arrays::Length / Multi_Rate_Records)));
constexpr int Thread_Spectrum_Bins = 5 * Max_Multi_Rate_Transform;

extern Frame_Record Acq_Frame_Info, BG_Acq_Frame_Info;
extern Sample_Arrays Raw_Samples;
extern Trace_Set Trace_Buffers, BG_Trace_Buffers;
extern Analyser_Array Analyser_Re, Analyser_Im, BG_Analyser_Re, BG_Analyser_Im;
extern std::array<double, Thread_Spectrum_Bins> Thread_Spectrum;

// The live (background) data on show come from the file named by Data_File_Name (BG_File_Name).
// The worker clears File_View when it shows a new frame.
extern std::atomic<uint8_t> File_View, BG_File_View;

// Restart the spectrum averaging of A1 / A2; recompute the A1 / A2 spectrum of the data on show.
extern std::atomic<uint8_t> FFT_Restart_Ave_A1, FFT_Restart_Ave_A2, FFT_Recalc_A1, FFT_Recalc_A2;

// What a requested clear does, on the GUI thread while the worker waits. The live set: record
// zeroed, traces No_Sample, sweep No_Point, File_View cleared, both spectra restarted and
// recomputed. The background set likewise, with BG_File_View and bgD_Zero cleared.
void Clear_Live_Set();
void Clear_BG_Set();
