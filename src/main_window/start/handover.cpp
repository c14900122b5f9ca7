#include "main_window/start/handover.h"

#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

namespace {

enum class File_Kind { Awg, Settings, Data, Other };

File_Kind Kind_Of(const std::string& path) {
  std::string ext = Extension_Upper(path);
  if (ext == ".KVG") return File_Kind::Awg;
  if (ext == ".KVS") return File_Kind::Settings;
  if (ext == ".KVD") return File_Kind::Data;
  return File_Kind::Other;
}

}  // namespace

std::string Extension_Upper(const std::string& path) {
  size_t name_start = path.find_last_of('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

Hand_Over_Action Decide_Hand_Over(int arg_count, const std::string& path, bool busy) {
  if (arg_count == 0 || path.empty()) return Hand_Over_Action::Raise_Only;
  if (busy) return Hand_Over_Action::Drop;
  switch (Kind_Of(path)) {
    case File_Kind::Awg: return Hand_Over_Action::Raise_And_Open_Awg;
    case File_Kind::Settings: return Hand_Over_Action::Raise_And_Open_Settings;
    default: return Hand_Over_Action::Raise_And_Open_Data;
  }
}

Drop_Action Decide_Drop(const std::string& path, bool busy) {
  if (busy) return Drop_Action::Ignore;
  switch (Kind_Of(path)) {
    case File_Kind::Awg: return Drop_Action::Open_Awg;
    case File_Kind::Settings: return Drop_Action::Open_Settings;
    case File_Kind::Data: return Drop_Action::Open_Data;
    default: return Drop_Action::Unsupported;
  }
}

std::string Unsupported_Drop_Caption() { return Lang_Russian ? "Открытие файла" : "Open File"; }

std::string Unsupported_Drop_Text(const std::string& path) {
  return path + (Lang_Russian ? "\r\nФормат файла не поддерживается."
                              : "\r\nUnsupported file format.");
}

unsigned Unsupported_Drop_Flags() { return ui::MB_ICONSTOP | ui::MB_OK; }
