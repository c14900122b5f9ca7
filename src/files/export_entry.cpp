#include "files/export_entry.h"

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "files/export_origin.h"
#include "files/export_signals.h"
#include "files/exports.h"
#include "files/file_dialogs.h"
#include "files/sigrok_session.h"
#include "files/sweep_rows.h"
#include "files/touchstone.h"
#include "files/vcd_export.h"
#include "platform/numbers.h"
#include "platform/safe_file.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// What a format gives, read with the worker paused: false and a reason when it could not.
using Encoder = bool (*)(TMFrm& form, const std::string& path, std::string& out, std::string& why);

struct Format {
  const char* name;
  const char* ext;  // with its dot
  const char* title_en;
  const char* title_ru;
  const char* filter_en;
  const char* filter_ru;
  bool (*has_data)(TMFrm& form);  // with the worker paused
  Encoder encode;
  ctl::Menu_Item TMFrm::*item;
};

int Sweep_Kind() {
  const Frame_Record& r = Acq_Frame_Info;
  return r.Analog_Count() != 0 ? r.Analyser_Kind() : 0;
}

Export_Signals Signals_On_Show(TMFrm& form) {
  if (Acq_Frame_Info.Analog_Count() == 0) return {};
  return Shown_Signals(Acq_Frame_Info, Text_Channel_Mask(form));
}

bool Always(TMFrm&) { return true; }
bool Has_Table(TMFrm& form) { return Acq_Frame_Info.Analog_Count() != 0 && Text_Channel_Mask(form) != 0; }
bool Has_Sweep(TMFrm&) { return Sweep_Kind() == 1 || Sweep_Kind() == 2; }
bool Has_Antenna_Sweep(TMFrm&) { return Sweep_Kind() == 2; }
bool Has_Signals(TMFrm& form) { return !Signals_On_Show(form).Empty(); }

bool Image(TMFrm& form, const std::string& path, std::string& out, std::string& why) {
  if (Is_Bmp_Name(path)) {
    out = Encode_Bmp(form.Back_Buffer);
    return true;
  }
  if (Encode_Png(form.Back_Buffer, out)) return true;
  why = Lang_Text("The image could not be encoded.", "Не удалось закодировать изображение.");
  return false;
}

bool Table(TMFrm& form, const std::string&, std::string& out, std::string&) {
  out = Text_Table(form, Text_Channel_Mask(form));
  return true;
}

bool Sweep_Csv(TMFrm&, const std::string&, std::string& out, std::string&) {
  out = Sweep_Kind() == 2 ? Antenna_Csv() : Network_Csv();
  return true;
}

// A rate in hertz as a plain decimal number: "2.5", "0.2".
std::string Rate_Text(double hz) {
  std::string text = Format_Fixed(hz, 6);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && (text.back() == '.' || text.back() == ',')) text.pop_back();
  return text;
}

// The session's sample rate is a whole number of hertz; a slow record's may not be, and a
// rounded one would put every sample at a wrong time.
std::string Rate_Refusal(const Export_Signals& s) {
  const std::string rate = Rate_Text(Grid_Rate_Hz(s));
  return Lang_Text("The sample rate of this record is ", "Частота выборки этой записи ") + rate +
         Lang_Text(" Hz, and a sigrok session holds only a whole number of hertz. VCD and Text "
                   "exports hold this rate exactly.",
                   " Гц, а сеанс sigrok хранит только целое число герц. Экспорт в VCD и в текст "
                   "сохраняет эту частоту точно.");
}

bool Session(TMFrm& form, const std::string&, std::string& out, std::string& why) {
  const Export_Signals s = Signals_On_Show(form);
  if (!Sigrok_Holds_Rate(s)) {
    why = Rate_Refusal(s);
    return false;
  }
  if (Encode_Sigrok_Session(Acq_Frame_Info, Trace_Buffers, s, out, why)) return true;
  why = Lang_Text("The session file could not be built: ", "Не удалось собрать файл сеанса: ") + why;
  return false;
}

bool Dump(TMFrm& form, const std::string&, std::string& out, std::string&) {
  out = Encode_Vcd(Acq_Frame_Info, Trace_Buffers, Signals_On_Show(form), Origin_Now(form));
  return true;
}

