#include "main_window/start/korvix.h"

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/clbr.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "calibration/aa_clbr.h"
#include "calibration/freqclbr.h"
#include "calibration/lcmeter.h"
#include "calibration/na_clbr.h"
#include "calibration/services.h"
#include "calibration/sysclbr.h"
#include "calibration/zeroclbr.h"
#include "calibration/zeroclbrm.h"
#include "display/services.h"
#include "files/recorder.h"
#include "main_window/dialogs/about.h"
#include "main_window/dialogs/aset.h"
#include "main_window/dialogs/colorset.h"
#include "main_window/dialogs/decoders.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/dialogs/fftset.h"
#include "main_window/dialogs/genset.h"
#include "main_window/dialogs/sel_lng.h"
#include "main_window/dialogs/trigset.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/start/handover.h"
#include "main_window/start/sc_main.h"
#include "platform/ui_services.h"
#include "remote/remote_control.h"
#include "window_state/busy.h"
#include "window_state/interface_hooks.h"

namespace {

// Every form with the global that names it; the global is cleared when the form goes, so no
// one can reach a destroyed form through it.
struct Owned_Form {
  std::unique_ptr<ctl::Form> form;
  std::function<void()> forget;
};

std::vector<Owned_Form>& Forms() {
  static std::vector<Owned_Form> forms;
  return forms;
}

template <typename T>
void Create(T*& instance) {
  auto form = std::make_unique<T>();
  instance = form.get();
  Forms().push_back({std::move(form), [&instance] { instance = nullptr; }});
}

}  // namespace

void Connect_Subsystems() {
  Install_Gui_Update_Hooks(
      {Draw_Scope_Frame, Draw_Overlay, Update_Gen_Labels, Recorder_Write_Staged, Remote_Redrawn});
  Install_Interface_Hooks({Rebuild_For_Device_Type, Setup_After_Settings});
  Install_Decoded_Words_Hook(Refresh_Decoder_Listing);
  Attach_Tool_Frame_Hooks();
}

void Create_All_Forms() {
  Connect_Subsystems();
  Create(MFrm);
  Create(AboutBox);
  Create(Form_TrigSet);
  Create(Form_ColorSet);
  Create(Form_ZeroCalibrate);
  Create(Form_FreqCalibration);
  Create(Form_FFTSet);
  Create(Form_GeneratorSet);
  Create(Form_Recorder);
  Create(Form_CLBR);
  Create(Form_S_Decoders);
  Create(Form_LCMeter);
  Create(Form_ASet);
  Create(Form_AA_Calibration);
  Create(Form_NA_Calibration);
  Create(Form_Sel_Lng);
  Create(Form_ZeroCalibrateM);
  Create(Form_DInput);
}

void Destroy_All_Forms() {
  Leave_Tool_Frame_Hooks();
  auto& forms = Forms();
  while (!forms.empty()) {
    forms.back().forget();
    forms.pop_back();
  }
}

std::vector<ctl::Form*> All_Forms() {
  std::vector<ctl::Form*> forms;
  for (const Owned_Form& f : Forms()) forms.push_back(f.form.get());
  return forms;
}

Hand_Over_Decision Receive_Handover(int argc, const std::string& path) {
  // A closing window (its settings box may still be open) takes nothing: the sender says so.
  if (MFrm && MFrm->Closed) return {};
  switch (Decide_Hand_Over(argc, path, Single_Instance_Event.Is_Set())) {
    case Hand_Over_Action::Drop:
      return {};
    case Hand_Over_Action::Raise_Only:
      return {true, [] { ui::Ui().Raise_Main_Window(); }};
    default: {
      // Busy from the decision on, so that nothing else starts between the answer and the work;
      // released when the work ends (or, should it never run, when it is thrown away).
      auto busy = std::make_shared<Busy_Bracket>();
      return {true, [busy, path]() mutable {
                ui::Ui().Raise_Main_Window();
                Open_By_Extension(*MFrm, path);
                Last_Dir = Folder_Of(path);
                busy.reset();
              }};
    }
  }
}

void Receive_Drop(const std::string& path) {
  const Drop_Action action = Decide_Drop(path, Single_Instance_Event.Is_Set());
  if (action == Drop_Action::Ignore) return;
  Busy_Bracket busy;
  if (action == Drop_Action::Unsupported)
    ui::Ui().Message_Box(Unsupported_Drop_Caption(), Unsupported_Drop_Text(path),
                         Unsupported_Drop_Flags());
  else
    Open_By_Extension(*MFrm, path);
  Last_Dir = Folder_Of(path);
}
