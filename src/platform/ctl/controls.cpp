/*
 * Holds the state and behaviour of a tree of user-interface controls, with no drawing of its own.
 * Setters typically store a value, ignore one that is already there, and report through Changed,
 * which calls the control's hook. Containers point to their children without owning them and lay
 * them out again, first by anchors and then by alignment, when their client size changes. Input
 * such as a click first checks the control and its parents, then updates the state and runs the
 * handlers. Menus and forms add shortcut dispatch, minimum sizes and the closing sequence.
 */
#include "platform/ctl/controls.h"

#include <algorithm>

namespace ctl {

Shortcut Ctrl(int key) { return Shortcut{key, Shift_Ctrl}; }

void Place(Control& c, Container& parent, int left, int top, int width, int height) {
  // The parent comes first, so that the bounds of a control with an alignment already take part in
  // the layout of its new container.
  c.Set_Parent(&parent);
  c.Set_Bounds(left, top, width, height);
}

void Make_Dialog_Buttons(Button& ok, Button& cancel) {
  ok.Set_Caption("OK");
  ok.Modal_Result = mrOk;
  ok.Is_Default = true;
  cancel.Set_Caption("Cancel");
  cancel.Modal_Result = mrCancel;
  cancel.Is_Cancel = true;
}

namespace {
void (*destroy_listener)(Control*) = nullptr;
}
void Set_Destroy_Listener(void (*listener)(Control*)) { destroy_listener = listener; }

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

// The listener runs while the parent link still stands. The derived parts are destroyed by then,
// so it can use the pointer as a plain Control or as an identity, not as the former type.
Control::~Control() {
  if (destroy_listener) destroy_listener(this);
  if (parent_) parent_->Release(this);
}

void Control::Set_Parent(Container* parent) {
  if (parent_ == parent) return;
  if (parent_) parent_->Release(this);
  // Must be switched before Adopt: adopting can realign and set this control's bounds, and with
  // the old link in place that would realign the container it has just left.
  parent_ = parent;
  if (parent_) parent_->Adopt(this);
}

// The walk starts at the control itself, so a form is its own owner. Null when the chain of
// parents ends without a form.
Form* Control::Owner_Form() const {
  const Control* c = this;
  while (c && c->kind_ != Kind::Form) c = c->parent_;
  return c ? static_cast<Form*>(const_cast<Control*>(c)) : nullptr;
}

void Control::Set_Bounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
  // A resized aligned control shifts its neighbours, so the parent lays out again. The aligning_
  // test leaves out the bounds that the parent's own layout pass is setting.
  if (parent_ && align_ != Align::None && !parent_->aligning_) parent_->Realign();
}

void Control::Set_Align(Align a) {
  if (a == align_) return;
  align_ = a;
  if (parent_) parent_->Realign();
}

void Control::Set_Visible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
  // Realign passes over hidden controls, so hiding an aligned one gives its space to the others
  // and showing it takes the space back.
  if (parent_ && align_ != Align::None) parent_->Realign();
}

void Control::Set_Enabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

// Each ancestor counts, not just the control: a button in a disabled or hidden panel is out of
// reach although its own flags are set.
bool Control::Reachable() const {
  // A form's own visibility does not gate its controls: it only gets input while shown.
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
    if (!c->visible_ && c->kind_ != Kind::Form) return false;
  }
  return true;
}

void Control::Set_Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Changed();
}

void Control::Set_Hint(const std::string& text) {
  if (text == hint_) return;
  hint_ = text;
  Changed();
}

void Control::Set_Font_Color(int32_t c) {
  if (c == font_color_) return;
  font_color_ = c;
  Changed();
}

void Control::Set_Font(const Font_Spec& f) {
  if (f == font_) return;
  font_ = f;
  Changed();
}

// The hook learns which control changed but not what changed in it. Without a hook the new state
// is simply kept.
void Control::Changed() {
  if (change_hook_) change_hook_(*this);
}

// ---------------------------------------------------------------------------------------------
// Container

