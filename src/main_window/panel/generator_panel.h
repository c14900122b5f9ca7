// The generator panel below the plot: its scroll bars, mode, waveform and range buttons, the
// program's waveform list and the double clicks on its labels, which open the generator
// dialog, the numeric keypad or a generator program; and the opener of the generator dialog.
#pragma once

class TMFrm;

// The two frequency bars, `position` the thumb's new place: plain and modulated tones take a
// coarse and a fine value, a sweep its two ends and a pulse its width and period (each end
// dragging the other along where they would cross), a program its step time. A scroll that
// does not move the thumb applies nothing.
void ScrollBar_TF_1Scroll(TMFrm& form, int& position);
void ScrollBar_TF_0Scroll(TMFrm& form, int& position);
// The amplitude bar (top = largest). After applying, the thumb shows the amplitude in effect.
void ScrollBar_AmplitudeScroll(TMFrm& form, int& position);
// Range button `index` in the order of TMFrm::Range_Buttons: a frequency range, or in pulse
// mode a time range.
void Generator_Range_Click(TMFrm& form, int index);
// The loaded program's waveform list: the chosen waveform plays.
void ComboBox_AWGChange(TMFrm& form);

// Double clicks on the label panel and the modulation and pulse labels: a generator program
// to open in AWG mode, else the generator dialog.
void Panel_GenDblClick(TMFrm& form);
// A press on the frequency label chooses what the keypad enters (the left or right value of a
// sweep or a pulse); a double click shows the keypad for a frequency, or in AWG mode offers the
// program's default step time.
void Label_FMouseDown(TMFrm& form, int x);
void Label_FDblClick(TMFrm& form);
// The level label: the keypad in mVpp, or in AWG mode the program's default amplitude.
void Label_VDblClick(TMFrm& form);
// The rms label: the keypad in dBm or mVrms, as the level is shown.
void Label_VrmsDblClick(TMFrm& form);

// Shows the keypad for the Mode set in it, centred, with the window busy.
void Show_DInput(TMFrm& form);

// "Generator..." (and the labels): shows the generator dialog with the window busy. Its changes
// are live; Cancel puts back every setting it may have changed and tells the instrument again
// when one differed.
void Menu_GeneratorSetClick(TMFrm& form);

// Connects the panel's controls and the Options menu's "Generator..." to their handlers.
void Attach_Generator_Panel_Handlers(TMFrm& form);
