// The link protocol against a scripted chip that stands in for the driver library: it records
// every byte the program writes and serves the bytes a test queues. The routines run on the
// test thread, which plays the GUI thread too (Synchronize runs its call at once).
#include "acquisition/sc_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/crc16.h"
#include "acquisition/fpga_image.h"
#include "acquisition/fpga_source.h"
#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "display/extra_info.h"
#include "link_helpers.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/driver_lock.h"
#include "support/fpga_places.h"
#include "support/program_state.h"
#include "support/recording_canvas.h"
#include "window_state/colors.h"
#include "window_state/settings_globals.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes Preamble_Bytes = [] {
  const auto p = Packet_Preamble();
  return Bytes(p.begin(), p.end());
}();
const Bytes Start_Command(FPGA_Start_Command.begin(), FPGA_Start_Command.end());

// The chip: records writes and driver calls, acknowledges each block-write packet (preamble
// write, then body write) and answers the start command with a start report.
struct Fake_Chip {
  std::vector<Bytes> writes;
  std::vector<std::string> calls;
  std::vector<int32_t> percent;  // FPGA_Load_Percent at each write
  Bytes rx;
  int acks_left = 1 << 30;
  bool start_report = true;
  bool old_status_before_ack = false;  // a periodic status is already queued when a packet comes
  int fail_write = -1;                 // this write fails with FT_IO_ERROR
  size_t take_at_most = SIZE_MAX;      // bytes one write takes
  int take_nothing_from = -1;          // from this write on, writes take nothing
  FT_STATUS bit_mode_status = FT_OK;
  DWORD tx_queue = 0;
  bool bit_bang = false, body_next = false;
  Bytes status_payload = Bytes(Status_Payload_Size, 0);

  void Queue_Status(uint8_t kind) {
    Bytes p = status_payload;
    p[status::Kind] = kind;
    const Bytes wire = link_test::Wire_Packet(Status_Type_Byte, p);
    rx.insert(rx.end(), wire.begin(), wire.end());
  }
  // Everything written in bit-bang mode, in order.
  Bytes Pin_Stream() const;
};
Fake_Chip* chip = nullptr;
int fake_handle_storage;

FT_STATUS Fake_Write(FT_HANDLE, void* buffer, DWORD n, DWORD* written) {
  const int index = static_cast<int>(chip->writes.size());
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  chip->percent.push_back(FPGA_Load_Percent);
  if (index == chip->fail_write) {
    chip->writes.emplace_back();
    return FT_IO_ERROR;
  }
  size_t took = std::min<size_t>(n, chip->take_at_most);
  if (chip->take_nothing_from >= 0 && index >= chip->take_nothing_from) took = 0;
  chip->writes.emplace_back(bytes, bytes + took);
  *written = static_cast<DWORD>(took);
  const Bytes& w = chip->writes.back();
  if (chip->bit_bang || took == 0) return FT_OK;
  if (w == Preamble_Bytes) {
    chip->body_next = true;
  } else if (chip->body_next) {
    chip->body_next = false;
    if (chip->old_status_before_ack) chip->Queue_Status(1);
    if (chip->acks_left-- > 0) chip->Queue_Status(status::Kind_Ack);
  } else if (w == Start_Command && chip->start_report) {
    chip->Queue_Status(status::Kind_Started);
  }
  return FT_OK;
}
FT_STATUS Fake_Queue(FT_HANDLE, DWORD* n) {
  *n = static_cast<DWORD>(chip->rx.size());
  return FT_OK;
}
FT_STATUS Fake_Read(FT_HANDLE, void* buffer, DWORD n, DWORD* read) {
  const size_t k = std::min<size_t>(n, chip->rx.size());
  std::copy_n(chip->rx.begin(), k, static_cast<uint8_t*>(buffer));
  chip->rx.erase(chip->rx.begin(), chip->rx.begin() + static_cast<long>(k));
  *read = static_cast<DWORD>(k);
  return FT_OK;
}
FT_STATUS Fake_Bit_Mode(FT_HANDLE, UCHAR mask, UCHAR mode) {
  chip->calls.push_back("bit mode " + std::to_string(mask) + " " + std::to_string(mode));
  if (chip->bit_mode_status != FT_OK) return chip->bit_mode_status;
  chip->bit_bang = mode == FT_BITMODE_ASYNC_BITBANG;
  return FT_OK;
}
FT_STATUS Fake_Get_Status(FT_HANDLE, DWORD* rx, DWORD* tx, DWORD* event) {
  chip->calls.push_back("status");
  *rx = static_cast<DWORD>(chip->rx.size());
  *tx = chip->tx_queue;
  *event = 0;
  return FT_OK;
}
FT_STATUS Fake_Stop_In(FT_HANDLE) {
  chip->calls.push_back("stop in");
  return FT_OK;
}
FT_STATUS Fake_Restart_In(FT_HANDLE) {
  chip->calls.push_back("restart in");
  return FT_OK;
}
FT_STATUS Fake_Purge(FT_HANDLE, ULONG mask) {
  chip->calls.push_back("purge " + std::to_string(mask));
  if (mask & FT_PURGE_RX) chip->rx.clear();
  return FT_OK;
}

Bytes Fake_Chip::Pin_Stream() const {
  // Writes between the switch into bit-bang mode and the switch back: the reset bytes, the
  // image and the tail, all before the start command.
  Bytes all;
  for (const Bytes& w : writes) {
    if (w == Start_Command) break;
    all.insert(all.end(), w.begin(), w.end());
  }
  return all;
}

