#include "display/extra_info.h"

#include <array>
#include <cmath>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "display/screen_text.h"
#include "display/services.h"
#include "display/trace.h"
#include "platform/canvas/canvas.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int Unit_V = 1, Unit_Hz = 2;

struct FFT_Window_Info {
  const char* name;
  double noise_bins;  // noise bandwidth of the window in bins
};
constexpr std::array<FFT_Window_Info, 9> FFT_Windows{{
    {"Rectangular", 1.0},
    {"Hann", 1.5},
    {"Flat top", 3.77},
    {"Hamming", 1.37},
    {"Blackman", 1.73},
    {"Blackman\u2013Harris", 2.01},
    {"Nuttall", 2.02},
    {"Blackman\u2013Nuttall", 1.98},
    {"Triangular", 1.33},
}};
FFT_Window_Info Window_Info(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(FFT_Windows.size())) return {"", 1.0};
  return FFT_Windows[static_cast<size_t>(index)];
}

struct Columns {
  int x1, x2, x3, x4, x5;
};

// The text of every line, built in one buffer that keeps its room between frames.
std::string line;

std::string& Start() {
  line.clear();
  return line;
}

void Text(Canvas& c, int x, int y) { c.TextOut(x, y, line); }

void First_Block(Canvas& c, const Columns& x) {
  const Frame_Record& r = Acq_Frame_Info;
  int y = Plot_Top + 1;
  std::string& s = Start();
  s += "Grid = ";
  Append_Int(s, Plot_Width);
  s += " x ";
  Append_Int(s, Plot_Height);
  Text(c, x.x1, y);

  Start();
  s += "Vcc = ";
  if (Device_Connected) Append_Value(s, Vcc * 1000.0, Unit_V, Debug_Mode ? -4 : -3);
  else s += "...";
  Text(c, x.x2, y);

  Start();
  s += "Smpl = ";
  Append_Sample_Counts(s, r, " ");
  Text(c, x.x3, y);

  Start();
  s += "WPS/Skipped  = ";
  Append_Int(s, Stat_Displayed_Wps);
  s += '/';
  Append_Int(s, Stat_Skipped_Wps);
  Text(c, x.x4, y);

  y = Plot_Top + 15;
  if (r.FFT_Status_A1() == 1 || r.FFT_Status_A2() == 1) {
    const bool thread = r.Thread_FFT_Channel() != 0;
    const int32_t w = r.Info_Soft_Ver() >= 314 ? r.FFT_Window_Used() : thread ? 2 : FFT_Win;
    const FFT_Window_Info win = Window_Info(w);
    int64_t n = r.FFT_Points();
    if (thread) n /= 10;
    if (r.Analog_Count() < n) n = r.Analog_Count();
    const double fs = thread ? 2e8 : 1e12 / static_cast<double>(r.Sample_Period_Ps());
    const double npbw = win.noise_bins * fs / static_cast<double>(n);

    c.TextOut(x.x1, y, win.name);
    Start();
    s += "NPBW = ";
    Append_Value(s, npbw, Unit_Hz, -4);
    Text(c, x.x2, y);
    Start();
    s += "10*lg(NPBW) = ";
    Append_Fixed(s, 10 * std::log10(npbw), 2);
    s += " dB";
    Text(c, x.x3, y);
    Start();
    s += "Proc.Gain = ";
    Append_Fixed(s, 10 * std::log10(r.HR_Factor() * static_cast<double>(n) / (2 * win.noise_bins)), 2);
    s += " dB";
    Text(c, x.x4, y);
  } else if (NA_AA_Mode && r.Analyser_Kind() != 0 && r.Info_Ext_F_Mult() != 0) {
    Start();
    s += "Ext.F Mult = ";
    Append_Int(s, r.Info_Ext_F_Mult());
    Text(c, x.x1, y);
    if (r.Analyser_Kind() != 1) return;
    Start();
    if (r.Info_NA_Async_Fs_En() != 0) {
      s += "Async. Fs Mode";
      if (Debug_Mode) {
        s += " (";
        Append_Int(s, r.Info_Async_Fs_NF());
        s += ')';
      }
    } else if (r.Info_NA_Rx_Shift_En() != 0) {
      s += "Async. Mode";
    } else {
      s += "Sync. Mode";
    }
    Text(c, x.x2, y);
    if (r.Info_NA_Rx_Shift_En() == 0) return;
    Start();
    s += r.Info_NA_Fix_Rx_F() != 0 ? "Fix. Rx F = " : "Rx F Shift = ";
    Append_Fixed(s, r.Info_NA_Rx_Shift_F() * 0.001, 3);
    s += " kHz";
    Text(c, x.x3, y);
  }
}

int Stat_Row(int k) { return Plot_Top + 35 + 15 * k; }