Container::~Container() {
  // Children are cut loose, not deleted. With the link left in place, a child destroyed later
  // would call Release on a container that no longer exists.
  for (Control* c : children_) c->parent_ = nullptr;
}

int Container::Client_Width() const { return std::max(Width() - Frame_Width(), 0); }
int Container::Client_Height() const { return std::max(Height() - Frame_Height(), 0); }

void Container::Adopt(Control* c) {
  children_.push_back(c);
  if (c->align_ != Align::None) Realign();
}

// Starts no new layout: the remaining aligned children keep their places until something else
// calls Realign.
void Container::Release(Control* c) {
  std::erase(children_, c);
}

void Container::Set_Bounds(int left, int top, int width, int height) {
  Apply_Bounds(left, top, width, height, Client_Width(), Client_Height());
}

// The old client size is passed in because Form::Set_Frame has changed the frame before it calls
// this, when Client_Width no longer tells what size the children were laid out for. Resized runs
// last, after the children have moved, and only for a change of the outer size.
void Container::Apply_Bounds(int left, int top, int width, int height, int old_cw, int old_ch) {
  const int old_w = Width(), old_h = Height();
  // The qualified name is needed: a plain Set_Bounds would lead back into this function.
  Control::Set_Bounds(left, top, width, height);
  if (Client_Width() != old_cw || Client_Height() != old_ch) Resize_Children(old_cw, old_ch);
  if (Width() != old_w || Height() != old_h) Resized();
}

void Container::Resize_Children(int old_cw, int old_ch) {
  // A container that was never laid out has no design positions to keep relative to.
  if (old_cw > 0 && old_ch > 0) {
    const int dw = Client_Width() - old_cw, dh = Client_Height() - old_ch;
    for (Control* c : children_) {
      // Aligned children wait for the Realign below. Hidden children are moved here too, so they
      // stand in the right place when shown again.
      if (c->align_ != Align::None) continue;
      int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
      const unsigned a = c->anchors_;
      // With the client width going from 100 to 130, dw is 30: a control at left 10 and width 20
      // becomes 50 wide with both anchors, moves to left 40 with the right anchor alone, and
      // otherwise stays.
      if ((a & Anchor_Right) && (a & Anchor_Left)) w += dw;
      else if (a & Anchor_Right) l += dw;
      if ((a & Anchor_Bottom) && (a & Anchor_Top)) h += dh;
      else if (a & Anchor_Bottom) t += dh;
      c->Set_Bounds(l, t, w, h);
    }
  }
  Realign();
}

// Cuts strips off a shrinking rectangle, so the order of the passes decides who gets the corners:
// top and bottom take the full width, left and right the height between them, client the rest. In
// a client area of 200 x 100, a top control 20 high and a left one 50 wide leave the client
// control 150 x 80 at (50, 20). Several client controls get the same rectangle.
void Container::Realign() {
  // A call that arrives during a pass, for instance from a change hook, is dropped and not queued.
  if (aligning_) return;
  aligning_ = true;
  int l = 0, t = 0, r = Client_Width(), b = Client_Height();
  auto place = [&](Align which) {
    // Sorting works on this copy, so children_ keeps the order in which the controls were adopted.
    std::vector<Control*> list;
    for (Control* c : children_)
      if (c->align_ == which && c->visible_) list.push_back(c);
    // Within one alignment the controls keep their order along the edge they cling to.
    std::stable_sort(list.begin(), list.end(), [which](Control* x, Control* y) {
      switch (which) {
        case Align::Top: return x->top_ < y->top_;
        // Bottom and right compare the far edges, largest first, because the control nearest the
        // edge must be placed first.
        case Align::Bottom: return x->top_ + x->height_ > y->top_ + y->height_;
        case Align::Left: return x->left_ < y->left_;
        case Align::Right: return x->left_ + x->width_ > y->left_ + y->width_;
        default: return false;
      }
    });
    for (Control* c : list) {
      switch (which) {
        case Align::Top:
          c->Set_Bounds(l, t, r - l, c->height_);
          // The height is read back after Set_Bounds, so the strip is as high as the child really
          // became.
          t += c->height_;
          break;
        case Align::Bottom:
          c->Set_Bounds(l, b - c->height_, r - l, c->height_);
          b -= c->height_;
          break;
        case Align::Left:
          // When the strips above and below use up more than the height, b - t is negative and
          // Set_Bounds stores 0.
          c->Set_Bounds(l, t, c->width_, b - t);
          l += c->width_;
          break;
        case Align::Right:
          c->Set_Bounds(r - c->width_, t, c->width_, b - t);
          r -= c->width_;
          break;
        case Align::Client:
          c->Set_Bounds(l, t, r - l, b - t);
          break;
        case Align::None: break;
      }
    }
  };
  place(Align::Top);
  place(Align::Bottom);
  place(Align::Left);
  place(Align::Right);
  place(Align::Client);
  aligning_ = false;
}

