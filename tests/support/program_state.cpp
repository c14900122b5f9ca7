#include "support/program_state.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/fft.h"
#include "acquisition/fpga_source.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/register_image.h"
#include "acquisition/rs232.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_access.h"
#include "calibration/aa_clbr.h"
#include "calibration/clbr_adc.h"
#include "calibration/lcmeter.h"
#include "calibration/na_clbr.h"
#include "display/analyser_graphs.h"
#include "display/frame_painter.h"
#include "display/overlay.h"
#include "display/persistence.h"
#include "display/services.h"
#include "display/trace.h"
#include "files/recorder.h"
#include "files/services.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/menus/tools_menu.h"
#include "main_window/panel/plot_mouse.h"
#include "main_window/panel/scope_controls.h"
#include "main_window/panel/supervisor.h"
#include "main_window/start/sc_main.h"
#include "platform/worker.h"
#include "window_state/colors.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

// One global and its value when the program started.
class Kept_Values {
 public:
  // An array of atomics, element by element.
  template <typename T, size_t N>
  void Keep(std::array<std::atomic<T>, N>& global) {
    for (auto& element : global) Keep(element);
  }
  template <typename T>
  void Keep(T& global) {
    if constexpr (Is_Atomic<T>::value) {
      auto start = global.load();
      restore_.push_back([&global, start] { global.store(start); });
    } else if constexpr (std::is_array_v<T>) {
      auto start = std::make_shared<std::vector<unsigned char>>(sizeof(T));
      std::memcpy(start->data(), &global, sizeof(T));
      restore_.push_back([&global, start] { std::memcpy(&global, start->data(), sizeof(T)); });
    } else {
      auto start = std::make_shared<T>(global);
      restore_.push_back([&global, start] { global = *start; });
    }
  }
  void Restore() const {
    for (const auto& r : restore_) r();
  }

 private:
  template <typename T> struct Is_Atomic : std::false_type {};
  template <typename T> struct Is_Atomic<std::atomic<T>> : std::true_type {};
  std::vector<std::function<void()>> restore_;
};

