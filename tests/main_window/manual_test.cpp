// The manuals against the program itself. The index lists every menu item of every model's
// interface with its path and its shortcut, and nothing else. Every shortcut that a menu item of the interface
// carries and every key that the main window's key handler takes, found by walking the real
// menus and pressing every key in every mode, is described in the keyboard chapter of each
// manual, in each language, and the chapter names no key that does nothing. Every menu path a
// chapter names ("**View > Display > Grid**") is one of the program's, in the chapter's
// language. Every message of
// the link supervisor, and of the driver errors it reports, is in the troubleshooting chapter.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/fpga_source.h"
#include "acquisition/usb_access.h"
#include "acquisition/services.h"
#include "acquisition/usb_func.h"
#include "files/settings_store.h"
#include "files/temp_dir.h"
#include "support/fpga_places.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/layout/language.h"
#include "main_window/main_window_fixture.h"
#include "main_window/panel/keyboard.h"
#include "main_window/panel/supervisor.h"
#include "test_paths.h"
#include "window_state/device_types.h"

namespace {

namespace vk = ctl::vk;

const std::string Manual_Dir = KORVIX_TESTS_DIR "/../manual/";

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A key as a user reads it on the keyboard, with its modifiers: "Ctrl+Shift+Left".
std::string Chord_Name(int key, unsigned shift) {
  std::string name;
  if (shift & ctl::Shift_Ctrl) name += "Ctrl+";
  if (shift & ctl::Shift_Shift) name += "Shift+";
  if (key >= vk::F(1) && key <= vk::F(24)) return name + "F" + std::to_string(key - vk::F1 + 1);
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return name + char(key);
  switch (key) {
    case vk::Left: return name + "Left";
    case vk::Right: return name + "Right";
    case vk::Up: return name + "Up";
    case vk::Down: return name + "Down";
    case vk::Space: return name + "Space";
    case vk::Return: return name + "Enter";
    default: return name + "key " + std::to_string(key);
  }
}

// Takes every modal form and box as cancelled and keeps the boxes' texts: the keys that open
// the keypad are pressed here only to learn that they act.
class Accepting_Ui : public ui::Services {
 public:
  std::vector<std::string> texts;
  int Message_Box(const std::string&, const std::string& text, unsigned) override {
    texts.push_back(text);
    return ui::IDCANCEL;
  }
  int modals = 0;
  int Show_Modal(ctl::Form&) override { return ++modals, 2; }
  bool Open_File(ui::File_Dialog&) override { return false; }
  bool Save_File(ui::File_Dialog&) override { return false; }
  bool Choose_Color(int32_t&) override { return false; }
  void Popup(ctl::Popup_Menu&, int, int) override {}
  bool Wait_Until(const std::function<bool()>&, const std::function<bool()>&) override { return false; }
  bool Open_Document(const std::string&, std::function<void()>) override { return false; }
  void Raise_Main_Window() override {}
};

// Puts `stand_in` in place of the fixture's fake for the scope, whatever ends it.
class Using_Ui {
 public:
  Using_Ui(ui::Services& stand_in, ui::Services& fixture) : fixture_(fixture) { ui::Install(&stand_in); }
  ~Using_Ui() { ui::Install(&fixture_); }

