// The values a dialog may change, saved before it is shown. The dialogs change their settings
// live, so their openers give Cancel its meaning with this: keep every value the dialog may
// touch, show it, and on Cancel put them back (and tell the instrument again only when one of
// them differed).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/ctl/controls.h"

class Saved_Values {
 public:
  // Every Saved_Values is known while it lives (GUI thread only): an opener's values live as
  // long as its dialog is shown, so a program closed with a dialog open can put them back
  // before it saves its settings.
  Saved_Values();
  ~Saved_Values();
  Saved_Values(Saved_Values&& other) noexcept;  // takes the other's values; it keeps none
  Saved_Values(const Saved_Values&) = delete;
  Saved_Values& operator=(const Saved_Values&) = delete;
  // Puts back the values of every dialog still open, the latest first.
  static void Restore_All_Open();

  // Keeps a plain or atomic value (anything copyable and comparable).
  template <typename T>
  Saved_Values& Keep(T& value) {
    using V = typename Value_Of<T>::type;
    auto saved = std::make_shared<V>(Load(value));
    entries_.push_back({[&value, saved] { return !(Load(value) == *saved); },
                        [&value, saved] { Store(value, *saved); }});
    return *this;
  }
  // Keeps a menu item's check and a speed button's state; restored through their setters, so
  // no click handler runs.
  Saved_Values& Keep_Checked(ctl::Menu_Item& item);
  Saved_Values& Keep_Down(ctl::Speed_Button& button);

  // Whether any kept value now differs from what was kept.
  bool Changed() const;
  // Puts every kept value back, in the order they were kept.
  void Restore() const;

 private:
  template <typename T> struct Value_Of { using type = T; };
  template <typename T> struct Value_Of<std::atomic<T>> { using type = T; };
  template <typename T> static T Load(const T& v) { return v; }
  template <typename T> static T Load(const std::atomic<T>& v) { return v.load(); }
  template <typename T> static void Store(T& v, const T& s) { v = s; }
  template <typename T> static void Store(std::atomic<T>& v, const T& s) { v.store(s); }

  struct Entry {
    std::function<bool()> changed;
    std::function<void()> restore;
  };
  std::vector<Entry> entries_;
};
