/*
 * Switches the window between the spectrum of one channel, the network analyser and the antenna
 * analyser, and keeps the checks of these modes exclusive. A mode click toggles its menu item
 * first, and the new check state then decides what follows. The entry routines set controls and
 * generator globals without applying them, so whoever calls them must run Apply_Settings
 * afterwards, as the click handlers do. Choices that alter the picture alone end in Redraw_Request
 * instead. The attached handlers hold the form's address, so the form must outlive them.
 */
#include "main_window/menus/tools_menu.h"

#include <string>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/global.h"
#include "acquisition/services.h"
#include "main_window/panel/scope_controls.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

int32_t Smith_Pos_Graph, Smith_Pos_Chart;

namespace {

void Toggle(ctl::Menu_Item& item) { item.Set_Checked(!item.Checked()); }

// The generator set-up a calibration was taken with (header words 3 to 5), when it is loaded,
// in use and names a frequency multiplier.
bool Calibration_Generator(const std::string& file, uint8_t use, const Clbr_File_Header& header) {
  // All conditions are tested before the first assignment, so a false return leaves the three
  // generator globals as they were and the caller can choose its own amplitude. A multiplier word
  // of 0 counts as no set-up, even with a file loaded and in use.
  if (file.empty() || !use || header.Word[5] == 0) return false;
  Gen_Ampl = static_cast<int32_t>(header.Word[3]);
  Gen_Sinxx_Corr = static_cast<int32_t>(header.Word[4]);
  Ext_F_Mult = static_cast<int32_t>(header.Word[5]);
  return true;
}

// What both analysers set first: time base, record length, A1 on x1, the sweep's range.
void Common_Entry(TMFrm& f) {
  f.SpeedButton_200mS.Set_Down(true);
  Toggle_Probe_A1(f, true);
  A1_Range_Changed = 1;
  f.Menu_Smpl_2000.Set_Checked(true);
  if (Debug_Mode) f.SpeedButton_BW_A1.Set_Down(false);
  // Lifts a zero or negative sweep end to 1. Larger values are kept, so a range chosen earlier
  // survives the entry into an analyser mode.
  if (Gen_FStart < 1) Gen_FStart = 1;
  if (Gen_FSweep < 1) Gen_FSweep = 1;
}

// The other channel is unchecked only when this one has just been switched on, so a second click
// on the same item leaves both off. Leaving an analyser changes the time base and stops the sweep,
// which needs Apply_Settings; otherwise the same acquisition is merely shown differently and a
// redraw is enough.
void FFT_Click(TMFrm& f, ctl::Menu_Item& item, ctl::Menu_Item& other) {
  Toggle(item);
  if (item.Checked()) other.Set_Checked(false);
  if (f.Menu_NA.Checked() || f.Menu_AA.Checked()) {
    f.Menu_NA.Set_Checked(false);
    f.Menu_AA.Set_Checked(false);
    f.SpeedButton_20nS.Set_Down(true);
    f.SpeedButton_Sweep.Set_Down(false);
    Apply_Settings(f);
  } else {
    Redraw_Request(f);
  }
}

// "Graph n - " and the caption of the checked item.
void Graph_Caption(ctl::Menu_Item& graph, int n, std::initializer_list<ctl::Menu_Item*> items) {
  // With no item checked the caption stays at its bare form, such as "Graph 2"; with one checked
  // it becomes, for example, "Graph 2 - " and that item's caption. The first checked item in list
  // order wins.
  std::string caption = std::string(Lang_Russian ? "График " : "Graph ") + std::to_string(n);
  for (const ctl::Menu_Item* m : items)
    if (m->Checked()) {
      caption += " - ";
      caption += m->Caption();
      break;
    }
  graph.Set_Caption(caption);
}

}  // namespace

void Enter_NA_Mode(TMFrm& f) {
  Common_Entry(f);
  if (Calibration_Generator(NA_Clbr_File, NA_Use_Clbr, Na_Clbr_Header)) {
    // Word 6 is read only once the calibration has been accepted; without one NA_Async_Fs_En keeps
    // its present value.
    NA_Async_Fs_En = Na_Clbr_Header.Word[6] != 0;
  } else {
    // Fallback amplitude, tested in this order: a multiplier other than 1 gives 3300 on either
    // model, then the mini gets 1265 and the others 632. Ext_F_Mult still has its earlier value
    // here, because a refused calibration does not touch it.
    Gen_Ampl = Ext_F_Mult != 1 ? 3300 : Type_Mini ? 1265 : 632;
  }
  if (!Type_Mini) {
    f.SpeedButton_50mV_A1.Set_Down(true);
    Gen_DC_Shift = 0;
    GEN_DC_Mode = 1;
  } else {
    f.SpeedButton_100mV_A1.Set_Down(true);
  }
  f.SpeedButton_Sweep.Set_Down(true);
  f.Menu_AA.Set_Checked(false);
  f.Menu_FFT_A1.Set_Checked(false);
  f.Menu_FFT_A2.Set_Checked(false);
}

