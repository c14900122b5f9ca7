#include "book.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

constexpr const char* Sans = "DejaVu Sans";
constexpr const char* Mono = "DejaVu Sans Mono";
constexpr double Body_Size = 10, Code_Size = 9, Small_Size = 8, Smallest_Code_Size = 6.5;
constexpr double Heading_Sizes[] = {20, 14, 11.5, 10.5, 10, 10};
// A letter spacing too small to see: it keeps the shaper from setting "fi" and "fl" as one
// glyph, so that text copied from the PDF has its plain letters.
constexpr double No_Ligatures = 0.02;
// The book is laid out in pixels of 96 an inch, the unit Qt's text layout takes its margins,
// indents, tab stops and picture sizes in; the sizes below are given in points.
constexpr double Px_Per_Point = Page::Dpi / 72;
constexpr double Px(double points) { return points * Px_Per_Point; }
constexpr double Page_Width = Px(Page::Width), Page_Height = Px(Page::Height);
constexpr double Margin = Px(Page::Margin), Text_Width = Px(Page::Text_Width);
// A code block of at most this many lines is not split between pages.
constexpr int Short_Code_Lines = 12;
// The contents run onto a page of their own with no fewer entries than this.
constexpr int Fewest_Contents_Entries = 8;
const QColor Code_Background(0xf2, 0xf2, 0xf2), Grey(0x70, 0x70, 0x70), Link_Blue(0x1a, 0x4f, 0xa0);

// What the book marks in its own formats.
enum Mark {
  Contents_Entry = QTextFormat::UserProperty + 1,  // block: the index of the heading it lists
  Contents_Chapter,                                // block: an entry of a chapter
  Reference_Target,                                // characters: the index of the reference
  Caption_Block,                                   // block: a figure's caption
  Front_Matter,                                    // block: the title page's own
};

QFont Font(bool mono, double size, bool bold = false, bool italic = false) {
  QFont f(mono ? Mono : Sans);
  f.setPointSizeF(size);
  f.setBold(bold);
  f.setItalic(italic);
  f.setLetterSpacing(QFont::AbsoluteSpacing, No_Ligatures);
  return f;
}

bool Is_Code(const QTextBlock& b) { return b.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage); }
bool Is_Heading(const QTextBlock& b) { return b.blockFormat().headingLevel() > 0; }
bool Is_Caption(const QTextBlock& b) { return b.blockFormat().boolProperty(Caption_Block); }
// A paragraph that ends in a colon introduces what follows it.
bool Introduces(const QTextBlock& b) { return b.text().trimmed().endsWith(':'); }
QTextTable* Table_Of(const QTextBlock& b) { return QTextCursor(b).currentTable(); }

bool Has_Image(const QTextBlock& b) {
  for (auto it = b.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

// Every fragment of a block given the format `restyle` makes of it.
template <typename F>
void Restyle_Fragments(const QTextBlock& b, F restyle) {
  std::vector<std::pair<QTextFragment, QTextCharFormat>> changes;
  for (auto it = b.begin(); !it.atEnd(); ++it) changes.emplace_back(it.fragment(), restyle(it.fragment()));
  for (const auto& [frag, format] : changes) {
    QTextCursor c(b);
    c.setPosition(frag.position());
    c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
    c.setCharFormat(format);
  }
}

void Set_Block_Format(const QTextBlock& b, const QTextBlockFormat& f) {
  QTextCursor(b).setBlockFormat(f);
}

// The fonts of the book on every fragment: sans for text, mono for code, sizes by the kind of
// block. Links inside the book become marks (the PDF's links are added to it afterwards), a
// caption's link marks its block.
void Style_Characters(QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().boolProperty(Front_Matter)) continue;
    const int level = b.blockFormat().headingLevel();
    const bool code_block = Is_Code(b);
    bool caption = false;
    Restyle_Fragments(b, [&](const QTextFragment& frag) {
      QTextCharFormat f = frag.charFormat();
      if (f.isImageFormat()) return f;
      const bool mono = code_block || f.fontFixedPitch() || f.font().fixedPitch();
      const QString href = f.anchorHref();
      const bool figure = href.startsWith("#figure-");
      caption |= figure;
      const double size = level ? Heading_Sizes[level - 1] : figure || mono ? Code_Size : Body_Size;
      f.clearProperty(QTextFormat::FontSizeAdjustment);
      f.setFont(Font(mono, size, level || f.fontWeight() >= QFont::Bold, f.fontItalic() || figure));
      f.setFontFixedPitch(mono);
      if (mono && !code_block) f.setBackground(Code_Background);
      if (href.startsWith("#ref-")) f.setProperty(Reference_Target, href.mid(5).toInt());
      if (href.startsWith('#')) {
        f.setAnchor(false);
        f.clearProperty(QTextFormat::AnchorHref);
        f.setForeground(figure ? QColor(Qt::black) : Link_Blue);
      }
      return f;
    });
    if (caption) {
      QTextBlockFormat f = b.blockFormat();
      f.setProperty(Caption_Block, true);
      Set_Block_Format(b, f);
    }
  }
}

