// Plotted values, lengths as text, date axes and stock colour schemes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"

namespace pageengine {
namespace {

// Reads the integer member of the value stored under a key. A missing key is no error: the
// caller's default stands in, so each default below decides how an unset property behaves.
LONG Stored(const Object& o, DWORD key, LONG def) {
  const Value* v = FindValue(o, key);
  return v ? v->i : def;
}

// Builds a per-dimension key with the id in the low 16 bits and the dimension above them:
// Dim(2312, 2) is 0x20908. An id beyond 16 bits would run into the dimension.
DWORD Dim(LONG id, int dimension) { return static_cast<DWORD>(id) | (static_cast<DWORD>(dimension) << 16); }

constexpr LONG kReadBlock = 4096;

// Numbers of rows first..last of a column; texts, empty cells and missing
// values are skipped.
LONG ReadNumbers(GRIDDATA grid, LONG column, LONG first, LONG last, std::vector<double>* out) {
  // One buffer serves each block, so rows 0 to 4999 take two reads, of 4096 and 904 cells. Skipped
  // cells leave no gap in the output, so a position in it doesn't tell the row.
  std::vector<GridCell> cells(static_cast<size_t>(kReadBlock));
  for (LONG row = first; row <= last; row += kReadBlock) {
    LONG n = std::min<LONG>(kReadBlock, last - row + 1);
    LONG st = GridReadCells(grid, cells.data(), column, row, n, 0);
    if (st != GRID_OK) return PAGE_E_BADARG;
    for (LONG k = 0; k < n; ++k) {
      GridCell& c = cells[static_cast<size_t>(k)];
      BYTE t = GridCellType(c);
      if (t == GRIDCELL_DOUBLE) {
        double d = GridCellDouble(c);
        if (!std::isnan(d)) out->push_back(d);
      } else if (t == GRIDCELL_LONG) {
        LONG v;
        std::memcpy(&v, c.bytes, 4);
        out->push_back(v);
      } else if (t == GRIDCELL_DATETIME) {
        double serial;
        if (GridDateToSerial(&c, &serial) == GRID_OK) out->push_back(serial);
      } else if (t == GRIDCELL_HEAPTEXT) {
        // The text isn't plotted, but its heap memory belongs to this reader once the cell is
        // fetched and has to be released here.
        GridCellFreeText(c);
      }
    }
  }
  return PAGE_OK;
}

}  // namespace
}  // namespace pageengine

using namespace pageengine;

// Fills values with what one dimension (1 to 3) of the plot's tuple shows, either numbers from its
// grid column or generated row numbers. Success with an empty vector is possible, for example when
// the page has no grid.
LONG PageReadTupleValues(PAGEHANDLE plotHandle, int dimension, std::vector<double>* values) {
  Object* plot = Get(plotHandle);
  // A graph handle is accepted too and is replaced by the plot that the graph refers to.
  if (plot && plot->kind() == PAGE_KIND_GRAPH) plot = Get(static_cast<PAGEHANDLE>(Stored(*plot, 587, 0)));
  if (!plot || plot->kind() != PAGE_KIND_PLOT || !values || dimension < 1 || dimension > 3) return PAGE_E_BADARG;
  values->clear();
  Object* tuple = Get(static_cast<PAGEHANDLE>(Stored(*plot, 833, 0)));
  PageState* st = StateOf(plot->page());
  Object* data = st ? Get(st->data) : nullptr;
  GRIDDATA grid = data ? DataGrid(*data) : 0;
  if (!tuple) return PAGE_E_BADARG;
  LONG first = 0, last = GRID_MAX_ROWS - 1;
  // The optional row range is zero-based and inclusive at both ends. It is clamped to the grid, so
  // an unset end leaves last at the final possible row.
  if (Stored(*plot, 788, 0)) {
    first = std::max<LONG>(0, Stored(*plot, 789, 0));
    last = std::min<LONG>(last, Stored(*plot, 790, 2147483647));
  }
  auto columnOf = [&](int d) { return Stored(*tuple, Dim(2312, d), -2); };
  auto sourceOf = [&](int d) { return Stored(*tuple, Dim(2325, d), 8); };
  auto length = [&](int d) -> LONG {
    LONG c = columnOf(d);
    if (c < 0 || !grid) return 0;
    // With two error columns the row end names the column of the errors below.
    const bool errorColumn = RowEndIsErrorColumn(Stored(*plot, Dim(782, d), 0), Stored(*tuple, Dim(2313, d), -2));
    // The result is used as a row count, one past the last row shown, which is why the read below
    // ends at len - 1.
    return RowsShown(GridGetColumnLength(grid, c), errorColumn ? -2 : Stored(*tuple, Dim(2328, d), -2), last);
  };
  try {
    LONG source = sourceOf(dimension);
    // This test has to precede the row number case, which would otherwise produce numbers for a
    // deleted column whose source is 2 or 5.
    if (columnOf(dimension) == PAGE_COLUMN_DELETED) return PAGE_OK;
    if (source == 2 || source == 5 || columnOf(dimension) < 0) {
      // Row numbers, as many as the longest column of the tuple.
      LONG n = 0;
      for (int d = 1; d <= 3; ++d)
        if (d != dimension) n = std::max(n, length(d));
      // Row numbers are one-based while r is zero-based: with first 2 and a longest column of 5
      // rows the values are 3, 4 and 5.
      for (LONG r = first; r < n; ++r) values->push_back(static_cast<double>(r + 1));
      return PAGE_OK;
    }
    if (!grid) return PAGE_OK;
    LONG len = length(dimension);
    if (len <= first) return PAGE_OK;
    return ReadNumbers(grid, columnOf(dimension), first, len - 1, values);
  } catch (const std::bad_alloc&) {
    return PAGE_E_NOMEMORY;
  }
}

