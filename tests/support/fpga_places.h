// The places the program takes its FPGA image from, pointed at a fresh folder for one test:
// KORVIX_FPGA_IMAGE unset, XDG_DATA_HOME = <folder>/data, the program in <folder>/bin/ (so the
// installed data folder is <folder>/share/korvix/). Everything is put back afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class Fpga_Places {
 public:
  Fpga_Places();
  ~Fpga_Places();
  Fpga_Places(const Fpga_Places&) = delete;
  Fpga_Places& operator=(const Fpga_Places&) = delete;

  std::filesystem::path Folder() const { return folder_; }
  // $XDG_DATA_HOME/korvix/fpga.bin and <prefix>/share/korvix/fpga.bin of this folder.
  std::string User_Path() const;
  std::string Installed_Path() const;
  // Writes `bytes` to `path`, making its folders.
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes);
  // An image of the instrument's length, unlike the built-in placeholder (a pattern of `seed`).
  static std::vector<uint8_t> Image(uint8_t seed, size_t length);

 private:
  std::filesystem::path folder_;
  std::optional<std::string> image_, xdg_, home_;
  std::string program_folder_;
};