bool Has_Digit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A value the program shows, set in bold ("**2 V**", "**Fs = 500 kHz**"), is one word to the
// line breaker: in a table cell always, in the text when it holds a number. Its blanks become
// no-break spaces.
void Keep_Values_Whole(QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().boolProperty(Front_Matter) || Is_Heading(b) || Is_Code(b)) continue;
    const bool in_table = Table_Of(b) != nullptr;
    std::vector<QTextFragment> values;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QString text = f.text();
      const bool bold = f.charFormat().fontWeight() >= QFont::Bold;
      if (text.contains(' ') && bold && (in_table || Has_Digit(text)))
        values.push_back(f);
    }
    for (const QTextFragment& f : values) {
      QTextCursor c(b);
      c.setPosition(f.position());
      c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      c.insertText(QString(f.text()).replace(' ', QChar::Nbsp), f.charFormat());
    }
  }
}

// Headings with room above, chapters from a new page; code with its lines kept whole (its grey
// is drawn under it, see Code_Areas); pictures and their captions centred.
void Style_Blocks(QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    if (const int level = f.headingLevel()) {
      f.setTopMargin(Px(level == 1 ? 0 : level == 2 ? 16 : 10));
      f.setBottomMargin(Px(level == 1 ? 14 : 5));
      if (level == 1) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    } else if (Is_Code(b)) {
      f.setNonBreakableLines(true);
      f.setLineHeight(115, QTextBlockFormat::ProportionalHeight);  // room for the underscores
      f.setLeftMargin(f.leftMargin() + Px(4));
      const bool first = !Is_Code(b.previous()), last = !Is_Code(b.next());
      f.setTopMargin(Px(first ? 4 : 0));
      f.setBottomMargin(Px(last ? 6 : 0));
    } else if (Has_Image(b) || Is_Caption(b)) {
      f.setAlignment(Qt::AlignHCenter);
      f.setTopMargin(Px(Is_Caption(b) ? 2 : 8));
      f.setBottomMargin(Px(Is_Caption(b) ? 10 : 0));
    }
    Set_Block_Format(b, f);
  }
}

// Tables with thin rules, a grey head that is repeated on every page the table runs on.
void Style_Tables(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    Style_Tables(child);
    auto* table = qobject_cast<QTextTable*>(child);
    if (!table) continue;
    QTextTableFormat f = table->format();
    f.setBorderCollapse(true);
    f.setBorder(Px(0.5));
    f.setBorderBrush(Qt::gray);
    f.setCellSpacing(0);
    f.setCellPadding(Px(3));
    f.setHeaderRowCount(1);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setTopMargin(Px(4));
    f.setBottomMargin(Px(6));
    table->setFormat(f);
    for (int c = 0; c < table->columns(); ++c) {
      QTextTableCell cell = table->cellAt(0, c);
      QTextTableCellFormat cf = cell.format().toTableCellFormat();
      cf.setBackground(QColor(0xe6, 0xe6, 0xe6));
      cell.setFormat(cf);
    }
  }
}

