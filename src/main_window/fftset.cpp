#include "main_window/fftset.h"

TForm_FFTSet* Form_FFTSet = nullptr;

TForm_FFTSet::TForm_FFTSet() : ctl::Form("Form_FFTSet") { Set_Client_Size(320, 200); }
