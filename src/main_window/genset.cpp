#include "main_window/genset.h"

TForm_GeneratorSet* Form_GeneratorSet = nullptr;

TForm_GeneratorSet::TForm_GeneratorSet() : ctl::Form("Form_GeneratorSet") { Set_Client_Size(320, 200); }