// Pictures at the size they have on a screen of 96 pixels an inch, no wider than the text.
void Fit_Pictures(QTextDocument& doc, const Composed& composed) {
  for (const auto& [url, image] : composed.pictures) doc.addResource(QTextDocument::ImageResource, url, image);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    Restyle_Fragments(b, [&](const QTextFragment& frag) {
      QTextCharFormat f = frag.charFormat();
      if (!f.isImageFormat()) return f;
      QTextImageFormat image_format = f.toImageFormat();
      const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(image_format.name())).value<QImage>();
      if (image.isNull()) return f;
      const double width = std::min(Text_Width - Px(8), double(image.width()));
      image_format.setWidth(width);
      image_format.setHeight(width * image.height() / image.width());
      return QTextCharFormat(image_format);
    });
}

// The width a block's lines have, left of the right margin.
double Line_Width(const QTextBlock& b) {
  const QTextBlockFormat f = b.blockFormat();
  double indent = f.leftMargin() + f.rightMargin() + f.indent() * b.document()->indentWidth();
  if (const QTextList* list = b.textList()) indent += list->format().indent() * b.document()->indentWidth();
  return Text_Width - indent;
}

// A code block whose longest line is wider than the text is set smaller, as a whole; one that
// would need a smaller size than can be read fails.
void Fit_Code(QTextDocument& doc, QPaintDevice& device) {
  for (QTextBlock b = doc.begin(); b.isValid();) {
    if (!Is_Code(b)) {
      b = b.next();
      continue;
    }
    std::vector<QTextBlock> group;
    double widest = 0;
    QString widest_line;
    const QFontMetricsF metrics(Font(true, Code_Size), &device);
    for (; b.isValid() && Is_Code(b); b = b.next()) {
      group.push_back(b);
      const double w = metrics.horizontalAdvance(b.text());
      if (w > widest) widest = w, widest_line = b.text();
    }
    const double room = Line_Width(group.front()) - 4;
    if (widest <= room) continue;
    const double size = std::floor(Code_Size * room / widest * 4) / 4;
    if (size < Smallest_Code_Size)
      throw Failure(QString("a code line is too long for the page even at %1 pt; break it with a "
                            "\"\\\" line continuation: %2").arg(Smallest_Code_Size).arg(widest_line).toStdString());
    for (const QTextBlock& line : group)
      Restyle_Fragments(line, [&](const QTextFragment& frag) {
        QTextCharFormat f = frag.charFormat();
        f.setFont(Font(true, size, f.fontWeight() >= QFont::Bold, f.fontItalic()));
        return f;
      });
  }
}

// The title, the subtitle, the word "Contents" and an entry for every chapter and section, each
// with its page, in the paragraphs the composed text keeps for them at its start.
void Fill_Front_Matter(QTextDocument& doc, const QString& title, const QString& subtitle,
                       const Manual_Source& source, const Anchor_Pages& pages) {
  QTextBlock b = doc.begin();
  const auto put = [&](const QString& text, QTextBlockFormat bf, const QTextCharFormat& cf) {
    bf.setProperty(Front_Matter, true);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text, cf);
    c.setBlockFormat(bf);
    b = b.next();
  };
  QTextBlockFormat bf;
  QTextCharFormat cf;
  cf.setFont(Font(false, 30, true));
  put(title, bf, cf);
  bf.setTopMargin(Px(10));
  cf.setFont(Font(false, 13));
  put(subtitle, bf, cf);
  bf.setTopMargin(Px(60));
  bf.setBottomMargin(Px(8));
  cf.setFont(Font(false, 16, true));
  put(source.Words().contents, bf, cf);
  const auto& headings = source.Headings();
  for (size_t i = 0; i < headings.size(); ++i) {
    const Heading& h = headings[i];
    if (h.level > 2) continue;
    QTextBlockFormat entry;
    const double indent = Px(h.level == 1 ? 0 : 24);
    entry.setLeftMargin(indent);
    entry.setTopMargin(Px(h.level == 1 ? 7 : 1));
    entry.setTabPositions(
        {QTextOption::Tab(Px(h.level == 1 ? 24 : 34), QTextOption::LeftTab),
         QTextOption::Tab(Text_Width - indent - 1, QTextOption::RightTab)});
    entry.setProperty(Contents_Entry, static_cast<int>(i));
    entry.setProperty(Contents_Chapter, h.level == 1);
    QTextCharFormat text;
    text.setFont(Font(false, Body_Size, h.level == 1));
    put(h.number + "\t" + h.title + "\t" + QString::number(pages.value(h.anchor) + 1), entry, text);
  }
}

