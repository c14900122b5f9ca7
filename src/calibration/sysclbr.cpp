#include "calibration/sysclbr.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "calibration/clbr_adc.h"
#include "platform/format_value.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_CLBR* Form_CLBR = nullptr;

namespace {

constexpr int Test_Group = 1, Thresh_Group = 2;
constexpr int Progress_Max = 100;

// Edit colours (0x00BBGGRR): a text that is no number, the edit being typed in, the rest.
constexpr int32_t Color_Not_A_Number = 0xFF00FF, Color_Focused = 0x00FFFF, Color_Window = 0xFFFFFF;

// Generator DAC codes at which the three calibration voltages are defined.
constexpr int32_t Gen_Point_Codes[3] = {32768, 8192, 57344};
// Adjust codes at which the five frequency points are defined.
constexpr int32_t Freq_Point_Codes[5] = {16384, 24576, 32768, 40960, 49152};

constexpr Clbr_Field<int16_t> Gen_Fields[3] = {Gen_Clbr_V1, Gen_Clbr_V2, Gen_Clbr_V3};

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// The program's text-to-number with a default: a text that does not parse gives `fallback`.
double Str_To_Float_Def(const std::string& text, double fallback) {
  double v = fallback;
  return Parse_Float(text, v) ? v : fallback;
}

bool Is_Float_Text(const std::string& text) {
  double v = 0;
  return Parse_Float(text, v);
}

// Whether a typed value, in units of 1/scale, fits a signed 16-bit field of the record.
bool Fits_Field_16(const std::string& text, double scale) {
  double v = 0;
  if (!Parse_Float(text, v)) return false;
  const int64_t r = Round_To_Int(v * scale);
  return r != INT64_MIN && r >= INT16_MIN && r <= INT16_MAX;
}

// A typed value for a signed 16-bit field of the record, rounded; a value the field cannot hold
// leaves it as it was (it would wrap round to a wrong value of the other sign).
int16_t Field_16(double v, int16_t now) {
  const int64_t r = Round_To_Int(v);
  return r == INT64_MIN || r < INT16_MIN || r > INT16_MAX ? now : static_cast<int16_t>(r);
}

std::string Volts(double uV, int digits) { return Format_Value_Unit(uV, 1, -digits, false); }

// The scroll-bar range and signedness of each trim byte (record bytes 8..20).
struct Trim_Range {
  int min, max;
};
constexpr Trim_Range Trim_Ranges[13] = {{0, 255},    {0, 255},    {-128, 127}, {-128, 127}, {0, 255},
                                        {0, 255},    {-128, 127}, {-128, 127}, {0, 255},    {0, 3},
                                        {0, 255},    {0, 255},    {0, 3}};

int Trim_Position(int index) {
  const uint8_t b = LAST_VALID_SYS_CLBR.bytes[ADC_Trims_Offset + static_cast<size_t>(index)];
  return Trim_Ranges[index].min < 0 ? static_cast<int8_t>(b) : b;
}

// Test button captions, English and Russian, in their numbering.
struct Caption {
  const char* english;
  const char* russian;
};
constexpr Caption Test_Captions[18] = {
    {"SET", "УСТ"},          {"Test 0V", "Тест 0В"},   {"3V Gain", "Усил. 3В"}, {"Test -3V", "Тест -3В"},
    {"Test 3V", "Тест 3В"},  {"1 kHz", "1 кГц"},       {"HF FFT", "ВЧ FFT"},    {"Auto", "Авто"},
    {"HF FFT", "ВЧ FFT"},    {"FFT", "FFT"},           {"FFT", "FFT"},          {"Auto", "Авто"},
    {"10 kHz", "10 кГц"},    {"100 kHz", "100 кГц"},   {"1 MHz", "1 МГц"},      {"10 MHz", "10 МГц"},
    {"50 MHz", "50 МГц"},    {"D. Corr.", "Корр. ЦАП"}};
constexpr Caption Thresh_Captions[3] = {{"0.5 V", "0.5 В"}, {"1.5 V", "1.5 В"}, {"2.5 V", "2.5 В"}};
constexpr int32_t Thresh_uV[3] = {500000, 1500000, 2500000};

}  // namespace

std::array<ctl::Speed_Button*, 18> TForm_CLBR::Test_Buttons() {
  return {&SpeedButton_Set_x,         &SpeedButton_TST_0V,        &SpeedButton_TST_3VG,
          &SpeedButton_TST_M3V,       &SpeedButton_TST_3V,        &SpeedButton_ADC_Test1,
          &SpeedButton_ADC_Test2,     &SpeedButton_ADC_Clbr_Auto, &SpeedButton_ADC_Test3,
          &SpeedButton_Dither_FFT_A1, &SpeedButton_Dither_FFT_A2, &SpeedButton_Freq_Clbr_Auto,
          &SpeedButton_D_Ch_Test1,    &SpeedButton_D_Ch_Test2,    &SpeedButton_D_Ch_Test3,
          &SpeedButton_D_Ch_Test4,    &SpeedButton_D_Ch_Test5,    &SpeedButton_DAC_CORR};
}

std::array<ctl::Scroll_Bar*, 13> TForm_CLBR::Trim_Bars() {
  return {&ScrollBar_ADC0_GAIN,   &ScrollBar_ADC1_GAIN,   &ScrollBar_ADC0_OFFSET, &ScrollBar_ADC1_OFFSET,
          &ScrollBar_ADC2_GAIN,   &ScrollBar_ADC3_GAIN,   &ScrollBar_ADC2_OFFSET, &ScrollBar_ADC3_OFFSET,
          &ScrollBar_Dith_AMP_A1, &ScrollBar_Dith_RC_A1,  &ScrollBar_Dith_PH_A1,  &ScrollBar_Dith_AMP_A2,
          &ScrollBar_Dith_RC_A2};
}

std::array<ctl::Edit*, 5> TForm_CLBR::Point_Edits() {
  return {&Edit_FPnt_1, &Edit_FPnt_2, &Edit_FPnt_3, &Edit_FPnt_4, &Edit_FPnt_5};
}

TForm_CLBR::TForm_CLBR()
    : ctl::Form("Form_CLBR"), no_data_wait_([] { return Sys_Clbr_ADC_Step != 0; }, No_Data_Line(Label_No_Data)) {
  Set_Client_Size(1008, 486);
  Build();
  Apply_Captions();
  On_Show = [this] { FormShow(); };
  On_Close = [this] { Stop(); };
}

