/*
 * Paints one frame of the plot: it takes the live and background records with the user's settings
 * and menu items and draws grid, traces, decoded serial bytes, analyser curves, spectrum, cursors
 * and text onto a canvas. Paint_Scope_Frame sets the order, because later layers cover earlier
 * ones and because it fills globals such as View_Start, FFT_Log2_Size and FFT_Zoom_Value that the
 * later steps read. The spectrum is computed here when the acquisition thread has not done it; its
 * averages live in two Spectrum_State objects that persist between paints, and the peaks found go
 * back into the live record. If the record comes from another instrument type, the user is asked
 * about it before anything is drawn.
 */
#include "display/frame_painter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/rs232.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "display/analyser_graphs.h"
#include "display/decoded_bytes.h"
#include "display/extra_info.h"
#include "display/grid.h"
#include "display/measurements.h"
#include "display/overlay.h"
#include "display/persistence.h"
#include "display/plot_math.h"
#include "display/smith_chart.h"
#include "display/trace.h"
#include "platform/canvas/canvas.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/device_types.h"
#include "window_state/interface_hooks.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

void (*Decoded_Words_Hook)() = nullptr;  // installed at start, GUI thread only

constexpr int Max_First_Index = 1 << 30;   // first indices beyond it show nothing anyway

// The averaging state of one channel's spectrum, kept between frames. Its arrays grow with the
// transform length and are never allocated per frame.
struct Spectrum_State {
  explicit Spectrum_State(std::array<double, FFT_Max_Bins>& s) : sums(s) {}
  // Refers to an array held outside this object, so the running sums can be read elsewhere, while
  // the ring and the work buffer belong to the object.
  std::array<double, FFT_Max_Bins>& sums;
  int32_t counter = 0;
  int32_t ring_index = 0;
  std::vector<double> ring;  // 64 spectra of the bins in use
  std::vector<Complex> work;
  int work_log2 = 0;         // the transform held in work

  // Must run before each transform: it makes room for 2^log2 points and for FFT_Ring_Depth spectra
  // of half that many bins, for example 1024 points and 512 bins for log2 = 10. The vectors never
  // shrink, so going back to a shorter transform allocates nothing.
  void Prepare(int log2) {
    const size_t m = size_t{1} << log2;
    if (ring.size() < m / 2 * FFT_Ring_Depth) ring.resize(m / 2 * FFT_Ring_Depth);
    if (work.size() < m) work.resize(m);
    work_log2 = log2;
  }
  // Gives the last transform only if it has the length asked for, otherwise an empty span. One
  // channel may have been transformed at an earlier length than the other, and the two must not be
  // combined then.
  std::span<const Complex> Transform(int log2) const {
    if (work_log2 != log2 || work.size() < (size_t{1} << log2)) return {};
    return std::span<const Complex>(work.data(), size_t{1} << log2);
  }
};

Spectrum_State spectrum_a1{Spectrum_A1}, spectrum_a2{Spectrum_A2};
// No record has a period or count of -1, so the first spectrum starts its averaging afresh.
int64_t last_spectrum_period = -1;
int32_t last_spectrum_count = -1;

ctl::Menu_Item& Channel_Item(TMFrm& f, Channel ch) {
  switch (ch) {
    case Channel::A1: return f.Menu_CH_A1;
    case Channel::A2: return f.Menu_CH_A2;
    case Channel::D1: return f.Menu_CH_D1;
    case Channel::D2: return f.Menu_CH_D2;
    case Channel::D3: return f.Menu_CH_D3;
    default: return f.Menu_CH_D4;
  }
}

// k runs from 1 to 4 and relies on D1 to D4 being consecutive in the enumeration.
Channel Digital(int k) { return static_cast<Channel>(static_cast<int>(Channel::D1) + k - 1); }
bool Has(int32_t mask, Channel ch) { return (mask >> static_cast<int>(ch)) & 1; }

// Logic samples a record holds for each analog sample: the ratio of its two periods (1 without
// a logic period).
int64_t Logic_Samples_Per_Sample(const Frame_Record& r) {
  // The division is whole-numbered: 8000 ps against 2000 ps gives 4 logic samples per analog
  // sample, and a logic period longer than the analog one gives 0.
  const int64_t period = r.Sample_Period_Ps(), digital_period = r.Digital_Period_Ps();
  return digital_period > 0 && period >= 0 ? period / digital_period : 1;
}

