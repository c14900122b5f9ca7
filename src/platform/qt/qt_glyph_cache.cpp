#include "platform/qt/qt_glyph_cache.h"

#include <QChar>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>

namespace qtb {
namespace {

// The next character of UTF-8 text at `i` (moved past it); false for bytes that are not UTF-8.
bool Next_Char(std::string_view text, size_t& i, char32_t& c) {
  const auto byte = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  int extra;
  char32_t least;
  if (b0 < 0x80) {
    c = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - i <= static_cast<size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

Glyph_Cache::Glyph_Cache(const QFont& font, int ascent)
    : font_(font), metrics_(font), raw_(QRawFont::fromFont(font)), ascent_(ascent) {
  units_.reserve(Max_Glyphs);
  chars_.reserve(Max_Text_Bytes);
  char_table_.assign(Table_Chars, Unknown_Char);
  for (const Script s : {Script::Latin, Script::Cyrillic})
    followed_[static_cast<int>(s)] = raw_.supportsCharacter(Run_Starter(s).at(0));
}

bool Glyph_Cache::Lay_Out(std::string_view text, std::vector<Placed>& out, int& width) {
  if (text.size() > Max_Text_Bytes) return false;
  Found found = Find_Chars(text);
  if (found == Found::Full) {
    Clear();
    found = Find_Chars(text);
  }
  if (found != Found::All) return false;
  Resolve_Runs();
  return Place(out, width);
}

void Glyph_Cache::Clear() {
  units_.clear();
  std::fill(char_table_.begin(), char_table_.end(), Unknown_Char);
  char_map_.clear();
  chars_known_ = 0;
  pairs_.clear();
}

// ---- Characters ---------------------------------------------------------------------------------

// A letter of each script the cache follows, set before a test line so that the characters common
// to all scripts in it run in that script (none for runs of those alone).
QString Glyph_Cache::Run_Starter(Script script) {
  switch (script) {
    case Script::Latin: return QStringLiteral("x");
    case Script::Cyrillic: return QStringLiteral("\u0436");
    default: return QString();
  }
}

Glyph_Cache::Found Glyph_Cache::Find_Chars(std::string_view text) {
  chars_.clear();
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    if (!Next_Char(text, i, c)) return Found::Qt_Only;
    int unit = Unit_Of(c);
    if (unit == Unknown_Char) {
      if (units_.size() >= Max_Glyphs || chars_known_ >= Max_Chars || pairs_.size() >= Max_Pairs) return Found::Full;
      unit = Add_Char(c);
    }
    if (unit == Qt_Char) return Found::Qt_Only;
    chars_.push_back({unit, units_[static_cast<size_t>(unit)].script});
  }
  return Found::All;
}

int Glyph_Cache::Unit_Of(char32_t c) const {
  if (c < Table_Chars) return char_table_[c];
  const auto it = char_map_.find(c);
  return it == char_map_.end() ? Unknown_Char : it->second;
}

void Glyph_Cache::Remember(char32_t c, int unit) {
  if (c < Table_Chars) char_table_[c] = static_cast<int16_t>(unit);
  else char_map_[c] = unit;
  ++chars_known_;
}

// Latin and Cyrillic letters and the characters common to all scripts that run left to right or
// take the direction around them, which the font has (and the letter that starts its script's
// test lines).
bool Glyph_Cache::Cacheable(char32_t c, Script& script) const {
  switch (QChar::script(c)) {
    case QChar::Script_Common: script = Script::Common; break;
    case QChar::Script_Latin: script = Script::Latin; break;
    case QChar::Script_Cyrillic: script = Script::Cyrillic; break;
    default: return false;
  }
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: case QChar::Other_NotAssigned:
    case QChar::Separator_Line: case QChar::Separator_Paragraph:
      return false;
    default: break;
  }
  switch (QChar::direction(c)) {
    case QChar::DirL: case QChar::DirEN: case QChar::DirES: case QChar::DirET: case QChar::DirCS:
    case QChar::DirWS: case QChar::DirON:
      break;
    default: return false;
  }
  return followed_[static_cast<int>(script)] && raw_.supportsCharacter(c);
}

int Glyph_Cache::Add_Char(char32_t c) {
  Script script;
  Shaped alone;
  const QString text = QString::fromUcs4(&c, 1);
  if (Cacheable(c, script)) alone = Shape(text);
  if (alone.glyphs.size() != 1) {
    Remember(c, Qt_Char);
    return Qt_Char;
  }
  const int unit = static_cast<int>(units_.size());
  units_.push_back({Glyph{metrics_.horizontalAdvance(text), Render_Text_Ink(font_, metrics_, ascent_, text)},
                    text, script, alone.glyphs[0], false});
  Remember(c, unit);
  to_learn_.push_back(unit);
  Learn_Pending();
  return unit;
}

// ---- Layout -------------------------------------------------------------------------------------

// Each character common to all scripts takes the script of the run it is in: the one of the
// letter before it, or of the first letter when none is before it.
void Glyph_Cache::Resolve_Runs() {
  Script run = Script::Common;
  for (size_t i = 0; i < chars_.size(); ++i) {
    if (chars_[i].script == Script::Common) {
      chars_[i].script = run;
      continue;
    }
    if (run == Script::Common)
      for (size_t k = 0; k < i; ++k) chars_[k].script = chars_[i].script;
    run = chars_[i].script;
  }
}

namespace {
uint64_t Pair_Key(int left, int right, int run) {
  return static_cast<uint64_t>(left) << 32 | static_cast<uint64_t>(right) << 8 | static_cast<uint64_t>(run);
}
}  // namespace

const Glyph_Cache::Pair* Glyph_Cache::Find_Pair(int left, int right, Script run) const {
  if (!units_[static_cast<size_t>(left)].has_pairs) return nullptr;
  const auto it = pairs_.find(Pair_Key(left, right, static_cast<int>(run)));
  return it == pairs_.end() ? nullptr : &it->second;
}

bool Glyph_Cache::Place(std::vector<Placed>& out, int& width) const {
  out.clear();
  int64_t x = 0;
  int prev = -1;
  Script prev_run = Script::Common;
  for (size_t i = 0; i < chars_.size();) {
    int unit = chars_[i].unit;
    const Script run = chars_[i].script;
    size_t next = i + 1;
    if (next < chars_.size() && chars_[next].script == run) {
      const Pair* p = Find_Pair(unit, chars_[next].unit, run);
      if (p && p->ligature >= 0) {
        unit = p->ligature;
        ++next;
      }
    }
    if (prev >= 0 && prev_run == run) {
      if (const Pair* p = Find_Pair(prev, unit, run)) {
        if (p->qt_only || p->ligature >= 0) return false;
        x += p->kerning;
      }
    }
    out.push_back({unit, static_cast<int>(x)});
    x += units_[static_cast<size_t>(unit)].glyph.advance;
    prev = unit;
    prev_run = run;
    i = next;
  }
  width = static_cast<int>(std::clamp<int64_t>(x, INT_MIN, INT_MAX));
  return true;
}

void Glyph_Cache::Compose(std::span<const Placed> placed, Ink_Box& box, std::vector<uint8_t>& coverage) const {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const Placed& p : placed) {
    const Ink_Box& g = Glyph_At(p.glyph).ink.box;
    if (g.width <= 0 || g.height <= 0) continue;
    left = std::min<int64_t>(left, int64_t{p.x} + g.left);
    right = std::max<int64_t>(right, int64_t{p.x} + g.left + g.width);
    top = std::min<int64_t>(top, g.top);
    bottom = std::max<int64_t>(bottom, int64_t{g.top} + g.height);
  }
  box = {};
  if (left >= right || (right - left) * (bottom - top) > Max_Ink_Pixels) return;
  box = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
  const size_t w = static_cast<size_t>(box.width), size = w * static_cast<size_t>(box.height);
  if (coverage.size() < size) coverage.resize(size);
  std::fill_n(coverage.begin(), size, uint8_t{0});
  // Columns right of all glyphs before are still empty: a glyph's ink is copied there, and
  // covers what is there only left of that.
  int reach = 0;
  for (const Placed& p : placed) {
    const Text_Ink& g = Glyph_At(p.glyph).ink;
    const int left = p.x + g.box.left - box.left;
    const int shared = std::clamp(reach - left, 0, g.box.width);
    for (int y = 0; y < g.box.height; ++y) {
      const uint8_t* from = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.box.width);
      uint8_t* to = coverage.data() + static_cast<size_t>(g.box.top + y - box.top) * w + static_cast<size_t>(left);
      for (int x = 0; x < shared; ++x) to[x] = Cover(to[x], from[x]);
      std::copy(from + shared, from + g.box.width, to + shared);
    }
    if (g.box.width > 0) reach = std::max(reach, left + g.box.width);
  }
}

