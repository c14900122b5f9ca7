#include "acquisition/sc_protocol.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/crc16.h"
#include "acquisition/fpga_image.h"
#include "acquisition/fpga_source.h"
#include "acquisition/frame_record.h"
#include "acquisition/frame_wait.h"
#include "acquisition/link_format.h"
#include "acquisition/process_frame.h"
#include "acquisition/register_image.h"
#include "acquisition/rx_parser.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "platform/driver_lock.h"
#include "platform/latency_stamps.h"
#include "platform/int_convert.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

std::atomic<uint8_t> Ack_Seen, Usb_Error, Awg_Uploaded;
std::atomic<int32_t> FPGA_Load_Percent, Watchdog_Seconds;
std::atomic<uint8_t> Spinner_Status_Tick, Spinner_Frame_Tick, Zero_Clbr_Frame_Tick, Paint_Frame_Tick;
std::array<int32_t, AWG_Table_Size> AWG_Table{};

std::atomic<uint32_t> Bytes_Read, Max_Queue, Status_Count, Frames_Good, Frames_Skipped, Crc_Errors, Lost_Bytes,
    Missing_Bytes, Packets_Lost;
std::atomic<uint32_t> Overrun_Errors, Framing_Errors, Line_Breaks;
std::atomic<uint32_t> Settings_Sent, Ack_Missing;
std::atomic<uint32_t> Settings_Requests_Taken, Settings_Requests_Ended, Settings_Requests_Acked;
std::atomic<int32_t> Stat_Displayed_Wps, Stat_Skipped_Wps, Stat_Received_Wps, Stat_Extra_Pps, Stat_Crc_Errors,
    Stat_Leakage_Bps, Stat_Driver_Bps, Stat_Driver_Buf_Max, Stat_Overrun_Errors, Stat_Framing_Errors,
    Stat_Line_Breaks, Stat_Missing_Bps, Stat_Packets_Lost;