// ---------------------------------------------------------------------------------------------
// Simple controls

void Panel::Set_Color(int32_t c) {
  // The exchange stores the colour and yields the former one in a single step, so the comparison
  // is with exactly the value replaced.
  if (color_.exchange(c) != c) Changed();
}

// The buttons of one parent that share a non-zero group number, this one included. Group 0 means
// no group and gives an empty list; a button without a parent is alone in its group.
std::vector<Speed_Button*> Speed_Button::Group() const {
  std::vector<Speed_Button*> group;
  if (group_ == 0) return group;
  if (!Parent()) {
    group.push_back(const_cast<Speed_Button*>(this));
    return group;
  }
  for (Control* c : Parent()->Children())
    if (c->kind() == Kind::Speed_Button && static_cast<Speed_Button*>(c)->group_ == group_)
      group.push_back(static_cast<Speed_Button*>(c));
  return group;
}

// One button with the flag is enough to let the whole group be up.
bool Speed_Button::Allow_All_Up() const {
  if (allow_all_up_) return true;
  for (Speed_Button* b : Group())
    if (b->allow_all_up_) return true;
  return false;
}

void Speed_Button::Set_Down(bool d) {
  if (d == down_.load()) return;
  if (group_ == 0) return;  // a plain button never stays down
  if (!d && !Allow_All_Up()) return;
  down_.store(d);
  // Reported before the others are released, so a hook running here can still find the previous
  // button of the group down.
  Changed();
  if (d)
    for (Speed_Button* b : Group())
      if (b != this && b->down_.exchange(false)) b->Changed();
}

void Speed_Button::User_Click() {
  if (Reachable()) Click();
}

// Checks the button's own flags but not its parents, so code can click a button in a hidden panel,
// which User_Click refuses. Clicking the pressed button of a group that must keep one down changes
// nothing, yet On_Click still runs.
void Speed_Button::Click() {
  if (!Visible() || !Enabled()) return;
  if (group_ != 0) {
    if (!Down()) Set_Down(true);
    else if (Allow_All_Up()) Set_Down(false);
  }
  if (On_Click) On_Click();
}

void Button::User_Click() {
  if (!Reachable()) return;
  if (On_Click) On_Click();
  // Read after On_Click, so a handler can set or clear the result and thereby decide whether this
  // click ends the dialog.
  if (Modal_Result != mrNone)
    if (Form* f = Owner_Form()) f->Set_Modal_Result(Modal_Result);
}

void Button::Set_Focus() {
  if (Form* f = Owner_Form()) f->Set_Active_Control(this);
}

void Edit::Set_Focus() {
  if (Form* f = Owner_Form()) f->Set_Active_Control(this);
}

// Focus is kept as one pointer in the form, so a control outside a form never has it.
bool Control::Focused() const {
  const Form* f = Owner_Form();
  return f && f->Active_Control == this;
}

// Null clears the focus, and the form itself is refused. The pointer is stored before On_Enter
// runs, so the handler already finds the edit focused.
void Form::Set_Active_Control(Control* c) {
  if (c == Active_Control || c == this) return;
  Active_Control = c;
  Changed();
  if (c && c->kind() == Kind::Edit) {
    auto* e = static_cast<Edit*>(c);
    if (e->On_Enter) e->On_Enter();
  }
}

