#include "calibration/freqclbr.h"

TForm_FreqCalibration* Form_FreqCalibration = nullptr;

TForm_FreqCalibration::TForm_FreqCalibration() : ctl::Form("Form_FreqCalibration") { Set_Client_Size(320, 200); }
