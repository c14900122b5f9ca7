// The main window's component model: the full set of components by name and type, their
// menus and groups, shortcuts, design-time states and design geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "window_state/mfrm_controls.h"

namespace {

using ctl::Ctrl;
using ctl::Shortcut;

template <class T>
bool Is(const ctl::Control* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}

// Every component of the main window that the program's description names.
struct Inventory_Entry {
  bool (*is)(const ctl::Control*);
  const char* type;
  std::vector<const char*> names;
};

const std::vector<Inventory_Entry>& Inventory() {
  static const std::vector<Inventory_Entry> table = {
    {Is<ctl::Menu_Item>, "Menu_Item",
      {"Menu_A1_Probe_1", "Menu_A1_Probe_2", "Menu_A1_x01", "Menu_A1_x1", "Menu_A1_x10",
      "Menu_A1_x100", "Menu_A1_x20", "Menu_A2_Probe_1", "Menu_A2_Probe_2", "Menu_A2_x01",
      "Menu_A2_x1", "Menu_A2_x10", "Menu_A2_x100", "Menu_A2_x20", "Menu_AA", "Menu_AAL_Off",
      "Menu_AAL_Q", "Menu_AAL_RL", "Menu_AAL_SWR", "Menu_AAR_Off", "Menu_AAR_Rp_Xp",
      "Menu_AAR_Rs_Xs", "Menu_AAR_Z_PhZ", "Menu_AAR_Z_Xs", "Menu_AA_Clbr", "Menu_AA_G1_Off",
      "Menu_AA_G1_Q", "Menu_AA_G1_RL", "Menu_AA_G1_SWR", "Menu_AA_G2_Off", "Menu_AA_G2_Ph",
      "Menu_AA_G2_Rp", "Menu_AA_G2_Rs", "Menu_AA_G2_Xp", "Menu_AA_G2_Xs", "Menu_AA_G2_Z",
      "Menu_AA_G3_Off", "Menu_AA_G3_Ph", "Menu_AA_G3_Rp", "Menu_AA_G3_Rs", "Menu_AA_G3_Xp",
      "Menu_AA_G3_Xs", "Menu_AA_G3_Z", "Menu_AA_Graph_1", "Menu_AA_Graph_2", "Menu_AA_Graph_3",
      "Menu_AA_Imp_Range", "Menu_AA_Imp_Range0", "Menu_AA_Imp_Range1", "Menu_AA_Imp_Range10",
      "Menu_AA_Imp_Range2", "Menu_AA_Imp_Range3", "Menu_AA_Imp_Range4", "Menu_AA_Imp_Range5",
      "Menu_AA_Imp_Range6", "Menu_AA_Imp_Range7", "Menu_AA_Imp_Range8", "Menu_AA_Imp_Range9",
      "Menu_AA_Q_Range", "Menu_AA_Q_Range0", "Menu_AA_Q_Range1", "Menu_AA_Q_Range2", "Menu_AA_R0",
      "Menu_AA_R100", "Menu_AA_R25", "Menu_AA_R50", "Menu_AA_R75", "Menu_AA_RVar",
      "Menu_AA_SWR_Range", "Menu_AA_SWR_Range0", "Menu_AA_SWR_Range1", "Menu_AA_SWR_Range2",
      "Menu_AA_SWR_Range3", "Menu_AA_SWR_Range4", "Menu_AA_Settings", "Menu_ASet", "Menu_About",
      "Menu_BG_Clr", "Menu_BG_Do", "Menu_BG_View", "Menu_CH_A1", "Menu_CH_A2", "Menu_CH_D1",
      "Menu_CH_D2", "Menu_CH_D3", "Menu_CH_D4", "Menu_CH_GEN", "Menu_CSV", "Menu_Colors",
      "Menu_Compact", "Menu_Debug", "Menu_Device", "Menu_Dots", "Menu_DrawMode", "Menu_EBin_A1",
      "Menu_EBin_A2", "Menu_EBin_D1", "Menu_EBin_D2", "Menu_EBin_D3", "Menu_EBin_D4",
      "Menu_ETS_Stat", "Menu_English", "Menu_Exit", "Menu_Export", "Menu_Extra_Info",
      "Menu_FFTSet", "Menu_FFT_A1", "Menu_FFT_A2", "Menu_FM_A1", "Menu_FM_A2", "Menu_FM_D1",
      "Menu_FM_D2", "Menu_FM_D3", "Menu_FM_D34", "Menu_FM_D4", "Menu_FM_Freq", "Menu_FM_Off",
      "Menu_FM_Period", "Menu_FM_RST", "Menu_FM_TRIG", "Menu_File", "Menu_FreqMeter",
      "Menu_Freq_Calibration", "Menu_Gen_View", "Menu_GeneratorSet", "Menu_Grid", "Menu_Help",
      "Menu_Help_Contents", "Menu_IQ_Zoom", "Menu_IQ_Zoom_1", "Menu_IQ_Zoom_10", "Menu_IQ_Zoom_2",
      "Menu_IQ_Zoom_20", "Menu_IQ_Zoom_5", "Menu_Image", "Menu_LCMeter", "Menu_Language",
      "Menu_Lenta", "Menu_Low_V_Div", "Menu_Markers_1", "Menu_Markers_2", "Menu_Max_WPS",
      "Menu_Measure", "Menu_Mk1", "Menu_Mk2", "Menu_Mk3", "Menu_Mk4", "Menu_NA",
      "Menu_NA_Amp_Range", "Menu_NA_Amp_Range0", "Menu_NA_Amp_Range1", "Menu_NA_Amp_Range2",
      "Menu_NA_Amp_Range3", "Menu_NA_Amp_Range4", "Menu_NA_Amp_Range5", "Menu_NA_Ampl",
      "Menu_NA_Clbr", "Menu_NA_Phase", "Menu_NA_Settings", "Menu_On_Top", "Menu_Open",
      "Menu_Open_Gen_Form", "Menu_Open_Settings", "Menu_Options", "Menu_Persistence",
      "Menu_Probe_A1", "Menu_Probe_A2", "Menu_Recorder", "Menu_Row_Binary", "Menu_Russian",
      "Menu_Sampling", "Menu_Save_As", "Menu_Save_Settings_As", "Menu_SerialDecoders",
      "Menu_Sigrok", "Menu_Sinxx", "Menu_Smith_Chart", "Menu_SmplPeakDet", "Menu_Smpl_10000", "Menu_Smpl_2000",
      "Menu_Smpl_20000", "Menu_Smpl_5000", "Menu_Smpl_Hi_Res", "Menu_Smpl_Info", "Menu_Smpl_Max",
      "Menu_SystemCalibration", "Menu_Text", "Menu_Tools", "Menu_Touchstone", "Menu_TrigPosL", "Menu_Trig_T",
      "Menu_Trigger", "Menu_USB_Stat", "Menu_VCD", "Menu_Vectors", "Menu_View", "Menu_View_", "Menu_Vynard",
      "Menu_Vynard_M", "Menu_WPS_15", "Menu_WPS_24", "Menu_WPS_40", "Menu_WPS_8",
      "Menu_WPS_NO_LIM", "Menu_ZeroCalibration", "N24"}},
    {Is<ctl::Popup_Menu>, "Popup_Menu",
      {"PopupMenu_AA_Left", "PopupMenu_AA_Right"}},
    {Is<ctl::Speed_Button>, "Speed_Button",
      {"SpeedButton_01mS", "SpeedButton_01uS", "SpeedButton_02V_A1", "SpeedButton_02V_A2",
      "SpeedButton_02mS", "SpeedButton_02uS", "SpeedButton_05V_A1", "SpeedButton_05V_A2",
      "SpeedButton_05mS", "SpeedButton_05mV_A1", "SpeedButton_05mV_A2", "SpeedButton_05uS",
      "SpeedButton_1000S", "SpeedButton_100K_500mS", "SpeedButton_100M_500uS", "SpeedButton_100S",
      "SpeedButton_100mS", "SpeedButton_100mV_A1", "SpeedButton_100mV_A2", "SpeedButton_10K_5S",
      "SpeedButton_10M_5mS", "SpeedButton_10S", "SpeedButton_10mS", "SpeedButton_10mV_A1",
      "SpeedButton_10mV_A2", "SpeedButton_10nS", "SpeedButton_10uS", "SpeedButton_1M_50mS",
      "SpeedButton_1S", "SpeedButton_1V_A1", "SpeedButton_1V_A2", "SpeedButton_1mS",
      "SpeedButton_1mV_A1", "SpeedButton_1mV_A2", "SpeedButton_1uS", "SpeedButton_200S",
      "SpeedButton_200mS", "SpeedButton_20S", "SpeedButton_20mS", "SpeedButton_20mV_A1",
      "SpeedButton_20mV_A2", "SpeedButton_20nS", "SpeedButton_20uS", "SpeedButton_2S",
      "SpeedButton_2V_A1", "SpeedButton_2V_A2", "SpeedButton_2mS", "SpeedButton_2mV_A1",
      "SpeedButton_2mV_A2", "SpeedButton_2nS", "SpeedButton_2uS", "SpeedButton_500S",
      "SpeedButton_500mS", "SpeedButton_50S", "SpeedButton_50mS", "SpeedButton_50mV_A1",
      "SpeedButton_50mV_A2", "SpeedButton_50nS", "SpeedButton_50uS", "SpeedButton_50uS_Noise",
      "SpeedButton_5S", "SpeedButton_5mS", "SpeedButton_5mV_A1", "SpeedButton_5mV_A2",
      "SpeedButton_5nS", "SpeedButton_5uS", "SpeedButton_AC_A1", "SpeedButton_AC_A2",
      "SpeedButton_AWG", "SpeedButton_AWG_Run", "SpeedButton_Auto", "SpeedButton_BW_A1",
      "SpeedButton_BW_A2", "SpeedButton_Dn_Trian", "SpeedButton_GenOn", "SpeedButton_Mod",
      "SpeedButton_Pulse", "SpeedButton_Rect", "SpeedButton_Run", "SpeedButton_Sin",
      "SpeedButton_Sngl", "SpeedButton_Strobo", "SpeedButton_Sweep", "SpeedButton_TPLUS",
      "SpeedButton_Trian", "SpeedButton_Trig", "SpeedButton_TrigEdge", "SpeedButton_Trig_On",
      "SpeedButton_Up_Trian", "SpeedButton_VoltsDiv_A1", "SpeedButton_VoltsDiv_A2"}},
    {Is<ctl::Scroll_Bar>, "Scroll_Bar",
      {"ScrollBar_Amplitude", "ScrollBar_TF_0", "ScrollBar_TF_1", "ScrollBar_X_POS"}},
    {Is<ctl::Combo_Box>, "Combo_Box",
      {"ComboBox_AWG", "ComboBox_Trig_Src"}},
    {Is<ctl::Panel>, "Panel",
      {"Panel_AWG_Run", "Panel_Color_A1", "Panel_Color_A2", "Panel_Color_TD", "Panel_Color_Trig",
      "Panel_Gen", "Panel_Gen_Ctrl", "Panel_Scope_Ctrl", "Panel_Signal"}},
    {Is<ctl::Label>, "Label",
      {"Label_F", "Label_Mod", "Label_Pulse", "Label_TimeDiv", "Label_V", "Label_Vrms"}},
    {Is<ctl::Image>, "Image",
      {"Image_M"}},
    {Is<ctl::Timer>, "Timer",
      {"Timer1", "Timer2"}},  };
  return table;
}

const std::vector<const char*> Time_Div_Names = {
    "SpeedButton_1000S", "SpeedButton_500S",  "SpeedButton_200S",  "SpeedButton_100S",
    "SpeedButton_50S",   "SpeedButton_20S",   "SpeedButton_10S",   "SpeedButton_5S",
    "SpeedButton_2S",    "SpeedButton_1S",    "SpeedButton_500mS", "SpeedButton_200mS",
    "SpeedButton_100mS", "SpeedButton_50mS",  "SpeedButton_20mS",  "SpeedButton_10mS",
    "SpeedButton_5mS",   "SpeedButton_2mS",   "SpeedButton_1mS",   "SpeedButton_05mS",
    "SpeedButton_02mS",  "SpeedButton_01mS",  "SpeedButton_50uS",  "SpeedButton_20uS",
    "SpeedButton_10uS",  "SpeedButton_5uS",   "SpeedButton_2uS",   "SpeedButton_1uS",
    "SpeedButton_05uS",  "SpeedButton_02uS",  "SpeedButton_01uS",  "SpeedButton_50nS",
    "SpeedButton_20nS",  "SpeedButton_10nS",  "SpeedButton_5nS",   "SpeedButton_2nS"};

std::vector<const char*> Volts_Div_Names(const char* ch) {
  static const std::vector<std::string> steps = {"2V", "1V", "05V", "02V", "100mV", "50mV",
                                                 "20mV", "10mV", "5mV", "2mV", "1mV", "05mV"};
  static std::map<std::string, std::vector<std::string>> storage;
  auto& names = storage[ch];
  if (names.empty())
    for (const auto& s : steps) names.push_back("SpeedButton_" + s + "_" + ch);
  std::vector<const char*> out;
  for (const auto& n : names) out.push_back(n.c_str());
  return out;
}

class Main_Window_Controls : public ::testing::Test {
 protected:
  template <class T = ctl::Control>
  T& Get(const std::string& name) {
    T* c = f.Find_As<T>(name);
    if (!c) throw std::runtime_error("no " + name);
    return *c;
  }

