// The About box: the program's name with the attached model, the program, firmware and FPGA
// versions and, in debug mode, the instrument's serial number and device code. It changes
// nothing; every value is read when it is shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ctl/controls.h"

class TAboutBox : public ctl::Form {
 public:
  TAboutBox();

  ctl::Label ProductName{"ProductName"}, Version{"Version"}, Version1{"Version1"}, Version2{"Version2"};
  ctl::Edit Edit_SN{"Edit_SN"};
  ctl::Label Label_Device_Code{"Label_Device_Code"};
  ctl::Image ProgramIcon{"ProgramIcon"};  // the program's icon
  ctl::Button OKButton{"OKButton"};

  void FormShow();
};

extern TAboutBox* AboutBox;

// A version number of three decimal digits as "3.16": the hundreds digit, a point, the tens and
// the units digit, each computed by itself.
std::string Version_Text(uint32_t version);
