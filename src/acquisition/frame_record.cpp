/*
 * Holds the live and background frame data and the record's checked word access, on which its
 * checksum is built. Clearing either set goes through one shared helper, then resets that set's
 * own flags.
 */
#include "acquisition/frame_record.h"

#include "window_state/settings_globals.h"

Frame_Record Acq_Frame_Info, BG_Acq_Frame_Info;
Sample_Arrays Raw_Samples;
Trace_Set Trace_Buffers, BG_Trace_Buffers;
Analyser_Array Analyser_Re, Analyser_Im, BG_Analyser_Re, BG_Analyser_Im;
std::array<double, Thread_Spectrum_Bins> Thread_Spectrum;
std::atomic<uint8_t> File_View{0}, BG_File_View{0};
std::atomic<uint8_t> FFT_Restart_Ave_A1{0}, FFT_Restart_Ave_A2{0}, FFT_Recalc_A1{0},
    FFT_Recalc_A2{0};

uint32_t Frame_Record::Word(int i) const {
  if (i < 0 || i >= Words) return 0;
  // Word 155 starts at byte 620, the last four of 624.
  return Get<uint32_t>(4 * static_cast<size_t>(i));
}

void Frame_Record::Set_Word(int i, uint32_t v) {
  if (i >= 0 && i < Words) Put<uint32_t>(4 * static_cast<size_t>(i), v);
}

uint32_t Frame_Record::Sum_Of_Words() const {
  uint32_t sum = 0;
  // Stops before the checksum word, so storing the sum doesn't change it.
  for (int i = 0; i < Summed_Words; ++i) sum += Word(i);  // unsigned: wraps by definition
  return sum;
}

void Frame_Record::Prepare_For_File() {
  // These words are summed too, so they must be zeroed before the checksum is taken.
  for (int i = Reserved_First_Word; i <= Reserved_Last_Word; ++i) Set_Word(i, 0);
  Set_Checksum();
}

namespace {

void Clear_Set(Frame_Record& record, Trace_Set& traces, Analyser_Array& re, Analyser_Array& im) {
  // A zeroed record has 0 points, meaning nothing to show.
  record.Clear();
  traces.Clear();
  re.fill(No_Point);
  im.fill(No_Point);
}

}  // namespace

void Clear_Live_Set() {
  Clear_Set(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im);
  File_View = 0;
  FFT_Restart_Ave_A1 = 1;
  FFT_Restart_Ave_A2 = 1;
  FFT_Recalc_A1 = 1;
  FFT_Recalc_A2 = 1;
}

void Clear_BG_Set() {
  // Raises no spectrum flags, so the live averages carry on.
  Clear_Set(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im);
  BG_File_View = 0;
  bgD_Zero = 0;
}
