#include "support/kvd_files.h"

#include <algorithm>

void Kvd_Builder::Record(Frame_Record r) {
  r.Set_Checksum();
  bytes.append(reinterpret_cast<const char*>(r.Bytes().data()), Frame_Record::Size);
}

Frame_Record Record_With(int32_t type, int32_t analog, int32_t digital, int32_t mask, int32_t peak) {
  Frame_Record r;
  r.Set_Info_Dev_Type(static_cast<uint32_t>(type));
  r.Set_Acq_Frame_Points(std::max(analog, 1));
  r.Set_Analog_Count(analog);
  r.Set_Digital_Count(digital);
  r.Set_Data_Channel_Mask(mask);
  r.Set_Peak_Det_Frame(peak);
  r.Set_Sample_Period_Ps(5000);
  return r;
}

std::vector<Bad_Data_File> Bad_Data_Files() {
  Kvd_Builder good;
  good.Text("KVD_Korvix:");
  good.Zero();
  good.Record(Record_With(35, 4, 4, 0x01, 0));
  for (int i = 0; i < 4; ++i) good.U16(static_cast<uint16_t>(i));
  const std::string main_part = good.bytes;
  good.Text("KVD_Korvix_BG:");
  good.Zero();
  good.Record(Record_With(35, 2, 2, 0x01, 0));
  good.U16(9);
  good.U16(9);

  std::string bad_sum = good.bytes;
  bad_sum[12 + 44] ^= 1;  // Analog_Count without its checksum
  std::string bad_bg_sum = good.bytes;
  bad_bg_sum[main_part.size() + 15 + 4] ^= 1;
  Kvd_Builder hostile;
  hostile.Text("KVD_Korvix:");
  hostile.Zero();
  hostile.Record(Record_With(35, 0x7FFFFFFF, 4, 0x01, 0));
  hostile.U16(1);

  return {
      {"empty", "", "\r\nInvalid file format."},
      {"foreign", "\x89PNG\r\n\x1a\n0000000000", "\r\nInvalid file format."},
      {"version 1", std::string("KVD:\0zzzzzzzzzzzzz", 18), "\r\nPlease use software version 1.xx to open."},
      {"version 2", std::string("KVD_Korv:\0zzzzzzzzz", 19), "\r\nPlease use software version 2.xx to open."},
      {"tag only", main_part.substr(0, 12), "\r\nInvalid file format. (The file is truncated.)"},
      {"header cut short", main_part.substr(0, 400), "\r\nInvalid file format. (The file is truncated.)"},
      {"checksum", bad_sum, "\r\nInvalid file format. (CRC error)"},
      {"block cut short", main_part.substr(0, main_part.size() - 1), "(The file is truncated.)"},
      {"count beyond the file", hostile.bytes, "(The file is truncated.)"},
      {"background checksum", bad_bg_sum, "\r\nInvalid file format (b.g. part). (CRC error)"},
      {"background tag only", main_part + std::string("KVD_Korvix_BG:"), "(b.g. part). (The file is truncated.)"},
      {"background cut short", good.bytes.substr(0, good.bytes.size() - 1), "(b.g. part). (The file is truncated.)"},
  };
}