 private:
  ui::Services& fixture_;
};

// The keyboard chapter a manual's list names.
std::string Keyboard_Chapter(const std::string& lang, const std::string& list) {
  std::istringstream names(Read(Manual_Dir + lang + "/" + list + ".list"));
  for (std::string name; std::getline(names, name);)
    if (name.find("keyboard") != std::string::npos) return Manual_Dir + lang + "/" + name;
  return {};
}

// A chord's keys renamed by `names`, its modifiers kept.
std::string Renamed_Keys(const std::string& chord, const std::map<std::string, std::string>& names) {
  std::string out;
  std::istringstream parts(chord);
  for (std::string part; std::getline(parts, part, '+');) {
    const auto it = names.find(part);
    out += (out.empty() ? "" : "+") + (it == names.end() ? part : it->second);
  }
  return out;
}

// A chord as the Russian chapter writes it ("Ctrl+Влево") in the names above ("Ctrl+Left").
std::string English_Key_Names(const std::string& chord) {
  static const std::map<std::string, std::string> names = {
      {"Пробел", "Space"}, {"Влево", "Left"}, {"Вправо", "Right"}, {"Вверх", "Up"}, {"Вниз", "Down"}};
  return Renamed_Keys(chord, names);
}

// And back: a chord as the Russian chapters write it.
std::string Russian_Key_Names(const std::string& chord) {
  static const std::map<std::string, std::string> names = {
      {"Space", "Пробел"}, {"Left", "Влево"}, {"Right", "Вправо"}, {"Up", "Вверх"}, {"Down", "Вниз"}};
  return Renamed_Keys(chord, names);
}

// Every `chord` written in backticks that looks like a key.
std::set<std::string> Chords_In(const std::string& text) {
  std::set<std::string> out;
  static const std::set<std::string> keys = {"Left", "Right", "Up", "Down", "Space", "Enter"};
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string token = English_Key_Names(text.substr(open + 1, close - open - 1));
    open = close;
    std::string key = token;
    for (const char* mod : {"Ctrl+", "Shift+"})
      if (key.rfind(mod, 0) == 0) key = key.substr(std::string(mod).size());
    const bool f_key = key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]));
    const bool single = key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]));
    if (f_key || single || keys.count(key)) out.insert(token);
  }
  return out;
}

// Runs of blanks and line ends as one blank, without blanks at either end.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A box's text as lines, each squeezed.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    out.push_back(Squeezed(text.substr(from, end - from)));
  out.push_back(Squeezed(text.substr(from)));
  return out;
}

class Manual : public Main_Window_Test {
 protected:
  Temp_Dir dir;
  // A fresh main window for the model.
  void Fresh(int32_t model) {
    Reset_Program_Globals();
    Destroy_All_Forms();
    Create_All_Forms();
    f = MFrm;
    WIN_DT = model;
    Setup_Interface(*f);
    Controls_To_Settings(*f);
  }

  // Visible, as every item above it.
  static bool Shown(const ctl::Menu_Item& m) {
    for (const ctl::Menu_Item* p = &m; p; p = p->Parent_Item())
      if (!p->Visible()) return false;
    return true;
  }
  static void Collect_Shortcuts(const ctl::Menu_Item& item, std::set<std::string>& out) {
    if (item.Short_Cut && Shown(item)) out.insert(Chord_Name(item.Short_Cut.key, item.Short_Cut.shift));
    for (const ctl::Menu_Item* child : item.Items()) Collect_Shortcuts(*child, out);
  }

  using Mode = void (*)(TMFrm&);

  // What a key does: the buttons whose handlers it ran, the settings the program would save
  // after it, the run buttons and what the keypad was opened for.
  std::string Effect(int32_t model, Mode mode, int key, unsigned shift) {
    Fresh(model);
    mode(*f);
    std::string ran;
    for (ctl::Control* c : f->All_Controls())
      if (auto* b = dynamic_cast<ctl::Speed_Button*>(c))
        b->On_Click = [b, &ran, was = b->On_Click] {
          ran += b->Name() + " ";
          if (was) was();
        };
    accepting.modals = 0;
    int k = key;
    f->On_Key_Down(k, shift);
    const std::string ini = (dir.path / "effect.ini").string();
    std::string reason;
    EXPECT_TRUE(Try_Save_Settings(*f, ini, true, &reason)) << reason;
    return ran + Read(ini) + std::to_string(f->SpeedButton_Run.Down()) +
           std::to_string(f->SpeedButton_Sngl.Down()) + std::to_string(f->SpeedButton_GenOn.Down()) +
           " keypad " + std::to_string(Form_DInput->Mode) + " shown " + std::to_string(accepting.modals);
  }

