// The analysers' manuals tell a first measurement: a command that starts the program on the
// simulated analyser with a band-pass filter attached, then RUN, F5 and the generator on. The
// command printed in each manual, in each language, is run here as the simulator's options it
// sets, and what the chapter says the screen then reads is compared with what the program
// draws: the reference level above the plot, and a response that peaks at the filter's
// frequency (not the flat line of a sweep with nothing attached).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "acquisition/frame_record.h"
#include "display/screen_text.h"
#include "link_fixture.h"
#include "main_window/layout/interface_setup.h"
#include "support/recording_canvas.h"
#include "test_paths.h"

namespace {

struct Manual_Case {
  const char* lang;
  const char* list;  // the manual: "vynard" or "vynard_mini"
};

// The analysers' getting-started chapter as the manual `list` holds it (its only-blocks for
// other manuals left out).
std::string Chapter_For(const Manual_Case& m) {
  std::ifstream in(std::string(KORVIX_TESTS_DIR "/../manual/") + m.lang + "/01-analyser-getting-started.md");
  static const std::regex only(R"(^\s*<!--\s*only\s+([\w\s]+?)\s*-->\s*$)"), end(R"(^\s*<!--\s*end\s*-->\s*$)");
  std::string out, line;
  bool keep = true;
  std::smatch m_only;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m_only, only)) {
      std::istringstream names(m_only[1].str());
      keep = false;
      for (std::string name; names >> name;) keep |= name == m.list;
    } else if (std::regex_match(line, end)) {
      keep = true;
    } else if (keep) {
      out += line + "\n";
    }
  }
  return out;
}

// The first code block that starts the program on a simulated analyser with a network attached,
// as one line (its "\" continuations joined).
std::string First_Measurement_Command(const std::string& chapter) {
  std::istringstream lines(chapter);
  std::string line, block;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      if (inside && block.find("KORVIX_SIM_ANALYSER=") != std::string::npos) return block;
      inside = !inside, block.clear();
    } else if (inside) {
      if (!line.empty() && line.back() == '\\') line.pop_back();
      block += line + " ";
    }
  }
  return {};
}

class Manual_First_Measurement : public Main_Window_Link,
                                 public ::testing::WithParamInterface<Manual_Case> {};

TEST_P(Manual_First_Measurement, ThePrintedCommandShowsWhatTheChapterSays) {
  const std::string chapter = Chapter_For(GetParam());
  const std::string command = First_Measurement_Command(chapter);
  ASSERT_FALSE(command.empty()) << "no command with KORVIX_SIM_ANALYSER in the chapter";
  std::map<std::string, std::string> options;
  std::istringstream words(command);
  std::string word, program;
  for (; words >> word; program = word)
    if (word.rfind("KORVIX_SIM_", 0) == 0 && word.find('=') != std::string::npos)
      options[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
  EXPECT_EQ(program, "vynard") << "the analysers' interface is the program started as vynard: " << command;
  std::smatch ref;
  ASSERT_TRUE(std::regex_search(chapter, ref, std::regex(R"(\*\*(Ref\s+-?\d+\.\d+ dBm)\*\*)")))
      << "the chapter names no reference level";

  // The simulator as the command sets it; the window as RUN leaves it (a Vynard's question
  // answered Yes).
  for (const auto& [name, value] : options)
    if (name != "KORVIX_SIM_PACED") link_test::Set_Option(name.c_str(), value.c_str());
  Select_Device_Model(*f, options["KORVIX_SIM_TYPE"] == "53" ? 53 : 49);
  Connect();
  f->Menu_NA.User_Click();  // F5
  Sweep_Once(1);            // the generator on, RUN

  Recording_Canvas rc;
  Draw_Screen_Text(*f, rc);
  const std::vector<std::string> texts = rc.Texts();
  const std::string wanted = std::regex_replace(ref[1].str(), std::regex(R"(\s+)"), " ");
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return std::regex_replace(t, std::regex(R"(\s+)"), " ") == wanted; }),
            texts.end())
      << "the screen does not read " << wanted << ": " << ::testing::PrintToString(texts);

  // A response, not a flat line: its highest point at the filter's 50 kHz, well above its ends.
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  f->Menu_Markers_1.User_Click();
  const auto level = [&](int i) {
    Marker_x = Marker_At(i);
    return std::stod(Value("V = "));
  };
  int peak = 0;
  double highest = -1e9;
  for (int i = 0; i < n; i += std::max(1, n / 200))
    if (const double v = level(i); v > highest) highest = v, peak = i;
  EXPECT_NEAR(Point_Hz(peak), 50e3, 2e3);
  EXPECT_GT(highest - level(0), 10) << "dB above the sweep's start";
}

INSTANTIATE_TEST_SUITE_P(Manuals, Manual_First_Measurement,
                         ::testing::Values(Manual_Case{"en", "vynard"}, Manual_Case{"en", "vynard_mini"},
                                           Manual_Case{"ru", "vynard"}, Manual_Case{"ru", "vynard_mini"}),
                         [](const auto& info) { return std::string(info.param.lang) + "_" + info.param.list; });

}  // namespace
