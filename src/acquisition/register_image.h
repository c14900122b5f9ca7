// The program's copy of the instrument's control registers, 0xFF00..0xFF9C (157 bytes), and the
// names of its fields. Multi-byte registers are little-endian (least significant byte at the
// lower address). The settings packet sends four blocks of it (Settings_Blocks); the data
// frame's trailer mirrors the same addresses (trailer byte n is register 0xFF00 + n).
//
// The GUI thread rebuilds the image (Controls_To_Settings, the calibration tools); the worker
// sends a snapshot of it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A register: its first device address and its width in bytes (1, 2, 4 or 6).
struct Reg_Field {
  uint16_t address;
  uint8_t width;
};

// Reads a field from a register space whose byte 0 is device address 0xFF00.
constexpr uint64_t Reg_Read(const uint8_t* space, Reg_Field f) {
  uint64_t v = 0;
  for (int i = f.width - 1; i >= 0; --i) v = (v << 8) | space[f.address - 0xFF00 + i];
  return v;
}
// The same, sign-extended from the field's width.
constexpr int64_t Reg_Read_Signed(const uint8_t* space, Reg_Field f) {
  const uint64_t v = Reg_Read(space, f);
  const int bits = f.width * 8;
  const uint64_t sign = uint64_t{1} << (bits - 1);
  return static_cast<int64_t>((v ^ sign) - sign);
}
// Writes the low `width` bytes of `value` (two's complement for negative values).
constexpr void Reg_Write(uint8_t* space, Reg_Field f, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < f.width; ++i, v >>= 8) space[f.address - 0xFF00 + i] = static_cast<uint8_t>(v);
}

