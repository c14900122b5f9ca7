#include "main_window/about.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox() : ctl::Form("AboutBox") { Set_Client_Size(320, 200); }
