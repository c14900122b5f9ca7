// The glyphs of one font as Qt draws them, each rendered once, and how Qt sets them side by side:
// a text of glyphs already kept is laid out and drawn without asking Qt, so a readout of new
// digits costs no more than one drawn before.
//
// Qt places the glyphs of the screen fonts at whole pixels, each at the advance of the one before
// it plus the kerning of the pair, and replaces some pairs by a ligature ("fi"). When a glyph is
// added, the cache learns what Qt does with every pair it forms with the glyphs kept, from Qt's
// own layout of a test line. Qt shapes a text in runs of one script (a character common to all
// scripts, such as digits and punctuation, joins the run before it, or the first run when it
// leads) and never kerns across runs; the cache follows the same runs and learns each pair in
// every script it can meet.
//
// Lay_Out leaves a text to Qt (false) when it holds a character the font lacks (Qt would take it
// from another font), right-to-left text, combining marks, control or format characters, a
// script other than Latin and Cyrillic (characters common to all scripts aside), a pair that Qt
// shapes in a way the cache does not follow (a ligature of three characters, a glyph changed by
// its neighbour), or more than Max_Text_Bytes.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/qt/qt_text_ink.h"

namespace qtb {

class Glyph_Cache {
 public:
  // `font` as it is drawn (its pixel size set), the baseline `ascent` below the top of the cell.
  Glyph_Cache(const QFont& font, int ascent);

  // A glyph, or a ligature of two characters: its advance, and its ink with the pen at the
  // top-left corner of the text cell.
  struct Glyph {
    int advance = 0;
    Text_Ink ink;
  };
  // A glyph of a laid-out text, its pen this far right of the text's start.
  struct Placed {
    int glyph = 0;
    int x = 0;
  };

  // Lays `text` (UTF-8) out as Qt would, into `out`, its advance into `width`; learns the
  // characters not kept yet. False when the text is left to Qt.
  bool Lay_Out(std::string_view text, std::vector<Placed>& out, int& width);
  const Glyph& Glyph_At(int glyph) const { return units_[static_cast<size_t>(glyph)].glyph; }

  // The ink of laid-out glyphs, combined as QPainter combines overlapping glyphs, in `coverage`
  // (the caller keeps it from text to text); `box` is placed relative to the pen at the text's
  // start (empty when there is no ink, or too much).
  void Compose(std::span<const Placed> placed, Ink_Box& box, std::vector<uint8_t>& coverage) const;

  size_t Glyph_Count() const { return units_.size(); }
  // Glyphs (ligatures included) kept at most, characters looked up (those left to Qt included)
  // and pairs that Qt sets otherwise than advance to advance: a new character beyond them starts
  // the cache afresh. (Only the pairs of the last character learnt, and of ligatures it forms,
  // go past Max_Pairs: up to 6 x Max_Glyphs each.)
  static constexpr size_t Max_Glyphs = 256;
  static constexpr size_t Max_Chars = 1024;
  static constexpr size_t Max_Pairs = 4096;
  static constexpr size_t Max_Text_Bytes = 1024;
  // Fonts up to this pixel size get a cache (the readouts' are 11 to 15): a glyph's ink grows with
  // the square of the size, and from 64 on Qt draws text as outlines, not glyph by glyph.
  static constexpr int Max_Pixel_Size = 32;

 private:
  enum class Script : uint8_t { Common, Latin, Cyrillic };
  struct Unit {
    Glyph glyph;
    QString text;  // its character, or the two of a ligature
    Script script = Script::Common;
    quint32 index = 0;       // the font's glyph
    bool has_pairs = false;  // some glyph after it kerns or joins it
  };
  // What Qt does with two glyphs next to each other in a run of one script, where it is not
  // just to set the second at the first's advance.
  struct Pair {
    int kerning = 0;
    int ligature = -1;  // the unit Qt sets in place of both
    bool qt_only = false;
  };
  struct Char {
    int unit;
    Script script;  // its own, then the script of its run
  };
  // Qt's layout of one line: its glyphs and their pen positions.
  struct Shaped {
    QList<quint32> glyphs;
    QList<double> x;
  };
  enum class Found { All, Qt_Only, Full };

  static QString Run_Starter(Script script);
  Found Find_Chars(std::string_view text);
  int Add_Char(char32_t c);
  bool Cacheable(char32_t c, Script& script) const;
  void Resolve_Runs();
  bool Place(std::vector<Placed>& out, int& width) const;
  const Pair* Find_Pair(int left, int right, Script run) const;
  void Clear();

  void Learn_Pending();
  void Learn(int unit, Script run);
  bool Learn_In_One_Line(int unit, Script run, const std::vector<int>& partners);
  void Learn_Pair(int left, int right, Script run);
  void Record_Kerning(int left, int right, Script run, double gap);
  int Add_Ligature(int left, int right, Script run, quint32 glyph);
  Shaped Shape(const QString& text) const;

  QFont font_;
  QFontMetrics metrics_;
  QRawFont raw_;
  int ascent_ = 0;
  bool followed_[3] = {true, false, false};  // per script: the font has its run starter
  std::vector<Unit> units_;
  // The unit of each character looked up (Qt_Char: left to Qt): the alphabets of the cache's
  // scripts in a table, the rest in a map.
  static constexpr int Unknown_Char = -2, Qt_Char = -1;
  static constexpr char32_t Table_Chars = 0x500;
  int Unit_Of(char32_t c) const;
  void Remember(char32_t c, int unit);
  std::vector<int16_t> char_table_;
  std::unordered_map<char32_t, int> char_map_;
  size_t chars_known_ = 0;
  std::unordered_map<uint64_t, Pair> pairs_;
  std::vector<Char> chars_;  // of the text being laid out
  std::vector<int> to_learn_;
};

}  // namespace qtb
