#include "calibration/na_clbr.h"

#include <algorithm>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "calibration/analyser_clbr_file.h"
#include "platform/file_names.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

TForm_NA_Calibration* Form_NA_Calibration = nullptr;

Clbr_Sweep Na_Clbr_Sweep;
std::atomic<int32_t> Na_Clbr_Run{0};
std::atomic<int32_t> Na_Clbr_Result{0};
std::atomic<uint8_t> Na_Clbr_Not_Saved{0};
std::atomic<int32_t> Na_Clbr_Progress{0};
int32_t Na_Clbr_Loaded = 0;
std::vector<double> Na_Clbr_Resp_Re(Clbr_Points_Max), Na_Clbr_Resp_Im(Clbr_Points_Max);
std::mutex Na_Clbr_Mutex;

namespace {

std::string Open_Caption() { return Clbr_Tr("Open NA Calibration", "Открытие калибровки ИАЧХ"); }
std::string Save_Caption() { return Clbr_Tr("Save NA Calibration", "Сохранение калибровки ИАЧХ"); }

}  // namespace

TForm_NA_Calibration::TForm_NA_Calibration()
    : ctl::Form("Form_NA_Calibration"),
      no_data_wait_([] { return Na_Clbr_Run != 0; }, [this](int32_t seconds) { No_Data(seconds); }) {
  Set_Caption("NA Calibration");
  Set_Client_Size(410, 200);
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &Button_Response, &Label_Resp, &CheckBox_NA_m20_dB, &ProgressBar_NA_Clbr, &Button_Load,
           &CheckBox_NA_Use_Clbr, &Label_Info, &Button_Save, &Button_Exit})
    c->Set_Parent(this);
  Button_Response.Set_Bounds(10, 10, 116, 25);
  Label_Resp.Set_Bounds(140, 15, 260, 17);
  CheckBox_NA_m20_dB.Set_Bounds(10, 44, 196, 17);
  ProgressBar_NA_Clbr.Set_Bounds(10, 70, 390, 14);
  CheckBox_NA_Use_Clbr.Set_Bounds(140, 98, 266, 17);
  Label_Info.Set_Bounds(10, 126, 390, 32);
  Button_Response.Set_Caption("Response");
  CheckBox_NA_m20_dB.Set_Caption("To -20 dB");
  Analyser_Clbr_Place_Buttons(Button_Load, Button_Save, Button_Exit, 94, 166);

  On_Show = [this] { FormShow(); };
  On_Close_Query = [this](bool& can_close) { FormClose(can_close); };
  Button_Response.On_Click = [this] { Button_ResponseClick(); };
  CheckBox_NA_Use_Clbr.On_Click = [this] { CheckBox_NA_Use_ClbrClick(); };
  CheckBox_NA_m20_dB.On_Click = [this] { CheckBox_NA_m20_dBClick(); };
  Button_Save.On_Click = [this] { Button_SaveClick(); };
  Button_Load.On_Click = [this] { Button_LoadClick(); };
}

void TForm_NA_Calibration::FormShow() {
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    Na_Clbr_Run = 0;
    Na_Clbr_Not_Saved = 0;
    Na_Clbr_Result = 0;
    Na_Clbr_Sweep = Analyser_Clbr_Sweep();
  }
  Na_Clbr_Loaded = 0;
  Button_Response.Set_Enabled(Device_Connected != 0);

  Set_Caption(Clbr_Tr("NA Calibration", "Калибровка ИАЧХ"));
  Button_Response.Set_Caption(Clbr_Tr("Response", "Опорная АЧХ"));
  Button_Save.Set_Caption(Clbr_Tr("Save To File", "Сохранить в файл"));
  Button_Load.Set_Caption(Clbr_Tr("Load File", "Загрузить файл"));
  Button_Exit.Set_Caption(Clbr_Tr("Exit", "Выход"));

  Na_Clbr_Progress = 0;
  ProgressBar_NA_Clbr.Max = Na_Clbr_Sweep.points;
  ProgressBar_NA_Clbr.Set_Position(0);

  // The sweeps measured while the dialog is open arrive uncorrected.
  CheckBox_NA_Use_Clbr.Set_Checked(NA_Use_Clbr != 0);
  NA_Use_Clbr = 0;
  CheckBox_NA_m20_dB.Set_Checked(NA_m20_dB != 0);
  Na_Clbr_Show_Info(*this);
  Na_Clbr_Setup_Sweep(*this);
  Analyser_Clbr_Run(false);
}

