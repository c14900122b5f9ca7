#include "platform/saved_values.h"

#include <algorithm>

namespace {

std::vector<const Saved_Values*>& Open_Values() {
  static std::vector<const Saved_Values*> open;
  return open;
}

}  // namespace

Saved_Values::Saved_Values() { Open_Values().push_back(this); }

Saved_Values::Saved_Values(Saved_Values&& other) noexcept : entries_(std::move(other.entries_)) {
  other.entries_.clear();
  Open_Values().push_back(this);
}

Saved_Values::~Saved_Values() {
  auto& open = Open_Values();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void Saved_Values::Restore_All_Open() {
  const auto& open = Open_Values();
  for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->Restore();
}

Saved_Values& Saved_Values::Keep_Checked(ctl::Menu_Item& item) {
  const bool saved = item.Checked();
  entries_.push_back({[&item, saved] { return item.Checked() != saved; },
                      [&item, saved] { item.Set_Checked(saved); }});
  return *this;
}

Saved_Values& Saved_Values::Keep_Down(ctl::Speed_Button& button) {
  const bool saved = button.Down();
  entries_.push_back({[&button, saved] { return button.Down() != saved; },
                      [&button, saved] { button.Set_Down(saved); }});
  return *this;
}

bool Saved_Values::Changed() const {
  for (const Entry& e : entries_)
    if (e.changed()) return true;
  return false;
}

void Saved_Values::Restore() const {
  for (const Entry& e : entries_) e.restore();
}