  template <class T>
  std::vector<T*> Get_All(const std::vector<const char*>& names) {
    std::vector<T*> out;
    for (const char* n : names) out.push_back(&Get<T>(n));
    return out;
  }

  // Every item of the main menu and the popups, depth first.
  std::vector<ctl::Menu_Item*> Menu_Items() {
    std::vector<ctl::Menu_Item*> out;
    std::vector<ctl::Menu_Item*> roots = {&f.Main_Menu1};
    for (ctl::Popup_Menu* p : f.Popups) roots.push_back(p);
    for (ctl::Menu_Item* root : roots) Collect(*root, out);
    return out;
  }

  TMFrm_Controls f;

 private:
  static void Collect(ctl::Menu_Item& m, std::vector<ctl::Menu_Item*>& out) {
    for (ctl::Menu_Item* child : m.Items()) {
      out.push_back(child);
      Collect(*child, out);
    }
  }
};

TEST_F(Main_Window_Controls, EveryNamedComponentExistsOnceWithItsType) {
  for (const auto& entry : Inventory())
    for (const char* name : entry.names) {
      const ctl::Control* c = f.Find_Control(name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_TRUE(entry.is(c)) << name << " is not a " << entry.type;
      EXPECT_EQ(c->Name(), name);
    }
  std::set<std::string> seen;
  for (const ctl::Control* c : f.All_Controls())
    EXPECT_TRUE(seen.insert(c->Name()).second) << c->Name() << " is listed twice";
  EXPECT_EQ(f.Find_Control("SpeedButton_3mS"), nullptr);
}

// Each component hangs in the form, in a menu or in the form's timer list, and everything
// that hangs there can be looked up.
TEST_F(Main_Window_Controls, EveryComponentIsPlacedAndListed) {
  std::set<const ctl::Control*> placed;
  auto walk = [&](auto&& self, const ctl::Container& parent) -> void {
    for (const ctl::Control* c : parent.Children()) {
      placed.insert(c);
      EXPECT_EQ(f.Find_Control(c->Name()), c) << c->Name() << " is not listed";
      if (const auto* box = dynamic_cast<const ctl::Container*>(c)) self(self, *box);
    }
  };
  walk(walk, f);
  for (ctl::Menu_Item* m : Menu_Items()) {
    placed.insert(m);
    EXPECT_EQ(f.Find_Control(m->Name()), m) << m->Name() << " is not listed";
  }
  placed.insert(&f.Main_Menu1);
  for (const ctl::Control* c : f.Popups) placed.insert(c);
  for (const ctl::Control* c : f.Timers) placed.insert(c);
  EXPECT_EQ(f.Menu, &f.Main_Menu1);
  for (const ctl::Control* c : f.All_Controls())
    EXPECT_TRUE(placed.count(c)) << c->Name() << " hangs nowhere";
}

// A caption shows "&&" as one ampersand; a single one would vanish as a mnemonic marker.
TEST_F(Main_Window_Controls, CaptionsDoubleEveryAmpersand) {
  for (const ctl::Control* c : f.All_Controls()) {
    const std::string& s = c->Caption();
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '&') {
        EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '&') << c->Name() << ": " << s;
        ++i;
      }
    }
  }
}