namespace {

constexpr DWORD Max_Read = 65536;         // bytes taken from the driver in one read
constexpr size_t Parse_Slice = 4096;      // a stop is noticed between slices of a read
constexpr int Ack_Attempts = 100;         // parses (and 5 ms pauses) waiting for an acknowledge
constexpr int Start_Attempts = 200;       // the same, waiting for the start report
constexpr int Poll_Ms = 5;
constexpr size_t FPGA_Chunk = 256;        // image bytes per write, so the progress can follow
constexpr int Max_Idle_Writes = 20;       // writes in a row that take nothing fail the load
constexpr int Max_Drain_Polls = 2000;     // 1 ms polls for the transmit queue to empty
constexpr int Reset_Low_Ms = 25, Reset_High_Ms = 50, Bridge_Drain_Ms = 500;
constexpr int32_t White = 0xFFFFFF;
// The line-status errors in the second byte of the driver's modem status.
constexpr ULONG Line_Overrun = 0x0200, Line_Parity = 0x0400, Line_Framing = 0x0800, Line_Break = 0x1000;

// --- the worker's own state ---------------------------------------------------------------

// The receiver keeps its state across reads, loads and re-opens; only Reset_Receiver renews it.
std::unique_ptr<Rx_Parser>& Parser_Slot() {
  static auto parser = std::make_unique<Rx_Parser>();
  return parser;
}
Rx_Parser& Parser() { return *Parser_Slot(); }
uint8_t Read_Buffer[Max_Read];
Worker_Snapshot Snapshot;  // the worker's copy of what the GUI published
// Samples per channel of the settings the instrument was last sent: the size of its frames.
size_t Sent_Record_Length = 0;
// A packet carrying a calibration record waits for its acknowledge: status packets queued before
// the instrument stored the record still carry the old one.
bool Records_In_Flight = false;

std::mutex Freq_Meter_Mutex;
Freq_Meter_Reading Freq_Meter_Latest;

// Records that status packets brought, waiting for the GUI thread (under Snapshot_Mutex).
struct Received_Records {
  bool zero = false, sys = false;
  Clbr_Block zero_block, sys_block;
};
Received_Records Received;

bool Records_Held() { return Clbr_Rx_Hold || Write_Zero_Clbr_Req || Write_Sys_Clbr_Req; }

void Forget_Received_Records() {
  std::lock_guard lock(Snapshot_Mutex);
  Received.zero = Received.sys = false;
}

// --- status packets -----------------------------------------------------------------------

void Keep_Received_Records(const uint8_t* payload) {
  const uint8_t* zero = payload + status::Zero_Clbr;
  const uint8_t* sys = payload + status::Sys_Clbr;
  const bool zero_ok = Crc16_Block(zero, Clbr_Block::Size) == 0;
  const bool sys_ok = Crc16_Block(sys, Clbr_Block::Size) == 0;
  if (!zero_ok && !sys_ok) return;
  std::lock_guard lock(Snapshot_Mutex);
  if (zero_ok) {
    Received.zero = true;
    Received.zero_block.Copy_From(zero);
  }
  if (sys_ok) {
    Received.sys = true;
    Received.sys_block.Copy_From(sys);
  }
}

// The generator program's state (status bits 0 and 1) as the run panel's colour.
void Colour_AWG_Run_Panel(uint8_t bits) {
  Take_Worker_Snapshot(Snapshot);
  const int32_t frame = Snapshot.grid_frame_color;
  int32_t colour = frame;
  if (bits & 0x01)
    colour = ctl::Button_Face_Color;
  else if (bits & 0x02)
    colour = Blend_Color(frame, White, 2.0);
  if (MFrm) MFrm->Panel_AWG_Run.Set_Color(colour);
}

void Handle_Status(const uint8_t* p) {
  const uint8_t kind = p[status::Kind];
  if (kind == status::Kind_Started) Device_Connected = 1;
  Watchdog_Seconds = 0;
  if (kind == status::Kind_Ack)
    Ack_Seen = 1;
  else
    Spinner_Status_Tick = 1;

  FIRM_VER = p[status::Firm_Ver] + 300u;
  FPGA_VER = p[status::Fpga_Ver] + 300u;
  FPGA_DT = Get_U16(p + status::Device_Type);
  uint64_t dna = 0;
  for (int i = 7; i >= 0; --i) dna = dna << 8 | p[status::Fpga_Dna + i];
  FPGA_DNA = dna;
  Flash_Failure = p[status::Flash_Failure] != 0;
  FLASH_HASH = Get_U16(p + status::Flash_Hash);

  if (!Records_Held() && !Records_In_Flight) Keep_Received_Records(p);

  const uint16_t vcc_raw = Get_U16(p + status::Vcc_Raw);
  Vcc_Raw = vcc_raw;
  Vcc = static_cast<int32_t>(Round_To_Int(vcc_raw * (1.0 / 65536) * 6600.0));
  ON_CNT = Get_U16(p + status::On_Cnt);
  const uint8_t bits = p[status::Status_Bits];
  PIN = (bits >> 7) & 1;

  if (Settings_Acked) {
    if (Acq_Run) {
      Acq_Frame_Info.Set_Freq_Meter_Flags(p[status::Fm_Flags]);
      Acq_Frame_Info.Set_Freq_Meter_Count(Get_U32(p + status::Fm_Count));
      Acq_Frame_Info.Set_Freq_Meter_Ticks(Get_U32(p + status::Fm_Ticks));
      std::lock_guard lock(Freq_Meter_Mutex);
      Freq_Meter_Latest = {p[status::Fm_Flags], Get_U32(p + status::Fm_Count), Get_U32(p + status::Fm_Ticks)};
    }
    Colour_AWG_Run_Panel(bits);
  }
  Overlay_Req = 1;
}

class Link_Sink final : public Rx_Sink {
 public:
  void On_Status(const uint8_t* payload) override { Handle_Status(payload); }
  // Only frames taken with the settings last sent, and only while acquisition runs.
  bool Accept_Frame(const uint8_t* t) override {
    const bool taken = t[trailer::Sequence] == Reg_Sequence.load() && Acq_Run;
    latency::Frame_Received(t, taken);
    return taken;
  }
  bool Frame_Consistent(const uint8_t* t, size_t analog_len, size_t digital_len) override {
    return Frame_Is_Consistent(t, analog_len, digital_len);
  }
};

// --- after a read that accepted a frame ---------------------------------------------------

// GUI thread: the single shot is complete, the instrument is told to stop.
void End_Single_Shot() {
  if (!Acq_Single) return;  // the user changed the mode meanwhile
  if (MFrm) MFrm->SpeedButton_Sngl.Set_Down(false);
  Acq_Single = 0;
  Acq_Run = 0;
  Device_Register_Image.Set_Bit(Reg_Run_Control, 0, false);
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
}

void Show_Accepted_Frame() {
  const Rx_Frame f = Parser().Accepted();
  Process_Frame(f.analog, f.analog_len, f.digital, f.digital_len, f.trailer);
  latency::Frame_Processed();
  Note_Frame_Received();
  Spinner_Frame_Tick = 1;
  Zero_Clbr_Frame_Tick = 1;
  if (Drawn_Frame_Tick.exchange(1)) ++Frames_Skipped;  // the frame before was never drawn
  Paint_Frame_Tick = 1;
  File_View = 0;
  if (Acq_Single && Acq_Frame_Info.Analog_Count() == Acq_Frame_Info.Acq_Frame_Points())
    Scope_Thread.Synchronize(End_Single_Shot);
  Redraw_Req = 1;
  Fade_Restart = 1;
}

// The modem status, counting the errors the chip's UART reported since the last look (the
// driver keeps them from the status bytes of its packets): bytes lost to a full receive buffer,
// characters received damaged, a break on the line. Each error that began is counted once; a
// driver that counts the overruns that began gives the count in the high 16 bits, one that does
// not shows the bit alone (one). 0 when the driver cannot tell.
ULONG Take_Modem_Status(FT_HANDLE h) {
  ULONG status = 0;
  if (Usb_FT_GetModemStatus(h, &status) != FT_OK) return 0;
  const uint32_t overruns = status >> 16;
  Overrun_Errors += overruns ? overruns : (status & Line_Overrun ? 1 : 0);
  if (status & (Line_Framing | Line_Parity)) ++Framing_Errors;
  if (status & Line_Break) ++Line_Breaks;
  return status & 0xFF;
}

void Raise_Max_Queue(uint32_t queued) {
  uint32_t seen = Max_Queue.load();
  while (queued > seen && !Max_Queue.compare_exchange_weak(seen, queued)) {
  }
}

// --- writing --------------------------------------------------------------------------------

// One write that must take every byte.
bool Write_Exact(const uint8_t* data, size_t n) {
  DWORD written = 0;
  return Usb_FT_Write(Usb_Handle, data, static_cast<DWORD>(n), &written) == FT_OK && written == n;
}

// Writes every byte, again with the rest while the driver takes only part. A driver error gives
// its status; a driver that keeps taking nothing gives FT_IO_ERROR after a few tries.
FT_STATUS Write_All(const uint8_t* data, size_t n) {
  int idle = 0;
  while (n > 0) {
    DWORD written = 0;
    const FT_STATUS s = Usb_FT_Write(Usb_Handle, data, static_cast<DWORD>(n), &written);
    if (s != FT_OK) return s;
    const size_t took = std::min<size_t>(written, n);
    if (took == 0) {
      if (++idle >= Max_Idle_Writes) return FT_IO_ERROR;
      Scope_Thread.Sleep(1);
      continue;
    }
    idle = 0;
    data += took;
    n -= took;
  }
  return FT_OK;
}

// Sleeps `ms` in all, parked meanwhile while the GUI pauses the worker. False when stopping.
bool Worker_Sleep(int ms) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) return true;
    if (!Scope_Thread.Sleep(static_cast<int>(left)) && !Scope_Thread.Check_Point()) return false;
  }
}

