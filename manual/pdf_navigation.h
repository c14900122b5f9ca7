// What Qt's PDF writer cannot write: the outline (the bookmarks of chapters and sections) and
// the links inside the document. Added to the PDF Qt wrote, with qpdf's library.
#pragma once

#include <QString>
#include <vector>

#include "book.h"

// Reads the PDF `from`, adds the outline (opened in the viewer's side pane) and the links, and
// writes the result to `to`.
void Add_Navigation(const QString& from, const QString& to, const std::vector<Outline_Entry>& outline,
                    const std::vector<Link_Area>& links);
