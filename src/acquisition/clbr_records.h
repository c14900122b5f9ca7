// The two calibration records kept in the instrument: the zero calibration record
// (Zero_Clbr_Block, device address 0xF400) and the system calibration record
// (LAST_VALID_SYS_CLBR, 0xF600). Each is 64 little-endian bytes: 62 data bytes and their CRC-16
// in bytes 62-63, low byte first. Reserved bytes are kept as they are, so a record read from
// the instrument goes back to it unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A field of a record: its type and byte offset.
template <class T>
struct Clbr_Field {
  size_t offset;
};

struct Clbr_Block {
  static constexpr size_t Size = 64;
  static constexpr size_t Data_Size = 62;

  template <class T>
  T Get(Clbr_Field<T> f) const {
    uint32_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;) v = (v << 8) | bytes[f.offset + i];
    return static_cast<T>(v);
  }
  template <class T>
  void Set(Clbr_Field<T> f, T value) {
    auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i, v >>= 8) bytes[f.offset + i] = static_cast<uint8_t>(v);
  }
  // The CRC-16 of bytes 0..61.
  uint16_t Data_Crc() const;
  // Stores Data_Crc() into bytes 62-63, low byte first.
  void Store_Crc();
  // True when bytes 62-63 hold the CRC of the data (the whole block's CRC residue is 0).
  bool Crc_Ok() const;
  // Copies 64 bytes in or out.
  void Copy_From(const uint8_t* src);
  void Copy_To(uint8_t* dst) const;

  std::array<uint8_t, Size> bytes{};
};

// Zero calibration record. Points P1..P6 of each channel: mean sample codes at two offset DAC
// codes for each of three ranges (P1, P2: DAC 9000 / 18000 at range 14; P3, P4: 18000 / 36000 at
// range 15; P5, P6: 22500 / 45000 at range 9).
// clang-format off
constexpr Clbr_Field<uint16_t> Zero_A1_P1{0}, Zero_A1_P2{2}, Zero_A1_P3{4}, Zero_A1_P4{6},
                               Zero_A1_P5{8}, Zero_A1_P6{10};
constexpr Clbr_Field<uint16_t> Zero_A2_P1{16}, Zero_A2_P2{18}, Zero_A2_P3{20}, Zero_A2_P4{22},
                               Zero_A2_P5{24}, Zero_A2_P6{26};
constexpr Clbr_Field<uint16_t> Zero_Clbr_V{32};         // raw supply word, generator off
constexpr Clbr_Field<uint16_t> Zero_Clbr_V_Loaded{34};  // raw supply word, generator at its 3000 mV test output
constexpr Clbr_Field<uint16_t> Zero_Clbr_dA1{36};       // A1 code at DAC 18000, range 14, generator on
constexpr Clbr_Field<uint16_t> Zero_Clbr_dA2{38};
constexpr Clbr_Field<int8_t> Zero_Shift{40};            // manual zero shift of A1, in offset-trim steps
constexpr Clbr_Field<int8_t> Zero_Shift_A2{41};

// System calibration record.
constexpr Clbr_Field<int16_t> Gen_Clbr_V1{0};  // generator output at DAC code 32768, 0.1 mV
constexpr Clbr_Field<int16_t> Gen_Clbr_V2{2};  // at code 8192
constexpr Clbr_Field<int16_t> Gen_Clbr_V3{4};  // at code 57344
constexpr Clbr_Field<uint8_t> ADC0_GAIN{8}, ADC1_GAIN{9};       // A1 converter cores 0 and 1
constexpr Clbr_Field<int8_t> ADC0_OFFSET{10}, ADC1_OFFSET{11};
constexpr Clbr_Field<uint8_t> ADC2_GAIN{12}, ADC3_GAIN{13};     // A2 cores 0 and 1
constexpr Clbr_Field<int8_t> ADC2_OFFSET{14}, ADC3_OFFSET{15};
constexpr Clbr_Field<uint8_t> Dith_AMP_A1{16}, Dith_RC_A1{17}, Dith_PH_A1{18};
constexpr Clbr_Field<uint8_t> Dith_AMP_A2{19}, Dith_RC_A2{20};
constexpr size_t ADC_Trims_Offset = 8;                          // bytes 8..20, sent as 0xFF50..0xFF5C
constexpr size_t ADC_Trims_Count = 13;
constexpr Clbr_Field<uint8_t> DAC_CORR{32};                     // factor K of Dac_Corr_Table; 0 stands for 64
// clang-format on
// Frequency error of the reference oscillator in 0.01 ppm at adjust code 16384 + 8192 (k - 1),
// k = 1..5.
constexpr int Freq_Adj_Point_Count = 5;
constexpr Clbr_Field<int16_t> Freq_Adj_Point(int k) { return {22 + 2 * static_cast<size_t>(k - 1)}; }

extern Clbr_Block Zero_Clbr_Block;
extern Clbr_Block LAST_VALID_SYS_CLBR;

// The defaults of each record alone.
Clbr_Block Default_Zero_Clbr();
Clbr_Block Default_Sys_Clbr();
// Zeroes both records and gives them their defaults (the CRC bytes stay 0).
void Set_Default_Clbr();