// The image bits the pin stream clocks in: bit 0 sampled where bit 2 rises, MSB first.
Bytes Decode_Pins(const Bytes& pins, size_t count) {
  Bytes out;
  uint8_t shift = 0, previous = 0;
  int bits = 0;
  for (uint8_t p : pins) {
    if ((p & Pin_Clock) && !(previous & Pin_Clock)) {
      shift = static_cast<uint8_t>(shift << 1 | (p & Pin_Data));
      if (++bits == 8) {
        out.push_back(shift);
        bits = 0;
        if (out.size() == count) break;
      }
    }
    previous = p;
  }
  return out;
}

// The settings packet bodies among the writes, in order.
std::vector<Bytes> Bodies(const std::vector<Bytes>& writes) {
  std::vector<Bytes> bodies;
  for (size_t i = 0; i + 1 < writes.size(); ++i)
    if (writes[i] == Preamble_Bytes) bodies.push_back(writes[i + 1]);
  return bodies;
}

// Body offset of a register in the settings packet's fixed blocks.
size_t Reg_Offset(uint16_t address) {
  if (address <= 0xFF27) return 5 + (address - 0xFF01);
  if (address == 0xFF30) return 47;
  if (address <= 0xFF66) return 51 + (address - 0xFF40);
  return 93 + (address - 0xFF70);
}

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    setenv("KORVIX_INI", "/nonexistent/korvix-test.ini", 1);
    Create_All_Forms();
    for (int e = 0; e < Ft_Entry_Count; ++e) saved_[e] = Ft_Entry_Table[e].load();
    Install(Ft_Write, reinterpret_cast<void*>(&Fake_Write));
    Install(Ft_GetQueueStatus, reinterpret_cast<void*>(&Fake_Queue));
    Install(Ft_Read, reinterpret_cast<void*>(&Fake_Read));
    Install(Ft_SetBitMode, reinterpret_cast<void*>(&Fake_Bit_Mode));
    Install(Ft_GetStatus, reinterpret_cast<void*>(&Fake_Get_Status));
    Install(Ft_StopInTask, reinterpret_cast<void*>(&Fake_Stop_In));
    Install(Ft_RestartInTask, reinterpret_cast<void*>(&Fake_Restart_In));
    Install(Ft_Purge, reinterpret_cast<void*>(&Fake_Purge));
    Usb_Handle = &fake_handle_storage;
    Wine_Driver = 0;
    Native_Driver = 1;
    FLOW_CTRL_OFF = 0;
    chip = &chip_;
    link_test::Reset_Link_State();
    Publish_Worker_Snapshot();
  }
  void TearDown() override {
    chip = nullptr;
    Usb_Handle = nullptr;
    for (int e = 0; e < Ft_Entry_Count; ++e) Ft_Entry_Table[e] = saved_[e];
    Native_Driver = 0;
    Wine_Driver = 0;
    Destroy_All_Forms();
    MFrm = nullptr;
  }
  static void Install(Ft_Entry e, void* fn) { Ft_Entry_Table[e] = fn; }

  // A status payload with the default records (their CRC in place).
  static Bytes Payload_With_Records(const Clbr_Block& zero, const Clbr_Block& sys) {
    Bytes p(Status_Payload_Size, 0);
    Clbr_Block z = zero, s = sys;
    z.Store_Crc();
    s.Store_Crc();
    std::copy(z.bytes.begin(), z.bytes.end(), p.begin() + status::Zero_Clbr);
    std::copy(s.bytes.begin(), s.bytes.end(), p.begin() + status::Sys_Clbr);
    return p;
  }

  Fake_Chip chip_;
  void* saved_[Ft_Entry_Count] = {};
};

// --- settings packets -----------------------------------------------------------------------

TEST_F(Link, SettingsPacketGoesOutInTwoWritesFromThePublishedImage) {
  for (size_t i = 0; i < Register_Image::Size; ++i)
    Device_Register_Image.bytes[i] = static_cast<uint8_t>(i);
  Publish_Worker_Snapshot();
  Device_Register_Image.Set(Reg_Acq_Mode, 0xEE);  // not published: not sent
  Reg_Sequence = 254;
  Trig_Changed = 1;

  Send_Settings();
  Send_Settings();

  ASSERT_EQ(chip_.writes.size(), 4u);
  EXPECT_EQ(chip_.writes[0], Preamble_Bytes);
  EXPECT_EQ(chip_.writes[0].size() + chip_.writes[1].size(), 163u);
  const std::vector<Bytes> bodies = Bodies(chip_.writes);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0][0], 135);
  EXPECT_EQ(bodies[0][Reg_Offset(0xFF01)], 0x01);
  EXPECT_EQ(bodies[0][Reg_Offset(0xFF23)], 255);  // incremented before it is put in
  EXPECT_EQ(bodies[1][Reg_Offset(0xFF23)], 0);
  EXPECT_EQ(bodies[0][Reg_Offset(0xFF03)], 0x03 | 0x80);  // the one-shot in the first only
  EXPECT_EQ(bodies[1][Reg_Offset(0xFF03)], 0x03);
  EXPECT_EQ(Reg_Sequence, 0);
  EXPECT_EQ(Settings_Acked, 1);
  EXPECT_EQ(Settings_Sent, 2u);
  EXPECT_EQ(Ack_Missing, 0u);
}

