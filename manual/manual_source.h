// A manual's sources: the chapters its .list names, with the blocks meant for other manuals left
// out, their headings numbered, their pictures captioned and their references to each other
// resolved. It gives the Markdown that the book is set from; everything that is missing or
// cannot be resolved is a Failure that names it.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>
#include <vector>

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words the book adds, in the manual's language.
struct Manual_Words {
  QString contents;  // "Contents"
  QString figure;    // "Figure"
  QString page;      // "p."
};

// One heading of a chapter. Levels 1 to 3 are numbered ("3", "3.2", "3.2.1").
struct Heading {
  int level = 1;
  QString number;
  QString title;
  QString anchor;  // "03-oscilloscope.md" for a chapter, "03-oscilloscope.md#the-time-base" below
  QString Numbered() const { return number.isEmpty() ? title : number + " " + title; }
};

// The page (from 0) on which each heading's anchor stands; unknown ones read 0.
using Anchor_Pages = QMap<QString, int>;

// The Markdown of every chapter, one after the other, and what it refers to.
struct Composed {
  QString markdown;
  // Picture resources by the URL the Markdown names them with: one per use of a picture.
  std::vector<std::pair<QUrl, QImage>> pictures;
  // The anchor each reference link "#ref-N" leads to, by N; each figure's caption by "#figure-N".
  std::vector<QString> references;
  std::vector<QString> captions;
};

class Manual_Source {
 public:
  // LIST is a .list file in a language folder ("en", "ru"); its name names the manual.
  Manual_Source(const QString& list_path, const QString& pictures_dir);

  const QString& Name() const { return name_; }
  bool Russian() const { return russian_; }
  const Manual_Words& Words() const { return words_; }
  const std::vector<Heading>& Headings() const { return headings_; }
  // The chapters with the reference texts naming the pages given (0 where not known yet).
  Composed Compose(const Anchor_Pages& pages) const;

 private:
  struct Chapter {
    QString file;  // "03-oscilloscope.md"
    QString text;  // with only the blocks meant for this manual
  };
  QString name_;
  bool russian_ = false;
  Manual_Words words_;
  QString pictures_dir_;
  QStringList folder_titles_;  // of every chapter in the language's folder
  std::vector<Chapter> chapters_;
  std::vector<Heading> headings_;
  QMap<QString, QImage> images_;  // by file name, loaded once
};

// Keeps the lines meant for the manual NAME: a block between a line "<!-- only A B ... -->" and
// a line "<!-- end -->" stays only when NAME is one of A, B, ...; the marker lines go.
QString Only_For(const QString& markdown, const QString& name, const QString& chapter);
