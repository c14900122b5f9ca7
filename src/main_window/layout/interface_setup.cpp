#include "main_window/layout/interface_setup.h"

#include <cctype>
#include <initializer_list>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "main_window/layout/screen_layout.h"
#include "platform/program_info.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

bool Is_Analyser(int64_t code) { return code == 49 || code == 53; }

void Show(std::initializer_list<ctl::Control*> controls, bool visible) {
  for (ctl::Control* c : controls) c->Set_Visible(visible);
}

// The model menu: the item of WIN_DT checked; an unknown code falls back by the program name.
void Check_Model_Item(TMFrm& f) {
  const Device_Model* m = Find_Device_Model(WIN_DT);
  if (!m) {
    WIN_DT = Analyser_Program_Name() ? 53 : 33;
    m = Find_Device_Model(WIN_DT);
  }
  (f.*(m->item)).Set_Checked(true);
}

void Derive_Type_Bits() {
  Type_Bit0 = WIN_DT & 1;
  Type_Bit1 = (WIN_DT >> 1) & 1;
  Type_Bit01 = Type_Bit0 | Type_Bit1;
  Type_Mini = (WIN_DT >> 2) & 1;
}

void Setup_Debug_Items(TMFrm& f) {
  const bool debug = Debug_Mode != 0;
  f.Menu_SystemCalibration.Set_Visible(debug);
  f.Menu_SystemCalibration.Set_Enabled(debug);
  Show({&f.Menu_USB_Stat, &f.Menu_ETS_Stat}, debug);
}

// The reduced A1 input of the mini model: AC only, 0.1 V/div and below, fixed filters.
void Setup_A1_Input(TMFrm& f) {
  ctl::Speed_Button* const coarse[] = {&f.SpeedButton_2V_A1, &f.SpeedButton_1V_A1,
                                       &f.SpeedButton_05V_A1, &f.SpeedButton_02V_A1};
  if (Type_Mini) {
    Low_V_Div = 0;
    f.Menu_Low_V_Div.Set_Checked(false);
    f.Menu_Low_V_Div.Set_Visible(false);
    f.SpeedButton_AC_A1.Set_Down(true);
    f.SpeedButton_AC_A1.Set_Enabled(false);
    for (ctl::Speed_Button* b : coarse)
      if (b->Down()) f.SpeedButton_100mV_A1.Set_Down(true);
    for (ctl::Speed_Button* b : coarse) b->Set_Visible(false);
    GEN_DC_Mode = 0;
    Gen_DC_Shift = 0;
    Analog_BW_Flt = 0;
    Digital_BW_Flt = 1;
  } else {
    f.Menu_Low_V_Div.Set_Visible(true);
    f.SpeedButton_AC_A1.Set_Enabled(true);
    for (ctl::Speed_Button* b : coarse) b->Set_Visible(true);
  }
}

// Without the low-V/div option a channel on 2, 1 or 0.5 mV/div moves to 5 mV/div.
void Setup_Low_V_Div(TMFrm& f) {
  if (!Low_V_Div) {
    for (int ch = 1; ch <= 2; ++ch) {
      const auto v = ch == 1 ? f.Volts_Div_Buttons_A1() : f.Volts_Div_Buttons_A2();
      if (v[9]->Down() || v[10]->Down() || v[11]->Down()) v[8]->Set_Down(true);
    }
  }
  Show({&f.SpeedButton_2mV_A1, &f.SpeedButton_1mV_A1, &f.SpeedButton_05mV_A1}, Low_V_Div != 0);
}

void Setup_A2_Probe(TMFrm& f) {
  if (!Type_Bit1) {
    f.Menu_A2_x1.Set_Checked(true);
    f.Menu_Probe_A2.Set_Visible(false);
    if (Gen_Mod_Src == 2) Gen_Mod_Src = 0;
  } else {
    f.Menu_Probe_A2.Set_Visible(true);
  }
  const bool routable = Type_Bit1 && Type_Bit0;
  Show({&f.Menu_CH_GEN, &f.N_CH_GEN}, routable);
  if (!routable) f.Menu_CH_GEN.Set_Checked(Type_Bit0 != 0);
}

