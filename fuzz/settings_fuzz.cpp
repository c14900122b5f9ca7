// The INI store and the settings loader on any text.
//
// Input: one mode byte, then the file text. The store must write back only what it reads back
// the same way: the text of a parsed store, parsed again, gives the same text. Then the text is
// loaded as the program loads it, each input in a program started afresh: mode bit 0 clear as a
// .kvs settings file opened in a program started without an INI (the whole File > Open
// Settings path: interface, layout, Apply_Settings), set as the program INI of the start (the
// main window's constructor, then the first paint's set-up). Whatever it loaded must survive a
// save and a load unchanged: what the loader accepts the program writes back the same way at
// the next save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/ini_store.h"
#include "files/settings_store.h"
#include "main_window/start/sc_main.h"
#include "support/fuzz_support.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings: %s\n", what);
  std::abort();
}

std::string Read(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The first line where two texts differ, for the report of a finding.
std::string First_Difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i == 0 ? 0 : a.rfind('\n', i - 1) + 1;
  const auto line = [from](const std::string& s) { return s.substr(from, s.find('\r', from) - from); };
  return "\"" + line(a) + "\" then \"" + line(b) + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool as_ini = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Ini_Store store;
  store.Parse(text);
  const std::string written = store.Text();
  Ini_Store again;
  again.Parse(written);
  Check(again.Text() == written, "a store's text reads back as another text");

  const auto* file = data + 1;
  TMFrm& form = as_ini ? fuzz::Start_Program(file, size - 1) : fuzz::Start_Program();
  if (!as_ini) Load_Settings_File(form, fuzz::Input_File(file, size - 1, ".kvs"));

  const std::string first = fuzz::Scratch_Folder() + "/first.kvs";
  const std::string second = fuzz::Scratch_Folder() + "/second.kvs";
  Check(Try_Save_Settings(form, first, false), "the settings could not be saved");
  Load_Settings_File(form, first);
  Check(Try_Save_Settings(form, second, false), "the settings could not be saved again");
  const std::string first_text = Read(first), second_text = Read(second);
  if (first_text != second_text)
    std::fprintf(stderr, "settings: %s\n", First_Difference(first_text, second_text).c_str());
  Check(first_text == second_text, "loaded settings are saved differently the next time");
  return 0;
}
