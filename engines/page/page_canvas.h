// What the page drawing draws onto: a cairo context (pictures, PDF,
// PostScript, thumbnails) or a device context (windows, printers, recorded
// drawings). Coordinates are thousandths of an inch from the paper's
// top-left corner, y down; the canvas maps them to its surface.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/windef.h"

namespace pageengine {

struct Pt {
  double x, y;
};

struct PenStyle {
  COLORREF color = 0;
  double width = 10;  // thousandths of an inch; 0 is the thinnest line
  int type = 1;       // 0 none, 1 solid, 2 to 8 dashes and dots
};

struct FillStyle {
  COLORREF color = 0xFFFFFF;  // 0xFF000000 none
  int pattern = 1;            // 0 none, 1 solid, 2 to 7 hatches
  COLORREF patternColor = 0;
};

struct FontStyle {
  std::string face;   // empty: the default face
  double size = 167;  // em height, thousandths of an inch
  int style = 0;      // 1 bold, 2 italic, 4 underline
  COLORREF color = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetPen(const PenStyle& pen) = 0;
  virtual void SetFill(const FillStyle& fill) = 0;
  // An open line through the points, with the pen.
  virtual void Polyline(const Pt* p, size_t n) = 0;
  // Separate segments: p[0]-p[1], p[2]-p[3], ...
  virtual void Segments(const Pt* p, size_t n);
  // A closed figure filled with the fill and outlined with the pen.
  virtual void Polygon(const Pt* p, size_t n) = 0;
  virtual void Rect(double x0, double y0, double x1, double y1);
  virtual void Ellipse(double cx, double cy, double rx, double ry) = 0;
  // Text with its top-left corner placed so that (x, y) is the point of the
  // text that halign (0 left, 1 centre, 2 right) and valign (0 top, 1 middle,
  // 2 bottom) name, turned counter-clockwise by degrees about that point.
  virtual void Text(double x, double y, const std::string& text, const FontStyle& font, double degrees, int halign,
                    int valign) = 0;
  virtual void Measure(const std::string& text, const FontStyle& font, double* width, double* height) = 0;
  virtual void PushClip(double x0, double y0, double x1, double y1) = 0;
  virtual void PopClip() = 0;
  // Where on the canvas a shape can still show: the surface within the clip
  // in force, widened by a few of the surface's pixels for smoothed edges
  // and the thinnest pen. False when the canvas sets no such limit (a
  // recording or a measure keeps everything). A shape wholly outside it,
  // its pen included, may be left out.
  virtual bool ShownArea(double* /*x0*/, double* /*y0*/, double* /*x1*/, double* /*y1*/) { return false; }
  // True for a canvas that only learns the box its drawing inks (the measure
  // of a picture), with the clip in force (unbounded: infinite). Of many
  // like shapes it need be given only those that may reach the box's edge.
  virtual bool InkBoxOnly(double* /*x0*/, double* /*y0*/, double* /*x1*/, double* /*y1*/) { return false; }
  // A soft limit: true when the drawing has been asked to stop.
  virtual bool Abandoned() { return false; }
  // What the next shapes draw: a part of an object (an attribute id of the
  // part, 0 the object as a whole; object 0 nothing to find). Only the hit
  // test's canvas keeps it; drawing canvases ignore it.
  virtual void Tag(DWORD /*object*/, LONG /*part*/) {}
  virtual void CurrentTag(DWORD* object, LONG* part) const { *object = 0, *part = 0; }
  // A line that belongs to the current part without being drawn here (an
  // axis line that the graph's frame or an earlier shape draws).
  virtual void Mark(const Pt* /*p*/, size_t /*n*/) {}
};

// Tags what a scope draws as a part of an object, and puts the previous tag
// back when it ends.
class PartTag {
 public:
  PartTag(Canvas& c, DWORD object, LONG part) : c_(c) {
    c_.CurrentTag(&object_, &part_);
    c_.Tag(object, part);
  }
  ~PartTag() { c_.Tag(object_, part_); }
  PartTag(const PartTag&) = delete;
  PartTag& operator=(const PartTag&) = delete;

 private:
  Canvas& c_;
  DWORD object_ = 0;
  LONG part_ = 0;
};

// The thousandths-of-an-inch canvas over a cairo context: scale is device
// units per thousandth of an inch, (ox, oy) the device point of the paper's
// corner.
std::unique_ptr<Canvas> NewCairoCanvas(cairo_t* cr, double scale, double ox, double oy);
// Over a device context: the page's thousandth of an inch becomes
// `unitsPerInch`/1000 device units, with the paper's corner at device (ox, oy).
// The context's mapping is set for the drawing and put back afterwards.
std::unique_ptr<Canvas> NewDcCanvas(HDC dc, double unitsPerInch, int ox, int oy);

// The font face our drawing uses for a face name (empty: the default).
std::string CanvasFontFamily(const std::string& face);

// A text's width and height at the page's scale, in thousandths of an inch,
// as every canvas measures and draws it; with starts, where each byte's
// character starts along a line (its last entry the width; left empty when
// the text is not valid UTF-8 or sets several characters beyond ASCII as one
// cluster, such as a letter and its combining mark).
void MeasurePageText(const std::string& text, const FontStyle& font, double* width, double* height,
                     std::vector<double>* starts = nullptr);

// The lines of a text: a line ends at CR LF, a lone CR or a lone LF (edit
// boxes give CR LF). A text without a break is one line; an empty text one
// empty line.
std::vector<std::string> TextLines(const std::string& text);

}  // namespace pageengine
