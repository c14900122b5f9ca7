#include "link_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/clbr.h"
#include "acquisition/crc16.h"
#include "acquisition/fpga_image.h"
#include "acquisition/link_format.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "calibration/zeroclbr.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"
#include "test_paths.h"

namespace link_test {

namespace {
// The names of the simulator's options set in the environment (KORVIX_SIM_*).
std::vector<std::string> Set_Options() {
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("KORVIX_SIM_")) names.push_back(entry.substr(0, entry.find('=')));
  }
  return names;
}
}  // namespace

void Use_Library(const char* path) { setenv("KORVIX_D2XX", path, 1); }

void Use_Simulator() { Use_Library(KORVIX_SIM); }

void Set_Option(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

void Reset_Driver() {
  for (const std::string& o : Set_Options()) unsetenv(o.c_str());
  Usb_Unload_Driver();
}

void Reset_Link_State() {
  for (auto* flag : {&Settings_Acked, &Device_Connected, &Device_Init_Req, &Acq_Run, &Acq_Single,
                     &Settings_Changed, &Send_AWG_Req, &Redraw_Req, &Overlay_Req, &Drawn_Frame_Tick,
                     &Usb_Error, &Awg_Uploaded, &Ack_Seen, &Spinner_Status_Tick, &Spinner_Frame_Tick,
                     &Zero_Clbr_Frame_Tick, &Paint_Frame_Tick, &Write_Zero_Clbr_Req,
                     &Write_Sys_Clbr_Req, &Send_Dac_Corr_Table_Req, &Clbr_Rx_Hold, &ZERO_CLBR,
                     &SYS_CLBR})
    *flag = 0;
  for (auto* counter : {&Bytes_Read, &Max_Queue, &Status_Count, &Frames_Good, &Frames_Skipped,
                        &Crc_Errors, &Lost_Bytes, &Missing_Bytes, &Packets_Lost, &Overrun_Errors,
                        &Settings_Sent, &Ack_Missing, &Frames_Drawn})
    *counter = 0;
  Reg_Sequence = 0;
  FPGA_Load_Percent = 0;
}

std::vector<uint8_t> Wire_Packet(uint8_t type, const std::vector<uint8_t>& body) {
  const auto preamble = Packet_Preamble();
  std::vector<uint8_t> wire(preamble.begin(), preamble.end());
  wire.push_back(type);
  wire.insert(wire.end(), body.begin(), body.end());
  const uint16_t crc = Crc16_Block(wire.data() + preamble.size(), wire.size() - preamble.size());
  wire.push_back(static_cast<uint8_t>(crc));
  wire.push_back(static_cast<uint8_t>(crc >> 8));
  return wire;
}

std::vector<Packet> Split_Packets(const std::vector<uint8_t>& s, size_t n, size_t* lost) {
  std::vector<Packet> out;
  size_t chain = 0, outside = 0;
  uint8_t prev = 0;
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = s[i++];
    const bool start = b == 0 && chain >= Preamble_Length;
    const bool linked = (prev == 0xAA && b == 0x0F) || (prev == 0x0F && b == 0x55) ||
                        (prev == 0x55 && b == 0xAA);
    chain = linked ? chain + 1 : (b == 0xAA ? 1 : 0);
    prev = b;
    if (!start) {
      if (chain == 0) ++outside;
      continue;
    }
    if (i >= s.size()) break;
    Packet p;
    p.type = s[i];
    size_t size = Status_Payload_Size;
    if (!p.Is_Status()) {
      const Frame_Sizes f = Data_Frame_Sizes(p.type, n);
      size = f.analog + f.digital + Trailer_Size;
    }
    if (i + 1 + size + 2 > s.size()) break;  // incomplete at the end
    p.body.assign(s.begin() + static_cast<long>(i) + 1, s.begin() + static_cast<long>(i + 1 + size));
    p.crc_ok = Crc16_Block(s.data() + i, 1 + size + 2) == 0;
    out.push_back(std::move(p));
    i += 1 + size + 2;
    chain = 0;
    prev = 0;
  }
  if (lost) *lost = outside;
  return out;
}

std::vector<uint8_t> Read_Queued(size_t limit) {
  std::vector<uint8_t> all;
  for (int round = 0; round < 1000 && all.size() < limit; ++round) {
    DWORD queued = 0;
    EXPECT_EQ(Usb_FT_GetQueueStatus(Usb_Handle, &queued), FT_OK);
    if (queued == 0) break;
    const size_t want = std::min<size_t>({queued, 65536, limit - all.size()});
    std::vector<uint8_t> buf(want);
    DWORD got = 0;
    EXPECT_EQ(Usb_FT_Read(Usb_Handle, buf.data(), static_cast<DWORD>(want), &got), FT_OK);
    all.insert(all.end(), buf.begin(), buf.begin() + got);
  }
  return all;
}

