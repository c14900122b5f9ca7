#include "files/data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "display/services.h"
#include "files/file_dialogs.h"
#include "files/services.h"
#include "files/settings_store.h"
#include "platform/safe_file.h"
#include "window_state/busy.h"
#include "window_state/device_types.h"
#include "window_state/interface_hooks.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

constexpr uint16_t No_Value = 0xFFFF;  // a channel entry without a value
constexpr size_t Header_End = Kvd_Tag_Size + Frame_Record::Size;

// Entries of a block; a negative count reads and writes none.
int64_t Entries(int32_t count) { return std::max<int32_t>(count, 0); }
int32_t Channel_Count_Of(const Frame_Record& r, int ch) {
  return ch < 2 ? r.Analog_Count() : r.Digital_Count();
}
bool Has_Block(const Frame_Record& r, int ch) { return (r.Data_Channel_Mask() >> ch) & 1; }
uint64_t Entry_Bytes(const Frame_Record& r) { return r.Peak_Det_Frame() != 0 ? 4 : 2; }
uint64_t Spectrum_Doubles(const Frame_Record& r) { return static_cast<uint64_t>(Entries(r.FFT_Points() / 2)); }
bool Has_Spectrum(const Frame_Record& r, int ch) { return (ch == 0 ? r.FFT_Status_A1() : r.FFT_Status_A2()) == 1; }

// Where each spectrum lives in memory: the thread's own when it transformed the frame itself.
std::span<double> Spectrum_Memory(const Frame_Record& r, int ch) {
  if (r.Thread_FFT_Channel() != 0) return Thread_Spectrum;
  return ch == 0 ? std::span<double>(Spectrum_A1) : std::span<double>(Spectrum_A2);
}

uint64_t Blocks_Size(const Frame_Record& r) {
  uint64_t n = 0;
  for (int ch = 0; ch < Channel_Count; ++ch)
    if (Has_Block(r, ch)) n += static_cast<uint64_t>(Entries(Channel_Count_Of(r, ch))) * Entry_Bytes(r);
  return n;
}

uint64_t Analyser_Size(const Frame_Record& r) {
  return r.Analyser_Kind() != 0 ? 16 * static_cast<uint64_t>(Entries(r.Analog_Count())) : 0;
}

// ---- writing -----------------------------------------------------------------------------------

// A memory value up to 0xFF00 (as a signed number) is kept in 16 bits; anything above means
// no value.
uint16_t File_Code(int32_t v) { return v <= 0xFF00 ? static_cast<uint16_t>(v & 0xFFFF) : No_Value; }

template <typename T>
char* Put(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
  return p + sizeof v;
}

char* Put_Record(char* p, const Frame_Record& r) {
  std::memcpy(p, r.Bytes().data(), Frame_Record::Size);
  return p + Frame_Record::Size;
}

char* Put_Blocks(char* p, const Frame_Record& r, const Trace_Set& traces) {
  const bool peak = r.Peak_Det_Frame() != 0;
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (!Has_Block(r, ch)) continue;
    const auto c = static_cast<Channel>(ch);
    const int64_t n = Entries(Channel_Count_Of(r, ch));
    const int64_t held = std::min<int64_t>(n, Trace_Set::Length);
    const int32_t* mn = traces.Min(c).data();
    const int32_t* mx = traces.Max(c).data();
    for (int64_t i = 0; i < held; ++i) {
      p = Put(p, File_Code(mn[i]));
      if (peak) p = Put(p, File_Code(mx[i]));
    }
    // A count beyond the arrays (eight logic samples per analog one) has nothing more to give.
    const size_t rest = static_cast<size_t>(n - held) * (peak ? 4 : 2);
    std::memset(p, 0xFF, rest);
    p += rest;
  }
  return p;
}

char* Put_Doubles(char* p, std::span<const double> memory, uint64_t count, double missing) {
  const uint64_t held = std::min<uint64_t>(count, memory.size());
  std::memcpy(p, memory.data(), held * sizeof(double));
  p += held * sizeof(double);
  for (uint64_t i = held; i < count; ++i) p = Put(p, missing);
  return p;
}

