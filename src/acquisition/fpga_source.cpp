#include "acquisition/fpga_source.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "acquisition/fpga_image.h"
#include "platform/language.h"
#include "platform/program_info.h"
#include "platform/safe_file.h"

namespace {

constexpr const char* Image_File_Name = "fpga.bin";

// Written by the GUI thread inside the load's Synchronize, read by the supervisor: GUI only.
std::string Refusal_Note;
// Set by the worker when the placeholder failed, read and cleared by the GUI thread.
std::atomic<uint8_t> Placeholder_Not_Started{0};

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

std::string Wrong_Length_Text(const std::string& path, uint64_t length) {
  return path + Tr("\r\nWrong FPGA image length: ", "\r\nНеверная длина образа FPGA: ") +
         std::to_string(length) + Tr(" bytes instead of ", " байт вместо ") +
         std::to_string(FPGA_Image_Length) + ".";
}

// The length of a file too large to read whole.
uint64_t File_Length(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

std::string FPGA_User_Image_Path() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directories are meant to be.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvix/" + Image_File_Name;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return std::string(home) + "/.local/share/korvix/" + Image_File_Name;
}

namespace {
// The user's own place; without a home, the installed data folder.
std::string Where_Image_Belongs() {
  const std::string user = FPGA_User_Image_Path();
  return user.empty() ? Installed_Data_Folder() + Image_File_Name : user;
}
}  // namespace

namespace {
// KORVIX_FPGA_IMAGE names a file.
bool Image_Named() {
  const char* over = std::getenv("KORVIX_FPGA_IMAGE");
  return over && *over;
}
}  // namespace

std::vector<std::string> FPGA_Image_Places() {
  std::vector<std::string> places;
  if (Image_Named()) places.emplace_back(std::getenv("KORVIX_FPGA_IMAGE"));
  if (std::string user = FPGA_User_Image_Path(); !user.empty()) places.push_back(std::move(user));
  // Without the program's own folder (a library's tests) there is no installed data folder.
  if (!Program.folder.empty()) places.push_back(Installed_Data_Folder() + Image_File_Name);
  return places;
}

std::span<const uint8_t> FPGA_Image_Choice::Bytes() const {
  if (Placeholder()) return FPGA_Image_Bytes();
  return file;
}

FPGA_Image_Choice Choose_FPGA_Image() {
  FPGA_Image_Choice choice;
  const std::vector<std::string> places = FPGA_Image_Places();
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string& place = places[i];
    std::string bytes, reason;
    const Read_Status status = Read_Whole_File(place, bytes, FPGA_Image_Length, &reason);
    // The file the user named is meant, not passed over: a typo must not send the placeholder.
    const bool named = i == 0 && Image_Named();
    if (status == Read_Status::Absent && !named) continue;
    choice.path = place;
    if (status == Read_Status::Absent)
      choice.refusal = place + Tr("\r\nKORVIX_FPGA_IMAGE names a file that does not exist.",
                                  "\r\nKORVIX_FPGA_IMAGE указывает на несуществующий файл.");
    else if (status == Read_Status::Failed)
      choice.refusal = Read_Failure_Text(place, status, reason);
    else if (status == Read_Status::Too_Large)
      choice.refusal = Wrong_Length_Text(place, File_Length(place));
    else if (bytes.size() != FPGA_Image_Length)
      choice.refusal = Wrong_Length_Text(place, bytes.size());
    else
      choice.file.assign(bytes.begin(), bytes.end());
    break;
  }
  return choice;
}

FPGA_Image_Choice Take_FPGA_Image() {
  Forget_FPGA_Failure_Note();
  FPGA_Image_Choice choice = Choose_FPGA_Image();
  Refusal_Note = choice.refusal;
  return choice;
}

void Note_Placeholder_Not_Started() { Placeholder_Not_Started = 1; }

std::string FPGA_Failure_Note() {
  if (!Refusal_Note.empty()) return "\r\n" + Refusal_Note;
  if (!Placeholder_Not_Started) return "";
  const std::string path = Where_Image_Belongs();
  std::string note = Tr("\r\nThe built-in FPGA image is only a placeholder. Put the instrument's image in\r\n",
                        "\r\nВстроенный образ FPGA - только заглушка. Поместите образ прибора в\r\n") +
                     path;
  // The user's folder for it usually does not exist yet.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    note += Tr("\r\nThe folder does not exist yet. Create it:\r\nmkdir -p ",
               "\r\nЭтой папки ещё нет. Создайте её:\r\nmkdir -p ") +
            folder;
  return note;
}

void Forget_FPGA_Failure_Note() {
  Refusal_Note.clear();
  Placeholder_Not_Started = 0;
}