// The English texts that the language switch writes back; the design must show the same.
TEST_F(Main_Window_Controls, DesignCaptionsAreTheEnglishTexts) {
  const std::vector<std::pair<const char*, const char*>> captions = {
      {"Label_TimeDiv", "Time/Div"},
      {"SpeedButton_Trig", "Trigger"},
      {"SpeedButton_Run", "RUN"},
      {"SpeedButton_Sngl", "SINGLE"},
      {"SpeedButton_Sweep", "Swp."},
      {"SpeedButton_AWG", "AWG"},
      {"SpeedButton_AWG_Run", "RUN"},
      {"Menu_Open_Gen_Form", "Open AWG File..."},
      {"Menu_Recorder", "Binary Recorder (A1)..."},
      {"Menu_Max_WPS", "WPS (max)"},
      {"Menu_Low_V_Div", "Enable 0.5..2 mV/Div"},
      {"Menu_FM_Period", "Period && Counter"},
      {"Menu_Russian", "Russian"},
      {"Menu_English", "English"},
      {"Menu_CH_A1", "A1"},
      {"Menu_CH_GEN", "A2 <- Generator"},
      {"Menu_Markers_1", "Cursors"},
      {"Menu_Trig_T", "Trig. Event Time"},
      {"Menu_BG_Do", "Main <-> B.G. Oscillogram"},
      {"Menu_Lenta", "Scroll (0.1 .. 1000 S/Div)"},
      {"Menu_LCMeter", "LC Meter..."},
      {"Menu_FFT_A1", "Spectrum Analyser (FFT A1)"},
      {"Menu_NA", "Freq. Response Analyzer"},
      {"Menu_NA_Amp_Range1", "1 dB/Div"},
      {"Menu_AA_Imp_Range9", "2.4 kOhm"},
      {"Menu_AA_G2_Ph", "Phase Z"},
      {"Menu_AA_G3_Ph", "Phase Z"},
      {"Menu_Smith_Chart", "Smith Chart"},
      {"Menu_IQ_Zoom", "FRA, AA Zoom"},
      {"Menu_Smpl_Max", "40000 (1xA + 2xD)"},
      {"Menu_AAR_Z_PhZ", "|Z| && Phase Z"},
      {"SpeedButton_500mS", "0.5 S"},
      {"SpeedButton_01mS", "0.1 mS"},
      {"SpeedButton_2nS", "2 nS"},
      {"SpeedButton_100mV_A2", "0.1 V"},
      {"SpeedButton_05mV_A1", "0.5 mV"},
      {"SpeedButton_VoltsDiv_A1", "A1 V/Div"},
      {"SpeedButton_100M_500uS", "50 M"},
      {"SpeedButton_50uS_Noise", "10 uS"},
  };
  for (const auto& [name, text] : captions) EXPECT_EQ(Get(name).Caption(), text) << name;
}

