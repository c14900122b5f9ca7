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

int Unattended_Services::Message_Box(const std::string& caption, const std::string& text, unsigned flags) {
  std::string line = text;
  for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
  const unsigned buttons = flags & MB_BUTTONS_MASK;
  const int answer = buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
  std::fprintf(stderr, "korvix: %s: %s (answered %s: no one to ask)\n", caption.c_str(), line.c_str(),
               answer == IDNO ? "No" : answer == IDOK ? "OK" : "Cancel");
  return answer;
}

}  // namespace ui