void TForm_CLBR::Build() {
  const auto place = ctl::Place;
  const auto bar = [](ctl::Scroll_Bar& b, int min, int max, int large) {
    b.Set_Params(min, min, max);
    b.Large_Change = large;
  };

  // Generator.
  place(GroupBox_Gen_Clbr, *this, 8, 8, 520, 122);
  ctl::Label* v_labels[3] = {&Label_V1, &Label_V2, &Label_V3};
  ctl::Edit* v_edits[3] = {&Edit_V1, &Edit_V2, &Edit_V3};
  for (int k = 0; k < 3; ++k) {
    place(*v_labels[k], GroupBox_Gen_Clbr, 10 + 114 * k, 25, 22, 18);
    v_labels[k]->Set_Caption("V" + std::to_string(k + 1));
    place(*v_edits[k], GroupBox_Gen_Clbr, 34 + 114 * k, 22, 80, 22);
    v_edits[k]->On_Change = [this] { Edit_V1Change(); };
    v_edits[k]->On_Enter = [this, k] { Edit_V_Enter(k + 1); };
  }
  place(Label_GEN_STAT, GroupBox_Gen_Clbr, 360, 25, 150, 18);
  Label_GEN_STAT.Bold = true;
  ctl::Speed_Button* gen_tests[5] = {&SpeedButton_Set_x, &SpeedButton_TST_0V, &SpeedButton_TST_M3V,
                                      &SpeedButton_TST_3V, &SpeedButton_TST_3VG};
  for (int k = 0; k < 5; ++k) place(*gen_tests[k], GroupBox_Gen_Clbr, 10 + 84 * k, 54, 80, 24);
  place(SpeedButton_DAC_CORR, GroupBox_Gen_Clbr, 10, 88, 80, 24);
  place(ScrollBar_DAC_CORR, GroupBox_Gen_Clbr, 94, 91, 256, 18);
  bar(ScrollBar_DAC_CORR, 0, 255, 8);
  place(Label_DAC_CORR, GroupBox_Gen_Clbr, 360, 91, 150, 18);

  // Logic inputs.
  place(GroupBox_D_Ch_Test, *this, 536, 8, 464, 122);
  ctl::Speed_Button* d_tests[5] = {&SpeedButton_D_Ch_Test1, &SpeedButton_D_Ch_Test2, &SpeedButton_D_Ch_Test3,
                                    &SpeedButton_D_Ch_Test4, &SpeedButton_D_Ch_Test5};
  for (int k = 0; k < 5; ++k) place(*d_tests[k], GroupBox_D_Ch_Test, 10 + 74 * k, 22, 70, 24);
  ctl::Speed_Button* thresholds[3] = {&SpeedButton_Thresh_1, &SpeedButton_Thresh_2, &SpeedButton_Thresh_3};
  for (int k = 0; k < 3; ++k) {
    place(*thresholds[k], GroupBox_D_Ch_Test, 10 + 74 * k, 52, 70, 24);
    thresholds[k]->Set_Group_Index(Thresh_Group);
    thresholds[k]->Set_Allow_All_Up(true);
    thresholds[k]->On_Click = [this, k] { Thresh_Click(k + 1); };
  }
  ctl::Label* d_labels[4] = {&Label_D1, &Label_D2, &Label_D3, &Label_D4};
  for (int k = 0; k < 4; ++k) place(*d_labels[k], GroupBox_D_Ch_Test, 10 + 226 * (k % 2), 82 + 18 * (k / 2), 222, 18);

  // The converters: A1 with the automatic calibration, A2 alike without it.
  place(GroupBox_ADC_A1_Clbr, *this, 8, 138, 328, 300);
  place(GroupBox_ADC_A2_Clbr, *this, 344, 138, 328, 300);
  place(SpeedButton_ADC_Test1, GroupBox_ADC_A1_Clbr, 10, 22, 70, 24);
  place(SpeedButton_ADC_Test2, GroupBox_ADC_A1_Clbr, 84, 22, 70, 24);
  place(SpeedButton_ADC_Clbr_Auto, GroupBox_ADC_A1_Clbr, 158, 22, 70, 24);
  place(Label_ADC_A1_STAT, GroupBox_ADC_A1_Clbr, 236, 25, 84, 18);
  place(ProgressBar_ADC_Clbr, GroupBox_ADC_A1_Clbr, 10, 52, 306, 14);
  place(SpeedButton_ADC_Test3, GroupBox_ADC_A2_Clbr, 84, 22, 70, 24);
  place(Label_ADC_A2_STAT, GroupBox_ADC_A2_Clbr, 236, 25, 84, 18);
  Label_ADC_A1_STAT.Bold = Label_ADC_A2_STAT.Bold = true;
  ProgressBar_ADC_Clbr.Max = Progress_Max;

  struct Channel_Rows {
    ctl::Group_Box* box;
    ctl::Label* match;
    ctl::Label* trims[4];
    int first_bar;
    ctl::Label* dither;
    ctl::Speed_Button* dither_fft;
    ctl::Label* dither_labels[3];
    int first_dither_bar, dither_bars;
  };
  const Channel_Rows rows[2] = {
      {&GroupBox_ADC_A1_Clbr, &Label_ADC_A1_Match,
       {&Label_ADC0_GAIN, &Label_ADC1_GAIN, &Label_ADC0_OFFSET, &Label_ADC1_OFFSET}, 0,
       &Label_Dither_A1_Comp, &SpeedButton_Dither_FFT_A1,
       {&Label_Dith_AMP_A1, &Label_Dith_RC_A1, &Label_Dith_PH_A1}, 8, 3},
      {&GroupBox_ADC_A2_Clbr, &Label_ADC_A2_Match,
       {&Label_ADC2_GAIN, &Label_ADC3_GAIN, &Label_ADC2_OFFSET, &Label_ADC3_OFFSET}, 4,
       &Label_Dither_A2_Comp, &SpeedButton_Dither_FFT_A2,
       {&Label_Dith_AMP_A2, &Label_Dith_RC_A2, nullptr}, 11, 2}};
  const auto bars = Trim_Bars();
  for (const Channel_Rows& r : rows) {
    place(*r.match, *r.box, 10, 72, 300, 18);
    for (int k = 0; k < 4; ++k) {
      place(*bars[static_cast<size_t>(r.first_bar + k)], *r.box, 10, 94 + 22 * k, 150, 18);
      place(*r.trims[k], *r.box, 166, 94 + 22 * k, 156, 18);
    }
    place(*r.dither, *r.box, 10, 186, 226, 18);
    place(*r.dither_fft, *r.box, 246, 182, 70, 24);
    for (int k = 0; k < r.dither_bars; ++k) {
      place(*bars[static_cast<size_t>(r.first_dither_bar + k)], *r.box, 10, 212 + 22 * k, 150, 18);
      place(*r.dither_labels[k], *r.box, 166, 212 + 22 * k, 156, 18);
    }
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    bar(*bars[i], Trim_Ranges[i].min, Trim_Ranges[i].max, Trim_Ranges[i].max == 3 ? 1 : 8);
    bars[i]->On_Change = [this, i] { Trim_Change(static_cast<int>(i)); };
  }

  // The reference oscillator.
  place(GroupBox_Freq_Clbr, *this, 680, 138, 320, 300);
  place(SpeedButton_Freq_Clbr_Auto, GroupBox_Freq_Clbr, 10, 22, 70, 24);
  place(SpeedButton_Freq_Tst_0PPM, GroupBox_Freq_Clbr, 84, 22, 70, 24);
  place(ProgressBar_Freq_Clbr, GroupBox_Freq_Clbr, 10, 52, 298, 14);
  ProgressBar_Freq_Clbr.Max = Progress_Max;
  place(ScrollBar_FREQ_ADJ, GroupBox_Freq_Clbr, 10, 74, 298, 18);
  bar(ScrollBar_FREQ_ADJ, 0, 65535, 1024);
  place(Label_F_Adj, GroupBox_Freq_Clbr, 10, 96, 298, 18);
  place(Label_Freq_Ref, GroupBox_Freq_Clbr, 10, 125, 176, 18);
  place(Edit_Ref_Freq, GroupBox_Freq_Clbr, 190, 122, 118, 22);
  place(Label_F_dF, GroupBox_Freq_Clbr, 10, 152, 298, 18);
  place(Label_Freq_Ref_Pnt, GroupBox_Freq_Clbr, 10, 182, 298, 18);
  const auto points = Point_Edits();
  for (int k = 0; k < 5; ++k) {
    place(*points[static_cast<size_t>(k)], GroupBox_Freq_Clbr, 10 + 60 * k, 204, 56, 22);
    points[static_cast<size_t>(k)]->On_Change = [this] { Edit_FPnt_1Change(); };
    points[static_cast<size_t>(k)]->On_Enter = [this, k] { Edit_FPnt_Enter(k + 1); };
  }
  Edit_Ref_Freq.On_Change = [this] { Edit_FPnt_1Change(); };
  Edit_Ref_Freq.On_Enter = [this] { Sys_Clbr_Show_Results(); };

  // The test set: one exclusive group whose buttons the code may all release.
  const auto tests = Test_Buttons();
  for (size_t i = 0; i < tests.size(); ++i) {
    tests[i]->Set_Group_Index(Test_Group);
    tests[i]->Set_Allow_All_Up(true);
    tests[i]->On_Click = [this, i] { Test_Button_Click(static_cast<int>(i) + 1); };
  }
  SpeedButton_Freq_Tst_0PPM.On_Click = [this] { SpeedButton_Freq_Tst_0PPMClick(); };
  ScrollBar_FREQ_ADJ.On_Change = [this] { ScrollBar_FREQ_ADJChange(); };
  ScrollBar_FREQ_ADJ.On_Scroll = [this](ctl::Scroll_Code, int&) { Button_Cancel.Set_Focus(); };
  ScrollBar_DAC_CORR.On_Change = [this] { ScrollBar_DAC_CORRChange(); };

  place(Label_No_Data, *this, 8, 454, 816, 18);
  place(Button_OK, *this, 832, 450, 80, 26);
  place(Button_Cancel, *this, 920, 450, 80, 26);
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);
  Button_OK.On_Click = [this] { Stop(); };
  Button_Cancel.On_Click = [this] { Stop(); };

  Timer_Sys_Clbr.Set_Interval(100);
  Timer_Sys_Clbr.On_Timer = [this] { Timer_Sys_ClbrTimer(); };
  Timers.push_back(&Timer_Sys_Clbr);
}