// ---- Learning from Qt's layout ------------------------------------------------------------------

Glyph_Cache::Shaped Glyph_Cache::Shape(const QString& text) const {
  QTextLayout layout(text, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  Shaped out;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    out.glyphs += run.glyphIndexes();
    for (const QPointF& p : run.positions()) out.x.push_back(p.x());
  }
  return out;
}

// Every unit added learns its pairs with the units kept, and its own pairs; a ligature found on
// the way is a new unit that learns in turn.
void Glyph_Cache::Learn_Pending() {
  while (!to_learn_.empty()) {
    const int unit = to_learn_.back();
    to_learn_.pop_back();
    if (units_[static_cast<size_t>(unit)].script != Script::Common) {
      Learn(unit, units_[static_cast<size_t>(unit)].script);
      continue;
    }
    for (const Script run : {Script::Common, Script::Latin, Script::Cyrillic})
      if (followed_[static_cast<int>(run)]) Learn(unit, run);
  }
}

// The pairs of `unit` with every unit that can stand next to it in a run of `run`: first all at
// once in a line that alternates it with them, else (when Qt joined or changed glyphs in that
// line) pair by pair.
void Glyph_Cache::Learn(int unit, Script run) {
  std::vector<int> partners;
  for (size_t k = 0; k < units_.size(); ++k) {
    const Script s = units_[k].script;
    if (s == run || s == Script::Common) partners.push_back(static_cast<int>(k));
  }
  if (Learn_In_One_Line(unit, run, partners)) return;
  for (const int k : partners) {
    Learn_Pair(unit, k, run);
    if (k != unit) Learn_Pair(k, unit, run);
  }
}