// The ordered lists the steppers and the settings translation walk.
TEST_F(Main_Window_Controls, OrderedListsFollowTheirScales) {
  auto names = [](const auto& list) {
    std::vector<std::string> out;
    for (const ctl::Control* c : list) out.push_back(c->Name());
    return out;
  };
  auto expect = [](const std::vector<const char*>& v) {
    return std::vector<std::string>(v.begin(), v.end());
  };
  EXPECT_EQ(names(f.Time_Div_Buttons()), expect(Time_Div_Names));
  EXPECT_EQ(names(f.Volts_Div_Buttons_A1()), expect(Volts_Div_Names("A1")));
  EXPECT_EQ(names(f.Volts_Div_Buttons_A2()), expect(Volts_Div_Names("A2")));
  EXPECT_EQ(names(f.Waveform_Buttons()),
            expect({"SpeedButton_Sin", "SpeedButton_Rect", "SpeedButton_Trian",
                    "SpeedButton_Up_Trian", "SpeedButton_Dn_Trian"}));
  EXPECT_EQ(names(f.Range_Buttons()),
            expect({"SpeedButton_10K_5S", "SpeedButton_100K_500mS", "SpeedButton_1M_50mS",
                    "SpeedButton_10M_5mS", "SpeedButton_100M_500uS", "SpeedButton_50uS_Noise"}));
  EXPECT_EQ(names(f.Mode_Buttons()), expect({"SpeedButton_Sweep", "SpeedButton_Pulse",
                                             "SpeedButton_Mod", "SpeedButton_AWG"}));
  EXPECT_EQ(names(f.Probe_Items_A1()),
            expect({"Menu_A1_x01", "Menu_A1_x1", "Menu_A1_x10", "Menu_A1_x20", "Menu_A1_x100",
                    "Menu_A1_Probe_1", "Menu_A1_Probe_2"}));
  EXPECT_EQ(names(f.Probe_Items_A2()),
            expect({"Menu_A2_x01", "Menu_A2_x1", "Menu_A2_x10", "Menu_A2_x20", "Menu_A2_x100",
                    "Menu_A2_Probe_1", "Menu_A2_Probe_2"}));
}

// ---- Menu radio groups ------------------------------------------------------------------------

struct Radio_Case {
  std::vector<const char*> items;
  const char* design;  // checked at design time
};

const std::vector<Radio_Case> Radio_Groups = {
    {{"Menu_Mk1", "Menu_Mk2", "Menu_Mk3", "Menu_Mk4", "Menu_Vynard", "Menu_Vynard_M"},
     "Menu_Mk2"},
    {{"Menu_WPS_8", "Menu_WPS_15", "Menu_WPS_24", "Menu_WPS_40", "Menu_WPS_NO_LIM"},
     "Menu_WPS_40"},
    {{"Menu_A1_x01", "Menu_A1_x1", "Menu_A1_x10", "Menu_A1_x20", "Menu_A1_x100",
      "Menu_A1_Probe_1", "Menu_A1_Probe_2"},
     "Menu_A1_x1"},
    {{"Menu_A2_x01", "Menu_A2_x1", "Menu_A2_x10", "Menu_A2_x20", "Menu_A2_x100",
      "Menu_A2_Probe_1", "Menu_A2_Probe_2"},
     "Menu_A2_x1"},
    {{"Menu_Smpl_2000", "Menu_Smpl_5000", "Menu_Smpl_10000", "Menu_Smpl_20000",
      "Menu_Smpl_Max"},
     "Menu_Smpl_5000"},
    {{"Menu_FM_Off", "Menu_FM_Freq", "Menu_FM_Period"}, "Menu_FM_Freq"},
    {{"Menu_FM_A1", "Menu_FM_A2", "Menu_FM_D1", "Menu_FM_D2", "Menu_FM_D3", "Menu_FM_D4",
      "Menu_FM_D34", "Menu_FM_TRIG"},
     "Menu_FM_A1"},
    {{"Menu_Russian", "Menu_English"}, "Menu_English"},
    {{"Menu_Dots", "Menu_Vectors", "Menu_Sinxx"}, "Menu_Vectors"},
    {{"Menu_NA_Amp_Range0", "Menu_NA_Amp_Range1", "Menu_NA_Amp_Range2", "Menu_NA_Amp_Range3",
      "Menu_NA_Amp_Range4", "Menu_NA_Amp_Range5"},
     "Menu_NA_Amp_Range4"},
    {{"Menu_AA_R25", "Menu_AA_R50", "Menu_AA_R75", "Menu_AA_R100", "Menu_AA_RVar"},
     "Menu_AA_R50"},
    {{"Menu_AA_SWR_Range0", "Menu_AA_SWR_Range1", "Menu_AA_SWR_Range2", "Menu_AA_SWR_Range3",
      "Menu_AA_SWR_Range4"},
     "Menu_AA_SWR_Range2"},
    {{"Menu_AA_Imp_Range0", "Menu_AA_Imp_Range1", "Menu_AA_Imp_Range2", "Menu_AA_Imp_Range3",
      "Menu_AA_Imp_Range4", "Menu_AA_Imp_Range5", "Menu_AA_Imp_Range6", "Menu_AA_Imp_Range7",
      "Menu_AA_Imp_Range8", "Menu_AA_Imp_Range9", "Menu_AA_Imp_Range10"},
     "Menu_AA_Imp_Range6"},
    {{"Menu_AA_Q_Range0", "Menu_AA_Q_Range1", "Menu_AA_Q_Range2"}, "Menu_AA_Q_Range0"},
    {{"Menu_AA_G1_Off", "Menu_AA_G1_SWR", "Menu_AA_G1_RL", "Menu_AA_G1_Q"}, "Menu_AA_G1_SWR"},
    {{"Menu_AA_G2_Off", "Menu_AA_G2_Rs", "Menu_AA_G2_Xs", "Menu_AA_G2_Z", "Menu_AA_G2_Ph",
      "Menu_AA_G2_Rp", "Menu_AA_G2_Xp"},
     "Menu_AA_G2_Rs"},
    {{"Menu_AA_G3_Off", "Menu_AA_G3_Rs", "Menu_AA_G3_Xs", "Menu_AA_G3_Z", "Menu_AA_G3_Ph",
      "Menu_AA_G3_Rp", "Menu_AA_G3_Xp"},
     "Menu_AA_G3_Xs"},
    {{"Menu_IQ_Zoom_1", "Menu_IQ_Zoom_2", "Menu_IQ_Zoom_5", "Menu_IQ_Zoom_10",
      "Menu_IQ_Zoom_20"},
     "Menu_IQ_Zoom_1"},
    {{"Menu_AAL_Off", "Menu_AAL_SWR", "Menu_AAL_RL", "Menu_AAL_Q"}, "Menu_AAL_SWR"},
    {{"Menu_AAR_Off", "Menu_AAR_Rs_Xs", "Menu_AAR_Z_PhZ", "Menu_AAR_Z_Xs", "Menu_AAR_Rp_Xp"},
     "Menu_AAR_Rs_Xs"},
};