enum class Ack { Seen, Missing, Stopped };

// Parses what comes until an acknowledge is seen: at most 100 parses, 5 ms apart.
Ack Wait_For_Ack() {
  Ack_Seen = 0;
  for (int i = 0; i < Ack_Attempts; ++i) {
    if (!Scope_Thread.Check_Point()) return Ack::Stopped;
    Usb_Receive_Parse();
    if (Ack_Seen) return Ack::Seen;
    Scope_Thread.Sleep(Poll_Ms);
  }
  return Ack::Missing;
}

// Lowers a one-shot or a request and tells whether it was raised.
bool Take(std::atomic<uint8_t>& flag) { return flag.exchange(0) != 0; }

// --- FPGA configuration -------------------------------------------------------------------

FT_STATUS Fail_Load(FT_STATUS s) {
  FPGA_Load_Percent = 0;
  Usb_Error = 1;
  return s;
}

FT_STATUS Stop_Load() {
  FPGA_Load_Percent = 0;
  return FT_OK;
}

// GUI thread, once the configured instrument runs: the records it reported, its correction
// table, and a full settings packet.
void Apply_Started_Instrument() {
  Apply_Received_Clbr();
  Build_Dac_Corr_Table();
  Send_Dac_Corr_Table_Req = 1;
  if (MFrm) Apply_Settings(*MFrm);
  Publish_Worker_Snapshot();
}

