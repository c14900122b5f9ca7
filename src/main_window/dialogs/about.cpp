#include "main_window/dialogs/about.h"

#include <cstdio>

#include "acquisition/sc_thread.h"
#include "main_window/dialogs/program_icon.h"
#include "platform/program_info.h"
#include "window_state/device_types.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TAboutBox* AboutBox = nullptr;

namespace {

std::string Hex(uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

std::string Version_Text(uint32_t v) {
  return std::to_string(v / 100 % 10) + "." + std::to_string(v / 10 % 10) + std::to_string(v % 10);
}

TAboutBox::TAboutBox() : ctl::Form("AboutBox") {
  Set_Caption("About");
  Set_Client_Size(380, 200);
  auto place = [this](ctl::Control& c, int x, int y, int w, int h) { ctl::Place(c, *this, x, y, w, h); };
  place(ProgramIcon, 12, 12, 48, 48);
  ProgramIcon.Source = Program_Icon_On_Face;
  place(ProductName, 72, 14, 300, 18);
  place(Version, 72, 40, 300, 16);
  place(Version1, 72, 62, 300, 16);
  place(Version2, 72, 84, 300, 16);
  place(Edit_SN, 72, 108, 300, 20);
  Edit_SN.Read_Only = true;
  place(Label_Device_Code, 72, 132, 300, 16);
  place(OKButton, 150, 164, 80, 25);
  OKButton.Set_Caption("OK");
  OKButton.Modal_Result = ctl::mrOk;
  OKButton.Is_Default = true;
  OKButton.Is_Cancel = true;
  On_Show = [this] { FormShow(); };
}

void TAboutBox::FormShow() {
  OKButton.Set_Focus();
  const bool ru = Lang_Russian != 0, connected = Device_Connected != 0;
  Set_Caption(ru ? "О программе" : "About");
  std::string product = Program.name;
  if (connected && MFrm) product += "  (" + Device_Type_Name(*MFrm, FPGA_DT) + ")";
  ProductName.Set_Caption(product);
  Version.Set_Caption((ru ? "Версия программы  " : "Software Version  ") + Version_Text(SOFT_VER));
  Version1.Set_Caption((ru ? "Версия ПО устройства  " : "Firmware Version  ") +
                       (connected ? Version_Text(FIRM_VER) : std::string("...")));
  Version2.Set_Caption((ru ? "Версия FPGA устройства  " : "FPGA Version  ") +
                       (connected ? Version_Text(FPGA_VER) : std::string("...")));
  Edit_SN.Set_Visible(Debug_Mode != 0);
  Label_Device_Code.Set_Visible(Debug_Mode != 0);
  Edit_SN.Set_Text((ru ? "Серийный номер  " : "Serial Number  ") +
                   (connected ? Hex(FPGA_DNA, 16) + " - " + Hex(FLASH_HASH, 4) : std::string("...")));
  Label_Device_Code.Set_Caption((ru ? "Код устройства  " : "Device Code ") +
                                (connected ? Hex(FPGA_DT, 4) : std::string("...")));
}