// window_state
void Keep_Main_Window_Model(Kept_Values& k) {
  // plot_geometry.h
  k.Keep(Plot_Width); k.Keep(Plot_Height); k.Keep(Plot_Left); k.Keep(Plot_Top); k.Keep(Plot_Div_X);
  k.Keep(Plot_Div_Y); k.Keep(Plot_X_Scale); k.Keep(Plot_Y_Scale); k.Keep(Font_Large);
  k.Keep(Font_Small); k.Keep(FFT_Zoom_Value); k.Keep(IQ_Zoom_Value); k.Keep(Drag_Item);
  // settings_globals.h
  k.Keep(WIN_DT); k.Keep(Sys_Debug); k.Keep(FLOW_CTRL_OFF); k.Keep(FIRM_VER); k.Keep(FPGA_VER);
  k.Keep(FPGA_DT); k.Keep(FLASH_HASH); k.Keep(ON_CNT); k.Keep(FPGA_DNA); k.Keep(PIN);
  k.Keep(Flash_Failure); k.Keep(ZERO_CLBR); k.Keep(SYS_CLBR); k.Keep(Vcc); k.Keep(Vcc_Raw);
  k.Keep(Lang_Russian); k.Keep(Ini_Loaded); k.Keep(Lang_Unanswered); k.Keep(Debug_Mode); k.Keep(Low_V_Div);
  k.Keep(Check_Dev_Type); k.Keep(Type_Bit0); k.Keep(Type_Bit1); k.Keep(Type_Bit01);
  k.Keep(Type_Mini); k.Keep(Trig_Changed); k.Keep(AWG_File_State); k.Keep(Gen_AWG_FFast);
  k.Keep(Gen_AWG_FSlow); k.Keep(AWG_Select); k.Keep(A1_Zero); k.Keep(A2_Zero); k.Keep(bgA1_Zero);
  k.Keep(bgA2_Zero); k.Keep(bgD_Zero); k.Keep(Trig_Lev_A1); k.Keep(Trig_Lev_A2);
  k.Keep(Trig_bgLev_A1); k.Keep(Trig_bgLev_A2); k.Keep(Trig_Src); k.Keep(Trig_Pre);
  k.Keep(Trig_Hyst); k.Keep(Trig_Tmin); k.Keep(Trig_Tmax); k.Keep(Trig_Tmult); k.Keep(Trig_T_Mode);
  k.Keep(Trig_Levels); k.Keep(Trig_Lev_Mask); k.Keep(Trig_Extra_N); k.Keep(Trig_Mode);
  k.Keep(Trig_D123_Lev); k.Keep(Trig_D4_Lev); k.Keep(Trig_Same_Lev); k.Keep(Marker_x);
  k.Keep(Marker1_x); k.Keep(Marker2_x); k.Keep(Marker_y); k.Keep(Marker1_y); k.Keep(Marker2_y);
  k.Keep(Remote_Control); k.Keep(Remote_Port); k.Keep(Remote_Timeout); k.Keep(Remote_Title);
  k.Keep(Gen_Ampl); k.Keep(Gen_FFast); k.Keep(Gen_FSlow); k.Keep(Gen_FStart); k.Keep(Gen_FSweep);
  k.Keep(Gen_FMult); k.Keep(Gen_TPulse); k.Keep(Gen_TPer); k.Keep(Gen_TMult); k.Keep(Gen_DC_Shift);
  k.Keep(GEN_DC_Mode); k.Keep(Gen_Mod_Type); k.Keep(Gen_Mod_Src); k.Keep(Gen_Inv);
  k.Keep(Gen_MF_Fast); k.Keep(Gen_MF_Slow); k.Keep(Gen_MF_Mult); k.Keep(Gen_MF_Shape);
  k.Keep(Gen_Mod_Param); k.Keep(Gen_DF_Mult); k.Keep(Gen_Extra_Sel); k.Keep(Gen_Extra_Inv);
  k.Keep(Gen_Match); k.Keep(Gen_Load); k.Keep(Gen_Sinxx_Corr); k.Keep(Gen_Corr);
  k.Keep(Gen_200MHz); k.Keep(Gen_Test); k.Keep(FFT_Size); k.Keep(FFT_Win); k.Keep(FFT_Scale);
  k.Keep(FFT_15dB_div); k.Keep(FFT_Power); k.Keep(FFT_Ave_On); k.Keep(FFT_Ave); k.Keep(FFT_Zoom);
  k.Keep(FFT_View_Sig); k.Keep(FFT_Calc_Both); k.Keep(Dec_Type); k.Keep(Dec_Baud_Rate);
  k.Keep(Dec_PRTY); k.Keep(Dec_Data_Bits); k.Keep(Dec_Stop_Bits); k.Keep(Dec_MSB_First);
  k.Keep(Dec_RXD); k.Keep(Dec_TXD); k.Keep(Dec_CLK); k.Keep(Dec_CS); k.Keep(Dec_RXD_Inv);
  k.Keep(Dec_TXD_Inv); k.Keep(Dec_CLK_Inv); k.Keep(Dec_CS_Inv); k.Keep(Dec_Display);
  k.Keep(AD_Match); k.Keep(Vel_Factor); k.Keep(Refl_Cursors); k.Keep(Probe_1_Att);
  k.Keep(Probe_2_Att); k.Keep(AA_R0_Var); k.Keep(Comma_CSV); k.Keep(IQ_Markers); k.Keep(IQ_Win_En);
  k.Keep(Gen_Lev_dBm); k.Keep(Gen_Lev_50); k.Keep(Digital_BW_Flt); k.Keep(Analog_BW_Flt);
  k.Keep(Dither_En); k.Keep(Use_ADC_0); k.Keep(Async_ADC_Test); k.Keep(Ext_F_Mult);
  k.Keep(NA_Rx_Shift_En); k.Keep(NA_Rx_Shift_F); k.Keep(NA_Fix_Rx_F); k.Keep(NA_Async_Fs_En);
  k.Keep(Async_Fs_NF); k.Keep(NA_m20_dB); k.Keep(NA_Use_Clbr); k.Keep(AA_Use_Clbr);
  k.Keep(Freq_Clbr); k.Keep(Ref_Freg);
}