// The layout's own coordinates of a line: down the whole book, page after page. A line stands
// where its block's layout does (which blockBoundingRect gives, with the frames and table cells
// it lies in), moved by its own place in the layout: the lines of a block that was pushed onto
// the next page keep their block's place and are moved down.
QRectF Line_Rect(const QTextBlock& b, const QTextLine& line) {
  const QRectF block = b.document()->documentLayout()->blockBoundingRect(b);
  return line.rect().translated(block.topLeft());
}

// The page of a height in the layout, and the height on that page in points.
Place Place_Of(double y) {
  const int page = static_cast<int>(std::floor(y / Page_Height));
  return {page, (y - page * Page_Height) / Px_Per_Point};
}

bool Is_Blank(QChar c) { return c.isSpace() || c == QChar::LineSeparator; }

// Whether the character at `pos` of the block is set as inline code.
bool Inline_Code_At(const QTextBlock& b, int pos) {
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    if (pos >= f.position() && pos < f.position() + f.length()) return f.charFormat().fontFixedPitch();
  }
  return false;
}

// A line that ends inside a word of inline code (after a hyphen or a slash of a command or a
// path) has the whole word moved to the next line instead.
void Keep_Code_Words_Whole(QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (Is_Code(b)) continue;
    for (int guard = 0; guard < 100; ++guard) {
      doc.documentLayout()->documentSize();
      const QTextLayout* layout = b.layout();
      const QString text = b.text();
      int word = -1;
      for (int i = 1; i < layout->lineCount() && word < 0; ++i) {
        const int p = layout->lineAt(i).textStart();
        if (p <= 0 || p >= text.size() || Is_Blank(text[p - 1]) ||
            !Inline_Code_At(b, b.position() + p - 1) || !Inline_Code_At(b, b.position() + p))
          continue;
        word = p;
        while (word > 0 && !Is_Blank(text[word - 1]) && Inline_Code_At(b, b.position() + word - 1)) --word;
        if (word == layout->lineAt(i - 1).textStart())
          throw Failure(QString("inline code too long for a line: %1")
                            .arg(text.mid(word, p - word + 20)).toStdString());
      }
      if (word < 0) break;
      QTextCursor c(b);
      c.setPosition(b.position() + word);
      c.insertText(QString(QChar::LineSeparator));
    }
  }
}

// Where each line of each block landed, to tell what a page break left where.
struct Block_Lines {
  QTextBlock block;
  std::vector<int> pages;  // of each line
  int First() const { return pages.front(); }
  int Last() const { return pages.back(); }
  int On(int page) const { return static_cast<int>(std::count(pages.begin(), pages.end(), page)); }
};

std::vector<Block_Lines> Measure_Lines(const QTextDocument& doc) {
  doc.documentLayout()->documentSize();
  std::vector<Block_Lines> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    Block_Lines lines{b, {}};
    const QTextLayout* layout = b.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      lines.pages.push_back(Place_Of(Line_Rect(b, layout->lineAt(i)).top() + 0.5).page);
    if (!lines.pages.empty()) out.push_back(lines);
  }
  return out;
}

