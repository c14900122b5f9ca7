#include "files/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "files/file_dialogs.h"
#include "files/raw_export.h"
#include "files/services.h"
#include "platform/format_value.h"
#include "platform/numbers.h"
#include "platform/safe_file.h"
#include "window_state/mfrm.h"

TForm_Recorder* Form_Recorder = nullptr;
std::function<Recorder_Clock::time_point()> Recorder_Now = [] { return Recorder_Clock::now(); };

std::FILE* Rec_File = nullptr;
int64_t Rec_Samples = 0;
int Rec_Sample_Bytes = 2;
uint8_t Rec_Write_Failed = 0;
std::string Rec_Write_Error;

namespace {

std::string Caption_Recorder_File() { return Lang_Text("Recorder File", "Файл самописца"); }

// Date and time in the system's short date and long time formats.
std::string Date_Time_Text(Recorder_Clock::time_point t) {
  const std::time_t tt = Recorder_Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  return std::string(buf, n);
}

// Closes the recording file. Whatever the system still holds is pushed to the medium first, so
// that a failure there is known; false (with the reason) when the file may lack its end.
bool Close_Recording(std::string& reason) {
  if (!Rec_File) return true;
  bool ok = std::fflush(Rec_File) == 0 && fsync(fileno(Rec_File)) == 0;
  int err = ok ? 0 : errno;
  if (std::fclose(Rec_File) != 0 && ok) {
    ok = false;
    err = errno;
  }
  Rec_File = nullptr;
  if (!ok) reason = std::strerror(err);
  return ok;
}

// After a failed write: the file keeps only whole samples, and the count says what it holds.
void Stop_After_Write_Error(const std::string& reason) {
  Rec_Active = 0;
  const int fd = fileno(Rec_File);
  struct stat st {};
  int64_t size = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : Rec_Samples * 2;
  size -= size % std::max(Rec_Sample_Bytes, 2);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) size = std::min(size, Rec_Samples * 2);
  std::fclose(Rec_File);
  Rec_File = nullptr;
  Rec_Samples = size / 2;
  Rec_Write_Failed = 1;
  Rec_Write_Error = reason;
}

}  // namespace

void Recorder_Write_Staged() {
  const int32_t count = Rec_Count.load();
  if (count >= 1 && Rec_Active && Rec_File) {
    const size_t n = std::min<size_t>(static_cast<size_t>(count), Rec_Buffer_Size);
    errno = 0;
    const size_t written = std::fwrite(Rec_Buffer, sizeof(int16_t), n, Rec_File);
    if (written == n && std::fflush(Rec_File) == 0) {
      Rec_Samples += static_cast<int64_t>(n);
    } else {
      Rec_Samples += static_cast<int64_t>(written);
      Stop_After_Write_Error(std::strerror(errno != 0 ? errno : EIO));
    }
  }
  // Samples that found no room were lost: what was written before them is whole, so the
  // recording ends there rather than going on with a gap in its time.
  if (Rec_Lost.exchange(0) && Rec_Active && Rec_File)
    Stop_After_Write_Error(Lang_Text("samples were lost, the recording could not keep up",
                                     "потеряны отсчёты, запись не успевала"));
  Rec_Count = 0;
}

std::string Recorder_Size_Text(int64_t bytes) {
  std::string s = std::to_string(bytes);
  if (s.size() > 3) s.insert(s.size() - 3, " ");
  if (s.size() > 7) s.insert(s.size() - 7, " ");
  return s;
}