// The instrument is told it may hold its output on CTS exactly while the link runs with RTS/CTS
// flow control: CTS asserted, the INI not forbidding it, and the driver taking the call (a
// bridge may lack it). Never otherwise: nothing would raise its CTS again.
TEST_F(Link, FlowControlBitFollowsTheLinksFlowControl) {
  struct Case {
    bool cts, driver_takes_it;
    uint8_t flow_off;
    bool on;
  };
  const Case cases[] = {{true, true, 0, true},   {false, true, 0, false}, {true, false, 0, false},
                        {true, true, 1, false},  {false, false, 0, false}};
  static std::vector<USHORT> modes;
  static int rts;
  const auto set_flow_control = [](FT_HANDLE, USHORT mode, UCHAR, UCHAR) -> FT_STATUS {
    modes.push_back(mode);
    return FT_OK;
  };
  Install(Ft_SetRts, reinterpret_cast<void*>(+[](FT_HANDLE) -> FT_STATUS {
            ++rts;
            return FT_OK;
          }));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cts " << c.cts << " driver " << c.driver_takes_it << " flow off "
                                    << int(c.flow_off));
    Install(Ft_SetFlowControl, c.driver_takes_it ? reinterpret_cast<void*>(+set_flow_control) : nullptr);
    FLOW_CTRL_OFF = c.flow_off;
    modes.clear();
    rts = 0;
    Usb_Choose_Flow_Control(Usb_Handle, c.cts ? FT_MODEM_STATUS_CTS : 0);
    EXPECT_EQ(Usb_Flow_Control, c.on);
    EXPECT_EQ(rts, c.on ? 1 : 0);
    if (c.driver_takes_it) EXPECT_EQ(modes, std::vector<USHORT>{static_cast<USHORT>(c.on ? FT_FLOW_RTS_CTS : FT_FLOW_NONE)});
    chip_.writes.clear();
    Send_Settings();
    ASSERT_EQ(chip_.writes.size(), 2u);
    EXPECT_EQ((chip_.writes[1][Reg_Offset(0xFF21)] & 0x08) != 0, c.on);
  }
}

// CTS is looked at again once the FPGA runs, before its first settings: before, the pin floats
// at what the board's pull-up gives. Flow control follows the configured instrument both ways.
TEST_F(Link, FlowControlIsDecidedAgainOnceTheInstrumentIsConfigured) {
  static bool cts;
  static std::vector<USHORT> modes;
  Install(Ft_GetModemStatus, reinterpret_cast<void*>(+[](FT_HANDLE, ULONG* status) -> FT_STATUS {
            *status = cts ? FT_MODEM_STATUS_CTS : 0;
            return FT_OK;
          }));
  Install(Ft_SetFlowControl, reinterpret_cast<void*>(+[](FT_HANDLE, USHORT mode, UCHAR, UCHAR) -> FT_STATUS {
            modes.push_back(mode);
            return FT_OK;
          }));
  Install(Ft_SetRts, reinterpret_cast<void*>(+[](FT_HANDLE) -> FT_STATUS { return FT_OK; }));
  for (const bool at_open : {false, true}) {
    SCOPED_TRACE(at_open ? "asserted at the open, not once configured" : "asserted once configured");
    cts = at_open;
    Usb_Choose_Flow_Control(Usb_Handle, cts ? FT_MODEM_STATUS_CTS : 0);
    ASSERT_EQ(Usb_Flow_Control, at_open);
    cts = !at_open;  // the configured FPGA drives the line
    modes.clear();
    chip_.writes.clear();
    ASSERT_EQ(Load_FPGA(), FT_OK);
    // None while the start command goes out, then what the started instrument's CTS says.
    EXPECT_EQ(modes, (std::vector<USHORT>{FT_FLOW_NONE, static_cast<USHORT>(cts ? FT_FLOW_RTS_CTS : FT_FLOW_NONE)}));
    EXPECT_EQ(Usb_Flow_Control, cts);
    ASSERT_EQ(Settings_Changed, 1);
    chip_.writes.clear();
    Send_Settings();
    ASSERT_EQ(chip_.writes.size(), 2u);
    EXPECT_EQ((chip_.writes[1][Reg_Offset(0xFF21)] & 0x08) != 0, cts) << "the first settings tell it";
  }
}

TEST_F(Link, MissingAcknowledgeIsCountedAndNothingIsResent) {
  chip_.acks_left = 0;
  for (uint8_t acked : {0, 1}) {
    Settings_Acked = acked;
    chip_.writes.clear();
    const uint32_t missing = Ack_Missing, sent = Settings_Sent;
    Send_Settings();
    EXPECT_EQ(chip_.writes.size(), 2u);
    EXPECT_EQ(Ack_Missing, missing + 1);
    EXPECT_EQ(Settings_Sent, sent + 1);
    EXPECT_EQ(Settings_Acked, acked);  // keeps its value
  }
}

TEST_F(Link, FailedPreambleWriteSendsNothingAndKeepsTheRequests) {
  chip_.fail_write = 0;
  Trig_Changed = 1;
  Write_Zero_Clbr_Req = 1;
  Send_Settings();
  EXPECT_EQ(chip_.writes.size(), 1u);
  EXPECT_EQ(Reg_Sequence, 0);
  EXPECT_EQ(Trig_Changed, 1);
  EXPECT_EQ(Write_Zero_Clbr_Req, 1);
  EXPECT_EQ(Settings_Sent, 0u);
  EXPECT_EQ(Ack_Missing, 0u);
}

