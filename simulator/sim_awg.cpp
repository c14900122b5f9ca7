#include "sim_awg.h"

#include <algorithm>
#include <cmath>

#include "acquisition/register_image.h"

namespace sim {
namespace {

constexpr int Memory_Words = 2048;
constexpr int Stack_Depth = 8;
// A program whose output has not repeated after this many words is kept for this long and then
// holds its level.
constexpr int64_t Max_Words = 1 << 20;
// Words in a row that take no time before the generator counts the program as stuck.
constexpr int Max_Idle_Words = 2 * Memory_Words;

enum Code : uint16_t {
  OUT, DIFF, STOP, LOOP, DELAY, REPEAT, ENDREP, RET, CALL, JMP, WAIT, LOADN, OUTN, DIFFN, OUTAUX
};

// The generator's state between two words. Unused stack entries stay zero, so that equal
// states compare equal member by member.
struct Machine {
  uint16_t pc = 0, level = 0, hold = 1;
  int16_t loop_left = -1;  // -1: the LOOP counter is not loaded
  uint8_t calls = 0, repeats = 0;
  bool stopped = false;
  uint16_t idle = 0;  // words in a row that took no time
  std::array<uint16_t, Stack_Depth> call{};
  std::array<uint16_t, Stack_Depth> repeat_start{}, repeat_left{};
  bool operator==(const Machine&) const = default;
};

struct Program {
  std::array<uint16_t, Memory_Words> words;
};

uint16_t Next(uint16_t pc) { return static_cast<uint16_t>((pc + 1) % Memory_Words); }

// Executes one word: the state after it, the steps it took and the level over them.
int64_t Execute(const Program& p, Machine& m) {
  if (m.stopped) return 0;
  const uint16_t w = p.words[m.pc];
  const auto code = static_cast<uint16_t>(w >> 12);
  const uint16_t field = w & 0xFFF;
  int64_t steps = 0;
  uint16_t pc = Next(m.pc);
  switch (code) {
    case OUT: m.level = field; steps = 1; break;
    case DIFF: m.level = (m.level + field) & 0xFFF; steps = 1; break;
    case OUTN: m.level = field; steps = m.hold; break;
    case DIFFN: m.level = (m.level + field) & 0xFFF; steps = m.hold; break;
    case STOP: m.level = field; m.stopped = true; break;
    case DELAY: steps = field; break;
    case LOADN: m.hold = std::max<uint16_t>(field, 1); break;
    case JMP: pc = field % Memory_Words; break;
    case CALL:
      if (m.calls < Stack_Depth) m.call[m.calls++] = pc;
      pc = field % Memory_Words;
      break;
    case RET:
      m.level = (m.level + field) & 0xFFF;
      steps = 1;
      if (m.calls > 0) {
        pc = m.call[--m.calls];
        m.call[m.calls] = 0;
      }
      break;
    case REPEAT:
      if (m.repeats < Stack_Depth) {
        m.repeat_start[m.repeats] = pc;
        m.repeat_left[m.repeats] = std::max<uint16_t>(field, 1);
        ++m.repeats;
      }
      break;
    case ENDREP:
      m.level = (m.level + field) & 0xFFF;
      steps = 1;
      if (m.repeats > 0) {
        const int top = m.repeats - 1;
        if (--m.repeat_left[top] > 0) {
          pc = m.repeat_start[top];
        } else {
          m.repeat_start[top] = 0;
          --m.repeats;
        }
      }
      break;
    case LOOP:
      if (m.loop_left < 0) m.loop_left = static_cast<int16_t>(field);
      if (m.loop_left > 0) {
        --m.loop_left;
        pc = 0;
      } else {
        m.loop_left = -1;
      }
      break;
    default:  // WAIT (nothing to wait for here), OUTAUX, and the unused code 15
      break;
  }
  m.pc = pc;
  m.idle = steps == 0 ? static_cast<uint16_t>(m.idle + 1) : 0;
  if (m.idle >= Max_Idle_Words) m.stopped = true;
  return steps;
}

}  // namespace

void Awg_Player::Start(const uint8_t* memory, double start) {
  Program p;
  for (int i = 0; i < Memory_Words; ++i)
    p.words[static_cast<size_t>(i)] = static_cast<uint16_t>(memory[2 * i] | memory[2 * i + 1] << 8);
  running_ = true;
  start_ = start;
  prefix_.clear();
  cycle_.clear();
  prefix_steps_ = cycle_steps_ = 0;

  // Where the states start to repeat (Brent): the cycle's length in words, then its start.
  const Machine first;
  const auto step = [&p](Machine m) {
    Execute(p, m);
    return m;
  };
  int64_t power = 1, length = 1, words = 0;
  Machine tortoise = first, hare = step(first);
  while (!(tortoise == hare) && ++words < Max_Words) {
    if (power == length) {
      tortoise = hare;
      power *= 2;
      length = 0;
    }
    hare = step(hare);
    ++length;
  }
  int64_t lead = Max_Words;
  if (tortoise == hare) {
    tortoise = hare = first;
    for (int64_t i = 0; i < length; ++i) hare = step(hare);
    for (lead = 0; !(tortoise == hare); ++lead) {
      tortoise = step(tortoise);
      hare = step(hare);
    }
  } else {
    length = 0;  // no repetition found: keep the first Max_Words words, then hold
  }

  // The output as runs: the lead-in, then one repetition.
  Machine m = first;
  const auto record = [&](int64_t count, std::vector<Run>& runs, int64_t& total) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t steps = Execute(p, m);
      if (steps == 0) continue;
      if (runs.empty() || runs.back().level != m.level) runs.push_back({total, m.level});
      total += steps;
    }
  };
  record(lead, prefix_, prefix_steps_);
  const uint16_t level_at_cycle = m.level;
  record(length, cycle_, cycle_steps_);
  // A repetition that takes no time holds the level it was reached with.
  final_level_ = cycle_steps_ == 0 ? m.level : level_at_cycle;
  if (cycle_steps_ == 0) cycle_.clear();
}