std::string Recorder_Duration_Text(Recorder_Clock::duration d) {
  int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (seconds < 0) seconds = 0;
  const int64_t days = seconds / 86400, rest = seconds % 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld  %02d:%02d:%02d", static_cast<long long>(days),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

int Recorder_Info_Text(TForm_Recorder& form) {
  Frame_Record r;
  {
    Worker_Pause pause(Scope_Thread);  // the worker rewrites the record with every frame
    r = Acq_Frame_Info;
  }
  form.Memo_Info.Clear();
  const bool peak = r.Peak_Det_Frame() != 0;
  const int bytes = peak ? 4 : 2;
  const int64_t period = r.Sample_Period_Ps();
  if (period == 0) {
    form.Memo_Info.Add(Lang_Text("Not ready.", "Не готово."));
    form.Button_Start.Set_Enabled(false);
  } else {
    const double rate = 1e12 / static_cast<double>(period);
    form.Memo_Info.Add(Lang_Text("Sampling rate = ", "Частота выборки = ") + Format_Value_Unit(rate, 2, -3, false));
    form.Memo_Info.Add(peak ? Lang_Text("Peak detector on, bytes per sample = 4",
                                        "Пиковый детектор включён, байт на отсчёт = 4")
                            : Lang_Text("Peak detector off, bytes per sample = 2",
                                        "Пиковый детектор выключен, байт на отсчёт = 2"));
    form.Memo_Info.Add(Lang_Text("Data format = Signed 16 bit LSB First",
                                 "Формат данных = 16 бит со знаком, младший байт первым"));
    form.Memo_Info.Add(Lang_Text("Write speed = ", "Скорость записи = ") +
                       Format_Fixed(rate * bytes * 3600 / 1048576, 6) +
                       Lang_Text(" MBytes/hour", " МБайт/час"));
    form.Memo_Info.Add("");
    form.Memo_Info.Add(Lang_Text("Time step = ", "Шаг по времени = ") +
                       Format_Value_Unit(static_cast<double>(period) * 0.001, 0, -4, false));
    form.Memo_Info.Add(Lang_Text("Voltage step = ", "Шаг по напряжению = ") +
                       Format_Value_Unit((r.A1_Scale() + r.A1_Scale_Micro() * 1e-6) * 8 / 65536, 1, -7, false));
    form.Memo_Info.Add(Lang_Text("Zero level = ", "Уровень нуля = ") + std::to_string(Raw_Zero_Level(r.A1_Zero_Level())));
  }
  form.Memo_Info.Add("");
  return bytes;
}

void Recorder_Write_Txt(TForm_Recorder& form) {
  const std::string name = With_Extension(form.Edit_File.Text(), ".txt");
  const std::string caption = Lang_Text("Save Text File For Recorder File", "Сохранить описание файла самописца");
  if (!May_Replace(caption, name)) return;
  std::string text = "Oscilloscope recorder file = " + File_Name_Of(form.Edit_File.Text()) + "\r\n\r\n";
  for (const std::string& line : form.Memo_Info.Lines()) text += line + "\r\n";
  text += "Size = " + std::to_string(Rec_Samples * 2) + " Bytes\r\n";
  text += "Time = " + Recorder_Duration_Text(form.Last_Time - form.Start_Time) + "\r\n";
  std::string reason;
  if (!Safe_Write_File(name, text, &reason)) Stop_Box(caption, Cant_Write_Text(name, reason));
}

// ---- the dialog --------------------------------------------------------------------------------

TForm_Recorder::TForm_Recorder()
    : ctl::Form("Form_Recorder"),
      no_data_wait_([] { return Rec_Active != 0; }, [this](int32_t seconds) { No_Data(seconds); }) {
  Set_Client_Size(420, 330);
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&Memo_Info, &Edit_File, &Button_File, &Button_Start,
                                                              &Button_Stop, &Button_Exit, &Label_Size,
                                                              &Label_No_Data})
    c->Set_Parent(this);
  Memo_Info.Set_Bounds(8, 8, 404, 196);
  Edit_File.Set_Bounds(8, 212, 322, 24);
  Edit_File.Read_Only = true;
  Button_File.Set_Bounds(338, 211, 74, 26);
  Label_Size.Set_Bounds(8, 246, 404, 20);
  Label_Size.Bold = true;
  Label_No_Data.Set_Bounds(8, 268, 404, 18);
  Button_Start.Set_Bounds(8, 290, 96, 28);
  Button_Stop.Set_Bounds(112, 290, 96, 28);
  Button_Exit.Set_Bounds(316, 290, 96, 28);
  Button_Exit.Modal_Result = ctl::mrCancel;
  Button_Exit.Is_Cancel = true;
  Timer1.Set_Interval(93);
  Timers.push_back(&Timer1);

  Button_File.On_Click = [this] { Button_FileClick(); };
  Button_Start.On_Click = [this] { Button_StartClick(); };
  Button_Stop.On_Click = [this] { Button_StopClick(); };
  Timer1.On_Timer = [this] { Timer1Timer(); };
  On_Show = [this] { FormShow(); };
  On_Close_Query = [this](bool& can_close) { FormCloseQuery(can_close); };
  On_State_Change = [this] { FormStateChange(); };
  Minimize_Box = true;
  Set_Captions();
}

