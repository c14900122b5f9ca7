#include "main_window/layout/language.h"

#include <array>

#include "acquisition/sc_thread.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// One entry: the component by name (checked by the compiler) and its two texts.
#define CAPTION(Name, english, russian) \
  Caption_Entry{#Name, [](TMFrm_Controls& f) -> ctl::Control& { return f.Name; }, {english, russian}}
#define CAPTION_RULE(Name, english, russian, rule)                                          \
  Caption_Entry{#Name, [](TMFrm_Controls& f) -> ctl::Control& { return f.Name; }, {english, russian}, \
                rule}

// clang-format off
const std::array Captions{
  CAPTION(Label_TimeDiv, "Time/Div", "Время/Дел"),
  CAPTION(SpeedButton_Trig, "Trigger", "Синхр."),
  CAPTION(SpeedButton_Trig_On, "ON", "ВКЛ"),
  CAPTION(SpeedButton_Run, "RUN", "Пуск"),
  CAPTION(SpeedButton_Sngl, "SINGLE", "Однокр."),
  CAPTION(SpeedButton_Auto, "Auto", "Авто"),
  CAPTION(SpeedButton_GenOn, "ON", "ВКЛ"),
  CAPTION(SpeedButton_AWG_Run, "RUN", "Пуск"),
  CAPTION(SpeedButton_Mod, "Mod.", "Мод."),
  CAPTION(SpeedButton_Pulse, "Pulse", "Имп."),
  CAPTION(SpeedButton_Sweep, "Swp.", "ГКЧ"),
  CAPTION(SpeedButton_AWG, "AWG", "ПФ"),

  CAPTION(Menu_File, "File", "Файл"),
  CAPTION(Menu_Open, "Open...", "Открыть..."),
  CAPTION(Menu_Open_Settings, "Open Settings...", "Открыть настройки..."),
  CAPTION(Menu_Open_Gen_Form, "Open AWG File...", "Открыть файл генератора ПФ..."),
  CAPTION(Menu_Save_As, "Save...", "Сохранить..."),
  CAPTION(Menu_Save_Settings_As, "Save Settings...", "Сохранить настройки..."),
  CAPTION(Menu_Export, "Export", "Экспорт"),
  CAPTION(Menu_Image, "Image...", "Изображение..."),
  CAPTION(Menu_Text, "Text...", "Текст..."),
  CAPTION(Menu_Sigrok, "Session (sigrok)...", "Сеанс (sigrok)..."),
  CAPTION(Menu_Row_Binary, "Row Binary", "Двоичные отсчёты"),
  CAPTION(Menu_EBin_A1, "A1...", "Канал A1..."),
  CAPTION(Menu_EBin_A2, "A2...", "Канал A2..."),
  CAPTION(Menu_EBin_D1, "D1...", "Канал D1..."),
  CAPTION(Menu_EBin_D2, "D2...", "Канал D2..."),
  CAPTION(Menu_EBin_D3, "D3...", "Канал D3..."),
  CAPTION(Menu_EBin_D4, "D4...", "Канал D4..."),
  CAPTION(Menu_Recorder, "Binary Recorder (A1)...", "Двоичный самописец (канал A1)..."),
  CAPTION(Menu_Device, "Device", "Прибор"),
  CAPTION(Menu_Max_WPS, "WPS (max)", "Осциллограмм в секунду (макс.)"),
  CAPTION(Menu_WPS_NO_LIM, "No Limit", "Без ограничения"),
  CAPTION(Menu_Low_V_Div, "Enable 0.5..2 mV/Div", "Чувствительность 0.5..2 мВ/Дел"),
  CAPTION(Menu_Debug, "Debug", "Отладка"),
  CAPTION(Menu_Exit, "Exit", "Выход"),

  CAPTION(Menu_Options, "Options", "Настройки"),
  CAPTION(Menu_Trigger, "Trigger...", "Синхронизация..."),
  CAPTION(Menu_GeneratorSet, "Generator...", "Генератор..."),
  CAPTION(Menu_ASet, "Advanced Settings...", "Дополнительные настройки..."),
  CAPTION(Menu_Probe_A1, "Probe A1", "Щуп A1"),
  CAPTION(Menu_Probe_A2, "Probe A2", "Щуп A2"),
  CAPTION(Menu_Sampling, "Sampling", "Выборка"),
  CAPTION(Menu_SmplPeakDet, "Peak Detect", "Пиковый детектор"),
  CAPTION(Menu_Smpl_Hi_Res, "Average (Hi Res)", "Усреднение (выс. разрешение)"),
  CAPTION(Menu_Smpl_Max, "40000 (1xA + 2xD)", "40000 (1xA + 2xD)"),
  CAPTION(Menu_FreqMeter, "Freq. Meter", "Частотомер"),
  CAPTION(Menu_FM_Off, "Off", "Выкл."),
  CAPTION(Menu_FM_Freq, "Frequency", "Частота"),
  CAPTION(Menu_FM_Period, "Period && Counter", "Период и счёт"),
  CAPTION(Menu_FM_RST, "Counter Reset", "Сброс счётчика"),
  CAPTION(Menu_FM_A1, "A1", "Канал A1"),
  CAPTION(Menu_FM_A2, "A2", "Канал A2"),
  CAPTION(Menu_FM_D1, "D1", "Канал D1"),
  CAPTION(Menu_FM_D2, "D2", "Канал D2"),
  CAPTION(Menu_FM_D3, "D3", "Канал D3"),
  CAPTION(Menu_FM_D4, "D4", "Канал D4"),
  CAPTION(Menu_FM_D34, "Hyst. D3, D4", "Гистерезис D3, D4"),
  CAPTION(Menu_FM_TRIG, "Trig. Condition", "Условие синхр."),
  CAPTION(Menu_Freq_Calibration, "System Freq. Calibration...", "Калибровка опорной частоты..."),
  CAPTION(Menu_ZeroCalibration, "Zero Calibration...", "Калибровка нуля..."),
  CAPTION(Menu_SystemCalibration, "System Calibration...", "Системная калибровка..."),
  CAPTION(Menu_Colors, "Colors...", "Цвета..."),
  // Whoever cannot read the current language still finds the way back by this item.
  CAPTION_RULE(Menu_Language, "Language", nullptr, Caption_Rule::English_Only),
  CAPTION(Menu_Russian, "Russian", "Русский"),
  CAPTION(Menu_English, "English", "English"),
  CAPTION(Menu_Remote, "Remote Control", "Удалённое управление"),

  CAPTION(Menu_View, "View", "Вид"),
  CAPTION(Menu_View_, "Display", "Экран"),
  CAPTION(Menu_Markers_1, "Cursors", "Маркеры"),
  CAPTION(Menu_Markers_2, "Double Cursors", "Двойные маркеры"),
  CAPTION(Menu_CH_A1, "A1", "Канал A1"),
  CAPTION_RULE(Menu_CH_A2, "A2", "Канал A2", Caption_Rule::By_Type_Bit1),
  CAPTION(Menu_CH_GEN, "A2 <- Generator", "Канал A2 <- Генератор"),
  CAPTION(Menu_CH_D1, "D1", "Канал D1"),
  CAPTION(Menu_CH_D2, "D2", "Канал D2"),
  CAPTION(Menu_CH_D3, "D3", "Канал D3"),
  CAPTION(Menu_CH_D4, "D4", "Канал D4"),
  CAPTION(Menu_Measure, "Measure", "Измерения"),
  CAPTION(Menu_Grid, "Grid", "Сетка"),
  CAPTION(Menu_TrigPosL, "Trig. Position", "Точка синхронизации"),
  CAPTION(Menu_Smpl_Info, "Sampling Info", "Параметры выборки"),
  CAPTION(Menu_Extra_Info, "Extra Info", "Доп. информация"),
  CAPTION(Menu_USB_Stat, "USB Debug Data", "Отладочные данные USB"),
  CAPTION(Menu_ETS_Stat, "ETS Debug Data", "Отладочные данные ETS"),
  CAPTION(Menu_Trig_T, "Trig. Event Time", "Длит. события вызвавшего синхр."),
  CAPTION(Menu_BG_View, "B.G. Oscillogram", "Фоновая осциллограмма"),
  CAPTION(Menu_BG_Do, "Main <-> B.G. Oscillogram", "Обменять с фоновой"),
  CAPTION(Menu_BG_Clr, "Clear B.G. Oscillogram", "Очистить фоновую"),
  CAPTION(Menu_DrawMode, "Draw Mode", "Режим отображения"),
  CAPTION(Menu_Persistence, "Persistence", "Послесвечение"),
  CAPTION(Menu_Dots, "Dots", "Точки"),
  CAPTION(Menu_Vectors, "Vectors", "Векторы"),
  CAPTION(Menu_Sinxx, "Sin(x)/x", "Интерполяция sin(x)/x"),
  CAPTION(Menu_Lenta, "Scroll (0.1 .. 1000 S/Div)", "Лента (0.1 .. 1000 S/Div)"),
  CAPTION(Menu_Gen_View, "Generator", "Генератор"),
  CAPTION(Menu_Compact, "Compact View", "Компактный вид"),
  CAPTION(Menu_On_Top, "Always On Top", "Поверх всех окон"),

  CAPTION(Menu_Tools, "Tools", "Инструменты"),
  CAPTION(Menu_SerialDecoders, "Serial Decoders...", "Декодеры последовательных шин..."),
  CAPTION(Menu_LCMeter, "LC Meter...", "Измеритель LC..."),
  CAPTION(Menu_FFT_A1, "Spectrum Analyser (FFT A1)", "Анализатор спектра (БПФ A1)"),
  CAPTION(Menu_FFT_A2, "FFT A2", "БПФ A2"),
  CAPTION(Menu_FFTSet, "FFT Settings...", "Настройки БПФ..."),
  CAPTION(Menu_NA, "Freq. Response Analyzer", "Измеритель АЧХ, ФЧХ"),
  CAPTION(Menu_NA_Settings, "Freq. Response Analyzer Settings", "Настройки измерителя АЧХ, ФЧХ"),
  CAPTION(Menu_NA_Amp_Range, "Amplitude Range", "Шкала амплитуды"),
  CAPTION(Menu_NA_Amp_Range0, "Linear", "Линейная"),
  CAPTION(Menu_NA_Amp_Range1, "1 dB/Div", "1 дБ/дел"),
  CAPTION(Menu_NA_Amp_Range2, "2 dB/Div", "2 дБ/дел"),
  CAPTION(Menu_NA_Amp_Range3, "5 dB/Div", "5 дБ/дел"),
  CAPTION(Menu_NA_Amp_Range4, "10 dB/Div", "10 дБ/дел"),
  CAPTION(Menu_NA_Amp_Range5, "15 dB/Div", "15 дБ/дел"),
  CAPTION(Menu_NA_Ampl, "Amplitude", "Амплитуда"),
  CAPTION(Menu_NA_Phase, "Phase", "Фаза"),
  CAPTION(Menu_NA_Clbr, "Calibration...", "Калибровка..."),
  CAPTION(Menu_AA, "Antenna Analyzer", "Антенный анализатор"),
  CAPTION(Menu_AA_Settings, "Antenna Analyzer Settings", "Настройки антенного анализатора"),
  CAPTION(Menu_AA_R25, "25 Ohm", "25 Ом"),
  CAPTION(Menu_AA_R50, "50 Ohm", "50 Ом"),
  CAPTION(Menu_AA_R75, "75 Ohm", "75 Ом"),
  CAPTION(Menu_AA_R100, "100 Ohm", "100 Ом"),
  CAPTION(Menu_AA_SWR_Range, "SWR Range", "Шкала КСВ"),
  CAPTION(Menu_AA_Imp_Range, "Impedance Range", "Шкала импеданса"),
  CAPTION(Menu_AA_Q_Range, "Q Range", "Шкала добротности"),
  CAPTION(Menu_AA_Imp_Range0, "80 mOhm", "80 мОм"),
  CAPTION(Menu_AA_Imp_Range1, "0.24 Ohm", "0.24 Ом"),
  CAPTION(Menu_AA_Imp_Range2, "0.8 Ohm", "0.8 Ом"),
  CAPTION(Menu_AA_Imp_Range3, "2.4 Ohm", "2.4 Ом"),
  CAPTION(Menu_AA_Imp_Range4, "8 Ohm", "8 Ом"),
  CAPTION(Menu_AA_Imp_Range5, "24 Ohm", "24 Ом"),
  CAPTION(Menu_AA_Imp_Range6, "80 Ohm", "80 Ом"),
  CAPTION(Menu_AA_Imp_Range7, "240 Ohm", "240 Ом"),
  CAPTION(Menu_AA_Imp_Range8, "800 Ohm", "800 Ом"),
  CAPTION(Menu_AA_Imp_Range9, "2.4 kOhm", "2.4 кОм"),
  CAPTION(Menu_AA_Imp_Range10, "8 kOhm", "8 кОм"),
  CAPTION(Menu_AA_G1_Off, "Off", "Выкл."),
  CAPTION(Menu_AA_G2_Off, "Off", "Выкл."),
  CAPTION(Menu_AA_G3_Off, "Off", "Выкл."),
  CAPTION(Menu_AA_G1_SWR, "SWR", "КСВ"),
  CAPTION(Menu_AA_G1_Q, "Q", "Добротность"),
  CAPTION(Menu_AA_G2_Ph, "Phase Z", "Фаза Z"),
  CAPTION(Menu_AA_G3_Ph, "Phase Z", "Фаза Z"),
  CAPTION(Menu_Smith_Chart, "Smith Chart", "Диаграмма Вольперта-Смита"),
  CAPTION(Menu_AA_Clbr, "OSL Calibration...", "Калибровка ХХ/КЗ/Нагрузка..."),
  CAPTION(Menu_IQ_Zoom, "FRA, AA Zoom", "Растяжка ИАЧХ, АА"),
  CAPTION(Menu_AAL_Off, "Off", "Выкл."),
  CAPTION(Menu_AAR_Off, "Off", "Выкл."),
  CAPTION(Menu_AAL_Q, "Q", "Добротность"),
  CAPTION(Menu_AAR_Z_PhZ, "|Z| && Phase Z", "|Z| && Фаза Z"),

  CAPTION(Menu_Help, "Help", "Справка"),
  CAPTION(Menu_Help_Contents, "Contents", "Содержание"),
  CAPTION(Menu_About, "About...", "О программе..."),
};

const std::array Hints{
  CAPTION(SpeedButton_Sin, "Sine", "Синус"),
  CAPTION(SpeedButton_Rect, "Square", "Меандр"),
  CAPTION(SpeedButton_Trian, "Triangle", "Треугольник"),
  CAPTION(SpeedButton_Up_Trian, "Ramp up", "Нарастающая пила"),
  CAPTION(SpeedButton_Dn_Trian, "Ramp down", "Спадающая пила"),
};
// clang-format on

#undef CAPTION
#undef CAPTION_RULE

const char* Pick(const Caption_Text& t, bool russian) { return russian ? t.russian : t.english; }

}  // namespace