TEST_F(Link, CalibrationBlocksThatDoNotFitGoInTheNextPackets) {
  Zero_Clbr_Block.Set(Zero_A1_P1, uint16_t{12345});
  Publish_Worker_Snapshot();
  Write_Zero_Clbr_Req = 1;
  Write_Sys_Clbr_Req = 1;
  Send_Dac_Corr_Table_Req = 1;
  std::vector<unsigned> addresses;
  for (int packet = 0; packet < 4; ++packet) {
    Settings_Changed = 0;
    Send_Settings();
    const Bytes& body = chip_.writes.back();
    EXPECT_EQ(body[0], body.size() - 3) << "the length byte counts every byte";
    EXPECT_EQ(Settings_Changed, packet < 2) << packet;  // another packet is due
    addresses.push_back(body[1] == 5 ? unsigned(body[137] | body[138] << 8) : 0u);
    if (packet == 0) {
      Clbr_Block sent;
      sent.Copy_From(body.data() + 139);
      EXPECT_EQ(sent.Get(Zero_A1_P1), 12345);
      EXPECT_TRUE(sent.Crc_Ok());
    }
  }
  EXPECT_EQ(addresses, (std::vector<unsigned>{0xF400, 0xF600, 0xB000, 0}));
  EXPECT_EQ(Write_Zero_Clbr_Req + Write_Sys_Clbr_Req + Send_Dac_Corr_Table_Req, 0);
}

TEST_F(Link, StatusPacketsAlreadyQueuedDoNotUndoARecordWrite) {
  // The instrument still holds the default record when the program writes an edited one; a
  // status queued before the instrument stored the new record carries the old one.
  chip_.status_payload = Payload_With_Records(Default_Zero_Clbr(), Default_Sys_Clbr());
  chip_.old_status_before_ack = true;
  Zero_Clbr_Block.Set(Zero_A1_P1, uint16_t{12345});
  Publish_Worker_Snapshot();
  Write_Zero_Clbr_Req = 1;
  Send_Settings();
  Apply_Received_Clbr();
  EXPECT_EQ(Zero_Clbr_Block.Get(Zero_A1_P1), 12345);
  EXPECT_EQ(ZERO_CLBR, 0);
  // Later status packets bring the instrument's record again.
  chip_.Queue_Status(1);
  Usb_Receive_Parse();
  Apply_Received_Clbr();
  EXPECT_EQ(Zero_Clbr_Block.Get(Zero_A1_P1), 10000);
  EXPECT_EQ(ZERO_CLBR, 1);
}

// --- waveform upload ------------------------------------------------------------------------

TEST_F(Link, WaveformTableGoesOutInThirtyTwoAcknowledgedBlocks) {
  {
    std::lock_guard lock(Snapshot_Mutex);
    for (size_t i = 0; i < AWG_Table.size(); ++i) AWG_Table[i] = static_cast<int32_t>(i * 3);
  }
  Send_AWG_Table();
  const std::vector<Bytes> bodies = Bodies(chip_.writes);
  ASSERT_EQ(bodies.size(), 32u);
  for (size_t n = 0; n < bodies.size(); ++n) {
    ASSERT_EQ(bodies[n].size(), 135u);
    EXPECT_EQ(bodies[n][3] | bodies[n][4] << 8, 0xA000 + 128 * static_cast<int>(n));
    EXPECT_EQ(bodies[n][5], static_cast<uint8_t>(64 * n * 3));
  }
  EXPECT_EQ(bodies[31][3] | bodies[31][4] << 8, 0xAF80);
  EXPECT_EQ(Awg_Uploaded, 1);
  EXPECT_EQ(Usb_Error, 0);
}

TEST_F(Link, WaveformUploadStopsAtTheFirstFailure) {
  struct Case {
    int acks, fail_write;
    size_t writes;
    uint32_t missing;
  };
  const Case cases[] = {
      {3, -1, 8, 1},           // block 3 is not acknowledged
      {1 << 30, 4, 5, 0},      // the preamble of block 2 cannot be written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_write);
    chip_.writes.clear();
    chip_.acks_left = c.acks;
    chip_.fail_write = c.fail_write;
    Ack_Missing = 0;
    Awg_Uploaded = 1;
    Usb_Error = 0;
    Send_AWG_Table();
    EXPECT_EQ(chip_.writes.size(), c.writes);
    EXPECT_EQ(Ack_Missing, c.missing);
    EXPECT_EQ(Awg_Uploaded, 0);
    EXPECT_EQ(Usb_Error, 1);
  }
}

// --- FPGA configuration ---------------------------------------------------------------------