  // Every key, with and without Ctrl and Shift, in each mode of the plot that the handler
  // knows: the chords it takes (`acting`), and of them those that a user must be told of
  // (`distinct`): a chord whose modifiers change nothing in what the key does (the same effect
  // as the key with fewer of them) is that key.
  struct Keys {
    std::set<std::string> acting, distinct;
  };
  Keys Handler_Keys(int32_t model) {
    const std::vector<Mode> modes = {
        [](TMFrm&) {},
        [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true), FFT_Ave_On = 1; },
        [](TMFrm& w) { w.Menu_NA.Set_Checked(true); },
        [](TMFrm& w) { w.Menu_AA.Set_Checked(true), w.Menu_AA_G1_SWR.Set_Checked(true); },
        [](TMFrm& w) { w.Menu_AA.Set_Checked(true), w.Menu_AA_G1_Q.Set_Checked(true); },
    };
    const unsigned Ctrl = ctl::Shift_Ctrl, Shift = ctl::Shift_Shift;
    Keys out;
    for (Mode mode : modes) {
      std::map<unsigned, std::set<int>> acted_keys;
      for (unsigned shift : {0u, Ctrl, Shift, Ctrl | Shift})
        // A key that acted may have changed the mode: the next one starts afresh.
        for (int key = 1, acted = 1; key < 256; ++key) {
          if (key == vk::Shift || key == vk::Control || key == vk::Menu) continue;
          if (acted) Fresh(model), mode(*f);
          int k = key;
          f->On_Key_Down(k, shift);
          acted = k == 0;
          if (acted) acted_keys[shift].insert(key);
        }
      // Each chord's effect is worked out once (a fresh window each time: the costly part).
      std::map<std::pair<int, unsigned>, std::string> effects;
      const auto effect = [&](int key, unsigned shift) -> const std::string& {
        auto [it, added] = effects.try_emplace({key, shift});
        if (added) it->second = Effect(model, mode, key, shift);
        return it->second;
      };
      for (const auto& [shift, keys] : acted_keys)
        for (int key : keys) {
          bool same = false;
          for (unsigned fewer : {0u, Ctrl, Shift})
            if (!same && fewer != shift && (fewer & ~shift) == 0 && acted_keys[fewer].count(key) &&
                effect(key, fewer) == effect(key, shift))
              same = true;
          out.acting.insert(Chord_Name(key, shift));
          if (!same) out.distinct.insert(Chord_Name(key, shift));
        }
    }
    return out;
  }

  Accepting_Ui accepting;
};

// A manual's list and the model whose interface it describes.
struct Manual_Of {
  const char* list;
  int32_t model;
};

class Manual_Keyboard : public Manual, public ::testing::WithParamInterface<Manual_Of> {};

TEST_P(Manual_Keyboard, EveryShortcutAndKeyIsInTheKeyboardChapter) {
  const Manual_Of m = GetParam();
  std::set<std::string> menu;
  Keys program;
  {
    Using_Ui using_ui(accepting, ui);
    Fresh(m.model);
    Collect_Shortcuts(f->Main_Menu1, menu);
    program = Handler_Keys(m.model);
  }
  ASSERT_GT(menu.size(), 20u) << "the menus carry their shortcuts";
  ASSERT_TRUE(program.distinct.count("Left") && program.distinct.count("Ctrl+Right")) << "the handler was reached";
  program.distinct.insert(menu.begin(), menu.end());
  program.acting.insert(menu.begin(), menu.end());

  for (const char* lang : {"en", "ru"}) {
    const std::string chapter = Keyboard_Chapter(lang, m.list);
    SCOPED_TRACE(chapter);
    ASSERT_FALSE(chapter.empty()) << lang << "/" << m.list << ".list names no keyboard chapter";
    const std::string text = Read(chapter);
    ASSERT_FALSE(text.empty()) << "missing";
    const std::set<std::string> described = Chords_In(text);
    for (const std::string& chord : program.distinct)
      EXPECT_TRUE(described.count(chord)) << "`" << chord << "` acts but is not described";
    for (const std::string& chord : described)
      EXPECT_TRUE(program.acting.count(chord)) << "`" << chord << "` is described but does nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Manuals, Manual_Keyboard,
                         ::testing::Values(Manual_Of{"korvix", 35}, Manual_Of{"vynard", 49},
                                           Manual_Of{"vynard_mini", 53}),
                         [](const auto& info) { return std::string(info.param.list); });

const Device_Model* Find_Model(const std::string& name) {
  for (const Device_Model& m : Device_Models)
    if (name == m.name) return &m;
  return nullptr;
}

// The rows of a chapter's table of models, by the model each names, as their cells without the
// bold marks.
std::map<std::string, std::vector<std::string>> Model_Rows(const std::string& text) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (char c : line.substr(1)) {
      if (c == '|') {
        cells.push_back(Squeezed(cell));
        cell.clear();
      } else if (c != '*') {
        cell += c;
      }
    }
    if (cells.size() == 7 && Find_Model(cells[0])) rows[cells[0]] = cells;
  }
  return rows;
}

