#include "calibration/aa_clbr.h"

TForm_AA_Calibration* Form_AA_Calibration = nullptr;

TForm_AA_Calibration::TForm_AA_Calibration() : ctl::Form("Form_AA_Calibration") { Set_Client_Size(320, 200); }

// The antenna-analyser calibration does not measure yet: nothing to store.
void Aa_Clbr_Store_Step(TForm_AA_Calibration&) {}

// Calibration files are not read yet; the name the settings give is kept.
int Aa_Clbr_Load_File(TForm_AA_Calibration&, const std::string&) { return 0; }