// Waits for the transmit queue to empty (native driver; the bridge cannot tell, so it waits).
// False when stopping; a queue that never empties fails with FT_IO_ERROR in *status.
bool Drain_Transmit_Queue(FT_STATUS* status) {
  if (Wine_Driver) return Worker_Sleep(Bridge_Drain_Ms);
  for (int polls = 0;; ++polls) {
    DWORD rx = 0, tx = 0, event = 0;
    if (Usb_FT_GetStatus(Usb_Handle, &rx, &tx, &event) != FT_OK || tx == 0) return true;
    if (polls >= Max_Drain_Polls) {
      *status = FT_IO_ERROR;
      return true;
    }
    if (!Worker_Sleep(1)) return false;
  }
}

}  // namespace

// --- receiving ------------------------------------------------------------------------------

void Usb_Receive_Parse() {
  const FT_HANDLE h = Usb_Handle;
  DWORD queued = 0;
  if (Usb_FT_GetQueueStatus(h, &queued) != FT_OK) return;
  Raise_Max_Queue(queued);
  if (queued == 0) return;
  Take_Modem_Status(h);
  const DWORD want = std::min(queued, Max_Read);
  DWORD got = 0;
  Usb_FT_Read(h, Read_Buffer, want, &got);
  got = std::min(got, want);
  Bytes_Read += got;

  Link_Sink sink;
  Rx_Counts counts;
  bool stopped = false;
  for (size_t at = 0; at < got; at += Parse_Slice) {
    if (Scope_Thread.Terminated()) {
      stopped = true;
      break;
    }
    Parser().Feed(Read_Buffer + at, std::min<size_t>(Parse_Slice, got - at), Sent_Record_Length,
                  sink, counts);
  }
  Status_Count += counts.status_good;
  Frames_Good += counts.frames_good;
  Crc_Errors += counts.crc_errors;
  Lost_Bytes += counts.lost_bytes;
  Missing_Bytes += counts.missing_bytes;
  Packets_Lost += counts.packets_lost;
  // Only the read's last frame is shown; the ones before it are skipped.
  const bool show = !stopped && counts.frames_good > 0;
  Frames_Skipped += counts.frames_good - (show ? 1 : 0);
  if (show) Show_Accepted_Frame();
}

Freq_Meter_Reading Last_Freq_Meter_Reading() {
  std::lock_guard lock(Freq_Meter_Mutex);
  return Freq_Meter_Latest;
}

void Forget_Freq_Meter_Reading() {
  std::lock_guard lock(Freq_Meter_Mutex);
  Freq_Meter_Latest = {};
}

void Reset_Receiver() {
  Parser_Slot() = std::make_unique<Rx_Parser>();
  Forget_Received_Records();
}

void Apply_Received_Clbr() {
  Received_Records r;
  {
    std::lock_guard lock(Snapshot_Mutex);
    r = Received;
    Received.zero = Received.sys = false;
  }
  if ((!r.zero && !r.sys) || Records_Held()) return;
  bool changed = false;
  if (r.zero) {
    changed |= r.zero_block.bytes != Zero_Clbr_Block.bytes;
    Zero_Clbr_Block = r.zero_block;
    ZERO_CLBR = 1;
  }
  if (r.sys) {
    changed |= r.sys_block.bytes != LAST_VALID_SYS_CLBR.bytes;
    LAST_VALID_SYS_CLBR = r.sys_block;
    SYS_CLBR = 1;
  }
  if (changed) Publish_Worker_Snapshot();
}

// --- sending --------------------------------------------------------------------------------

void Take_Settings_Request() {
  ++Settings_Requests_Taken;
  Settings_Changed = 0;
}

