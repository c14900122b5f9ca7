// The duty cycle of a record: the share of whole periods (from the first rising edge to the
// last) that the signal spends high. Pure.
#pragma once

#include <cstdint>
#include <span>

// Analog codes: the edges are where the signal crosses the middle of its span, with a tenth of
// the span as hysteresis; missing samples (outside 0..0xFF00) are skipped. Logic codes (high
// from 128 on) with `logic`. NaN without two rising edges (less than one whole period) or, for
// analog codes, without a span to speak of.
double Duty_Cycle(std::span<const int32_t> codes, bool logic);
