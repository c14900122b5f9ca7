#include "manual_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString Read_Text(const QString& path, const QString& named_by) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Failure(QString("%1, named in %2, does not exist or cannot be read")
                      .arg(path, named_by).toStdString());
  return QString::fromUtf8(f.readAll());
}

[[noreturn]] void Fail(const QString& chapter, int line, const QString& what) {
  throw Failure(QString("%1:%2: %3").arg(chapter).arg(line).arg(what).toStdString());
}

// The chapter files the list names, in order; blank lines and "#" comments are skipped.
QStringList Chapter_Files(const QString& list_path) {
  QStringList files;
  for (const QString& raw : Read_Text(list_path, "the build").split('\n')) {
    const QString line = raw.trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) files << line;
  }
  if (files.isEmpty()) throw Failure((list_path + " names no chapter").toStdString());
  return files;
}

// Tells the lines of fenced code blocks (``` or ~~~) from the rest, line by line.
class Fences {
 public:
  // True when `line` is part of a code block, its fences included.
  bool Code(const QString& line) {
    const QString t = line.trimmed();
    if (fence_.isEmpty()) {
      if (t.startsWith("```") || t.startsWith("~~~")) fence_ = t.left(3);
      return !fence_.isEmpty();
    }
    if (t.startsWith(fence_) && t.mid(3).trimmed().isEmpty()) fence_.clear();
    return true;
  }

 private:
  QString fence_;
};

const QRegularExpression& Heading_Line() {
  static const QRegularExpression re(R"(^(#{1,6})[ \t]+(.+?)[ \t]*$)");
  return re;
}

// GitHub's anchor of a heading: lower case, letters, digits, "-" and "_" kept, blanks as "-".
QString Slug(const QString& title) {
  QString out;
  for (const QChar c : title.toLower()) {
    if (c.isLetterOrNumber() || c == '-' || c == '_') out += c;
    else if (c == ' ') out += '-';
  }
  return out;
}

// Markdown's own characters in a text taken as it stands.
QString Escaped(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (QStringLiteral("\\`*_[]<>|#").contains(c)) out += '\\';
    out += c;
  }
  return out;
}

// A picture's alternative text: Qt's Markdown reader sets a picture once for each run of text
// in it, and an escaped character ("File \> Export") starts a run of its own, so the
// characters that would need escaping are left out.
QString Alternative_Text(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (!QStringLiteral("\\`*_[]<>|#!").contains(c)) out += c;
  return out.simplified();
}

Manual_Words Words_Of(bool russian) {
  if (russian) return {"Содержание", "Рис.", "с."};
  return {"Contents", "Figure", "p."};
}

// The titles of every chapter of the language's folder, to tell a chapter named in plain text.
QStringList Titles_In(const QString& folder) {
  QStringList titles;
  for (const QFileInfo& f : QDir(folder).entryInfoList({"*.md"}, QDir::Files)) {
    QFile file(f.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const auto m = QRegularExpression(R"(^# +(.+?)\s*$)", QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(file.readAll()));
    if (m.hasMatch()) titles << m.captured(1);
  }
  return titles;
}

// A chapter named in plain text, where a link would let the build check and number it: a
// chapter's title in double quotes, or a phrase such as "the files chapter" or "в главе о
// файлах". (Russian names a chapter with the word "глава" in any case; in «» it quotes the
// program's captions, some of which are also chapters' titles.) `line` and the end of the line
// before it (`before`, for a phrase broken over two lines) have their code spans and links
// taken out; only what stands in `line` counts.
QString Plain_Reference(const QString& before, const QString& line, const QStringList& titles) {
  for (const QString& t : titles)
    for (const auto& [open, close] : {std::pair{"\"", "\""}, {"“", "”"}})
      if (line.contains(QString(open) + t + close)) return QString(open) + t + close;
  static const QRegularExpression phrase(
      R"((?<![Tt]his |[Ee]ach |[Ee]very )\bchapters?\b|(?<![Ээ]та |[Ээ]той |[Ээ]ту |[Ээ]ти )\bглав(?:а|е|у|ы|ах|ам|ами)\b)",
      QRegularExpression::UseUnicodePropertiesOption);
  const QString text = before + " " + line;
  for (auto it = phrase.globalMatch(text); it.hasNext();)
    if (const auto m = it.next(); m.capturedStart() > before.size()) return m.captured(0);
  return {};
}

QString Without_Code_And_Links(QString line) {
  static const QRegularExpression code("`[^`]*`"), link(R"(\[[^\]]*\]\([^)]*\))");
  return line.remove(code).remove(link);
}

}  // namespace