void Enter_AA_Mode(TMFrm& f) {
  (Type_Mini ? f.SpeedButton_100mV_A1 : f.SpeedButton_05V_A1).Set_Down(true);
  Common_Entry(f);
  // Takes the same three header words as the network analyser but leaves NA_Async_Fs_En alone. The
  // amplitude is chosen here only when no usable calibration set it.
  if (!Calibration_Generator(AA_Clbr_File, AA_Use_Clbr, Aa_Clbr_Header))
    Gen_Ampl = Ext_F_Mult != 1 ? 3300 : Type_Mini ? 566 : 2000;  // 566: 800 / sqrt 2
  if (!Type_Mini) {
    Gen_DC_Shift = 0;
    GEN_DC_Mode = 1;
  }
  f.SpeedButton_Sweep.Set_Down(true);
  f.Menu_NA.Set_Checked(false);
  f.Menu_FFT_A1.Set_Checked(false);
  f.Menu_FFT_A2.Set_Checked(false);
}

void Menu_FFT_A1Click(TMFrm& f) { FFT_Click(f, f.Menu_FFT_A1, f.Menu_FFT_A2); }
void Menu_FFT_A2Click(TMFrm& f) { FFT_Click(f, f.Menu_FFT_A2, f.Menu_FFT_A1); }

// Unchecking the item runs no entry routine and puts none of the forced controls back: time base,
// V/div and sweep stay as they are. The settings are applied in both directions, so the change of
// mode takes effect either way.
void Menu_NAClick(TMFrm& f) {
  Toggle(f.Menu_NA);
  if (f.Menu_NA.Checked()) Enter_NA_Mode(f);
  Apply_Settings(f);
}

void Menu_AAClick(TMFrm& f) {
  Toggle(f.Menu_AA);
  if (f.Menu_AA.Checked()) Enter_AA_Mode(f);
  Apply_Settings(f);
}

// One scroll bar serves two views, each with its own remembered position. The item is toggled
// first, so the check tells which view is being entered, and the bar still holds the position of
// the view being left. With the bar at 300 and the chart's position 0, switching on stores 300 and
// moves to 0; if the bar is then moved to 50, switching off stores 50 and returns to 300.
void Menu_Smith_ChartClick(TMFrm& f) {
  Toggle(f.Menu_Smith_Chart);
  ctl::Scroll_Bar& bar = f.ScrollBar_X_POS;
  if (f.Menu_Smith_Chart.Checked()) {
    Smith_Pos_Graph = bar.Position();
    bar.Set_Position(Smith_Pos_Chart);
  } else {
    Smith_Pos_Chart = bar.Position();
    bar.Set_Position(Smith_Pos_Graph);
  }
  Redraw_Request(f);
}

// Runs when the Tools menu is opened. The captions may therefore be out of date while the menu is
// closed, and the click handlers of the graph items need not maintain them.
void Menu_ToolsClick(TMFrm& f) {
  Graph_Caption(f.Menu_AA_Graph_1, 1, {&f.Menu_AA_G1_Off, &f.Menu_AA_G1_SWR, &f.Menu_AA_G1_RL, &f.Menu_AA_G1_Q});
  Graph_Caption(f.Menu_AA_Graph_2, 2,
                {&f.Menu_AA_G2_Off, &f.Menu_AA_G2_Rs, &f.Menu_AA_G2_Xs, &f.Menu_AA_G2_Z, &f.Menu_AA_G2_Ph,
                 &f.Menu_AA_G2_Rp, &f.Menu_AA_G2_Xp});
  Graph_Caption(f.Menu_AA_Graph_3, 3,
                {&f.Menu_AA_G3_Off, &f.Menu_AA_G3_Rs, &f.Menu_AA_G3_Xs, &f.Menu_AA_G3_Z, &f.Menu_AA_G3_Ph,
                 &f.Menu_AA_G3_Rp, &f.Menu_AA_G3_Xp});
  // AA_R0_Var counts tenths of an ohm: 755 is shown as 75.5, and 750 as 75.0 because one decimal
  // is kept.
  f.Menu_AA_RVar.Set_Caption(Format_Fixed(AA_R0_Var * 0.1, 1) + (Lang_Russian ? " Ом" : " Ohm"));
}

