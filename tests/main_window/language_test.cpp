// The main window's language switch: the caption and hint tables and the round trip.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "main_window/layout/language.h"
#include "main_window_fixture.h"

namespace {

using Language = Main_Window_Test;

struct Texts {
  std::map<std::string, std::string> captions, hints;
  bool operator==(const Texts&) const = default;
};

Texts Snapshot(TMFrm& f) {
  Texts t;
  for (const ctl::Control* c : f.All_Controls()) {
    t.captions[c->Name()] = c->Caption();
    t.hints[c->Name()] = c->Hint();
  }
  return t;
}

TEST_F(Language, TablesNameTheirComponents) {
  std::set<const ctl::Control*> seen;
  for (auto table : {Caption_Table(), Hint_Table()})
    for (const Caption_Entry& e : table) {
      SCOPED_TRACE(e.name);
      const ctl::Control& c = e.control(*f);
      EXPECT_EQ(c.Name(), e.name);
      EXPECT_TRUE(seen.insert(&c).second) << "listed twice";
      ASSERT_NE(e.text.english, nullptr);
      EXPECT_STRNE(e.text.english, "");
      if (e.rule == Caption_Rule::English_Only) continue;
      ASSERT_NE(e.text.russian, nullptr);
      EXPECT_STRNE(e.text.russian, "");
    }
  EXPECT_EQ(Caption_Table().size(), 153u);
}

// The English texts are the design texts: the English pass on a fresh window changes nothing
// (on a model with the A2 probe menu, where A2's item reads "A2").
TEST_F(Language, EnglishIsTheDesignText) {
  const Texts design = Snapshot(*f);
  Type_Bit1 = 1;
  Set_Language(*f, false);
  EXPECT_EQ(Snapshot(*f), design);
}

TEST_F(Language, RussianAndBackRestoresEveryText) {
  Pick_Model(35);
  const Texts english = Snapshot(*f);

  Redraw_Req = 0;
  f->Menu_Russian.User_Click();
  EXPECT_EQ(Lang_Russian, 1);
  EXPECT_TRUE(f->Menu_Russian.Checked());
  EXPECT_FALSE(f->Menu_English.Checked());
  EXPECT_EQ(Redraw_Req, 1);
  std::set<std::string> translated;
  for (const Caption_Entry& e : Caption_Table()) {
    translated.insert(e.name);
    const std::string expected = e.rule == Caption_Rule::English_Only ? e.text.english : e.text.russian;
    EXPECT_EQ(e.control(*f).Caption(), expected) << e.name;
  }
  for (const Caption_Entry& e : Hint_Table()) EXPECT_EQ(e.control(*f).Hint(), e.text.russian);
  // Everything outside the table keeps its text, but for the captions the control
  // translation writes in the current language (the V/div headers and the noise range).
  const std::set<std::string> by_translation = {"SpeedButton_VoltsDiv_A1",
                                                "SpeedButton_VoltsDiv_A2", "SpeedButton_50uS_Noise"};
  const Texts russian = Snapshot(*f);
  for (const auto& [name, caption] : english.captions)
    if (!translated.count(name) && !by_translation.count(name))
      EXPECT_EQ(russian.captions.at(name), caption) << name;
  EXPECT_EQ(f->Menu_Language.Caption(), "Language");
  EXPECT_EQ(f->SpeedButton_Run.Caption(), "Пуск");

  Redraw_Req = 0;
  f->Menu_English.User_Click();
  EXPECT_EQ(Lang_Russian, 0);
  EXPECT_TRUE(f->Menu_English.Checked());
  EXPECT_EQ(Redraw_Req, 1);
  EXPECT_EQ(Snapshot(*f), english);
}

// The Language item is written in the English pass only: whatever it reads stays in Russian,
// and English brings "Language" back.
TEST_F(Language, LanguageItemIsWrittenInEnglishOnly) {
  f->Menu_Language.Set_Caption("Language / Язык");
  Set_Language(*f, true);
  EXPECT_EQ(f->Menu_Language.Caption(), "Language / Язык");
  Set_Language(*f, false);
  EXPECT_EQ(f->Menu_Language.Caption(), "Language");
}

TEST_F(Language, A2ItemNamesTheGeneratorWithoutTheA2Probe) {
  struct Case {
    int32_t model;
    bool russian;
    const char* caption;
  } cases[] = {
      {33, false, "A2 (Generator)"}, {35, false, "A2"}, {33, true, "Канал A2 (генератор)"},
      {35, true, "Канал A2"},        {53, true, "Канал A2 (генератор)"}, {34, false, "A2"},
  };
  for (const Case& c : cases) {
    (c.russian ? f->Menu_Russian : f->Menu_English).User_Click();
    Pick_Model(c.model);
    EXPECT_EQ(f->Menu_CH_A2.Caption(), c.caption) << c.model << (c.russian ? " ru" : " en");
  }
}

}  // namespace