namespace {

struct UnitInfo {
  const char* suffix;
  double perInch;
  int decimals;
};
// By unit code, from PAGE_UNIT_INCH.
const UnitInfo kUnits[] = {{"in", 1.0, 3}, {"mm", 25.4, 2}, {"pt", 72.0, 1}, {"cm", 2.54, 2}};

}  // namespace

// Lengths are in thousandths of an inch: 2500 in centimetres is 2.5 * 2.54, giving "6.35 cm". The
// table's decimals are an upper limit, as trailing zeros are removed.
LONG PageFormatLength(LPSTR text, int size, LONG length, int unit) {
  if (!text || size <= 0) return PAGE_E_BADARG;
  text[0] = 0;
  if (!PageIsUnit(unit)) return PAGE_E_BADARG;
  const UnitInfo& u = kUnits[unit - PAGE_UNIT_INCH];
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", u.decimals, length / 1000.0 * u.perInch);
  // Trailing zeros go; a bare point too.
  char* dot = std::strchr(buf, '.');
  // Only zeros after the point are stripped, so "100.00" becomes "100" and keeps its own zeros.
  if (dot) {
    char* end = buf + std::strlen(buf) - 1;
    while (end > dot && *end == '0') *end-- = 0;
    if (end == dot) *end = 0;
  }
  // A tiny negative length rounds to this: -1 in centimetres prints as "-0.00" and is stripped to
  // "-0".
  if (std::strcmp(buf, "-0") == 0) std::strcpy(buf, "0");
  int n = std::snprintf(text, static_cast<size_t>(size), "%s %s", buf, u.suffix);
  // Text that doesn't fit is cut off but still terminated, and the call reports an error.
  return n >= 0 && n < size ? PAGE_OK : PAGE_E_BADARG;
}

// The reverse of PageFormatLength. The unit argument applies only when the text names none, and
// *length is written only on success.
BOOL PageParseLength(LPCSTR text, LONG* length, int unit) {
  if (!text || !length || !PageIsUnit(unit)) return FALSE;
  while (*text == ' ' || *text == '\t') ++text;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v)) return FALSE;
  while (*end == ' ') ++end;
  int u = unit - PAGE_UNIT_INCH;
  if (*end) {
    u = -1;
    for (int k = 0; k < 4; ++k)
      if (strncasecmp(end, kUnits[k].suffix, 2) == 0) {
        u = k;
        // Just two letters are consumed and only spaces may follow, so "5 in" is accepted but "5
        // inch" fails.
        end += 2;
        break;
      }
    if (u < 0 && *end == '"') {
      u = 0;  // inches
      ++end;
    }
    while (*end == ' ') ++end;
    if (u < 0 || *end) return FALSE;
  }
  // Dividing by units per inch gives inches: "2.54 cm" becomes 1000.
  double thousandths = v / kUnits[u].perInch * 1000.0;
  // The limit keeps the rounded result within a 32-bit LONG.
  if (std::fabs(thousandths) > 1e9) return FALSE;
  *length = static_cast<LONG>(std::lround(thousandths));
  return TRUE;
}

LONG PageFormatWindowLength(HWND pageWindow, LONG length, LPSTR text, int size, int unit) {
  (void)pageWindow;
  return PageFormatLength(text, size, length, unit);
}

