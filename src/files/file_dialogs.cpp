#include "files/file_dialogs.h"

#include <sys/stat.h>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "files/services.h"
#include "platform/file_names.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

std::string Lang_Text(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

void Stop_Box(const std::string& caption, const std::string& text) {
  ui::Ui().Message_Box(caption, text, ui::MB_OK | ui::MB_ICONSTOP);
}

void Warning_Box(const std::string& caption, const std::string& text) {
  ui::Ui().Message_Box(caption, text, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

std::string Cant_Write_Text(const std::string& path, const std::string& reason) {
  std::string text =
      path + Lang_Text("\r\nCan't open file for writing.", "\r\nНевозможно открыть файл для записи.");
  if (!reason.empty()) text += "\r\n" + reason;
  return text;
}

std::string Replace_Question(const std::string& path) {
  return path + Lang_Text("\r\nThe file already exists. Replace existing file?",
                   "\r\nФайл уже существует. Заменить его?");
}

bool May_Replace(const std::string& caption, const std::string& path) { return May_Replace_All(caption, {path}); }

bool May_Replace_All(const std::string& caption, const std::vector<std::string>& paths) {
  std::vector<std::string> there;
  for (const std::string& path : paths) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) there.push_back(path);
  }
  if (there.empty()) return true;
  std::string question;
  if (there.size() == 1) {
    question = Replace_Question(there[0]);
  } else {
    for (const std::string& path : there) question += path + "\r\n";
    question += Lang_Text("The files already exist. Replace them?", "Файлы уже существуют. Заменить их?");
  }
  return ui::Ui().Message_Box(caption, question, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) == ui::IDYES;
}

std::string Folder_Of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string File_Name_Of(const std::string& path) { return path.substr(Folder_Of(path).size()); }

std::string With_Extension(const std::string& path, const char* ext) {
  const size_t name = Folder_Of(path).size();
  const size_t dot = path.find_last_of('.');
  return (dot == std::string::npos || dot < name ? path : path.substr(0, dot)) + ext;
}

namespace {

// What the main window shows, as a file name's stem.
std::string Mode_Stem() {
  if (!MFrm) return "scope";
  if (MFrm->Menu_AA.Checked()) return "antenna";
  if (MFrm->Menu_NA.Checked()) return "network";
  if (MFrm->Menu_FFT_A1.Checked() || MFrm->Menu_FFT_A2.Checked()) return "spectrum";
  return "scope";
}

}  // namespace

std::string Proposed_Name(const char* ext) {
  return File_View ? With_Extension(File_Name_Of(Data_File_Name), ext) : Dated_File_Name(Mode_Stem(), ext);
}

ui::File_Dialog Export_Dialog(const std::string& title, const char* ext, const std::string& filter) {
  ui::File_Dialog d;
  d.title = title;
  d.initial_dir = Folder_Of(Last_Dir);
  d.default_ext = ext + 1;
  d.filter = filter;
  d.file_name = Proposed_Name(ext);
  d.overwrite_prompt = true;
  return d;
}

bool Run_Save_Dialog(ui::File_Dialog& dialog) {
  if (!ui::Ui().Save_File(dialog)) return false;
  Last_Dir = Folder_Of(dialog.file_name);
  return true;
}

bool Run_Open_Dialog(const std::string& title, const char* ext, const std::string& filter,
                     std::string& path) {
  ui::File_Dialog d;
  d.title = title;
  d.initial_dir = Folder_Of(Last_Dir);
  d.default_ext = ext;
  d.filter = filter;
  d.overwrite_prompt = false;
  if (!ui::Ui().Open_File(d)) return false;
  Last_Dir = Folder_Of(d.file_name);
  path = d.file_name;
  return true;
}
