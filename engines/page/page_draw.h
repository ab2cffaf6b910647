// Drawing pages: into a device context (ordinal 154, the page window's
// painting, printing and recorded drawings) or a cairo context (pictures,
// PDF and PostScript, thumbnails), hit testing, and the notes a drawing
// leaves about what it could not draw.
//
// Page coordinates are thousandths of an inch, y up, with the paper the
// page's rectangle (attribute 11, centred on the origin for a new page).
#pragma once

#include <cairo.h>

#include <map>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/core/wingdi.h"

// Ordinal 154: draws the page (document's page when page is 0) into dc.
// With an isotropic or anisotropic mapping the paper fills the viewport
// extent from the viewport origin; otherwise it is drawn at the context's
// resolution from its origin. The attribute context and the four trailing
// values are not used. Returns the status.
LONG PageDrawToDC(PAGEHANDLE document, PAGEHANDLE page, HWND window, HDC dc, HDC attributeDc, LONG reserved1,
                  LONG reserved2, LONG reserved3, LONG reserved4);

// Draws the page into a cairo context: the top-left corner of its picture
// (PageGetPictureRect) at the context's origin, pixelsPerInch device units
// to the inch. With selectedOnly, only the selected objects (and no paper).
// A caller that has already measured the picture passes it as picture.
LONG PageDrawToCairo(PAGEHANDLE page, cairo_t* cr, double pixelsPerInch, bool selectedOnly = false,
                     const RECT* picture = nullptr);

// The paper's size in thousandths of an inch.
LONG PageGetPaperSize(PAGEHANDLE page, LONG* width, LONG* height);
// The range an axis is drawn at: an end that follows the data where the
// drawing puts it, a fixed end as set (ends of a 3-D axis as set).
LONG PageGetAxisDrawnRange(PAGEHANDLE axis, double* lo, double* hi);
// The paper in page coordinates (top above bottom): the page's rectangle,
// or its paper size centred on the origin. Its top-left corner is where
// the rulers and the pointer's position measure from.
LONG PageGetPaperRect(PAGEHANDLE page, RECT* paper);

// The face and size a text draws in: its own (1282, 1283), else a title's
// title font (1296, 1297), else the default face (empty) and 12 points.
// `face` takes PAGE_TEXT_CHARS bytes; `size` is in thousandths of an inch.
LONG PageGetTextDrawnFont(PAGEHANDLE text, LPSTR face, LONG* size);

// The part of the page a picture of it shows, in page coordinates: the
// paper, or with selectedOnly what the selected objects draw (a line's
// width, a graph's ticks and labels included); the paper when they draw
// nothing.
LONG PageGetPictureRect(PAGEHANDLE page, bool selectedOnly, RECT* rect);

// A recorded drawing of the page (or of its selected objects) whose frame is
// its picture (PageGetPictureRect) in hundredths of a millimetre; null for
// no page. A caller that has already measured the picture passes it as
// picture.
HENHMETAFILE PageRecordDrawing(PAGEHANDLE page, BOOL selectedOnly, RECT* frame, const RECT* picture = nullptr);

// The topmost object under a point of the page (thousandths of an inch, page
// coordinates): a text, line, box or graph on the page, a plot of a graph
// when the point is on one of its drawn values, a plot's function object
// (kind 10, made when first pointed at) when it is on one of the plot's
// regression lines or bands; 0 for none. A graph is found over its frame
// and over what it draws outside it (tick labels, axis titles); where a
// graph without a background colour draws nothing, what shows through it
// from below (a box's or an ellipse's outline, or its fill) comes first.
PAGEHANDLE PageHitTest(PAGEHANDLE page, LONG x, LONG y);

// The object and part under a point, as the double click and attribute 36
// see it: over a graph's axis (its line, ticks, tick labels, grid lines or
// title) the axis, over a plot's drawn data (symbols, line, fill, drop lines,
// error bars) the plot's tuple, over its regression lines its function
// object, each with the part drawn there (the part codes of
// docs/page-attributes.md, attribute 36); elsewhere what
// PageHitTest answers, with part 0.
PAGEHANDLE PageHitPart(PAGEHANDLE page, LONG x, LONG y, LONG* part);

// Where a plot's function object (kind 10) draws a part, as its selection
// marks show it: the ends of each regression line the plot draws (part
// 2561), or of the edges of each band (a part of the confidence band, 2562
// or 2563, or of the prediction band, 2564 or 2565), two points per line
// in page coordinates, cut at the graph's frame. None when nothing of the
// part is drawn.
std::vector<POINT> PageGetFunctionEnds(PAGEHANDLE function, LONG part);

// A plot's regression word (794) with the line that its function kind
// (2561), as pages of earlier versions hold it, draws through all its
// points: 0x8 and the line 0x10, and with kind 2 the bands 0x20 and 0x40.
// Whoever changes what the plot draws writes this word and sets the kind
// to 0. 0 for what is not a plot.
LONG PageGetRegressionWord(PAGEHANDLE plot);

// The page's pointer as its window last saw it (thousandths of an inch).
void PageSetPointer(PAGEHANDLE page, LONG x, LONG y);
// Attribute 36 of an object: x and y of the page's pointer, the part of the
// object under it (0 when the pointer is not over a part of it) and 0.
LONG PageGetPartUnderPointer(PAGEHANDLE object, LONG block[4]);

// What the last drawing of the page could not draw, one note each (a log
// axis over values at or below zero, an empty plot, ...).
std::vector<std::string> PageGetDrawNotes(PAGEHANDLE page);

// The METAFILEPICT of message 0x1528 (the handle widened to a pointer).
struct PageMetafilePict {
  LONG mm;    // MM_ANISOTROPIC
  LONG xExt;  // hundredths of a millimetre
  LONG yExt;
  HENHMETAFILE hMF;
};

namespace pageengine {
class Canvas;
class Object;
struct PageDrawRequest {
  bool paper = true;         // fill the paper first
  bool notify = false;       // send the redraw notifications
  bool selectedOnly = false;
  // Takes the selection marks of the selected plots and curves (page
  // coordinates) where the page window shows them; null for every other
  // drawing.
  std::vector<POINT>* marks = nullptr;
};
RECT PaperRect(const Object& page);
RECT PictureRect(Object& page, bool selectedOnly);
LONG DrawPage(PAGEHANDLE page, Canvas& canvas, const PageDrawRequest& request, std::vector<std::string>* notes);
// Draws the page into dc as PageDrawToDC does, with its notifications; with
// `marks`, gathers the selection marks the drawing finds (the page window's
// painting).
LONG DrawPageToDC(PAGEHANDLE page, HDC dc, std::vector<POINT>* marks);
struct Scale;
// Draws one graph of the page, without notifications (the hit test); with
// `scales`, the scales its axes were drawn at. With `scalesOnly` a 2-D
// graph draws nothing: it only works out its scales.
void DrawOneGraph(Object& page, Object& graph, Canvas& canvas, std::map<const Object*, Scale>* scales = nullptr,
                  bool scalesOnly = false);
}  // namespace pageengine