// acquisition
void Keep_Acquisition(Kept_Values& k) {
  // controls_to_settings.h
  k.Keep(Strobo_Mode); k.Keep(A1_Range_Changed); k.Keep(A2_Range_Changed); k.Keep(NA_AA_Mode);
  k.Keep(NA_Amp_Div); k.Keep(AA_SWR_Scale); k.Keep(AA_Q_Scale); k.Keep(AA_Imp_Scale);
  k.Keep(AA_R0); k.Keep(Time_Per_Div); k.Keep(Recorder_Allowed); k.Keep(Record_Length);
  k.Keep(A1_Sens_uV); k.Keep(A2_Sens_uV); k.Keep(A1_Probe_Factor); k.Keep(A2_Probe_Factor);
  k.Keep(Dig_Thresh_D1_D3); k.Keep(Dig_Thresh_D4); k.Keep(Trig_Band); k.Keep(Lenta_Mode);
  k.Keep(Draw_Mode); k.Keep(Gen_Freq); k.Keep(Gen_Sweep_Span); k.Keep(Gen_Period);
  k.Keep(Gen_Pulse_Width); k.Keep(Gen_TF_Value); k.Keep(Gen_Ampl_mVpp);
  // fft.h
  k.Keep(Phase_Diff_1); k.Keep(Phase_Diff_2); k.Keep(Phase_Diff_1_Ok); k.Keep(Phase_Diff_2_Ok);
  // frame_record.h
  k.Keep(Acq_Frame_Info); k.Keep(BG_Acq_Frame_Info); k.Keep(Raw_Samples); k.Keep(Trace_Buffers);
  k.Keep(BG_Trace_Buffers); k.Keep(Analyser_Re); k.Keep(Analyser_Im); k.Keep(BG_Analyser_Re);
  k.Keep(BG_Analyser_Im); k.Keep(Thread_Spectrum); k.Keep(File_View); k.Keep(BG_File_View);
  k.Keep(FFT_Restart_Ave_A1); k.Keep(FFT_Restart_Ave_A2); k.Keep(FFT_Recalc_A1);
  k.Keep(FFT_Recalc_A2);
  // global.h
  k.Keep(Na_Clbr_Header); k.Keep(Aa_Clbr_Header); k.Keep(Na_Clbr_Data); k.Keep(Aa_Clbr_E1);
  k.Keep(Aa_Clbr_E2); k.Keep(Aa_Clbr_E3); k.Keep(NA_Clbr_File); k.Keep(AA_Clbr_File);
  k.Keep(Last_Dir); k.Keep(Data_File_Name); k.Keep(BG_File_Name); k.Keep(AWG_File);
  k.Keep(Awg_Message); k.Keep(Awg_Msg_Countdown);
  // register_image.h
  k.Keep(Device_Register_Image); k.Keep(Reg_Sequence); k.Keep(FM_Reset_Req);
  k.Keep(Gen_Rst_Ph_Req); k.Keep(AWG_Run_Req);
  // rs232.h
  k.Keep(Decoded_Rxd); k.Keep(Decoded_Txd); k.Keep(Decoded_Rxd_Count); k.Keep(Decoded_Txd_Count);
  // sc_protocol.h
  k.Keep(Ack_Seen); k.Keep(Usb_Error); k.Keep(Awg_Uploaded); k.Keep(FPGA_Load_Percent);
  k.Keep(Watchdog_Seconds); k.Keep(Spinner_Status_Tick); k.Keep(Spinner_Frame_Tick);
  k.Keep(Zero_Clbr_Frame_Tick); k.Keep(Paint_Frame_Tick); k.Keep(AWG_Table); k.Keep(Bytes_Read);
  k.Keep(Max_Queue); k.Keep(Status_Count); k.Keep(Frames_Good); k.Keep(Frames_Skipped); k.Keep(Crc_Errors);
  k.Keep(Lost_Bytes); k.Keep(Settings_Sent); k.Keep(Ack_Missing); k.Keep(Settings_Requests_Taken);
  k.Keep(Settings_Requests_Ended); k.Keep(Settings_Requests_Acked); k.Keep(Stat_Displayed_Wps); k.Keep(Stat_Skipped_Wps);
  k.Keep(Stat_Received_Wps); k.Keep(Stat_Extra_Pps); k.Keep(Stat_Crc_Errors);
  k.Keep(Stat_Leakage_Bps); k.Keep(Stat_Driver_Bps); k.Keep(Stat_Driver_Buf_Max);
  k.Keep(Overrun_Errors); k.Keep(Framing_Errors); k.Keep(Line_Breaks); k.Keep(Stat_Overrun_Errors);
  k.Keep(Stat_Framing_Errors); k.Keep(Stat_Line_Breaks); k.Keep(Missing_Bytes); k.Keep(Packets_Lost);
  k.Keep(Stat_Missing_Bps); k.Keep(Stat_Packets_Lost);
  // usb_access.h
  k.Keep(Usb_Device_Roots);
  // sc_thread.h
  k.Keep(Redraw_Req); k.Keep(Overlay_Req); k.Keep(Device_Init_Req); k.Keep(Settings_Changed);
  k.Keep(Send_AWG_Req); k.Keep(Settings_Acked); k.Keep(Device_Connected); k.Keep(Acq_Run);
  k.Keep(Acq_Single); k.Keep(Clear_Live_Data); k.Keep(Clear_BG_Data); k.Keep(Drawn_Frame_Tick);
  k.Keep(Fade_Restart); k.Keep(Redraw_Count); k.Keep(Frames_Drawn);
}

