// The generator-program assembler on any text.
//
// It must neither crash nor hang, and what it gives back must hold together: the same text
// gives the same result; a good program fills at most the 2048 words, leaves the rest of the
// image 0, lists every word with its final value and has its labels in order without doubles;
// a bad one names a line of the text and says why in a short printable message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/awg_asm.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "awg_asm: %s\n", what);
  std::abort();
}

// Lines as the assembler counts them: breaks at CR, LF or CR LF, none after a final break.
int32_t Lines_Of(std::string_view s) {
  int32_t n = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    ++n;
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return n + (start < s.size() ? 1 : 0);
}

std::string Hex4(int32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(v));
  return b;
}

bool Printable(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (c == '\n' && i > 0 && s[i - 1] == '\r') continue;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Awg_Assembly a = Awg_Assemble(text);
  const Awg_Assembly again = Awg_Assemble(text);
  Check(a.table == again.table && a.error == again.error && a.error_line == again.error_line &&
            a.listing.size() == again.listing.size(),
        "the same text gave another result");
  Check(a.lines == Lines_Of(text), "line count");
  Check(a.words >= 0 && a.words <= Awg_Memory_Words, "word count beyond the memory");
  for (int32_t i = 0; i < Awg_Memory_Words; ++i) {
    const int32_t w = a.table[static_cast<size_t>(i)];
    Check(w >= 0 && w <= 0xFFFF, "an entry beyond 16 bits");
    Check(i <= a.words || w == 0, "an entry set beyond the program");
  }
  const std::string listing = Awg_Listing_Text(a, "/p/x.kvg", "report");
  Check(listing.rfind(std::string(41, '-') + "\r\n/p/x.kvg\r\n\r\n", 0) == 0, "listing header");

  if (!a.Ok()) {
    Check(a.error_line >= 1 && a.error_line <= a.lines, "error line outside the text");
    for (bool russian : {false, true}) {
      const std::string m = Awg_Error_Message(a, russian);
      Check(m.size() < 400 && Printable(m), "error message long or not printable");
    }
    return 0;
  }
  Check(a.error_line == 0 && a.error_subject.empty(), "error fields on success");
  int32_t code_lines = 0;
  for (const Awg_Listing_Line& l : a.listing) {
    if (l.address < 0) continue;
    Check(l.address == code_lines++, "code lines out of order");
    Check(l.text.size() >= 36 && l.text.compare(l.text.size() - 6, 6,
                                                Hex4(a.table[static_cast<size_t>(l.address)])) == 0,
          "a code line without its word");
  }
  Check(code_lines == a.words, "a word without its code line");
  for (size_t i = 0; i < a.labels.size(); ++i) {
    Check(Check_Label_Name(a.labels[i].name) && !a.labels[i].name.empty(), "a bad label kept");
    Check(a.labels[i].address >= 0 && a.labels[i].address <= a.words, "label address");
    if (i > 0) {
      std::string p = a.labels[i - 1].name, q = a.labels[i].name;
      for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : q) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Check(p != q, "a label twice");
    }
  }
  const std::string summary = Awg_Summary(a, "x.kvg", false, '.');
  Check(summary.rfind("x.kvg\r\n\r\nLines = ", 0) == 0 && Printable(summary), "summary");
  return 0;
}