int Awg_Player::Level_Of_Step(int64_t s) const {
  const auto find = [](const std::vector<Run>& runs, int64_t k) -> int {
    const auto it = std::upper_bound(runs.begin(), runs.end(), k,
                                     [](int64_t v, const Run& r) { return v < r.start; });
    return it == runs.begin() ? -1 : (it - 1)->level;
  };
  if (s < prefix_steps_) return find(prefix_, s);
  if (cycle_steps_ == 0) return final_level_;
  const int level = find(cycle_, (s - prefix_steps_) % cycle_steps_);
  return level < 0 ? final_level_ : level;
}

namespace {
// A sample this close (in steps) before a step's start already reads the new level, and a crossing
// is reported twice as far before it: so that the sample at or after a crossing reads the level
// after it, whatever the rounding of the two times.
constexpr double Edge_Margin = 1e-3;

double Step_Seconds(const Register_Space& r) {
  return static_cast<double>(Reg_Read(r.data(), Reg_AWG_Step) + 1) * 5e-9;
}
}  // namespace

int Awg_Player::Level_At(const Register_Space& regs, double t) const {
  if (!running_ || t < start_) return 0;
  const auto s = static_cast<int64_t>(std::floor((t - start_) / Step_Seconds(regs) + Edge_Margin));
  const int level = Level_Of_Step(s);
  return level < 0 ? 0 : level;
}

double Awg_Player::Level_uV(const Register_Space& regs, int level) const {
  const double ampl = static_cast<double>(Reg_Read(regs.data(), Reg_Gen_Ampl_mV)) / 4095;
  const double dc_mv = -static_cast<double>(Reg_Read_Signed(regs.data(), Reg_Gen_Offset)) / 8;
  return (level * 4000.0 / 4095 * ampl + dc_mv) * 1000;
}

double Awg_Player::Output_uV(const Register_Space& regs, double t) const {
  return Level_uV(regs, Level_At(regs, t));
}

double Awg_Player::Crossing(const Register_Space& regs, double from, double uv, bool rising) const {
  if (!running_) return -1;
  const double dt = Step_Seconds(regs);
  const auto first =
      static_cast<int64_t>(std::floor((std::max(from, start_) - start_) / dt));
  int previous = Level_Of_Step(first);
  // Whether the level steps across at step s, into `level`.
  const auto crosses = [&](int64_t s, int level) {
    if (s <= first || level == previous) return false;
    const double a = Level_uV(regs, previous), b = Level_uV(regs, level);
    previous = level;
    return rising ? a < uv && b >= uv : a > uv && b <= uv;
  };
  const auto at = [&](int64_t s) { return start_ + (static_cast<double>(s) - 2 * Edge_Margin) * dt; };
  // The lead-in's changes, then those of up to three repetitions.
  for (const Run& r : prefix_)
    if (crosses(r.start, r.level)) return at(r.start);
  if (cycle_steps_ == 0) return crosses(prefix_steps_, final_level_) ? at(prefix_steps_) : -1;
  const int64_t k0 = first > prefix_steps_ ? (first - prefix_steps_) / cycle_steps_ : 0;
  for (int64_t k = k0; k < k0 + 3; ++k)
    for (const Run& r : cycle_) {
      const int64_t s = prefix_steps_ + k * cycle_steps_ + r.start;
      if (crosses(s, r.level)) return at(s);
    }
  return -1;
}

double Awg_Player::Repeat_Hz(const Register_Space& regs) const {
  if (!running_ || cycle_steps_ == 0) return 0;
  return 1 / (static_cast<double>(cycle_steps_) * Step_Seconds(regs));
}

}  // namespace sim