// Checking an item unchecks the rest of its group and touches nothing else, not even a group
// that shares its submenu.
TEST_F(Main_Window_Controls, RadioGroupsCheckOneItemAndLeaveOtherGroupsAlone) {
  const std::vector<ctl::Menu_Item*> all = Menu_Items();
  std::set<const ctl::Menu_Item*> grouped;
  for (const Radio_Case& g : Radio_Groups) {
    SCOPED_TRACE(g.design);
    const auto items = Get_All<ctl::Menu_Item>(g.items);
    for (ctl::Menu_Item* m : items) {
      EXPECT_TRUE(m->Radio_Item) << m->Name();
      EXPECT_EQ(m->Parent_Item(), items[0]->Parent_Item()) << m->Name();
      EXPECT_EQ(m->Group_Index, items[0]->Group_Index) << m->Name();
      EXPECT_EQ(m->Checked(), m->Name() == g.design) << m->Name();
      grouped.insert(m);
    }
    for (ctl::Menu_Item* pick : items) {
      std::map<const ctl::Menu_Item*, bool> before;
      for (const ctl::Menu_Item* m : all) before[m] = m->Checked();
      pick->Set_Checked(true);
      for (const ctl::Menu_Item* m : all) {
        const bool in_group = std::find(items.begin(), items.end(), m) != items.end();
        EXPECT_EQ(m->Checked(), in_group ? m == pick : before[m])
            << "checking " << pick->Name() << " changed " << m->Name();
      }
    }
  }
  for (const ctl::Menu_Item* m : all) {
    if (m->Radio_Item) {
      EXPECT_TRUE(grouped.count(m)) << m->Name() << " is in no known group";
    }
  }
}

// ---- Speed-button groups ------------------------------------------------------------------------

struct Button_Case {
  std::vector<const char*> buttons;
  const char* design_down;  // nullptr: all up at design time
  bool all_up;              // the group may have none down
};

std::vector<Button_Case> Button_Groups() {
  std::vector<Button_Case> groups = {
      {Time_Div_Names, "SpeedButton_1mS", false},
      {Volts_Div_Names("A1"), "SpeedButton_1V_A1", false},
      {Volts_Div_Names("A2"), "SpeedButton_1V_A2", false},
      {{"SpeedButton_Sin", "SpeedButton_Rect", "SpeedButton_Trian", "SpeedButton_Up_Trian",
        "SpeedButton_Dn_Trian"},
       "SpeedButton_Sin", false},
      {{"SpeedButton_10K_5S", "SpeedButton_100K_500mS", "SpeedButton_1M_50mS",
        "SpeedButton_10M_5mS", "SpeedButton_100M_500uS", "SpeedButton_50uS_Noise"},
       "SpeedButton_100K_500mS", false},
      {{"SpeedButton_Run", "SpeedButton_Sngl"}, nullptr, true},
      {{"SpeedButton_Sweep", "SpeedButton_Pulse", "SpeedButton_Mod", "SpeedButton_AWG"}, nullptr,
       true},
      {{"SpeedButton_Trig_On"}, "SpeedButton_Trig_On", true},
      {{"SpeedButton_Auto"}, "SpeedButton_Auto", true},
  };
  for (const char* toggle : {"SpeedButton_BW_A1", "SpeedButton_AC_A1", "SpeedButton_BW_A2",
                             "SpeedButton_AC_A2", "SpeedButton_Strobo", "SpeedButton_TrigEdge",
                             "SpeedButton_TPLUS", "SpeedButton_GenOn"})
    groups.push_back({{toggle}, nullptr, true});
  return groups;
}

const std::vector<const char*> Plain_Buttons = {"SpeedButton_VoltsDiv_A1",
                                                "SpeedButton_VoltsDiv_A2", "SpeedButton_Trig",
                                                "SpeedButton_AWG_Run"};