void TForm_CLBR::Apply_Captions() {
  Set_Caption(Tr("System Calibrate", "Системная калибровка"));
  GroupBox_Gen_Clbr.Set_Caption(Tr("Generator Calibration", "Калибровка генератора"));
  GroupBox_ADC_A1_Clbr.Set_Caption(Tr("ADC A1 Calibration", "Калибровка АЦП A1"));
  GroupBox_ADC_A2_Clbr.Set_Caption(Tr("ADC A2 Calibration", "Калибровка АЦП A2"));
  Label_ADC_A1_Match.Set_Caption(Tr("ADC A1 Matching", "Согласование АЦП A1"));
  Label_ADC_A2_Match.Set_Caption(Tr("ADC A2 Matching", "Согласование АЦП A2"));
  Label_Dither_A1_Comp.Set_Caption(Tr("Dither A1 Compensation", "Компенсация дизеринга A1"));
  Label_Dither_A2_Comp.Set_Caption(Tr("Dither A2 Compensation", "Компенсация дизеринга A2"));
  GroupBox_Freq_Clbr.Set_Caption(Tr("System Frequency Calibration", "Калибровка системной частоты"));
  Label_Freq_Ref.Set_Caption(Tr("Reference Frequency (Hz)", "Опорная частота (Гц)"));
  Label_F_dF.Set_Caption(Tr("F Meter = ", "Частотомер = "));
  Label_Freq_Ref_Pnt.Set_Caption(Tr("Calibration Reference Values", "Калибровочные значения"));
  SpeedButton_Freq_Tst_0PPM.Set_Caption("0 PPM");
  Button_Cancel.Set_Caption(Tr("Cancel", "Отмена"));
  const auto tests = Test_Buttons();
  for (size_t i = 0; i < tests.size(); ++i)
    tests[i]->Set_Caption(Tr(Test_Captions[i].english, Test_Captions[i].russian));
  ctl::Speed_Button* thresholds[3] = {&SpeedButton_Thresh_1, &SpeedButton_Thresh_2, &SpeedButton_Thresh_3};
  for (int k = 0; k < 3; ++k) thresholds[k]->Set_Caption(Tr(Thresh_Captions[k].english, Thresh_Captions[k].russian));
}

// ---- Show ----------------------------------------------------------------------------------------

