#include "calibration/zeroclbrm.h"

TForm_ZeroCalibrateM* Form_ZeroCalibrateM = nullptr;

TForm_ZeroCalibrateM::TForm_ZeroCalibrateM() : ctl::Form("Form_ZeroCalibrateM") { Set_Client_Size(320, 200); }