TEST_F(Main_Window_Controls, SpeedButtonGroupsKeepTheirRules) {
  std::set<std::string> covered(Plain_Buttons.begin(), Plain_Buttons.end());
  for (const Button_Case& g : Button_Groups()) {
    SCOPED_TRACE(g.buttons[0]);
    const auto buttons = Get_All<ctl::Speed_Button>(g.buttons);
    const int index = buttons[0]->Group_Index();
    EXPECT_NE(index, 0);
    // The group is exactly these buttons: no other sibling shares the index.
    std::set<const ctl::Control*> members;
    for (const ctl::Control* c : buttons[0]->Parent()->Children())
      if (const auto* b = dynamic_cast<const ctl::Speed_Button*>(c); b && b->Group_Index() == index)
        members.insert(b);
    EXPECT_EQ(members, std::set<const ctl::Control*>(buttons.begin(), buttons.end()));

    for (const ctl::Speed_Button* b : buttons) {
      covered.insert(b->Name());
      EXPECT_EQ(b->Allow_All_Up(), g.all_up) << b->Name();
      EXPECT_EQ(b->Down(), g.design_down && b->Name() == g.design_down) << b->Name();
    }
    for (ctl::Speed_Button* pick : buttons) {
      pick->Set_Down(true);
      for (const ctl::Speed_Button* b : buttons) EXPECT_EQ(b->Down(), b == pick) << b->Name();
      pick->Set_Down(false);
      EXPECT_EQ(pick->Down(), !g.all_up) << pick->Name();
    }
  }
  for (ctl::Speed_Button* b : Get_All<ctl::Speed_Button>(Plain_Buttons)) {
    EXPECT_EQ(b->Group_Index(), 0) << b->Name();
    b->Set_Down(true);
    EXPECT_FALSE(b->Down()) << b->Name();
  }
  for (const ctl::Control* c : f.All_Controls()) {
    if (Is<ctl::Speed_Button>(c)) {
      EXPECT_TRUE(covered.count(c->Name())) << c->Name();
    }
  }
}

// ---- Shortcuts ----------------------------------------------------------------------------------

TEST_F(Main_Window_Controls, ShortcutsAreUniqueAndReachTheirItems) {
  const Shortcut F1{ctl::vk::F(1), 0}, F2{ctl::vk::F(2), 0}, F3{ctl::vk::F(3), 0},
      F4{ctl::vk::F(4), 0}, F5{ctl::vk::F(5), 0}, F6{ctl::vk::F(6), 0};
  const std::vector<std::pair<const char*, Shortcut>> keys = {
      {"Menu_Open", Ctrl('O')},         {"Menu_Save_As", Ctrl('S')},
      {"Menu_Trigger", Ctrl('T')},      {"Menu_GeneratorSet", Ctrl('G')},
      {"Menu_ASet", Ctrl('X')},         {"Menu_SmplPeakDet", Ctrl('P')},
      {"Menu_Smpl_Hi_Res", Ctrl('A')},  {"Menu_FM_RST", Ctrl('R')},
      {"Menu_ZeroCalibration", Ctrl('Z')}, {"Menu_Colors", Ctrl('J')},
      {"Menu_CH_A1", Ctrl('1')},        {"Menu_CH_A2", Ctrl('2')},
      {"Menu_CH_D1", Shortcut{'1', 0}}, {"Menu_CH_D2", Shortcut{'2', 0}},
      {"Menu_CH_D3", Shortcut{'3', 0}}, {"Menu_CH_D4", Shortcut{'4', 0}},
      {"Menu_Measure", Ctrl('M')},      {"Menu_Smpl_Info", Ctrl('Y')},
      {"Menu_Extra_Info", Ctrl('I')},   {"Menu_Trig_T", Ctrl('E')},
      {"Menu_BG_Do", Ctrl('B')},        {"Menu_Persistence", Ctrl('H')},
      {"Menu_Lenta", Ctrl('L')},        {"Menu_Compact", Ctrl('Q')},
      {"Menu_SerialDecoders", F2},      {"Menu_LCMeter", F3},
      {"Menu_FFT_A1", F4},              {"Menu_FFTSet", Ctrl(ctl::vk::F(4))},
      {"Menu_NA", F5},                  {"Menu_NA_Clbr", Ctrl(ctl::vk::F(5))},
      {"Menu_AA", F6},                  {"Menu_Smith_Chart", Ctrl('K')},
      {"Menu_AA_Clbr", Ctrl(ctl::vk::F(6))}, {"Menu_Help_Contents", F1},
  };
  std::map<std::pair<int, unsigned>, std::string> owner;
  for (const ctl::Menu_Item* m : Menu_Items())
    if (m->Short_Cut) {
      const auto [it, fresh] = owner.emplace(std::pair{m->Short_Cut.key, m->Short_Cut.shift},
                                             m->Name());
      EXPECT_TRUE(fresh) << m->Name() << " and " << it->second << " share a shortcut";
    }
  EXPECT_EQ(owner.size(), keys.size());  // no item carries a shortcut of its own invention

  for (const auto& [name, key] : keys) {
    auto& item = Get<ctl::Menu_Item>(name);
    EXPECT_EQ(item.Short_Cut, key) << name;
    std::string clicked;
    item.On_Click = [&clicked, &item] { clicked = item.Name(); };
    EXPECT_TRUE(f.Main_Menu1.Dispatch_Shortcut(key)) << name;
    EXPECT_EQ(clicked, name);
  }
}

// ---- Geometry -----------------------------------------------------------------------------------

struct Rect {
  int l, t, r, b;
};
Rect Bounds(const ctl::Control& c) {
  return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
}

// Every control lies inside its parent's client area and has a size.
void Expect_Inside(const ctl::Container& parent) {
  for (const ctl::Control* c : parent.Children()) {
    const Rect r = Bounds(*c);
    EXPECT_TRUE(c->Width() > 0 && c->Height() > 0) << c->Name();
    EXPECT_TRUE(r.l >= 0 && r.t >= 0 && r.r <= parent.Client_Width() &&
                r.b <= parent.Client_Height())
        << c->Name() << " (" << r.l << "," << r.t << ")-(" << r.r << "," << r.b << ") outside "
        << parent.Name() << " " << parent.Client_Width() << "x" << parent.Client_Height();
    if (const auto* box = dynamic_cast<const ctl::Container*>(c)) Expect_Inside(*box);
  }
}

