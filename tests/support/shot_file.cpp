/*
 * Fills the global frame records and trace buffers with a ramp, then encodes them into the data
 * file and writes the settings file by hand. The globals must be filled before Kvd_Encode is
 * called.
 */
#include "support/shot_file.h"

#include <fstream>

#include "acquisition/frame_record.h"
#include "files/data_file.h"

namespace {

Frame_Record Shot_Record(Channel ch) {
  Frame_Record r;
  r.Set_Info_Dev_Type(33);  // the model the program starts with: no interface switch
  r.Set_Acq_Frame_Points(Shot_Points);
  r.Set_Analog_Count(Shot_Points);
  // One bit per channel, at the channel's enum value.
  r.Set_Data_Channel_Mask(1 << static_cast<int>(ch));
  r.Set_Sample_Period_Ps(2000000);
  return r;
}

}  // namespace

// Sample 0 is 1000, sample 120 is 5800 and the last, 499, is 20960.
int32_t Shot_Code(int i) { return 1000 + 40 * i; }

std::string Write_Shot(const std::filesystem::path& dir) {
  Acq_Frame_Info = Shot_Record(Channel::A1);
  BG_Acq_Frame_Info = Shot_Record(Channel::A2);
  for (int i = 0; i < Shot_Points; ++i) {
    // Minimum and maximum are equal, so each sample is a single value.
    Trace_Buffers.Min(Channel::A1)[i] = Trace_Buffers.Max(Channel::A1)[i] = Shot_Code(i);
    BG_Trace_Buffers.Min(Channel::A2)[i] = BG_Trace_Buffers.Max(Channel::A2)[i] = Shot_Code(i);
  }
  const std::filesystem::path kvd = dir / "shot.kvd";
  // The unnamed stream closes at the end of the statement, so the file is complete before the path
  // is returned.
  std::ofstream(kvd, std::ios::binary) << Kvd_Encode(true);
  std::ofstream(dir / "shot.kvs", std::ios::binary)
      << "[System]\r\nKorvix_KVS_FILE=1\r\n[Common]\r\nX_Pos=" << Shot_View_Position
      << "\r\n[Scope]\r\nbgD_Zero=1\r\n";
  return kvd.string();
}