void Attach_Tools_Menu_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  // Both views start at position 0, so the first switch to the Smith chart moves the bar there.
  Smith_Pos_Graph = Smith_Pos_Chart = 0;
  form.Menu_FFT_A1.On_Click = [f] { Menu_FFT_A1Click(*f); };
  form.Menu_FFT_A2.On_Click = [f] { Menu_FFT_A2Click(*f); };
  form.Menu_NA.On_Click = [f] { Menu_NAClick(*f); };
  form.Menu_AA.On_Click = [f] { Menu_AAClick(*f); };
  form.Menu_Smith_Chart.On_Click = [f] { Menu_Smith_ChartClick(*f); };
  form.Menu_Tools.On_Click = [f] { Menu_ToolsClick(*f); };
  // The display options: a radio item checks itself, amplitude and phase toggle.
  for (ctl::Menu_Item* m :
       {&form.Menu_NA_Amp_Range0, &form.Menu_NA_Amp_Range1, &form.Menu_NA_Amp_Range2, &form.Menu_NA_Amp_Range3,
        &form.Menu_NA_Amp_Range4, &form.Menu_NA_Amp_Range5, &form.Menu_AA_R25, &form.Menu_AA_R50,
        &form.Menu_AA_R75, &form.Menu_AA_R100, &form.Menu_AA_RVar, &form.Menu_AA_SWR_Range0,
        &form.Menu_AA_SWR_Range1, &form.Menu_AA_SWR_Range2, &form.Menu_AA_SWR_Range3, &form.Menu_AA_SWR_Range4,
        &form.Menu_AA_Imp_Range0, &form.Menu_AA_Imp_Range1, &form.Menu_AA_Imp_Range2, &form.Menu_AA_Imp_Range3,
        &form.Menu_AA_Imp_Range4, &form.Menu_AA_Imp_Range5, &form.Menu_AA_Imp_Range6, &form.Menu_AA_Imp_Range7,
        &form.Menu_AA_Imp_Range8, &form.Menu_AA_Imp_Range9, &form.Menu_AA_Imp_Range10, &form.Menu_AA_Q_Range0,
        &form.Menu_AA_Q_Range1, &form.Menu_AA_Q_Range2, &form.Menu_AA_G1_Off, &form.Menu_AA_G1_SWR,
        &form.Menu_AA_G1_RL, &form.Menu_AA_G1_Q, &form.Menu_AA_G2_Off, &form.Menu_AA_G2_Rs, &form.Menu_AA_G2_Xs,
        &form.Menu_AA_G2_Z, &form.Menu_AA_G2_Ph, &form.Menu_AA_G2_Rp, &form.Menu_AA_G2_Xp, &form.Menu_AA_G3_Off,
        &form.Menu_AA_G3_Rs, &form.Menu_AA_G3_Xs, &form.Menu_AA_G3_Z, &form.Menu_AA_G3_Ph, &form.Menu_AA_G3_Rp,
        &form.Menu_AA_G3_Xp, &form.Menu_IQ_Zoom_1, &form.Menu_IQ_Zoom_2, &form.Menu_IQ_Zoom_5,
        &form.Menu_IQ_Zoom_10, &form.Menu_IQ_Zoom_20})
    m->On_Click = [f, m] {
      // Sets the check rather than toggling it, so a click on the item already chosen leaves it
      // chosen. The item is captured as a pointer by value, since the loop variable is gone when
      // the click comes.
      m->Set_Checked(true);
      Redraw_Request(*f);
    };
  // The plot's popups pick the graphs; the popup's closing mouse-up redraws.
  const auto pick = [](ctl::Menu_Item& item, std::initializer_list<ctl::Menu_Item*> graphs) {
    // The list is copied into a vector owned by the handler: the array behind an initializer_list
    // ends with the call to pick, long before the first click.
    item.On_Click = [graphs = std::vector<ctl::Menu_Item*>(graphs)] {
      for (ctl::Menu_Item* g : graphs) g->Set_Checked(true);
    };
  };
  pick(form.Menu_AAL_Off, {&form.Menu_AA_G1_Off});
  pick(form.Menu_AAL_SWR, {&form.Menu_AA_G1_SWR});
  pick(form.Menu_AAL_RL, {&form.Menu_AA_G1_RL});
  pick(form.Menu_AAL_Q, {&form.Menu_AA_G1_Q});
  // The right-hand popup sets graphs 2 and 3 together, so one choice yields a matching pair such
  // as Rs with Xs; the left-hand popup sets graph 1 alone.
  pick(form.Menu_AAR_Off, {&form.Menu_AA_G2_Off, &form.Menu_AA_G3_Off});
  pick(form.Menu_AAR_Rs_Xs, {&form.Menu_AA_G2_Rs, &form.Menu_AA_G3_Xs});
  pick(form.Menu_AAR_Z_PhZ, {&form.Menu_AA_G2_Z, &form.Menu_AA_G3_Ph});
  pick(form.Menu_AAR_Z_Xs, {&form.Menu_AA_G2_Z, &form.Menu_AA_G3_Xs});
  pick(form.Menu_AAR_Rp_Xp, {&form.Menu_AA_G2_Rp, &form.Menu_AA_G3_Xp});
  for (ctl::Menu_Item* m : {&form.Menu_NA_Ampl, &form.Menu_NA_Phase})
    m->On_Click = [f, m] {
      Toggle(*m);
      Redraw_Request(*f);
    };
}