TEST_F(Manual, TheTableOfModelsIsWhatTheInterfaceOfEachModelShows) {
  struct Words {
    const char* lang;
    const char *input, *generator, *automatic, *by_hand;
  };
  for (const Words w : {Words{"en", "input", "generator", "automatic", "by hand"},
                        Words{"ru", "вход", "генератор", "автоматически", "вручную"}})
    for (const char* chapter : {"01-getting-started.md", "01-analyser-getting-started.md"}) {
      SCOPED_TRACE(std::string(w.lang) + "/" + chapter);
      const auto rows = Model_Rows(Read(Manual_Dir + w.lang + "/" + chapter));
      EXPECT_GE(rows.size(), 2u) << "no table of models";
      for (const auto& [name, cells] : rows) {
        SCOPED_TRACE(name);
        Fresh(Find_Model(name)->code);
        std::string a1_largest;
        for (const ctl::Speed_Button* b : f->Volts_Div_Buttons_A1())
          if (b->Visible()) {
            a1_largest = b->Caption();
            break;
          }
        const bool a2 = f->SpeedButton_VoltsDiv_A2.Visible(), a2_input = Shown(f->Menu_Probe_A2);
        const bool a2_generator = Shown(f->Menu_CH_GEN) || (a2 && !a2_input);
        const bool generator = Shown(f->Menu_GeneratorSet);
        ASSERT_EQ(generator, Shown(f->Menu_LCMeter) && Shown(f->Menu_NA) && Shown(f->Menu_AA));
        const auto mark = [](bool yes) { return std::string(yes ? "✓" : "—"); };
        EXPECT_EQ(cells[1].rfind(a1_largest + " .. ", 0), 0u) << cells[1];
        EXPECT_EQ(cells[1].find("AC") != std::string::npos, !f->SpeedButton_AC_A1.Enabled()) << cells[1];
        if (!a2) {
          EXPECT_EQ(cells[2], "—");
        }
        EXPECT_EQ(cells[2].find(w.input) != std::string::npos, a2_input) << cells[2];
        EXPECT_EQ(cells[2].find(w.generator) != std::string::npos, a2_generator) << cells[2];
        EXPECT_EQ(cells[3], mark(Shown(f->Menu_CH_D1) && Shown(f->Menu_CH_D4)));
        EXPECT_EQ(cells[4], mark(generator));
        EXPECT_EQ(cells[5], mark(Shown(f->Menu_Low_V_Div)));
        EXPECT_EQ(cells[6], Type_Mini ? w.by_hand : w.automatic);
      }
    }
}

// A menu item's caption as the menu shows it: "&&" is an "&", a single "&" marks the access key.
std::string Shown_Caption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') out += caption[i];
    else if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
  }
  return out;
}

// Every path of the menu under `item`, "View > Display > Grid", its prefixes too.
void Collect_Paths(const ctl::Menu_Item& item, const std::string& above, std::set<std::string>& out) {
  for (const ctl::Menu_Item* child : item.Items()) {
    if (child->Is_Separator()) continue;
    const std::string path = (above.empty() ? "" : above + " > ") + Shown_Caption(child->Caption());
    out.insert(path);
    Collect_Paths(*child, path, out);
  }
}

// A table's escaped "\|" (in "|Z|") as a character of its cell, and back.
constexpr char Cell_Bar = '\x01';
std::string Cell_Bars_Hidden(std::string text) {
  for (size_t at; (at = text.find("\\|")) != std::string::npos;) text.replace(at, 2, 1, Cell_Bar);
  return text;
}
std::string Cell_Bars_Shown(std::string text) {
  std::replace(text.begin(), text.end(), Cell_Bar, '|');
  return text;
}