// display
void Keep_Display(Kept_Values& k) {
  // analyser_graphs.h
  k.Keep(AA_Gamma);
  // colors.h
  k.Keep(Screen_Colors);
  // painter_state.h
  k.Keep(View_Start); k.Keep(FFT_View_Start); k.Keep(BG_View_Start); k.Keep(FFT_Log2_Size);
  k.Keep(FFT_Top_Level_A1); k.Keep(FFT_Top_Level_A2); k.Keep(Spectrum_A1); k.Keep(Spectrum_A2);
  k.Keep(Spectrum_Screen);
  // persistence.h
  k.Keep(Fade_Step); k.Keep(Fade_Done); k.Keep(Fade_Countdown);
  // trace.h
  k.Keep(Sinc_Used);
  // services.h
  k.Keep(Label_F_Split_X);
}

// files
void Keep_Files(Kept_Values& k) {
  // recorder.h
  k.Keep(Recorder_Now); k.Keep(Rec_Buffer); k.Keep(Rec_Count); k.Keep(Rec_Active);
  k.Keep(Rec_Samples); k.Keep(Rec_Lost); k.Keep(Rec_Sample_Bytes); k.Keep(Rec_Write_Failed);
  k.Keep(Rec_Write_Error);
  // services.h
  k.Keep(Awg_Default_Clock); k.Keep(Awg_Default_Ampl);
}