QString Only_For(const QString& markdown, const QString& name, const QString& chapter) {
  static const QRegularExpression only(R"(^\s*<!--\s*only\s+([\w\s]+?)\s*-->\s*$)");
  static const QRegularExpression end(R"(^\s*<!--\s*end\s*-->\s*$)");
  QStringList out;
  bool inside = false, keep = true;
  int line_no = 0, opened = 0;
  for (const QString& line : markdown.split('\n')) {
    ++line_no;
    if (const auto m = only.match(line); m.hasMatch()) {
      if (inside) Fail(chapter, line_no, "an only-block opens inside another one");
      inside = true, opened = line_no;
      keep = m.captured(1).split(QRegularExpression(R"(\s+)")).contains(name);
    } else if (end.match(line).hasMatch()) {
      if (!inside) Fail(chapter, line_no, "\"<!-- end -->\" without its \"<!-- only ... -->\"");
      inside = false, keep = true;
    } else if (keep) {
      out << line;
    }
  }
  if (inside) Fail(chapter, opened, "an only-block without its \"<!-- end -->\"");
  return out.join('\n');
}

Manual_Source::Manual_Source(const QString& list_path, const QString& pictures_dir)
    : name_(QFileInfo(list_path).completeBaseName()),
      russian_(QFileInfo(list_path).absoluteDir().dirName() == "ru"),
      words_(Words_Of(russian_)),
      pictures_dir_(pictures_dir) {
  const QString folder = QFileInfo(list_path).absolutePath() + "/";
  folder_titles_ = Titles_In(folder);
  int numbers[3] = {0, 0, 0};
  for (const QString& file : Chapter_Files(list_path)) {
    const QString text = Only_For(Read_Text(folder + file, list_path), name_, file);
    Fences fences;
    int line_no = 0;
    QStringList slugs;
    for (const QString& line : text.split('\n')) {
      ++line_no;
      if (fences.Code(line)) continue;
      const auto m = Heading_Line().match(line);
      if (!m.hasMatch()) continue;
      Heading h;
      h.level = static_cast<int>(m.captured(1).size());
      h.title = m.captured(2);
      const bool first = slugs.isEmpty();
      if (first != (h.level == 1))
        Fail(file, line_no, first ? "the chapter does not start with its title (a line \"# Title\")"
                                  : "a second title (\"# ...\") in one chapter");
      QString slug = Slug(h.title);
      for (int n = 1; slugs.contains(slug); ++n) slug = Slug(h.title) + "-" + QString::number(n);
      slugs << slug;
      h.anchor = h.level == 1 ? file : file + "#" + slug;
      if (h.level <= 3) {
        ++numbers[h.level - 1];
        for (int l = h.level; l < 3; ++l) numbers[l] = 0;
        for (int l = 0; l < h.level; ++l) h.number += (l ? "." : "") + QString::number(numbers[l]);
      }
      headings_.push_back(h);
    }
    if (slugs.isEmpty()) Fail(file, 1, "the chapter has no title (a line \"# Title\")");
    chapters_.push_back({file, text});
  }
  // Every picture is read once, and a missing one is named before anything is set.
  static const QRegularExpression picture(R"(!\[[^\]]*\]\(pictures/([^)\s]+\.png)\))");
  for (const Chapter& c : chapters_)
    for (auto it = picture.globalMatch(c.text); it.hasNext();) {
      const QString file = it.next().captured(1);
      if (images_.contains(file)) continue;
      const QImage image(pictures_dir_ + "/" + file);
      if (image.isNull())
        throw Failure(QString("picture %1, used by %2, does not exist or cannot be read")
                          .arg(pictures_dir_ + "/" + file, c.file).toStdString());
      images_.insert(file, image);
    }
}