// The menu paths a chapter names: the bold ones and the table cells that are one, each starting
// with a caption of the menu bar.
std::vector<std::string> Paths_Named(const std::string& markdown, const std::set<std::string>& tops) {
  const std::string text = Cell_Bars_Hidden(markdown);
  std::vector<std::string> out;
  static const std::regex bold(R"(\*\*([^*]+? > [^*]+?)\*\*)"), cell(R"(\|\s*([^|*`]+? > [^|*`]+?)\s*(?=\|))");
  for (const std::regex* re : {&bold, &cell})
    for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it) {
      const std::string path = Cell_Bars_Shown(Squeezed((*it)[1]));
      if (tops.count(path.substr(0, path.find(" > ")))) out.push_back(path);
    }
  return out;
}

// Whether a path a chapter names is the program's: as it stands, or followed by the item's
// shortcut in brackets or the mode it is in ("in the network analyser", "в измерителе АЧХ"), or
// as a range of its last item ("Row Binary > A1... .. D4...").
bool Is_Program_Path(const std::string& named, const std::set<std::string>& paths) {
  if (paths.count(named)) return true;
  static const std::regex tail(R"( (\(.*\)|in .*|в .*)$)");
  const std::string path = std::regex_replace(named, tail, "");
  const size_t range = path.find(" .. "), last = path.rfind(" > ", range);
  if (range != std::string::npos && last != std::string::npos) {
    const std::string first = path.substr(0, range);
    return paths.count(first) && paths.count(path.substr(0, last + 3) + path.substr(range + 4));
  }
  return paths.count(path) > 0;
}

TEST_F(Manual, EveryMenuPathAChapterNamesIsOneOfTheProgramsMenus) {
  for (const bool russian : {false, true}) {
    std::set<std::string> paths, tops;
    for (const Device_Model& m : Device_Models) {
      Fresh(m.code);
      Set_Language(*f, russian);
      Collect_Paths(f->Main_Menu1, "", paths);
      for (const ctl::Menu_Item* top : f->Main_Menu1.Items()) tops.insert(Shown_Caption(top->Caption()));
    }
    ASSERT_GT(paths.size(), 100u) << "the menus were walked";
    const std::string folder = Manual_Dir + (russian ? "ru" : "en");
    int named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".md") continue;
      SCOPED_TRACE(entry.path().string());
      for (const std::string& path : Paths_Named(Read(entry.path().string()), tops)) {
        ++named;
        EXPECT_TRUE(Is_Program_Path(path, paths)) << "\"" << path << "\" is no menu path of the program";
      }
    }
    EXPECT_GT(named, 30) << "the chapters' menu paths were found";
  }
  Set_Language(*f, false);
}

// Every menu item that does something (one without items under it), as the menus of the
// interface show it: its path and its shortcut ("" when it has none).
void Collect_Leaves(const ctl::Menu_Item& item, const std::string& above, bool russian,
                    std::map<std::string, std::string>& out) {
  for (const ctl::Menu_Item* child : item.Items()) {
    if (child->Is_Separator() || !child->Visible()) continue;
    const std::string path = (above.empty() ? "" : above + " > ") + Shown_Caption(child->Caption());
    if (!child->Items().empty()) {
      Collect_Leaves(*child, path, russian, out);
      continue;
    }
    std::string key;
    if (child->Short_Cut) key = Chord_Name(child->Short_Cut.key, child->Short_Cut.shift);
    out[path] = russian ? Russian_Key_Names(key) : key;
  }
}

// The rows of the index chapter's table: the menu path and the key, without backticks.
std::map<std::string, std::string> Index_Rows(const std::string& text) {
  std::map<std::string, std::string> rows;
  static const std::regex row(R"(^\| [^|]+ \| ([^|]+?) \| ([^|]+?) \|\s*$)");
  std::istringstream lines(Cell_Bars_Hidden(text));
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, m, row) && m[1].str().find(" > ") != std::string::npos) {
      std::string key = m[2].str();
      key.erase(std::remove(key.begin(), key.end(), '`'), key.end());
      rows[Cell_Bars_Shown(m[1].str())] = key == "—" ? "" : key;
    }
  return rows;
}