void Scroll_Bar::Set_Position(int p) { Set_Params(p, min_, max_); }

// An inverted range collapses to min. On_Change depends on the position alone: at position 80,
// cutting the range to 0..50 moves it to 50 and runs the handler, while a new range that still
// holds the position only reports Changed.
void Scroll_Bar::Set_Params(int position, int min, int max) {
  if (max < min) max = min;
  position = std::clamp(position, min, max);
  if (position == position_ && min == min_ && max == max_) return;
  const bool moved = position != position_;
  position_ = position;
  min_ = min;
  max_ = max;
  Changed();
  if (moved && On_Change) On_Change();
}

// Computes where a step would lead and moves nothing. Codes without a case here yield the current
// position.
int Scroll_Bar::Step_Target(Scroll_Code code) const {
  int p = position_;
  switch (code) {
    case Scroll_Code::Line_Up: p -= Small_Change; break;
    case Scroll_Code::Line_Down: p += Small_Change; break;
    case Scroll_Code::Page_Up: p -= Large_Change; break;
    case Scroll_Code::Page_Down: p += Large_Change; break;
    case Scroll_Code::Top: p = min_; break;
    case Scroll_Code::Bottom: p = max_; break;
    default: break;
  }
  return std::clamp(p, min_, max_);
}

void Scroll_Bar::User_Scroll(Scroll_Code code, int position) {
  if (!Reachable()) return;
  int p = std::clamp(position, min_, max_);
  // Runs while the bar still holds its old position. Set_Position then clamps again, in case the
  // handler changed the range, and runs On_Change if the bar moved.
  if (On_Scroll) On_Scroll(code, p);
  Set_Position(p);
}

void Combo_Box::Clear() {
  if (items_.empty() && index_ == -1) return;
  items_.clear();
  index_ = -1;
  Changed();
}

void Combo_Box::Add(const std::string& text, int64_t value) {
  items_.push_back({text, value});
  Changed();
}

void Combo_Box::Set_Item_Text(int index, const std::string& text) {
  if (index < 0 || index >= Count() || items_[index].text == text) return;
  items_[index].text = text;
  Changed();
}

const std::string& Combo_Box::Item_Text(int index) const {
  // Static because a reference is returned. It answers for an index out of range, including -1 for
  // no selection.
  static const std::string none;
  return index >= 0 && index < Count() ? items_[index].text : none;
}

// Selects without running On_Change, and ignores an index out of range instead of clamping it; -1
// clears the selection.
void Combo_Box::Set_Item_Index(int i) {
  if (i < -1 || i >= Count() || i == index_) return;
  index_ = i;
  Changed();
}

std::string Combo_Box::Text() const { return Item_Text(index_); }

void Combo_Box::User_Select(int i) {
  if (Reachable()) Select(i);
}

void Combo_Box::Select(int i) {
  if (!Visible() || !Enabled() || i < 0 || i >= Count()) return;
  Set_Item_Index(i);
  // Runs even when the item was already selected, unlike the Changed report in Set_Item_Index.
  if (On_Change) On_Change();
}

void Combo_Box::User_Close_Up() {
  if (!Reachable()) return;
  if (On_Close_Up) On_Close_Up();
}

void Check_Box::Set_State(Check_State s) {
  if (s == Check_State::Grayed && !Allow_Grayed) s = Check_State::Checked;
  if (s == state_) return;
  state_ = s;
  Changed();
  // Runs for changes made by code as well as by the user, so a handler that sets the state is
  // entered again if the state differs.
  if (On_Click) On_Click();
}

void Check_Box::User_Click() {
  if (!Reachable()) return;
  switch (state_) {
    case Check_State::Unchecked: Set_State(Check_State::Checked); break;
    case Check_State::Checked:
      // The cycle is unchecked, checked, grayed, unchecked; without Allow_Grayed the grayed step
      // drops out.
      Set_State(Allow_Grayed ? Check_State::Grayed : Check_State::Unchecked);
      break;
    case Check_State::Grayed: Set_State(Check_State::Unchecked); break;
  }
}