void Send_Settings() {
  // Every request taken so far is in the snapshot this packet carries.
  const uint32_t request = Settings_Requests_Taken.load();
  const auto preamble = Packet_Preamble();
  if (!Write_Exact(preamble.data(), preamble.size())) return;

  Settings_Packet_Options o;
  o.flow_control = Usb_Flow_Control && !FLOW_CTRL_OFF;
  o.trig_changed = Take(Trig_Changed);
  o.fm_reset = Take(FM_Reset_Req);
  o.gen_reset_phase = Take(Gen_Rst_Ph_Req);
  o.awg_run = Take(AWG_Run_Req);
  o.zero_clbr = Take(Write_Zero_Clbr_Req);
  o.sys_clbr = Take(Write_Sys_Clbr_Req);
  o.dac_corr_table = Take(Send_Dac_Corr_Table_Req);
  o.sequence = ++Reg_Sequence;
  Take_Worker_Snapshot(Snapshot);
  const Settings_Packet p = Build_Settings_Packet(Snapshot.regs, Snapshot.zero_clbr,
                                                  Snapshot.sys_clbr, Snapshot.dac_corr_table, o);
  // What did not fit goes in the next packet.
  bool deferred = false;
  const auto keep = [&](bool asked, bool sent, std::atomic<uint8_t>& request) {
    if (asked && !sent) {
      request = 1;
      deferred = true;
    }
  };
  keep(o.zero_clbr, p.zero_clbr, Write_Zero_Clbr_Req);
  keep(o.sys_clbr, p.sys_clbr, Write_Sys_Clbr_Req);
  keep(o.dac_corr_table, p.dac_corr_table, Send_Dac_Corr_Table_Req);
  if (deferred) Settings_Changed = 1;
  if (p.zero_clbr || p.sys_clbr) {
    Records_In_Flight = true;
    Forget_Received_Records();
  }
  Sent_Record_Length = static_cast<size_t>(Snapshot.regs.Get(Reg_Pretrig_Count) +
                                           Snapshot.regs.Get(Reg_Post_Trig_Count));

  DWORD written = 0;
  Usb_FT_Write(Usb_Handle, p.body.data(), static_cast<DWORD>(p.body.size()), &written);
  const Ack ack = Wait_For_Ack();
  Records_In_Flight = false;
  // A record's write counts only with its acknowledge.
  const uint8_t outcome = ack == Ack::Seen ? Clbr_Write_Acked : Clbr_Write_Unacked;
  if (p.zero_clbr) Zero_Clbr_Write_Result = outcome;
  if (p.sys_clbr) Sys_Clbr_Write_Result = outcome;
  if (ack == Ack::Stopped) return;
  if (ack == Ack::Seen) {
    Settings_Acked = 1;
    Settings_Requests_Acked = request;
  } else {
    ++Ack_Missing;
  }
  Settings_Requests_Ended = request;
  ++Settings_Sent;
}

void Send_AWG_Table() {
  static std::array<int32_t, AWG_Table_Size> table;
  {
    std::lock_guard lock(Snapshot_Mutex);
    table = AWG_Table;
  }
  const auto preamble = Packet_Preamble();
  for (int block = 0; block < AWG_Block_Count; ++block) {
    if (!Write_Exact(preamble.data(), preamble.size())) {
      Awg_Uploaded = 0;
      Usb_Error = 1;
      return;
    }
    const std::vector<uint8_t> body = Build_AWG_Block(table, block);
    DWORD written = 0;
    Usb_FT_Write(Usb_Handle, body.data(), static_cast<DWORD>(body.size()), &written);
    const Ack ack = Wait_For_Ack();
    if (ack == Ack::Stopped) return;
    if (ack == Ack::Missing) {
      ++Ack_Missing;
      Awg_Uploaded = 0;
      Usb_Error = 1;
      return;
    }
  }
  Awg_Uploaded = 1;
}

