// The main window: its start-up, its close and the state it keeps beside its controls.
// The controls themselves are declared in mfrm_controls.h; handlers of each feature live in
// the units of that feature and are attached by the constructor.
#pragma once

#include <cstdint>

#include "display/bitmap.h"
#include "main_window/mfrm_controls.h"

class TMFrm : public TMFrm_Controls {
 public:
  TMFrm();

  // The paint handler. The first call runs the deferred start-up (the program calls it right
  // after the window is first shown); later calls only show the back buffer.
  void FormPaint();
  void FormActivate() {}
  // Closing: resets the instrument when the link is open and saves the program INI.
  void FormClose();

  Bitmap Back_Buffer;         // everything is painted into it, then shown in Image_M
  Bitmap Persistence_Buffer{Bitmap_Kind::Fade_Codes};  // the accumulated traces

  // Design geometry taken by the constructor; start position taken by the first paint.
  int Design_Form_Width = 0, Design_Form_Height = 0;
  int Design_Client_Width = 0, Design_Client_Height = 0;
  int Design_A1_Buttons_Top = 0, Design_A2_Buttons_Top = 0;
  int Start_Form_Left = 0, Start_Form_Top = 0;

  // Set once the window has closed: a start-up still in a dialog goes no further.
  bool Closed = false;

 private:
  void Deferred_Start();
  void Open_Command_Line_File();
  void Reload_Analyser_Calibrations();
};

extern TMFrm* MFrm;
extern uint8_t First_Paint;

// Resets the instrument's FPGA with the worker paused (only while the link is open).
void Device_Reset_Pulse(TMFrm& form);

// Opens a file handed to the program (command line, second instance, drop) by its extension
// in capitals: ".KVG" generator program, ".KVS" settings, anything else a data file.
void Open_By_Extension(TMFrm& form, const std::string& path);