// ---- reading -----------------------------------------------------------------------------------

template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Frame_Record Record_At(std::string_view file, size_t offset) {
  Frame_Record r;
  std::memcpy(r.Bytes().data(), file.data() + offset, Frame_Record::Size);
  return r;
}

// Lays out the channel blocks of `r` from `pos`; false when they do not fit in `size`.
bool Place_Blocks(const Frame_Record& r, uint64_t& pos, uint64_t size, size_t (&blocks)[6]) {
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (!Has_Block(r, ch)) continue;
    blocks[ch] = static_cast<size_t>(std::min(pos, size));
    pos += static_cast<uint64_t>(Entries(Channel_Count_Of(r, ch))) * Entry_Bytes(r);
  }
  return pos <= size;
}

void Read_Blocks(std::string_view file, const size_t (&blocks)[6], const Frame_Record& r,
                 Trace_Set& traces) {
  const bool peak = r.Peak_Det_Frame() != 0;
  for (int ch = 0; ch < Channel_Count; ++ch) {
    if (blocks[ch] == 0) continue;
    const auto c = static_cast<Channel>(ch);
    const int64_t held = std::min<int64_t>(Entries(Channel_Count_Of(r, ch)), Trace_Set::Length);
    int32_t* mn = traces.Min(c).data();
    int32_t* mx = traces.Max(c).data();
    const char* p = file.data() + blocks[ch];
    for (int64_t i = 0; i < held; ++i) {
      const uint16_t lo = Get<uint16_t>(p);
      p += 2;
      if (lo != No_Value) mn[i] = lo;
      if (peak) {
        const uint16_t hi = Get<uint16_t>(p);
        p += 2;
        if (hi != No_Value) mx[i] = hi;
      } else if (lo != No_Value) {
        mx[i] = lo;
      }
    }
  }
}

void Read_Doubles(const char* p, std::span<double> memory, uint64_t count) {
  std::memcpy(memory.data(), p, std::min<uint64_t>(count, memory.size()) * sizeof(double));
}

// The tag read from the file's start (up to `size` bytes), compared as a zero-terminated text.
bool Tag_Is(std::string_view bytes, size_t size, const char* tag) {
  char buf[16] = {};
  std::memcpy(buf, bytes.data(), std::min({size, bytes.size(), sizeof buf - 1}));
  return Str_Compare(buf, tag) == 0;
}

std::string Open_Caption() { return Lang_Text("Open", "Открыть"); }

std::string Load_Error_Text(const std::string& path, Kvd_Status status) {
  switch (status) {
    case Kvd_Status::Version_1:
      return path + Lang_Text("\r\nPlease use software version 1.xx to open.",
                              "\r\nДля открытия используйте программу версии 1.xx.");
    case Kvd_Status::Version_2:
      return path + Lang_Text("\r\nPlease use software version 2.xx to open.",
                              "\r\nДля открытия используйте программу версии 2.xx.");
    case Kvd_Status::Checksum:
      return path + Lang_Text("\r\nInvalid file format. (CRC error)",
                              "\r\nНеверный формат файла. (ошибка контрольной суммы)");
    case Kvd_Status::BG_Checksum:
      return path + Lang_Text("\r\nInvalid file format (b.g. part). (CRC error)",
                              "\r\nНеверный формат файла (фоновая часть). (ошибка контрольной суммы)");
    case Kvd_Status::Truncated:
      return path + Lang_Text("\r\nInvalid file format. (The file is truncated.)",
                              "\r\nНеверный формат файла. (Файл обрезан.)");
    case Kvd_Status::BG_Truncated:
      return path + Lang_Text("\r\nInvalid file format (b.g. part). (The file is truncated.)",
                              "\r\nНеверный формат файла (фоновая часть). (Файл обрезан.)");
    default:
      return path + Lang_Text("\r\nInvalid file format.", "\r\nНеверный формат файла.");
  }
}

