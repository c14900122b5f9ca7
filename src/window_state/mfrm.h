// The main window as the other subsystems see it: its controls (mfrm_controls.h), the two
// off-screen bitmaps everything is painted into, and the geometry it was designed with. Its
// constructor and its form handlers are the main window's own (main_window/start/sc_main.cpp).
#pragma once

#include "platform/canvas/bitmap.h"
#include "window_state/mfrm_controls.h"

class TMFrm : public TMFrm_Controls {
 public:
  // Builds the controls, loads the program INI and connects every handler.
  TMFrm();

  // The paint handler. The first call runs the deferred start-up (the program calls it right
  // after the window is first shown); later calls only show the back buffer.
  void FormPaint();
  void FormActivate() {}
  // Closing: resets the instrument when the link is open and saves the program INI.
  void FormClose();

  Bitmap Back_Buffer;         // everything is painted into it, then shown in Image_M
  Bitmap Persistence_Buffer{Bitmap_Kind::Fade_Codes};  // the accumulated traces

  // Design geometry taken by the constructor. The full view's position, where leaving the
  // compact view puts the window: taken by the first paint (once the desktop has placed the
  // window), then each time the compact view is entered.
  int Design_Form_Width = 0, Design_Form_Height = 0;
  int Design_Client_Width = 0, Design_Client_Height = 0;
  int Design_A1_Buttons_Top = 0, Design_A2_Buttons_Top = 0;
  int Start_Form_Left = 0, Start_Form_Top = 0;

  // Set once the window has closed: a start-up still in a dialog goes no further.
  bool Closed = false;

 private:
  void Deferred_Start();
  void Ask_Language();
  void Open_Command_Line_File();
  void Reload_Analyser_Calibrations();
};

extern TMFrm* MFrm;