bool Glyph_Cache::Learn_In_One_Line(int unit, Script run, const std::vector<int>& partners) {
  const QString starter = Run_Starter(run);
  QString line = starter;
  std::vector<int> order;
  order.reserve(2 * partners.size() + 1);
  for (const int k : partners) order.insert(order.end(), {unit, k});
  order.push_back(unit);
  for (const int u : order) line += units_[static_cast<size_t>(u)].text;
  const Shaped shaped = Shape(line);
  const qsizetype first = starter.isEmpty() ? 0 : 1;
  if (shaped.glyphs.size() != first + static_cast<qsizetype>(order.size())) return false;
  for (size_t j = 0; j < order.size(); ++j)
    if (shaped.glyphs[first + static_cast<qsizetype>(j)] != units_[static_cast<size_t>(order[j])].index) return false;
  for (size_t j = 0; j + 1 < order.size(); ++j) {
    const qsizetype at = first + static_cast<qsizetype>(j);
    Record_Kerning(order[j], order[j + 1], run, shaped.x[at + 1] - shaped.x[at]);
  }
  return true;
}

void Glyph_Cache::Learn_Pair(int left, int right, Script run) {
  const QString starter = Run_Starter(run);
  const Unit &a = units_[static_cast<size_t>(left)], &b = units_[static_cast<size_t>(right)];
  const Shaped shaped = Shape(starter + a.text + b.text);
  const qsizetype first = starter.isEmpty() ? 0 : 1;
  if (shaped.glyphs.size() == first + 2 && shaped.glyphs[first] == a.index && shaped.glyphs[first + 1] == b.index) {
    Record_Kerning(left, right, run, shaped.x[first + 1] - shaped.x[first]);
    return;
  }
  Pair pair;
  if (shaped.glyphs.size() == first + 1 && a.text.size() == 1 && b.text.size() == 1)
    pair.ligature = Add_Ligature(left, right, run, shaped.glyphs[first]);
  pair.qt_only = pair.ligature < 0;
  pairs_[Pair_Key(left, right, static_cast<int>(run))] = pair;
  units_[static_cast<size_t>(left)].has_pairs = true;
}

// `gap`: from the pen of `left` to the pen of `right` in Qt's layout.
void Glyph_Cache::Record_Kerning(int left, int right, Script run, double gap) {
  const double kerning = gap - units_[static_cast<size_t>(left)].glyph.advance;
  const long whole = std::lround(kerning);
  if (whole == 0 && kerning == 0) return;
  Pair pair;
  // Only whole pixels are followed; the glyphs would need another rendering at a fraction.
  pair.qt_only = kerning != static_cast<double>(whole) || std::labs(whole) > 1000;
  if (!pair.qt_only) pair.kerning = static_cast<int>(whole);
  pairs_[Pair_Key(left, right, static_cast<int>(run))] = pair;
  units_[static_cast<size_t>(left)].has_pairs = true;
}

// The ligature Qt sets for `left` and `right` in a run of `run` (glyph `glyph` there) as a unit
// of its own; -1 when the cache is full, or Qt sets it only in some runs.
int Glyph_Cache::Add_Ligature(int left, int right, Script run, quint32 glyph) {
  if (units_.size() >= Max_Glyphs) return -1;
  const QString text = units_[static_cast<size_t>(left)].text + units_[static_cast<size_t>(right)].text;
  const Shaped alone = Shape(text);
  if (alone.glyphs.size() != 1 || alone.glyphs[0] != glyph) return -1;
  const int unit = static_cast<int>(units_.size());
  units_.push_back({Glyph{metrics_.horizontalAdvance(text), Render_Text_Ink(font_, metrics_, ascent_, text)}, text,
                    run, glyph, false});
  to_learn_.push_back(unit);
  return unit;
}

}  // namespace qtb
