#include "support/fpga_places.h"

#include <cstdlib>
#include <fstream>

#include "platform/program_info.h"

namespace {

std::optional<std::string> Get(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void Put_Back(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

Fpga_Places::Fpga_Places()
    : image_(Get("KORVIX_FPGA_IMAGE")), xdg_(Get("XDG_DATA_HOME")), home_(Get("HOME")),
      program_folder_(Program.folder) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/korvix_fpga_XXXXXX";
  if (mkdtemp(templ.data())) folder_ = templ;
  unsetenv("KORVIX_FPGA_IMAGE");
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  Program.folder = (folder_ / "bin").string() + "/";
}

Fpga_Places::~Fpga_Places() {
  Put_Back("KORVIX_FPGA_IMAGE", image_);
  Put_Back("XDG_DATA_HOME", xdg_);
  Put_Back("HOME", home_);
  Program.folder = program_folder_;
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string Fpga_Places::User_Path() const { return (folder_ / "data/korvix/fpga.bin").string(); }
std::string Fpga_Places::Installed_Path() const { return (folder_ / "share/korvix/fpga.bin").string(); }

void Fpga_Places::Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Fpga_Places::Image(uint8_t seed, size_t length) {
  std::vector<uint8_t> image(length);
  uint32_t x = 0x9E3779B9u ^ seed;
  for (uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return image;
}
