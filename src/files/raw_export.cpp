#include "files/raw_export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "files/file_dialogs.h"
#include "platform/format_value.h"
#include "platform/safe_file.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"

namespace {

constexpr const char* Channel_Titles[Channel_Count] = {"A1)", "A2)", "D1)", "D2)", "D3)", "D4)"};

void Put_Word(std::string& s, int32_t entry, bool analog) {
  uint16_t w = static_cast<uint16_t>(static_cast<uint32_t>(entry) & 0xFFFF);
  if (analog) w ^= 0x8000;
  char b[2];
  std::memcpy(b, &w, 2);
  s.append(b, 2);
}

}  // namespace

int Raw_Zero_Level(int zero_level_field) {
  if (zero_level_field >= 65536) return 32767;
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(zero_level_field) & 0xFFFF) ^ 0x8000));
}

std::string Raw_Binary(int channel) {
  const Frame_Record& r = Acq_Frame_Info;
  const auto ch = static_cast<Channel>(channel);
  const bool analog = channel < 2, peak = r.Peak_Det_Frame() != 0;
  const int32_t n = std::clamp(analog ? r.Analog_Count() : r.Digital_Count(), 0, Trace_Set::Length);
  const auto mn = Trace_Buffers.Min(ch), mx = Trace_Buffers.Max(ch);
  std::string s;
  s.reserve(static_cast<size_t>(n) * (peak ? 4 : 2));
  for (int32_t i = 0; i < n; ++i) {
    if (mn[static_cast<size_t>(i)] > 0xFF00) break;
    Put_Word(s, mn[static_cast<size_t>(i)], analog);
    if (!peak) continue;
    if (mx[static_cast<size_t>(i)] > 0xFF00) break;
    Put_Word(s, mx[static_cast<size_t>(i)], analog);
  }
  return s;
}

std::string Raw_Description(int channel, const std::string& bin_name) {
  const Frame_Record& r = Acq_Frame_Info;
  const bool analog = channel < 2;
  std::string s = "Oscilloscope binary file = " + bin_name + "\r\n";
  const int64_t period = analog ? r.Sample_Period_Ps() : r.Digital_Period_Ps();
  s += "Time step = " + Format_Value_Unit(static_cast<double>(period) * 0.001, 0, -4, false) + "\r\n";
  s += r.Peak_Det_Frame() != 0 ? "Peak detector on, bytes per sample = 4, Signed 16 bit LSB First\r\n"
                               : "Peak detector off, bytes per sample = 2, Signed 16 bit LSB First\r\n";
  if (analog) {
    const bool a1 = channel == 0;
    const double scale = a1 ? r.A1_Scale() + r.A1_Scale_Micro() * 1e-6 : r.A2_Scale() + r.A2_Scale_Micro() * 1e-6;
    s += "Voltage step = " + Format_Value_Unit(scale * 8 / 65536, 1, -6, false) + "\r\n";
    s += "Zero level = " + std::to_string(Raw_Zero_Level(a1 ? r.A1_Zero_Level() : r.A2_Zero_Level())) + "\r\n\r\n";
  }
  return s;
}

void Export_Raw_Binary(TMFrm&, int channel) {
  if (channel < 0 || channel >= Channel_Count) return;
  const std::string title =
      Lang_Text("Save Row Binary (CH ", "Сохранить двоичные отсчёты (канал ") + Channel_Titles[channel];
  const auto has_data = [channel] {
    return Acq_Frame_Info.Analog_Count() != 0 && ((Acq_Frame_Info.Data_Channel_Mask() >> channel) & 1);
  };
  bool data = false;
  {
    Worker_Pause pause(Scope_Thread);
    data = has_data();
  }
  if (!data) {
    Stop_Box(title, Lang_Text("No data for writing.", "Нет данных для записи."));
    return;
  }
  ui::File_Dialog d = Export_Dialog(title, ".bin", Lang_Text("Binary File (*.bin)|*.bin", "Двоичный файл (*.bin)|*.bin"));
  if (!Run_Save_Dialog(d)) return;
  const std::string path = d.file_name;
  std::string bin, text;
  {
    // Both files describe the same frame.
    Worker_Pause pause(Scope_Thread);
    data = has_data();
    if (data) {
      bin = Raw_Binary(channel);
      text = Raw_Description(channel, File_Name_Of(path));
    }
  }
  if (!data) {
    Stop_Box(title, Lang_Text("No data for writing.", "Нет данных для записи."));
    return;
  }
  std::string reason;
  if (!Safe_Write_File(path, bin, &reason)) {
    Stop_Box(title, Cant_Write_Text(path, reason));
    return;
  }
  const std::string txt = With_Extension(path, ".txt");
  const std::string txt_title = Lang_Text("Save Text For Row Binary", "Сохранить описание двоичных отсчётов");
  if (!May_Replace(txt_title, txt)) return;
  if (!Safe_Write_File(txt, text, &reason))
    Stop_Box(txt_title, Cant_Write_Text(txt, reason) +
                            Lang_Text("\r\nThe binary file was saved without its description.",
                                      "\r\nДвоичный файл сохранён без описания."));
}

void Attach_Raw_Export_Handlers(TMFrm& form) {
  ctl::Menu_Item* items[Channel_Count] = {&form.Menu_EBin_A1, &form.Menu_EBin_A2, &form.Menu_EBin_D1,
                                          &form.Menu_EBin_D2, &form.Menu_EBin_D3, &form.Menu_EBin_D4};
  for (int ch = 0; ch < Channel_Count; ++ch)
    items[ch]->On_Click = [&form, ch] {
      Busy_Bracket busy;
      Export_Raw_Binary(form, ch);
    };
}