void TForm_Recorder::Set_Captions() {
  Set_Caption(Lang_Text("Binary Recorder", "Двоичный самописец"));
  Button_File.Set_Caption(Lang_Text("File", "Файл"));
  Button_Start.Set_Caption(Lang_Text("Start", "Старт"));
  Button_Stop.Set_Caption(Lang_Text("Stop", "Стоп"));
  Button_Exit.Set_Caption(Lang_Text("Exit", "Выход"));
}

void TForm_Recorder::Set_Buttons(bool recording) {
  Button_File.Set_Enabled(!recording);
  Button_Start.Set_Enabled(!recording);
  Button_Exit.Set_Enabled(!recording);
  Button_Stop.Set_Enabled(recording);
}

void TForm_Recorder::FormShow() {
  Set_Captions();
  Label_Size.Set_Caption(Lang_Text("Size = ...", "Размер = ..."));
  Set_Buttons(false);
  Button_Exit.Set_Focus();
  Edit_File.Set_Text(Folder_Of(Last_Dir) + "recorder.bin");
  Rec_Samples = 0;
  Shown_Flag = 0;
  Start_Time = Last_Time = Recorder_Now();
  No_Data_Seconds = 0;
  Label_No_Data.Set_Caption("");
  Recorder_Info_Text(*this);
  Timer1.Set_Timer_Enabled(true);
}

void TForm_Recorder::Button_FileClick() {
  ui::File_Dialog d;
  d.title = Caption_Recorder_File();
  d.initial_dir = Folder_Of(Last_Dir);
  d.default_ext = "bin";
  d.filter = Lang_Text("Recorder File (*.bin)|*.bin", "Файл самописца (*.bin)|*.bin");
  d.file_name = File_Name_Of(Edit_File.Text());  // the file chosen so far
  d.overwrite_prompt = false;  // Start asks before it replaces a file
  if (!Run_Save_Dialog(d)) return;
  Edit_File.Set_Text(d.file_name);
  Shown_Flag = 0;
  Button_Start.Set_Enabled(true);
  Recorder_Info_Text(*this);
}

void TForm_Recorder::Button_StartClick() {
  const std::string path = Edit_File.Text();
  if (!May_Replace(Caption_Recorder_File(), path)) return;
  // Opened only as a regular file (or a new one): a pipe or a device name is refused.
  struct stat st {};
  std::FILE* f = nullptr;
  int err = 0;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    f = std::fopen(path.c_str(), "wbe");
    if (!f) err = errno;
  }
  if (!f) {
    Stop_Box(Caption_Recorder_File(), Cant_Write_Text(path, std::strerror(err)));
    return;
  }
  // One block a frame goes straight to the system: nothing waits in a buffer of ours.
  std::setvbuf(f, nullptr, _IONBF, 0);
  Rec_File = f;
  Rec_Samples = 0;
  Rec_Write_Failed = 0;
  Rec_Write_Error.clear();
  Rec_Lost = 0;
  Rec_Sample_Bytes = Recorder_Info_Text(*this);
  Rec_Active = 1;
  Start_Time = Last_Time = Recorder_Now();
  No_Data_Seconds = 0;
  Shown_Flag = 1;
  Set_Buttons(true);
  Button_Stop.Set_Focus();
  Memo_Info.Add(Lang_Text("Start recording = ", "Начало записи = ") + Date_Time_Text(Start_Time));
}