void Radio_Group::Set_Item_Index(int i) {
  if (i < -1 || i >= static_cast<int>(Items.size()) || i == index_) return;
  index_ = i;
  Changed();
  // Also runs when code sets the index, where a combo box stays silent.
  if (On_Click) On_Click();
}

void Radio_Group::Set_Items(std::vector<std::string> items) {
  Items = std::move(items);
  // The selection is kept by position, not by text: index 2 survives a new list of three items,
  // index 3 becomes -1. On_Click does not run.
  if (index_ >= static_cast<int>(Items.size())) index_ = -1;
  Changed();
}

void Edit::Set_Text(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  // Selection positions count bytes of the string. Text set by code leaves the caret at its end.
  sel_start_ = static_cast<int>(text_.size());
  sel_length_ = 0;
  Changed();
  if (On_Change) On_Change();
}

void Edit::User_Type(const std::string& t, int sel_start, int sel_length) {
  if (t == text_) {
    Set_Selection(sel_start, sel_length);
    return;
  }
  text_ = t;
  // Set_Selection never yields -1, so it is sure to see a difference and report the new text and
  // selection together with one Changed.
  sel_start_ = sel_length_ = -1;  // taken below, whatever they were
  Set_Selection(sel_start, sel_length);
  if (On_Change) On_Change();
}

void Edit::Set_Selection(int start, int length) {
  const int size = static_cast<int>(text_.size());
  start = std::clamp(start, 0, size);
  // Limited after the start, by what is left behind it: in a text of 5 bytes, start 3 with length
  // 9 becomes length 2.
  length = std::clamp(length, 0, size - start);
  if (start == sel_start_ && length == sel_length_) return;
  sel_start_ = start;
  sel_length_ = length;
  Changed();
}

void Edit::Set_Color(int32_t c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void Memo::Clear() {
  lines_.clear();
  Changed();
}

void Memo::Add(const std::string& line) {
  lines_.push_back(line);
  Changed();
}

void Memo::Set_Lines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed();
}

void Progress_Bar::Set_Position(int p) {
  // A Max below Min counts as Min, since std::clamp needs bounds in order.
  p = std::clamp(p, Min, std::max(Min, Max));
  if (p == position_) return;
  position_ = p;
  Changed();
}

void Timer::Set_Timer_Enabled(bool e) {
  if (e == running_) return;
  running_ = e;
  Changed();
}

void Timer::Set_Interval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Menus

void Menu_Item::Set_Checked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  // Checking a radio item clears the others with its Group_Index under the same parent. Unchecking
  // touches no other item, so a group can end up with none checked.
  if (c && Radio_Item && parent_item_)
    for (Menu_Item* m : parent_item_->items_)
      if (m != this && m->Radio_Item && m->Group_Index == Group_Index && m->checked_) {
        m->checked_ = false;
        m->Changed();
      }
  Changed();
}

void Menu_Item::Add(Menu_Item& child) {
  child.parent_item_ = this;
  // Held by address and not owned, so the child must stay where it is for as long as this item
  // lists it.
  items_.push_back(&child);
  Changed();
}

