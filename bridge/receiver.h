// The receive side of one open device: bulk IN transfers kept in flight on its endpoint, so
// that the chip always has somewhere to send to, the queue they fill, and what the two status
// bytes at the head of every packet said. A thread of its own ("lin_ftd2xx rx") runs libusb's
// events and starts each transfer again as it comes back.
#pragma once

#include <libusb.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Receiver {
 public:
  // `endpoint` is the bulk IN endpoint, `packet` its packet size.
  Receiver(libusb_context* usb, libusb_device_handle* handle, unsigned char endpoint, size_t packet);
  // Gives every transfer back and ends the thread.
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Bytes queued; *gone is set once the device has gone (or fails every read) and nothing is
  // queued any more.
  size_t Queued(bool* gone);
  // Takes up to `n` queued bytes, waiting up to `wait` for `n` to be there.
  size_t Read(uint8_t* out, size_t n, std::chrono::milliseconds wait, bool* gone);

  // The in task: stopped, no transfer is in flight (what they brought is queued) and none
  // starts until it is restarted.
  void Stop_In_Task();
  void Restart_In_Task();
  // Drops what was received: no transfer in flight while `flush_chip` empties the chip's
  // buffer, then the queue is emptied, and nothing received before comes after. Returns
  // `flush_chip`'s result.
  int Purge(const std::function<int()>& flush_chip);

  // The modem status of the latest packet (low byte: CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80);
  // in the second byte the line-status errors (overrun 0x02, parity 0x04, framing 0x08, break
  // 0x10) that began since the last call; in the high 16 bits how many overruns began since
  // then (at most 0xFFFF). An error begins in a packet that has its bit after one that had not:
  // the chip repeats the bits in every packet until the next character, and a loss that lasts
  // over several packets is one overrun. False before the first packet.
  bool Take_Status(uint32_t* status);

  // The line's rate in bytes a second (the baud rate over ten bits a character): no transfer is
  // smaller than 1.6 ms of it, so that all of them hold a tenth of a second.
  void Set_Line_Rate(double bytes_per_second);

  // Called (on the receiver's thread) each time a transfer brings bytes into the queue, as a
  // chip's driver signals its event notification; empty for none.
  void On_Bytes(std::function<void()> hook);

 private:
  struct Slot {
    Receiver* owner = nullptr;
    libusb_transfer* transfer = nullptr;
    std::vector<uint8_t> buffer;
    bool done = false;   // came back, not yet looked at
    bool asked = false;  // asked back (cancelled) while in flight
  };

  static void LIBUSB_CALL On_Done(libusb_transfer* t);
  void Run();
  void Take_Back();
  void Take(const Slot& s);
  void After_Trouble(std::unique_lock<std::mutex>& lock);
  void Submit_Idle(std::unique_lock<std::mutex>& lock);
  void Cancel_In_Flight(std::unique_lock<std::mutex>& lock);
  bool May_Run() const { return !stop_ && !stopped_ && !purging_ && !gone_ && !trouble_; }
  bool Room_For_More() const;
  void Measure_Rate(size_t payload);
  void Note_Line_Status(uint8_t bits);
  int Transfer_Size() const;
  void Wake();
  void Wait_Idle(std::unique_lock<std::mutex>& lock);

  libusb_context* const usb_;
  libusb_device_handle* const handle_;
  const unsigned char endpoint_;
  const size_t packet_;

  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> idle_;
  std::deque<Slot*> flight_;  // in the order they were submitted
  std::deque<uint8_t> queue_;
  bool stop_ = false, stopped_ = false, purging_ = false;
  bool trouble_ = false;  // a transfer failed: the others come back, then all start again
  bool halted_ = false;   // ... with a stall: the halt is cleared first
  bool gone_ = false;
  int failures_ = 0;      // rounds that failed in a row
  double rate_ = 0;  // bytes a second the link brought lately
  double line_rate_ = 0;  // bytes a second the line carries at most
  std::chrono::steady_clock::time_point window_start_{};
  size_t window_bytes_ = 0;
  bool status_seen_ = false;
  uint8_t modem_ = 0;
  uint8_t line_bits_ = 0;    // the line-status errors of the latest packet
  uint8_t line_errors_ = 0;  // errors that began since the last Take_Status
  uint32_t overruns_ = 0;    // overruns that began since then
  std::function<void()> on_bytes_;
  std::thread thread_;
};
