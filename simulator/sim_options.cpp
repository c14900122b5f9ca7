#include "sim_options.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim_frontend.h"

namespace sim {
namespace {

// An unsigned number from the environment, or `fallback` when unset or not a number.
unsigned long Env_Number(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const unsigned long n = std::strtoul(v, &end, 0);
  return *end ? fallback : n;
}

bool Env_Has_Word(const char* name, const char* word) {
  const char* v = std::getenv(name);
  if (!v) return false;
  const std::string list = std::string(",") + v + ",";
  return list.find(std::string(",") + word + ",") != std::string::npos;
}

// A positive number from the environment, or `fallback`.
double Env_Double(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return *end || !(x > 0) ? fallback : x;
}

// A number of either sign from the environment, or `fallback`.
double Env_Signed_Double(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return *end || !std::isfinite(x) ? fallback : x;
}

// A file's bytes (none when it cannot be read).
std::vector<uint8_t> Read_File(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t end = text.find(separator, from);
    parts.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return parts;
    from = end + 1;
  }
}

// "<baud>,<data bits><N|E|O><stop bits>,<words>": the words in hex, separated by blanks, each
// optionally followed by p (parity bit sent wrong) or s (stop bit sent low). Anything that does
// not read so leaves D1 with the counter.
Uart_Line Read_Uart(const char* v) {
  Uart_Line u;
  if (!v) return u;
  const std::vector<std::string> parts = Split(v, ',');
  if (parts.size() != 3 || parts[1].size() < 3) return u;
  char* end = nullptr;
  const double baud = std::strtod(parts[0].c_str(), &end);
  const std::string& format = parts[1];
  const int bits = std::atoi(format.substr(0, format.size() - 2).c_str());
  const char parity = format[format.size() - 2];
  const int stop = format.back() - '0';
  if (*end || !(baud > 0) || bits < 2 || bits > 32 || (parity != 'N' && parity != 'E' && parity != 'O') ||
      stop < 1 || stop > 2)
    return u;
  for (const std::string& item : Split(parts[2], ' ')) {
    if (item.empty()) continue;
    Uart_Line::Word w;
    w.value = static_cast<uint32_t>(std::strtoul(item.c_str(), &end, 16));
    for (; *end; ++end) {
      if (*end == 'p') w.bad_parity = true;
      else if (*end == 's') w.low_stop = true;
      else return {};
    }
    u.words.push_back(w);
  }
  if (u.words.empty()) return {};
  u.baud = baud;
  u.data_bits = bits;
  u.parity = parity;
  u.stop_bits = stop;
  return u;
}

// The analyser's connection (anything unknown: the 50 ohm termination) and its front end.
Analyser_Response Read_Analyser(const char* v) {
  Analyser_Response a;
  a.front_end = Env_Has_Word("KORVIX_SIM_FRONTEND", "real");
  if (v) Parse_Analyser(v, a);
  return a;
}

}  // namespace

Options Read_Options(const std::string& description, const Faults& faults) {
  Options o;
  o.device_type = static_cast<uint16_t>(Env_Number("KORVIX_SIM_TYPE", description == "Vynard" ? 49 : 33));
  o.paced = Env_Number("KORVIX_SIM_PACED", 0) != 0;
  Apply_Faults(o, faults);
  o.corrupt_every = static_cast<unsigned>(Env_Number("KORVIX_SIM_CORRUPT", 0));
  o.vcc_raw = static_cast<uint16_t>(Env_Number("KORVIX_SIM_VCC_RAW", 49648));
  o.inputs.a1_freq_hz = Env_Double("KORVIX_SIM_A1_HZ", A1_Freq_Hz);
  o.inputs.uart = Read_Uart(std::getenv("KORVIX_SIM_D1_UART"));
  o.inputs.analyser = Read_Analyser(std::getenv("KORVIX_SIM_ANALYSER"));
  o.inputs.lc = Read_Lc_Setup(std::getenv("KORVIX_SIM_LC"));
  if (const char* file = std::getenv("KORVIX_SIM_ANALYSER_FILE")) o.inputs.analyser_file = file;
  o.rotate = Env_Number("KORVIX_SIM_ROTATE", 0) != 0;
  o.garble_every = static_cast<unsigned>(Env_Number("KORVIX_SIM_GARBLE", 0));
  o.inputs.analog_open = Env_Number("KORVIX_SIM_ANALOG_OPEN", 0) != 0;
  if (Env_Has_Word("KORVIX_SIM_ZERO", "model")) o.calibration = Modelled_Zero_Errors();
  if (Env_Has_Word("KORVIX_SIM_ADC", "model")) o.calibration.converters = Modelled_Adc_Errors();
  if (const char* cable = std::getenv("KORVIX_SIM_TEST_CABLE")) {
    if (cable[0] == '@') o.inputs.test_cable_file = cable + 1;
    else o.inputs.test_cable = std::string(cable) == "1";
  }
  o.calibration.ref_ppm = Env_Signed_Double("KORVIX_SIM_REF_PPM", 0);
  if (const char* flash = std::getenv("KORVIX_SIM_FLASH")) o.flash_path = flash;
  if (const char* strict = std::getenv("KORVIX_SIM_FPGA_STRICT")) {
    o.fpga_strict = true;
    o.fpga_image = Read_File(strict);
  }
  return o;
}

}  // namespace sim
