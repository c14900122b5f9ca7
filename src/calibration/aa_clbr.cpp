#include "calibration/aa_clbr.h"

#include <algorithm>
#include <filesystem>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/analyser_clbr_file.h"
#include "platform/file_names.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

TForm_AA_Calibration* Form_AA_Calibration = nullptr;

Clbr_Sweep Aa_Clbr_Sweep;
std::atomic<int32_t> Aa_Clbr_Step{0};
std::array<std::atomic<uint8_t>, 3> Aa_Clbr_Done{};
std::array<std::atomic<int32_t>, 3> Aa_Clbr_Error{};
std::atomic<int32_t> Aa_Clbr_Progress{0};
uint8_t Aa_Clbr_Loaded = 0;
std::vector<Complex> Aa_Clbr_Open_Raw(Clbr_Points_Max), Aa_Clbr_Short_Raw(Clbr_Points_Max),
    Aa_Clbr_Load_Raw(Clbr_Points_Max);
std::mutex Aa_Clbr_Mutex;

namespace {

std::string Open_Caption() { return Clbr_Tr("Open AA Calibration", "Открытие калибровки АА"); }
std::string Save_Caption() { return Clbr_Tr("Save AA OSL Calibration", "Сохранение калибровки АА"); }

bool All_Done() { return Aa_Clbr_Done[0] && Aa_Clbr_Done[1] && Aa_Clbr_Done[2]; }

std::vector<Complex>& Raw_Of(int32_t step) {
  return step == 1 ? Aa_Clbr_Open_Raw : step == 2 ? Aa_Clbr_Short_Raw : Aa_Clbr_Load_Raw;
}

}  // namespace

TForm_AA_Calibration::TForm_AA_Calibration()
    : ctl::Form("Form_AA_Calibration"),
      no_data_wait_([] { return Aa_Clbr_Step != 0; }, [this](int32_t seconds) { No_Data(seconds); }) {
  Set_Caption("AA OSL Calibration");
  Set_Client_Size(410, 236);
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &Button_Open, &Button_Short, &Button_R, &Label_Open, &Label_Short, &Label_50_Ohm,
           &ProgressBar_AA_Clbr, &Button_Load, &CheckBox_AA_Use_Clbr, &Label_Info, &Button_Save,
           &Button_Exit})
    c->Set_Parent(this);
  Button_Open.Set_Bounds(10, 10, 116, 25);
  Button_Short.Set_Bounds(10, 42, 116, 25);
  Button_R.Set_Bounds(10, 74, 116, 25);
  Label_Open.Set_Bounds(140, 15, 260, 17);
  Label_Short.Set_Bounds(140, 47, 260, 17);
  Label_50_Ohm.Set_Bounds(140, 79, 260, 17);
  ProgressBar_AA_Clbr.Set_Bounds(10, 108, 390, 14);
  CheckBox_AA_Use_Clbr.Set_Bounds(140, 136, 266, 17);
  Label_Info.Set_Bounds(10, 164, 390, 32);
  Button_Open.Set_Caption("Open");
  Button_Short.Set_Caption("Short");
  Button_R.Set_Caption("50 Ohm");
  Analyser_Clbr_Place_Buttons(Button_Load, Button_Save, Button_Exit, 132, 202);

  On_Show = [this] { FormShow(); };
  On_Close_Query = [this](bool& can_close) { FormClose(can_close); };
  Button_Open.On_Click = [this] { Button_OpenClick(); };
  Button_Short.On_Click = [this] { Button_ShortClick(); };
  Button_R.On_Click = [this] { Button_RClick(); };
  CheckBox_AA_Use_Clbr.On_Click = [this] { CheckBox_AA_Use_ClbrClick(); };
  Button_Save.On_Click = [this] { Button_SaveClick(); };
  Button_Load.On_Click = [this] { Button_LoadClick(); };
}

void TForm_AA_Calibration::FormShow() {
  {
    std::lock_guard lock(Aa_Clbr_Mutex);
    Aa_Clbr_Step = 0;
    for (int i = 0; i < 3; ++i) {
      Aa_Clbr_Done[i] = 0;
      Aa_Clbr_Error[i] = 0;
    }
    Aa_Clbr_Sweep = Analyser_Clbr_Sweep();
  }
  Aa_Clbr_Loaded = 0;
  const bool connected = Device_Connected != 0;
  for (ctl::Button* b : {&Button_Open, &Button_Short, &Button_R}) b->Set_Enabled(connected);

  Set_Caption(Clbr_Tr("AA OSL Calibration", "Калибровка АА: ХХ, КЗ, нагрузка"));
  Button_Open.Set_Caption(Clbr_Tr("Open", "ХХ"));
  Button_Short.Set_Caption(Clbr_Tr("Short", "КЗ"));
  Button_R.Set_Caption(Clbr_Tr("50 Ohm", "50 Ом"));
  Button_Save.Set_Caption(Clbr_Tr("Save To File", "Сохранить в файл"));
  Button_Load.Set_Caption(Clbr_Tr("Load File", "Загрузить файл"));
  Button_Exit.Set_Caption(Clbr_Tr("Exit", "Выход"));

  Aa_Clbr_Progress = 0;
  ProgressBar_AA_Clbr.Max = Aa_Clbr_Sweep.points;
  ProgressBar_AA_Clbr.Set_Position(0);

  // The sweeps measured while the dialog is open arrive uncorrected.
  CheckBox_AA_Use_Clbr.Set_Checked(AA_Use_Clbr != 0);
  AA_Use_Clbr = 0;
  Aa_Clbr_Show_Status(*this);
  Aa_Clbr_Setup_Sweep(*this);
  Analyser_Clbr_Run(false);
}

