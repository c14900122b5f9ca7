#define POINTERHOLDER_TRANSITION 4
#include "pdf_navigation.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCryptographicHash>
#include <exception>
#include <string>

namespace {

using Object = QPDFObjectHandle;

Object Real(double v) { return Object::newReal(v, 2); }

// PDF's own coordinates run up from the foot of the page.
double Up(double y_from_top) { return Page::Height - y_from_top; }

// A destination: the page scrolled so that the place is at the top of the window.
Object Destination(const std::vector<QPDFPageObjectHelper>& pages, const Place& place) {
  Object dest = Object::newArray();
  dest.appendItem(pages.at(static_cast<size_t>(place.page)).getObjectHandle());
  dest.appendItem(Object::newName("/XYZ"));
  dest.appendItem(Object::newNull());
  dest.appendItem(Real(Up(std::max(0.0, place.y - 6))));
  dest.appendItem(Object::newNull());
  return dest;
}

struct Node {
  Object item;
  std::vector<Node> children;
};

// The entries as a tree by their levels: each one under the last entry of a lower level.
std::vector<Node> Tree(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages,
                       const std::vector<Outline_Entry>& entries) {
  std::vector<Node> top;
  std::vector<std::pair<int, std::vector<Node>*>> open{{0, &top}};
  for (const Outline_Entry& e : entries) {
    while (open.back().first >= e.level) open.pop_back();
    Object item = pdf.makeIndirectObject(Object::newDictionary());
    item.replaceKey("/Title", Object::newUnicodeString(e.title.toStdString()));
    item.replaceKey("/Dest", Destination(pages, e.place));
    open.back().second->push_back({item, {}});
    open.emplace_back(e.level, &open.back().second->back().children);
  }
  return top;
}

// Links the siblings under `parent`; chapters stay closed, so the pane lists them alone.
void Link_Siblings(Object parent, std::vector<Node>& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    Object item = nodes[i].item;
    item.replaceKey("/Parent", parent);
    if (i > 0) item.replaceKey("/Prev", nodes[i - 1].item);
    if (i + 1 < nodes.size()) item.replaceKey("/Next", nodes[i + 1].item);
    if (nodes[i].children.empty()) continue;
    Link_Siblings(item, nodes[i].children);
    item.replaceKey("/First", nodes[i].children.front().item);
    item.replaceKey("/Last", nodes[i].children.back().item);
    item.replaceKey("/Count", Object::newInteger(-static_cast<long long>(nodes[i].children.size())));
  }
}

void Add_Outline(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages,
                 const std::vector<Outline_Entry>& entries) {
  std::vector<Node> top = Tree(pdf, pages, entries);
  if (top.empty()) return;
  Object outlines = pdf.makeIndirectObject(Object::newDictionary());
  outlines.replaceKey("/Type", Object::newName("/Outlines"));
  Link_Siblings(outlines, top);
  outlines.replaceKey("/First", top.front().item);
  outlines.replaceKey("/Last", top.back().item);
  outlines.replaceKey("/Count", Object::newInteger(static_cast<long long>(top.size())));
  Object root = pdf.getRoot();
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageMode", Object::newName("/UseOutlines"));
}

void Add_Links(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages,
               const std::vector<Link_Area>& links) {
  for (const Link_Area& link : links) {
    Object rect = Object::newArray();
    for (double v : {link.rect.left(), Up(link.rect.bottom()), link.rect.right(), Up(link.rect.top())})
      rect.appendItem(Real(v));
    Object border = Object::newArray();
    for (int i = 0; i < 3; ++i) border.appendItem(Object::newInteger(0));
    Object annot = pdf.makeIndirectObject(Object::newDictionary());
    annot.replaceKey("/Type", Object::newName("/Annot"));
    annot.replaceKey("/Subtype", Object::newName("/Link"));
    annot.replaceKey("/Rect", rect);
    annot.replaceKey("/Border", border);
    annot.replaceKey("/Dest", Destination(pages, link.target));
    Object page = pages.at(static_cast<size_t>(link.page)).getObjectHandle();
    if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", Object::newArray());
    page.getKey("/Annots").appendItem(annot);
  }
}

// The date as PDF writes one: D:YYYYMMDDHHmmSS in UTC.
Object Pdf_Date(const QDateTime& date) {
  return Object::newString("D:" + date.toUTC().toString("yyyyMMddHHmmss").toStdString() + "Z");
}

void Add_Facts(QPDF& pdf, const Document_Facts& facts) {
  pdf.getRoot().replaceKey("/Lang", Object::newString(facts.language.toStdString()));
  if (!facts.date) return;
  Object info = pdf.getTrailer().getKey("/Info");
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(Object::newDictionary());
    pdf.getTrailer().replaceKey("/Info", info);
  }
  info.replaceKey("/CreationDate", Pdf_Date(*facts.date));
  info.replaceKey("/ModDate", Pdf_Date(*facts.date));
}

// Qt embeds only the glyphs a font draws, but names the subset as the whole font. A subset's
// name starts with six capitals and "+", made here from the glyphs it holds, so that a reader
// (and pdffonts) knows it for one.
void Tag_Subset_Fonts(QPDF& pdf) {
  for (Object font : pdf.getAllObjects()) {
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0")) continue;
    Object descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() != 1) continue;
    Object cid_font = descendants.getArrayItem(0);
    Object descriptor = cid_font.getKey("/FontDescriptor");
    if (!descriptor.isDictionary() || !descriptor.getKey("/FontFile2").isStream()) continue;
    const std::string name = cid_font.getKey("/BaseFont").getName();
    if (name.size() > 8 && name[7] == '+') continue;
    const auto data = descriptor.getKey("/FontFile2").getStreamData();
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(data->getBuffer()), static_cast<qsizetype>(data->getSize())),
        QCryptographicHash::Sha1);
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + static_cast<unsigned char>(hash[i]) % 26);
    const Object tagged = Object::newName("/" + tag + "+" + name.substr(1));
    font.replaceKey("/BaseFont", tagged);
    cid_font.replaceKey("/BaseFont", tagged);
    descriptor.replaceKey("/FontName", tagged);
  }
}

}  // namespace

void Add_Navigation(const QString& from, const QString& to, const std::vector<Outline_Entry>& outline,
                    const std::vector<Link_Area>& links, const Document_Facts& facts) {
  try {
    // qpdf keeps the names it is given while it reads and writes: they live as long.
    const QByteArray from_name = from.toLocal8Bit(), to_name = to.toLocal8Bit();
    QPDF pdf;
    pdf.processFile(from_name.constData());
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    Add_Outline(pdf, pages, outline);
    Add_Links(pdf, pages, links);
    Add_Facts(pdf, facts);
    Tag_Subset_Fonts(pdf);
    QPDFWriter writer(pdf, to_name.constData());
    // The file's identifier from its contents, not from the clock.
    writer.setDeterministicID(true);
    writer.write();
  } catch (const std::exception& e) {
    throw Failure(QString("the outline and the links could not be added: %1").arg(e.what()).toStdString());
  }
}
