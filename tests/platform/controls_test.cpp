#include "platform/ctl/controls.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ctl;

namespace {

// A panel with the kinds of speed-button groups the main window has.
struct Buttons : ::testing::Test {
  Panel panel{"panel"};
  Speed_Button a{"a"}, b{"b"}, c{"c"};          // exclusive group 1
  Speed_Button run{"run"}, single{"single"};    // group 2, all up allowed
  Speed_Button plain{"plain"};                  // group 0
  int clicks_a = 0, clicks_run = 0, clicks_plain = 0;
  void SetUp() override {
    for (Speed_Button* s : {&a, &b, &c}) s->Set_Group_Index(1), s->Set_Parent(&panel);
    for (Speed_Button* s : {&run, &single}) s->Set_Group_Index(2), s->Set_Parent(&panel);
    single.Set_Allow_All_Up(true);
    plain.Set_Parent(&panel);
    a.On_Click = [&] { ++clicks_a; };
    run.On_Click = [&] { ++clicks_run; };
    plain.On_Click = [&] { ++clicks_plain; };
    a.Set_Down(true);
  }
};

}  // namespace

// Rule 1: code runs no click handler, and an unchanged value does nothing at all.
TEST(ControlRules, CodeRunsNoClickHandlerAndUnchangedValueIsSilent) {
  Menu_Item m("m");
  int clicks = 0, notes = 0;
  m.On_Click = [&] { ++clicks; };
  m.Set_Change_Hook([&](Control&) { ++notes; });
  m.Set_Checked(true);
  m.Set_Checked(true);
  m.Set_Caption("x");
  m.Set_Caption("x");
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(notes, 2);
}

// Rule 2: radio items form groups per parent; a user click leaves the check to the handler.
TEST(ControlRules, MenuRadioGroupsAndClicksThatDoNotToggle) {
  Main_Menu root("menu");
  Menu_Item probe("probe"), x1("x1"), x10("x10"), other_group("g2"), plain_check("check");
  root.Add(probe);
  for (Menu_Item* m : {&x1, &x10, &other_group, &plain_check}) probe.Add(*m);
  for (Menu_Item* m : {&x1, &x10}) m->Radio_Item = true, m->Group_Index = 1;
  other_group.Radio_Item = true;
  other_group.Group_Index = 2;
  other_group.Set_Checked(true);
  plain_check.Set_Checked(true);

  x1.Set_Checked(true);
  x10.Set_Checked(true);
  EXPECT_FALSE(x1.Checked());
  EXPECT_TRUE(other_group.Checked());
  EXPECT_TRUE(plain_check.Checked());
  x10.Set_Checked(false);  // unchecking leaves the group with none checked
  EXPECT_FALSE(x1.Checked() || x10.Checked());

  int clicks = 0;
  x1.On_Click = [&] { ++clicks; };
  x1.User_Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(x1.Checked());
}

// Rule 3: the speed-button group rules, from code and from the user.
TEST_F(Buttons, DownReleasesTheGroupAndTheLastDownStaysUnlessAllUpIsAllowed) {
  b.Set_Down(true);
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
  b.Set_Down(false);  // exclusive group: ignored
  EXPECT_TRUE(b.Down());
  run.Set_Down(true);
  run.Set_Down(false);  // the group allows all up (set on one member only)
  EXPECT_FALSE(run.Down() || single.Down());
  plain.Set_Down(true);
  EXPECT_FALSE(plain.Down());
  EXPECT_TRUE(b.Down());  // other groups untouched
}

TEST_F(Buttons, UserClicksToggleByTheGroupRuleBeforeTheHandler) {
  bool down_in_handler = false;
  run.On_Click = [&] { down_in_handler = run.Down(), ++clicks_run; };
  run.User_Click();
  EXPECT_TRUE(down_in_handler);
  run.User_Click();
  EXPECT_FALSE(run.Down());
  EXPECT_EQ(clicks_run, 2);

  a.User_Click();  // already down in an exclusive group: stays down, handler still runs
  EXPECT_TRUE(a.Down());
  EXPECT_EQ(clicks_a, 1);
  plain.User_Click();
  EXPECT_FALSE(plain.Down());
  EXPECT_EQ(clicks_plain, 1);
}

// Rule 4: OnScroll for the user only; OnChange for every real change of Position, clamped.
TEST(ControlRules, ScrollBarChangeAndScrollHandlers) {
  Scroll_Bar s("s");
  s.Set_Params(50, 0, 100);
  int changes = 0, scrolls = 0;
  s.On_Change = [&] { ++changes; };
  s.On_Scroll = [&](Scroll_Code, int& p) {
    ++scrolls;
    if (p > 90) p = 90;  // the handler may change the target
  };
  s.Set_Position(50);
  EXPECT_EQ(changes, 0);
  s.Set_Position(500);
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(scrolls, 0);
  s.User_Scroll(Scroll_Code::Track, 95);
  EXPECT_EQ(s.Position(), 90);
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(changes, 2);
  s.Set_Params(5, 10, 20);  // new range clamps the position
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(s.Step_Target(Scroll_Code::Line_Up), 10);
  EXPECT_EQ(s.Step_Target(Scroll_Code::Bottom), 20);
}

