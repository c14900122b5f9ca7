#include "platform/ui_services.h"

#include <cstdio>
#include <cstdlib>

namespace ui {
namespace {
Services* installed = nullptr;
}

Services& Ui() {
  if (!installed) {
    std::fputs("korvix: no UI services installed\n", stderr);
    std::abort();
  }
  return *installed;
}

void Install(Services* services) { installed = services; }

std::string One_Line(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

int Safe_Answer(unsigned flags) {
  const unsigned buttons = flags & MB_BUTTONS_MASK;
  return buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
}

int Unattended_Services::Message_Box(const std::string& caption, const std::string& text, unsigned flags) {
  const std::string line = One_Line(text);
  const int answer = Safe_Answer(flags);
  std::fprintf(stderr, "korvix: %s: %s (answered %s: no one to ask)\n", caption.c_str(), line.c_str(),
               answer == IDNO ? "No" : answer == IDOK ? "OK" : "Cancel");
  return answer;
}

}  // namespace ui
