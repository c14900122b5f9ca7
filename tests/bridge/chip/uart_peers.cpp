#include "uart_peers.h"

#include <algorithm>

#include "acquisition/d2xx.h"
#include "sim_instrument.h"
#include "sim_options.h"

namespace chip {
namespace {
constexpr uint32_t First_Location = 0x0101;
}

Instrument_Peer::Instrument_Peer(const std::string& description) : start_(Clock::now()) {
  sim::Fault_Control faults;
  faults.Read_Environment();
  sim::Options options = sim::Read_Options(description, faults.Current());
  options.paced = true;  // behind a chip, the instrument runs in real time
  const bool family = description == "Digital Oscilloscope Korvix" || description == "Vynard";
  instrument_ = std::make_unique<sim::Instrument>(options, family, First_Location);
}

Instrument_Peer::~Instrument_Peer() = default;

double Instrument_Peer::Seconds(Clock::time_point now) const {
  return std::chrono::duration<double>(now - start_).count();
}

void Instrument_Peer::Serial_In(const uint8_t* data, size_t n, Clock::time_point now) {
  std::lock_guard lock(m_);
  instrument_->Write(data, n, Seconds(now));
}

void Instrument_Peer::Pins(const uint8_t* pins, size_t n) {
  std::lock_guard lock(m_);
  instrument_->Drive_Pins(pins, n);
}

void Instrument_Peer::Bit_Bang(bool on) {
  std::lock_guard lock(m_);
  instrument_->Set_Bit_Mode(0, on ? FT_BITMODE_ASYNC_BITBANG : FT_BITMODE_RESET);
}

size_t Instrument_Peer::Serial_Out(uint8_t* out, size_t max, Clock::time_point now, bool clear_to_send) {
  std::lock_guard lock(m_);
  if (!clear_to_send && instrument_->Flow_Control()) return 0;
  return instrument_->Read(out, max, Seconds(now));
}

bool Instrument_Peer::Clear_To_Send() const {
  std::lock_guard lock(m_);
  if (cts_dropped_) return false;
  return instrument_->Configured() ? instrument_->Cts() : unconfigured_cts_;
}

void Instrument_Peer::Set_Unconfigured_Cts(bool asserted) {
  std::lock_guard lock(m_);
  unconfigured_cts_ = asserted;
}

bool Instrument_Peer::Holds_On_Cts() const {
  std::lock_guard lock(m_);
  return instrument_->Flow_Control();
}

void Instrument_Peer::Drop_Cts(bool on) {
  std::lock_guard lock(m_);
  cts_dropped_ = on;
}

std::vector<uint8_t> Instrument_Peer::Received_Image() const {
  std::lock_guard lock(m_);
  return instrument_->Received_Image();
}

std::vector<uint8_t> Instrument_Peer::Awg_Memory() const {
  std::lock_guard lock(m_);
  return instrument_->Awg_Memory();
}

void Instrument_Peer::Set_Faults(const sim::Faults& faults) {
  std::lock_guard lock(m_);
  instrument_->Set_Faults(faults);
}

uint8_t Pattern_Byte(uint64_t n) { return static_cast<uint8_t>(n % 251); }

Byte_Source::Byte_Source(double bytes_per_second, uint64_t total, bool flow_control, Pattern pattern)
    : rate_(bytes_per_second), total_(total), flow_control_(flow_control), pattern_(std::move(pattern)) {}

void Byte_Source::Start() {
  start_ = Clock::now().time_since_epoch().count();
  started_ = true;
}

uint64_t Byte_Source::Arrived(Clock::time_point now) const {
  if (!started_) return 0;
  if (rate_ <= 0) return total_;
  const Clock::time_point start{Clock::duration(start_.load())};
  const double seconds = std::chrono::duration<double>(now - start).count();
  return std::min<uint64_t>(total_, static_cast<uint64_t>(std::max(0.0, seconds) * rate_));
}

size_t Byte_Source::Serial_Out(uint8_t* out, size_t max, Clock::time_point now, bool clear_to_send) {
  if (held_ || (flow_control_ && !clear_to_send)) return 0;
  const uint64_t taken = taken_.load(), arrived = Arrived(now);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(max, arrived > taken ? arrived - taken : 0));
  for (size_t i = 0; i < n; ++i) out[i] = pattern_(taken + i);
  taken_ = taken + n;
  return n;
}

}  // namespace chip