void Na_Clbr_Setup_Sweep(TForm_NA_Calibration&) { Analyser_Clbr_Setup_Sweep(Na_Clbr_Sweep, true); }

void TForm_NA_Calibration::Button_ResponseClick() {
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    Na_Clbr_Run = 0;  // a run still measuring is abandoned
  }
  Analyser_Clbr_Run(true);
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    Na_Clbr_Run = 1;
    Na_Clbr_Not_Saved = 0;
    Na_Clbr_Result = 0;
  }
  Na_Clbr_Show_Info(*this);
}

void TForm_NA_Calibration::No_Data(int32_t seconds) {
  if (seconds > 0)
    Label_Resp.Set_Caption(No_Data_Text(seconds));
  else
    Na_Clbr_Show_Info(*this);
}

void Na_Clbr_Step(TForm_NA_Calibration& form) {
  if (Na_Clbr_Run == 0 || Settings_Changed) return;
  const Frame_Record& info = Acq_Frame_Info;
  bool stop = false;
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    if (Na_Clbr_Run == 0) return;
    Na_Clbr_Progress = info.Analog_Count();
    const bool over = info.A1_Overdriven() != 0;
    if (over || info.Acq_Frame_Gen_Ampl() == 0) {
      Na_Clbr_Result = over ? 1 : 2;
      Na_Clbr_Run = 0;
      stop = true;
    }
    if (info.Analog_Count() == info.Acq_Frame_Points()) {
      if (Na_Clbr_Run == 1) {
        const int32_t n = std::clamp(Na_Clbr_Sweep.points, 0, std::min(Clbr_Points_Max, Analyser_Points));
        std::copy_n(Analyser_Re.begin(), n, Na_Clbr_Resp_Re.begin());
        std::copy_n(Analyser_Im.begin(), n, Na_Clbr_Resp_Im.begin());
        Na_Clbr_Not_Saved = 1;
      }
      Na_Clbr_Run = 0;
    }
  }
  if (stop) {
    Acq_Single = 0;
    Acq_Run = 0;
  }
  Scope_Thread.Synchronize([&form, stop] {
    if (stop) Analyser_Clbr_Stop();
    form.ProgressBar_NA_Clbr.Set_Position(Na_Clbr_Progress);
    Na_Clbr_Show_Info(form);
  });
}

void Na_Clbr_Build(Na_Clbr_Factors& out) {
  const Clbr_Sweep sweep = Na_Clbr_Sweep;
  const auto n = static_cast<size_t>(std::clamp(sweep.points, 1, Clbr_Points_Max));
  const double level = NA_m20_dB ? 0.1 * Na_Clbr_Level : Na_Clbr_Level;
  out.data.assign(n, {});
  {
    std::lock_guard lock(Na_Clbr_Mutex);
    for (size_t i = 0; i < n; ++i)
      out.data[i] = Complex{level, 0} / Complex{Na_Clbr_Resp_Re[i], Na_Clbr_Resp_Im[i]};
  }
  out.header = {};
  out.header.Word[0] = static_cast<uint32_t>(n);
  out.header.Word[1] = static_cast<uint32_t>(sweep.fstart);
  out.header.Word[2] = sweep.fstop;
  out.header.Word[3] = static_cast<uint32_t>(Gen_Ampl_mVpp);
  out.header.Word[4] = static_cast<uint32_t>(Gen_Sinxx_Corr);
  out.header.Word[5] = static_cast<uint32_t>(Ext_F_Mult);
  out.header.Word[6] = NA_Async_Fs_En ? 1 : 0;
}

void Na_Clbr_Show_Info(TForm_NA_Calibration& form) {
  NA_m20_dB = form.CheckBox_NA_m20_dB.Checked() ? 1 : 0;
  form.Button_Save.Set_Enabled(Na_Clbr_Not_Saved != 0);
  const bool idle = Na_Clbr_Run == 0;
  form.CheckBox_NA_m20_dB.Set_Enabled(idle);
  form.CheckBox_NA_Use_Clbr.Set_Enabled(idle);
  form.Label_Info.Set_Enabled(idle);
  form.CheckBox_NA_m20_dB.Set_Caption(Clbr_Tr("To -20 dB", "На -20 дБ"));
  form.CheckBox_NA_Use_Clbr.Set_Caption(Analyser_Clbr_Use_Caption(NA_Clbr_File));
  form.Label_Info.Set_Caption(Analyser_Clbr_Info(Na_Clbr_Header, true));
  form.Label_Resp.Set_Caption(Analyser_Clbr_Status(Na_Clbr_Not_Saved != 0, Na_Clbr_Result));
}