// clang-format off
// Block 1: acquisition and trigger.
constexpr Reg_Field Reg_Acq_Mode{0xFF01, 1};        // trigger source 0-2, roll 3, falling 4, auto 5, HR 6, PD 7
constexpr Reg_Field Reg_Trig_Flags{0xFF02, 1};      // channel-pair/A2/D34 0-2, time condition 3-4, kind 5-6, active 7
constexpr Reg_Field Reg_Trig_Detail{0xFF03, 1};     // runt sides 0-1, video 4, count 5, pattern 6 (bit 7: Trig_Changed)
constexpr Reg_Field Reg_Sampling{0xFF04, 1};        // fast digital 0, strobe 1, analyser decimation 2, asynchronous 3
constexpr Reg_Field Reg_Timebase{0xFF05, 4};        // sample period in 5 ns
constexpr Reg_Field Reg_Pretrig_Count{0xFF09, 2};
constexpr Reg_Field Reg_Post_Trig_Count{0xFF0B, 2}; // record length minus the pre-trigger count
constexpr Reg_Field Reg_A1_Trig_Low{0xFF0D, 1};     // trigger windows, 8-bit levels
constexpr Reg_Field Reg_A1_Trig_High{0xFF0E, 1};
constexpr Reg_Field Reg_A2_Trig_Low{0xFF0F, 1};
constexpr Reg_Field Reg_A2_Trig_High{0xFF10, 1};
constexpr Reg_Field Reg_Event_Count{0xFF11, 2};     // N of the counting and video conditions
constexpr Reg_Field Reg_Level_Mask{0xFF13, 1};      // level-pattern participation (A1, A2, D1..D4)
constexpr Reg_Field Reg_Level_Pattern{0xFF14, 1};   // level-pattern required levels
constexpr Reg_Field Reg_Timebase_Log2{0xFF15, 1};   // whole part of log2 Reg_Timebase, at most 24
constexpr Reg_Field Reg_T_Min{0xFF16, 4};           // time condition, 5 ns
constexpr Reg_Field Reg_T_Max{0xFF1A, 4};
constexpr Reg_Field Reg_Reserved_FF1E{0xFF1E, 2};   // always sent as 0
constexpr Reg_Field Reg_Capture_En{0xFF20, 1};      // A1 0, A2 1, D1/D2 2, D3/D4 3, fast digital 4, strobe 5
constexpr Reg_Field Reg_Run_Control{0xFF21, 1};     // run 0, channel pair 1, roll 2, flow control 3, async ratio 4-5
constexpr Reg_Field Reg_Frame_Pacing{0xFF22, 1};    // minimum ms between frames, 0 = no limit
constexpr Reg_Field Reg_Sequence_Byte{0xFF23, 1};   // written by the packet writer from Reg_Sequence
constexpr Reg_Field Reg_A1_Supply_Corr{0xFF24, 1};  // signed, -127..127
constexpr Reg_Field Reg_A2_Supply_Corr{0xFF25, 1};
constexpr Reg_Field Reg_A1_Range{0xFF26, 1};
constexpr Reg_Field Reg_A2_Range{0xFF27, 1};
// Block 2.
constexpr Reg_Field Reg_Freq_Meter_Src{0xFF30, 1};  // source 0-3, period mode 4 (bit 7: FM_Reset_Req)
// Block 3: front ends, DACs, trims.
constexpr Reg_Field Reg_A1_Atten{0xFF40, 1};        // gain code 0-3, DC 4, analog BW 5, digital BW 6
constexpr Reg_Field Reg_A2_Atten{0xFF41, 1};        // as A1; bit 7 generator into A2
constexpr Reg_Field Reg_Options{0xFF42, 1};         // dither 0, sin(x)/x 1, DAC corr 2, comp bit16 3, coarse 4, window 5, ADC0 6, DAC test 7
constexpr Reg_Field Reg_Aux_Out_Sel{0xFF43, 1};     // Gen_Extra_Sel 0-2, Gen_Extra_Inv 4
constexpr Reg_Field Reg_A1_Offset_DAC{0xFF44, 2};
constexpr Reg_Field Reg_A2_Offset_DAC{0xFF46, 2};
constexpr Reg_Field Reg_D_Thresh_1{0xFF48, 2};      // D1..D3 threshold DAC
constexpr Reg_Field Reg_D_Thresh_2{0xFF4A, 2};      // D4 threshold DAC
constexpr Reg_Field Reg_Gen_Level_Code{0xFF4C, 2};
constexpr Reg_Field Reg_Freq_Adj_Code{0xFF4E, 2};
constexpr uint16_t Reg_ADC_Trims_First = 0xFF50;    // 13 bytes, from the system calibration record
constexpr int Reg_ADC_Trims_Count = 13;
constexpr Reg_Field Reg_Gen_Match{0xFF5D, 1};
constexpr Reg_Field Reg_AD_Match{0xFF5E, 1};
constexpr Reg_Field Reg_A1_Zero_Pos{0xFF5F, 2};     // 12 bits, A1_Zero / 16
constexpr Reg_Field Reg_A2_Zero_Pos{0xFF61, 2};
constexpr Reg_Field Reg_Gen_Offset{0xFF63, 2};      // trunc(-offset_mV x 8)
constexpr Reg_Field Reg_A2_Gen_Comp{0xFF65, 2};     // low 16 bits of the A2 generator compensation
// Block 4: generator and analyser.
constexpr Reg_Field Reg_Gen_Mode{0xFF70, 1};        // kind 0-2, Gen_Mod_Src 3-6, Gen_Inv 7
constexpr Reg_Field Reg_Gen_Wave{0xFF71, 1};        // waveform 0-2, modulating waveform 3-5 (bits 6, 7: one-shots)
constexpr Reg_Field Reg_DDS_Start{0xFF72, 6};       // f x 2^48 / 400 MHz
constexpr Reg_Field Reg_DDS_Step{0xFF78, 6};        // sweep increment or modulation depth
constexpr Reg_Field Reg_Gen_Ampl_mV{0xFF7E, 2};
constexpr Reg_Field Reg_Rx_DDS_Start{0xFF80, 6};
constexpr Reg_Field Reg_Rx_DDS_Step{0xFF86, 6};
constexpr Reg_Field Reg_Pulse_Period{0xFF8C, 4};    // 5 ns ticks minus 1
constexpr Reg_Field Reg_Pulse_Width{0xFF90, 4};     // 5 ns ticks
constexpr Reg_Field Reg_AWG_Step{0xFF94, 4};        // 5 ns ticks minus 1
constexpr Reg_Field Reg_AWG_Select{0xFF98, 2};
constexpr Reg_Field Reg_Ext_F_Mult{0xFF9A, 1};
// clang-format on

