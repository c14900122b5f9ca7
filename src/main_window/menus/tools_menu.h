// The Tools menu's modes: the spectrum of A1 or A2, the network analyser and the antenna
// analyser, with the controls an analyser mode forces on entry; the analyser display options
// (radio groups, amplitude and phase, the Smith chart) and the captions rebuilt when the menu
// opens.
#pragma once

#include <cstdint>

class TMFrm;

// ScrollBar_X_POS positions of the graphs and of the Smith chart, swapped when the chart is
// switched on or off (not stored).
extern int32_t Smith_Pos_Graph, Smith_Pos_Chart;

void Menu_FFT_A1Click(TMFrm& form);
void Menu_FFT_A2Click(TMFrm& form);
void Menu_NAClick(TMFrm& form);
void Menu_AAClick(TMFrm& form);
void Menu_Smith_ChartClick(TMFrm& form);
// The captions of the three graph submenus and of the variable reference impedance.
void Menu_ToolsClick(TMFrm& form);

// The controls the analysers need: 200 ms/div, 2000 points, A1 on x1 at a fixed V/div, the
// generator sweeping at the amplitude of the loaded calibration or a fixed one, DC-free.
void Enter_NA_Mode(TMFrm& form);
void Enter_AA_Mode(TMFrm& form);

void Attach_Tools_Menu_Handlers(TMFrm& form);
