// What Qt's PDF writer cannot write: the outline (the bookmarks of chapters and sections), the
// links inside the document, its language and a date of the build's choosing. Added to the PDF
// Qt wrote, with qpdf's library.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "book.h"

// What the document says of itself besides its title: its language ("en", "ru") and, when the
// build fixes it (SOURCE_DATE_EPOCH), the date it was made and last changed, so that two builds
// of one source give the same file.
struct Document_Facts {
  QString language;
  std::optional<QDateTime> date;
};

// Reads the PDF `from`, adds the outline (opened in the viewer's side pane), the links and the
// facts, marks its fonts as the subsets Qt wrote, and writes the result to `to`.
void Add_Navigation(const QString& from, const QString& to, const std::vector<Outline_Entry>& outline,
                    const std::vector<Link_Area>& links, const Document_Facts& facts);