void TForm_CLBR::FormShow() {
  Show_Busy = true;
  Button_Cancel.Set_Focus();
  OK_Enabled_At_Show = Device_Connected != 0;
  Button_OK.Set_Enabled(OK_Enabled_At_Show);

  // The main window shows what the tests need: every channel, no cursors, no persistence,
  // sin(x)/x, no spectrum, probes x1, no analyser, and the spectrum settings of the tests.
  if (MFrm) {
    TMFrm& w = *MFrm;
    w.Menu_CH_A1.Set_Checked(true);
    w.Menu_CH_A2.Set_Checked(Type_Bit1 != 0);
    for (ctl::Menu_Item* m : {&w.Menu_CH_D1, &w.Menu_CH_D2, &w.Menu_CH_D3, &w.Menu_CH_D4}) m->Set_Checked(true);
    for (ctl::Menu_Item* m : {&w.Menu_Markers_1, &w.Menu_Markers_2, &w.Menu_Persistence, &w.Menu_FFT_A1,
                              &w.Menu_FFT_A2, &w.Menu_NA, &w.Menu_AA})
      m->Set_Checked(false);
    w.Menu_Sinxx.Set_Checked(true);
    w.Menu_A1_x1.Set_Checked(true);
    w.Menu_A2_x1.Set_Checked(true);
    w.SpeedButton_Strobo.Set_Down(false);
  }
  FFT_Size = 7;
  FFT_Win = 2;
  FFT_Scale = 1;
  FFT_Ave_On = 1;
  FFT_Ave = 2;
  FFT_Zoom = 0;
  FFT_15dB_div = 0;
  FFT_View_Sig = 1;
  FFT_Calc_Both = 0;
  if (MFrm) Apply_Settings(*MFrm);

  Sys_Clbr_Set_Test_Button(0);
  GroupBox_ADC_A2_Clbr.Set_Visible(Type_Bit1 != 0);
  GroupBox_Gen_Clbr.Set_Visible(Type_Bit0 != 0);
  const bool full = Type_Mini == 0;
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &Edit_V1, &Edit_V2, &Edit_V3, &Label_V1, &Label_V2, &Label_V3, &Label_GEN_STAT,
           &SpeedButton_Set_x, &SpeedButton_TST_M3V, &SpeedButton_TST_3V})
    c->Set_Visible(full);

  Sys_Clbr_ADC_Step = 0;
  Sys_Clbr_Freq_Tick = 0;
  ProgressBar_ADC_Clbr.Set_Position(0);
  ProgressBar_Freq_Clbr.Set_Position(0);
  Sys_Clbr_DFT_Bin = 25;
  Set_Sys_Clbr_Results(Sys_Clbr_Initial_Results());
  Sys_Clbr_Ready = 0;
  in_message_ = false;

  Sys_Clbr_Active = Button_OK.Enabled() ? 1 : 0;
  Timer_Sys_Clbr.Set_Timer_Enabled(Button_OK.Enabled());

  const Clbr_Block& rec = LAST_VALID_SYS_CLBR;
  ctl::Edit* v_edits[3] = {&Edit_V1, &Edit_V2, &Edit_V3};
  for (int k = 0; k < 3; ++k) v_edits[k]->Set_Text(Format_Fixed(rec.Get(Gen_Fields[k]) * 0.0001, 3));
  Edit_Ref_Freq.Set_Text(Format_Fixed(Ref_Freg, 1));
  const auto points = Point_Edits();
  for (int k = 0; k < 5; ++k)
    points[static_cast<size_t>(k)]->Set_Text(Format_Fixed(rec.Get(Freq_Adj_Point(k + 1)) * 0.01, 2));
  const auto bars = Trim_Bars();
  for (size_t i = 0; i < bars.size(); ++i) bars[i]->Set_Position(Trim_Position(static_cast<int>(i)));
  ScrollBar_FREQ_ADJ.Set_Position(Ppm_To_Freq_Adj_Code(0));
  ScrollBar_DAC_CORR.Set_Position(rec.Get(DAC_CORR));

  SpeedButton_Thresh_3.Set_Down(true);
  Sys_Clbr_D_Thresh_uV = 2500000;
  Apply_Captions();
  Show_Busy = false;
  Sys_Clbr_Show_Results();
}

void TForm_CLBR::Stop() {
  Sys_Clbr_Active = 0;
  Timer_Sys_Clbr.Set_Timer_Enabled(false);
  Sys_Clbr_ADC_Step = 0;
  Sys_Clbr_Freq_Tick = 0;
}

void TForm_CLBR::Send() {
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

void TForm_CLBR::Sys_Clbr_Set_Test_Button(int n) {
  const auto tests = Test_Buttons();
  for (size_t i = 0; i < tests.size(); ++i) tests[i]->Set_Down(static_cast<int>(i) + 1 == n);
}

// ---- Edits ------------------------------------------------------------------------------------

void TForm_CLBR::Edit_V1Change() {
  if (Show_Busy) return;
  const ctl::Edit* edits[3] = {&Edit_V1, &Edit_V2, &Edit_V3};
  for (int k = 0; k < 3; ++k) {
    const int16_t now = LAST_VALID_SYS_CLBR.Get(Gen_Fields[k]);
    LAST_VALID_SYS_CLBR.Set(Gen_Fields[k], Field_16(Str_To_Float_Def(edits[k]->Text(), now * 0.0001) * 10000, now));
  }
  Sys_Clbr_Show_Results();
}

void TForm_CLBR::Edit_FPnt_1Change() {
  if (Show_Busy) return;
  Ref_Freg = Str_To_Float_Def(Edit_Ref_Freq.Text(), Ref_Freg);
  const auto points = Point_Edits();
  for (int k = 1; k <= 5; ++k) {
    const int16_t now = LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(k));
    LAST_VALID_SYS_CLBR.Set(Freq_Adj_Point(k),
                            Field_16(Str_To_Float_Def(points[static_cast<size_t>(k - 1)]->Text(), now * 0.01) * 100, now));
  }
  Sys_Clbr_Show_Results();
}

