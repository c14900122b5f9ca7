#include "acquisition/sc_protocol.h"

// The link protocol is not built yet.
void Load_FPGA() {}
void Send_Settings() {}
void Send_AWG_Table() {}
void Usb_Receive_Parse() {}
