/*
 * Pins the binary layout of a frame record, then checks its checksum, the order of the trace
 * arrays in memory and the clearing of the live and background sets. One table of fields drives
 * the two layout tests: the first writes each field alone into a new record and compares all its
 * bytes, the second counts how many fields claim each word. The clearing test works on global
 * buffers and flags, so it gives them known non-empty values before it calls either clear
 * function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/frame_record.h"
#include "window_state/settings_globals.h"

namespace {

// A value of each field type whose bytes are distinctive (and signed types negative).
template <typename T> T Pattern();
template <> int32_t Pattern<int32_t>() { return static_cast<int32_t>(0x81828384u); }
template <> uint32_t Pattern<uint32_t>() { return 0x8A8B8C8Du; }
template <> int64_t Pattern<int64_t>() { return static_cast<int64_t>(0x9192939495969798ull); }
// Thirteen hex digits fill the 52-bit mantissa, so the value is exact and compares equal after a
// round trip. Its encoding, 0xC6323456789ABCDE, has eight different bytes, so a swapped or shifted
// byte shows.
template <> double Pattern<double>() { return -0x1.23456789abcdep+100; }
template <> uint8_t Pattern<uint8_t>() { return 0xA5; }

// The little-endian bytes a field must leave in the record; a flag byte takes its whole word.
template <typename T>
std::vector<uint8_t> Encoded(T v) {
  // The flag pattern 0xA5 becomes A5 00 00 00, so a flag setter must also leave the three upper
  // bytes zero.
  const size_t n = sizeof(T) == 1 ? 4 : sizeof(T);
  std::vector<uint8_t> bytes(n, 0);
  // Copies in the host's byte order, so the expected bytes are little-endian only on a
  // little-endian host.
  std::memcpy(bytes.data(), &v, sizeof v);
  return bytes;
}

struct Field {
  std::string name;
  // In bytes from the start of the record, a multiple of 4.
  size_t offset;
  std::vector<uint8_t> bytes;                    // what writing the pattern leaves there
  // Type-erased, so setters that take different value types fit in one table.
  std::function<void(Frame_Record&)> write;      // writes the pattern through the setter
  std::function<bool(const Frame_Record&)> reads_back;
};

// Relies on the naming rule that field Name is read by Name() and written by Set_Name(); the same
// token also becomes the label in failure messages.
#define SCALAR(Type, Name, Offset)                                                       \
  Field{#Name, Offset, Encoded(Pattern<Type>()),                                        \
        [](Frame_Record& r) { r.Set_##Name(Pattern<Type>()); },                         \
        [](const Frame_Record& r) { return r.Name() == Pattern<Type>(); }}

// Rates 1..4 of an indexed field, 4 bytes or 8 bytes apart.
#define PER_RATE(Type, Name, Offset)                                                     \
  for (int k = 1; k <= 4; ++k)                                                           \
    f.push_back(Field{#Name "_" + std::to_string(k), Offset + sizeof(Type) * (k - 1),    \
                      Encoded(Pattern<Type>()),                                          \
                      [k](Frame_Record& r) { r.Set_##Name(k, Pattern<Type>()); },        \
                      [k](const Frame_Record& r) { return r.Name(k) == Pattern<Type>(); }})

// Every field of the record at the offset that data files fix.
std::vector<Field> All_Fields() {
  // Eight-byte fields are aligned to 4 bytes only, as Sample_Period_Ps at 0x004 shows. The gaps at
  // 0x060, 0x11C, 0x154 and 0x188 are filled by the indexed fields appended below; 0x1C4 to 0x263
  // stays unlisted as the reserved words. The order of entries does not matter to the tests.
  std::vector<Field> f = {
      SCALAR(uint32_t, Info_Dev_Type, 0x000),      SCALAR(int64_t, Sample_Period_Ps, 0x004),
      SCALAR(int64_t, Digital_Period_Ps, 0x00C),   SCALAR(int32_t, A1_Scale, 0x014),
      SCALAR(int32_t, A1_Zero_Level, 0x018),       SCALAR(int32_t, A2_Scale, 0x01C),
      SCALAR(int32_t, A2_Zero_Level, 0x020),       SCALAR(int32_t, Acq_Frame_Points, 0x024),
      SCALAR(int32_t, Trig_Index, 0x028),          SCALAR(int32_t, Analog_Count, 0x02C),
      SCALAR(int32_t, Digital_Count, 0x030),       SCALAR(int32_t, Ring_Write_Pos, 0x034),
      SCALAR(int32_t, Ring_Record, 0x038),         SCALAR(int32_t, Peak_Det_Frame, 0x03C),
      SCALAR(int32_t, HR_Factor, 0x040),           SCALAR(int32_t, Recon_State, 0x044),
      SCALAR(int32_t, Analyser_Kind, 0x048),       SCALAR(int32_t, Analyser_Wide_RBW, 0x04C),
      SCALAR(int32_t, A1_Overdriven, 0x050),       SCALAR(int32_t, A2_Overdriven, 0x054),
      SCALAR(int32_t, Trig_Level_Used, 0x058),     SCALAR(int32_t, Trig_Source_Used, 0x05C),
      SCALAR(int32_t, Data_Channel_Mask, 0x078),   SCALAR(int64_t, Sweep_Span_mHz, 0x07C),
      SCALAR(int64_t, Sweep_Start_mHz, 0x084),     SCALAR(int32_t, Acq_Frame_Gen_Ampl, 0x08C),
      SCALAR(uint32_t, Info_Gen_Phase, 0x090),     SCALAR(uint32_t, Freq_Meter_Flags, 0x094),
      SCALAR(uint32_t, Freq_Meter_Count, 0x098),   SCALAR(uint32_t, Freq_Meter_Ticks, 0x09C),
      SCALAR(double, A1_Code_Sum, 0x0A0),          SCALAR(double, A2_Code_Sum, 0x0A8),
      SCALAR(double, A1_Code_Sum_Sq, 0x0B0),       SCALAR(double, A2_Code_Sum_Sq, 0x0B8),
      SCALAR(int32_t, A1_Spread, 0x0C0),           SCALAR(int32_t, A2_Spread, 0x0C4),
      SCALAR(uint32_t, Trig_Event_Count, 0x0C8),   SCALAR(int32_t, Trig_Event_Kind, 0x0CC),
      SCALAR(int32_t, TV_Channel, 0x0D0),          SCALAR(int32_t, TV_Standard, 0x0D4),
      SCALAR(uint32_t, TV_Line, 0x0D8),            SCALAR(int32_t, FFT_Status_A1, 0x0DC),
      SCALAR(int32_t, FFT_Status_A2, 0x0E0),       SCALAR(int32_t, Thread_FFT_Channel, 0x0E4),
      SCALAR(int32_t, FFT_Points, 0x0E8),          SCALAR(int32_t, FFT_Avg_Count_A1, 0x0EC),
      SCALAR(int32_t, FFT_Avg_Count_A2, 0x0F0),    SCALAR(uint8_t, FFT_Peak_Valid_A1, 0x0F4),
      SCALAR(uint8_t, FFT_Peak_Valid_A2, 0x0F8),   SCALAR(double, FFT_Peak_dB_A1, 0x0FC),
      SCALAR(double, FFT_Peak_dB_A2, 0x104),       SCALAR(double, FFT_Peak_Freq_A1, 0x10C),
      SCALAR(double, FFT_Peak_Freq_A2, 0x114),     SCALAR(double, Recon_Freq_Hz, 0x13C),
      SCALAR(int32_t, Recon_Period, 0x144),        SCALAR(double, Recon_Fill_Pct, 0x148),
      SCALAR(int32_t, Recon_Smooth, 0x150),        SCALAR(int32_t, Recon_Matches, 0x184),
      SCALAR(int32_t, Recon_Min_Hits, 0x198),      SCALAR(int32_t, Recon_Max_Hits, 0x19C),
      SCALAR(int32_t, Info_Ext_F_Mult, 0x1A0),     SCALAR(int32_t, Info_NA_Rx_Shift_En, 0x1A4),
      SCALAR(int32_t, Info_NA_Rx_Shift_F, 0x1A8),  SCALAR(int32_t, Info_NA_Fix_Rx_F, 0x1AC),
      SCALAR(int32_t, Info_NA_Async_Fs_En, 0x1B0), SCALAR(int32_t, Info_Async_Fs_NF, 0x1B4),
      SCALAR(int32_t, FFT_Window_Used, 0x1B8),     SCALAR(int32_t, A1_Scale_Micro, 0x1BC),
      SCALAR(int32_t, A2_Scale_Micro, 0x1C0),      SCALAR(uint32_t, Info_Soft_Ver, 0x264),
      SCALAR(uint32_t, Acq_Frame_Serial, 0x268),   SCALAR(uint32_t, Info_Checksum, 0x26C),
  };
  // Four doubles take 0x11C to 0x13B, ending right where Recon_Freq_Hz starts.
  PER_RATE(double, Rate_Freq, 0x11C);
  PER_RATE(int32_t, Rate_Sync_Periods, 0x154);
  PER_RATE(int32_t, Rate_Sync_Samples, 0x164);
  PER_RATE(int32_t, Rate_Valid, 0x174);
  // Rate 4 sits at 0x188 + 4 * 3 = 0x194, just before Recon_Min_Hits at 0x198.
  PER_RATE(int32_t, Rate_Fold, 0x188);
  // Indexed by the Channel value, so it needs an entry for each channel, in enum order.
  const char* channel_names[] = {"A1", "A2", "D1", "D2", "D3", "D4"};
  for (int c = 0; c < Channel_Count; ++c) {
    const Channel ch = static_cast<Channel>(c);
    // The size_t cast keeps the offset from being a narrowing conversion inside the braces. The
    // last channel, c = 5, lands at 0x074, just below Data_Channel_Mask.
    f.push_back(Field{std::string("Chan_Shift_") + channel_names[c], 0x060 + 4 * size_t(c),
                      Encoded(Pattern<int32_t>()),
                      [ch](Frame_Record& r) { r.Set_Chan_Shift(ch, Pattern<int32_t>()); },
                      [ch](const Frame_Record& r) { return r.Chan_Shift(ch) == Pattern<int32_t>(); }});
  }
  return f;
}

TEST(FrameRecord, EveryFieldSitsAtItsOffsetAndRoundTrips) {
  for (const Field& field : All_Fields()) {
    // A new record for each field, so a byte that is not zero outside the field can only come from
    // this setter.
    Frame_Record r;
    field.write(r);
    EXPECT_TRUE(field.reads_back(r)) << field.name;
    const auto bytes = r.Bytes();
    for (size_t i = 0; i < Frame_Record::Size; ++i) {
      const bool inside = i >= field.offset && i < field.offset + field.bytes.size();
      const uint8_t want = inside ? field.bytes[i - field.offset] : 0;
      // The round trip alone would pass if getter and setter shared a wrong offset; the bytes
      // catch that. A1_Scale, for example, must leave 84 83 82 81 at bytes 20 to 23 and zeros
      // elsewhere.
      ASSERT_EQ(bytes[i], want) << field.name << " byte " << i;
    }
  }
}

TEST(FrameRecord, FieldsCoverEveryWordButTheReservedOnesOnce) {
  std::vector<int> owners(Frame_Record::Words, 0);
  for (const Field& field : All_Fields()) {
    ASSERT_EQ(field.offset % 4, 0u) << field.name;
    // An eight-byte field claims two words: Sample_Period_Ps at 0x004 counts for words 1 and 2. An
    // overlap gives a count of 2, a forgotten field 0.
    for (size_t w = field.offset / 4; w < (field.offset + field.bytes.size()) / 4; ++w) ++owners[w];
  }
  for (int w = 0; w < Frame_Record::Words; ++w) {
    // Bytes 0x1C4 to 0x263, between A2_Scale_Micro and Info_Soft_Ver.
    const bool reserved = w >= 113 && w <= 152;
    EXPECT_EQ(owners[w], reserved ? 0 : 1) << "word " << w;
  }
}

TEST(FrameRecord, IndexesOutsideTheirRangeReadZeroAndWriteNothing) {
  Frame_Record r;
  // Rates count from 1 to 4, so 0 and 5 are the nearest indexes outside; -1 and Words are the same
  // for words.
  r.Set_Rate_Freq(0, 1.0);
  r.Set_Rate_Fold(5, 1);
  r.Set_Word(-1, 1);
  r.Set_Word(Frame_Record::Words, 1);
  EXPECT_TRUE(std::all_of(r.Bytes().begin(), r.Bytes().end(), [](uint8_t b) { return b == 0; }));
  // Bytes() must give access to the record's own storage, not a copy, for this write to reach
  // Word(0).
  r.Bytes()[0] = 7;
  EXPECT_EQ(r.Word(0), 7u);
  EXPECT_EQ(r.Word(Frame_Record::Words), 0u);
  EXPECT_EQ(r.Rate_Valid(0), 0);
}

TEST(FrameRecord, FlagByteReadsTheLowByteOfItsWord) {
  Frame_Record r;
  r.Set_Word(61, 0xFFFFFF01u);  // a file may carry anything above the flag byte
  EXPECT_EQ(r.FFT_Peak_Valid_A1(), 1);
  // Setting the flag rewrites the whole word, so the stale upper bytes go too.
  r.Set_FFT_Peak_Valid_A1(0);
  EXPECT_EQ(r.Word(61), 0u);
}

TEST(FrameRecord, ChecksumIsTheWrappingSumAndTheFileFormZeroesReservedWords) {
  Frame_Record r;
  // The odd multiplier makes each word nonzero and different from the others, so a skipped or
  // zeroed word changes the sum.
  for (int i = 0; i < Frame_Record::Words; ++i) r.Set_Word(i, 0x9E3779B9u * uint32_t(i + 1));
  // Summed in 64 bits; the cast to uint32_t below keeps the low 32 bits, which equals a sum that
  // wraps at each step.
  uint64_t all = 0, kept = 0;
  for (int i = 0; i < Frame_Record::Summed_Words; ++i) {
    all += r.Word(i);
    if (i < 113 || i > 152) kept += r.Word(i);
  }
  EXPECT_EQ(r.Sum_Of_Words(), static_cast<uint32_t>(all));
  // The checksum word still holds its fill value, not the sum.
  EXPECT_FALSE(r.Checksum_Matches());

  r.Set_Checksum();  // leaves the reserved words
  EXPECT_EQ(r.Info_Checksum(), static_cast<uint32_t>(all));
  EXPECT_NE(r.Word(120), 0u);

  // The neighbours on both sides of the reserved range catch a clearing loop that runs one word
  // too far.
  const uint32_t word_112 = r.Word(112), word_153 = r.Word(153);
  r.Prepare_For_File();
  for (int i = 113; i <= 152; ++i) EXPECT_EQ(r.Word(i), 0u) << i;
  EXPECT_EQ(r.Word(112), word_112);
  EXPECT_EQ(r.Word(153), word_153);
  // The sum must be taken after the reserved words are zeroed; the other order would store the old
  // total.
  EXPECT_EQ(r.Info_Checksum(), static_cast<uint32_t>(kept));
  EXPECT_TRUE(r.Checksum_Matches());

  Frame_Record copy;  // a record read back from its bytes checks the same
  std::copy(r.Bytes().begin(), r.Bytes().end(), copy.Bytes().begin());
  EXPECT_TRUE(copy.Checksum_Matches());
  // Byte 300 is the low byte of word 75, outside the reserved range. Flipping this bit moves the
  // sum by 16 up or down, which cannot wrap back to the same value.
  copy.Bytes()[300] ^= 0x10;
  EXPECT_FALSE(copy.Checksum_Matches());
}

TEST(TraceSet, ArraysFollowTheFileOrderAndDoNotOverlap) {
  Trace_Set& t = BG_Trace_Buffers;
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    // Compares addresses only: array k starts k * Length elements after array 0, so the arrays
    // form one block without gaps.
    EXPECT_EQ(t.Array(k).data(), t.Array(0).data() + size_t(k) * Trace_Set::Length) << k;
  }
  EXPECT_EQ(t.Min(Channel::A1).data(), t.Array(0).data());
  EXPECT_EQ(t.Max(Channel::A1).data(), t.Array(1).data());
  // Each channel has its minimum array, then its maximum: D4 is channel 5, so 2 * 5 = 10 and 11.
  EXPECT_EQ(t.Min(Channel::D4).data(), t.Array(10).data());
  EXPECT_EQ(t.Max(Channel::D4).data(), t.Array(11).data());
  EXPECT_EQ(Raw_Samples[Channel::A2].data(), Raw_Samples[Channel::A1].data() + Sample_Arrays::Length);
}

TEST(ThreadSpectrum, HoldsTheLongestMultiRateSpectrum) {
  // Four records share the raw arrays; a record of N samples gives M = 2^floor(log2 N) and 5M bins.
  const int n = Sample_Arrays::Length / Multi_Rate_Records;
  // Finds the largest power of two not above n. With n = 10000 it stops at 8192, since 16384 is
  // too large, and 5 * m would be 40960 bins.
  int m = 1;
  while (2 * m <= n) m *= 2;
  EXPECT_GE(Thread_Spectrum.size(), size_t(5 * m));
}

// The fill values must differ from 0, No_Sample and No_Point, or an element that a clear function
// misses would still look cleared.
void Fill_Set(Frame_Record& record, Trace_Set& traces, Analyser_Array& re, Analyser_Array& im) {
  for (int i = 0; i < Frame_Record::Words; ++i) record.Set_Word(i, 0x5A5A5A5Au);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) std::fill(traces.Array(k).begin(), traces.Array(k).end(), 42);
  re.fill(0.5);
  im.fill(-0.5);
}

// Empty means something different for each part: zero bytes in the record, No_Sample in the traces
// and No_Point in both analyser arrays.
bool Shows_Nothing(const Frame_Record& record, const Trace_Set& traces, const Analyser_Array& re,
                   const Analyser_Array& im) {
  const auto zero = [](uint8_t b) { return b == 0; };
  bool empty = record.Acq_Frame_Points() == 0 &&
               std::all_of(record.Bytes().begin(), record.Bytes().end(), zero);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    const auto a = traces.Array(k);
    empty = empty && std::all_of(a.begin(), a.end(), [](int32_t c) { return c == No_Sample; });
  }
  // An exact comparison, which could not hold if No_Point were a NaN.
  const auto no_point = [](double v) { return v == No_Point; };
  return empty && std::all_of(re.begin(), re.end(), no_point) && std::all_of(im.begin(), im.end(), no_point);
}

TEST(ClearSets, ClearedSetReadsAsNothingToShowAndLeavesTheOtherSet) {
  Fill_Set(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im);
  Fill_Set(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im);
  File_View = 1;
  BG_File_View = 1;
  bgD_Zero = 1;
  // Lowered first, so the 1 seen later must come from Clear_Live_Set.
  for (auto* flag : {&FFT_Restart_Ave_A1, &FFT_Restart_Ave_A2, &FFT_Recalc_A1, &FFT_Recalc_A2}) *flag = 0;

  Clear_Live_Set();
  EXPECT_TRUE(Shows_Nothing(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im));
  EXPECT_EQ(File_View, 0);
  for (auto* flag : {&FFT_Restart_Ave_A1, &FFT_Restart_Ave_A2, &FFT_Recalc_A1, &FFT_Recalc_A2}) {
    EXPECT_EQ(*flag, 1);
    *flag = 0;
  }
  // Word 9 is Acq_Frame_Points (0x024 / 4). One word and one late trace element stand in for the
  // whole background set.
  EXPECT_EQ(BG_Acq_Frame_Info.Word(9), 0x5A5A5A5Au);
  EXPECT_EQ(BG_Trace_Buffers.Max(Channel::D4)[39999], 42);
  EXPECT_EQ(BG_File_View, 1);
  EXPECT_EQ(bgD_Zero, 1);

  Clear_BG_Set();
  EXPECT_TRUE(Shows_Nothing(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im));
  EXPECT_EQ(BG_File_View, 0);
  EXPECT_EQ(bgD_Zero, 0);
  // Lowered again in the loop above, so these show that clearing the background set requests no
  // FFT restart or recalculation.
  for (auto* flag : {&FFT_Restart_Ave_A1, &FFT_Restart_Ave_A2, &FFT_Recalc_A1, &FFT_Recalc_A2})
    EXPECT_EQ(*flag, 0);
}

}  // namespace
