// Every caption of every form fits its control, in English and in Russian: measured with the
// font each widget shows it in, against the room the widget's style leaves for text once its
// frame, margins, indicator or arrow are drawn. And no visible control covers a visible sibling.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "main_window/layout/interface_setup.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "platform/qt/qt_binding.h"
#include "qt_app.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// A text shown in a widget: the size it takes in the widget's font, and the size of the
// rectangle the widget's style draws it in (the widget less its frame, margins, indicator or
// arrow).
struct Shown_Text {
  QString text;
  QSize need, room;
  bool Fits() const { return need.width() <= room.width() && need.height() <= room.height(); }
};

Shown_Text Shown(const QWidget* w, const QString& text, const QRect& room) {
  return {text, w->fontMetrics().size(Qt::TextShowMnemonic, text), room.size()};
}

Shown_Text Push_Button_Text(QPushButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  return Shown(b, b->text(), b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b));
}

// The label of a tool button is drawn inside its frame.
Shown_Text Tool_Button_Text(QToolButton* b) {
  QStyleOptionToolButton opt;
  opt.initFrom(b);
  opt.subControls = QStyle::SC_ToolButton;
  const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
  const QRect face = b->style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, b);
  return Shown(b, b->text(), face.adjusted(frame, frame, -frame, -frame));
}

Shown_Text Check_Box_Text(QCheckBox* c) {
  QStyleOptionButton opt;
  opt.initFrom(c);
  return Shown(c, c->text(), c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c));
}

// The title has the same margin on the right as the style gives it on the left.
Shown_Text Group_Title(QGroupBox* g) {
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.textAlignment = g->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  return Shown(g, g->title(), QRect(0, 0, g->width() - 2 * label.left(), label.height()));
}

// Every item in the box's text field, which the style draws a pixel in from each side.
std::vector<Shown_Text> Combo_Items(QComboBox* cb) {
  QStyleOptionComboBox opt;
  opt.initFrom(cb);
  opt.editable = cb->isEditable();
  opt.frame = cb->hasFrame();
  const QRect field =
      cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb);
  std::vector<Shown_Text> out;
  for (int i = 0; i < cb->count(); ++i) out.push_back(Shown(cb, cb->itemText(i), field.adjusted(1, 0, -1, 0)));
  return out;
}

// Each button where the box's grid puts it, as far as it lies inside the box.
std::vector<Shown_Text> Radio_Items(QGroupBox* g) {
  std::vector<Shown_Text> out;
  if (!g->layout()) return out;
  g->layout()->invalidate();
  g->layout()->activate();
  for (QRadioButton* r : g->findChildren<QRadioButton*>()) {
    QStyleOptionButton opt;
    opt.initFrom(r);
    opt.rect = r->geometry().intersected(g->contentsRect()).translated(-r->pos());
    out.push_back(Shown(r, r->text(), r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, r)));
  }
  return out;
}

std::vector<Shown_Text> Texts_Of(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return {Shown(l, l->text(), l->contentsRect())};
  if (auto* b = qobject_cast<QPushButton*>(w)) return {Push_Button_Text(b)};
  if (auto* b = qobject_cast<QToolButton*>(w)) return {Tool_Button_Text(b)};
  if (auto* c = qobject_cast<QCheckBox*>(w)) return {Check_Box_Text(c)};
  if (auto* c = qobject_cast<QComboBox*>(w)) return Combo_Items(c);
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    std::vector<Shown_Text> out = Radio_Items(g);
    out.push_back(Group_Title(g));
    return out;
  }
  return {};
}

struct Misfit {
  std::string where;
  Shown_Text shown;
};

std::ostream& operator<<(std::ostream& os, const Misfit& m) {
  return os << m.where << " \"" << m.shown.text.toStdString() << "\" needs " << m.shown.need.width()
            << "x" << m.shown.need.height() << ", has " << m.shown.room.width() << "x"
            << m.shown.room.height();
}

