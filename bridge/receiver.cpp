#include "receiver.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// Transfers in flight. A transfer ends with the chip's first short packet, which its latency
// timer sends only while no full packet went out for that long, or when it is full: a steady
// stream fills whole transfers. So each holds what the link brings in about Fill_Seconds at the
// rate the last ones showed, and its first byte waits no longer than that. The transfers
// behind hold what comes while this thread waits to be scheduled: never less than Cushion_Seconds
// at the line's rate, all of them together (bridge/README.md), whatever the rate just before (an
// idle link shows none), and a quarter of a second at a steady rate.
constexpr size_t Transfers = 64;
constexpr size_t Max_Transfer = 4096;
constexpr double Fill_Seconds = 0.004;
// No transfer holds less than this much of the line, so that all of them hold the cushion.
constexpr double Min_Transfer_Seconds = 0.0016;
constexpr double Cushion_Seconds = 0.1;
static_assert(Transfers * Min_Transfer_Seconds >= Cushion_Seconds);
constexpr auto Rate_Window = 20ms;
// Bytes held before the transfers stop: the chip's buffer then fills and, under flow control,
// holds the instrument back; without it, the chip reports the overrun. Nothing is dropped here.
constexpr size_t Queue_Limit = 1 << 20;
constexpr int Max_Failed_Rounds = 100;  // in a row: the device is lost
constexpr auto Retry_Pause = 1ms;
constexpr auto Idle_Wait = 50ms;
constexpr const char* Thread_Name = "lin_ftd2xx rx";
constexpr uint8_t Modem_Lines = 0xF0;  // CTS, DSR, RI, DCD
constexpr uint8_t Line_Errors = 0x1E;  // overrun, parity, framing, break
constexpr uint8_t Line_Overrun = 0x02;

}  // namespace

Receiver::Receiver(libusb_context* usb, libusb_device_handle* handle, unsigned char endpoint, size_t packet)
    : usb_(usb), handle_(handle), endpoint_(endpoint), packet_(std::max<size_t>(packet, 64)) {
  const size_t size = std::max<size_t>(1, Max_Transfer / packet_) * packet_;
  for (size_t i = 0; i < Transfers; ++i) {
    auto s = std::make_unique<Slot>();
    s->owner = this;
    s->buffer.resize(size);
    s->transfer = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(s->transfer, handle_, endpoint_, s->buffer.data(), static_cast<int>(size),
                              On_Done, s.get(), 0);
    idle_.push_back(s.get());
    slots_.push_back(std::move(s));
  }
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), Thread_Name);  // seen in top -H
}

Receiver::~Receiver() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
    Wake();
  }
  thread_.join();
  for (auto& s : slots_) libusb_free_transfer(s->transfer);
}

void Receiver::Wake() {
  changed_.notify_all();
  libusb_interrupt_event_handler(usb_);
}

// --- the thread ---------------------------------------------------------------------------

void LIBUSB_CALL Receiver::On_Done(libusb_transfer* t) {
  auto* s = static_cast<Slot*>(t->user_data);
  std::lock_guard lock(s->owner->m_);
  s->done = true;
  s->owner->changed_.notify_all();
}

void Receiver::Run() {
  std::unique_lock lock(m_);
  for (;;) {
    Take_Back();
    if (trouble_ && flight_.empty()) After_Trouble(lock);
    if (May_Run())
      Submit_Idle(lock);
    else
      Cancel_In_Flight(lock);
    if (flight_.empty()) {
      if (stop_) return;
      changed_.wait_for(lock, Idle_Wait);
      continue;
    }
    lock.unlock();
    timeval tv{0, 10000};
    libusb_handle_events_timeout_completed(usb_, &tv, nullptr);
    lock.lock();
  }
}

// Looks at the transfers that came back, in the order they were submitted.
void Receiver::Take_Back() {
  bool any = false;
  while (!flight_.empty() && flight_.front()->done) {
    Slot* s = flight_.front();
    flight_.pop_front();
    s->done = false;
    idle_.push_back(s);
    Take(*s);
    any = true;
  }
  if (any) changed_.notify_all();
}

void Receiver::Take(const Slot& s) {
  const libusb_transfer* t = s.transfer;
  switch (t->status) {
    case LIBUSB_TRANSFER_COMPLETED:
      if (!trouble_) failures_ = 0;
      break;
    case LIBUSB_TRANSFER_CANCELLED:
    case LIBUSB_TRANSFER_TIMED_OUT:
      break;
    case LIBUSB_TRANSFER_NO_DEVICE:
      gone_ = true;
      break;
    case LIBUSB_TRANSFER_STALL:
      halted_ = true;
      trouble_ = true;
      break;
    default:  // a bus error, babble
      trouble_ = true;
      break;
  }
  const size_t length = static_cast<size_t>(std::max(0, t->actual_length));
  size_t payload = 0;  // a packet too short for its two status bytes (a damaged one) brings none
  for (size_t at = 0; at + 2 <= length; at += packet_) {
    const uint8_t* p = s.buffer.data() + at;
    const uint8_t* end = p + std::min(packet_, length - at);
    modem_ = p[0] & Modem_Lines;
    Note_Line_Status(p[1] & Line_Errors);
    status_seen_ = true;
    payload += static_cast<size_t>(end - p - 2);
    // What came before a purge is dropped with the rest.
    if (!purging_) queue_.insert(queue_.end(), p + 2, end);
  }
  if (payload && !purging_ && on_bytes_) on_bytes_();
  Measure_Rate(payload);
}