void Aa_Clbr_Setup_Sweep(TForm_AA_Calibration&) { Analyser_Clbr_Setup_Sweep(Aa_Clbr_Sweep, false); }

void TForm_AA_Calibration::Measure_Standard(int32_t n) {
  {
    std::lock_guard lock(Aa_Clbr_Mutex);
    Aa_Clbr_Step = 0;  // a standard still measuring is abandoned
  }
  Analyser_Clbr_Run(true);
  {
    std::lock_guard lock(Aa_Clbr_Mutex);
    Aa_Clbr_Done[n - 1] = 0;
    Aa_Clbr_Error[n - 1] = 0;
    Aa_Clbr_Step = n;
  }
  Aa_Clbr_Show_Status(*this);
}

void TForm_AA_Calibration::No_Data(int32_t seconds) {
  ctl::Label* labels[3] = {&Label_Open, &Label_Short, &Label_50_Ohm};
  const int32_t step = Aa_Clbr_Step;
  if (seconds > 0 && step >= 1 && step <= 3)
    labels[step - 1]->Set_Caption(No_Data_Text(seconds));
  else
    Aa_Clbr_Show_Status(*this);
}

void Aa_Clbr_Store_Step(TForm_AA_Calibration& form) {
  if (Aa_Clbr_Step == 0 || Settings_Changed) return;
  const Frame_Record& info = Acq_Frame_Info;
  bool stop = false;
  {
    std::lock_guard lock(Aa_Clbr_Mutex);
    const int32_t step = Aa_Clbr_Step;
    if (step < 1 || step > 3) return;
    Aa_Clbr_Progress = info.Analog_Count();
    // Five times the generator's amplitude must reach the input's full scale (8 divisions).
    const double full_scale_mV = 8 * (info.A1_Scale() + info.A1_Scale_Micro() * 0.000001) * 0.001;
    const double ampl = info.Acq_Frame_Gen_Ampl();
    const bool low = ampl == 0 || 5 * ampl < full_scale_mV;
    const bool over = info.A1_Overdriven() != 0;
    if (over || low) {
      Aa_Clbr_Error[step - 1] = over ? 1 : 2;
      Aa_Clbr_Step = 0;
      stop = true;
    } else if (info.Analog_Count() == info.Acq_Frame_Points()) {
      std::vector<Complex>& raw = Raw_Of(step);
      const int32_t n = std::clamp(Aa_Clbr_Sweep.points, 0, std::min(Clbr_Points_Max, Analyser_Points));
      for (int32_t i = 0; i < n; ++i) raw[i] = {Analyser_Re[i], Analyser_Im[i]};
      Aa_Clbr_Done[step - 1] = 1;
      Aa_Clbr_Step = 0;
    }
  }
  if (stop) {
    Acq_Single = 0;
    Acq_Run = 0;
  }
  Scope_Thread.Synchronize([&form, stop] {
    if (stop) Analyser_Clbr_Stop();
    form.ProgressBar_AA_Clbr.Set_Position(Aa_Clbr_Progress);
    Aa_Clbr_Show_Status(form);
  });
}

void Aa_Clbr_Calc_Error_Terms(Aa_Clbr_Terms& out) {
  const Clbr_Sweep sweep = Aa_Clbr_Sweep;
  const auto n = static_cast<size_t>(std::clamp(sweep.points, 1, Clbr_Points_Max));
  out.e1.assign(n, {});
  out.e2.assign(n, {});
  out.e3.assign(n, {});
  {
    std::lock_guard lock(Aa_Clbr_Mutex);
    for (size_t i = 0; i < n; ++i) {
      const Complex o = Aa_Clbr_Open_Raw[i], s = Aa_Clbr_Short_Raw[i], l = Aa_Clbr_Load_Raw[i];
      const Complex d = l * (o + s) - (Complex{2, 0} * o) * s;
      out.e1[i] = (l * (o - s)) / d;
      out.e2[i] = ((Complex{2, 0} * l - o) - s) / d;
      out.e3[i] = (o - s) / d;
    }
  }
  out.header = {};
  out.header.Word[0] = static_cast<uint32_t>(n);
  out.header.Word[1] = static_cast<uint32_t>(sweep.fstart);
  out.header.Word[2] = sweep.fstop;
  out.header.Word[3] = static_cast<uint32_t>(Gen_Ampl);
  out.header.Word[4] = static_cast<uint32_t>(Gen_Sinxx_Corr);
  out.header.Word[5] = static_cast<uint32_t>(Ext_F_Mult);
}