void TForm_NA_Calibration::CheckBox_NA_m20_dBClick() { Na_Clbr_Show_Info(*this); }

void TForm_NA_Calibration::FormClose(bool& can_close) {
  if (Na_Clbr_Not_Saved && !Analyser_Clbr_Exit_Unsaved()) {
    can_close = false;
    return;
  }
  Na_Clbr_Run = 0;
  NA_Use_Clbr = CheckBox_NA_Use_Clbr.Checked() ? 1 : 0;
  const Clbr_File_Header& h = Na_Clbr_Header;
  if (Na_Clbr_Loaded && !NA_Clbr_File.empty() && h.Word[5] != 0) {
    Gen_Ampl = static_cast<int32_t>(h.Word[3]);
    Gen_Sinxx_Corr = static_cast<int32_t>(h.Word[4]);
    Ext_F_Mult = static_cast<int32_t>(h.Word[5]);
    NA_Async_Fs_En = h.Word[6] != 0 ? 1 : 0;
  }
}

void TForm_NA_Calibration::Button_SaveClick() {
  ui::File_Dialog d = Analyser_Clbr_File_Dialog(
      Clbr_Tr("Save NA Calibration", "Сохранить калибровку ИАЧХ"), NA_Clbr_File, "kvc",
      Clbr_Tr("NA Calibration File (*.kvc)|*.kvc", "Файл калибровки ИАЧХ (*.kvc)|*.kvc"));
  d.file_name = Dated_File_Name("na_calibration", ".kvc");
  d.overwrite_prompt = true;
  if (!ui::Ui().Save_File(d)) return;

  Na_Clbr_Factors f;
  Na_Clbr_Build(f);
  const std::span<const Complex> arrays[] = {f.data};
  // A reference without response at some point stays measured, to be measured again.
  if (!Analyser_Clbr_Save(d.file_name, f.header, arrays, Save_Caption(),
                          Clbr_Tr("The measured response is zero at some frequencies. Measure it again.",
                                  "Измеренная АЧХ равна нулю на некоторых частотах. Измерьте её снова.")))
    return;
  Clbr_File_Contents saved{f.header, {std::move(f.data)}};
  std::vector<Complex>* const images[] = {&Na_Clbr_Data};
  Install_Clbr_Image(saved, Na_Clbr_Header, images);
  Na_Clbr_Not_Saved = 0;
  NA_Clbr_File = d.file_name;
  CheckBox_NA_Use_Clbr.Set_Checked(true);
  Na_Clbr_Show_Info(*this);
}

int Na_Clbr_Load_File(TForm_NA_Calibration&, const std::string& file_name) {
  Clbr_File_Contents c;
  const int result = Read_Clbr_File(file_name, Kvc_Arrays, Open_Caption(), c);
  if (result != 0) return result;
  std::vector<Complex>* const images[] = {&Na_Clbr_Data};
  Install_Clbr_Image(c, Na_Clbr_Header, images);
  return 0;
}

void TForm_NA_Calibration::Button_LoadClick() {
  const std::string name = Analyser_Clbr_Choose_File(
      Clbr_Tr("Open NA Calibration", "Открыть калибровку ИАЧХ"), NA_Clbr_File, "kvc",
      Clbr_Tr("NA Calibration File (*.kvc)|*.kvc|All Files (*.*)|*.*",
              "Файл калибровки ИАЧХ (*.kvc)|*.kvc|Все файлы (*.*)|*.*"));
  if (name.empty()) return;
  // A file that is refused leaves the calibration in use, and its name, as they were.
  if (Na_Clbr_Load_File(*this, name) == 0) {
    NA_Clbr_File = name;
    CheckBox_NA_Use_Clbr.Set_Checked(true);
    Na_Clbr_Loaded = 1;
  }
  Na_Clbr_Show_Info(*this);
}
