// What the two analyser calibrations share: the fixed calibration sweep and its set-up in the
// register image, starting and stopping the instrument from a calibration dialog, the texts of
// their dialogs and their file dialogs, and taking a checked file into use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "acquisition/global.h"
#include "platform/ctl/controls.h"
#include "platform/ui_services.h"

struct Clbr_File_Contents;

// The calibration sweep: N points from Fstart over the span Fstop (Hz, used unsigned).
struct Clbr_Sweep {
  int32_t points = 1000;
  int32_t fstart = 10000;
  uint32_t fstop = 100000000;
};

// The sweep a calibration dialog measures: 1000 points, 10 kHz over 100 MHz, both doubled with
// Gen_200MHz in debug mode, then times Ext_F_Mult (32-bit products).
Clbr_Sweep Analyser_Clbr_Sweep();

// Writes the calibration sweep into the settings globals and Device_Register_Image (record
// length 2 N, 1 s per division, the generator's sweep words divided by Ext_F_Mult, the
// generator in sweep mode). With `receiver_words` the network analyser's receiver words follow
// the sweep while asynchronous sampling or a receiver shift is on. Sends nothing.
void Analyser_Clbr_Setup_Sweep(const Clbr_Sweep& sweep, bool receiver_words);

// GUI thread: runs the instrument, continuously or for one sweep, with the register image as it
// stands (published, then sent).
void Analyser_Clbr_Run(bool single);
// GUI thread: stops the instrument (after a bad frame of a calibration sweep).
void Analyser_Clbr_Stop();

// The dialogs' texts, in the user's language.
std::string Clbr_Tr(const char* english, const char* russian);
// "Use Calibration (" + the file's name without folder + ")", or "... file not loaded)".
std::string Analyser_Clbr_Use_Caption(const std::string& file);
// The description of a loaded calibration (empty when none is loaded); the network analyser's
// also tells its asynchronous-sampling mode.
std::string Analyser_Clbr_Info(const Clbr_File_Header& h, bool network);
// A standard's or the reference's status: "Done", "Input is overdriven", "Amplitude is low", "-".
std::string Analyser_Clbr_Status(bool done, int32_t error);

// A file dialog of a calibration: it starts in the folder of the file in use, else in Last_Dir.
ui::File_Dialog Analyser_Clbr_File_Dialog(std::string title, const std::string& file_in_use,
                                          std::string extension, std::string filter);
// The name without folder.
std::string Clbr_File_Name_Part(const std::string& path);

// The close question of a dialog holding a measurement not yet saved: true on Yes.
bool Analyser_Clbr_Exit_Unsaved();

// Saves a calibration (the header and its arrays) safely as `name`. A calibration with a point
// that is not a finite number would be refused when loaded: it is not written, and the stop box
// `caption` says `invalid` (name + "\r\n" + invalid). A failed write gets "Can't open file for
// writing." with the system's reason. True when saved.
bool Analyser_Clbr_Save(const std::string& name, const Clbr_File_Header& header,
                        std::span<const std::span<const Complex>> arrays, const std::string& caption,
                        const std::string& invalid);

// The Load button's file dialog; the chosen name, or empty when cancelled.
std::string Analyser_Clbr_Choose_File(std::string title, const std::string& file_in_use, std::string extension,
                                      std::string filter);

// Gives the shared buttons of a calibration dialog their places and roles.
void Analyser_Clbr_Place_Buttons(ctl::Button& load, ctl::Button& save, ctl::Button& exit, int load_top, int save_top);

// Replaces a calibration image by checked contents, under the snapshot lock, so that frame
// processing sees the old image or the new one, never a mix.
void Install_Clbr_Image(const Clbr_File_Contents& contents, Clbr_File_Header& header,
                        std::span<std::vector<Complex>* const> images);