void Link_Statistics(Canvas& c, const Columns& x) {
  struct Line {
    const char* en;
    const char* ru;
    int64_t value;
    const char* unit;
  };
  const Line lines[] = {
      {" Displayed waveforms per sec = ", " Отображенных осциллограм в сек = ", Stat_Displayed_Wps, ""},
      {" Skipped waveforms per sec = ", " Отброшенных осциллограм в сек = ", Stat_Skipped_Wps, ""},
      {" Received main packets per sec = ", " Принятых основных пакетов в сек = ", Stat_Received_Wps, ""},
      {" Received extra packets per sec = ", " Принятых служебных пакетов в сек = ", Stat_Extra_Pps, ""},
      {" CRC errors per sec = ", " Сбоев CRC пакетов в сек = ", Stat_Crc_Errors, ""},
      {" Received driver data = ", " Данных от драйвера = ", Stat_Driver_Bps, " Bytes/S"},
      {" Leakage outside packets = ", " Утечка данных вне пакетов = ", Stat_Leakage_Bps, " Bytes/S"},
      {" Driver buffer max loading = ", " Пик. загрузка буф. драйвера  = ", Stat_Driver_Buf_Max, " Bytes"},
      {" Device reconfig. counter = ", " Счётчик конфигураций устройства  = ", Settings_Sent, ""},
      {" Device reconfig. errors = ", " Сбоев конфигурации устройства  = ", Ack_Missing, ""},
      {" Screen update counter = ", " Фактических перерисовок экрана = ", Redraw_Count, ""},
      {" Run under Linux (Wine) = ", " Запуск под Linux (Wine) = ", Wine_Driver, ""},
      // What the chip's UART reported: bytes lost to its full buffer, damaged characters, breaks.
      {" Receiver overruns per sec = ", " Переполнений приёмника в сек = ", Stat_Overrun_Errors, ""},
      {" Framing errors per sec = ", " Ошибок кадра в сек = ", Stat_Framing_Errors, ""},
      {" Line breaks per sec = ", " Разрывов линии в сек = ", Stat_Line_Breaks, ""},
      // What the receiver can prove went missing: packets that did not arrive whole, and the
      // bytes that packets cut short by the next one lacked.
      {" Lost packets per sec = ", " Потерянных пакетов в сек = ", Stat_Packets_Lost, ""},
      {" Missing data = ", " Недополученных данных = ", Stat_Missing_Bps, " Bytes/S"},
  };
  for (int k = 0; k < static_cast<int>(std::size(lines)); ++k) {
    const Line& l = lines[k];
    std::string& s = Start();
    s += Lang_Russian ? l.ru : l.en;
    Append_Int(s, l.value);
    s += l.unit;
    Text(c, x.x1, Stat_Row(k));
  }
}

void Reconstruction_Statistics(Canvas& c, const Columns& x) {
  const Frame_Record& r = Acq_Frame_Info;
  const bool ru = Lang_Russian;
  for (int k = 0; k < 4; ++k) {
    std::string& s = Start();
    s += "Fmax";
    Append_Int(s, k);
    s += " = ";
    Append_Value(s, r.Rate_Freq(k + 1), Unit_Hz, -7);
    s += ru ? " Зона Найквиста = " : " Nyquist Zone = ";
    Append_Int(s, r.Rate_Fold(k + 1));
    Text(c, x.x5, Stat_Row(k));
  }
  for (int k = 0; k < 4; ++k) {
    std::string& s = Start();
    s += 'F';
    Append_Int(s, k);
    s += ru ? " исп. " : " used ";
    Append_Int(s, r.Rate_Valid(k + 1));
    s += ru ? "  Кратность = " : "  Ratio = ";
    Append_Int(s, r.Rate_Sync_Periods(k + 1));
    s += '/';
    Append_Int(s, r.Rate_Sync_Samples(k + 1));
    Text(c, x.x5, Stat_Row(4 + k));
  }
  const struct {
    const char* en;
    const char* ru;
    int64_t value;
  } counts[5] = {
      {"Matching freq. pairs = ", "Попарных совп. частот = ", r.Recon_Matches()},
      {"Samples per period = ", "Точек на восст. период = ", r.Recon_Period()},
      {"", "", 0},  // the fill percentage, below
      {"Min point ave. = ", "Мин. усреднение точки = ", r.Recon_Min_Hits()},
      {"Max point ave. = ", "Макс. усреднение точки = ", r.Recon_Max_Hits()},
  };
  for (int k = 0; k < 5; ++k) {
    std::string& s = Start();
    if (k == 2) {
      s += ru ? "Заполнение периода = " : "Recovered samples = ";
      Append_Fixed(s, r.Recon_Fill_Pct(), 2);
      s += " %";
    } else {
      s += ru ? counts[k].ru : counts[k].en;
      Append_Int(s, counts[k].value);
    }
    Text(c, x.x5, Stat_Row(8 + k));
  }
  std::string& s = Start();
  s += ru ? "Порядок пост фильтра = " : "Post filter order = ";
  Append_Int(s, r.Recon_Smooth());
  Text(c, x.x5, Stat_Row(13));
}

}  // namespace

void Draw_Extra_Info(TMFrm& form, Canvas& canvas) {
  if (Font_Small) return;
  canvas.Brush.Style = Brush_Style::Clear;
  canvas.Font.Name = "Tahoma";
  canvas.Font.Bold = false;
  canvas.Font.Color = Color_Extra_Info;
  canvas.Font.Height = Font_Large ? -13 : -11;
  const int tenth = Plot_Width / 10, quarter = Plot_Width / 4;
  const Columns x{Plot_Left + 3, Plot_Left + static_cast<int>(tenth * 2.25), Plot_Left + static_cast<int>(tenth * 4.5),
                  Plot_Left + 3 * quarter, Plot_Left + 2 * quarter + 3};
  if (form.Menu_Extra_Info.Checked()) First_Block(canvas, x);
  canvas.Font.Height = -11;
  if (!Debug_Mode) return;
  if (form.Menu_USB_Stat.Checked()) Link_Statistics(canvas, x);
  if (form.Menu_ETS_Stat.Checked() && Acq_Frame_Info.Recon_State() != 0) Reconstruction_Statistics(canvas, x);
}