Composed Manual_Source::Compose(const Anchor_Pages& pages) const {
  static const QRegularExpression picture_line(R"(^(\s*)!\[([^\]]*)\]\(pictures/([^)\s]+\.png)\)\s*$)");
  static const QRegularExpression any_picture(R"(!\[[^\]]*\]\(pictures/)");
  static const QRegularExpression link(R"((?<!!)\[([^\]]+)\]\(([^)\s]*)\))");
  Composed out;

  size_t next_heading = 0;
  for (const Chapter& chapter : chapters_) {
    const Heading& title = headings_[next_heading];
    int figures = 0, line_no = 0;
    QString before;  // the prose line before, for a phrase broken over two lines
    Fences fences;
    QStringList lines;
    for (QString line : chapter.text.split('\n')) {
      ++line_no;
      if (fences.Code(line)) {
        lines << line;
        continue;
      }
      if (Heading_Line().match(line).hasMatch()) {
        const Heading& h = headings_[next_heading++];
        lines << QString(h.level, '#') + " " + Escaped(h.Numbered());
        continue;
      }
      if (const auto m = picture_line.match(line); m.hasMatch()) {
        const QString indent = m.captured(1), alt = m.captured(2);
        QUrl url = QUrl::fromLocalFile(pictures_dir_ + "/" + m.captured(3));
        url.setFragment(QString::number(out.pictures.size()));
        out.pictures.emplace_back(url, images_.value(m.captured(3)));
        const QString caption =
            words_.figure + " " + title.number + "." + QString::number(++figures) + ". " + alt;
        lines << indent + "![" + Alternative_Text(alt) + "](" + url.toString() + ")" << ""
              << indent + "[" + Escaped(caption) + "](#figure-" +
                     QString::number(out.captions.size()) + ")";
        out.captions.push_back(caption);
        continue;
      }
      if (any_picture.match(line).hasMatch())
        Fail(chapter.file, line_no, "a picture stands alone on its line");
      const QString prose = Without_Code_And_Links(line);
      const QString plain = Plain_Reference(before, prose, folder_titles_);
      before = prose.trimmed().isEmpty() ? QString() : prose;
      if (!plain.isEmpty())
        Fail(chapter.file, line_no,
             QString("%1 names a chapter in plain text: write the reference as a link to the "
                     "chapter's file, [text](NN-topic.md) or [text](NN-topic.md#section), so that "
                     "the build checks and numbers it").arg(plain));
      QString rewritten;
      qsizetype from = 0;
      for (auto it = link.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        QString target = m.captured(2);
        if (target.contains("://") || !(target.startsWith('#') || target.contains(".md"))) continue;
        if (target.startsWith('#')) target = chapter.file + target;
        const auto h = std::find_if(headings_.begin(), headings_.end(),
                                    [&](const Heading& x) { return x.anchor == target; });
        if (h == headings_.end()) {
          const QString file = target.section('#', 0, 0);
          const bool has_chapter = std::any_of(chapters_.begin(), chapters_.end(),
                                               [&](const Chapter& c) { return c.file == file; });
          Fail(chapter.file, line_no,
               has_chapter ? QString("the reference to %1 names no heading of it").arg(target)
                           : QString("the reference to %1 names a chapter the manual %2 does not "
                                     "contain").arg(file, name_));
        }
        const QString page = words_.page + " " + QString::number(pages.value(h->anchor) + 1);
        // A chapter is found by its page, a section by its number too.
        const QString where = h->level == 1 ? page : h->number + ", " + page;
        rewritten += line.mid(from, m.capturedStart() - from) + "[" + m.captured(1) + " (" +
                     where + ")](#ref-" + QString::number(out.references.size()) + ")";
        out.references.push_back(h->anchor);
        from = m.capturedEnd();
      }
      lines << rewritten + line.mid(from);
    }
    out.markdown += lines.join('\n') + "\n\n";
  }
  return out;
}