namespace {

// Date steps in days with their unit codes. The codes run from the coarsest
// unit to the finest, as the graph builders choose tick label pictures by
// them: 1 years (the year's number), 4 months (the month's name), 5 to 12
// weeks and days (the weekday and the day), 13 hours, 14 minutes and 15
// seconds (the time), 16 milliseconds.
struct DateStep {
  double days;
  LONG unit;
};
constexpr LONG kUnitYear = 1, kUnitMonth = 4, kUnitWeek = 6, kUnitDay = 10, kUnitHour = 13, kUnitMinute = 14,
               kUnitSecond = 15;
// The steps must stay in ascending order, because the searches take the first one that fits and
// the minor unit is read from the entry before. A month is 365.25 / 12 days.
const DateStep kDateSteps[] = {{1.0 / 1440, kUnitMinute}, {5.0 / 1440, kUnitMinute}, {15.0 / 1440, kUnitMinute},
                               {1.0 / 24, kUnitHour},     {6.0 / 24, kUnitHour},     {1.0, kUnitDay},
                               {7.0, kUnitWeek},          {30.4375, kUnitMonth},     {91.3125, kUnitMonth},
                               {365.25, kUnitYear},       {3652.5, kUnitYear}};
constexpr size_t kDateStepCount = sizeof kDateSteps / sizeof kDateSteps[0];

// Finds the first table step at least as long as the given one, with a slight tolerance for
// rounding; 2 days maps to the week. Longer steps than the table's, such as several decades, use
// the last entry.
size_t StepIndex(double step) {
  for (size_t i = 0; i < kDateStepCount; ++i)
    if (step <= kDateSteps[i].days * 1.000001) return i;
  return kDateStepCount - 1;
}

}  // namespace

LONG PageGetDateAxisRange(double* min, double* max) {
  if (!min || !max || !std::isfinite(*min) || !std::isfinite(*max)) return PAGE_E_BADARG;
  double lo = std::min(*min, *max), hi = std::max(*min, *max);
  // Spans of a day or more widen to whole days, 10.25 to 12.5 becoming 10 to 13. Shorter ones keep
  // their limits, and a single moment gets its whole day so that the axis has a length.
  if (hi - lo >= 1.0) {
    lo = std::floor(lo);
    hi = std::ceil(hi);
  } else if (hi == lo) {
    lo = std::floor(lo);
    hi = lo + 1.0;
  }
  *min = lo;
  *max = hi;
  return PAGE_OK;
}

// Picks the finest step that divides the span into at most ten intervals: 30 days gives 7, since
// daily steps would make 30.
double PageGetDateTickInterval(double min, double max) {
  double span = std::fabs(max - min);
  if (!std::isfinite(span) || span == 0) return 1.0;
  for (const DateStep& s : kDateSteps)
    if (span / s.days <= 10.0) return s.days;
  // Beyond a hundred years the step is a whole number of decades: 40000 days needs two, or 7305
  // days.
  double decades = std::ceil(span / kDateSteps[kDateStepCount - 1].days / 10.0);
  return decades * kDateSteps[kDateStepCount - 1].days;
}

LONG PageGetMajorDateUnit(double, double, double step) { return kDateSteps[StepIndex(step)].unit; }

// The unit of the next finer step; seconds below a step of a minute.
LONG PageGetMinorDateUnit(double, double, double step) {
  // The finer entry can share the major unit: a 15 minute step is preceded by 5 minutes, so both
  // units are minutes.
  const size_t i = StepIndex(step);
  return i > 0 ? kDateSteps[i - 1].unit : kUnitSecond;
}

namespace {

struct Scheme {
  DWORD id;
  std::vector<COLORREF> colors;
};

// The table is built on the first call and then shared, so references to its colours remain valid.
// A COLORREF holds red in the low byte, which makes 0x0000FF red.
const std::vector<Scheme>& Schemes() {
  static const std::vector<Scheme> schemes = {
      {0x80000, {0x000000, 0xFFFFFF}},
      {0x80001,
       {0x000000, 0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFF0000, 0x808080, 0x000080, 0x008000,
        0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x404040}},
      {0x80002, {0x000000, 0x202020, 0x404040, 0x606060, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0}},
      {0x80003, {0x1E3C78, 0x2D5A96, 0x3C78B4, 0x4B96C8, 0x5AB4DC, 0x78C8E6, 0x96DCF0, 0xB4E6FA}},
      {0x80004, {0x783C1E, 0x965A2D, 0xB4783C, 0xC8964B, 0xDCB45A, 0xE6C878, 0xF0DC96, 0xFAE6B4}},
  };
  return schemes;
}

}  // namespace

// Returns the id itself when the scheme exists; 0 means unknown, as no scheme has that id.
DWORD PageGetStockScheme(DWORD scheme) {
  for (const Scheme& s : Schemes())
    if (s.id == scheme) return scheme;
  return 0;
}

// The index doesn't wrap around: index 2 of the two-colour scheme 0x80000 yields PAGE_COLOR_NONE,
// just as an unknown scheme does.
COLORREF PageGetSchemeColor(DWORD scheme, int index) {
  for (const Scheme& s : Schemes())
    if (s.id == scheme) return index >= 0 && static_cast<size_t>(index) < s.colors.size() ? s.colors[static_cast<size_t>(index)] : PAGE_COLOR_NONE;
  return PAGE_COLOR_NONE;
}
