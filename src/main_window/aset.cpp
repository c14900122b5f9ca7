#include "main_window/aset.h"

TForm_ASet* Form_ASet = nullptr;

TForm_ASet::TForm_ASet() : ctl::Form("Form_ASet") { Set_Client_Size(320, 200); }