bool Breaks_Before(const QTextBlock& b) {
  if (QTextTable* t = Table_Of(b)) return t->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
  return b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

// A page break before the block (before the whole table, for a table's cell); false when it
// already had one.
bool Break_Before(const QTextBlock& b) {
  if (Breaks_Before(b)) return false;
  if (QTextTable* t = Table_Of(b)) {
    QTextTableFormat f = t->format();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    t->setFormat(f);
    return true;
  }
  QTextBlockFormat f = b.blockFormat();
  f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Set_Block_Format(b, f);
  return true;
}

// A heading, a picture (with its caption below) and a paragraph that ends in a colon stay on
// the page of what follows them.
bool Keeps_With_Next(const QTextBlock& b) {
  return Is_Heading(b) || Has_Image(b) || (!Table_Of(b) && Introduces(b));
}

// The first block of the run of blocks that stays together with block i.
size_t Run_Start(const std::vector<Block_Lines>& blocks, size_t i) {
  while (i > 0 && !Breaks_Before(blocks[i].block) && Keeps_With_Next(blocks[i - 1].block)) --i;
  return i;
}

// The page of each row of a table.
std::vector<int> Row_Pages(const QTextTable& table) {
  std::vector<int> pages;
  for (int row = 0; row < table.rows(); ++row) {
    const QTextBlock first = table.cellAt(row, 0).firstCursorPosition().block();
    pages.push_back(Place_Of(Line_Rect(first, first.layout()->lineAt(0)).top() + 0.5).page);
  }
  return pages;
}

// A table whose head stands on another page than its first row, or whose last page holds a
// single row.
bool Table_Split_Badly(const QTextTable& table) {
  const std::vector<int> pages = Row_Pages(table);
  if (pages.size() < 2) return false;
  return pages[1] > pages[0] ||
         (pages.back() > pages[1] && std::count(pages.begin(), pages.end(), pages.back()) == 1);
}

// The first block, from `from` on, that a page break before it would keep from a bad place: a
// heading, a picture or an introduction away from what follows it; a short code block split; a
// table's head away from its rows, or its last row alone on a page; a paragraph that leaves one line alone on a page; a page
// that holds a single line. Returns the index of the block to break before, or -1.
long First_Fault(const std::vector<Block_Lines>& blocks, size_t from) {
  for (size_t i = from; i < blocks.size(); ++i) {
    const Block_Lines& b = blocks[i];
    const bool next = i + 1 < blocks.size();
    const QTextTable* table = Table_Of(b.block);
    size_t fault = blocks.size();
    if (next && Keeps_With_Next(b.block) && blocks[i + 1].First() > b.Last()) fault = i;
    if (table && table->cellAt(b.block.position()).row() == 0 &&
        table->cellAt(b.block.position()).column() == 0 && Table_Split_Badly(*table))
      fault = i;
    if (Is_Code(b.block) && (i == 0 || !Is_Code(blocks[i - 1].block))) {
      size_t end = i;
      while (end < blocks.size() && Is_Code(blocks[end].block)) ++end;
      const int first = b.First(), last = blocks[end - 1].Last();
      int on_first = 0, on_last = 0;
      for (size_t k = i; k < end; ++k) on_first += blocks[k].On(first), on_last += blocks[k].On(last);
      if (first != last && (end - i <= Short_Code_Lines || on_first < 2 || on_last < 2)) fault = i;
    }
    if (!table && !Is_Code(b.block) && b.First() != b.Last() &&
        (b.On(b.First()) < 2 || b.On(b.Last()) < 2))
      fault = i;
    const bool alone = b.pages.size() == 1 && i > 0 && blocks[i - 1].Last() < b.First() &&
                       (!next || blocks[i + 1].First() > b.Last());
    if (alone && !table && !Table_Of(blocks[i - 1].block)) fault = i - 1;
    if (fault == blocks.size()) continue;
    const size_t start = Run_Start(blocks, fault);
    if (!Breaks_Before(blocks[start].block)) return static_cast<long>(start);
  }
  return -1;
}

// A row of a table that runs onto the next page: its first block, its table and its number.
struct Split_Row {
  size_t block;
  QTextTable* table;
  int row;
};

// The first row of a table, from block `from` on, whose cells stand on more than one page (the
// next page would show the row's rest under the repeated head, its first cell empty). A row
// taller than a page is left as it is.
std::optional<Split_Row> First_Split_Row(const std::vector<Block_Lines>& blocks, size_t from) {
  std::optional<Split_Row> row;
  int first = 0, last = 0;
  const auto split = [&] { return row && last > first && last - first < 2; };
  for (size_t i = from; i < blocks.size(); ++i) {
    QTextTable* table = Table_Of(blocks[i].block);
    const int r = table ? table->cellAt(blocks[i].block.position()).row() : -1;
    if (!row || table != row->table || r != row->row) {
      if (split()) return row;
      row.reset();
      if (!table) continue;
      row = Split_Row{i, table, r};
      first = blocks[i].First(), last = blocks[i].Last();
    }
    first = std::min(first, blocks[i].First()), last = std::max(last, blocks[i].Last());
  }
  if (split()) return row;
  return std::nullopt;
}

// The first block of the table that block i stands in.
size_t Table_Start(const std::vector<Block_Lines>& blocks, size_t i) {
  const QTextTable* table = Table_Of(blocks[i].block);
  while (i > 0 && Table_Of(blocks[i - 1].block) == table) --i;
  return i;
}

// The rows from `row` on become a table of their own, with the same head, from a new page.
void Split_Table(QTextTable& table, int row) {
  QTextDocument* doc = table.document();
  const int head = table.format().headerRowCount(), columns = table.columns(), rows = table.rows();
  QTextBlock next = table.lastCursorPosition().block();
  while (next.isValid() && Table_Of(next) == &table) next = next.next();
  QTextCursor after(next);
  QTextTableFormat format = table.format();
  format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextTable* rest = after.insertTable(head + rows - row, columns, format);
  for (int r = 0; r < rest->rows(); ++r)
    for (int c = 0; c < columns; ++c) {
      const QTextTableCell source = table.cellAt(r < head ? r : row + r - head, c);
      QTextCursor text(doc);
      text.setPosition(source.firstPosition());
      text.setPosition(source.lastPosition(), QTextCursor::KeepAnchor);
      QTextTableCell target = rest->cellAt(r, c);
      target.setFormat(source.format());
      QTextCursor into = target.firstCursorPosition();
      into.setBlockFormat(source.firstCursorPosition().blockFormat());
      into.insertFragment(text.selection());
    }
  table.removeRows(row, rows - row);
}

// The contents' last page holds the entries of at least one chapter besides a few others: a
// page of two entries leaves the reader looking for the rest.
void Balance_Contents(const QTextDocument& doc) {
  std::vector<Block_Lines> entries;
  for (const Block_Lines& b : Measure_Lines(doc))
    if (b.block.blockFormat().hasProperty(Contents_Entry)) entries.push_back(b);
  if (entries.empty() || entries.front().First() == entries.back().First()) return;
  const int last = entries.back().First();
  const auto on_last = std::count_if(entries.begin(), entries.end(),
                                     [&](const Block_Lines& b) { return b.First() == last; });
  if (on_last >= Fewest_Contents_Entries) return;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->First() == last - 1 && it->block.blockFormat().boolProperty(Contents_Chapter)) {
      Break_Before(it->block);
      return;
    }
}

