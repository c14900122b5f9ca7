#include "main_window/menus/background.h"

#include <algorithm>
#include <string>
#include <utility>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "display/services.h"
#include "main_window/dialogs/fftset.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

bool Has_Points(const Frame_Record& r) { return r.Acq_Frame_Points() != 0; }

// What stays with a data set besides its arrays: the trigger levels, the zeros, the file name.
struct Set_Levels {
  double &trig_a1, &trig_a2;
  int32_t &zero_a1, &zero_a2;
  std::string& name;
};
Set_Levels Live_Levels() { return {Trig_Lev_A1, Trig_Lev_A2, A1_Zero, A2_Zero, Data_File_Name}; }
Set_Levels Background_Levels() { return {Trig_bgLev_A1, Trig_bgLev_A2, bgA1_Zero, bgA2_Zero, BG_File_Name}; }

void Copy_Levels(const Set_Levels& from, const Set_Levels& to) {
  to.trig_a1 = from.trig_a1;
  to.trig_a2 = from.trig_a2;
  to.zero_a1 = from.zero_a1;
  to.zero_a2 = from.zero_a2;
  to.name = from.name;
}

void Swap_Sets() {
  std::swap(Acq_Frame_Info, BG_Acq_Frame_Info);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    const auto live = Trace_Buffers.Array(k);
    std::swap_ranges(live.begin(), live.end(), BG_Trace_Buffers.Array(k).begin());
  }
  std::swap_ranges(Analyser_Re.begin(), Analyser_Re.end(), BG_Analyser_Re.begin());
  std::swap_ranges(Analyser_Im.begin(), Analyser_Im.end(), BG_Analyser_Im.begin());
  const Set_Levels live = Live_Levels(), background = Background_Levels();
  std::swap(live.trig_a1, background.trig_a1);
  std::swap(live.trig_a2, background.trig_a2);
  std::swap(live.zero_a1, background.zero_a1);
  std::swap(live.zero_a2, background.zero_a2);
  std::swap(live.name, background.name);
  File_View = BG_File_View.exchange(File_View);
}

}  // namespace

void Menu_ViewClick(TMFrm& form) {
  bool live = false;
  {
    Worker_Pause pause(Scope_Thread);  // the worker rewrites the live record with every frame
    live = Has_Points(Acq_Frame_Info);
  }
  const bool background = Has_Points(BG_Acq_Frame_Info);
  form.Menu_BG_View.Set_Enabled(background);
  form.Menu_BG_Clr.Set_Enabled(background);
  form.Menu_BG_Do.Set_Enabled(live || background);
}

void Menu_BG_DoClick(TMFrm& form) {
  form.Menu_BG_View.Set_Checked(true);
  bool spectrum = false;
  int32_t count = 0;
  {
    // The worker writes the live set with every frame it processes.
    Worker_Pause pause(Scope_Thread);
    const bool live = Has_Points(Acq_Frame_Info), background = Has_Points(BG_Acq_Frame_Info);
    if (!live && !background) return;
    // An empty side takes the other's levels, so that they stay with the data on show.
    if (!background) Copy_Levels(Live_Levels(), Background_Levels());
    else if (!live) Copy_Levels(Background_Levels(), Live_Levels());
    Swap_Sets();
    count = std::max(Acq_Frame_Info.Analog_Count(), 0);
    spectrum = Acq_Frame_Info.FFT_Status_A1() == 1 || Acq_Frame_Info.FFT_Status_A2() == 1;
  }
  // The data now in front starts where it started behind.
  const int32_t start = std::clamp(BG_View_Start, 0, count);
  if (spectrum) View_Start = start;
  else form.ScrollBar_X_POS.Set_Params(start, 0, count);
  bgD_Zero = !bgD_Zero;
  Restart_Spectra();
  Apply_Settings(form);
}

void Menu_BG_ClrClick(TMFrm& form) {
  Clear_BG_Data = 1;
  Redraw_Request(form);
}

void Attach_Background_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  form.Menu_View.On_Click = [f] { Menu_ViewClick(*f); };
  form.Menu_BG_Do.On_Click = [f] { Menu_BG_DoClick(*f); };
  form.Menu_BG_Clr.On_Click = [f] { Menu_BG_ClrClick(*f); };
}