std::span<const Caption_Entry> Caption_Table() { return Captions; }
std::span<const Caption_Entry> Hint_Table() { return Hints; }
Caption_Text A2_Generator_Caption() { return {"A2 (Generator)", "Канал A2 (генератор)"}; }

void Set_Language(TMFrm& form, bool russian) {
  for (const Caption_Entry& e : Captions) {
    ctl::Control& c = e.control(form);
    switch (e.rule) {
      case Caption_Rule::Both: c.Set_Caption(Pick(e.text, russian)); break;
      case Caption_Rule::English_Only:
        if (!russian) c.Set_Caption(e.text.english);
        break;
      case Caption_Rule::By_Type_Bit1:
        c.Set_Caption(Pick(Type_Bit1 ? e.text : A2_Generator_Caption(), russian));
        break;
    }
  }
  for (const Caption_Entry& e : Hints) e.control(form).Set_Hint(Pick(e.text, russian));
}

void Menu_RussianClick(TMFrm& form) {
  form.Menu_Russian.Set_Checked(true);
  Lang_Russian = 1;
  Set_Language(form, true);
  Redraw_Request(form);
}

void Menu_EnglishClick(TMFrm& form) {
  form.Menu_English.Set_Checked(true);
  Lang_Russian = 0;
  Set_Language(form, false);
  Redraw_Request(form);
}