// Mends the faults one after the other, from the front: a break moves only what follows it,
// so the search goes on from the first block of the page it was made on. A table row split
// between pages is mended by a table of its own for the rows from it on.
void Paginate(const QTextDocument& doc) {
  Balance_Contents(doc);
  size_t from = 0;
  for (int guard = 0; guard < 5000; ++guard) {
    const auto blocks = Measure_Lines(doc);
    const long fault = First_Fault(blocks, from);
    const auto split = First_Split_Row(blocks, from);
    if (fault < 0 && !split) return;
    if (split && (fault < 0 || split->block < static_cast<size_t>(fault))) {
      // The head or the first row: the whole table moves, unless it starts a page already.
      const int head = split->table->format().headerRowCount();
      if (split->row > head) Split_Table(*split->table, split->row);
      else if (!Break_Before(blocks[Run_Start(blocks, Table_Start(blocks, split->block))].block)) {
        from = split->block + 1;
        continue;
      }
      const int page = blocks[split->block].First();
      from = 0;
      while (from < blocks.size() && blocks[from].Last() < page) ++from;
      continue;
    }
    const int page = blocks[fault].First();
    Break_Before(blocks[fault].block);
    from = 0;
    while (from < blocks.size() && blocks[from].Last() < page) ++from;
  }
  throw Failure("the pages do not settle");
}

}  // namespace

