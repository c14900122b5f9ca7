// A manual set into A4 pages: a title page with the contents, then the chapters, each from a
// new page, with running headers and page numbers. The Book knows where each heading and each
// link landed, so that the contents and the references can name their pages and the PDF can be
// given its outline and its links.
#pragma once

#include <QPaintDevice>
#include <QPdfWriter>
#include <QRectF>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "manual_source.h"

// The page in points (1/72 inch): A4, text 20 mm from every edge, the running header and the
// page number in the margins above and below it.
namespace Page {
constexpr double Dpi = 96;  // of the layout and the painting
constexpr double Width = 595, Height = 842;
constexpr double Margin = 20 * 72 / 25.4;
constexpr double Text_Width = Width - 2 * Margin;
}  // namespace Page

// A place in the book: a page (from 0) and a height on it, in points from its top.
struct Place {
  int page = 0;
  double y = 0;
};

struct Outline_Entry {
  int level;  // 1 = chapter
  QString title;
  Place place;
};

// An area of a page that leads to a place elsewhere in the book.
struct Link_Area {
  int page;
  QRectF rect;  // in points from the page's top left corner
  Place target;
};

class Book {
 public:
  // Sets the manual with the references naming `pages` (see Manual_Source::Compose); text is
  // measured as `device` (the PDF writer) will draw it.
  Book(const Manual_Source& source, const QString& title, const QString& subtitle,
       const Anchor_Pages& pages, QPaintDevice& device);

  // Where each heading's anchor landed.
  Anchor_Pages Pages() const;
  std::vector<Outline_Entry> Outline() const;
  std::vector<Link_Area> Links() const;
  int Page_Count() const;
  // Draws every page, with its running header and its number.
  void Print(QPdfWriter& pdf) const;

 private:
  std::vector<Place> Heading_Places() const;
  QString Running_Header(int page, const std::vector<Place>& headings) const;

  const Manual_Source& source_;
  QString title_;
  Composed composed_;
  std::unique_ptr<QTextDocument> doc_;
};