TEST_F(Link, FpgaLoadClocksInTheImageAndStartsTheInstrument) {
  Clbr_Block reported = Default_Sys_Clbr();
  reported.Set(DAC_CORR, uint8_t{255});
  chip_.status_payload = Payload_With_Records(Default_Zero_Clbr(), reported);
  Device_Connected = 1;  // from before: the instrument counts as running only after its report

  EXPECT_EQ(Load_FPGA(), FT_OK);

  ASSERT_GE(chip_.calls.size(), 5u) << "the driver calls of a load";
  EXPECT_EQ(chip_.calls.front(), "bit mode 133 1");
  const std::vector<std::string> after_image(chip_.calls.end() - 4, chip_.calls.end());
  EXPECT_EQ(after_image, (std::vector<std::string>{"bit mode 133 0", "stop in", "purge 1", "restart in"}));
  EXPECT_NE(std::find(chip_.calls.begin(), chip_.calls.end(), "status"), chip_.calls.end());

  // Reset low, reset high, the image in chunks of at most 256 bytes, the tail, the start.
  ASSERT_GE(chip_.writes.size(), 4u);
  EXPECT_EQ(chip_.writes[0], Bytes{0x00});
  EXPECT_EQ(chip_.writes[1], Bytes{0x80});
  const auto image = FPGA_Image_Bytes();
  const size_t chunks = (image.size() + 255) / 256;
  ASSERT_EQ(chip_.writes.size(), 2 + chunks + 2);
  for (size_t c = 0; c < chunks; ++c) ASSERT_LE(chip_.writes[2 + c].size(), 4096u);
  EXPECT_EQ(chip_.writes[2 + chunks - 1].size(), 50u * 16);  // the last chunk: 50 bytes
  Bytes tail;
  for (int i = 0; i < 64; ++i) tail.insert(tail.end(), {0x85, 0x81});
  EXPECT_EQ(chip_.writes[2 + chunks], tail);
  EXPECT_EQ(chip_.writes.back(), Start_Command);
  const Bytes pins = chip_.Pin_Stream();
  EXPECT_EQ(pins.size(), 2 + image.size() * 16 + 128);
  EXPECT_EQ(Decode_Pins(Bytes(pins.begin() + 2, pins.end()), image.size()),
            Bytes(image.begin(), image.end()));

  // Progress: the percentage of each chunk's offset, seen by the next write.
  for (size_t c = 0; c < chunks; ++c)
    ASSERT_EQ(chip_.percent[2 + c + 1], static_cast<int32_t>(c * 256 * 100 / image.size())) << c;
  EXPECT_EQ(chip_.percent[2 + chunks], 99);
  EXPECT_EQ(FPGA_Load_Percent, 0);

  // Started: the correction table built from the reported record, asked for, settings applied.
  EXPECT_EQ(Device_Connected, 1);
  EXPECT_EQ(Usb_Error, 0);
  EXPECT_EQ(Send_Dac_Corr_Table_Req, 1);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(Dac_Corr_Table[31], 127 + 63 + 31 + 15 + 7);
  EXPECT_EQ(Dac_Corr_Table[32], 255);
  Worker_Snapshot snap;
  Take_Worker_Snapshot(snap);
  EXPECT_EQ(snap.dac_corr_table, Dac_Corr_Table);
  EXPECT_EQ(snap.sys_clbr.Get(DAC_CORR), 255);
  EXPECT_EQ(SYS_CLBR, 1);
}

TEST_F(Link, FpgaLoadWritesTheRestWhenTheDriverTakesPart) {
  chip_.take_at_most = 1000;
  EXPECT_EQ(Load_FPGA(), FT_OK);
  const auto image = FPGA_Image_Bytes();
  const Bytes pins = chip_.Pin_Stream();
  EXPECT_EQ(pins.size(), 2 + image.size() * 16 + 128);
  EXPECT_EQ(Decode_Pins(Bytes(pins.begin() + 2, pins.end()), image.size()),
            Bytes(image.begin(), image.end()));
  EXPECT_EQ(Usb_Error, 0);
}