TEST_F(Manual, TheIndexListsEveryMenuItemWithItsShortcut) {
  for (const bool russian : {false, true}) {
    std::map<std::string, std::string> program;
    for (const Device_Model& m : Device_Models) {
      Fresh(m.code);
      Set_Language(*f, russian);
      Collect_Leaves(f->Main_Menu1, "", russian, program);
    }
    const std::string chapter = Manual_Dir + (russian ? "ru" : "en") + "/16-index.md";
    SCOPED_TRACE(chapter);
    const auto index = Index_Rows(Read(chapter));
    ASSERT_GT(program.size(), 50u) << "the menus were walked";
    for (const auto& [path, key] : program) {
      const auto it = index.find(path);
      if (it == index.end()) ADD_FAILURE() << "\"" << path << "\" is not in the index";
      else EXPECT_EQ(it->second, key) << "the key of \"" << path << "\"";
    }
    for (const auto& [path, key] : index)
      EXPECT_TRUE(program.count(path)) << "\"" << path << "\" is in the index but no menu item of the program";
  }
  Set_Language(*f, false);
}

// What the program adds under the supervisor's and the driver's texts: the FPGA image refused,
// named but missing, or only the placeholder (its folder missing too), and each reason why this
// user may not open an attached instrument. A line that is a path or a command stands for
// itself; a refused length is cut at its number.
std::string Added_Lines_Without_Paths(bool russian) {
  Lang_Russian = russian;
  std::vector<std::string> texts;
  {
    Fpga_Places places;
    Fpga_Places::Write(places.User_Path(), std::vector<uint8_t>(12));
    Take_FPGA_Image();
    texts.push_back(FPGA_Failure_Note());
    setenv("KORVIX_FPGA_IMAGE", (places.Folder() / "none.bin").c_str(), 1);
    Take_FPGA_Image();
    texts.push_back(FPGA_Failure_Note());
    unsetenv("KORVIX_FPGA_IMAGE");
    std::filesystem::remove_all(places.Folder() / "data");
    Take_FPGA_Image();
    Note_Placeholder_Not_Started();
    texts.push_back(FPGA_Failure_Note());
    Forget_FPGA_Failure_Note();
  }
  for (const Access_Refusal refusal :
       {Access_Refusal::No_Rule, Access_Refusal::Not_Plugged_In_Again, Access_Refusal::Not_In_Group,
        Access_Refusal::Group_Not_In_Session, Access_Refusal::Refused_Anyway}) {
    texts.push_back(Device_Access_Text({refusal, "/dev/bus/usb/001/002", "/x/60-korvix.rules", "plugdev", false}));
    texts.push_back(Device_Access_Text({refusal, "/dev/bus/usb/001/002", "", "plugdev", false}));
  }
  std::string lines;
  for (const std::string& text : texts)
    for (const std::string& line : Lines_Of(text)) {
      if (line.empty() || line[0] == '/' || line.starts_with("sudo ") || line.starts_with("mkdir ")) continue;
      lines += line.substr(0, line.find("12")) + "\r\n";
    }
  Lang_Russian = false;
  return lines;
}

TEST_F(Manual, EveryMessageOfTheLinkSupervisorIsInTheTroubleshootingChapter) {
  ASSERT_GE(Supervisor_Messages().size(), 7u);
  for (const bool russian : {false, true}) {
    const std::string chapter = Manual_Dir + (russian ? "ru" : "en") + "/14-troubleshooting.md";
    SCOPED_TRACE(chapter);
    const std::string text = Squeezed(Read(chapter));
    ASSERT_FALSE(text.empty()) << "missing";
    std::vector<std::string> shown;
    for (const Supervisor_Message& m : Supervisor_Messages())
      shown.push_back(russian ? m.text_ru : m.text_en);
    // The driver errors a failed re-open reports, as the box shows them.
    Accepting_Ui boxes;
    {
      Using_Ui using_ui(boxes, ui);
      Lang_Russian = russian;
      for (const int32_t code : {1, 2, 3, Usb_No_Library, Ft_Entries[0].error_code}) Usb_Error_Message(code);
    }
    shown.insert(shown.end(), boxes.texts.begin(), boxes.texts.end());
    shown.push_back(Added_Lines_Without_Paths(russian));
    for (const std::string& message : shown)
      for (std::string line : Lines_Of(message)) {
        // The missing entry point's name stands for every one of them.
        if (line.rfind("Can't find ", 0) == 0) line = "Can't find ";
        EXPECT_NE(text.find(line), std::string::npos) << "\"" << line << "\" is not explained";
      }
  }
}

}  // namespace
