// The worker's traffic with the instrument: FPGA configuration, settings packets, waveform
// uploads and the receive parser.
#pragma once

void Load_FPGA();           // configures the instrument's FPGA, then applies the settings
void Send_Settings();       // one settings packet, then its acknowledge wait
void Send_AWG_Table();      // the generator waveform table
void Usb_Receive_Parse();   // reads what the driver holds and parses it