void Write_Bytes(const std::vector<uint8_t>& bytes) {
  DWORD written = 0;
  ASSERT_EQ(Usb_FT_Write(Usb_Handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
  ASSERT_EQ(written, bytes.size());
}

void Load_Image(const std::vector<uint8_t>& image) {
  const FT_HANDLE h = Usb_Handle;
  ASSERT_EQ(Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_ASYNC_BITBANG), FT_OK);
  Write_Bytes({0x00});
  Write_Bytes({0x80});
  std::vector<uint8_t> pins(256 * Pin_Bytes_Per_Image_Byte);
  for (size_t at = 0; at < image.size(); at += 256) {
    const size_t k = std::min<size_t>(256, image.size() - at);
    pins.resize(FPGA_Pin_Bytes({image.data() + at, k}, pins.data()));
    Write_Bytes(pins);
    pins.resize(256 * Pin_Bytes_Per_Image_Byte);
  }
  std::vector<uint8_t> tail;
  for (size_t i = 0; i < FPGA_Tail_Pairs; ++i) tail.insert(tail.end(), {0x85, 0x81});
  Write_Bytes(tail);
  ASSERT_EQ(Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_RESET), FT_OK);
  Usb_FT_StopInTask(h);
  ASSERT_EQ(Usb_FT_Purge(h, FT_PURGE_RX), FT_OK);
  Usb_FT_RestartInTask(h);
  Write_Bytes({FPGA_Start_Command.begin(), FPGA_Start_Command.end()});
}

void Send_Settings(const Register_Image& img) {
  std::vector<Write_Block> blocks;
  for (const Register_Block& b : Settings_Blocks)
    blocks.push_back({b.address, {img.bytes.data() + (b.address - Register_Image::Base), b.count}});
  const auto preamble = Packet_Preamble();
  Write_Bytes({preamble.begin(), preamble.end()});
  Write_Bytes(Block_Write_Body(blocks));
}

std::vector<size_t> Inner_Runs(const std::vector<int>& v) {
  std::vector<size_t> runs;
  size_t start = 0;
  for (size_t i = 1; i <= v.size(); ++i)
    if (i == v.size() || v[i] != v[start]) {
      runs.push_back(i - start);
      start = i;
    }
  if (runs.size() < 3) return {};
  return {runs.begin() + 1, runs.end() - 1};
}

void Program_Link::SetUp() {
  Reset_Program_Globals();
  setenv("KORVIX_INI", "/nonexistent/korvix-test.ini", 1);
  Reset_Driver();
  Create_All_Forms();
  Reset_Link_State();
  Use_Simulator();
}

void Program_Link::TearDown() {
  Reset_Driver();
  unsetenv("KORVIX_D2XX");
  Destroy_All_Forms();
  MFrm = nullptr;
}

void Program_Link::Open() {
  Usb_Status = Usb_Open_Device(&Usb_Handle);
  ASSERT_EQ(Usb_Status, 0);
  Device_Init_Req = 1;
}

bool Program_Link::Run_Until(const std::function<bool()>& done, int cycles) {
  for (int i = 0; i < cycles && !done(); ++i) Scope_Thread_Execute();
  return done();
}

void Program_Link::Run_Cycles(int cycles) {
  for (int i = 0; i < cycles; ++i) Scope_Thread_Execute();
}

void Program_Link::Connect() {
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Acked == 1; }));
}


void Centre_Zero_DACs(Register_Image& img) {
  const Clbr_Block zero = Default_Zero_Clbr();
  const auto dac = [&](Analog_Channel ch, Reg_Field range, Reg_Field atten) {
    return Zero_Level_To_DAC(zero, ch, 32768, static_cast<uint8_t>(img.Get(range)),
                             static_cast<uint8_t>(img.Get(atten) & 15)).code;
  };
  img.Set(Reg_A1_Offset_DAC, dac(Analog_Channel::A1, Reg_A1_Range, Reg_A1_Atten));
  img.Set(Reg_A2_Offset_DAC, dac(Analog_Channel::A2, Reg_A2_Range, Reg_A2_Atten));
}

Register_Image Oscillogram_Settings(uint8_t seq, uint16_t n, uint32_t k) {
  Register_Image img;
  img.Set(Reg_Capture_En, 0x01);  // A1
  img.Set(Reg_Run_Control, 0x01);  // run
  img.Set(Reg_Timebase, k);
  img.Set(Reg_Pretrig_Count, n / 10);
  img.Set(Reg_Post_Trig_Count, n - n / 10);
  img.Set(Reg_A1_Range, 14);       // 1 V/div
  img.Set(Reg_A2_Range, 14);
  img.Set(Reg_A1_Zero_Pos, 2048);  // code 32768
  img.Set(Reg_A2_Zero_Pos, 2048);
  Centre_Zero_DACs(img);
  img.Set(Reg_Sequence_Byte, seq);
  return img;
}

}  // namespace link_test
