// The page drawing's shared pieces: reading attributes for drawing, axis
// scales and ticks, plotted values.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engines/page/page_canvas.h"
#include "engines/page/page_internal.h"

namespace pageengine {

// Attribute reads for drawing: the stored value or the attribute's default.
LONG IntOf(const Object& o, LONG id, int sub = 0);
double DoubleOf(const Object& o, LONG id, int sub = 0);
std::string TextOf(const Object& o, LONG id, int sub = 0);
RECT RectOf(const Object& o);
Object* HandleOf(const Object& o, LONG id, int sub = 0);
// The current side of an axis (1034), and the line of a side: its own, or
// the axis's line while the side has none and is the current one; null
// when the side has no line (page_attributes.cpp).
LONG AxisSideOf(const Object& axis);
// A plot's function object, made when first asked for (page_render.cpp).
Object* FunctionObjectOf(Object& plot);
Object* AxisSideLine(const Object& axis, LONG side);
// The axis sides with a meaning of their own.
enum AxisSide : LONG {
  kSideLine = 1,
  kSideMajorTicks = 2,
  kSideMinorTicks = 3,
  kSideMajorGrid = 4,
  kSideMinorGrid = 5,
  kSideBreak = 6,
  kSideBackMajorGrid = 7,
  kSideBackMinorGrid = 8,
};
// The parts of a graph's objects that the hit test tells apart (attribute
// 36). An axis's parts at its own edge start at 1025, at the opposite edge
// at 1030 (a 3-D axis's third and fourth edges 1035 and 1040), each edge in
// the order of its display bits: line, major ticks, minor ticks, major tick
// labels, minor tick labels.
enum PagePart : LONG {
  kPartAxisOwnEdge = 1025,
  kPartAxisOppositeEdge = 1030,
  kPartLineOffset = 0,
  kPartMajorTicksOffset = 1,
  kPartMinorTicksOffset = 2,
  kPartMajorLabelsOffset = 3,
  kPartMinorLabelsOffset = 4,
  kPartMajorGrid = 1045,
  kPartMinorGrid = 1046,
  kPartAxisTitle = 1057,
  // A plot's data (its tuple).
  kPartSymbols = 2305,
  kPartLine = 2306,
  kPartDropLines = 2307,
  kPartFill = 2310,
  kPartErrorBars = 2311,
  // A plot's regression line (its function object): the line, the upper
  // and lower edges of its confidence band, of its prediction band.
  kPartFunctionLine = 2561,
  kPartConfidenceUpper = 2562,
  kPartConfidenceLower = 2563,
  kPartPredictionUpper = 2564,
  kPartPredictionLower = 2565,
  // Its reference lines, functions 6 to 10.
  kPartReferenceLine = 2566,
  kPartFunctionLast = 2570,
};
// The page state word (273) bit of a redraw abandoned at the target's
// asking.
constexpr LONG kPageRedrawAbandoned = 0x200;
// A graph drawn in three dimensions: of a 3-D type, or holding a plot of
// a 3-D family.
bool DrawsIn3D(const Object& graph);
// A graph drawn on x and y axes in the plane: not a pie, polar, ternary or
// 3-D graph.
bool DrawsIn2D(const Object& graph);

// The axis scale types (1025) that are logarithmic (base 10, e and 2) and
// the probability ones (percent, fraction and logit).
inline bool IsLog(int t) { return t == 2 || t == 3 || t == 10; }
inline bool IsProb(int t) { return t == 4 || t == 5 || t == 6; }
// The category scale: each plotted row stands at its place (1, 2, 3 ...
// over the plotted rows) whatever its cell holds, labelled with the cell.
constexpr int kCategoryScale = 9;

// An axis's mapping from values to a 0..1 fraction of its length.
struct Scale {
  int type = 1;  // the axis scale types (1025)
  double lo = 0, hi = 1;  // the range, in values
  double llo = 0, lhi = 1;  // the range in the linear measure
  bool ok = true;
  std::string note;  // why the axis fell back to a usable range
  double Linear(double v) const;    // NaN when the value has no place on the scale
  double Unlinear(double l) const;
  // A break: the shares of the range it leaves out (from the low end, in
  // axis order) and the share of the axis its gap takes; cut1 > cut0 when set.
  double cut0 = 0, cut1 = 0, gap = 0;
  double Frac(double v) const {
    double l = Linear(v);
    double t = (l - llo) / (lhi - llo);
    if (!(cut1 > cut0)) return t;
    if (t > cut0 && t < cut1) return std::numeric_limits<double>::quiet_NaN();
    double kept = 1 - (cut1 - cut0);
    return t <= cut0 ? t / kept * (1 - gap) : (t - (cut1 - cut0)) / kept * (1 - gap) + gap;
  }
  // The share of the axis at the middle of the break's gap (the middle of
  // the axis while the break has no range).
  double BreakAt() const { return cut1 > cut0 ? cut0 / (1 - (cut1 - cut0)) * (1 - gap) + gap / 2 : 0.5; }
  // Sets the break over the values from `from` to `to` with a gap of
  // `gapShare` of the axis; ignored unless it lies within the range.
  void SetBreak(double from, double to, double gapShare);
};

struct Tick {
  double value;
  bool major;
  std::string label;
};

// The pen type of a line type (1538): 0 and 1 draw no line, 2 is solid and
// 3 on are dashes (the pen's types 2 on).
inline int PenTypeOf(LONG lineType) { return lineType <= 1 ? 0 : static_cast<int>(lineType - 1); }

// Axis option word (1027) bits: the minimum follows the data, the maximum
// follows the data. With neither (0x100000 alone) the range is fixed.
constexpr LONG kAxisAutoMin = 0x400000;
constexpr LONG kAxisAutoMax = 0x800000;
// The offsets apply: 1048 at the axis's own edge, 1049 at the opposite one.
constexpr LONG kAxisOffsetOwn = 0x100;
constexpr LONG kAxisOffsetFar = 0x200;
// What an axis shows at an edge: the words 1040 (its own edge), 1041 (the
// opposite edge), 1130 and 1131 (a 3-D axis's other two) hold these bits.
enum AxisShows : LONG {
  kShowLine = 0x4,
  kShowMajorTicks = 0x10,
  kShowMinorTicks = 0x20,
  kShowMajorLabels = 0x40,
  kShowMinorLabels = 0x80,
  kShowTitle = 0x400,
  kShowAnything = kShowLine | kShowMajorTicks | kShowMinorTicks | kShowMajorLabels | kShowMinorLabels | kShowTitle,
};
// What an axis shows at its own edge and at the opposite one. A later axis
// of a dimension (later > 0) whose two words were never set shows at the
// opposite edge what a new axis shows at its own.
void AxisEdgeWords(const Object& axis, int later, LONG* own, LONG* opposite);
// Whether an end (0 the minimum, 1 the maximum) of an axis takes its value
// from the data; so does every end of no axis.
bool AxisEndFollowsData(const Object* axis, int end);
// Whether either end does.
inline bool AxisFollowsData(const Object* axis) { return AxisEndFollowsData(axis, 0) || AxisEndFollowsData(axis, 1); }

// The range of an axis: each end its own value (1030, 1031), or the data's
// end made nice when that end follows the data. Values that the scale cannot
// show are left out; a range of no width is widened.
// An automatic end of a linear axis that bars standing along it set (their
// spacing given for that end, 0 where the bars do not reach it) ends just
// past the outer bar: it rounds to a step of that spacing, or of a
// twentieth of the range where that is coarser, never coarser than a tick's.
Scale MakeScale(const Object* axis, double dataMin, double dataMax, double loBarSpacing = 0, double hiBarSpacing = 0);
std::vector<Tick> MakeTicks(const Object* axis, const Scale& s);
std::string FormatTick(double v, double step, int format);
// The ticks of a category scale: at every `every`-th whole place within
// the range, each labelled with its place's label (labels[0] is place 1),
// or with its number when there are no labels.
std::vector<Tick> CategoryTicks(const Scale& s, const std::vector<std::string>& labels, int every);

// The values of one dimension of a tuple, row by row (missing and text
// cells as NaN), so dimensions stay paired.
std::vector<double> TupleColumn(const Object& plot, const Object& tuple, int dimension, int offset = 0);
// A plot dimension whose error values come from worksheet columns carries
// 782 = 130 (one column: bars of that size both ways) or 129 (two: the
// tuple dimension's row end 2328 then names the column of the values
// below, and is no row end); the column of the values above is the tuple
// dimension's column reference (2313).
// (kTwoErrorColumns: page_internal.h)
inline constexpr LONG kOneErrorColumn = 130;
// The last row read of a tuple dimension (2328), -2 for all.
LONG TupleRowEnd(const Object& plot, const Object& tuple, int dimension);
// The error values of a tuple dimension taken from worksheet columns, row
// by row as its values (`down` empty when the errors below are those
// above); false when the dimension names no error column. `alone` is set
// when one of two error columns was deleted from the worksheet: each side
// then has only its own values, none where its column is gone.
bool TupleErrorColumns(const Object& plot, const Object& tuple, int dimension, std::vector<double>* up,
                       std::vector<double>* down, bool* alone);
// Number of adjacent columns of a dimension.
int TupleColumnCount(const Object& tuple, int dimension);
// The places of one dimension of a tuple on a category axis, row by row:
// the first plotted row at 1, the next at 2 ..., a row whose cell is empty
// or missing NaN. With `labels`, each row's cell as the worksheet shows it,
// in the cell's own format (row numbers as numbers; empty for an empty
// cell).
std::vector<double> TuplePlaces(const Object& plot, const Object& tuple, int dimension,
                                std::vector<std::string>* labels = nullptr);

// What a tuple plots where its dimensions compute their values: a plot of
// engine style 4, 6, 11 or 15 computes along x, 5, 6, 12 or 16 along y, in
// each dimension whose symbol-value calculation (2331) is set. Each point's
// value is a statistic of the dimension's numbers (missing cells and texts
// left out), its error bars reach from it by the kinds 2329 (up) and 2330
// (down); the meanings of the codes are those attributes' in
// attributes.def. Styles 4, 5 and 6 make one point of each tuple from all
// the numbers of its columns; 11 and 12 one point of each row, across the
// columns; 15 and 16 one point of each value of the other dimension, from
// the rows that hold it. An error size is NaN where that side has no bar
// (`ex`, `ey` up, `exLow`, `eyLow` down).
struct PlottedValues {
  std::vector<double> x, y, ex, exLow, ey, eyLow;
};
// False when no dimension of the tuple computes. `index` is the tuple's
// number in its plot (0 the first); `places` says which of
// the two dimensions lie on a category axis (the tuple's rows stand at
// their places there).
bool ComputedValues(const Object& plot, const Object& tuple, int index, const bool places[2], PlottedValues* out);
// The axis a plot draws a dimension on: its own (777), else the graph's
// first axis of that dimension; null when there is none.
Object* PlotAxisOf(const Object& plot, int dimension);
bool IsCategoryAxis(const Object* axis);

// Julian day number (with fraction) to civil date and time.
void SerialToCivil(double serial, long long* year, int* month, int* day, int* hour, int* minute, int* second);

// The text parts of an object: font and colour.
FontStyle FontOf(const Object* text, double defaultSize);
// A text's rotation in degrees, counter-clockwise, and its alignment (0
// left, 1 centre, 2 right): its own (1321, 1320) once set, else 1293 and
// 1284; the relative rotation 1322 adds to either (page_draw.cpp).
double TextDegrees(const Object& text);
LONG TextAlignOf(const Object& text);
// How far down a text's lines follow each other: a line of its font's
// size at its line spacing (1319, in percent; at least 50).
double TextLineStep(const Object& text, double fontSize);
// Where a free text in `r` (page units) turns about: the top of its box at
// the side its alignment names.
Pt TextPivot(const Object& text, const RECT& r);
// Whether a page point lies in an object's frame; a free text's frame
// turned and moved as the text is drawn (page_window.cpp).
bool FrameCovers(const Object& o, LONG x, LONG y);
// The font of a text drawn as a title (a graph's or an axis's): its title
// face (1296) and size (1297) where it has them and no face (1282) or size
// (1283) of its own.
FontStyle TitleFontOf(const Object* text, double defaultSize);

}  // namespace pageengine
