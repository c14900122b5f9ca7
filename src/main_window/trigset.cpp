#include "main_window/trigset.h"

TForm_TrigSet* Form_TrigSet = nullptr;

TForm_TrigSet::TForm_TrigSet() : ctl::Form("Form_TrigSet") { Set_Client_Size(320, 200); }
