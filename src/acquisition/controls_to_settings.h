// From the main window's controls to the settings globals and the device register image.
//
// Controls_To_Settings reads every control that carries a setting (menu checks, speed-button
// states, scroll-bar positions) together with the settings globals, and derives the values
// below and the whole Device_Register_Image (all but the sequence byte and the ADC trims, which
// the packet writer fills). It runs on the GUI thread after every change, in one pass of six
// stages whose later stages read what the earlier ones wrote:
//   1. window style, analyser view values, mode conditions, control enables, colour marks;
//   2. time per division, recorder allowance, strobe button;
//   3. capture enables, record length, time base, pre- and post-trigger counts;
//   4. vertical channels: ranges, gains, offset DACs, front-end bits, probes, captions;
//   5. trigger, frame pacing, logic thresholds, frequency meter, drawing mode;
//   6. generator, modulation, analyser receiver, generator panel, frequency adjust.
// At its end it publishes the worker's snapshot. It has no result and never fails: every input
// has a defined default, and values out of range are limited before they are used.
#pragma once

#include <cstdint>

#include "acquisition/services.h"
#include "window_state/keypad_values.h"  // Gen_Level_Divisors_Of

class TMFrm;


// ---- Requests that the main window's handlers raise for the next pass ----------------------
extern uint8_t Strobo_Mode;       // the user chose the strobe button himself: leave it alone
extern uint8_t A1_Range_Changed;  // rescale A1's trigger levels to the new V/div (then cleared)
extern uint8_t A2_Range_Changed;

// ---- Modes and analyser view values (stage 1) ----------------------------------------------
extern uint8_t NA_AA_Mode;     // the network or the antenna analyser is on
extern int32_t NA_Amp_Div;     // network-analyser amplitude scale in dB per division, 0 = linear
extern double AA_SWR_Scale;    // antenna-analyser graph scales
extern double AA_Q_Scale;
extern double AA_Imp_Scale;    // ohms
extern double AA_R0;           // reference impedance in ohms

// ---- Time base and record (stages 2 and 3) -------------------------------------------------
extern int64_t Time_Per_Div;     // nanoseconds per division
extern uint8_t Recorder_Allowed; // roll time base (0.1 s/div and slower) with the trigger off
extern int32_t Record_Length;    // samples per channel

// The time per division of time/div button i (TMFrm::Time_Div_Buttons' order), in ns; and the
// V/div of V/div button i (2 V first) without a probe, in microvolts. 0 outside the lists.
int64_t Time_Div_Button_Ns(int i);
double Volts_Div_Button_uV(int i);

// ---- Vertical channels (stage 4) -----------------------------------------------------------
extern double A1_Sens_uV, A2_Sens_uV;            // microvolts per division at the probe tip
extern double A1_Probe_Factor, A2_Probe_Factor;  // the probe's attenuation factor
extern int64_t Dig_Thresh_D1_D3, Dig_Thresh_D4;  // logic thresholds in microvolts

// ---- Trigger and display (stage 5) ---------------------------------------------------------
extern int32_t Trig_Band;   // half width of the noise-reject window in 8-bit level codes
extern uint8_t Lenta_Mode;  // roll display
extern int32_t Draw_Mode;   // 0 dots, 1 vectors, 2 sin(x)/x

// ---- Generator (stage 6) -------------------------------------------------------------------
extern int64_t Gen_Freq;         // millihertz, times the external multiplier
extern int64_t Gen_Sweep_Span;   // millihertz, times the external multiplier
extern int64_t Gen_Period;       // pulse period, nanoseconds
extern int64_t Gen_Pulse_Width;  // nanoseconds
extern int64_t Gen_TF_Value;     // generator-program sample period, nanoseconds (at least 5)
extern int32_t Gen_Ampl_mVpp;    // amplitude in effect, mV peak-to-peak

// Generator and receiver frequencies are phase increments of a 48-bit accumulator clocked at
// 400 MHz: f x 2^48 / 400000000.
constexpr double Phase_Per_Hz = 703687.44177664;