// The calibration the antenna analyser's sweeps are corrected with, for the file's comment.
std::string Antenna_Calibration() {
  if (!AA_Use_Clbr || Aa_Clbr_Header.Word[0] == 0) return "none";
  return "open/short/load, " + (AA_Clbr_File.empty() ? std::string("not saved to a file") : File_Name_Of(AA_Clbr_File));
}

bool S_Parameters(TMFrm& form, const std::string&, std::string& out, std::string&) {
  out = Encode_Touchstone(Sweep_Rows(Acq_Frame_Info), AA_R0, Origin_Now(form), Antenna_Calibration());
  return true;
}

const Format Formats[] = {
    {"sr", ".sr", "Save Session (sigrok)", "Сохранить сеанс (sigrok)", "sigrok Session (*.sr)|*.sr",
     "Сеанс sigrok (*.sr)|*.sr", Has_Signals, Session, &TMFrm::Menu_Sigrok},
    {"vcd", ".vcd", "Save VCD", "Сохранить VCD", "VCD File (*.vcd)|*.vcd", "Файл VCD (*.vcd)|*.vcd", Has_Signals,
     Dump, &TMFrm::Menu_VCD},
    {"s1p", ".s1p", "Save Touchstone", "Сохранить Touchstone", "Touchstone File (*.s1p)|*.s1p",
     "Файл Touchstone (*.s1p)|*.s1p", Has_Antenna_Sweep, S_Parameters, &TMFrm::Menu_Touchstone},
    {"csv", ".csv", "Save CSV", "Сохранить CSV", "CSV File (*.csv)|*.csv", "Файл CSV (*.csv)|*.csv", Has_Sweep,
     Sweep_Csv, &TMFrm::Menu_CSV},
    {"txt", ".txt", "Save Text", "Сохранить текст", "Text File (*.txt)|*.txt", "Текстовый файл (*.txt)|*.txt",
     Has_Table, Table, &TMFrm::Menu_Text},
    {"png", ".png", "Save Image", "Сохранить изображение", "PNG File (*.png)|*.png", "Файл PNG (*.png)|*.png", Always,
     Image, &TMFrm::Menu_Image},
};

// By name in any letter case ("sr", "SR").
const Format* Find_Format(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const Format& f : Formats)
    if (lower == f.name) return &f;
  return nullptr;
}

std::string No_Data_Text() { return Lang_Text("No data for writing.", "Нет данных для записи."); }

void Export_Command(TMFrm& form, const Format& f) {
  Busy_Bracket busy;
  const std::string title = Lang_Text(f.title_en, f.title_ru);
  bool has_data = false;
  {
    Worker_Pause pause(Scope_Thread);
    has_data = f.has_data(form);
  }
  if (!has_data) {
    Stop_Box(title, No_Data_Text());
    return;
  }
  ui::File_Dialog d = Export_Dialog(title, f.ext, Lang_Text(f.filter_en, f.filter_ru));
  if (!Run_Save_Dialog(d)) return;
  const Export_Result result = Export_To_File(form, f.name, d.file_name);
  if (result.status != Export_Status::Ok) Stop_Box(title, result.message);
}

}  // namespace

std::string Export_Format_Names() {
  std::string names;
  for (const Format& f : Formats) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

std::string Export_Format_Named(const std::string& format) {
  const Format* f = Find_Format(format);
  return f ? f->name : "";
}

Export_Result Export_To_File(TMFrm& form, const std::string& format, const std::string& path) {
  const Format* f = Find_Format(format);
  if (!f)
    return {Export_Status::Unknown_Format,
            Lang_Text("Unknown export format: ", "Неизвестный формат экспорта: ") + format +
                Lang_Text(" (formats: ", " (форматы: ") + Export_Format_Names() + ")"};
  std::string bytes, why;
  bool has_data = false, encoded = false;
  {
    // One frame whole: the worker must not replace it while it is read.
    Worker_Pause pause(Scope_Thread);
    has_data = f->has_data(form);
    if (has_data) encoded = f->encode(form, path, bytes, why);
  }
  if (!has_data) return {Export_Status::No_Data, No_Data_Text()};
  if (!encoded) return {Export_Status::Cannot_Encode, path + "\r\n" + why};
  std::string reason;
  if (!Safe_Write_File(path, bytes, &reason)) return {Export_Status::Cannot_Write, Cant_Write_Text(path, reason)};
  return {};
}

void Attach_Export_Handlers(TMFrm& form) {
  for (const Format& f : Formats) (form.*f.item).On_Click = [&form, &f] { Export_Command(form, f); };
}