void TForm_Recorder::End_Recording() {
  Rec_Active = 0;
  std::string reason;
  const bool closed = Close_Recording(reason);
  Set_Buttons(false);
  End_No_Data();
  Memo_Info.Add(Lang_Text("Stop recording = ", "Конец записи = ") + Date_Time_Text(Last_Time));
  if (!closed) {
    Memo_Info.Add(Lang_Text("The end of the recording may be missing: ", "Конец записи мог не сохраниться: ") + reason);
    Stop_Box(Caption_Recorder_File(), Edit_File.Text() + "\r\n" + Lang_Text("Write error: ", "Ошибка записи: ") +
                                          reason);
  }
  Recorder_Write_Txt(*this);
}

void TForm_Recorder::Button_StopClick() {
  if (ui::Ui().Message_Box(Lang_Text("Warning", "Внимание"), Lang_Text("Stop recording?", "Остановить запись?"),
                           ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES)
    return;
  End_Recording();
}

void TForm_Recorder::FormCloseQuery(bool& can_close) {
  can_close = true;
  if (!Rec_Active) {
    Timer1.Set_Timer_Enabled(false);
    return;
  }
  if (ui::Ui().Message_Box(Lang_Text("Warning", "Внимание"), Lang_Text("Stop recording?", "Остановить запись?"),
                           ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) {
    can_close = false;
    return;
  }
  if (Rec_Active) End_Recording();
  Timer1.Set_Timer_Enabled(false);
}

void TForm_Recorder::Stop_For_Close() {
  Timer1.Set_Timer_Enabled(false);
  if (!Rec_Active) return;
  Last_Time = Recorder_Now();
  End_Recording();
}

void TForm_Recorder::Write_Failed() {
  Rec_Write_Failed = 0;
  Last_Time = Recorder_Now();
  Set_Buttons(false);
  End_No_Data();
  Memo_Info.Add(Lang_Text("Stop recording = ", "Конец записи = ") + Date_Time_Text(Last_Time));
  Memo_Info.Add(Lang_Text("Recording stopped by a write error: ", "Запись остановлена из-за ошибки записи: ") +
                Rec_Write_Error);
  Stop_Box(Caption_Recorder_File(),
           Edit_File.Text() + "\r\n" + Lang_Text("Write error: ", "Ошибка записи: ") + Rec_Write_Error +
               Lang_Text("\r\nRecording stopped. The file keeps what was written before the error.",
                         "\r\nЗапись остановлена. Файл содержит данные, записанные до ошибки."));
  Recorder_Write_Txt(*this);
}

void TForm_Recorder::FormStateChange() {
  if (!MFrm) return;
  TMFrm& main = *MFrm;
  if (State() == ctl::Window_State::Minimized) {
    if (main.State() == ctl::Window_State::Minimized) return;
    main_state_ = main.State();
    main.Set_State(ctl::Window_State::Minimized);
  } else if (main.State() == ctl::Window_State::Minimized) {
    main.Set_State(main_state_);
  }
}

void TForm_Recorder::No_Data(int32_t seconds) {
  if (seconds == 0) return End_No_Data();
  if (No_Data_Seconds == 0) No_Data_Since = Recorder_Now() - std::chrono::seconds(seconds);
  No_Data_Seconds = seconds;
  Label_No_Data.Set_Caption(No_Data_Text(seconds));
}

void TForm_Recorder::End_No_Data() {
  Label_No_Data.Set_Caption("");
  if (No_Data_Seconds == 0) return;
  Memo_Info.Add(Lang_Text("No data from device = ", "Нет данных от устройства = ") +
                Recorder_Duration_Text(std::chrono::seconds(No_Data_Seconds)) + Lang_Text(" since ", " с ") +
                Date_Time_Text(No_Data_Since));
  No_Data_Seconds = 0;
}

void TForm_Recorder::Timer1Timer() {
  if (Rec_Write_Failed) {
    Write_Failed();
    return;
  }
  if (Rec_Active) Last_Time = Recorder_Now();
  if (Shown_Flag)
    Label_Size.Set_Caption(Lang_Text("Size = ", "Размер = ") + Recorder_Size_Text(Rec_Samples * 2) +
                           Lang_Text(" Bytes", " байт") + Lang_Text("    Time = ", "    Время = ") +
                           Recorder_Duration_Text(Last_Time - Start_Time));
  else
    Label_Size.Set_Caption(Lang_Text("Size = ...", "Размер = ..."));
}
