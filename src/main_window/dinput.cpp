#include "main_window/dinput.h"

TForm_DInput* Form_DInput = nullptr;

TForm_DInput::TForm_DInput() : ctl::Form("Form_DInput") { Set_Client_Size(320, 200); }
