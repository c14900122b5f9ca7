// The control model: plain C++ objects with the state and the rules of the controls the
// program's forms are made of. No Qt here; src/platform/qt binds each control to a widget.
//
// The rules every control keeps:
//  - State set from code runs no click handler (except check boxes, radio groups and edits,
//    whose change handlers fire from code too). Setting a value that is already there does
//    nothing at all.
//  - User actions come in through the User_* methods (the widget binding and tests call them);
//    they apply the control's own rule and then run the handler.
//  - Hidden or disabled controls keep and report their state; user actions on them are ignored.
//  - Every state change notifies the view through Changed(), from whatever thread made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ctl {

class Control;
class Form;
class Container;

using Handler = std::function<void()>;

enum class Align { None, Top, Bottom, Left, Right, Client };

enum Anchor : unsigned { Anchor_Left = 1, Anchor_Top = 2, Anchor_Right = 4, Anchor_Bottom = 8 };

enum class Kind {
  Form, Panel, Group_Box, Image, Label, Speed_Button, Button, Scroll_Bar, Combo_Box, Check_Box,
  Radio_Group, Edit, Memo, Progress_Bar, Timer, Menu_Item, Main_Menu, Popup_Menu
};

// Mouse and keyboard, as the handlers receive them.
enum class Mouse_Button { Left, Right, Middle };
// Shift_Repeat marks a key press that only repeats a key held down (the keyboard's auto-repeat).
enum Shift_State : unsigned { Shift_Shift = 1, Shift_Alt = 2, Shift_Ctrl = 4, Shift_Left = 8,
                              Shift_Right = 16, Shift_Middle = 32, Shift_Double = 64,
                              Shift_Repeat = 128 };

// Virtual key codes used by keyboard handlers (the values of the original platform, so that
// key tables in the handlers read naturally).
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
              Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E,
              F1 = 0x70, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E;
constexpr int F(int n) { return F1 + n - 1; }
}  // namespace vk

// A keyboard shortcut: a virtual key plus Shift_* modifier bits. 0 = none.
struct Shortcut {
  int key = 0;
  unsigned shift = 0;
  bool operator==(const Shortcut&) const = default;
  explicit operator bool() const { return key != 0; }
};
Shortcut Ctrl(int key);

// The view learns here that a control goes away (its widget must go with it).
void Set_Destroy_Listener(void (*listener)(Control*));

// Base of every control: name, geometry, visibility, text and the view's change hook.
class Control {
 public:
  Control(Kind kind, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind kind() const { return kind_; }
  const std::string& Name() const { return name_; }

  Container* Parent() const { return parent_; }
  void Set_Parent(Container* parent);
  Form* Owner_Form() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Set_Left(int v) { Set_Bounds(v, top_, width_, height_); }
  void Set_Top(int v) { Set_Bounds(left_, v, width_, height_); }
  void Set_Width(int v) { Set_Bounds(left_, top_, v, height_); }
  void Set_Height(int v) { Set_Bounds(left_, top_, width_, v); }
  virtual void Set_Bounds(int left, int top, int width, int height);

  Align Alignment() const { return align_; }
  void Set_Align(Align a);
  unsigned Anchors() const { return anchors_; }
  void Set_Anchors(unsigned a) { anchors_ = a; }

  bool Visible() const { return visible_; }
  void Set_Visible(bool v);
  bool Enabled() const { return enabled_; }
  void Set_Enabled(bool v);
  // Visible and enabled here and in every parent: what a user can reach.
  bool Reachable() const;
  // The control has the focus of its form.
  bool Focused() const;

  const std::string& Caption() const { return caption_; }
  void Set_Caption(const std::string& text);
  const std::string& Hint() const { return hint_; }
  void Set_Hint(const std::string& text);

  int Tag = 0;

  // Font colour (0x00BBGGRR) of controls that show text; -1 = the default.
  int32_t Font_Color() const { return font_color_; }
  void Set_Font_Color(int32_t c);
  // Font of controls that show text: family (empty = the program's font), height in pixels
  // (0 = the default) and whether a fixed-pitch face stands in when the family is missing.
  struct Font_Spec {
    std::string name;
    int pixel_size = 0;
    bool fixed_pitch = false;
    bool operator==(const Font_Spec&) const = default;
  };
  const Font_Spec& Font() const { return font_; }
  void Set_Font(const Font_Spec& f);

  // Mouse and keyboard handlers; the view calls them on the GUI thread, x and y in the control's
  // own coordinates. The second press of a double click comes after On_Dbl_Click (left button)
  // as a press with Shift_Double.
  std::function<void(Mouse_Button, unsigned shift, int x, int y)> On_Mouse_Down, On_Mouse_Up;
  std::function<void(unsigned shift, int x, int y)> On_Mouse_Move;
  Handler On_Dbl_Click;

  // The view's hook: called after any change of state, possibly from the worker thread.
  void Set_Change_Hook(std::function<void(Control&)> hook) { change_hook_ = std::move(hook); }

 protected:
  void Changed();

 private:
  friend class Container;
  Kind kind_;
  std::string name_;
  Container* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Align align_ = Align::None;
  unsigned anchors_ = Anchor_Left | Anchor_Top;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_, hint_;
  int32_t font_color_ = -1;
  Font_Spec font_;
  std::function<void(Control&)> change_hook_;
};

// A control that holds other controls and lays out the aligned and anchored ones.
class Container : public Control {
 public:
  using Control::Control;
  const std::vector<Control*>& Children() const { return children_; }
  int Client_Width() const;
  int Client_Height() const;
  void Set_Bounds(int left, int top, int width, int height) override;
  ~Container() override;
  // Re-applies Align of the children (after a child's alignment or size changed).
  void Realign();