void Aa_Clbr_Show_Status(TForm_AA_Calibration& form) {
  form.Button_Save.Set_Enabled(All_Done());
  const bool idle = Aa_Clbr_Step == 0;
  form.CheckBox_AA_Use_Clbr.Set_Enabled(idle);
  form.Label_Info.Set_Enabled(idle);
  form.CheckBox_AA_Use_Clbr.Set_Caption(Analyser_Clbr_Use_Caption(AA_Clbr_File));
  form.Label_Info.Set_Caption(Analyser_Clbr_Info(Aa_Clbr_Header, false));
  ctl::Label* labels[3] = {&form.Label_Open, &form.Label_Short, &form.Label_50_Ohm};
  for (int i = 0; i < 3; ++i)
    labels[i]->Set_Caption(Analyser_Clbr_Status(Aa_Clbr_Done[i] != 0, Aa_Clbr_Error[i]));
}

void TForm_AA_Calibration::FormClose(bool& can_close) {
  if (All_Done() && !Analyser_Clbr_Exit_Unsaved()) {
    can_close = false;
    return;
  }
  Aa_Clbr_Step = 0;
  AA_Use_Clbr = CheckBox_AA_Use_Clbr.Checked() ? 1 : 0;
  const Clbr_File_Header& h = Aa_Clbr_Header;
  if (Aa_Clbr_Loaded && !AA_Clbr_File.empty() && h.Word[5] != 0) {
    Gen_Ampl = static_cast<int32_t>(h.Word[3]);
    Gen_Sinxx_Corr = static_cast<int32_t>(h.Word[4]);
    Ext_F_Mult = static_cast<int32_t>(h.Word[5]);
  }
}

void TForm_AA_Calibration::Button_SaveClick() {
  ui::File_Dialog d = Analyser_Clbr_File_Dialog(
      Clbr_Tr("Save AA OSL Calibration", "Сохранить калибровку АА"), AA_Clbr_File, "kvo",
      Clbr_Tr("AA OSL Calibration (*.kvo)|*.kvo", "Калибровка АА (*.kvo)|*.kvo"));
  d.file_name = File_View ? std::filesystem::path(Data_File_Name).filename().replace_extension(".kvo").string()
                          : Dated_File_Name("osl_calibration", ".kvo");
  d.overwrite_prompt = true;
  if (!ui::Ui().Save_File(d)) return;

  Aa_Clbr_Terms t;
  Aa_Clbr_Calc_Error_Terms(t);
  const std::span<const Complex> arrays[] = {t.e1, t.e2, t.e3};
  // Standards that give no calibration at some point stay measured, to be measured again.
  if (!Analyser_Clbr_Save(d.file_name, t.header, arrays, Save_Caption(),
                          Clbr_Tr("The measured standards give no calibration at some frequencies. "
                                  "Measure them again.",
                                  "Измеренные эталоны не дают калибровки на некоторых частотах. "
                                  "Измерьте их снова.")))
    return;
  Clbr_File_Contents saved{t.header, {std::move(t.e1), std::move(t.e2), std::move(t.e3)}};
  std::vector<Complex>* const images[] = {&Aa_Clbr_E1, &Aa_Clbr_E2, &Aa_Clbr_E3};
  Install_Clbr_Image(saved, Aa_Clbr_Header, images);
  for (auto& done : Aa_Clbr_Done) done = 0;
  AA_Clbr_File = d.file_name;
  CheckBox_AA_Use_Clbr.Set_Checked(true);
  Aa_Clbr_Show_Status(*this);
}

int Aa_Clbr_Load_File(TForm_AA_Calibration&, const std::string& file_name) {
  Clbr_File_Contents c;
  const int result = Read_Clbr_File(file_name, Kvo_Arrays, Open_Caption(), c);
  if (result != 0) return result;
  std::vector<Complex>* const images[] = {&Aa_Clbr_E1, &Aa_Clbr_E2, &Aa_Clbr_E3};
  Install_Clbr_Image(c, Aa_Clbr_Header, images);
  return 0;
}

void TForm_AA_Calibration::Button_LoadClick() {
  const std::string name = Analyser_Clbr_Choose_File(
      Clbr_Tr("Open AA OSL Calibration", "Открыть калибровку АА"), AA_Clbr_File, "kvo",
      Clbr_Tr("AA OSL Calibration (*.kvo)|*.kvo|All Files (*.*)|*.*",
              "Калибровка АА (*.kvo)|*.kvo|Все файлы (*.*)|*.*"));
  if (name.empty()) return;
  // A file that is refused leaves the calibration in use, and its name, as they were.
  if (Aa_Clbr_Load_File(*this, name) == 0) {
    AA_Clbr_File = name;
    CheckBox_AA_Use_Clbr.Set_Checked(true);
    Aa_Clbr_Loaded = 1;
  }
  Aa_Clbr_Show_Status(*this);
}
