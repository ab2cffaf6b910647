// Layout of a document with Pango: line breaking, tab stops, pagination and
// drawing into a cairo context.
//
// Layout works in twips: the Pango context runs at 1440 dots per inch with
// unhinted metrics, so line breaks and pages do not depend on the device the
// pages are later drawn on. Each paragraph's layout is kept by the
// paragraph's place and id, which changes whenever the paragraph does, so an
// edit lays out again only the paragraphs it changed; pagination is then
// redone from the first of them until it meets the old pages again. A
// document seen before in the same version costs nothing.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engines/richtext/document.h"

// Pango stays out of this header: glib's TRUE and FALSE macros would clash
// with the platform's constants in files that include both.
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace richtext {

// Lets go of the font map Pango keeps for the life of the process (for
// programs that check for leaks at exit). No layout may be alive. What
// fontconfig keeps stays: leak checks are told to ignore it
// (tests/richtext/fontconfig.supp).
void ReleaseFonts();

class Layout {
 public:
  Layout();
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Lays out what changed since the last call and paginates from there. A
  // caller that knows how many paragraphs at the start and at the end of
  // the document are the same as at the last call says so: they are not
  // compared.
  void Update(const Document& doc, size_t sameHead = 0, size_t sameTail = 0);
  // Forgets every kept paragraph layout (a page or font change).
  void Reset();

  int PageCount() const { return pageCount_; }
  // Page (0-based) holding a position's line.
  int PageOf(const Document& doc, size_t para, size_t col) const;
  // Where a position is drawn: page and point in twips from the page's corner.
  bool PointOf(const Document& doc, size_t para, size_t col, int* page, int* x, int* y) const;
  // The position nearest to a point of a page (twips).
  void HitTest(const Document& doc, int page, int x, int y, size_t* para, size_t* col) const;

  // The lines shown, counted over the whole text (a table row is one line):
  // how many there are, the one holding a position, where one is drawn (page
  // and top in twips from the page's corner), and the columns of its
  // paragraph where it starts and ends (before the blank a line wrapped at).
  size_t LineCount() const { return lines_.size(); }
  size_t LineOf(const Document& doc, size_t para, size_t col) const;
  void LineTop(const Document& doc, size_t line, int* page, int* y) const;
  void LineEnds(const Document& doc, size_t line, size_t* para, size_t* first, size_t* last) const;

  // Draws one page (0-based) with its top-left corner at the cairo origin,
  // one cairo unit per twip (the caller scales). The page is filled white.
  void DrawPage(const Document& doc, cairo_t* cr, int page) const;

  // Shades the text between two positions on one page (same units as DrawPage).
  void DrawSelection(const Document& doc, cairo_t* cr, int page, long from, long to) const;

  // Paragraphs laid out by the last Update (for measuring).
  size_t LastLaidOut() const { return lastLaidOut_; }

 private:
  struct Cell {
    PangoLayout* layout = nullptr;
    int x = 0;  // left of the text, twips from the margin
    int left = 0, right = 0;  // a table cell's frame
  };
  struct Para {
    int width = 0;
    std::vector<Cell> cells;           // one for a paragraph, one per cell for a row
    std::vector<int> colToByte;        // of the text as laid out, per character
    std::vector<int> lineTop;          // per line of cells[0], from the paragraph's text top
    std::vector<int> lineBase;         // baseline offset within the line
    std::vector<int> lineX;            // left of each line within the layout
    std::vector<int> lineHeight;
    int textHeight = 0;                // lines only
    int x0 = 0;                        // left of cells[0], twips from the page's left margin
    std::vector<std::pair<int, std::shared_ptr<const Picture>>> pictures;  // byte index, picture
    std::vector<int> colCell;          // cell of each character of a row
    ~Para();
  };
  struct LinePlace {
    int page = 0;
    int y = 0;  // top of the line, twips below the top margin
    uint32_t para = 0;
    uint32_t line = 0;
  };
  // Where pagination stands before a paragraph.
  struct Flow {
    int page = 0;
    int y = 0;
    bool operator==(const Flow&) const = default;
  };

  std::unique_ptr<Para> Build(const Document& doc, const Paragraph& p) const;
  // A paragraph's measures with its Pango layouts, made again if they were
  // let go after measuring.
  const Para& Ready(const Document& doc, size_t para) const;
  // The line of a paragraph's layout holding a column.
  size_t LineIn(const Para& pl, size_t col) const;
  PangoLayout* MakeLayout(const Document& doc, const Paragraph& p, size_t from, size_t to, Para& out,
                          int width) const;
  void DrawPicture(cairo_t* cr, const std::shared_ptr<const Picture>& pic, double x, double y, double w, double h) const;
  int ContentWidth(const Document& doc) const;

  // Paginates paragraphs from the first one given on, with order_ already
  // made for the document, until the end or until a paragraph of the old
  // unchanged tail starts where it started before.
  void Paginate(const Document& doc, size_t first, size_t newTail, size_t oldTail);

  PangoContext* ctx_ = nullptr;
  std::vector<std::unique_ptr<Para>> order_;  // per paragraph of the document
  std::vector<uint64_t> ids_;                  // the paragraph ids order_ was made for
  // Layouts of paragraphs an edit replaced lately, by id: undo brings them back.
  std::unordered_map<uint64_t, std::unique_ptr<Para>> spare_;
  std::vector<LinePlace> lines_;
  std::vector<uint32_t> firstLine_;  // per paragraph, index into lines_
  std::vector<Flow> flow_;           // per paragraph and after the last
  int pageCount_ = 1;
  PageSetup page_;
  int defaultTab_ = -1;
  const Document* seenDoc_ = nullptr;  // and its version at the last Update
  uint64_t seenVersion_ = 0;
  size_t lastLaidOut_ = 0;
  // Decoded pictures; each entry keeps its picture alive so the key stays unique.
  mutable std::map<const Picture*, std::pair<std::shared_ptr<const Picture>, cairo_surface_t*>> images_;
};

}  // namespace richtext
