#include "sim_calibration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "acquisition/register_image.h"

namespace sim {
namespace {

// The ideal zero relation of a range: the slope of the default zero record's pair for the
// range (45000 codes over the DAC step between its two points), through code 32768 at the DAC
// code the default record gives for 32768. So the program's default conversion puts an ideal
// instrument's zero at 32768 exactly; elsewhere the two lines differ by less than a DAC step.
struct Range_Line {
  double dac_at_32768, codes_per_step;
};

Range_Line Line_Of(int range) {
  switch (range) {
    case 9: return {33884, 45000.0 / 22500};
    case 3: case 7: case 15: return {27107, 45000.0 / 18000};
    default: return {13554, 45000.0 / 9000};
  }
}

constexpr int Gen_Off_Wave = 45;  // constant / constant: the generator is silent

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

bool Write_All(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

Calibration_Model Modelled_Zero_Errors() {
  Calibration_Model m;
  m.offset_codes = {2600, -2000};
  m.slope_factor = {1.03, 0.98};
  m.supply_codes_per_raw = {0.5, -0.3};
  m.sag_raw_per_mV = 0.2;
  m.dither = true;
  return m;
}

uint16_t Supply_Raw(const Register_Space& r, const Calibration_Model& m, uint16_t unloaded) {
  const bool running = (Reg_Read(r.data(), Reg_Gen_Wave) & 0x3F) != Gen_Off_Wave;
  const double mv = static_cast<double>(Reg_Read(r.data(), Reg_Gen_Ampl_mV));
  if (!running || mv <= 0 || m.sag_raw_per_mV <= 0) return unloaded;
  const double v = unloaded - m.sag_raw_per_mV * mv;
  return static_cast<uint16_t>(v < 0 ? 0 : v + 0.5);
}

double Zero_Code(const Register_Space& r, const Calibration_Model& m, int ch, uint16_t unloaded) {
  const bool a1 = ch == 0;
  const Range_Line line = Line_Of(static_cast<int>(Reg_Read(r.data(), a1 ? Reg_A1_Range : Reg_A2_Range)));
  const double dac = static_cast<double>(Reg_Read(r.data(), a1 ? Reg_A1_Offset_DAC : Reg_A2_Offset_DAC));
  const double corr = static_cast<double>(Reg_Read_Signed(r.data(), a1 ? Reg_A1_Supply_Corr : Reg_A2_Supply_Corr));
  const double drop = static_cast<double>(unloaded) - Supply_Raw(r, m, unloaded);
  // The instrument moves its offset DAC against the supply's drop by the correction it was sent.
  const double effective_dac = dac + corr * drop / 256;
  return 32768 + m.offset_codes[ch] +
         line.codes_per_step * m.slope_factor[ch] * (effective_dac - line.dac_at_32768) -
         m.supply_codes_per_raw[ch] * drop;
}

double Offset_Trim_Codes(const Register_Space& r, int ch, int core) {
  const auto trim = static_cast<int8_t>(r[(ch == 0 ? 0x52 : 0x56) + core]);
  return trim * Offset_Trim_Step;
}

double Dither_Codes(uint32_t frame, int ch, int64_t sample) {
  const uint64_t h = Mix(uint64_t{frame} << 40 ^ static_cast<uint64_t>(ch) << 39 ^ static_cast<uint64_t>(sample));
  return (static_cast<double>(h >> 11) * 0x1p-53 - 0.5) * 256;
}

double Reference_Error_Ppm(const Register_Space& r, const Calibration_Model& m) {
  const double code = static_cast<double>(Reg_Read(r.data(), Reg_Freq_Adj_Code));
  return m.ref_ppm + (code - 32768) * 3 / 8192;
}

bool Load_Calibration_Memory(const std::string& path, std::array<uint8_t, 64>& zero,
                             std::array<uint8_t, 64>& sys) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[129];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n != 128) return false;
  std::memcpy(zero.data(), buf, 64);
  std::memcpy(sys.data(), buf + 64, 64);
  return true;
}

bool Save_Calibration_Memory(const std::string& path, const std::array<uint8_t, 64>& zero,
                             const std::array<uint8_t, 64>& sys) {
  if (path.empty()) return false;
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  const bool ok = Write_All(fd, zero.data(), zero.size()) && Write_All(fd, sys.data(), sys.size()) &&
                  ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