void Request_Spectra(const Frame_Record& r) {
  FFT_Restart_Ave_A1 = 1;
  FFT_Restart_Ave_A2 = 1;
  FFT_Recalc_A1 = r.FFT_Status_A1() != 1 ? 1 : 0;
  FFT_Recalc_A2 = r.FFT_Status_A2() != 1 ? 1 : 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

int Str_Compare(const char* a, const char* b) {
  const int c = std::strcmp(a, b);  // compares as unsigned char
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string BG_Display_Name(const std::string& path) {
  const std::string name = File_Name_Of(path);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return name + "_BG";
  return name.substr(0, dot) + "_BG" + name.substr(dot);
}

// ---- the format --------------------------------------------------------------------------------

Kvd_Status Kvd_Check(std::string_view file, Kvd_Layout& layout) {
  Kvd_Layout l;
  const uint64_t size = file.size();
  if (size < Kvd_Tag_Size || !Tag_Is(file, Kvd_Tag_Size, Kvd_Tag)) {
    if (Tag_Is(file, Kvd_Tag_Size, "KVD:")) return Kvd_Status::Version_1;
    if (Tag_Is(file, Kvd_Tag_Size, "KVD_Korv:")) return Kvd_Status::Version_2;
    return Kvd_Status::Invalid_Format;
  }
  if (size < Header_End) return Kvd_Status::Truncated;
  const Frame_Record r = Record_At(file, Kvd_Tag_Size);
  if (!r.Checksum_Matches()) return Kvd_Status::Checksum;

  uint64_t pos = Header_End;
  if (!Place_Blocks(r, pos, size, l.blocks)) return Kvd_Status::Truncated;
  if (r.Analyser_Kind() != 0) {
    l.analyser = static_cast<size_t>(pos);
    pos += Analyser_Size(r);
  }
  for (int ch = 0; ch < 2; ++ch) {
    if (!Has_Spectrum(r, ch)) continue;
    (ch == 0 ? l.spectrum_a1 : l.spectrum_a2) = static_cast<size_t>(std::min(pos, size));
    pos += 8 * Spectrum_Doubles(r);
  }
  if (pos > size) return Kvd_Status::Truncated;

  // What follows is the background part only when it starts with its tag; anything else after
  // the main part is not read.
  const std::string_view rest = file.substr(static_cast<size_t>(pos));
  if (!rest.empty() && Tag_Is(rest, Kvd_BG_Tag_Size, Kvd_BG_Tag)) {
    pos += Kvd_BG_Tag_Size;
    if (pos + Frame_Record::Size > size) return Kvd_Status::BG_Truncated;
    const Frame_Record bg = Record_At(file, static_cast<size_t>(pos));
    if (!bg.Checksum_Matches()) return Kvd_Status::BG_Checksum;
    l.bg_record = static_cast<size_t>(pos);
    pos += Frame_Record::Size;
    if (!Place_Blocks(bg, pos, size, l.bg_blocks)) return Kvd_Status::BG_Truncated;
  }
  layout = l;
  return Kvd_Status::Ok;
}

void Kvd_Apply(std::string_view file, const Kvd_Layout& layout) {
  const Frame_Record r = Record_At(file, Kvd_Tag_Size);
  Acq_Frame_Info = r;
  Read_Blocks(file, layout.blocks, r, Trace_Buffers);
  const uint64_t points = static_cast<uint64_t>(Entries(r.Analog_Count()));
  if (layout.analyser != 0) {
    Read_Doubles(file.data() + layout.analyser, Analyser_Re, points);
    Read_Doubles(file.data() + layout.analyser + 8 * points, Analyser_Im, points);
  }
  if (layout.spectrum_a1 != 0)
    Read_Doubles(file.data() + layout.spectrum_a1, Spectrum_Memory(r, 0), Spectrum_Doubles(r));
  if (layout.spectrum_a2 != 0)
    Read_Doubles(file.data() + layout.spectrum_a2, Spectrum_Memory(r, 1), Spectrum_Doubles(r));
  if (layout.bg_record != 0) {
    const Frame_Record bg = Record_At(file, layout.bg_record);
    BG_Acq_Frame_Info = bg;
    Read_Blocks(file, layout.bg_blocks, bg, BG_Trace_Buffers);
  }
}

Kvd_Status Kvd_Read(std::string_view file) {
  Kvd_Layout layout;
  const Kvd_Status status = file.size() > Kvd_Max_File_Size ? Kvd_Status::Invalid_Format : Kvd_Check(file, layout);
  if (status == Kvd_Status::Ok) Kvd_Apply(file, layout);
  return status;
}

std::string Kvd_Encode(bool with_background) {
  Frame_Record& r = Acq_Frame_Info;
  Frame_Record& bg = BG_Acq_Frame_Info;
  r.Prepare_For_File();
  const bool background = with_background && bg.Acq_Frame_Points() != 0;
  if (background) bg.Set_Checksum();

  uint64_t size = Header_End + Blocks_Size(r) + Analyser_Size(r);
  for (int ch = 0; ch < 2; ++ch)
    if (Has_Spectrum(r, ch)) size += 8 * Spectrum_Doubles(r);
  if (background) size += Kvd_BG_Tag_Size + Frame_Record::Size + Blocks_Size(bg);

  std::string out(static_cast<size_t>(size), '\0');
  char* p = out.data();
  p = std::copy_n(Kvd_Tag, Kvd_Tag_Size, p);
  p = Put_Record(p, r);
  p = Put_Blocks(p, r, Trace_Buffers);
  if (r.Analyser_Kind() != 0) {
    const uint64_t points = static_cast<uint64_t>(Entries(r.Analog_Count()));
    p = Put_Doubles(p, Analyser_Re, points, No_Point);
    p = Put_Doubles(p, Analyser_Im, points, No_Point);
  }
  for (int ch = 0; ch < 2; ++ch)
    if (Has_Spectrum(r, ch)) p = Put_Doubles(p, Spectrum_Memory(r, ch), Spectrum_Doubles(r), 0.0);
  if (background) {
    p = std::copy_n(Kvd_BG_Tag, Kvd_BG_Tag_Size, p);
    p = Put_Record(p, bg);
    p = Put_Blocks(p, bg, BG_Trace_Buffers);
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

// ---- the commands ------------------------------------------------------------------------------

bool Load_Data_File(TMFrm& form, const std::string& path) {
  std::string file, reason;
  const Read_Status read = Read_Whole_File(path, file, Kvd_Max_File_Size, &reason);
  if (read == Read_Status::Absent || read == Read_Status::Failed) {
    Stop_Box(Open_Caption(), Read_Failure_Text(path, read, reason));
    return false;
  }
  Kvd_Layout layout;
  const Kvd_Status status = read == Read_Status::Too_Large ? Kvd_Status::Invalid_Format
                                                           : Kvd_Check(file, layout);
  if (status != Kvd_Status::Ok) {
    Stop_Box(Open_Caption(), Load_Error_Text(path, status));
    return false;
  }

  Frame_Record r;
  {
    // The worker writes the same record and arrays when it processes a frame.
    Worker_Pause pause(Scope_Thread);
    Kvd_Apply(file, layout);
    r = Acq_Frame_Info;
    Data_File_Name = File_Name_Of(path);
    File_View = 1;
    if (layout.bg_record != 0) {
      BG_File_Name = BG_Display_Name(path);
      BG_File_View = 1;
      form.Menu_BG_View.Set_Checked(true);
    }
  }
  Request_Spectra(r);
  Check_Dev_Type = 0;

  const auto type = static_cast<int32_t>(r.Info_Dev_Type());
  if (type != 0 && type != WIN_DT) {
    WIN_DT = type;
    Rebuild_Interface_For_Device_Type(form);
    Redraw_Request(form);
    Warning_Box(Lang_Text("Warning", "Внимание"),
                Lang_Text("Interface has been changed for ", "Интерфейс изменён для ") +
                    Device_Type_Name(form, type) + ". ");
  } else {
    Redraw_Request(form);
  }

  const std::string settings = Settings_File_Of(path);
  if (Exists(settings)) {
    Load_Settings(form, settings, false);
    Low_V_Div = form.Menu_Low_V_Div.Checked();
    Setup_Interface_After_Settings(form);
    Trig_Changed = 1;
  } else {
    Warning_Box(Lang_Text("Open Settings", "Открыть настройки"),
                Lang_Text("Settings file not found  ", "Файл настроек не найден  ") + settings);
  }
  Request_Spectra(r);
  Apply_Settings(form);
  return true;
}

bool Save_Data_File(TMFrm& form, const std::string& path, std::string& reason) {
  std::string bytes;
  bool background = false;
  {
    // Encoded while the worker rests, so that the file holds one frame whole.
    Worker_Pause pause(Scope_Thread);
    background = form.Menu_BG_View.Checked() && BG_Acq_Frame_Info.Acq_Frame_Points() != 0;
    bytes = Kvd_Encode(background);
  }
  if (!Safe_Write_File(path, bytes, &reason)) return false;
  Data_File_Name = File_Name_Of(path);
  File_View = 1;
  if (background) {
    BG_File_Name = BG_Display_Name(path);
    BG_File_View = 1;
  }
  Redraw_Request(form);
  return true;
}

bool Save_Data_File_To(TMFrm& form, const std::string& path, std::string& reason) {
  if (!Save_Data_File(form, path, reason)) return false;
  if (Try_Save_Settings(form, Settings_File_Of(path), false, &reason)) return true;
  reason = Lang_Text("The data file was saved without its settings file: ",
                     "Файл данных сохранён без файла настроек: ") + reason;
  return false;
}

std::string Settings_File_Of(const std::string& path) { return With_Extension(path, ".kvs"); }

void Menu_Save_AsClick(TMFrm& form) {
  Busy_Bracket busy;
  const std::string save = Lang_Text("Save", "Сохранить");
  ui::File_Dialog d = Export_Dialog(save, ".kvd", Lang_Text("Data File (*.kvd)|*.kvd", "Файл данных (*.kvd)|*.kvd"));
  d.overwrite_prompt = false;  // one question below covers the data file and its settings file
  if (!Run_Save_Dialog(d)) return;
  const std::string path = d.file_name;
  const std::string settings = Settings_File_Of(path);
  // The two belong together: both are replaced, or neither.
  if (!May_Replace_All(save, {path, settings})) return;
  std::string reason;
  if (!Save_Data_File(form, path, reason)) {
    Stop_Box(save, Cant_Write_Text(path, reason));
    return;
  }
  // The data file is saved: the user is told when its settings file could not be.
  const std::string caption = Lang_Text("Save Settings File", "Сохранить файл настроек");
  if (!Try_Save_Settings(form, settings, false, &reason))
    Stop_Box(caption, Cant_Write_Text(settings, reason) +
                          Lang_Text("\r\nThe data file was saved without its settings file.",
                                    "\r\nФайл данных сохранён без файла настроек."));
}

void Menu_OpenClick(TMFrm& form) {
  Busy_Bracket busy;
  ui::File_Dialog d;
  d.title = Open_Caption();
  d.initial_dir = Folder_Of(Last_Dir);
  d.default_ext = "kvd";
  d.filter = Lang_Text("Data File (*.kvd)|*.kvd|All Files (*.*)|*.*",
                       "Файл данных (*.kvd)|*.kvd|Все файлы (*.*)|*.*");
  d.overwrite_prompt = false;
  if (!ui::Ui().Open_File(d)) return;
  Last_Dir = Folder_Of(d.file_name);
  Load_Data_File(form, d.file_name);
}

void Attach_Data_File_Handlers(TMFrm& form) {
  form.Menu_Save_As.On_Click = [&form] { Menu_Save_AsClick(form); };
  form.Menu_Open.On_Click = [&form] { Menu_OpenClick(form); };
}
