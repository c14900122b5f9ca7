#include "main_window/decoders.h"

TForm_S_Decoders* Form_S_Decoders = nullptr;

TForm_S_Decoders::TForm_S_Decoders() : ctl::Form("Form_S_Decoders") { Set_Client_Size(320, 200); }

// The listing arrives with the dialog's controls.
void Decoders_Show_Data(TForm_S_Decoders&) {}
