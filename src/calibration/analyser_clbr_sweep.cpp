#include "calibration/analyser_clbr_sweep.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/analyser_clbr_file.h"
#include "platform/driver_lock.h"
#include "platform/format_value.h"
#include "platform/safe_file.h"
#include "window_state/settings_globals.h"

namespace {

// Integers from doubles as the sweep words want them: "rounded" adds 0.5 and truncates.
int64_t Rounded(double v) { return static_cast<int64_t>(v + 0.5); }

// Sampling-rate factor of the network analyser's asynchronous mode.
double Async_Factor() {
  if (!NA_Async_Fs_En) return 1.0;
  if (!Debug_Mode) return 31.0 / 29.0;
  switch (Async_Fs_NF) {
    case 1: return 36.0 / 35.0;
    case 2: return 31.0 / 29.0;
    case 3: return 32.0 / 29.0;
    default: return 1.0;
  }
}

}  // namespace

Clbr_Sweep Analyser_Clbr_Sweep() {
  Clbr_Sweep s;
  uint32_t fstart = 10000, fstop = 100000000;
  if (Gen_200MHz && Debug_Mode) {
    fstart *= 2;
    fstop *= 2;
  }
  const auto mult = static_cast<uint32_t>(Ext_F_Mult);
  s.fstart = static_cast<int32_t>(fstart * mult);
  s.fstop = fstop * mult;
  return s;
}

void Analyser_Clbr_Setup_Sweep(const Clbr_Sweep& sweep, bool receiver_words) {
  Register_Image& r = Device_Register_Image;
  Record_Length = 2 * std::clamp(sweep.points, 1, Clbr_Points_Max);
  Time_Per_Div = 1000000000;
  const auto timebase = static_cast<int64_t>(20.0 * static_cast<double>(Time_Per_Div) / (Record_Length * 5.0));
  r.Set(Reg_Timebase, timebase);
  r.Set(Reg_Pretrig_Count, 0);
  r.Set(Reg_Post_Trig_Count, Record_Length);
  r.Set(Reg_Timebase_Log2, std::min<int64_t>(24, static_cast<int64_t>(std::log2(static_cast<double>(timebase)))));

  Gen_Freq = static_cast<int64_t>(sweep.fstart * 1000.0);
  Gen_Sweep_Span = static_cast<int64_t>(sweep.fstop * 1000.0);
  const double mult = std::max(1, Ext_F_Mult);
  const double post = Record_Length;
  r.Set(Reg_DDS_Start, Rounded(static_cast<double>(Gen_Freq) * 0.001 * Phase_Per_Hz / mult));
  r.Set(Reg_DDS_Step, Rounded(static_cast<double>(Gen_Sweep_Span) * 2.0 * 0.001 * Phase_Per_Hz / post / mult));

  if (receiver_words && (NA_Async_Fs_En || NA_Rx_Shift_En)) {
    const double k = Async_Factor();
    double f = static_cast<double>(Gen_Freq) * 0.001 * Phase_Per_Hz;
    const bool fixed = NA_Rx_Shift_En && NA_Fix_Rx_F && Debug_Mode;
    if (NA_Rx_Shift_En) f = fixed ? NA_Rx_Shift_F * Phase_Per_Hz : NA_Rx_Shift_F * Phase_Per_Hz + f;
    r.Set(Reg_Rx_DDS_Start, Rounded(f * k));
    const double step = static_cast<double>(Gen_Sweep_Span) * 0.001 * Phase_Per_Hz / post;
    r.Set(Reg_Rx_DDS_Step, fixed ? 0 : Rounded(step * k * 2.0));
  }

  r.Set(Reg_Gen_Ampl_mV, Gen_Ampl_mVpp);
  r.Set(Reg_Gen_Mode, 1);  // sweep
  r.Set(Reg_Pulse_Period, 0);
  r.Set(Reg_Pulse_Width, 0);
  r.Set(Reg_AWG_Step, 0x0FFFFFFF);
  r.Set(Reg_AWG_Select, 2048);
  r.Set(Reg_Aux_Out_Sel, 7);
  r.Set_Bit(Reg_Acq_Mode, 3, false);
  r.Set_Bit(Reg_Run_Control, 2, true);
}

