#include "main_window/colorset.h"

TForm_ColorSet* Form_ColorSet = nullptr;

TForm_ColorSet::TForm_ColorSet() : ctl::Form("Form_ColorSet") { Set_Client_Size(320, 200); }