FT_STATUS Load_FPGA() {
  const FT_HANDLE h = Usb_Handle;
  // Wherever the load parks (a pause, a sleep, a hand-over to the GUI), the GUI may have closed
  // and re-opened the link meanwhile: the old handle is then gone, and the re-open has asked for
  // a new load of its own, so this one ends there.
  const uint32_t link = Usb_Link_Generation;
  const auto same_link = [link] { return Usb_Link_Generation.load() == link; };
  // Whatever ran before, the instrument runs again only once it reports its start.
  Device_Connected = 0;
  Forget_Freq_Meter_Reading();
  // The image is chosen on the GUI thread, so that a refusal speaks the program's language; a
  // refused file stops the load before anything reaches the instrument.
  static FPGA_Image_Choice choice;
  if (!Scope_Thread.Synchronize([] { choice = Take_FPGA_Image(); }) || !same_link()) return Stop_Load();
  if (choice.Refused()) return Fail_Load(FT_OTHER_ERROR);
  FT_STATUS s = Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_ASYNC_BITBANG);
  if (s != FT_OK) return Fail_Load(s);

  // The FPGA's configuration reset: low, then high for the rest of the load.
  const uint8_t reset_low = 0x00, reset_high = Pin_Reset;
  if ((s = Write_All(&reset_low, 1)) != FT_OK) return Fail_Load(s);
  if (!Worker_Sleep(Reset_Low_Ms) || !same_link()) return Stop_Load();
  if ((s = Write_All(&reset_high, 1)) != FT_OK) return Fail_Load(s);
  if (!Worker_Sleep(Reset_High_Ms) || !same_link()) return Stop_Load();

  FPGA_Load_Percent = 0;
  const std::span<const uint8_t> image = choice.Bytes();
  static uint8_t pins[FPGA_Chunk * Pin_Bytes_Per_Image_Byte];
  for (size_t offset = 0; offset < image.size(); offset += FPGA_Chunk) {
    const size_t n = FPGA_Pin_Bytes(image.subspan(offset, std::min(FPGA_Chunk, image.size() - offset)), pins);
    if ((s = Write_All(pins, n)) != FT_OK) return Fail_Load(s);
    const auto percent = static_cast<int32_t>(offset * 100 / image.size());
    if (percent != FPGA_Load_Percent) {
      FPGA_Load_Percent = percent;
      Overlay_Req = 1;
      if (!Scope_Thread.Synchronize(Sync_Gui_Update)) return Stop_Load();
    }
    if (!Scope_Thread.Check_Point() || !same_link()) return Stop_Load();
  }
  // Further clock pulses with data 1 end the configuration.
  uint8_t tail[2 * FPGA_Tail_Pairs];
  for (size_t i = 0; i < FPGA_Tail_Pairs; ++i) {
    tail[2 * i] = Pin_Reset | Pin_Clock | Pin_Data;
    tail[2 * i + 1] = Pin_Reset | Pin_Data;
  }
  if ((s = Write_All(tail, sizeof tail)) != FT_OK) return Fail_Load(s);
  if (!Drain_Transmit_Queue(&s) || !same_link()) return Stop_Load();
  if (s != FT_OK) return Fail_Load(s);

  // Back to the serial interface, without what the chip echoed meanwhile.
  Usb_FT_SetBitMode(h, Bit_Bang_Mask, FT_BITMODE_RESET);
  Usb_FT_StopInTask(h);
  Usb_FT_Purge(h, FT_PURGE_RX);
  Usb_FT_RestartInTask(h);
  // The start command must not wait for a CTS the new configuration may not drive: no flow
  // control until the started instrument shows its CTS (below).
  Usb_Choose_Flow_Control(h, 0);
  DWORD written = 0;
  Usb_FT_Write(h, FPGA_Start_Command.data(), static_cast<DWORD>(FPGA_Start_Command.size()), &written);

  for (int i = 0; i < Start_Attempts; ++i) {
    Usb_Receive_Parse();
    if (Device_Connected) break;
    if (!Scope_Thread.Check_Point() || !same_link()) return Stop_Load();
    Scope_Thread.Sleep(Poll_Ms);
  }
  if (!Device_Connected) {
    if (choice.Placeholder()) Note_Placeholder_Not_Started();
    return Fail_Load(FT_OK);
  }
  // The configured instrument drives CTS now: whether the link runs with flow control is
  // decided by it, before the settings packet tells the instrument.
  Usb_Choose_Flow_Control(h, Take_Modem_Status(h));
  if (!Scope_Thread.Synchronize(Apply_Started_Instrument)) return Stop_Load();
  FPGA_Load_Percent = 0;
  return FT_OK;
}

void Latch_Link_Statistics() {
  const auto latch = [](std::atomic<int32_t>& stat, std::atomic<uint32_t>& counter) {
    stat = static_cast<int32_t>(counter.exchange(0));
  };
  latch(Stat_Displayed_Wps, Frames_Drawn);
  latch(Stat_Skipped_Wps, Frames_Skipped);
  latch(Stat_Received_Wps, Frames_Good);
  latch(Stat_Extra_Pps, Status_Count);
  latch(Stat_Crc_Errors, Crc_Errors);
  latch(Stat_Leakage_Bps, Lost_Bytes);
  latch(Stat_Driver_Bps, Bytes_Read);
  latch(Stat_Driver_Buf_Max, Max_Queue);
  latch(Stat_Overrun_Errors, Overrun_Errors);
  latch(Stat_Framing_Errors, Framing_Errors);
  latch(Stat_Line_Breaks, Line_Breaks);
  latch(Stat_Missing_Bps, Missing_Bytes);
  latch(Stat_Packets_Lost, Packets_Lost);
}