TEST_F(Link, FpgaLoadFailures) {
  struct Case {
    const char* name;
    void (*setup)(Fake_Chip&);
    FT_STATUS result;
    bool start_sent;
  };
  const Case cases[] = {
      {"bit mode refused", [](Fake_Chip& c) { c.bit_mode_status = FT_DEVICE_NOT_OPENED; },
       FT_DEVICE_NOT_OPENED, false},
      {"write error in the image", [](Fake_Chip& c) { c.fail_write = 100; }, FT_IO_ERROR, false},
      {"driver takes nothing", [](Fake_Chip& c) { c.take_nothing_from = 100; }, FT_IO_ERROR, false},
      {"transmit queue never empties", [](Fake_Chip& c) { c.tx_queue = 64; }, FT_IO_ERROR, false},
      {"no start report", [](Fake_Chip& c) { c.start_report = false; }, FT_OK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chip_ = Fake_Chip{};
    c.setup(chip_);
    Usb_Error = 0;
    Device_Connected = 1;
    EXPECT_EQ(Load_FPGA(), c.result);
    EXPECT_EQ(Usb_Error, 1);
    EXPECT_EQ(Device_Connected, 0);
    EXPECT_EQ(FPGA_Load_Percent, 0);
    const bool started = std::find(chip_.writes.begin(), chip_.writes.end(), Start_Command) != chip_.writes.end();
    EXPECT_EQ(started, c.start_sent);
    if (c.result == FT_IO_ERROR && chip_.fail_write >= 0) {
      EXPECT_EQ(chip_.writes.size(), size_t(chip_.fail_write) + 1) << "nothing written after the error";
    }
  }
}

TEST_F(Link, FpgaLoadSendsTheImageFileByteForByte) {
  Fpga_Places places;
  const Bytes image = Fpga_Places::Image(7, FPGA_Image_Length);
  Fpga_Places::Write(places.User_Path(), image);
  chip_.take_at_most = 3000;  // the driver takes part of a write now and then
  EXPECT_EQ(Load_FPGA(), FT_OK);
  const Bytes pins = chip_.Pin_Stream();
  EXPECT_EQ(pins.size(), 2 + image.size() * 16 + 128);
  EXPECT_EQ(Decode_Pins(Bytes(pins.begin() + 2, pins.end()), image.size()), image);
  EXPECT_EQ(Device_Connected, 1);
  EXPECT_EQ(Usb_Error, 0);
}

TEST_F(Link, ARefusedImageFileSendsNothingAndFailsTheConfiguration) {
  Fpga_Places places;
  for (const size_t length : {size_t{0}, size_t{1000}, size_t{FPGA_Image_Length} + 1}) {
    SCOPED_TRACE(length);
    chip_ = Fake_Chip{};
    Usb_Error = 0;
    Device_Connected = 1;
    Fpga_Places::Write(places.User_Path(), Fpga_Places::Image(8, length));
    EXPECT_EQ(Load_FPGA(), FT_OTHER_ERROR);
    EXPECT_TRUE(chip_.writes.empty()) << "neither the file nor the placeholder goes out";
    EXPECT_TRUE(chip_.calls.empty()) << "the chip is not even put into bit-bang mode";
    EXPECT_EQ(Usb_Error, 1);
    EXPECT_EQ(Device_Connected, 0);
    EXPECT_EQ(FPGA_Load_Percent, 0);
    EXPECT_TRUE(FPGA_Failure_Note().starts_with("\r\n" + places.User_Path() + "\r\nWrong FPGA image length: " +
                                                std::to_string(length) + " bytes"))
        << FPGA_Failure_Note();
  }
}

TEST_F(Link, OnlyAPlaceholderThatDidNotStartTheInstrumentSaysWhereTheImageBelongs) {
  Fpga_Places places;
  struct Case {
    const char* name;
    bool file;
    void (*setup)(Fake_Chip&);
    bool note;
  };
  const Case cases[] = {
      {"placeholder, no start report", false, [](Fake_Chip& c) { c.start_report = false; }, true},
      {"placeholder, started", false, [](Fake_Chip&) {}, false},
      {"placeholder, a write error", false, [](Fake_Chip& c) { c.fail_write = 100; }, false},
      {"image file, no start report", true, [](Fake_Chip& c) { c.start_report = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chip_ = Fake_Chip{};
    c.setup(chip_);
    std::filesystem::remove(places.User_Path());
    if (c.file) Fpga_Places::Write(places.User_Path(), Fpga_Places::Image(9, FPGA_Image_Length));
    Load_FPGA();
    EXPECT_EQ(FPGA_Failure_Note().find(places.User_Path()) != std::string::npos, c.note) << FPGA_Failure_Note();
  }
}

TEST_F(Link, BridgeWaitsInsteadOfAskingForTheTransmitQueue) {
  Wine_Driver = 1;
  Native_Driver = 0;
  EXPECT_EQ(Load_FPGA(), FT_OK);
  EXPECT_EQ(std::find(chip_.calls.begin(), chip_.calls.end(), "status"), chip_.calls.end());
  EXPECT_EQ(Device_Connected, 1);
}

// --- receiving ------------------------------------------------------------------------------

TEST_F(Link, StatusPacketFillsTheDeviceInformation) {
  struct Case {
    uint8_t kind;
    uint8_t connected, ack, spinner;
  };
  const Case cases[] = {{2, 1, 0, 1}, {3, 0, 1, 0}, {1, 0, 0, 1}};
  Bytes& p = chip_.status_payload;
  p[status::Firm_Ver] = 16;
  p[status::Fpga_Ver] = 17;
  p[status::Flash_Failure] = 4;
  Put_U16(&p[status::Device_Type], 49);
  Put_U16(&p[status::Flash_Hash], 0xBEEF);
  for (int i = 0; i < 8; ++i) p[status::Fpga_Dna + i] = static_cast<uint8_t>(0x10 + i);
  p[status::Status_Bits] = 0x80;
  Put_U16(&p[status::Vcc_Raw], 32768);
  Put_U16(&p[status::On_Cnt], 77);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Device_Connected = Ack_Seen = Spinner_Status_Tick = Overlay_Req = 0;
    Watchdog_Seconds = 5;
    chip_.Queue_Status(c.kind);
    Usb_Receive_Parse();
    EXPECT_EQ(Device_Connected, c.connected);
    EXPECT_EQ(Ack_Seen, c.ack);
    EXPECT_EQ(Spinner_Status_Tick, c.spinner);
    EXPECT_EQ(Watchdog_Seconds, 0);
    EXPECT_EQ(Overlay_Req, 1);
  }
  EXPECT_EQ(Status_Count, 3u);
  EXPECT_EQ(FIRM_VER, 316u);
  EXPECT_EQ(FPGA_VER, 317u);
  EXPECT_EQ(Flash_Failure, 1);
  EXPECT_EQ(FPGA_DT, 49);
  EXPECT_EQ(FLASH_HASH, 0xBEEF);
  EXPECT_EQ(FPGA_DNA, 0x1716151413121110ull);
  EXPECT_EQ(PIN, 1);
  EXPECT_EQ(Vcc_Raw, 32768u);
  EXPECT_EQ(Vcc, 3300);
  EXPECT_EQ(ON_CNT, 77);
}

TEST_F(Link, CalibrationRecordsComeBackUnlessHeldOrAboutToBeWritten) {
  Clbr_Block zero = Default_Zero_Clbr(), sys = Default_Sys_Clbr();
  zero.Set(Zero_A1_P1, uint16_t{11111});
  sys.Set(DAC_CORR, uint8_t{99});
  struct Case {
    std::atomic<uint8_t>* hold;
    bool copied;
  };
  const Case cases[] = {{nullptr, true}, {&Clbr_Rx_Hold, false}, {&Write_Zero_Clbr_Req, false},
                        {&Write_Sys_Clbr_Req, false}};
  for (const Case& c : cases) {
    Set_Default_Clbr();
    ZERO_CLBR = SYS_CLBR = 0;
    if (c.hold) *c.hold = 1;
    chip_.status_payload = Payload_With_Records(zero, sys);
    chip_.Queue_Status(1);
    Usb_Receive_Parse();
    Apply_Received_Clbr();
    EXPECT_EQ(Zero_Clbr_Block.Get(Zero_A1_P1), c.copied ? 11111 : 10000);
    EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(DAC_CORR), c.copied ? 99 : 64);
    EXPECT_EQ(ZERO_CLBR, c.copied);
    EXPECT_EQ(SYS_CLBR, c.copied);
    if (c.hold) *c.hold = 0;
  }
  // The worker's snapshot follows the records the GUI took over.
  Worker_Snapshot snap;
  Take_Worker_Snapshot(snap);
  EXPECT_EQ(snap.zero_clbr.Get(Zero_A1_P1), 11111);

  // A record whose own CRC fails is ignored; the other one is taken.
  Set_Default_Clbr();
  ZERO_CLBR = SYS_CLBR = 0;
  chip_.status_payload = Payload_With_Records(zero, sys);
  chip_.status_payload[status::Zero_Clbr + 5] ^= 1;
  chip_.Queue_Status(1);
  Usb_Receive_Parse();
  Apply_Received_Clbr();
  EXPECT_EQ(Zero_Clbr_Block.Get(Zero_A1_P1), 10000);
  EXPECT_EQ(ZERO_CLBR, 0);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(DAC_CORR), 99);
  EXPECT_EQ(SYS_CLBR, 1);
}