// Visible siblings do not cover each other.
void Expect_No_Overlap(const ctl::Container& parent) {
  const auto& kids = parent.Children();
  for (size_t i = 0; i < kids.size(); ++i) {
    if (!kids[i]->Visible()) continue;
    for (size_t j = i + 1; j < kids.size(); ++j) {
      if (kids[j]->Visible()) {
        EXPECT_FALSE(Overlap(Bounds(*kids[i]), Bounds(*kids[j])))
            << kids[i]->Name() << " overlaps " << kids[j]->Name();
      }
    }
    if (const auto* box = dynamic_cast<const ctl::Container*>(kids[i])) Expect_No_Overlap(*box);
  }
}

TEST_F(Main_Window_Controls, ControlsStayInsideTheirParentsAtAndAboveTheDesignSize) {
  EXPECT_EQ(f.Client_Width(), TMFrm_Controls::Design_Client_W);
  EXPECT_EQ(f.Client_Height(), TMFrm_Controls::Design_Client_H);
  Expect_Inside(f);
  Expect_No_Overlap(f);
  f.Set_Client_Size(1280, 960);
  Expect_Inside(f);
  Expect_No_Overlap(f);
}

// The plot grows with the window, the scope panel keeps to the right edge and the generator
// panel to the bottom; shrinking back restores the design.
TEST_F(Main_Window_Controls, ResizingMovesAndStretchesThePanels) {
  constexpr int dw = 200, dh = 150;
  struct Move {
    const char* name;
    int dl, dt, dwidth, dheight;
  };
  const std::vector<Move> moves = {
      {"Panel_Signal", 0, 0, dw, dh},       {"Image_M", 0, 0, dw, dh},
      {"Panel_Scope_Ctrl", dw, 0, 0, dh},   {"SpeedButton_Run", 0, 0, 0, 0},
      {"SpeedButton_2V_A2", 0, 0, 0, 0},    {"SpeedButton_Trig", 0, dh, 0, 0},
      {"ComboBox_Trig_Src", 0, dh, 0, 0},   {"SpeedButton_TPLUS", 0, dh, 0, 0},
      {"Panel_Gen_Ctrl", 0, dh, dw, 0},     {"ScrollBar_TF_1", 0, 0, 0, 0},
      {"ScrollBar_Amplitude", dw, 0, 0, 0}, {"Panel_Gen", 0, 0, dw, 0},
      {"Label_F", 0, 0, 0, 0},              {"Label_Vrms", dw, 0, 0, 0},
  };
  std::map<std::string, Rect> design;
  for (const ctl::Control* c : f.All_Controls()) design[c->Name()] = Bounds(*c);

  f.Set_Client_Size(TMFrm_Controls::Design_Client_W + dw, TMFrm_Controls::Design_Client_H + dh);
  for (const Move& m : moves) {
    const Rect was = design[m.name], now = Bounds(Get(m.name));
    EXPECT_EQ(now.l, was.l + m.dl) << m.name;
    EXPECT_EQ(now.t, was.t + m.dt) << m.name;
    EXPECT_EQ(now.r - now.l, was.r - was.l + m.dwidth) << m.name;
    EXPECT_EQ(now.b - now.t, was.b - was.t + m.dheight) << m.name;
  }

  f.Set_Client_Size(TMFrm_Controls::Design_Client_W, TMFrm_Controls::Design_Client_H);
  for (const ctl::Control* c : f.All_Controls()) {
    const Rect was = design[c->Name()], now = Bounds(*c);
    EXPECT_TRUE(was.l == now.l && was.t == now.t && was.r == now.r && was.b == now.b)
        << c->Name();
  }
}

TEST_F(Main_Window_Controls, PlotHasItsDesignSizeAndFillsTheSignalPanel) {
  EXPECT_EQ(f.Image_M.Parent(), &f.Panel_Signal);
  EXPECT_EQ(f.Image_M.Alignment(), ctl::Align::Client);
  EXPECT_EQ(f.Image_M.Width(), 566);
  EXPECT_EQ(f.Image_M.Height(), 375);
  EXPECT_EQ(f.Panel_Signal.Left(), 0);
  EXPECT_EQ(f.Panel_Signal.Top(), 0);
  // The scope panel spans the whole client height, the generator panel sits below the plot.
  EXPECT_EQ(f.Panel_Scope_Ctrl.Height(), f.Client_Height());
  EXPECT_EQ(f.Panel_Scope_Ctrl.Left() + f.Panel_Scope_Ctrl.Width(), f.Client_Width());
  EXPECT_EQ(f.Panel_Gen_Ctrl.Top(), f.Image_M.Height());
  EXPECT_EQ(f.Panel_Gen_Ctrl.Top() + f.Panel_Gen_Ctrl.Height(), f.Client_Height());
}

// ---- V/div blocks under the window layout's grid formulas --------------------------------------

// The layout places the V/div blocks of the scope panel for the panel's height: rows start at
// the design tops scaled by panel height / design client height, the header row one button
// height above, columns at a pitch of the 10 nS button's width + 1 (39 with the low V/div
// steps). The model must give a tidy panel for every case.
struct Volts_Layout {
  bool low_v, mini, has_a2;
};

void Apply_Volts_Layout(TMFrm_Controls& f, const Volts_Layout& v, int design_t1, int design_t2) {
  const double r = double(f.Panel_Scope_Ctrl.Height()) / TMFrm_Controls::Design_Client_H;
  const int pitch = v.low_v ? 39 : f.SpeedButton_10nS.Width() + 1;
  const int hb = f.SpeedButton_2V_A1.Height();
  for (int ch = 1; ch <= 2; ++ch) {
    const bool a1 = ch == 1;
    const auto buttons = a1 ? f.Volts_Div_Buttons_A1() : f.Volts_Div_Buttons_A2();
    const bool shown = a1 || v.has_a2;
    const bool mini = a1 && v.mini;
    const int t = !a1 ? design_t2 : v.has_a2 ? design_t1 : (design_t1 + design_t2) / 2;
    const int header = static_cast<int>(std::trunc(t * r - hb));
    for (ctl::Control* c : std::initializer_list<ctl::Control*>{
             a1 ? &f.SpeedButton_VoltsDiv_A1 : &f.SpeedButton_VoltsDiv_A2,
             a1 ? &f.SpeedButton_BW_A1 : &f.SpeedButton_BW_A2,
             a1 ? &f.SpeedButton_AC_A1 : &f.SpeedButton_AC_A2}) {
      c->Set_Top(header);
      c->Set_Visible(shown);
    }
    auto& color = a1 ? f.Panel_Color_A1 : f.Panel_Color_A2;
    color.Set_Top(header + 4);
    color.Set_Visible(shown);

    for (int i = 0; i < 12; ++i) {
      buttons[i]->Set_Visible(shown && (i < 9 ? !(mini && i < 4) : v.low_v && !mini));
      if (i < 9) buttons[i]->Set_Width(pitch - 1);
    }
    const std::vector<std::vector<int>> rows =
        mini    ? std::vector<std::vector<int>>{{4, 5, 6}, {7, 8}}
        : v.low_v ? std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}, {8}}
                  : std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    const int left = buttons[0]->Left();
    for (size_t k = 0; k < rows.size(); ++k)
      for (size_t c = 0; c < rows[k].size(); ++c) {
        buttons[rows[k][c]]->Set_Left(left + static_cast<int>(c) * pitch);
        buttons[rows[k][c]]->Set_Top(static_cast<int>(std::trunc(t * r + k * hb)));
      }
    if (v.low_v)  // the three lowest steps keep their lefts and only take the row's top
      for (int i = 9; i < 12; ++i)
        buttons[i]->Set_Top(static_cast<int>(std::trunc(t * r + 2 * hb)));
  }
}

