#include "files/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <filesystem>

#include "acquisition/clbr_records.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "files/file_dialogs.h"
#include "files/ini_store.h"
#include "files/services.h"
#include "files/settings_keys.h"
#include "platform/safe_file.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/interface_hooks.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Far beyond any settings file (a few kilobytes); a longer file is refused rather than read
// and searched key by key.
constexpr size_t Max_Settings_File_Size = 1u << 20;

std::string Tr(const char* english, const char* russian) {
  return Lang_Russian ? russian : english;
}

std::string Open_Caption() { return Tr("Open Settings", "Открыть настройки"); }
std::string Save_Caption() { return Tr("Save Settings", "Сохранить настройки"); }
constexpr unsigned Stop_Box = ui::MB_OK | ui::MB_ICONSTOP;

void Stop_Message(const std::string& caption, const std::string& text) {
  ui::Ui().Message_Box(caption, text, Stop_Box);
}

// The sections a save rebuilds; "System" and any foreign section keep what they hold.
constexpr const char* Rebuilt_Sections[] = {"Common", "Scope", "Trigger", "SysClbr", "Generator",
                                            "FFT", "Colors", "Advanced_Set", "Decoders", "NA_AA"};

// The instrument's state for the device-information keys, each shared value read once.
Device_Info_Snapshot Take_Device_Info() {
  Device_Info_Snapshot d;
  d.connected = Device_Connected.load() != 0;
  if (!d.connected) return d;
  d.firm_ver = FIRM_VER.load();
  d.fpga_ver = FPGA_VER.load();
  d.fpga_dt = FPGA_DT.load();
  d.fpga_dna = FPGA_DNA.load();
  d.flash_hash = FLASH_HASH.load();
  d.on_cnt = ON_CNT.load();
  d.pin = PIN.load();
  d.flash_failure = Flash_Failure.load();
  d.zero_clbr = ZERO_CLBR.load();
  d.sys_clbr = SYS_CLBR.load();
  d.vcc = Vcc.load();
  if (d.sys_clbr) {
    // The worker copies the record from every status packet: take it while the worker rests.
    Worker_Pause pause(Scope_Thread);
    d.sys_record = LAST_VALID_SYS_CLBR;
  }
  return d;
}

// The text of the old-version or invalid-format refusal of a settings file.
std::string Refusal_Text(const Ini_Store& store, const std::string& name) {
  std::string text = name + Tr("\r\nInvalid file format.", "\r\nНеверный формат файла.");
  if (store.Value_Exists("Common", Kvs_V1_Marker))
    text = name + Tr("\r\nUse software version 1.xx to open.",
                     "\r\nДля открытия используйте программу версии 1.xx.");
  if (store.Value_Exists(System_Section, Kvs_V2_Marker))
    text = name + Tr("\r\nUse software version 2.xx to open.",
                     "\r\nДля открытия используйте программу версии 2.xx.");
  return text;
}

// A settings file larger than any the program writes is not one.
std::string Settings_Read_Failure(const std::string& name, Read_Status status, const std::string& reason) {
  if (status == Read_Status::Too_Large)
    return name + Tr("\r\nInvalid file format.", "\r\nНеверный формат файла.");
  return Read_Failure_Text(name, status, reason);
}

void Read_Colors(const Ini_Store& store, bool is_ini) {
  for (const Stored_Color& sc : Stored_Colors) {
    int32_t& entry = Screen_Colors[static_cast<size_t>(sc.index)];
    const auto v = store.Try_Integer(Colors_Section, sc.key);
    if (v && *v >= 0 && *v <= Color_Value_Max) entry = *v;
    else if (is_ini) entry = sc.set;  // the program INI gives every colour: a gap is the default
  }
  Refill_Follower_Colors();
}

// The file dialogs of the two menu commands start in the last folder and propose .kvs files.
ui::File_Dialog Settings_Dialog(std::string title, std::string filter, std::string proposed) {
  ui::File_Dialog d;
  d.title = std::move(title);
  d.initial_dir = Folder_Of(Last_Dir);
  d.default_ext = "kvs";
  d.filter = std::move(filter);
  d.file_name = std::move(proposed);
  return d;
}

// A program INI that could be neither read nor set aside: reported once at start, and left
// alone by every later save of the program INI.
std::string Refused_Ini;