// Every named field, for checks over the whole map.
constexpr Reg_Field All_Register_Fields[] = {
    Reg_Acq_Mode, Reg_Trig_Flags, Reg_Trig_Detail, Reg_Sampling, Reg_Timebase,
    Reg_Pretrig_Count, Reg_Post_Trig_Count, Reg_A1_Trig_Low, Reg_A1_Trig_High, Reg_A2_Trig_Low,
    Reg_A2_Trig_High, Reg_Event_Count, Reg_Level_Mask, Reg_Level_Pattern, Reg_Timebase_Log2,
    Reg_T_Min, Reg_T_Max, Reg_Reserved_FF1E, Reg_Capture_En, Reg_Run_Control, Reg_Frame_Pacing,
    Reg_Sequence_Byte, Reg_A1_Supply_Corr, Reg_A2_Supply_Corr, Reg_A1_Range, Reg_A2_Range,
    Reg_Freq_Meter_Src, Reg_A1_Atten, Reg_A2_Atten, Reg_Options, Reg_Aux_Out_Sel,
    Reg_A1_Offset_DAC, Reg_A2_Offset_DAC, Reg_D_Thresh_1, Reg_D_Thresh_2, Reg_Gen_Level_Code,
    Reg_Freq_Adj_Code, Reg_Gen_Match, Reg_AD_Match, Reg_A1_Zero_Pos, Reg_A2_Zero_Pos,
    Reg_Gen_Offset, Reg_A2_Gen_Comp, Reg_Gen_Mode, Reg_Gen_Wave, Reg_DDS_Start, Reg_DDS_Step,
    Reg_Gen_Ampl_mV, Reg_Rx_DDS_Start, Reg_Rx_DDS_Step, Reg_Pulse_Period, Reg_Pulse_Width,
    Reg_AWG_Step, Reg_AWG_Select, Reg_Ext_F_Mult};

// The blocks a settings packet carries, always whole and in this order.
struct Register_Block {
  uint16_t address;
  uint8_t count;
};
constexpr Register_Block Settings_Blocks[] = {{0xFF01, 39}, {0xFF30, 1}, {0xFF40, 39}, {0xFF70, 43}};

class Register_Image {
 public:
  static constexpr uint16_t Base = 0xFF00;
  static constexpr size_t Size = 157;  // 0xFF00..0xFF9C

  uint64_t Get(Reg_Field f) const { return Reg_Read(bytes.data(), f); }
  int64_t Get_Signed(Reg_Field f) const { return Reg_Read_Signed(bytes.data(), f); }
  // Stores the low bytes of `value`, as the field's width allows.
  void Set(Reg_Field f, int64_t value) { Reg_Write(bytes.data(), f, value); }
  bool Bit(Reg_Field f, int bit) const { return (Get(f) >> bit) & 1; }
  void Set_Bit(Reg_Field f, int bit, bool on);
  // A single byte by device address; addresses outside the image read 0 and are not written.
  uint8_t Byte(uint16_t address) const;
  void Set_Byte(uint16_t address, uint8_t value);
  void Clear() { bytes.fill(0); }

  std::array<uint8_t, Size> bytes{};
};

// The image the settings packet carries.
extern Register_Image Device_Register_Image;

// The settings sequence number: incremented (modulo 256) by the packet writer before each
// settings packet and sent at 0xFF23; data frames are accepted only when they echo it.
extern std::atomic<uint8_t> Reg_Sequence;

// One-shot requests: ORed into the next settings packet by its writer, which then clears them
// (`Trig_Changed`, bit 7 of 0xFF03, is one of the settings globals).
extern std::atomic<uint8_t> FM_Reset_Req;    // 0xFF30 bit 7: reset the frequency-meter counter
extern std::atomic<uint8_t> Gen_Rst_Ph_Req;  // 0xFF71 bit 6: reset the generator phase
extern std::atomic<uint8_t> AWG_Run_Req;     // 0xFF71 bit 7: start the generator program
