#include "main_window/menus/dialog_openers.h"

#include <sys/stat.h>

#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/services.h"
#include "display/services.h"
#include "files/services.h"
#include "main_window/dialogs/about.h"
#include "main_window/dialogs/aset.h"
#include "main_window/dialogs/colorset.h"
#include "main_window/dialogs/decoders.h"
#include "main_window/dialogs/fftset.h"
#include "main_window/dialogs/trigset.h"
#include "platform/program_info.h"
#include "platform/saved_values.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

bool Cancelled(ctl::Form& dialog) { return ui::Ui().Show_Modal(dialog) == ctl::mrCancel; }

bool Is_Regular_File(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Is_Folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void Menu_TriggerClick(TMFrm& form) {
  Busy_Bracket busy;
  // What the instrument's trigger logic sees (a change sets the trigger-changed bit) and what
  // else a restore must send.
  Saved_Values conditions, others;
  conditions.Keep(Trig_Tmin).Keep(Trig_Tmax).Keep(Trig_Tmult).Keep(Trig_T_Mode).Keep(Trig_Levels)
      .Keep(Trig_Lev_Mask).Keep(Trig_Extra_N).Keep(Trig_Mode).Keep_Down(form.SpeedButton_TrigEdge);
  others.Keep(Trig_Pre).Keep(Trig_Hyst).Keep(Trig_D123_Lev).Keep(Trig_D4_Lev)
      .Keep_Checked(form.Menu_CH_D1).Keep_Checked(form.Menu_CH_D2).Keep_Checked(form.Menu_CH_D3)
      .Keep_Checked(form.Menu_CH_D4);
  Saved_Values same_level;
  same_level.Keep(Trig_Same_Lev);
  if (!Cancelled(*Form_TrigSet)) return;
  const bool trigger_changed = conditions.Changed();
  const bool apply = trigger_changed || others.Changed();
  conditions.Restore();
  others.Restore();
  same_level.Restore();
  if (trigger_changed) Trig_Changed = 1;
  if (apply) Apply_Settings(form);
}

void Menu_ASetClick(TMFrm& form) {
  Busy_Bracket busy;
  Saved_Values instrument, display;
  instrument.Keep(AD_Match).Keep(IQ_Win_En).Keep(Digital_BW_Flt).Keep(Analog_BW_Flt).Keep(Dither_En)
      .Keep(Use_ADC_0).Keep(Async_ADC_Test).Keep(Ext_F_Mult).Keep(NA_Rx_Shift_En).Keep(NA_Rx_Shift_F)
      .Keep(NA_Fix_Rx_F).Keep(NA_Async_Fs_En).Keep(Async_Fs_NF);
  display.Keep(Vel_Factor).Keep(Refl_Cursors).Keep(Probe_1_Att).Keep(Probe_2_Att).Keep(AA_R0_Var)
      .Keep(Comma_CSV).Keep(IQ_Markers).Keep(Gen_Lev_dBm).Keep(Gen_Lev_50);
  if (!Cancelled(*Form_ASet)) return;
  const bool apply = instrument.Changed();
  instrument.Restore();
  display.Restore();
  if (apply) Apply_Settings(form);
  else Redraw_Request(form);
}

void Menu_ColorsClick(TMFrm& form) {
  Busy_Bracket busy;
  Saved_Values colors;
  colors.Keep(Screen_Colors);
  if (Cancelled(*Form_ColorSet)) {
    colors.Restore();
    Refill_Follower_Colors();
  } else {
    Save_Settings(form, Ini_Path(), true);
  }
  Redraw_Request(form);
}

void Menu_SerialDecodersClick(TMFrm&) {
  Busy_Bracket busy;
  Saved_Values decoder;
  decoder.Keep(Dec_Type).Keep(Dec_Baud_Rate).Keep(Dec_PRTY).Keep(Dec_Data_Bits).Keep(Dec_Stop_Bits)
      .Keep(Dec_MSB_First).Keep(Dec_RXD).Keep(Dec_TXD).Keep(Dec_CLK).Keep(Dec_CS).Keep(Dec_RXD_Inv)
      .Keep(Dec_TXD_Inv).Keep(Dec_CLK_Inv).Keep(Dec_CS_Inv).Keep(Dec_Display);
  if (Cancelled(*Form_S_Decoders)) decoder.Restore();
}

void Menu_FFTSetClick(TMFrm& form) {
  Busy_Bracket busy;
  Saved_Values restarting, others;
  restarting.Keep(FFT_Size).Keep(FFT_Win).Keep(FFT_Ave_On);
  others.Keep(FFT_Scale).Keep(FFT_15dB_div).Keep(FFT_Power).Keep(FFT_Ave).Keep(FFT_Zoom)
      .Keep(FFT_View_Sig).Keep(FFT_Calc_Both);
  if (!Cancelled(*Form_FFTSet)) return;
  const bool restart = restarting.Changed();
  restarting.Restore();
  others.Restore();
  if (restart) Restart_Spectra();
  Redraw_Request(form);
}

void Menu_AboutClick(TMFrm&) { ui::Ui().Show_Modal(*AboutBox); }

std::string Help_Manual_Name(bool russian) {
  const std::string base = WIN_DT == 49 ? "Vynard" : WIN_DT == 53 ? "Vynard_Mini" : Program.name;
  return base + (russian ? "_ru.pdf" : ".pdf");
}

std::string Help_File_Name() {
  const std::string installed = Installed_Data_Folder();
  std::vector<std::string> names;
  if (Lang_Russian) names.push_back(Help_Manual_Name(true));
  names.push_back(Help_Manual_Name(false));
  for (const std::string& name : names)
    for (const std::string& folder : {Program.folder, installed})
      if (Is_Regular_File(folder + name)) return folder + name;
  // None: the place an installed program keeps it, else the build's, beside the program.
  return (Is_Folder(installed) ? installed : Program.folder) + Help_Manual_Name(false);
}

// The box that says the manual did not open: its path, and why.
void Help_Failure_Box(const std::string& name, bool found) {
  const bool ru = Lang_Russian != 0;
  const std::string reason =
      found ? (ru ? "\r\nНе найдена программа для открытия руководства: установите программу просмотра PDF и xdg-utils."
                  : "\r\nNo program to open the manual was found: install a PDF viewer and xdg-utils.")
            : (ru ? "\r\nФайл не найден." : "\r\nFile not found.");
  ui::Ui().Message_Box(ru ? "Открытие файла справки" : "Open Help File", name + reason,
                       ui::MB_OK | ui::MB_ICONSTOP);
}

void Menu_Help_ContentsClick(TMFrm&) {
  const std::string name = Help_File_Name();
  const bool found = Is_Regular_File(name);
  // The desktop may start its opener and only then find no program for the manual.
  if (found && ui::Ui().Open_Document(name, [name] { Help_Failure_Box(name, true); })) return;
  Help_Failure_Box(name, found);
}

void Attach_Dialog_Openers(TMFrm& form) {
  form.Menu_Trigger.On_Click = [&form] { Menu_TriggerClick(form); };
  form.SpeedButton_Trig.On_Click = [&form] { Menu_TriggerClick(form); };
  form.Menu_ASet.On_Click = [&form] { Menu_ASetClick(form); };
  form.Menu_Colors.On_Click = [&form] { Menu_ColorsClick(form); };
  form.Menu_SerialDecoders.On_Click = [&form] { Menu_SerialDecodersClick(form); };
  form.Menu_FFTSet.On_Click = [&form] { Menu_FFTSetClick(form); };
  form.Menu_About.On_Click = [&form] { Menu_AboutClick(form); };
  form.Menu_Help_Contents.On_Click = [&form] { Menu_Help_ContentsClick(form); };
}