TEST_F(Main_Window_Controls, DesignPositionsOfTheVoltsDivBlocksAreThoseOfTheLayout) {
  std::map<std::string, Rect> design;
  for (const ctl::Control* c : f.Panel_Scope_Ctrl.Children()) design[c->Name()] = Bounds(*c);
  Apply_Volts_Layout(f, {false, false, true}, f.SpeedButton_2V_A1.Top(),
                     f.SpeedButton_2V_A2.Top());
  for (const ctl::Control* c : f.Panel_Scope_Ctrl.Children()) {
    const Rect was = design[c->Name()], now = Bounds(*c);
    EXPECT_TRUE(was.l == now.l && was.t == now.t && was.r == now.r && was.b == now.b)
        << c->Name();
  }
  // Both grids span the same width: three columns at the time/div pitch, four at 39.
  EXPECT_EQ(3 * (f.SpeedButton_10nS.Width() + 1), 4 * 39);
}

TEST_F(Main_Window_Controls, VoltsDivBlocksStayTidyForEveryModelAndHeight) {
  const int t1 = f.SpeedButton_2V_A1.Top(), t2 = f.SpeedButton_2V_A2.Top();
  struct Case {
    double r;
    Volts_Layout v;
  };
  const std::vector<Case> cases = {
      {1.0, {false, false, true}},  {1.0, {true, false, true}},  {1.0, {false, true, true}},
      {1.0, {false, false, false}}, {1.0, {true, false, false}}, {1.5, {true, false, true}},
      {1.5, {false, true, true}},   {2.2, {false, false, true}}, {2.2, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r " << c.r << " low " << c.v.low_v << " mini "
                                      << c.v.mini << " A2 " << c.v.has_a2);
    TMFrm_Controls g;
    g.Set_Client_Size(TMFrm_Controls::Design_Client_W,
                      static_cast<int>(std::lround(TMFrm_Controls::Design_Client_H * c.r)));
    Apply_Volts_Layout(g, c.v, t1, t2);
    Expect_Inside(g.Panel_Scope_Ctrl);
    Expect_No_Overlap(g.Panel_Scope_Ctrl);
  }
}

// ---- Design-time states -------------------------------------------------------------------------

TEST_F(Main_Window_Controls, DesignStatesAreThoseOfAFirstStart) {
  EXPECT_EQ(f.Timer1.Interval(), 1000);
  EXPECT_EQ(f.Timer2.Interval(), 50);
  EXPECT_FALSE(f.Timer1.Timer_Enabled());  // the first paint starts both
  EXPECT_FALSE(f.Timer2.Timer_Enabled());
  EXPECT_EQ(f.Timers, (std::vector<ctl::Timer*>{&f.Timer1, &f.Timer2}));
  EXPECT_TRUE(f.Key_Preview);

  struct Bar {
    const char* name;
    int min, max, position;
  };
  for (const Bar& b :
       {Bar{"ScrollBar_TF_1", 0, 10000, 1000}, Bar{"ScrollBar_TF_0", 0, 10000, 0},
        Bar{"ScrollBar_Amplitude", 0, 4095, 2000}, Bar{"ScrollBar_X_POS", 0, 0, 0}}) {
    const auto& s = Get<ctl::Scroll_Bar>(b.name);
    EXPECT_EQ(s.Min(), b.min) << b.name;
    EXPECT_EQ(s.Max(), b.max) << b.name;
    EXPECT_EQ(s.Position(), b.position) << b.name;
  }
  EXPECT_TRUE(f.ScrollBar_Amplitude.Vertical);

  ASSERT_EQ(f.ComboBox_Trig_Src.Count(), 6);
  const char* sources[] = {"A1", "A2", "D1", "D2", "D3", "D4"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.ComboBox_Trig_Src.Item_Text(i), sources[i]);
  EXPECT_EQ(f.ComboBox_Trig_Src.Item_Index(), 0);
  EXPECT_EQ(f.ComboBox_AWG.Count(), 0);

  const std::vector<std::pair<const char*, bool>> checks = {
      {"Menu_CH_A1", true},       {"Menu_CH_A2", true},      {"Menu_CH_GEN", false},
      {"Menu_CH_D1", false},      {"Menu_CH_D4", false},     {"Menu_Grid", true},
      {"Menu_Persistence", false}, {"Menu_Markers_1", false}, {"Menu_Markers_2", false},
      {"Menu_Measure", false},    {"Menu_Extra_Info", false}, {"Menu_Gen_View", true},
      {"Menu_Compact", false},    {"Menu_On_Top", false},    {"Menu_NA_Ampl", true},
      {"Menu_NA_Phase", false},   {"Menu_NA", false},        {"Menu_AA", false},
      {"Menu_FFT_A1", false},     {"Menu_Debug", false},     {"Menu_Low_V_Div", false},
  };
  for (const auto& [name, checked] : checks)
    EXPECT_EQ(Get<ctl::Menu_Item>(name).Checked(), checked) << name;
}

}  // namespace