 protected:
  // Room taken by a frame around the client area (a form's border, caption and menu).
  virtual int Frame_Width() const { return 0; }
  virtual int Frame_Height() const { return 0; }
  // Called after the size changed (from code or by the user).
  virtual void Resized() {}
  // Sets the bounds; children follow the change of the client area from the given old size.
  void Apply_Bounds(int left, int top, int width, int height, int old_client_w, int old_client_h);

 private:
  friend class Control;
  void Adopt(Control* c);
  void Release(Control* c);
  void Resize_Children(int old_client_w, int old_client_h);
  std::vector<Control*> children_;
  bool aligning_ = false;
};

// The face colour of buttons and panels (0x00BBGGRR): a panel that marks nothing shows it.
constexpr int32_t Button_Face_Color = 0xF0F0F0;

class Panel : public Container {
 public:
  explicit Panel(std::string name) : Container(Kind::Panel, std::move(name)) {}
  // 0x00BBGGRR. The worker may set it (status packets colour a panel).
  int32_t Color() const { return color_.load(); }
  void Set_Color(int32_t c);
  Handler On_Click, On_Resize;

 protected:
  void Resized() override {
    if (On_Resize) On_Resize();
  }

 private:
  std::atomic<int32_t> color_{Button_Face_Color};
};

class Group_Box : public Container {
 public:
  explicit Group_Box(std::string name) : Container(Kind::Group_Box, std::move(name)) {}
};

// 32-bit pixels (0x00RRGGBB, blue in the low byte) that a view can show as they are.
struct Pixel_View {
  const uint32_t* bits = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // pixels per row
};

// The plot control: the view shows Source() at (0, 0) whenever it repaints.
class Image : public Control {
 public:
  explicit Image(std::string name) : Control(Kind::Image, std::move(name)) {}
  std::function<Pixel_View()> Source;
  Handler On_Paint;
  // Asks the view to repaint from the bitmap (any thread).
  void Invalidate() { Changed(); }
};

class Label : public Control {
 public:
  explicit Label(std::string name) : Control(Kind::Label, std::move(name)) {}
  Handler On_Click;
  bool Transparent = true;
  // The text's font, set before the view is built: bold, and its size in points (0: the form's).
  bool Bold = false;
  int Font_Size = 0;
};

// A speed button: a flat button that may stay down, alone or as one of a group.
// Group_Index 0: never stays down. Other groups: going down releases the rest of the group;
// unless the group allows all up, its down button cannot be released from code.
class Speed_Button : public Control {
 public:
  explicit Speed_Button(std::string name) : Control(Kind::Speed_Button, std::move(name)) {}
  bool Down() const { return down_.load(); }
  void Set_Down(bool d);
  int Group_Index() const { return group_; }
  void Set_Group_Index(int g) { group_ = g; }
  bool Allow_All_Up() const;
  void Set_Allow_All_Up(bool a) { allow_all_up_ = a; }
  Handler On_Click;
  // A click by the user: toggles Down by the group rule, then runs On_Click.
  void User_Click();
  // The same click where the user cannot reach the button only because of the window's layout
  // (its panel hidden): the remote control's. Hidden or disabled itself, it ignores it too.
  void Click();
  // A picture shown in place of the caption, drawn for the state the button is in: Edge is a
  // rising edge while up and a falling edge while down.
  enum class Glyph { None, Edge };
  Glyph Face = Glyph::None;