int Menu_Item::Menu_Index() const {
  if (!parent_item_) return -1;
  const auto& v = parent_item_->items_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

bool Menu_Item::Item_Reachable() const {
  for (const Menu_Item* m = this; m; m = m->parent_item_)
    if (!m->Visible() || !m->Enabled()) return false;
  return true;
}

void Menu_Item::User_Click() {
  if (!Item_Reachable()) return;
  if (On_Click) On_Click();
}

// Searches depth first in menu order. True means the key was used up, even if the item found has
// no handler.
bool Menu_Root::Dispatch_Shortcut(Shortcut s) {
  const bool repeat = s.shift & Shift_Repeat;
  s.shift &= ~Shift_Repeat;
  if (!s) return false;
  std::vector<Menu_Item*> opened;  // submenus whose opening already ran in this dispatch
  // Pushed in reverse, so that the first item lies on top of the stack and is looked at first.
  std::vector<Menu_Item*> stack(Items().rbegin(), Items().rend());
  while (!stack.empty()) {
    Menu_Item* m = stack.back();
    stack.pop_back();
    // Hidden items drop out together with everything below them.
    if (!m->Visible()) continue;
    if (m->Short_Cut == s) {
      // A held key is swallowed: it counts as handled but clicks nothing again.
      if (repeat) return true;
      // As the user would reach it: every submenu above it opens first (its handler may enable
      // what it holds), then the item is clicked if it is enabled by then.
      std::vector<Menu_Item*> path;
      for (Menu_Item* p = m->Parent_Item(); p && p != this; p = p->Parent_Item()) path.push_back(p);
      for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (std::find(opened.begin(), opened.end(), *it) == opened.end()) {
          // Noted before the click, so a second item with the same shortcut does not open the same
          // submenu twice.
          opened.push_back(*it);
          (*it)->User_Click();
        }
      if (m->Item_Reachable()) {
        m->User_Click();
        return true;
      }
      // Still out of reach after the openings, so the search goes on for another item with this
      // shortcut.
      continue;
    }
    // Tested after the shortcut, because a disabled item may be enabled by the opening of its
    // parents. The contents of a disabled submenu are not searched.
    if (!m->Enabled()) continue;
    stack.insert(stack.end(), m->Items().rbegin(), m->Items().rend());
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Form

void Form::Set_Bounds(int left, int top, int width, int height) {
  // The minimum applies to the outer size, frame included, and covers both code and the user, as
  // User_Resized comes through here.
  Apply_Bounds(left, top, std::max(width, min_w_), std::max(height, min_h_), Client_Width(),
               Client_Height());
}

void Form::Set_Client_Size(int w, int h) {
  Set_Bounds(Left(), Top(), w + frame_w_, h + frame_h_);
}

void Form::Set_Frame(int frame_w, int frame_h) {
  if (frame_w == frame_w_ && frame_h == frame_h_) return;
  // Measured with the old frame, so the client size survives: a client width of 400 whose frame
  // grows from 10 to 16 takes the outer width from 410 to 416, and the children stay put unless
  // the minimum size forces more.
  const int cw = Client_Width(), ch = Client_Height();
  frame_w_ = frame_w;
  frame_h_ = frame_h;
  Apply_Bounds(Left(), Top(), std::max(cw + frame_w_, min_w_), std::max(ch + frame_h_, min_h_),
               cw, ch);
}

void Form::Set_Min_Size(int w, int h) {
  min_w_ = std::max(w, 0);
  min_h_ = std::max(h, 0);
  Changed();
  // Sets the current size again, which enlarges a form that is now below its minimum.
  Set_Bounds(Left(), Top(), Width(), Height());
}

void Form::Set_State(Window_State s) {
  if (s == state_) return;
  state_ = s;
  Changed();
}

void Form::User_Set_State(Window_State s) {
  if (s == state_) return;
  Set_State(s);
  // Only a change by the user runs this handler; Set_State from code just reports Changed.
  if (On_State_Change) On_State_Change();
}

void Form::Set_Style(Form_Style s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

void Form::Set_Modal_Result(int r) {
  // The query guards a result that would end a modal form. A refusal leaves the earlier result in
  // place, and mrNone is stored without asking.
  if (r != mrNone && showing_modal_ && On_Close_Query) {
    bool can_close = true;
    On_Close_Query(can_close);
    if (!can_close) return;
  }
  modal_result_ = r;
  Changed();
}

void Form::User_Resized(int w, int h) { Set_Bounds(Left(), Top(), w, h); }

void Form::Close() {
  // When set, this replaces the whole sequence below: neither On_Close_Query nor On_Close is
  // called here.
  if (Close_Request) {
    Close_Request();
    return;
  }
  bool can_close = true;
  if (On_Close_Query) On_Close_Query(can_close);
  if (can_close && On_Close) On_Close();
}

}  // namespace ctl