void Analyser_Clbr_Run(bool single) {
  Acq_Run = 1;
  Acq_Single = single ? 1 : 0;
  Device_Register_Image.Set_Bit(Reg_Run_Control, 0, true);
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

void Analyser_Clbr_Stop() {
  Acq_Single = 0;
  Acq_Run = 0;
  Device_Register_Image.Set_Bit(Reg_Run_Control, 0, false);
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

std::string Clbr_Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

std::string Clbr_File_Name_Part(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string Analyser_Clbr_Use_Caption(const std::string& file) {
  return Clbr_Tr("Use Calibration (", "Использовать калибровку (") +
         (file.empty() ? Clbr_Tr("file not loaded)", "файл не загружен)") : Clbr_File_Name_Part(file) + ")");
}

std::string Analyser_Clbr_Info(const Clbr_File_Header& h, bool network) {
  const auto points = static_cast<int32_t>(h.Word[0]);
  if (points == 0) return "";
  const double start = static_cast<int32_t>(h.Word[1]);
  const double last = start + static_cast<double>(h.Word[2]) * (points - 1) / points;
  std::string text = Clbr_Tr("Points = ", "Точек = ") + std::to_string(points) +
                     Clbr_Tr(", Fstart = ", ", Fнач = ") + Format_Value_Unit(start, 2, -5, false) +
                     Clbr_Tr(", Fstop = ", ", Fкон = ") + Format_Value_Unit(last, 2, -6, false);
  if (h.Word[5] != 0) {
    text += Clbr_Tr("\r\nAmplitude = ", "\r\nАмплитуда = ") + std::to_string(static_cast<int32_t>(h.Word[3])) +
            Clbr_Tr(" mVpp", " мВ п-п") + Clbr_Tr(", Ext F Mult = ", ", Внешн. умнож. F = ") +
            std::to_string(static_cast<int32_t>(h.Word[5]));
    if (network)
      text += Clbr_Tr(", Async Fs Mode = ", ", Асинхр. Fs = ") +
              (h.Word[6] != 0 ? Clbr_Tr("ON", "ВКЛ") : Clbr_Tr("OFF", "ВЫКЛ"));
  }
  return text;
}

std::string Analyser_Clbr_Status(bool done, int32_t error) {
  if (done) return Clbr_Tr("Done", "Готово");
  if (error == 1) return Clbr_Tr("Input is overdriven", "Перегрузка входа");
  if (error == 2) return Clbr_Tr("Amplitude is low", "Мала амплитуда");
  return "-";
}

ui::File_Dialog Analyser_Clbr_File_Dialog(std::string title, const std::string& file_in_use,
                                          std::string extension, std::string filter) {
  ui::File_Dialog d;
  d.title = std::move(title);
  const std::string& base = file_in_use.empty() ? Last_Dir : file_in_use;
  const size_t slash = base.find_last_of('/');
  d.initial_dir = slash == std::string::npos ? "" : base.substr(0, slash + 1);
  d.default_ext = std::move(extension);
  d.filter = std::move(filter);
  return d;
}

namespace {

bool Elements_Finite(std::span<const std::span<const Complex>> arrays, size_t n) {
  for (std::span<const Complex> a : arrays)
    for (size_t i = 0; i < n && i < a.size(); ++i)
      if (!std::isfinite(a[i].re) || !std::isfinite(a[i].im)) return false;
  return true;
}

}  // namespace

bool Analyser_Clbr_Exit_Unsaved() {
  return ui::Ui().Message_Box(Clbr_Tr("Warning", "Предупреждение"),
                              Clbr_Tr("Calibration hasn't been saved. \r\nExit?",
                                      "Калибровка не сохранена. \r\nВыйти?"),
                              ui::MB_YESNO | ui::MB_ICONEXCLAMATION) == ui::IDYES;
}

bool Analyser_Clbr_Save(const std::string& name, const Clbr_File_Header& header,
                        std::span<const std::span<const Complex>> arrays, const std::string& caption,
                        const std::string& invalid) {
  if (!Elements_Finite(arrays, header.Word[0])) {
    ui::Ui().Message_Box(caption, name + "\r\n" + invalid, ui::MB_OK | ui::MB_ICONSTOP);
    return false;
  }
  std::string reason;
  if (Safe_Write_File(name, Clbr_File_Bytes(header, arrays), &reason)) return true;
  ui::Ui().Message_Box(caption,
                       name + Clbr_Tr("\r\nCan't open file for writing.", "\r\nНевозможно открыть файл для записи.") +
                           "\r\n" + reason,
                       ui::MB_OK | ui::MB_ICONSTOP);
  return false;
}

std::string Analyser_Clbr_Choose_File(std::string title, const std::string& file_in_use, std::string extension,
                                      std::string filter) {
  ui::File_Dialog d = Analyser_Clbr_File_Dialog(std::move(title), file_in_use, std::move(extension), std::move(filter));
  d.overwrite_prompt = false;
  return ui::Ui().Open_File(d) ? d.file_name : std::string();
}

void Analyser_Clbr_Place_Buttons(ctl::Button& load, ctl::Button& save, ctl::Button& exit, int load_top, int save_top) {
  load.Set_Bounds(10, load_top, 116, 25);
  save.Set_Bounds(10, save_top, 116, 25);
  exit.Set_Bounds(284, save_top, 116, 25);
  load.Set_Caption("Load File");
  save.Set_Caption("Save To File");
  exit.Set_Caption("Exit");
  exit.Modal_Result = ctl::mrCancel;
  exit.Is_Cancel = true;
}

void Install_Clbr_Image(const Clbr_File_Contents& contents, Clbr_File_Header& header,
                        std::span<std::vector<Complex>* const> images) {
  std::lock_guard lock(Snapshot_Mutex);
  for (size_t a = 0; a < images.size() && a < contents.arrays.size(); ++a) {
    const std::vector<Complex>& from = contents.arrays[a];
    std::copy_n(from.begin(), std::min(from.size(), images[a]->size()), images[a]->begin());
  }
  header = contents.header;
}