 private:
  std::vector<Speed_Button*> Group() const;
  std::atomic<bool> down_{false};
  int group_ = 0;
  bool allow_all_up_ = false;
};

enum Modal_Result { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class Button : public Control {
 public:
  explicit Button(std::string name) : Control(Kind::Button, std::move(name)) {}
  int Modal_Result = mrNone;
  bool Is_Default = false;  // Enter presses it
  bool Is_Cancel = false;   // Esc presses it
  Handler On_Click;
  // Runs On_Click, then ends the owning modal form with Modal_Result when it is not mrNone.
  void User_Click();
  void Set_Focus();
};

enum class Scroll_Code { Line_Up, Line_Down, Page_Up, Page_Down, Position, Track, Top, Bottom,
                         End_Scroll };

// Puts a control into a container at the given bounds (the dialogs' absolute layout).
void Place(Control& c, Container& parent, int left, int top, int width, int height);
// A dialog's OK and Cancel buttons: their captions, modal results, Enter and Esc.
void Make_Dialog_Buttons(Button& ok, Button& cancel);

class Scroll_Bar : public Control {
 public:
  explicit Scroll_Bar(std::string name) : Control(Kind::Scroll_Bar, std::move(name)) {}
  bool Vertical = false;
  int Position() const { return position_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void Set_Position(int p);
  void Set_Min(int m) { Set_Params(position_, m, max_); }
  void Set_Max(int m) { Set_Params(position_, min_, m); }
  // Sets all three at once; the position is clamped into the new range. On_Change fires once
  // when the position changed.
  void Set_Params(int position, int min, int max);
  int Small_Change = 1;
  int Large_Change = 1;
  int Page_Size = 0;
  // Fires for every change of Position, from code too.
  Handler On_Change;
  // Fires for the user only, before the position is taken; the handler may change it.
  std::function<void(Scroll_Code, int& position)> On_Scroll;
  // A user scroll to `position` (already computed from the code by the view).
  void User_Scroll(Scroll_Code code, int position);
  // Computes the target of a line/page/home/end step from the current position.
  int Step_Target(Scroll_Code code) const;

 private:
  int position_ = 0, min_ = 0, max_ = 100;
};

class Combo_Box : public Control {
 public:
  explicit Combo_Box(std::string name) : Control(Kind::Combo_Box, std::move(name)) {}
  struct Item {
    std::string text;
    int64_t value = 0;
  };
  const std::vector<Item>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();
  void Add(const std::string& text, int64_t value = 0);
  void Set_Item_Text(int index, const std::string& text);
  const std::string& Item_Text(int index) const;
  int Item_Index() const { return index_; }
  // From code: no handler runs. -1 = nothing selected; out of range is ignored.
  void Set_Item_Index(int i);
  std::string Text() const;
  Handler On_Change;    // user only
  Handler On_Close_Up;  // user only, when the list closes
  void User_Select(int i);
  // The user's choice where only the window's layout keeps the combo out of reach (see
  // Speed_Button::Click).
  void Select(int i);
  void User_Close_Up();

 private:
  std::vector<Item> items_;
  int index_ = -1;
};

enum class Check_State { Unchecked, Checked, Grayed };

class Check_Box : public Control {
 public:
  explicit Check_Box(std::string name) : Control(Kind::Check_Box, std::move(name)) {}
  bool Checked() const { return state_ == Check_State::Checked; }
  void Set_Checked(bool c) { Set_State(c ? Check_State::Checked : Check_State::Unchecked); }
  Check_State State() const { return state_; }
  // From code too: On_Click fires when the state changes.
  void Set_State(Check_State s);
  bool Allow_Grayed = false;
  Handler On_Click;
  // The user toggles: unchecked -> checked; checked -> grayed (when allowed) or unchecked;
  // grayed -> unchecked.
  void User_Click();

