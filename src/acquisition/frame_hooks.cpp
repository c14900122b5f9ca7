/*
 * A fixed table of function pointers indexed by slot; attaching and leaving store into it, and the
 * dispatcher walks a range.
 */
#include "acquisition/frame_hooks.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace {
// Attached on the GUI thread, read on the worker: one atomic per slot.
std::array<std::atomic<Frame_Hook>, static_cast<std::size_t>(Frame_Hook_Slot::Count)> Hooks{};

std::atomic<Frame_Hook>& Slot(Frame_Hook_Slot slot) {
  return Hooks[static_cast<std::size_t>(slot)];
}
}  // namespace

void Attach_Frame_Hook(Frame_Hook_Slot slot, Frame_Hook hook) { Slot(slot) = hook; }

void Leave_Frame_Hook(Frame_Hook_Slot slot) { Slot(slot) = nullptr; }

void Run_Frame_Hooks(Frame_Hook_Slot first, Frame_Hook_Slot last, const Frame_Record& info) {
  // Both ends are included; loading each pointer once makes the null test and the call see the
  // same value.
  for (auto i = static_cast<std::size_t>(first); i <= static_cast<std::size_t>(last); ++i)
    if (const Frame_Hook hook = Hooks[i].load()) hook(info);
}
