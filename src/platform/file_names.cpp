#include "platform/file_names.h"

std::string Dated_File_Name(const std::string& stem, const std::string& ext, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d_%H%M%S", &local);
  return stem + "_" + date + ext;
}

std::string Dated_File_Name(const std::string& stem, const std::string& ext) {
  return Dated_File_Name(stem, ext, std::time(nullptr));
}