 private:
  Check_State state_ = Check_State::Unchecked;
};

class Radio_Group : public Control {
 public:
  explicit Radio_Group(std::string name) : Control(Kind::Radio_Group, std::move(name)) {}
  std::vector<std::string> Items;
  int Columns = 1;
  int Item_Index() const { return index_; }
  // From code too: On_Click fires when the index changes.
  void Set_Item_Index(int i);
  void Set_Items(std::vector<std::string> items);
  Handler On_Click;
  void User_Select(int i) { Set_Item_Index(i); }

 private:
  int index_ = -1;
};

class Edit : public Control {
 public:
  explicit Edit(std::string name) : Control(Kind::Edit, std::move(name)) {}
  const std::string& Text() const { return text_; }
  // From code too: On_Change fires when the text changes.
  void Set_Text(const std::string& t);
  int32_t Color() const { return color_; }
  void Set_Color(int32_t c);
  bool Read_Only = false;
  // The most characters the user can type; 0: no limit. Text set from code is not cut.
  int Max_Length = 0;
  Handler On_Change;
  std::function<void(int& key, unsigned shift)> On_Key_Down;
  void User_Type(const std::string& t) { Set_Text(t); }
  // Fires when the edit gets the focus, from code (Set_Focus) or from the user.
  Handler On_Enter;
  // The user edited: the new text with the caret and selection the edit now shows.
  void User_Type(const std::string& t, int sel_start, int sel_length);

  // The selection, as byte offsets into Text() on character boundaries; an empty selection is
  // the caret. A new text puts the caret at its end. Set from code it runs no handler.
  int Sel_Start() const { return sel_start_; }
  int Sel_Length() const { return sel_length_; }
  void Set_Selection(int start, int length);  // clamped into the text
  void Select_All() { Set_Selection(0, static_cast<int>(text_.size())); }
  void Set_Focus();

 private:
  std::string text_;
  int32_t color_ = 0xFFFFFF;
  int sel_start_ = 0, sel_length_ = 0;
};

class Memo : public Control {
 public:
  explicit Memo(std::string name) : Control(Kind::Memo, std::move(name)) {}
  bool Fixed_Pitch = false;  // a fixed-pitch font and no word wrap (for listings in columns)
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear();
  void Add(const std::string& line);
  void Set_Lines(std::vector<std::string> lines);
  bool Word_Wrap = true;  // long lines wrap; otherwise the memo scrolls sideways

 private:
  std::vector<std::string> lines_;
};

class Progress_Bar : public Control {
 public:
  explicit Progress_Bar(std::string name) : Control(Kind::Progress_Bar, std::move(name)) {}
  int Min = 0, Max = 100;
  int Position() const { return position_; }
  void Set_Position(int p);

 private:
  int position_ = 0;
};

// A timer; the view runs it on the GUI thread while Enabled. Tests call Fire().
class Timer : public Control {
 public:
  explicit Timer(std::string name) : Control(Kind::Timer, std::move(name)) { Set_Visible(false); }
  bool Timer_Enabled() const { return running_; }
  void Set_Timer_Enabled(bool e);
  int Interval() const { return interval_; }
  void Set_Interval(int ms);
  Handler On_Timer;
  void Fire() {
    if (running_ && On_Timer) On_Timer();
  }

 private:
  bool running_ = false;
  int interval_ = 1000;
};

// A menu item: a command, a check item, a radio item of a group, a submenu or a separator
// (caption "-"). A user click does not toggle the check mark: the handler decides.
class Menu_Item : public Control {
 public:
  explicit Menu_Item(std::string name) : Control(Kind::Menu_Item, std::move(name)) {}
  bool Checked() const { return checked_; }
  // Checking a radio item unchecks the other radio items of its group under the same parent.
  void Set_Checked(bool c);
  bool Radio_Item = false;
  int Group_Index = 0;
  Shortcut Short_Cut;
  bool Is_Separator() const { return Caption() == "-"; }
  // Visible and enabled, as every parent item.
  bool Item_Reachable() const;

  Menu_Item* Parent_Item() const { return parent_item_; }
  const std::vector<Menu_Item*>& Items() const { return items_; }
  void Add(Menu_Item& child);
  // Index of the item among its parent's items.
  int Menu_Index() const;

  Handler On_Click;
  // The user chose the item (or its shortcut, or opened it when it has items).
  void User_Click();

