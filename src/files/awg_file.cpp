#include "files/awg_file.h"

#include <mutex>

#include "acquisition/controls_to_settings.h"
#include "acquisition/global.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "files/awg_asm.h"
#include "files/file_dialogs.h"
#include "platform/driver_lock.h"
#include "platform/numbers.h"
#include "platform/program_info.h"
#include "platform/safe_file.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

int32_t Awg_Default_Clock = -1, Awg_Default_Ampl = -1;

namespace {

constexpr int32_t Panel_Message_Seconds = 4;

// The box of the summary and of assembly errors, and the one of the file dialog and of a file
// that cannot be read, have captions of their own.
std::string Report_Caption() { return Lang_Text("Open AWG File", "Открыть файл генератора ПФ"); }
std::string File_Caption() { return Lang_Text("Open AWG file", "Открыть файл генератора ПФ"); }

void Panel_Message(const std::string& text) {
  Awg_Message = text;
  Awg_Msg_Countdown = Panel_Message_Seconds;
}

// Which entry of the refilled ComboBox_AWG to choose: the same program keeps its choice when the
// entry (a label, found by its name in any case) is still there; otherwise the first entry.
int Entry_To_Keep(const TMFrm& form, const Awg_Assembly& a, const std::string& path) {
  const int old = form.ComboBox_AWG.Item_Index();
  if (AWG_File != path || old < 0) return 0;
  if (old <= 1) return old;
  const int label = Awg_Find_Label(a, form.ComboBox_AWG.Item_Text(old));
  return label >= 0 ? 2 + label : 0;
}

// A good program becomes the generator's: its directives, its labels in ComboBox_AWG, the AWG
// mode, and last the new table and the upload request for the worker.
void Apply(TMFrm& form, const Awg_Assembly& a, const std::string& path) {
  const Awg_Directives& d = a.directives;
  Awg_Default_Clock = Awg_Step_Divider(d);
  if (Awg_Default_Clock != -1) {
    Gen_AWG_FFast = Awg_Default_Clock / 10000;
    Gen_AWG_FSlow = Awg_Default_Clock % 10000;
  }
  Awg_Default_Ampl = d.amp;
  if (d.amp != -1) Gen_Ampl = d.amp * 40;
  Gen_DC_Shift = d.dc_offset;

  const int keep = Entry_To_Keep(form, a, path);
  ctl::Combo_Box& combo = form.ComboBox_AWG;
  combo.Clear();
  combo.Add(Lang_Text("D1 trigger mark OFF", "Метка запуска на D1 ВЫКЛ"), Awg_Select_None);
  combo.Add(Lang_Text("Addr 0", "Адрес 0"), 0);
  for (const Awg_Label& l : a.labels) combo.Add(l.name, l.address);
  combo.Set_Item_Index(keep);
  AWG_Select = static_cast<int32_t>(combo.Items()[static_cast<size_t>(keep)].value);

  form.SpeedButton_AWG.Set_Down(true);
  if (d.autor == 1) AWG_Run_Req = 1;
  AWG_File = path;
  Controls_To_Settings(form);
  {
    std::lock_guard lock(Snapshot_Mutex);
    AWG_Table = a.table;
  }
  Send_AWG_Req = 1;
}

void Write_Listing(const Awg_Assembly& a, const std::string& path, const std::string& report,
                   bool quiet) {
  const std::string listing = Program_Files_Folder() + "kvg.lst";
  std::string reason;
  if (!Safe_Write_File(listing, Awg_Listing_Text(a, path, report), &reason) && !quiet)
    Stop_Box(Report_Caption(), Cant_Write_Text(listing, reason));
}

}  // namespace

bool Load_Awg_File(TMFrm& form, const std::string& path, int quiet, std::string* report_out) {
  AWG_File_State = 0;
  std::string source, reason;
  const Read_Status status = Read_Whole_File(path, source, Awg_Max_File_Size, &reason);
  if (status != Read_Status::Ok) {
    const std::string text = status == Read_Status::Too_Large
                                 ? path + Lang_Text("\r\nFile is too large.", "\r\nФайл слишком большой.")
                                 : Read_Failure_Text(path, status, reason);
    if (report_out) *report_out = text;
    if (quiet < 2) Stop_Box(File_Caption(), text);
    return false;
  }
  const Awg_Assembly a = Awg_Assemble(source);
  const bool russian = Lang_Russian != 0;
  std::string report;
  if (a.Ok()) {
    report = Awg_Summary(a, File_Name_Of(path), russian, Decimal_Separator());
    if (a.directives.nomsg == 0 && !quiet)
      ui::Ui().Message_Box(Report_Caption(), report, ui::MB_OK | ui::MB_ICONINFORMATION);
    else
      Panel_Message(Awg_Panel_Summary(a, russian));
    Apply(form, a, path);
  } else {
    report = Awg_Error_Message(a, russian);
    if (a.directives.nomsg < 2 && !quiet)
      Stop_Box(Report_Caption(), report);
    else
      Panel_Message(report);
  }
  Write_Listing(a, path, report, quiet != 0);
  if (report_out) *report_out = report;
  return a.Ok();
}

void Menu_Open_Gen_FormClick(TMFrm& form) {
  Busy_Bracket busy;
  std::string path;
  if (Run_Open_Dialog(File_Caption(), "kvg",
                      Lang_Text("AWG File (*.kvg)|*.kvg|All Files (*.*)|*.*",
                                "Файл генератора ПФ (*.kvg)|*.kvg|Все файлы (*.*)|*.*"),
                      path))
    Load_Awg_File(form, path, 0);
}

void Attach_Awg_File_Handlers(TMFrm& form) {
  form.Menu_Open_Gen_Form.On_Click = [&form] { Menu_Open_Gen_FormClick(form); };
}