// Rule 5: check boxes, radio groups and edits fire from code; combo boxes only for the user.
TEST(ControlRules, ChangeHandlersFromCodeExceptComboBoxes) {
  Check_Box cb("cb");
  Radio_Group rg("rg");
  Edit ed("ed");
  Combo_Box co("co");
  int n_cb = 0, n_rg = 0, n_ed = 0, n_co = 0;
  cb.On_Click = [&] { ++n_cb; };
  rg.On_Click = [&] { ++n_rg; };
  ed.On_Change = [&] { ++n_ed; };
  co.On_Change = [&] { ++n_co; };
  rg.Set_Items({"a", "b"});
  co.Add("a");
  co.Add("b");
  cb.Set_Checked(true);
  rg.Set_Item_Index(1);
  ed.Set_Text("1.5");
  co.Set_Item_Index(1);
  EXPECT_EQ(n_cb + n_rg + n_ed, 3);
  EXPECT_EQ(n_co, 0);
  co.User_Select(0);
  EXPECT_EQ(n_co, 1);
  rg.Set_Item_Index(7);  // out of range: nothing
  EXPECT_EQ(rg.Item_Index(), 1);

  // The user cycles a three-state box unchecked, checked, grayed; a two-state box toggles.
  cb.Allow_Grayed = true;
  cb.Set_Checked(false);
  for (const Check_State s : {Check_State::Checked, Check_State::Grayed, Check_State::Unchecked}) {
    cb.User_Click();
    EXPECT_EQ(cb.State(), s);
  }
  cb.Allow_Grayed = false;
  for (const Check_State s : {Check_State::Checked, Check_State::Unchecked}) {
    cb.User_Click();
    EXPECT_EQ(cb.State(), s);
  }
}