TEST_F(Link, FrequencyMeterAndRunPanelOnlyAfterAnAcknowledge) {
  Color_Grid_Frame = 0x204060;
  Publish_Worker_Snapshot();
  Bytes& p = chip_.status_payload;
  p[status::Fm_Flags] = 0x12;
  Put_U32(&p[status::Fm_Count], 1000);
  Put_U32(&p[status::Fm_Ticks], 2000000);
  struct Case {
    uint8_t acked, run, bits;
    bool meter;
    int32_t colour;
  };
  const int32_t start = 0x123456;
  const Case cases[] = {
      {0, 1, 0x00, false, start},
      {1, 0, 0x00, false, 0x204060},
      {1, 1, 0x00, true, 0x204060},
      {1, 1, 0x01, true, 0xF0F0F0},
      {1, 1, 0x03, true, 0xF0F0F0},
      {1, 1, 0x02, true, Blend_Color(0x204060, 0xFFFFFF, 2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.acked) << int(c.run) << int(c.bits));
    Settings_Acked = c.acked;
    Acq_Run = c.run;
    Acq_Frame_Info.Set_Freq_Meter_Ticks(0);
    MFrm->Panel_AWG_Run.Set_Color(start);
    p[status::Status_Bits] = c.bits;
    chip_.Queue_Status(1);
    Usb_Receive_Parse();
    EXPECT_EQ(Acq_Frame_Info.Freq_Meter_Ticks(), c.meter ? 2000000u : 0u);
    if (c.meter) {
      EXPECT_EQ(Acq_Frame_Info.Freq_Meter_Flags(), 0x12u);
      EXPECT_EQ(Acq_Frame_Info.Freq_Meter_Count(), 1000u);
    }
    EXPECT_EQ(MFrm->Panel_AWG_Run.Color(), c.colour);
  }

  // The GUI's readers keep the last reading until a new link begins: an FPGA load forgets it.
  EXPECT_EQ(Last_Freq_Meter_Reading().ticks, 2000000u);
  Acq_Run = 0;
  ASSERT_EQ(Load_FPGA(), FT_OK);
  const Freq_Meter_Reading after = Last_Freq_Meter_Reading();
  EXPECT_EQ(after.flags, 0x30u) << "no reading";
  EXPECT_EQ(after.count, 0u);
  EXPECT_EQ(after.ticks, 0u);
}

// A data frame with no channel data (mask 0x40: the trailer follows the mask byte).
Bytes Empty_Frame(uint8_t sequence) {
  Bytes trailer(Trailer_Size, 0);
  trailer[trailer::Sequence] = sequence;
  return link_test::Wire_Packet(0x40, trailer);
}

TEST_F(Link, FramesOfTheCurrentSequenceAreShownWhileRunning) {
  Reg_Sequence = 5;
  struct Case {
    uint8_t run;
    std::vector<uint8_t> sequences;
    uint32_t accepted;
  };
  const Case cases[] = {{1, {5, 4, 5}, 2}, {1, {4}, 0}, {0, {5}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "run " << int(c.run) << " frames " << c.sequences.size());
    Acq_Run = c.run;
    Frames_Good = Frames_Skipped = Lost_Bytes = Crc_Errors = 0;
    Redraw_Req = Fade_Restart = Drawn_Frame_Tick = Spinner_Frame_Tick = Zero_Clbr_Frame_Tick = 0;
    Paint_Frame_Tick = 0;
    File_View = 1;
    for (uint8_t s : c.sequences) {
      const Bytes f = Empty_Frame(s);
      chip_.rx.insert(chip_.rx.end(), f.begin(), f.end());
    }
    Usb_Receive_Parse();
    EXPECT_EQ(Frames_Good, c.accepted);
    EXPECT_EQ(Frames_Skipped, c.accepted > 0 ? c.accepted - 1 : 0);  // only the last is shown
    EXPECT_EQ(Lost_Bytes, 0u);  // frames dropped for their sequence or a stop are not lost
    EXPECT_EQ(Crc_Errors, 0u);
    const uint8_t shown = c.accepted > 0;
    for (auto* tick : {&Redraw_Req, &Fade_Restart, &Drawn_Frame_Tick, &Spinner_Frame_Tick,
                       &Zero_Clbr_Frame_Tick, &Paint_Frame_Tick})
      EXPECT_EQ(*tick, shown);
    EXPECT_EQ(File_View, shown ? 0 : 1);
  }
}