// calibration
void Keep_Calibration(Kept_Values& k) {
  // clbr.h
  k.Keep(Write_Zero_Clbr_Req); k.Keep(Write_Sys_Clbr_Req); k.Keep(Send_Dac_Corr_Table_Req);
  k.Keep(Clbr_Rx_Hold); k.Keep(Zero_Clbr_Write_Result); k.Keep(Sys_Clbr_Write_Result);
  k.Keep(Dac_Corr_Table);
  // clbr_records.h
  k.Keep(Zero_Clbr_Block); k.Keep(LAST_VALID_SYS_CLBR);
  // clbr_adc.h
  k.Keep(Sys_Clbr_Active); k.Keep(Sys_Clbr_Ready); k.Keep(Sys_Clbr_DFT_Bin);
  k.Keep(Sys_Clbr_Test_Ampl_uV); k.Keep(Sys_Clbr_Test_Range_uV); k.Keep(Sys_Clbr_ADC_Step);
  k.Keep(Sys_Clbr_Freq_Tick); k.Keep(Sys_Clbr_D_Thresh_uV); k.Keep(Sys_Clbr_Offset_Probe);
  // aa_clbr.h
  k.Keep(Aa_Clbr_Sweep); k.Keep(Aa_Clbr_Step); k.Keep(Aa_Clbr_Done); k.Keep(Aa_Clbr_Error);
  k.Keep(Aa_Clbr_Progress); k.Keep(Aa_Clbr_Loaded); k.Keep(Aa_Clbr_Open_Raw);
  k.Keep(Aa_Clbr_Short_Raw); k.Keep(Aa_Clbr_Load_Raw);
  // na_clbr.h
  k.Keep(Na_Clbr_Sweep); k.Keep(Na_Clbr_Run); k.Keep(Na_Clbr_Result); k.Keep(Na_Clbr_Not_Saved);
  k.Keep(Na_Clbr_Progress); k.Keep(Na_Clbr_Loaded); k.Keep(Na_Clbr_Resp_Re);
  k.Keep(Na_Clbr_Resp_Im);
  // lcmeter.h
  k.Keep(Lc_Test_Freqs); k.Keep(Lc_Freq_Count); k.Keep(Lc_Test_Ampl_V); k.Keep(Lc_Gen_Ampl_V);
  k.Keep(Lc_Range_Table); k.Keep(Lc_Rg); k.Keep(Lc_Meter_Run); k.Keep(Lc_Settle);
  k.Keep(Lc_Setup_Pending); k.Keep(Lc_Clbr_Mode); k.Keep(Lc_Self_C); k.Keep(Lc_Low_Cap_Mode);
  k.Keep(Lc_Freq_Index); k.Keep(Lc_Frame_Count); k.Keep(Lc_Amp_Sum); k.Keep(Lc_Phase_Sum);
  k.Keep(Lc_Freq_Amp); k.Keep(Lc_Freq_Phase); k.Keep(Lc_Phase_Corr); k.Keep(Lc_Ref_Amp);
}

// main_window
void Keep_Main_Window(Kept_Values& k) {
  // dinput.h
  k.Keep(DInput_Start_Freq); k.Keep(DInput_Stop_Freq); k.Keep(DInput_Level);
  // plot_mouse.h
  k.Keep(Dbl_Click_Above); k.Keep(Dbl_Click_Below); k.Keep(Dbl_Click_Swallow);
  // sc_main.h
  k.Keep(First_Paint);
  // scope_controls.h
  k.Keep(Probe_Memory_A1); k.Keep(Probe_Memory_A2);
  // screen_layout.h
  k.Keep(Compact_Active); k.Keep(Compact_First); k.Keep(Compact_Bounds); k.Keep(Full_View_Maximized);
  // supervisor.h
  k.Keep(Warn_Low_Supply); k.Keep(Warn_Sys_Clbr); k.Keep(Warn_Zero_Clbr);
  // tools_menu.h
  k.Keep(Smith_Pos_Graph); k.Keep(Smith_Pos_Chart);
}

Kept_Values& Start_Values() {
  static Kept_Values k;
  return k;
}

}  // namespace

void Keep_Program_Globals() {
  static const bool kept = [] {
    Kept_Values& k = Start_Values();
    Keep_Main_Window_Model(k);
    Keep_Acquisition(k);
    Keep_Display(k);
    Keep_Files(k);
    Keep_Calibration(k);
    Keep_Main_Window(k);
    return true;
  }();
  (void)kept;
}

void Restore_Program_Globals() {
  Start_Values().Restore();
  Forget_Freq_Meter_Reading();
  Reset_Receiver();
  Forget_FPGA_Failure_Note();
}
