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

}  // namespace ui
