// Fuzz entry point: the readers of the analyser calibration files (.kvo, three arrays; .kvc,
// one array) take any bytes. Whatever they accept must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "calibration/analyser_clbr_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const int arrays : {Kvo_Arrays, Kvc_Arrays}) {
    Clbr_File_Contents c;
    if (Parse_Clbr_File(bytes, arrays, c) != Clbr_File_Fault::None) continue;
    std::vector<std::span<const Complex>> spans(c.arrays.begin(), c.arrays.end());
    if (Clbr_File_Bytes(c.header, spans) != bytes) std::abort();
  }
  return 0;
}