void Setup_A2_Channel(TMFrm& f) {
  const bool present = Type_Bit1 || Type_Bit0;
  if (!present && f.ComboBox_Trig_Src.Item_Index() == 1) {
    f.SpeedButton_Trig_On.Set_Down(false);
    f.ComboBox_Trig_Src.Set_Item_Index(0);
    Trig_Src = 0;
  }
  f.ComboBox_Trig_Src.Set_Item_Text(1, present ? "A2" : "-");
  Show({&f.SpeedButton_VoltsDiv_A2, &f.Panel_Color_A2, &f.SpeedButton_BW_A2, &f.SpeedButton_AC_A2},
       present);
  const auto a2 = f.Volts_Div_Buttons_A2();
  for (size_t i = 0; i < a2.size(); ++i) a2[i]->Set_Visible(present && (i < 9 || Low_V_Div));
  Show({&f.Menu_FM_A2, &f.Menu_CH_A2, &f.Menu_FFT_A2, &f.Menu_EBin_A2}, present);
  if (present) return;

  if (f.Menu_FM_A2.Checked()) f.Menu_FM_A1.Set_Checked(true);
  f.Menu_CH_A2.Set_Checked(false);
  f.Menu_FFT_A2.Set_Checked(false);
  Trig_Lev_Mask &= ~2;
  FFT_Calc_Both = 0;
  for (int32_t* line : {&Dec_RXD, &Dec_TXD, &Dec_CLK, &Dec_CS})
    if (*line == 2) *line = 1;
}

void Setup_Generator(TMFrm& f) {
  const bool present = Type_Bit0 != 0;
  if (!present) f.SpeedButton_GenOn.Set_Down(false);
  Show({&f.Menu_Gen_View, &f.Menu_GeneratorSet, &f.Menu_Open_Gen_Form, &f.N_Tools_LC,
        &f.Menu_LCMeter, &f.N_Tools_NA, &f.Menu_NA, &f.Menu_NA_Settings, &f.N_Tools_AA, &f.Menu_AA,
        &f.Menu_AA_Settings, &f.N_Tools_Zoom, &f.Menu_IQ_Zoom},
       present);
  if (!present) {
    f.Menu_NA.Set_Checked(false);
    f.Menu_AA.Set_Checked(false);
  }
}

// Everything that follows a change of the model, the low-V/div or the debug option.
void Rebuild_Interface(TMFrm& f) {
  Rebuild_For_Device_Type(f);
  Apply_Settings(f);
}

// The frame record is the worker's: it is read with the worker parked.
uint32_t Frame_Device_Type() {
  Worker_Pause pause(Scope_Thread);
  return Acq_Frame_Info.Info_Dev_Type();
}

}  // namespace

bool Analyser_Program_Name() {
  std::string head = Program.file_name.substr(0, 3);
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "VYN";
}

void Setup_Interface(TMFrm& form) {
  Check_Model_Item(form);
  Derive_Type_Bits();
  Setup_Debug_Items(form);
  Setup_A1_Input(form);
  Setup_Low_V_Div(form);
  Setup_A2_Probe(form);
  Setup_A2_Channel(form);
  Setup_Generator(form);
}

void Rebuild_For_Device_Type(TMFrm& f) {
  Setup_Interface(f);
  Set_Compact_View(f, f.Menu_Compact.Checked(), f.Menu_Gen_View.Checked());
  Calc_Screen_Geometry(f);
  Set_Language(f, Lang_Russian != 0);
}

void Setup_After_Settings(TMFrm& f) {
  Setup_Interface(f);
  Calc_Screen_Geometry(f);
}

void Select_Device_Model(TMFrm& form, int32_t code) {
  WIN_DT = code;
  Rebuild_Interface(form);
  Check_Dev_Type = 0;
}

void Menu_DeviceClick(TMFrm& form) {
  const bool show = Analyser_Program_Name() || form.Menu_Vynard.Checked() ||
                    form.Menu_Vynard_M.Checked() || Is_Analyser(WIN_DT) ||
                    Is_Analyser(Frame_Device_Type()) ||
                    (Device_Connected && Is_Analyser(FPGA_DT.load())) || Debug_Mode;
  Show({&form.N_Device_Analysers, &form.Menu_Vynard, &form.Menu_Vynard_M}, show);
}

void Menu_Low_V_DivClick(TMFrm& form) {
  form.Menu_Low_V_Div.Set_Checked(!form.Menu_Low_V_Div.Checked());
  Low_V_Div = form.Menu_Low_V_Div.Checked();
  Rebuild_Interface(form);
}

void Menu_DebugClick(TMFrm& form) {
  form.Menu_Debug.Set_Checked(!form.Menu_Debug.Checked());
  Debug_Mode = form.Menu_Debug.Checked();
  Rebuild_Interface(form);
}

void Attach_Interface_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  for (const Device_Model& m : Device_Models) {
    const int32_t code = m.code;
    (form.*(m.item)).On_Click = [f, code] { Select_Device_Model(*f, code); };
  }
  form.Menu_Device.On_Click = [f] { Menu_DeviceClick(*f); };
  form.Menu_Low_V_Div.On_Click = [f] { Menu_Low_V_DivClick(*f); };
  form.Menu_Debug.On_Click = [f] { Menu_DebugClick(*f); };
  form.Menu_Russian.On_Click = [f] { Menu_RussianClick(*f); };
  form.Menu_English.On_Click = [f] { Menu_EnglishClick(*f); };
  Attach_Layout_Handlers(form);
}