Book::Book(const Manual_Source& source, const QString& title, const QString& subtitle,
           const Anchor_Pages& pages, QPaintDevice& device)
    : source_(source), title_(title), composed_(source.Compose(pages)), doc_(std::make_unique<QTextDocument>()) {
  QTextDocument& doc = *doc_;
  doc.setUseDesignMetrics(true);
  doc.setDefaultFont(Font(false, Body_Size));
  doc.setIndentWidth(Px(24));
  // Lines break between words only; a word too long for its table cell shows as a fault of the
  // page check rather than cut in two.
  QTextOption wrap = doc.defaultTextOption();
  wrap.setWrapMode(QTextOption::WordWrap);
  doc.setDefaultTextOption(wrap);
  // Paragraphs that the front matter fills: title, subtitle, "Contents" and one per entry.
  int front = 3;
  for (const Heading& h : source.Headings()) front += h.level <= 2;
  QString markdown;
  for (int i = 0; i < front; ++i) markdown += "x\n\n";
  doc.setMarkdown(markdown + composed_.markdown, QTextDocument::MarkdownDialectGitHub);
  Fill_Front_Matter(doc, title, subtitle, source, pages);
  Keep_Values_Whole(doc);
  Fit_Pictures(doc, composed_);
  Style_Characters(doc);
  Style_Blocks(doc);
  Style_Tables(doc.rootFrame());
  Fit_Code(doc, device);
  // The layout comes last: it would follow every change before.
  doc.documentLayout()->setPaintDevice(&device);
  doc.setDocumentMargin(Margin);
  doc.setPageSize(QSizeF(Page_Width, Page_Height));
  Keep_Code_Words_Whole(doc);
  Paginate(doc);
}

std::vector<Place> Book::Heading_Places() const {
  std::vector<Place> out;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
    if (Is_Heading(b)) out.push_back(Place_Of(Line_Rect(b, b.layout()->lineAt(0)).top()));
  if (out.size() != source_.Headings().size())
    throw Failure(QString("%1 headings set for the %2 of the chapters")
                      .arg(out.size()).arg(source_.Headings().size()).toStdString());
  return out;
}

Anchor_Pages Book::Pages() const {
  Anchor_Pages out;
  const auto places = Heading_Places();
  for (size_t i = 0; i < places.size(); ++i) out.insert(source_.Headings()[i].anchor, places[i].page);
  return out;
}

std::vector<Outline_Entry> Book::Outline() const {
  std::vector<Outline_Entry> out;
  const auto places = Heading_Places();
  for (size_t i = 0; i < places.size(); ++i) {
    const Heading& h = source_.Headings()[i];
    if (h.level <= 3) out.push_back({h.level, h.Numbered(), places[i]});
  }
  return out;
}