 private:
  friend class Menu_Root;
  bool checked_ = false;
  Menu_Item* parent_item_ = nullptr;
  std::vector<Menu_Item*> items_;
};

// The main menu bar of a form or a popup menu: an invisible root item.
class Menu_Root : public Menu_Item {
 public:
  Menu_Root(Kind kind, std::string name) : Menu_Item(std::move(name)) { root_kind_ = kind; }
  Kind Root_Kind() const { return root_kind_; }
  // Finds the item with this shortcut (visible, as its parents, and below enabled submenus),
  // runs the opening of each submenu above it (their On_Click, which may enable the item) and
  // clicks it when it is enabled. Returns true when an item was clicked. A shortcut acts once a
  // press: its repeats (Shift_Repeat) are taken (true) and do nothing.
  bool Dispatch_Shortcut(Shortcut s);

 private:
  Kind root_kind_;
};

class Main_Menu : public Menu_Root {
 public:
  explicit Main_Menu(std::string name) : Menu_Root(Kind::Main_Menu, std::move(name)) {}
};

class Popup_Menu : public Menu_Root {
 public:
  explicit Popup_Menu(std::string name) : Menu_Root(Kind::Popup_Menu, std::move(name)) {}
};

enum class Window_State { Normal, Minimized, Maximized };
enum class Form_Style { Normal, Stay_On_Top };

// A window. Its Width/Height are the outer size; the client area is smaller by the frame,
// which the view reports once it knows the real window decoration.
class Form : public Container {
 public:
  explicit Form(std::string name) : Container(Kind::Form, std::move(name)) {}

  void Set_Client_Size(int w, int h);
  void Set_Client_Width(int w) { Set_Client_Size(w, Client_Height()); }
  void Set_Client_Height(int h) { Set_Client_Size(Client_Width(), h); }
  void Set_Frame(int frame_w, int frame_h);

  int Min_Width() const { return min_w_; }
  int Min_Height() const { return min_h_; }
  void Set_Min_Size(int w, int h);

  Window_State State() const { return state_; }
  void Set_State(Window_State s);
  // The user (or the desktop) minimised, maximised or restored the window: the view reports the
  // new state here, and On_State_Change runs when it differs from the old one.
  void User_Set_State(Window_State s);
  Handler On_State_Change;
  // The border offers a minimise button (a main window's always does).
  bool Minimize_Box = false;
  Form_Style Style() const { return style_; }
  void Set_Style(Form_Style s);

  Main_Menu* Menu = nullptr;
  std::vector<Popup_Menu*> Popups;
  std::vector<Timer*> Timers;

  // Modal result while shown modally; a non-zero value ends the modal loop, unless
  // On_Close_Query refuses it (the result then stays mrNone and the form stays open).
  int Modal_Result() const { return modal_result_; }
  void Set_Modal_Result(int r);
  bool Showing_Modal() const { return showing_modal_; }
  void Set_Showing_Modal(bool s) { showing_modal_ = s; }

  Handler On_Show, On_Activate, On_Paint, On_Resize;
  std::function<void(bool& can_close)> On_Close_Query;
  Handler On_Close;
  // Closes the window as its close box does. The view installs Close_Request to take its own
  // close path; without a view the model asks On_Close_Query and runs On_Close itself.
  void Close();
  Handler Close_Request;
  std::function<void(int& key, unsigned shift)> On_Key_Down, On_Key_Up;
  // The wheel turned by delta (120 a notch, positive away from the user) with the pointer at
  // x, y in the form's client coordinates; a handler that used it sets handled.
  std::function<void(unsigned shift, int delta, int x, int y, bool& handled)> On_Mouse_Wheel;
  bool Key_Preview = false;

  // The focused control (nullptr: the form itself).
  Control* Active_Control = nullptr;
  // Moves the focus to `c` (the view follows); an edit that gets it runs its On_Enter. The view
  // calls it when the user moves the focus.
  void Set_Active_Control(Control* c);

  // The view calls this when the user resized the window (or after a programmatic resize).
  void User_Resized(int w, int h);

 protected:
  int Frame_Width() const override { return frame_w_; }
  int Frame_Height() const override { return frame_h_; }
  void Resized() override {
    if (On_Resize) On_Resize();
  }

 public:
  void Set_Bounds(int left, int top, int width, int height) override;

 private:
  int frame_w_ = 0, frame_h_ = 0;
  int min_w_ = 0, min_h_ = 0;
  Window_State state_ = Window_State::Normal;
  Form_Style style_ = Form_Style::Normal;
  int modal_result_ = mrNone;
  bool showing_modal_ = false;
};

}  // namespace ctl
