// The .kvd data-file reader on any bytes, as Load_Data_File runs it.
//
// Besides what the sanitizers watch: a file the reader refuses changes neither record; and what
// an accepted file put on show, written as a data file again, reads back and writes the same
// bytes once more (writing what is on show is stable).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "acquisition/frame_record.h"
#include "files/data_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "data_file: %s\n", what);
  std::abort();
}

bool Same(const Frame_Record& a, const Frame_Record& b) {
  return std::ranges::equal(a.Bytes(), b.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No background from an earlier input: each input's run stands on its own.
  BG_Acq_Frame_Info = Frame_Record{};
  const Frame_Record live = Acq_Frame_Info;
  if (Kvd_Read({reinterpret_cast<const char*>(data), size}) != Kvd_Status::Ok) {
    Check(Same(Acq_Frame_Info, live), "a refused file changed the frame record");
    Check(Same(BG_Acq_Frame_Info, Frame_Record{}), "a refused file changed the background record");
    return 0;
  }
  const std::string first = Kvd_Encode(true);
  BG_Acq_Frame_Info = Frame_Record{};
  Check(Kvd_Read(first) == Kvd_Status::Ok, "a written data file does not read back");
  Check(Kvd_Encode(true) == first, "a written data file read back writes other bytes");
  return 0;
}
