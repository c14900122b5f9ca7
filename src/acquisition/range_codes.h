// What the front ends' codes mean: the input range code (registers 0xFF26/0xFF27, echoed in
// the frame trailer) in microvolts per division at the input, and the gain code (low nibble of
// 0xFF40/0xFF41) as the divisor it applies to that range.
#pragma once

#include <cstdint>

constexpr int32_t Range_Code_uV_Per_Div(int code) {
  switch (code) {
    case 15: return 2000000;
    case 14: return 1000000;
    case 9: return 500000;
    case 10: return 200000;
    case 7: return 100000;
    case 6: return 50000;
    case 3: return 20000;
    default: return 10000;
  }
}

constexpr int32_t Gain_Code_Divisor(int code) {
  switch (code) {
    case 9: return 2;
    case 12: return 5;
    case 13: return 10;
    case 15: return 20;
    default: return 1;
  }
}
