#include "calibration/na_clbr.h"

TForm_NA_Calibration* Form_NA_Calibration = nullptr;

TForm_NA_Calibration::TForm_NA_Calibration() : ctl::Form("Form_NA_Calibration") { Set_Client_Size(320, 200); }

// The network-analyser calibration does not measure yet: nothing to store.
void Na_Clbr_Step(TForm_NA_Calibration&) {}

// Calibration files are not read yet; the name the settings give is kept.
int Na_Clbr_Load_File(TForm_NA_Calibration&, const std::string&) { return 0; }