std::vector<Link_Area> Book::Links() const {
  const auto places = Heading_Places();
  std::map<QString, Place> by_anchor;
  for (size_t i = 0; i < places.size(); ++i) by_anchor[source_.Headings()[i].anchor] = places[i];
  std::vector<Link_Area> out;
  const auto add = [&](const QRectF& rect, const Place& target) {
    const Place at = Place_Of(rect.top() + 0.5);
    const QRectF on_page = rect.translated(0, -at.page * Page_Height);
    out.push_back({at.page, QRectF(on_page.topLeft() / Px_Per_Point, on_page.size() / Px_Per_Point), target});
  };
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (b.blockFormat().hasProperty(Contents_Entry)) {
      const QRectF line = Line_Rect(b, layout->lineAt(0));
      add(QRectF(Margin, line.top(), Text_Width, line.height()),
          places[b.blockFormat().intProperty(Contents_Entry)]);
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.charFormat().hasProperty(Reference_Target)) continue;
      const Place target = by_anchor.at(composed_.references.at(frag.charFormat().intProperty(Reference_Target)));
      const int start = frag.position() - b.position(), end = start + frag.length();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int from = std::max(start, line.textStart()), to = std::min(end, line.textStart() + line.textLength());
        if (from >= to) continue;
        const QRectF r = Line_Rect(b, line);
        const double x0 = line.cursorToX(from), x1 = line.cursorToX(to);
        add(QRectF(r.left() - line.x() + x0, r.top(), x1 - x0, r.height()), target);
      }
    }
  }
  return out;
}

int Book::Page_Count() const { return doc_->pageCount(); }

namespace {

// The grey under each code block, a rectangle for each page it runs on: drawn before the text,
// as one area, since a line's grey drawn by Qt would cover the underscores of the line above.
std::vector<std::pair<int, QRectF>> Code_Areas(const QTextDocument& doc) {
  std::vector<std::pair<int, QRectF>> areas;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (!Is_Code(b)) continue;
    const bool first = !Is_Code(b.previous());
    const double left = Margin + Text_Width - Line_Width(b) - Px(3);
    for (int i = 0; i < b.layout()->lineCount(); ++i) {
      const QRectF line = Line_Rect(b, b.layout()->lineAt(i));
      const int page = Place_Of(line.top() + 0.5).page;
      const QRectF r(left, line.top() - (first && i == 0 ? Px(2) : 0), Margin + Text_Width - left,
                     line.height() + Px(2));
      if (!first || i > 0)
        if (!areas.empty() && areas.back().first == page) {
          areas.back().second |= r;
          continue;
        }
      areas.emplace_back(page, r);
    }
  }
  return areas;
}

}  // namespace

QString Book::Running_Header(int page, const std::vector<Place>& headings) const {
  QString chapter = source_.Words().contents;
  for (size_t i = 0; i < headings.size(); ++i) {
    const Heading& h = source_.Headings()[i];
    if (h.level != 1) continue;
    if (headings[i].page == page) return {};  // a chapter's first page
    if (headings[i].page < page) chapter = h.Numbered();
  }
  return chapter;
}

void Book::Print(QPdfWriter& pdf) const {
  QPainter p(&pdf);
  // The pictures as they are (Flate), not as JPEG: sharper and smaller for pictures of a screen.
  p.setRenderHint(QPainter::LosslessImageRendering);
  const auto headings = Heading_Places();
  const QFont small = Font(false, Small_Size);
  const auto code = Code_Areas(*doc_);
  for (int page = 0; page < Page_Count(); ++page) {
    if (page) pdf.newPage();
    p.save();
    p.translate(0, -page * Page_Height);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * Page_Height, Page_Width, Page_Height);
    p.setClipRect(ctx.clip);
    for (const auto& [on, area] : code)
      if (on == page) p.fillRect(area, Code_Background);
    doc_->documentLayout()->draw(&p, ctx);
    p.restore();
    if (page == 0) continue;
    p.setFont(small);
    p.setPen(Grey);
    const QRectF footer(Margin, Page_Height - Margin + Px(14), Text_Width, Px(12));
    p.drawText(footer, Qt::AlignHCenter | Qt::AlignTop, QString::number(page + 1));
    const QString header = Running_Header(page, headings);
    if (header.isEmpty()) continue;
    const QRectF band(Margin, Margin - Px(24), Text_Width, Px(12));
    p.drawText(band, Qt::AlignLeft | Qt::AlignBottom, header);
    p.drawText(band, Qt::AlignRight | Qt::AlignBottom, title_);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), Px(0.5)));
    p.drawLine(QPointF(Margin, Margin - Px(9)), QPointF(Page_Width - Margin, Margin - Px(9)));
  }
}