// Volts per division the record was taken with (in uV), and its gain on the screen now.
double Frame_Sens(const Frame_Record& r, Channel ch) {
  // The scale is kept as whole microvolts plus millionths of one: 50000 and 250000 give 50000.25
  // uV.
  return ch == Channel::A1 ? r.A1_Scale() + r.A1_Scale_Micro() * 1e-6 : r.A2_Scale() + r.A2_Scale_Micro() * 1e-6;
}
// A record taken at 100000 uV per division and shown at 50000 gets a gain of 2, so its trace is
// drawn twice as tall.
double Analog_Gain(const Frame_Record& r, Channel ch) {
  return Frame_Sens(r, ch) / (ch == Channel::A1 ? A1_Sens_uV : A2_Sens_uV);
}
int Zero_Level(const Frame_Record& r, Channel ch) {
  return ch == Channel::A1 ? r.A1_Zero_Level() : r.A2_Zero_Level();
}

// Positions are worked out in 64 bits and narrowed here, so a far-off start becomes a large index
// that is still off the screen instead of wrapping round to a visible one.
int Clamp_Index(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -Max_First_Index, Max_First_Index)); }
int Clamp_Count(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

void Append_Number(std::string& s, int64_t v) {
  // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run out
  // of room and its error code need not be checked.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  s.append(buf, static_cast<size_t>(end - buf));
}

// A frame of another instrument type than the interface: offer to rebuild the interface.
void Ask_Device_Type(TMFrm& form, int32_t type) {
  // A question is open: hand-overs and drops wait their turn like with any dialog.
  Busy_Bracket busy;
  // The timer is off while the question is open and gets its earlier state back afterwards, so a
  // timer that was already off stays off.
  const bool timer_on = form.Timer1.Timer_Enabled();
  form.Timer1.Set_Timer_Enabled(false);
  const std::string text = std::string(Lang_Russian ? "Перестроить интерфейс для " : "Change interface for ") +
                           Device_Type_Name(form, type) + "? ";
  const int answer = ui::Ui().Message_Box(Lang_Russian ? "Предупреждение" : "Warning", text,
                                          ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
  if (answer == ui::IDYES) {
    // The new type is set first because the rebuild is not given it as an argument.
    WIN_DT = type;
    Rebuild_Interface_For_Device_Type(form);
    Apply_Settings(form);
  }
  // Asked once per start of the acquisition, whatever the answer: a type the interface cannot
  // take on would otherwise ask again with every frame.
  Check_Dev_Type = 0;
  form.Timer1.Set_Timer_Enabled(timer_on);
}

// The window caption: model and version, the instrument's own type when it differs, and what is
// on show. Built in one buffer that keeps its room between frames.
std::string caption;

void Update_Caption(TMFrm& form) {
  const Frame_Record& fr = Acq_Frame_Info;
  const Frame_Record& bg = BG_Acq_Frame_Info;
  std::string& s = caption;
  s.clear();
  s += Device_Type_Name(form, WIN_DT);
  s += ' ';
  // The last two digits are appended one by one to keep a leading zero: 105 becomes "1.05", 123
  // becomes "1.23".
  Append_Number(s, SOFT_VER / 100);
  s += '.';
  Append_Number(s, SOFT_VER / 10 % 10);
  Append_Number(s, SOFT_VER % 10);
  s += ' ';
  if (Device_Connected && FPGA_DT != WIN_DT) {
    s += " (";
    s += Device_Type_Name(form, FPGA_DT);
    s += ") ";
  }
  if (File_View) {
    s += " - ";
    s += Data_File_Name;
  } else if (BG_File_View || bg.Acq_Frame_Points() != 0) {
    // The live serial number appears only beside a background, to tell the two apart; dots take
    // its place while there is no live record.
    if (fr.Acq_Frame_Points() != 0) {
      s += " -  ";
      Append_Number(s, fr.Acq_Frame_Serial());
    } else {
      s += " - ...";
    }
  }
  if (BG_File_View) {
    s += "  //  ";
    s += BG_File_Name;
  } else if (bg.Acq_Frame_Points() != 0) {
    s += "  //   ";
    Append_Number(s, bg.Acq_Frame_Serial());
  }
  if (!Remote_Title.empty()) {
    s += Lang_Russian ? "  -  Удалённое управление " : "  -  Remote control ";
    s += Remote_Title;
  }
  form.Set_Caption(s);
}

// The state of one channel's spectrum for this frame: 0 not requested, 1 valid, 2 no samples,
// 3 peak-detector data, 4 fewer than 128 samples.
int32_t FFT_Status(const Frame_Record& fr, Channel ch, bool requested) {
  // The tests run in this order and the first one that fails gives the state, so a channel without
  // data reports 2 even in a peak-detector frame.
  if (!requested) return 0;
  const int number = ch == Channel::A1 ? 1 : 2;
  if (!Has(fr.Data_Channel_Mask(), ch)) return 2;
  if (fr.Peak_Det_Frame()) return 3;
  if (fr.Analog_Count() < 128) return 4;
  // 0 means the thread made no transform and this painter can do it for either channel. With 1 or
  // 2 only that channel has a spectrum, and the other reports 2.
  const int32_t thread = fr.Thread_FFT_Channel();
  return thread == 0 || thread == number ? 1 : 2;
}

// Settings 0 to 6 stand for 1024 to 65536 points. Setting 7 follows the record and takes the next
// power of two above its count, up to FFT_Max_Log2: 1000 samples give 10 (1024 points), 1024
// samples give 11 (2048 points). Everything else falls back to 1024.
int32_t Log2_Size(const Frame_Record& fr) {
  if (FFT_Size >= 0 && FFT_Size <= 6) return 10 + FFT_Size;
  if (FFT_Size == 7 && fr.Analog_Count() > 0)
    return std::clamp(static_cast<int32_t>(std::log2(static_cast<double>(fr.Analog_Count())) + 1), 1, FFT_Max_Log2);
  return 10;
}

// One serial line of the decoder: where its samples come from and how its trace is placed.
struct Serial_Line {
  // valid says that the setting names a channel; active says in addition that the channel has data
  // and is switched on. Only an active line is decoded.
  bool valid = false, active = false;
  Channel ch = Channel::A1;
  int count = 0;
  int64_t period = 0;
  double low = 0, high = 0;
  double px = 0;
  int first = 0;
};

// The frame-code thresholds of an analog line from its trigger level and noise-reject band.
void Analog_Thresholds(const Frame_Record& fr, Channel ch, double& low, double& high) {
  // The trigger level is reduced to a step of 0 to 255 and the band is laid around it, kept within
  // steps 1 to 255. Level step 128 with band 4 gives 31744 and 33792; step 2 with band 4 gives 256
  // as the lower end.
  const bool a1 = ch == Channel::A1;
  const int64_t L = Round_Clamp((a1 ? Trig_Lev_A1 : Trig_Lev_A2) / 256, 0, 255, 0);
  const int64_t band = Trig_Band;
  const int64_t lo = band < L ? (L - band) * 256 : 256;
  const int64_t hi = L + band < 256 ? (L + band) * 256 : 65280;
  const int zero = a1 ? A1_Zero : A2_Zero;
  const double sens = a1 ? A1_Sens_uV : A2_Sens_uV;
  // Undoes the scaling used for drawing: the distance from the zero line on screen is multiplied
  // by the screen sensitivity over the record's, then the record's own zero level is added. With
  // 100000 uV on screen and 50000 in the record, a distance of 1024 becomes 2048 codes. The
  // thresholds thus stay at the same voltage when the user changes the sensitivity after the
  // capture.
  auto to_frame = [&](int64_t t) {
    const double v = static_cast<double>(t - zero) * sens / Frame_Sens(fr, ch);
    return static_cast<double>(Round_Clamp(v, INT32_MIN, INT32_MAX, 0) + Zero_Level(fr, ch));
  };
  low = to_frame(lo);
  high = to_frame(hi);
}

struct Frame_Geometry {
  double px_a, px_d;  // pixels per analog and digital sample of the live frame
  int first_d;        // the digital sample at the left edge
};

Serial_Line Line_Of(TMFrm& form, const Frame_Record& fr, const Frame_Geometry& g, int32_t source) {
  Serial_Line l;
  // Sources count from 1, with 1 and 2 the analog channels and 3 to 6 the logic ones. Any other
  // number returns the default line, which is neither valid nor active.
  if (source < 1 || source > 6) return l;
  l.valid = true;
  l.ch = static_cast<Channel>(source - 1);
  l.active = Has(fr.Data_Channel_Mask(), l.ch) && Channel_Item(form, l.ch).Checked();
  if (source <= 2) {
    Analog_Thresholds(fr, l.ch, l.low, l.high);
    l.count = fr.Analog_Count();
    l.period = fr.Sample_Period_Ps();
    l.px = g.px_a;
    l.first = View_Start;
  } else {
    // Logic lines have no trigger level or noise band to derive thresholds from, so the pair is
    // fixed.
    l.low = 96;
    l.high = 160;
    l.count = fr.Digital_Count();
    l.period = fr.Digital_Period_Ps();
    l.px = g.px_d;
    l.first = g.first_d;
  }
  return l;
}

void Decode_Serial(TMFrm& form, Canvas& c, const Frame_Geometry& g, bool traces_on,
                   const int32_t (&live_colors)[Channel_Count]) {
  const Frame_Record& fr = Acq_Frame_Info;
  // Cleared before anything else, so that a line that is switched off or another decoder type
  // leaves no bytes of an earlier frame behind.
  Decoded_Rxd_Count = 0;
  Decoded_Txd_Count = 0;
  const Serial_Line rxd = Line_Of(form, fr, g, Dec_RXD), txd = Line_Of(form, fr, g, Dec_TXD);
  if (Dec_Type == 1) {
    auto decode = [&](const Serial_Line& l, bool inverted, std::span<Decoded_Byte> records, int32_t& count) {
      if (!l.active) return;
      Decode_RS232(Trace_Buffers.Min(l.ch), Trace_Buffers.Max(l.ch), l.count, l.period, l.low, l.high,
                   inverted, Dec_MSB_First != 0, Dec_Baud_Rate, Dec_Data_Bits, Dec_PRTY, Dec_Stop_Bits,
                   records, count);
    };
    decode(rxd, Dec_RXD_Inv != 0, Decoded_Rxd, Decoded_Rxd_Count);
    decode(txd, Dec_TXD_Inv != 0, Decoded_Txd, Decoded_Txd_Count);
  }
  // Runs after both counts are final and before the test for traces, so the receiver hears of each
  // pass, including one that decoded nothing or whose traces are hidden.
  if (Decoded_Words_Hook) Decoded_Words_Hook();
  if (!traces_on) return;
  auto draw = [&](const Serial_Line& l, std::span<const Decoded_Byte> records, int32_t count, int row) {
    // An unassigned line still carries the default channel A1 and would otherwise be drawn with
    // the colour and shift of A1.
    if (!l.valid) return;
    Draw_Decoded_Bytes(c, Dec_Display, Plot_Left, Plot_Top, records, count, l.count,
                       live_colors[static_cast<int>(l.ch)], row, l.px, l.first, fr.Chan_Shift(l.ch) * 0.01);
  };
  draw(rxd, Decoded_Rxd, Decoded_Rxd_Count, 226);
  draw(txd, Decoded_Txd, Decoded_Txd_Count, 210);
}

// The background oscillogram, aligned so that its trigger point stays under the live one.
void Draw_Background(TMFrm& form, Canvas& c, const int32_t (&colors)[Channel_Count]) {
  const Frame_Record& fr = Acq_Frame_Info;
  const Frame_Record& bg = BG_Acq_Frame_Info;
  const double px_a = Pixels_Per_Sample(bg.Sample_Period_Ps());
  const double px_d = Pixels_Per_Sample(bg.Digital_Period_Ps());
  int64_t start = View_Start, count_a = bg.Analog_Count();
  const int64_t count_d = bg.Digital_Count();
  double frac = 0;
  // Converts the live distance from the trigger into background samples. With live samples of 2000
  // ps, background samples of 1000 ps, a view start of 100 and triggers at 500 and 700, it gives
  // 700 + (100 - 500) * 2 = -100, so the background begins 100 samples into the plot. Without a
  // live record there is nothing to align to, and View_Start is used as it is.
  if (fr.Acq_Frame_Points() != 0 && bg.Sample_Period_Ps() != 0) {
    const double r = static_cast<double>(fr.Sample_Period_Ps()) / static_cast<double>(bg.Sample_Period_Ps());
    const double pos = bg.Trig_Index() + static_cast<double>(int64_t{View_Start} - fr.Trig_Index()) * r;
    if (std::isfinite(pos) && std::fabs(pos) < Max_First_Index) {
      // The fraction keeps the sign of the position, so the two parts add up to it again: -100.5
      // splits into -100 and -0.5. The fraction goes into the shift of the trace and keeps the
      // alignment finer than one sample.
      start = static_cast<int64_t>(pos);  // toward zero
      frac = pos - static_cast<double>(start);
    } else {  // so far off that nothing of it is on the screen
      start = pos > 0 ? Max_First_Index : -Max_First_Index;
    }
    // A negative start puts empty samples in front of the record, and the count is lengthened by
    // as many: a start of -100 adds 100.
    count_a = start >= 0 ? bg.Acq_Frame_Points() : bg.Acq_Frame_Points() - start;
  }
  BG_View_Start = Clamp_Index(start);
  // The logic lines start at the same time as the analog channels (the ratio of the periods,
  // not of the counts, which a start left of the record stretches).
  const int64_t ratio_d = Logic_Samples_Per_Sample(bg);
  // Multiplied in 64 bits, since a start near Max_First_Index times the ratio can exceed an int;
  // it is narrowed only when handed to Draw_Trace.
  const int64_t start_d = start * ratio_d;
  const double frac_d = frac * static_cast<double>(ratio_d);
  // Logic lines use at most draw mode 1, whatever higher mode is chosen for the analog channels.
  const int dm_digital = std::min(Draw_Mode, 1);
  const int32_t mask = bg.Data_Channel_Mask();

  // Drawn from D4 down to D1, then A2 and A1, so that where traces overlap the analog ones lie on
  // top, with A1 uppermost.
  for (int k = 4; k >= 1; --k) {
    const Channel ch = Digital(k);
    // Skips a trace whose single sample would be as wide as the plot. Written as a negated
    // comparison, it also skips a width that is not a number.
    if (!Channel_Item(form, ch).Checked() || !Has(mask, ch) || !(Plot_Width > px_d)) continue;
    Draw_Trace(c, dm_digital, Plot_Left, Plot_Top, BG_Trace_Buffers.Min(ch), BG_Trace_Buffers.Max(ch),
               Clamp_Count(count_d - std::min<int64_t>(start_d, 0)), colors[static_cast<int>(ch)], 12, 0,
               Digital_BG_Zero(k), px_d, Clamp_Index(start_d), bg.Chan_Shift(ch) * 0.01 + frac_d, 1, -1, -1, bg);
  }
  for (const Channel ch : {Channel::A2, Channel::A1}) {
    if (!Channel_Item(form, ch).Checked() || !Has(mask, ch) || !(Plot_Width > px_a)) continue;
    Draw_Trace(c, Draw_Mode, Plot_Left, Plot_Top, BG_Trace_Buffers.Min(ch), BG_Trace_Buffers.Max(ch),
               Clamp_Count(count_a), colors[static_cast<int>(ch)], Analog_Gain(bg, ch), Zero_Level(bg, ch),
               ch == Channel::A1 ? bgA1_Zero : bgA2_Zero, px_a, Clamp_Index(start),
               bg.Chan_Shift(ch) * 0.01 + frac, 1, -1, -1, bg);
  }
}

// x0 and y0 are the plot's corner on the canvas given: the plot's own position on the back buffer,
// but 0, 0 on the persistence bitmap.
void Draw_Live_Traces(TMFrm& form, Canvas& c, int x0, int y0, const Frame_Geometry& g,
                      const int32_t (&colors)[Channel_Count]) {
  const Frame_Record& fr = Acq_Frame_Info;
  const int32_t mask = fr.Data_Channel_Mask();
  const bool bg_view = form.Menu_BG_View.Checked();
  const int dm_digital = std::min(Draw_Mode, 1);
  for (int k = 4; k >= 1; --k) {
    const Channel ch = Digital(k);
    if (!Channel_Item(form, ch).Checked() || !Has(mask, ch)) continue;
    // When the background has the same logic line, the live one is drawn at half height, 12
    // instead of 24, and at another zero position, so that both have room.
    const bool shared = bg_view && Has(BG_Acq_Frame_Info.Data_Channel_Mask(), ch);
    Draw_Trace(c, dm_digital, x0, y0, Trace_Buffers.Min(ch), Trace_Buffers.Max(ch), fr.Digital_Count(),
               colors[static_cast<int>(ch)], shared ? 12 : 24, 0, Digital_Live_Zero(k, shared), g.px_d,
               g.first_d, fr.Chan_Shift(ch) * 0.01, 1, -1, -1, fr);
  }
  for (const Channel ch : {Channel::A2, Channel::A1}) {
    if (!Channel_Item(form, ch).Checked() || !Has(mask, ch)) continue;
    Draw_Trace(c, Draw_Mode, x0, y0, Trace_Buffers.Min(ch), Trace_Buffers.Max(ch), fr.Acq_Frame_Points(),
               colors[static_cast<int>(ch)], Analog_Gain(fr, ch), Zero_Level(fr, ch),
               ch == Channel::A1 ? A1_Zero : A2_Zero, g.px_a, View_Start, fr.Chan_Shift(ch) * 0.01, 1, -1, -1, fr);
  }
}

// Whether this paint transforms a channel's samples itself: its spectrum is valid, the frame
// is new or a recalculation was asked for, and the acquisition thread did not transform it.
bool Transforms_Now(const Frame_Record& fr, int32_t status, bool recalc) {
  return status == 1 && (Paint_Frame_Tick != 0 || recalc) && fr.Thread_FFT_Channel() == 0;
}

// The transform length of the spectrum this paint shows: the thread's and one read from a file
// are in the record; one this paint computes has FFT_Log2_Size.
int64_t Shown_Transform_Points(const Frame_Record& fr, int32_t status_a1, int32_t status_a2) {
  // Asked before Draw_Spectrum has run, when the record may still hold the length of an earlier
  // transform. It therefore applies the same test as Draw_Spectrum, and the scroll bar's range
  // fits the spectrum about to be drawn.
  if (fr.Thread_FFT_Channel() != 0) return fr.FFT_Points();
  const bool computed =
      Transforms_Now(fr, status_a1, FFT_Recalc_A1 != 0) || Transforms_Now(fr, status_a2, FFT_Recalc_A2 != 0);
  return computed || fr.FFT_Points() <= 0 ? int64_t{1} << FFT_Log2_Size : fr.FFT_Points();
}

// The spectra of A1 and A2 this painter computes itself (a new frame, or a recalculation asked
// for), the phase difference between them, and the spectrum on show.
void Draw_Spectrum(TMFrm& form, Canvas& c, int32_t status_a1, int32_t status_a2) {
  Frame_Record& fr = Acq_Frame_Info;
  const int64_t period = fr.Sample_Period_Ps();
  const int32_t count = fr.Analog_Count();
  const int32_t thread = fr.Thread_FFT_Channel();
  // Spectra of a different period or sample count must not be averaged together. While the thread
  // does the transforms the restart stays requested, so this painter begins a new average when it
  // takes over again.
  if (period != last_spectrum_period || count != last_spectrum_count || thread != 0) {
    FFT_Restart_Ave_A1 = 1;
    FFT_Restart_Ave_A2 = 1;
  }
  // The setting 0 to 6 gives 2 to 128 spectra; without averaging the depth is 1.
  const int depth = FFT_Ave_On ? 1 << (std::clamp(FFT_Ave, 0, 6) + 1) : 1;
  // In a ring record the oldest sample is not at index 0, so the write position is passed on; -1
  // marks a record in plain order.
  const int start = fr.Ring_Record() == 1 ? fr.Ring_Write_Pos() : -1;
  const int L = FFT_Log2_Size;
  bool computed = false;

  struct Channel_Spectrum {
    Channel ch;
    int32_t status;
    std::atomic<uint8_t>& recalc;
    std::atomic<uint8_t>& restart;
    Spectrum_State& state;
  };
  for (const Channel_Spectrum& s :
       {Channel_Spectrum{Channel::A1, status_a1, FFT_Recalc_A1, FFT_Restart_Ave_A1, spectrum_a1},
        Channel_Spectrum{Channel::A2, status_a2, FFT_Recalc_A2, FFT_Restart_Ave_A2, spectrum_a2}}) {
    // A recalculation asked for while the channel has no valid spectrum stays pending, as its flag
    // is cleared only past this test.
    if (!Transforms_Now(fr, s.status, s.recalc != 0)) continue;
    // Cleared before the work starts, so that a request arriving during the transform is kept for
    // the next paint.
    s.recalc = 0;
    last_spectrum_period = period;
    last_spectrum_count = count;
    s.state.Prepare(L);
    const size_t m = size_t{1} << L;
    const FFT_Peak peak = FFT_Power_Spectrum(
        L, FFT_Win, Frame_Sens(fr, s.ch), Trace_Buffers.Min(s.ch), count, start, !s.restart, depth,
        s.state.sums, s.state.counter, s.state.ring, s.state.ring_index,
        std::span<Complex>(s.state.work.data(), m), false);
    // The flag has been used by the transform above, so the next spectrum of this channel joins
    // the average begun here.
    s.restart = 0;
    fr.Set_FFT_Points(static_cast<int32_t>(m));
    // The peak is a fraction of the sample rate: 0.1 at a period of 1000 ps gives 100 MHz. A
    // record without a period gets 0 instead of a division by zero.
    const double hz = period > 0 ? peak.Frequency * 1e12 / static_cast<double>(period) : 0;
    if (s.ch == Channel::A1) {
      fr.Set_FFT_Peak_Freq_A1(hz);
      fr.Set_FFT_Peak_dB_A1(peak.Level);
      fr.Set_FFT_Peak_Valid_A1(peak.Valid);
      fr.Set_FFT_Avg_Count_A1(s.state.counter);
    } else {
      fr.Set_FFT_Peak_Freq_A2(hz);
      fr.Set_FFT_Peak_dB_A2(peak.Level);
      fr.Set_FFT_Peak_Valid_A2(peak.Valid);
      fr.Set_FFT_Avg_Count_A2(s.state.counter);
    }
    fr.Set_FFT_Window_Used(FFT_Win);
    computed = true;
  }
  // Both channels look at this tick, so it is cleared after the loop; cleared inside, it would
  // keep A2 from being transformed after A1.
  Paint_Frame_Tick = 0;
  // Needs both channels valid and at least one new transform; otherwise the earlier phase result
  // stands.
  if (status_a1 == 1 && status_a2 == 1 && computed)
    FFT_Phase_Difference(spectrum_a1.Transform(L), spectrum_a2.Transform(L), fr.FFT_Points());

  // With a spectrum on show the grid is left to this function, so it comes after the dimmed signal
  // traces and before the spectrum.
  if (form.Menu_Grid.Checked()) Draw_Grid(c);
  Draw_Cursors(form, c, false, true);

  const Spectrum_View view = Spectrum_On_Show(form, fr);
  if (!view.shown) return;
  const int bins = view.count;
  // Fills Spectrum_Screen with the bins scaled for the display and returns the top level, which is
  // stored for the channel on show.
  const int32_t top = Spectrum_To_Screen(view.sums, bins, view.divisor, view.a1 ? A1_Sens_uV : A2_Sens_uV,
                                         FFT_Scale, FFT_15dB_div != 0, Spectrum_Screen);
  (view.a1 ? FFT_Top_Level_A1 : FFT_Top_Level_A2) = top;
  const double px = Spectrum_Pixels_Per_Bin(fr, FFT_Zoom_Value);
  // The same array serves as minimum and maximum, so each bin is a single value and not a range.
  Draw_Trace(c, std::min(Draw_Mode, 1), Plot_Left, Plot_Top, Spectrum_Screen, Spectrum_Screen, bins, Color_FFT,
             1, 0, 0, px, FFT_View_Start, 0, 0, -1, -1, fr);
}

int32_t Zoom_Of_Items(TMFrm& form, bool smith) {
  // The Smith chart is always shown at zoom 1, whatever zoom item is checked.
  if (smith) return 1;
  if (form.Menu_IQ_Zoom_2.Checked()) return 2;
  if (form.Menu_IQ_Zoom_5.Checked()) return 5;
  if (form.Menu_IQ_Zoom_10.Checked()) return 10;
  if (form.Menu_IQ_Zoom_20.Checked()) return 20;
  return 1;
}

// Zoom 3 gives 10 and zoom 8 gives 500; 0 and numbers outside the table give 1.
int32_t FFT_Zoom_Of(int32_t zoom) {
  static constexpr int32_t values[9] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
  return zoom >= 1 && zoom <= 8 ? values[zoom] : 1;
}

}  // namespace

void Install_Decoded_Words_Hook(void (*hook)()) { Decoded_Words_Hook = hook; }

void Draw_Scope_Frame(TMFrm& form) {
  Paint_Scope_Frame(form, form.Back_Buffer.Canvas, form.Persistence_Buffer.Canvas);
}

void Paint_Scope_Frame(TMFrm& form, Canvas& bb, Canvas& persistence) {
  Frame_Record& fr = Acq_Frame_Info;
  const Frame_Record& bg = BG_Acq_Frame_Info;

  // Settled before anything is drawn, so that this paint already uses the interface the user
  // chose. A type of 0 raises no question.
  if (fr.Acq_Frame_Points() != 0 && Check_Dev_Type) {
    const auto type = static_cast<int32_t>(fr.Info_Dev_Type());
    if (type != 0 && type != WIN_DT) Ask_Device_Type(form, type);
  }
  Update_Caption(form);
  form.Panel_Color_TD.Set_Color(Acq_Run ? Color_Grid_Frame : ctl::Button_Face_Color);

  const bool smith = form.Menu_AA.Checked() && form.Menu_Smith_Chart.Checked();
  bb.Pen.Color = bb.Brush.Color = smith ? Color_Border : Color_Background;
  bb.Brush.Style = Brush_Style::Solid;
  bb.FillRect(Plot_Left, Plot_Top, Plot_Left + Plot_Width + 1, Plot_Top + Plot_Height + 1);

  // A spectrum needs its channel on screen.
  for (const Channel ch : {Channel::A1, Channel::A2}) {
    ctl::Menu_Item& fft = ch == Channel::A1 ? form.Menu_FFT_A1 : form.Menu_FFT_A2;
    const bool on = Channel_Item(form, ch).Checked();
    // Has to come before the items are read below, so that a channel taken off the screen loses
    // its spectrum in this same paint.
    fft.Set_Enabled(on);
    if (!on) fft.Set_Checked(false);
  }
  const bool fft_a1 = form.Menu_FFT_A1.Checked(), fft_a2 = form.Menu_FFT_A2.Checked();
  // With FFT_Calc_Both, one checked spectrum requests the other channel's too, even if that item
  // is unchecked, since the phase difference needs both.
  const int32_t status_a1 = FFT_Status(fr, Channel::A1, fft_a1 || (fft_a2 && FFT_Calc_Both));
  const int32_t status_a2 = FFT_Status(fr, Channel::A2, fft_a2 || (fft_a1 && FFT_Calc_Both));
  fr.Set_FFT_Status_A1(status_a1);
  fr.Set_FFT_Status_A2(status_a2);
  const bool spectrum_on = status_a1 == 1 || status_a2 == 1;
  // Signal traces are left out for analyser records, in analyser mode, and under a spectrum when
  // FFT_View_Sig is off.
  const bool traces_on = !((!FFT_View_Sig && (fft_a1 || fft_a2)) || fr.Analyser_Kind() != 0 || NA_AA_Mode);

  int32_t bg_colors[Channel_Count], live_colors[Channel_Count];
  for (int k = 0; k < Channel_Count; ++k) {
    // Background traces are dimmed once to stand back from the live ones. With a spectrum both
    // sets are dimmed again, so the spectrum stands out and the order between them is kept.
    bg_colors[k] = Blend_Color(Screen_Colors[k], Color_Background, 2);
    live_colors[k] = Screen_Colors[k];
    if (spectrum_on) {
      bg_colors[k] = Blend_Color(bg_colors[k], Color_Background, 2);
      live_colors[k] = Blend_Color(Screen_Colors[k], Color_Background, 2);
    }
  }
  // Set before the scroll bar and Draw_Spectrum, which both take the transform length from it.
  FFT_Log2_Size = Log2_Size(fr);

  ctl::Scroll_Bar& bar = form.ScrollBar_X_POS;
  if (spectrum_on) {
    // The bar moves over the bins drawn (ten at a step over the thread's).
    const int64_t points = Shown_Transform_Points(fr, status_a1, status_a2);
    // Only half of a transform's points are bins to show. 1024 points computed here give a range
    // of 512; 65536 points from the thread give 6553 / 2 = 3276 steps of ten bins.
    const int half = Clamp_Count((fr.Thread_FFT_Channel() != 0 ? points / 10 : points) / 2);
    // A position left over from a longer spectrum goes back to the start, not to the new end.
    FFT_View_Start = bar.Position() > half ? 0 : bar.Position();
    bar.Set_Params(FFT_View_Start, 0, half);
    // Multiplied only after the bar has been set: the bar holds steps, FFT_View_Start holds bins,
    // so step 3276 becomes bin 32760.
    if (fr.Thread_FFT_Channel() != 0) FFT_View_Start = Clamp_Index(int64_t{FFT_View_Start} * 10);
  } else {
    const int max = std::max(smith ? fr.Acq_Frame_Points() : fr.Analog_Count(), 0);
    // Changed only when no spectrum is on, so the signal traces under a spectrum keep the start
    // they had before.
    View_Start = bar.Position() > max ? 0 : bar.Position();
    bar.Set_Params(View_Start, 0, max);
    if (form.Menu_Grid.Checked()) {
      if (smith) Draw_Smith_Chart(bb, AA_R0);
      else Draw_Grid(bb);
    }
    if (form.Menu_TrigPosL.Checked() && !NA_AA_Mode) Draw_Trig_Position(bb);
  }

  Sinc_Used = 0;
  // Built after the scroll bar has settled View_Start, from which the first logic sample is
  // derived.
  const Frame_Geometry g{Pixels_Per_Sample(fr.Sample_Period_Ps()), Pixels_Per_Sample(fr.Digital_Period_Ps()),
                         Clamp_Index(int64_t{View_Start} * Logic_Samples_Per_Sample(fr))};

  if (bg.Acq_Frame_Points() != 0 && form.Menu_BG_View.Checked() && traces_on) Draw_Background(form, bb, bg_colors);

  // Live traces accumulate in the persistence bitmap, or go straight to the back buffer.
  const bool persist = form.Menu_Persistence.Checked() && !spectrum_on;
  Canvas& live = persist ? persistence : bb;
  const int live_x = persist ? 0 : Plot_Left, live_y = persist ? 0 : Plot_Top;
  // Also called with persistence off for as long as Fade_Done is not set.
  if (persist || !Fade_Done) Persistence_Fade(form, form.Persistence_Buffer);
  if (traces_on) Draw_Live_Traces(form, live, live_x, live_y, g, live_colors);
  // Pixels in the key colour are left out, so the grid and background traces already on the back
  // buffer show through.
  if (persist) bb.Draw_Transparent(Plot_Left, Plot_Top, form.Persistence_Buffer, static_cast<int32_t>(Fade_Key));

  if (Dec_Type != 0 && fr.Acq_Frame_Points() != 0) Decode_Serial(form, bb, g, traces_on, live_colors);
  if (form.Menu_Trig_T.Checked() && traces_on) Draw_Trig_Event_Time(form, bb);

  IQ_Zoom_Value = Zoom_Of_Items(form, smith);
  // With markers in analyser mode the cursors are drawn here, beneath the curves; the later call
  // is then skipped.
  if (!smith && NA_AA_Mode && IQ_Markers) Draw_Cursors(form, bb, false, true);
  Draw_Analyser_Curves(form, bb);

  // Must be set before Draw_Spectrum, which works out the pixels per bin from it.
  FFT_Zoom_Value = FFT_Zoom_Of(FFT_Zoom);
  if (spectrum_on) Draw_Spectrum(form, bb, status_a1, status_a2);

  // Under a spectrum the last argument is false, because Draw_Spectrum has already made the call
  // for that part of the cursors.
  if (!smith && !(NA_AA_Mode && IQ_Markers)) Draw_Cursors(form, bb, true, !spectrum_on);
  Draw_FFT_Warning(form, bb);
  if (fr.Analyser_Kind() != 0 && NA_AA_Mode) Draw_Generator_Warning(bb, fr.Analyser_Kind() == 2);
  if (!smith) Draw_Extra_Info(form, bb);
}