TEST_F(Link, CompleteSingleShotReleasesSingleAndStopsTheInstrument) {
  MFrm->SpeedButton_Sngl.Set_Down(true);
  Acq_Run = Acq_Single = 1;
  Device_Register_Image.Set(Reg_Run_Control, 0x05);
  Publish_Worker_Snapshot();
  Reg_Sequence = 9;
  const Bytes f = Empty_Frame(9);
  chip_.rx.assign(f.begin(), f.end());
  Usb_Receive_Parse();
  EXPECT_FALSE(MFrm->SpeedButton_Sngl.Down());
  EXPECT_EQ(Acq_Single, 0);
  EXPECT_EQ(Acq_Run, 0);
  EXPECT_EQ(Device_Register_Image.Get(Reg_Run_Control), 0x04u);
  EXPECT_EQ(Settings_Changed, 1);
  // The stop goes out with the next packet.
  Send_Settings();
  EXPECT_EQ(chip_.writes.back()[Reg_Offset(0xFF21)] & 0x01, 0);
}

// Displayed and skipped frames of a second as the extra info shows them ("WPS/Skipped").
std::string Shown_Frame_Rates() {
  Recording_Canvas canvas;
  Draw_Extra_Info(*MFrm, canvas);
  for (const Canvas_Call& c : canvas.Of_Kind(Canvas_Call_Kind::TextOut))
    if (c.text.rfind("WPS/Skipped", 0) == 0) return c.text;
  return "";
}

// The supervisor's second may end between a frame's arrival and its redraw: the frame is then
// shown in the next second, and no second shows more frames drawn than it settled.
TEST_F(Link, FramesDrawnAfterTheSecondEndsAreNoNegativeSkips) {
  MFrm->Menu_Extra_Info.Set_Checked(true);
  Reg_Sequence = 5;
  Acq_Run = 1;
  const auto arrive = [this](int frames) {
    for (int i = 0; i < frames; ++i) {
      const Bytes f = Empty_Frame(5);
      chip_.rx.insert(chip_.rx.end(), f.begin(), f.end());
    }
    Usb_Receive_Parse();
  };
  arrive(1);
  Latch_Link_Statistics();  // the second ends before the frame is drawn
  Sync_Gui_Update();
  arrive(1);
  Sync_Gui_Update();
  Latch_Link_Statistics();
  EXPECT_EQ(Shown_Frame_Rates(), "WPS/Skipped  = 2/0");

  // Two frames of one read that the third replaces, and a shown frame replaced before its
  // redraw by the next read's.
  arrive(3);
  arrive(1);
  Sync_Gui_Update();
  Latch_Link_Statistics();
  EXPECT_EQ(Shown_Frame_Rates(), "WPS/Skipped  = 1/3");
  EXPECT_EQ(Stat_Received_Wps, 4);
}

// The errors the chip's UART reported with the bytes of a read are counted by kind, once per read
// that brought bytes (overruns as many as the driver counted), and latched into the per-second statistics like the other counters.
TEST_F(Link, LineErrorsTheDriverReportsAreCountedByKind) {
  static ULONG line_status;
  static int asked;
  Install(Ft_GetModemStatus, reinterpret_cast<void*>(+[](FT_HANDLE, ULONG* status) -> FT_STATUS {
            ++asked;
            *status = FT_MODEM_STATUS_CTS | line_status;
            line_status = 0;  // reported once
            return FT_OK;
          }));
  struct Case {
    ULONG line;
    uint32_t overrun, framing, breaks;
  };
  // The bridge counts the overruns that began in the high 16 bits; a driver that does not shows
  // the bit alone.
  const Case cases[] = {{0x0000, 0, 0, 0}, {0x0200, 1, 0, 0}, {0x0800, 0, 1, 0}, {0x0400, 0, 1, 0},
                        {0x1000, 0, 0, 1}, {0x1A00, 1, 1, 1}, {0x30200, 3, 0, 0}, {0x20A00, 2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.line);
    asked = 0;
    line_status = c.line;
    Usb_Receive_Parse();  // nothing queued: nothing asked
    EXPECT_EQ(asked, 0);
    chip_.rx.assign(10, 0x33);
    Usb_Receive_Parse();
    chip_.rx.assign(10, 0x33);
    Usb_Receive_Parse();  // the bits were reported once
    EXPECT_EQ(asked, 2);
    Latch_Link_Statistics();
    EXPECT_EQ(Stat_Overrun_Errors, static_cast<int32_t>(c.overrun));
    EXPECT_EQ(Stat_Framing_Errors, static_cast<int32_t>(c.framing));
    EXPECT_EQ(Stat_Line_Breaks, static_cast<int32_t>(c.breaks));
    EXPECT_EQ(Overrun_Errors + Framing_Errors + Line_Breaks, 0u);
  }
}

TEST_F(Link, ReadsAreCountedAndTakeAtMost65536Bytes) {
  chip_.rx.assign(70000, 0x33);
  Usb_Receive_Parse();
  EXPECT_EQ(Bytes_Read, 65536u);
  EXPECT_EQ(Max_Queue, 70000u);
  Usb_Receive_Parse();
  EXPECT_EQ(Bytes_Read, 70000u);
  EXPECT_EQ(Max_Queue, 70000u);
  EXPECT_EQ(Lost_Bytes, 70000u);

  Frames_Drawn = 3;
  Latch_Link_Statistics();
  EXPECT_EQ(Stat_Driver_Bps, 70000);
  EXPECT_EQ(Stat_Driver_Buf_Max, 70000);
  EXPECT_EQ(Stat_Leakage_Bps, 70000);
  EXPECT_EQ(Stat_Displayed_Wps, 3);
  EXPECT_EQ(Bytes_Read + Max_Queue + Lost_Bytes + Frames_Drawn, 0u);

  // A failed queue query reads nothing.
  chip_.rx.assign(10, 0x33);
  Usb_Handle = nullptr;
  Usb_Receive_Parse();
  EXPECT_EQ(Bytes_Read, 0u);
  EXPECT_EQ(chip_.rx.size(), 10u);
}

}  // namespace