void Collect_Misfits(const ctl::Control& c, const std::string& path, std::vector<Misfit>& out) {
  const std::string where = path + "." + c.Name();
  if (QWidget* w = qtb::Widget_Of(c))
    for (const Shown_Text& t : Texts_Of(w))
      if (!t.text.isEmpty() && !t.Fits()) out.push_back({where, t});
  if (c.kind() == ctl::Kind::Form || c.kind() == ctl::Kind::Panel || c.kind() == ctl::Kind::Group_Box)
    for (const ctl::Control* child : static_cast<const ctl::Container&>(c).Children())
      Collect_Misfits(*child, where, out);
}

// Visible siblings whose rectangles meet.
void Collect_Overlaps(const ctl::Container& box, const std::string& path, std::vector<std::string>& out) {
  const auto& kids = box.Children();
  const auto rect = [](const ctl::Control* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
  for (size_t i = 0; i < kids.size(); ++i) {
    if (!kids[i]->Visible() || kids[i]->kind() == ctl::Kind::Timer) continue;
    for (size_t j = i + 1; j < kids.size(); ++j)
      if (kids[j]->Visible() && kids[j]->kind() != ctl::Kind::Timer && rect(kids[i]).intersects(rect(kids[j])))
        out.push_back(path + ": " + kids[i]->Name() + " and " + kids[j]->Name());
    if (kids[i]->kind() == ctl::Kind::Panel || kids[i]->kind() == ctl::Kind::Group_Box)
      Collect_Overlaps(static_cast<const ctl::Container&>(*kids[i]), path + "." + kids[i]->Name(), out);
  }
}

class Captions_Fit : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Test_App();
    qtb::Use_Program_Font();
    setenv("KORVIX_INI", "/nonexistent-korvix-folder/korvix-test.ini", 1);
    Lang_Russian = 0;
    Compact_Active = 0;
    Compact_First = 1;
    Create_All_Forms();
    for (ctl::Form* f : All_Forms()) qtb::Window_Of(*f)->show();
    Select_Device_Model(*MFrm, 35);  // the model with every channel and the generator
    Menu_DebugClick(*MFrm);          // the debug mode's controls are shown too
    Menu_Low_V_DivClick(*MFrm);      // the V/div blocks at their tightest: four columns
    ASSERT_TRUE(Debug_Mode && Low_V_Div);
  }
  void TearDown() override {
    for (ctl::Form* f : All_Forms()) qtb::Window_Of(*f)->hide();
    Destroy_All_Forms();
    MFrm = nullptr;
    Debug_Mode = 0;
    Low_V_Div = 0;
    Lang_Russian = 0;
  }
  // The language as the user chooses it; each dialog writes its captions as it is shown.
  static void Choose_Language(bool russian) {
    (russian ? MFrm->Menu_Russian : MFrm->Menu_English).User_Click();
    for (ctl::Form* f : All_Forms())
      if (f != MFrm && f->On_Show) f->On_Show();
    QCoreApplication::processEvents();
  }
};

TEST_P(Captions_Fit, EveryCaptionOfEveryForm) {
  Choose_Language(GetParam());
  std::vector<Misfit> misfits;
  for (const ctl::Form* f : All_Forms())
    for (const ctl::Control* c : f->Children()) Collect_Misfits(*c, f->Name(), misfits);
  for (const Misfit& m : misfits) ADD_FAILURE() << m;
}

TEST_P(Captions_Fit, NoControlCoversASibling) {
  Choose_Language(GetParam());
  std::vector<std::string> overlaps;
  for (const ctl::Form* f : All_Forms()) Collect_Overlaps(*f, f->Name(), overlaps);
  for (const std::string& o : overlaps) ADD_FAILURE() << o;
}

INSTANTIATE_TEST_SUITE_P(Languages, Captions_Fit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Russian" : "English"; });

}  // namespace

