/*
 * Turns clicks on the run buttons into request flags followed by Apply_Settings. RUN, SINGLE and
 * the generator's ON share one path, which checks the link on a press and skips the check on a
 * release. The generator program's RUN has its own short path without a link check.
 */
#include "main_window/panel/run_buttons.h"

#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "main_window/panel/link_guard.h"
#include "main_window/panel/supervisor.h"
#include "window_state/busy.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

enum class Run_Kind { Acquisition, Generator };

// The common path of RUN, SINGLE and ON. A press makes sure the instrument answers; when it
// cannot be opened, the driver's box is shown, the button goes back up and nothing is applied.
void Run_Button_Click(TMFrm& form, ctl::Speed_Button& button, Run_Kind kind) {
  Busy_Bracket busy;
  if (button.Down()) {
    const Link_Check link = Ensure_Link();
    if (link == Link_Check::Failed) {
      // The redraw request is raised before the message box and again once the button is up, since
      // the button's state changes in between.
      if (kind == Run_Kind::Generator) Redraw_Req = 1;
      Usb_Error_Message(Usb_Status);
      button.Set_Down(false);
      if (kind == Run_Kind::Generator) Redraw_Req = 1;
      return;
    }
    // Only acquisition asks for the device type check; the generator's ON goes straight to arming
    // the warnings.
    if (kind == Run_Kind::Acquisition) Check_Dev_Type = 1;
    Arm_One_Time_Warnings();
  }
  Apply_Settings(form);
}

}  // namespace

void SpeedButton_RunClick(TMFrm& form) {
  // Cleared ahead of the common path, so Apply_Settings already finds single mode off. It is
  // cleared on a release too.
  Acq_Single = 0;
  Run_Button_Click(form, form.SpeedButton_Run, Run_Kind::Acquisition);
}

void SpeedButton_SnglClick(TMFrm& form) {
  Run_Button_Click(form, form.SpeedButton_Sngl, Run_Kind::Acquisition);
}

void SpeedButton_GenOnClick(TMFrm& form) {
  Run_Button_Click(form, form.SpeedButton_GenOn, Run_Kind::Generator);
}

void SpeedButton_AWG_RunClick(TMFrm& form) {
  if (!Awg_Uploaded) return;
  AWG_Run_Req = 1;
  form.Panel_AWG_Run.Set_Color(Color_Grid_Frame);
  Apply_Settings(form);
}

void Menu_ExitClick(TMFrm& form) { form.Close(); }

void Attach_Run_Button_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  form.SpeedButton_Run.On_Click = [f] { SpeedButton_RunClick(*f); };
  form.SpeedButton_Sngl.On_Click = [f] { SpeedButton_SnglClick(*f); };
  form.SpeedButton_GenOn.On_Click = [f] { SpeedButton_GenOnClick(*f); };
  form.SpeedButton_AWG_Run.On_Click = [f] { SpeedButton_AWG_RunClick(*f); };
  form.Menu_Exit.On_Click = [f] { Menu_ExitClick(*f); };
}