// Every transfer is back after one failed: a round failed. The halt a stall left is cleared,
// and after a short pause the transfers start again, unless rounds have failed for too long.
void Receiver::After_Trouble(std::unique_lock<std::mutex>& lock) {
  if (++failures_ >= Max_Failed_Rounds) {
    gone_ = true;
    changed_.notify_all();
    return;
  }
  const bool clear = halted_;
  halted_ = false;
  lock.unlock();
  const int rc = clear ? libusb_clear_halt(handle_, endpoint_) : 0;
  lock.lock();
  if (rc == LIBUSB_ERROR_NO_DEVICE) gone_ = true;
  changed_.wait_for(lock, Retry_Pause, [this] { return stop_; });
  trouble_ = false;
}

void Receiver::Measure_Rate(size_t payload) {
  const auto now = std::chrono::steady_clock::now();
  window_bytes_ += payload;
  const std::chrono::duration<double> elapsed = now - window_start_;
  if (elapsed < Rate_Window) return;
  rate_ = static_cast<double>(window_bytes_) / elapsed.count();
  window_start_ = now;
  window_bytes_ = 0;
}

// An error begins where a packet has its bit and the one before had not.
void Receiver::Note_Line_Status(uint8_t bits) {
  const uint8_t began = bits & ~line_bits_;
  line_bits_ = bits;
  line_errors_ |= began;
  if ((began & Line_Overrun) && overruns_ < 0xFFFF) ++overruns_;
}

// Whole packets for Fill_Seconds at the rate measured, and never fewer than Min_Transfer_Seconds
// at the line's rate: at least one, at most Max_Transfer bytes.
int Receiver::Transfer_Size() const {
  const auto payload = static_cast<double>(packet_ - 2);
  const double want = std::max(rate_ * Fill_Seconds, line_rate_ * Min_Transfer_Seconds);
  const auto packets = static_cast<size_t>(std::ceil(want / payload));
  return static_cast<int>(std::clamp<size_t>(packets, 1, std::max<size_t>(1, Max_Transfer / packet_)) * packet_);
}

bool Receiver::Room_For_More() const {
  return queue_.size() + (flight_.size() + 1) * slots_.front()->buffer.size() <= Queue_Limit;
}

void Receiver::Submit_Idle(std::unique_lock<std::mutex>& lock) {
  while (!idle_.empty() && Room_For_More() && May_Run()) {
    Slot* s = idle_.back();
    idle_.pop_back();
    s->asked = false;
    s->transfer->length = Transfer_Size();
    flight_.push_back(s);
    lock.unlock();
    const int rc = libusb_submit_transfer(s->transfer);
    lock.lock();
    if (rc == 0) continue;
    flight_.erase(std::find(flight_.begin(), flight_.end(), s));
    idle_.push_back(s);
    if (rc == LIBUSB_ERROR_NO_DEVICE)
      gone_ = true;
    else
      trouble_ = true;
  }
}

void Receiver::Cancel_In_Flight(std::unique_lock<std::mutex>& lock) {
  std::vector<libusb_transfer*> ask;
  for (Slot* s : flight_)
    if (!s->done && !s->asked) {
      s->asked = true;
      ask.push_back(s->transfer);
    }
  if (ask.empty()) return;
  lock.unlock();
  for (libusb_transfer* t : ask) libusb_cancel_transfer(t);  // one already back says so, harmlessly
  lock.lock();
}

void Receiver::Wait_Idle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return flight_.empty(); });
}

// --- the caller's side --------------------------------------------------------------------

void Receiver::On_Bytes(std::function<void()> hook) {
  std::lock_guard lock(m_);
  on_bytes_ = std::move(hook);
}

size_t Receiver::Queued(bool* gone) {
  std::lock_guard lock(m_);
  *gone = gone_ && queue_.empty();
  return queue_.size();
}

size_t Receiver::Read(uint8_t* out, size_t n, std::chrono::milliseconds wait, bool* gone) {
  std::unique_lock lock(m_);
  changed_.wait_for(lock, wait, [&] { return queue_.size() >= n || gone_; });
  const size_t k = std::min(n, queue_.size());
  std::copy_n(queue_.begin(), k, out);
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(k));
  *gone = gone_ && k == 0;
  if (k) changed_.notify_all();  // room for more transfers
  return k;
}

void Receiver::Stop_In_Task() {
  std::unique_lock lock(m_);
  stopped_ = true;
  Wake();
  Wait_Idle(lock);
}

void Receiver::Restart_In_Task() {
  std::lock_guard lock(m_);
  stopped_ = false;
  Wake();
}

int Receiver::Purge(const std::function<int()>& flush_chip) {
  std::unique_lock lock(m_);
  purging_ = true;
  Wake();
  Wait_Idle(lock);
  lock.unlock();
  const int rc = flush_chip();
  lock.lock();
  queue_.clear();
  purging_ = false;
  Wake();
  return rc;
}

bool Receiver::Take_Status(uint32_t* status) {
  std::lock_guard lock(m_);
  if (!status_seen_) return false;
  *status = modem_ | static_cast<uint32_t>(line_errors_) << 8 | overruns_ << 16;
  line_errors_ = 0;
  overruns_ = 0;
  return true;
}

void Receiver::Set_Line_Rate(double bytes_per_second) {
  std::lock_guard lock(m_);
  line_rate_ = bytes_per_second;
}