// A shortcut acts once a press: the repeats of its key held down are taken (nothing else acts
// on them) but click nothing and open no submenu; a key no item has goes on.
TEST(ControlRules, AShortcutsRepeatsAreTakenAndDoNothing) {
  Main_Menu root("menu");
  Menu_Item tools("tools"), fft_set("fft_set");
  root.Add(tools);
  tools.Add(fft_set);
  fft_set.Short_Cut = Shortcut{vk::F(4), Shift_Ctrl};
  int openings = 0, clicks = 0;
  tools.On_Click = [&] { ++openings; };
  fft_set.On_Click = [&] { ++clicks; };
  EXPECT_TRUE(root.Dispatch_Shortcut(Shortcut{vk::F(4), Shift_Ctrl}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(root.Dispatch_Shortcut(Shortcut{vk::F(4), Shift_Ctrl | Shift_Repeat}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(openings, 1);
  EXPECT_FALSE(root.Dispatch_Shortcut(Shortcut{vk::F(4), Shift_Repeat}));
}

// Rule 6: hidden or disabled controls keep their state; users and shortcuts cannot reach them.
TEST(ControlRules, HiddenOrDisabledKeepStateAndIgnoreTheUser) {
  Main_Menu root("menu");
  Menu_Item file("file"), open("open"), hidden("hidden");
  root.Add(file);
  file.Add(open);
  file.Add(hidden);
  int opened = 0, hidden_clicks = 0;
  open.Short_Cut = Ctrl('O');
  open.On_Click = [&] { ++opened; };
  hidden.Short_Cut = Ctrl('H');
  hidden.On_Click = [&] { ++hidden_clicks; };
  hidden.Set_Checked(true);
  hidden.Set_Visible(false);
  EXPECT_TRUE(hidden.Checked());
  EXPECT_TRUE(root.Dispatch_Shortcut(Ctrl('O')));
  EXPECT_FALSE(root.Dispatch_Shortcut(Ctrl('H')));
  file.Set_Enabled(false);  // a disabled parent closes the whole branch
  EXPECT_FALSE(root.Dispatch_Shortcut(Ctrl('O')));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(hidden_clicks, 0);

  // A shortcut opens the submenus above its item first, as the user would: an item that their
  // opening enables is clicked, one that stays disabled is not.
  Menu_Item view("view"), sub("sub"), swap("swap");
  root.Add(view);
  view.Add(sub);
  sub.Add(swap);
  swap.Short_Cut = Ctrl('B');
  swap.Set_Enabled(false);
  bool allow = false;
  int openings = 0, swaps = 0;
  view.On_Click = [&] { ++openings; };
  sub.On_Click = [&] { swap.Set_Enabled(allow); };
  swap.On_Click = [&] { ++swaps; };
  EXPECT_FALSE(root.Dispatch_Shortcut(Ctrl('B')));
  allow = true;
  EXPECT_TRUE(root.Dispatch_Shortcut(Ctrl('B')));
  EXPECT_EQ(openings, 2);
  EXPECT_EQ(swaps, 1);

  Panel p("p");
  Speed_Button s("s");
  s.Set_Parent(&p);
  s.Set_Group_Index(3);
  s.Set_Allow_All_Up(true);
  p.Set_Visible(false);
  s.User_Click();
  EXPECT_FALSE(s.Down());
}

// Rule 7: geometry: client size, minimum size, anchors and alignment.
TEST(ControlRules, GeometryFollowsClientSizeAnchorsAndAlignment) {
  Form f("f");
  f.Set_Frame(16, 59);
  f.Set_Client_Size(800, 500);
  EXPECT_EQ(f.Width(), 816);
  EXPECT_EQ(f.Height(), 559);
  Panel right("right"), bottom("bottom"), grows("grows");
  Image img("img");
  right.Set_Parent(&f);
  bottom.Set_Parent(&f);
  grows.Set_Parent(&f);
  right.Set_Bounds(600, 0, 200, 400);
  right.Set_Anchors(Anchor_Top | Anchor_Right);
  bottom.Set_Bounds(0, 400, 800, 100);
  bottom.Set_Anchors(Anchor_Left | Anchor_Right | Anchor_Bottom);
  grows.Set_Bounds(0, 0, 600, 400);
  grows.Set_Anchors(Anchor_Left | Anchor_Top | Anchor_Right | Anchor_Bottom);
  img.Set_Parent(&grows);
  img.Set_Align(Align::Client);
  EXPECT_EQ(img.Width(), 600);

  f.User_Resized(916, 659);  // 100 more each way
  EXPECT_EQ(right.Left(), 700);
  EXPECT_EQ(bottom.Top(), 500);
  EXPECT_EQ(bottom.Width(), 900);
  EXPECT_EQ(grows.Width(), 700);
  EXPECT_EQ(img.Height(), 500);

  int resized = 0;
  f.On_Resize = [&] { ++resized; };
  f.Set_Frame(10, 40);  // the real frame arrives: the client area keeps its size
  EXPECT_EQ(f.Client_Width(), 900);
  EXPECT_EQ(right.Left(), 700);
  EXPECT_EQ(resized, 1);

  f.Set_Min_Size(950, 600);  // the outer size obeys the minimum
  EXPECT_EQ(f.Width(), 950);
  f.Set_Client_Size(10, 10);
  EXPECT_EQ(f.Width(), 950);
  EXPECT_EQ(f.Height(), 600);
}

TEST(ControlRules, AlignedControlsShareTheClientAreaInOrder) {
  Panel p("p");
  p.Set_Bounds(0, 0, 300, 200);
  Panel top("top"), left("left"), fill("fill");
  for (Panel* c : {&top, &left, &fill}) c->Set_Parent(&p);
  top.Set_Height(30);
  top.Set_Align(Align::Top);
  left.Set_Width(50);
  left.Set_Align(Align::Left);
  fill.Set_Align(Align::Client);
  EXPECT_EQ(top.Width(), 300);
  EXPECT_EQ(left.Top(), 30);
  EXPECT_EQ(left.Height(), 170);
  EXPECT_EQ(fill.Left(), 50);
  EXPECT_EQ(fill.Width(), 250);
  top.Set_Visible(false);
  EXPECT_EQ(fill.Top(), 0);
  EXPECT_EQ(fill.Height(), 200);
}

// Rule 8: the worker may release a button or colour a panel; the view hears of it.
TEST(ControlRules, WorkerWrittenStateNotifiesTheView) {
  Speed_Button single("single");
  single.Set_Group_Index(2);
  single.Set_Allow_All_Up(true);
  single.Set_Down(true);
  Panel awg("awg");
  std::atomic<int> notes = 0;
  single.Set_Change_Hook([&](Control&) { ++notes; });
  awg.Set_Change_Hook([&](Control&) { ++notes; });
  std::thread worker([&] {
    single.Set_Down(false);
    awg.Set_Color(0x0000FF);
  });
  worker.join();
  EXPECT_FALSE(single.Down());
  EXPECT_EQ(awg.Color(), 0x0000FF);
  EXPECT_EQ(notes.load(), 2);
}

// Rule 9: a button with a modal result ends its form's modal loop.
TEST(ControlRules, ButtonsEndTheModalLoopWithTheirResult) {
  Form dialog("dialog");
  Button ok("ok"), plain("plain");
  ok.Set_Parent(&dialog);
  plain.Set_Parent(&dialog);
  ok.Modal_Result = mrOk;
  bool ran = false;
  ok.On_Click = [&] { ran = true; };
  plain.User_Click();
  EXPECT_EQ(dialog.Modal_Result(), mrNone);
  ok.User_Click();
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialog.Modal_Result(), mrOk);
}