// Moves an unreadable program INI out of the way without touching it: to "<name>.refused", or
// "<name>.refused-2" and so on when that exists (an existing file is never replaced). Returns
// the new name, or "" when it could not be moved.
std::string Set_Aside(const std::string& path) {
  for (int n = 1; n < 100; ++n) {
    const std::string aside = path + ".refused" + (n == 1 ? "" : "-" + std::to_string(n));
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return "";
    // A file system without "no replace": look first (nothing else writes this folder's INI).
    struct stat st {};
    if (lstat(aside.c_str(), &st) == 0) continue;
    return rename(path.c_str(), aside.c_str()) == 0 ? aside : "";
  }
  return "";
}

// The program INI exists but cannot be read: the settings start from their defaults, the file
// is kept whole under another name so that they can be saved again, and the user is told once
// which file it was, why, and where it is now.
void Refuse_Ini(const std::string& path, const std::string& why) {
  const std::string aside = Set_Aside(path);
  std::string text = why;
  if (!aside.empty()) {
    text += Tr("\r\nThe file was kept as ", "\r\nФайл сохранён под именем ") + aside +
            Tr("; the program starts with its default settings and saves them anew.",
               "; программа начинает с настроек по умолчанию и сохранит их заново.");
  } else {
    Refused_Ini = path;
    text += Tr("\r\nThe file is left as it is; the settings will not be saved until it is removed.",
               "\r\nФайл оставлен как есть; настройки не будут сохраняться, пока он не удалён.");
  }
  Stop_Message(Open_Caption(), text);
}

}  // namespace

namespace {

// Reads every key of the kind's file from the store into the globals and the controls.
void Read_Store(TMFrm& form, Ini_Store& store, bool is_ini) {
  const uint8_t kind = is_ini ? In_Ini : In_Kvs;
  for (const Section_Def& section : Settings_Sections())
    for (const Key_Def& key : section.keys)
      if (key.modes.read_in & kind) Read_Key({form, store, section.name, key, is_ini});
  Read_Colors(store, is_ini);
}

// Writes every key of the kind's file into the store, over the sections a save rebuilds.
void Write_Store(TMFrm& form, Ini_Store& store, bool is_ini) {
  for (const char* section : Rebuilt_Sections) store.Erase_Section(section);
  const Device_Info_Snapshot device = is_ini ? Take_Device_Info() : Device_Info_Snapshot{};
  const uint8_t kind = is_ini ? In_Ini : In_Kvs;
  for (const Section_Def& section : Settings_Sections())
    for (const Key_Def& key : section.keys) {
      if (!(key.modes.written_in & kind)) continue;
      if (key.modes.while_connected && !device.connected) continue;
      if (key.modes.answered && Lang_Unanswered) continue;
      Write_Key({form, store, section.name, key, is_ini, &device});
    }
  if (is_ini)
    for (const Stored_Color& sc : Stored_Colors)
      store.Write_Integer(Colors_Section, sc.key, Screen_Colors[static_cast<size_t>(sc.index)]);
}

// What follows the reading of a settings file: the whole system brought onto it.
void Adopt_Settings_File(TMFrm& form) {
  Low_V_Div = form.Menu_Low_V_Div.Checked();
  Setup_Interface_After_Settings(form);
  Trig_Changed = 1;
  FFT_Restart_Ave_A1 = 1;
  FFT_Restart_Ave_A2 = 1;
  FFT_Recalc_A1 = 1;
  FFT_Recalc_A2 = 1;
  Apply_Settings(form);
}

// The settings as a settings file holds them when the main window was built, before the
// program INI was read: the defaults.
std::string Default_Settings;

}  // namespace

bool Load_Settings(TMFrm& form, const std::string& file_name, bool is_ini) {
  Ini_Store store;
  std::string text, reason;
  const Read_Status status = Read_Whole_File(file_name, text, Max_Settings_File_Size, &reason);
  if (status == Read_Status::Ok) {
    store.Parse(text);
  } else if (!is_ini) {
    Stop_Message(Open_Caption(), Settings_Read_Failure(file_name, status, reason));
    return false;
  } else if (status != Read_Status::Absent) {
    // An unreadable program INI counts as none: the defaults stay and the language is asked.
    Refuse_Ini(file_name, Settings_Read_Failure(file_name, status, reason));
  }

  bool recognised = true;
  if (is_ini) {
    recognised = store.Value_Exists(System_Section, Ini_Marker);
  } else if (!store.Value_Exists(System_Section, Kvs_Marker)) {
    Stop_Message(Open_Caption(), Refusal_Text(store, file_name));
    return false;
  }
  Read_Store(form, store, is_ini);
  return recognised;
}

