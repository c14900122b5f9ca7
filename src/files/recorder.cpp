#include "files/recorder.h"

TForm_Recorder* Form_Recorder = nullptr;

TForm_Recorder::TForm_Recorder() : ctl::Form("Form_Recorder") { Set_Client_Size(320, 200); }

int16_t Rec_Buffer[Rec_Buffer_Size];
std::atomic<int32_t> Rec_Count;
std::atomic<uint8_t> Rec_Active;
std::FILE* Rec_File = nullptr;
int64_t Rec_Samples = 0;