void TForm_CLBR::Edit_V_Enter(int k) {
  if (Show_Busy) return;
  // The generator's output goes to the raw DAC code at which the voltage is defined; the user
  // measures it and types it in.
  Sys_Clbr_Set_Test_Button(0);
  Sys_Clbr_Setup_ADC_Test(ScrollBar_FREQ_ADJ.Position());
  Register_Image& r = Device_Register_Image;
  r.Set(Reg_Gen_Level_Code, Gen_Point_Codes[k - 1]);
  r.Set(Reg_DDS_Start, 0);
  r.Set(Reg_Gen_Ampl_mV, 0);
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::Edit_FPnt_Enter(int k) {
  // The oscillator goes to the code at which point k is defined.
  Device_Register_Image.Set(Reg_Freq_Meter_Src, 1);
  ScrollBar_FREQ_ADJ.Set_Position(Freq_Point_Codes[k - 1]);
}

// ---- Buttons --------------------------------------------------------------------------------------

void TForm_CLBR::Test_Button_Click(int n) {
  if (n == 8) return Adc_Auto_Start();
  if (n == 12) return Freq_Auto_Start();
  Button_Cancel.Set_Focus();
  Sys_Clbr_Set_Test_Button(n);
  Sys_Clbr_Setup_ADC_Test(ScrollBar_FREQ_ADJ.Position());
  Register_Image& r = Device_Register_Image;
  const auto high_rate = [&r](int32_t bin) {
    Time_Per_Div = 10000;
    r.Set(Reg_Timebase, 1);
    if (bin > 0) {
      Sys_Clbr_DFT_Bin = bin;
      r.Set(Reg_DDS_Start, Sys_Clbr_DDS_Word(bin));
    }
  };
  const auto spectrum = [](ctl::Menu_Item TMFrm::*item, std::atomic<uint8_t>& restart) {
    if (MFrm) ((*MFrm).*item).Set_Checked(true);
    restart = 1;
  };
  switch (n) {
    case 1:  // generator mode 5 at 3000 mV on the raw middle code
      r.Set(Reg_Gen_Level_Code, 32768);
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_Gen_Wave, 5);
      r.Set(Reg_Gen_Ampl_mV, 3000);
      break;
    case 2:  // DC at the calibrated 0 V
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_Gen_Ampl_mV, 0);
      break;
    case 3:  // generator mode 5 at 3000 mV on the calibrated 0 V
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_Gen_Wave, 5);
      r.Set(Reg_Gen_Ampl_mV, 3000);
      break;
    case 4:
    case 5:  // DC -3 V, +3 V
      r.Set(Reg_Gen_Level_Code, Gen_Level_To_DAC_Code(n == 4 ? -3000000 : 3000000));
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_Gen_Ampl_mV, 0);
      break;
    case 6: break;  // the ADC test sine
    case 7:
    case 9:  // 40 MHz sine, spectrum of A1 / A2
      high_rate(2000);
      if (n == 7) spectrum(&TMFrm::Menu_FFT_A1, FFT_Restart_Ave_A1);
      else spectrum(&TMFrm::Menu_FFT_A2, FFT_Restart_Ave_A2);
      break;
    case 10:
    case 11:  // no signal: the dither in the spectrum of A1 / A2
      high_rate(0);
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_Gen_Ampl_mV, 0);
      if (n == 10) spectrum(&TMFrm::Menu_FFT_A1, FFT_Restart_Ave_A1);
      else spectrum(&TMFrm::Menu_FFT_A2, FFT_Restart_Ave_A2);
      break;
    case 13:  // about 9.52 kHz into the logic inputs
      Time_Per_Div = 200000;
      r.Set(Reg_Timebase, 21);
      Sys_Clbr_DFT_Bin = 10;
      r.Set(Reg_DDS_Start, Sys_Clbr_DDS_Word(10));
      r.Set(Reg_Gen_Ampl_mV, 3000);
      break;
    case 14:
    case 15:
    case 16:
    case 17: {  // 100 kHz, 1.02 MHz, 10.02 MHz, 50.02 MHz
      constexpr int32_t bins[4] = {5, 51, 501, 2501};
      high_rate(bins[n - 14]);
      r.Set(Reg_Gen_Ampl_mV, 3000);
      break;
    }
    case 18:  // the spectrum of a 3.5555555 MHz sine
      Time_Per_Div = 50;
      r.Set(Reg_Timebase, 1);
      r.Set(Reg_DDS_Start, 2501999753890);
      r.Set(Reg_Gen_Ampl_mV, Type_Mini ? 1200 : 2200);
      r.Set(Reg_Capture_En, 0x21);
      r.Set_Bit(Reg_Acq_Mode, 5, true);
      r.Set_Bit(Reg_Sampling, 1, true);
      FFT_Zoom = 2;
      spectrum(&TMFrm::Menu_FFT_A1, FFT_Restart_Ave_A1);
      break;
    default: break;
  }
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::Thresh_Click(int k) {
  Sys_Clbr_D_Thresh_uV = Thresh_uV[k - 1];
  const int32_t code = Thresh_To_DAC_Code(Sys_Clbr_D_Thresh_uV / 1000);
  Device_Register_Image.Set(Reg_D_Thresh_1, code);
  Device_Register_Image.Set(Reg_D_Thresh_2, code);
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::SpeedButton_Freq_Tst_0PPMClick() {
  Button_Cancel.Set_Focus();
  if (SpeedButton_Freq_Clbr_Auto.Down()) Sys_Clbr_Set_Test_Button(0);
  ScrollBar_FREQ_ADJ.Set_Position(Ppm_To_Freq_Adj_Code(0));
}

// ---- Scroll bars ----------------------------------------------------------------------------------

void TForm_CLBR::Trim_Change(int index) {
  if (Show_Busy) return;
  const int pos = Trim_Bars()[static_cast<size_t>(index)]->Position();
  LAST_VALID_SYS_CLBR.bytes[ADC_Trims_Offset + static_cast<size_t>(index)] = static_cast<uint8_t>(pos);
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::ScrollBar_FREQ_ADJChange() {
  if (Show_Busy) return;
  Device_Register_Image.Set(Reg_Freq_Adj_Code, ScrollBar_FREQ_ADJ.Position());
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::ScrollBar_DAC_CORRChange() {
  if (Show_Busy) return;
  LAST_VALID_SYS_CLBR.Set(DAC_CORR, static_cast<uint8_t>(ScrollBar_DAC_CORR.Position()));
  Build_Dac_Corr_Table();
  Sys_Clbr_Show_Results();
  Publish_Worker_Snapshot();  // the table the request sends is the one just built
  Send_Dac_Corr_Table_Req = 1;
  Send();
}

// ---- Automatic calibrations -----------------------------------------------------------------------

void TForm_CLBR::Adc_Auto_Start() {
  Sys_Clbr_Set_Test_Button(8);
  // A second click while the run goes changes nothing: the trims it put back on a failure are
  // still those from before the first.
  if (Sys_Clbr_ADC_Step != 0) return;
  Button_Cancel.Set_Focus();
  std::copy_n(LAST_VALID_SYS_CLBR.bytes.begin() + ADC_Trims_Offset, ADC_Trims_Count, adc_trims_before_.begin());
  Sys_Clbr_Setup_ADC_Test(ScrollBar_FREQ_ADJ.Position());
  // The gains from a measurement at gain trim 0; the scroll bars store and send them. An
  // instrument without A2 keeps A2's trims as they are.
  ctl::Scroll_Bar* gains[4] = {&ScrollBar_ADC0_GAIN, &ScrollBar_ADC1_GAIN, &ScrollBar_ADC2_GAIN,
                               &ScrollBar_ADC3_GAIN};
  for (int c = 0; c < (Type_Bit1 != 0 ? 4 : 2); ++c) gains[c]->Set_Position(0);
  Sys_Clbr_ADC_Step = Sys_Clbr_ADC_Steps;
  ProgressBar_ADC_Clbr.Set_Position(0);
  Button_OK.Set_Enabled(false);
  Sys_Clbr_Show_Results();
  Send();
}

void TForm_CLBR::Freq_Auto_Start() {
  Sys_Clbr_Set_Test_Button(12);
  if (Sys_Clbr_Freq_Tick != 0) return;  // a second click while the run goes changes nothing
  Button_Cancel.Set_Focus();
  for (int k = 1; k <= 5; ++k)
    freq_points_before_[static_cast<size_t>(k - 1)] = LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(k));
  ProgressBar_Freq_Clbr.Set_Position(0);
  Button_OK.Set_Enabled(false);
  Edit_FPnt_1.Set_Focus();  // its enter handler sets the first adjust code
  Sys_Clbr_Freq_Tick = Sys_Clbr_Freq_Ticks;
}

void TForm_CLBR::Adc_Auto_Stop(const std::string& english, const std::string& russian) {
  // What the run changed goes back; the scroll bars store and send it.
  const auto bars = Trim_Bars();
  for (size_t i = 0; i < 8; ++i) {
    const uint8_t b = adc_trims_before_[i];
    bars[i]->Set_Position(Trim_Ranges[i].min < 0 ? static_cast<int8_t>(b) : b);
  }
  ProgressBar_ADC_Clbr.Set_Position(0);
  Sys_Clbr_ADC_Step = 0;
  Update_OK_Enabled();
  // Another test that took over keeps its button; a run that failed leaves none down.
  if (english.empty()) return;
  Sys_Clbr_Set_Test_Button(0);
  in_message_ = true;
  ui::Ui().Message_Box(Tr("ADC Calibration", "Калибровка АЦП"), Lang_Russian ? russian : english,
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
  in_message_ = false;
}

void TForm_CLBR::Freq_Auto_Stop(const std::string& english, const std::string& russian) {
  Button_Cancel.Set_Focus();
  const auto points = Point_Edits();
  for (int k = 1; k <= 5; ++k) {
    const int16_t p = freq_points_before_[static_cast<size_t>(k - 1)];
    LAST_VALID_SYS_CLBR.Set(Freq_Adj_Point(k), p);
    points[static_cast<size_t>(k - 1)]->Set_Text(Format_Fixed(p * 0.01, 2));
  }
  ScrollBar_FREQ_ADJ.Set_Position(Ppm_To_Freq_Adj_Code(0));
  ProgressBar_Freq_Clbr.Set_Position(0);
  Sys_Clbr_Freq_Tick = 0;
  Update_OK_Enabled();
  if (english.empty()) return;
  Sys_Clbr_Set_Test_Button(0);
  in_message_ = true;
  ui::Ui().Message_Box(Tr("Frequency Calibration", "Калибровка частоты"), Lang_Russian ? russian : english,
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
  in_message_ = false;
}

void TForm_CLBR::Update_OK_Enabled() {
  Button_OK.Set_Enabled(OK_Enabled_At_Show && Device_Connected && Sys_Clbr_ADC_Step == 0 &&
                        Sys_Clbr_Freq_Tick == 0);
}

void TForm_CLBR::Adc_Auto_Tick() {
  if (Sys_Clbr_ADC_Step != 0 && !SpeedButton_ADC_Clbr_Auto.Down()) {
    // Another test took over: the run's half-done trims do not stay.
    Adc_Auto_Stop("", "");
    return;
  }
  if (!Sys_Clbr_Ready) return;
  Sys_Clbr_Ready = 0;
  if (Sys_Clbr_ADC_Step == 0) return;
  // One more block measured since the last tick.
  --Sys_Clbr_ADC_Step;
  ProgressBar_ADC_Clbr.Set_Position((Sys_Clbr_ADC_Steps - Sys_Clbr_ADC_Step) * 10);
  const Sys_Clbr_Result_Array r = Sys_Clbr_Results();
  const int32_t test = Sys_Clbr_Test_Ampl_uV;
  const bool a2 = Type_Bit1 != 0;
  if (Sys_Clbr_ADC_Step == 7) {
    // Gains from the amplitudes at trim 0.
    const double amplitude[4] = {r[0], r[1], r[3], r[4]};
    ctl::Scroll_Bar* gains[4] = {&ScrollBar_ADC0_GAIN, &ScrollBar_ADC1_GAIN, &ScrollBar_ADC2_GAIN,
                                 &ScrollBar_ADC3_GAIN};
    int64_t trims[4] = {128, 128, 128, 128};
    for (int c = 0; c < (a2 ? 4 : 2); ++c) {
      const std::string core = std::to_string(c) + " (" + (c < 2 ? "A1" : "A2") + ")";
      const std::string measured = Volts(amplitude[c], 4) + " / " + Volts(test, 4);
      if (!(amplitude[c] > 0.7 * test))
        return Adc_Auto_Stop("ADC " + core + ": the test signal is missing or too small (" + measured +
                                 ").\r\nConnect the generator output to the inputs and start again.",
                             "АЦП " + core + ": тестовый сигнал отсутствует или слишком мал (" + measured +
                                 ").\r\nПодключите выход генератора ко входам и повторите.");
      trims[c] = Sys_Clbr_Gain_Trim(amplitude[c], test);
      if (trims[c] < 0 || trims[c] > 255)
        return Adc_Auto_Stop("ADC " + core + ": the gain cannot be matched (" + measured +
                                 ").\r\nThe trims are left as they were.",
                             "АЦП " + core + ": усиление не удаётся согласовать (" + measured +
                                 ").\r\nПодстройки оставлены прежними.");
    }
    for (int c = 0; c < (a2 ? 4 : 2); ++c) gains[c]->Set_Position(static_cast<int>(trims[c]));
    // The first offset probe: core 0 minus core 1 at -100 steps.
    ScrollBar_ADC0_OFFSET.Set_Position(-Sys_Clbr_Probe_Trim);
    ScrollBar_ADC1_OFFSET.Set_Position(Sys_Clbr_Probe_Trim);
    if (a2) {
      ScrollBar_ADC2_OFFSET.Set_Position(-Sys_Clbr_Probe_Trim);
      ScrollBar_ADC3_OFFSET.Set_Position(Sys_Clbr_Probe_Trim);
    }
  } else if (Sys_Clbr_ADC_Step == 4) {
    Sys_Clbr_Offset_Probe = {r[2], r[5]};
    ScrollBar_ADC0_OFFSET.Set_Position(Sys_Clbr_Probe_Trim);
    ScrollBar_ADC1_OFFSET.Set_Position(-Sys_Clbr_Probe_Trim);
    if (a2) {
      ScrollBar_ADC2_OFFSET.Set_Position(Sys_Clbr_Probe_Trim);
      ScrollBar_ADC3_OFFSET.Set_Position(-Sys_Clbr_Probe_Trim);
    }
  } else if (Sys_Clbr_ADC_Step == 1) {
    Offset_Balance b[2] = {Sys_Clbr_Offset_Balance(Sys_Clbr_Offset_Probe[0], r[2], test),
                           a2 ? Sys_Clbr_Offset_Balance(Sys_Clbr_Offset_Probe[1], r[5], test) : Offset_Balance{}};
    for (int ch = 0; ch < (a2 ? 2 : 1); ++ch) {
      const std::string name = ch == 0 ? "A1" : "A2";
      if (!b[ch].moved)
        return Adc_Auto_Stop("ADC " + name + ": the offset trims do not move the cores apart.\r\n"
                                 "The trims are left as they were.",
                             "АЦП " + name + ": подстройка смещения не действует.\r\n"
                                 "Подстройки оставлены прежними.");
      if (b[ch].core0 < -128 || b[ch].core0 > 127 || b[ch].core1 < -128 || b[ch].core1 > 127)
        return Adc_Auto_Stop("ADC " + name + ": the cores' offsets differ beyond the trims' range.\r\n"
                                 "The trims are left as they were.",
                             "АЦП " + name + ": разница смещений вне диапазона подстройки.\r\n"
                                 "Подстройки оставлены прежними.");
    }
    ScrollBar_ADC0_OFFSET.Set_Position(static_cast<int>(b[0].core0));
    ScrollBar_ADC1_OFFSET.Set_Position(static_cast<int>(b[0].core1));
    if (a2) {
      ScrollBar_ADC2_OFFSET.Set_Position(static_cast<int>(b[1].core0));
      ScrollBar_ADC3_OFFSET.Set_Position(static_cast<int>(b[1].core1));
    }
    ProgressBar_ADC_Clbr.Set_Position(Progress_Max);
    Sys_Clbr_ADC_Step = 0;
    // The verdicts of the 1 kHz test judge the result.
    Sys_Clbr_Set_Test_Button(6);
    Update_OK_Enabled();
  }
}

void TForm_CLBR::Freq_Auto_Tick() {
  if (Sys_Clbr_Freq_Tick != 0 && !SpeedButton_Freq_Clbr_Auto.Down()) {
    Freq_Auto_Stop("", "");
    return;
  }
  if (Sys_Clbr_Freq_Tick == 0) return;
  const Freq_Meter_Reading m = Last_Freq_Meter_Reading();
  double ppm = 0;
  const bool valid = Sys_Clbr_Reading_Ppm(Sys_Clbr_Meter_Hz(m.flags, m.count, m.ticks), Ref_Freg, ppm);
  ProgressBar_Freq_Clbr.Set_Position(
      static_cast<int>(Progress_Max * (1 - static_cast<double>(Sys_Clbr_Freq_Tick) / Sys_Clbr_Freq_Ticks)));
  const int k = Sys_Clbr_Freq_Point_At(Sys_Clbr_Freq_Tick);
  --Sys_Clbr_Freq_Tick;
  if (k == 0) return;
  if (!valid) {
    const std::string ref = Format_Fixed(Ref_Freg, 1);
    return Freq_Auto_Stop("No valid reading of the " + ref + " Hz reference on A1 at point " +
                              std::to_string(k) + ".\r\nThe calibration points are left as they were.",
                          "Нет правильного измерения опорной частоты " + ref + " Гц на входе A1 в точке " +
                              std::to_string(k) + ".\r\nКалибровочные точки оставлены прежними.");
  }
  const auto points = Point_Edits();
  points[static_cast<size_t>(k - 1)]->Set_Text(Format_Fixed(ppm, 3));  // stores all five points
  if (k < 5) {
    points[static_cast<size_t>(k)]->Set_Focus();  // moves the oscillator to the next code
    return;
  }
  // The oscillator's error must rise with the adjust code, or the points describe no curve.
  for (int p = 1; p < 5; ++p)
    if (LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(p)) >= LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(p + 1)))
      return Freq_Auto_Stop("The reference oscillator does not follow its adjust code.\r\n"
                            "The calibration points are left as they were.",
                            "Опорный генератор не подстраивается.\r\n"
                            "Калибровочные точки оставлены прежними.");
  Button_Cancel.Set_Focus();
  ProgressBar_Freq_Clbr.Set_Position(Progress_Max);
  Sys_Clbr_Freq_Tick = 0;
  Sys_Clbr_Set_Test_Button(0);
  ScrollBar_FREQ_ADJ.Set_Position(Ppm_To_Freq_Adj_Code(0));
  Update_OK_Enabled();
}

void TForm_CLBR::Timer_Sys_ClbrTimer() {
  if (!Sys_Clbr_Active || in_message_) return;
  Adc_Auto_Tick();
  Freq_Auto_Tick();
  if (Sys_Clbr_ADC_Step == 0 && Sys_Clbr_Freq_Tick == 0) Update_OK_Enabled();
  Sys_Clbr_Show_Results();
}

// ---- Results ----------------------------------------------------------------------------------------

void TForm_CLBR::Sys_Clbr_Show_Results() {
  if (Show_Busy) return;
  const Clbr_Block& rec = LAST_VALID_SYS_CLBR;
  const Sys_Clbr_Result_Array r = Sys_Clbr_Results();
  const double t = Sys_Clbr_Test_Ampl_uV;

  // A text that is no number, or a number its field cannot hold, is magenta (and not stored).
  const auto color = [](ctl::Edit& e, bool usable) {
    e.Set_Color(!usable ? Color_Not_A_Number : e.Focused() ? Color_Focused : Color_Window);
  };
  for (ctl::Edit* e : {&Edit_V1, &Edit_V2, &Edit_V3}) color(*e, Fits_Field_16(e->Text(), 10000));
  for (ctl::Edit* e : {&Edit_FPnt_1, &Edit_FPnt_2, &Edit_FPnt_3, &Edit_FPnt_4, &Edit_FPnt_5})
    color(*e, Fits_Field_16(e->Text(), 100));
  color(Edit_Ref_Freq, Is_Float_Text(Edit_Ref_Freq.Text()));

  const double v1 = rec.Get(Gen_Clbr_V1), v2 = rec.Get(Gen_Clbr_V2), v3 = rec.Get(Gen_Clbr_V3);
  SpeedButton_Set_x.Set_Caption(Format_Fixed(v1 * 0.0001 + 3.0, 4));
  ctl::Edit* v_edits[3] = {&Edit_V1, &Edit_V2, &Edit_V3};
  for (int k = 0; k < 3; ++k)
    if (!v_edits[k]->Focused()) v_edits[k]->Set_Text(Format_Fixed(rec.Get(Gen_Fields[k]) * 0.0001, 4));

  // The generator's line in 0.1 mV per code: below, above and through the middle.
  const double kn = (v1 - v2) / 24576, kp = (v3 - v1) / 24576, km = (v3 - v2) / 49152;
  const double vmin = v2 - 8192 * kn, vmax = v3 + 8191 * kp, voffset = v2 + 24576 * km - v1;
  std::string gen = Tr("Generator Calibration. ", "Калибровка генератора. ");
  if (!Type_Mini)
    gen += "(Vmin = " + Volts(100 * vmin, 4) + ", Vmax = " + Volts(100 * vmax, 4) + ", Voffset = " +
           Volts(100 * voffset, 4) + ")";
  GroupBox_Gen_Clbr.Set_Caption(gen);
  Label_GEN_STAT.Set_Caption(100 * vmin < -3000000 && 100 * vmax > 3300000 ? "OK" : "FAILED");

  const auto trim = [&rec](Clbr_Field<uint8_t> f) { return std::to_string(rec.Get(f)); };
  const auto offset = [&rec](Clbr_Field<int8_t> f) { return std::to_string(rec.Get(f)); };
  Label_ADC0_GAIN.Set_Caption("GAIN0 = " + Volts(r[0], 4) + " (" + trim(ADC0_GAIN) + ")");
  Label_ADC1_GAIN.Set_Caption("GAIN1 = " + Volts(r[1], 4) + " (" + trim(ADC1_GAIN) + ")");
  Label_ADC0_OFFSET.Set_Caption("SHFT0 = " + Volts(r[2], 3) + " (" + offset(ADC0_OFFSET) + ")");
  Label_ADC1_OFFSET.Set_Caption("SHFT1 = (" + offset(ADC1_OFFSET) + ")");
  Label_ADC2_GAIN.Set_Caption("GAIN0 = " + Volts(r[3], 4) + " (" + trim(ADC2_GAIN) + ")");
  Label_ADC3_GAIN.Set_Caption("GAIN1 = " + Volts(r[4], 4) + " (" + trim(ADC3_GAIN) + ")");
  Label_ADC2_OFFSET.Set_Caption("SHFT0 = " + Volts(r[5], 3) + " (" + offset(ADC2_OFFSET) + ")");
  Label_ADC3_OFFSET.Set_Caption("SHFT1 = (" + offset(ADC3_OFFSET) + ")");

  const auto verdict = [t](double a, double b, double shift) {
    const bool ok = a > 0.998 * t && a < 1.002 * t && b > 0.998 * t && b < 1.002 * t && std::fabs(shift) < 0.001 * t;
    return std::string(ok ? "OK" : "FAILED");
  };
  const bool judged = SpeedButton_ADC_Test1.Down();
  Label_ADC_A1_STAT.Set_Caption(judged ? verdict(r[0], r[1], r[2]) : "-");
  Label_ADC_A2_STAT.Set_Caption(judged ? verdict(r[3], r[4], r[5]) : "-");

  Label_Dith_AMP_A1.Set_Caption("AMP = " + trim(Dith_AMP_A1));
  Label_Dith_RC_A1.Set_Caption("RC = " + trim(Dith_RC_A1));
  Label_Dith_PH_A1.Set_Caption("PHASE = " + trim(Dith_PH_A1));
  Label_Dith_AMP_A2.Set_Caption("AMP = " + trim(Dith_AMP_A2));
  Label_Dith_RC_A2.Set_Caption("RC = " + trim(Dith_RC_A2));

  if (!Edit_Ref_Freq.Focused()) Edit_Ref_Freq.Set_Text(Format_Fixed(Ref_Freg, 1));

  const Freq_Meter_Reading m = Last_Freq_Meter_Reading();
  std::string meter = Tr("F Meter = ", "Частотомер = ");
  const double f = Sys_Clbr_Meter_Hz(m.flags, m.count, m.ticks);
  if (f >= 0 && m.ticks > 0 && Ref_Freg > 0.5) {
    const double ppm = (Ref_Freg - f) / Ref_Freg * 1e6;
    meter += Format_Value_Unit(f, 2, -8, false) + " / " + (std::fabs(ppm) < 1000 ? Format_Fixed(ppm, 2) + " ppm" : "...");
  } else {
    meter += "... / ...";
  }
  Label_F_dF.Set_Caption(meter);
  const int adj = ScrollBar_FREQ_ADJ.Position();
  Label_F_Adj.Set_Caption(Volts(adj * 3300000.0 / 65536, 4) + " (" + std::to_string(adj) + ")");
  const auto points = Point_Edits();
  for (int k = 1; k <= 5; ++k)
    if (!points[static_cast<size_t>(k - 1)]->Focused())
      points[static_cast<size_t>(k - 1)]->Set_Text(Format_Fixed(rec.Get(Freq_Adj_Point(k)) * 0.01, 2));

  const double thresh = Sys_Clbr_D_Thresh_uV;
  GroupBox_D_Ch_Test.Set_Caption(Tr("Digital Chanels Test (Thresh. = ", "Тест цифровых каналов (Порог = ") +
                                 Volts(thresh, 2) + ")");
  ctl::Label* d_labels[4] = {&Label_D1, &Label_D2, &Label_D3, &Label_D4};
  for (int n = 1; n <= 4; ++n) {
    // The level below which a sine swinging between 0 and 3 V spends the measured low fraction.
    const double p = r[5 + static_cast<size_t>(n)];
    const double level = (0.5 * std::cos((1 - p) * std::numbers::pi) + 0.5) * 3000000;
    const bool ok = thresh * 0.99 - 100000 <= level && level <= thresh * 1.01 + 100000;
    d_labels[n - 1]->Set_Caption("D" + std::to_string(n) + Tr(" Tresh. = ", " Порог = ") + Volts(level, 4) +
                                 (ok ? " - OK" : " - FAILED"));
  }
  const int k = rec.Get(DAC_CORR);
  Label_DAC_CORR.Set_Caption(k == 0 ? "K = 64 (default)" : "K = " + std::to_string(k));
}