void Keep_Default_Settings(TMFrm& form) {
  // Every main window starts from the same defaults: the first one's serve for all.
  if (!Default_Settings.empty()) return;
  Ini_Store store;
  Write_Store(form, store, false);
  Default_Settings = store.Text();
}

void Load_Default_Settings(TMFrm& form) {
  Ini_Store store;
  store.Parse(Default_Settings);
  Read_Store(form, store, false);
  Adopt_Settings_File(form);
}

bool Try_Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini,
                       std::string* reason) {
  Ini_Store store;
  if (is_ini) {
    // The program INI keeps what this save does not write: "System" and foreign sections.
    std::string text, why;
    const Read_Status status = Read_Whole_File(file_name, text, Max_Settings_File_Size, &why);
    if (status == Read_Status::Ok) {
      store.Parse(text);
    } else if (status != Read_Status::Absent) {
      // Never replace a file that could not be read: what it holds would be lost.
      if (reason)
        *reason = Tr("Can't read file: ", "Невозможно прочитать файл: ") +
                  (status == Read_Status::Too_Large ? Tr("file too large", "слишком большой файл") : why) + ".";
      return false;
    }
  }
  Write_Store(form, store, is_ini);

  std::string why;
  if (Safe_Write_File(file_name, store.Text(), &why)) return true;
  if (reason) *reason = Tr("Can't write file: ", "Невозможно записать файл: ") + why + ".";
  return false;
}

void Save_Settings(TMFrm& form, const std::string& file_name, bool is_ini) {
  // The user was told at start that this program INI stays as it is.
  if (is_ini && !Refused_Ini.empty() && file_name == Refused_Ini) return;
  std::string reason;
  if (!Try_Save_Settings(form, file_name, is_ini, &reason))
    Stop_Message(Save_Caption(), file_name + "\r\n" + reason);
}

void Load_Settings_File(TMFrm& form, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe must not block
  if (fd < 0) {
    const int err = errno;
    const bool absent = err == ENOENT || err == ENOTDIR;
    Stop_Message(Open_Caption(), Read_Failure_Text(path, absent ? Read_Status::Absent : Read_Status::Failed,
                                                   File_Error_Text(err)));
    return;
  }
  close(fd);
  Load_Settings(form, path, false);
  Adopt_Settings_File(form);
}

void Menu_Save_Settings_AsClick(TMFrm& form) {
  Busy_Bracket busy;
  ui::File_Dialog d =
      Settings_Dialog(Save_Caption(), Tr("Settings File (*.kvs)|*.kvs", "Файл настроек (*.kvs)|*.kvs"),
                      Proposed_Name(".kvs"));
  d.overwrite_prompt = true;
  if (!ui::Ui().Save_File(d)) return;
  Last_Dir = Folder_Of(d.file_name);
  // The file is replaced only once the new text is safely written.
  std::string reason;
  if (!Try_Save_Settings(form, d.file_name, false, &reason))
    Stop_Message(Save_Caption(), d.file_name +
                                     Tr("\r\nCan't open file for writing.",
                                        "\r\nНевозможно открыть файл для записи.") +
                                     "\r\n" + reason);
}

void Menu_Open_SettingsClick(TMFrm& form) {
  Busy_Bracket busy;
  ui::File_Dialog d = Settings_Dialog(Open_Caption(),
                                      Tr("Settings File (*.kvs)|*.kvs|All Files (*.*)|*.*",
                                         "Файл настроек (*.kvs)|*.kvs|Все файлы (*.*)|*.*"),
                                      "");
  d.overwrite_prompt = false;
  if (!ui::Ui().Open_File(d)) return;
  Last_Dir = Folder_Of(d.file_name);
  Load_Settings_File(form, d.file_name);
}

void Attach_Settings_File_Handlers(TMFrm& form) {
  form.Menu_Save_Settings_As.On_Click = [&form] { Menu_Save_Settings_AsClick(form); };
  form.Menu_Open_Settings.On_Click = [&form] { Menu_Open_SettingsClick(form); };
}
