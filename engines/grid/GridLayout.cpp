// What a worksheet holds beside its cells: cell styles, protected regions,
// border thicknesses and the print area, and the style record's functions.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

#include "engines/grid/gridwnd.h"

namespace {

std::map<GRIDDATA, std::unique_ptr<GridLayout>>& Layouts() {
  static auto* layouts = new std::map<GRIDDATA, std::unique_ptr<GridLayout>>;
  return *layouts;
}

bool Contains(const RECT& r, LONG column, LONG row) {
  return column >= r.left && column <= r.right && row >= r.top && row <= r.bottom;
}
bool Covers(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.right >= inner.right && outer.top <= inner.top &&
         outer.bottom >= inner.bottom;
}
bool Meets(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool ValidRange(const RECT* r) {
  return r && r->left >= 0 && r->top >= 0 && r->left <= r->right && r->top <= r->bottom &&
         r->right < GRID_MAX_COLUMNS && r->bottom < GRID_MAX_ROWS;
}

// Copies the fields of `mask` from one style to another.
void CopyFields(GridStyle& to, const GridStyle& from, DWORD mask) {
  if (mask & GRIDSTYLE_NOTATION) to.notation = from.notation;
  if (mask & GRIDSTYLE_DECIMALS) to.decimals = from.decimals;
  if (mask & GRIDSTYLE_MULTILINE) to.multiline = from.multiline;
  if (mask & GRIDSTYLE_KIND) to.kind = from.kind;
  if (mask & GRIDSTYLE_DATEPICTURE) std::memcpy(to.datePicture, from.datePicture, sizeof to.datePicture);
  if (mask & GRIDSTYLE_TIMEPICTURE) std::memcpy(to.timePicture, from.timePicture, sizeof to.timePicture);
}

bool SameField(const GridStyle& a, const GridStyle& b, DWORD field) {
  switch (field) {
    case GRIDSTYLE_NOTATION: return a.notation == b.notation;
    case GRIDSTYLE_DECIMALS: return a.decimals == b.decimals;
    case GRIDSTYLE_MULTILINE: return a.multiline == b.multiline;
    case GRIDSTYLE_KIND: return a.kind == b.kind;
    case GRIDSTYLE_DATEPICTURE: return std::strcmp(a.datePicture, b.datePicture) == 0;
    case GRIDSTYLE_TIMEPICTURE: return std::strcmp(a.timePicture, b.timePicture) == 0;
  }
  return true;
}

constexpr DWORD kAllFields = GRIDSTYLE_NOTATION | GRIDSTYLE_DECIMALS | GRIDSTYLE_MULTILINE | GRIDSTYLE_DATEPICTURE |
                             GRIDSTYLE_TIMEPICTURE | GRIDSTYLE_KIND;

}  // namespace

GridLayout* GridLayoutOf(GRIDDATA data) {
  if (!GridGetDataTitle(data)) return nullptr;  // no such worksheet
  auto& all = Layouts();
  auto it = all.find(data);
  if (it != all.end()) return it->second.get();
  return all.emplace(data, std::make_unique<GridLayout>()).first->second.get();
}

void GridReleaseLayout(GRIDDATA data) { Layouts().erase(data); }

namespace {

// Moves the span a..b of one axis for `count` lines inserted or deleted at
// `first`; false when nothing of it is left. A span over the whole axis (a
// whole column's rows, a whole row's columns) stays whole; any other moves
// with its lines, also one that ends on the axis's last line, and loses
// what is pushed off the end.
bool ShiftSpan(LONG& a, LONG& b, LONG first, LONG count, bool insert, LONG limit) {
  if (a == 0 && b == limit - 1) return true;
  if (insert) {
    if (a >= first) a += count;
    if (b >= first) b += count;
  } else {
    const LONG last = first + count - 1;
    if (b > last) b -= count;
    else if (b >= first) b = first - 1;
    if (a > last) a -= count;
    else if (a >= first) a = first;
  }
  if (b > limit - 1) b = limit - 1;
  return a <= b && a < limit;
}

}  // namespace

void GridShiftLayout(GRIDDATA data, bool rows, LONG first, LONG count, bool insert) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout || count <= 0) return;
  const LONG limit = rows ? GRID_MAX_ROWS : GRID_MAX_COLUMNS;
  auto shift = [&](RECT& r) {
    return rows ? ShiftSpan(r.top, r.bottom, first, count, insert, limit)
                : ShiftSpan(r.left, r.right, first, count, insert, limit);
  };
  // Keeps, in order, the entries whose rectangle has something left.
  auto keep = [&](auto& entries, auto rectOf) {
    std::remove_reference_t<decltype(entries)> kept;
    for (auto& e : entries)
      if (shift(rectOf(e))) kept.push_back(e);
    entries.swap(kept);
  };
  keep(layout->styles, [](GridStyleRun& r) -> RECT& { return r.range; });
  keep(layout->protectedRegions, [](RECT& r) -> RECT& { return r; });
  keep(layout->borders, [](std::pair<RECT, LONG>& e) -> RECT& { return e.first; });
  // The print area moves the same way; once all its lines are gone there is none.
  RECT& area = layout->printArea;
  if (area.left <= area.right && area.top <= area.bottom && !shift(area)) area = RECT{0, 0, -1, -1};
  std::map<LONG, int>& sizes = rows ? layout->rowHeights : layout->columnWidths;
  // A height (width) belongs to its one row (column): the last row is not
  // a span reaching the end, it moves like any other.
  std::map<LONG, int> moved;
  for (const auto& [index, size] : sizes) {
    if (index < first) moved.emplace(index, size);
    else if (insert && index < limit - count) moved.emplace(index + count, size);
    else if (!insert && index >= first + count) moved.emplace(index - count, size);
  }
  sizes.swap(moved);
}

void GridShiftLayoutBlock(GRIDDATA data, bool rows, LONG from, LONG to, LONG first, LONG count, bool insert) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout || count <= 0 || from > to) return;
  const LONG limit = rows ? GRID_MAX_ROWS : GRID_MAX_COLUMNS;
  // An entry's span across the lines that move (columns when rows move).
  auto crossLo = [rows](RECT& r) -> LONG& { return rows ? r.left : r.top; };
  auto crossHi = [rows](RECT& r) -> LONG& { return rows ? r.right : r.bottom; };
  // Each entry reaching into the block is cut at the block's sides; the
  // part inside moves (or shrinks, or goes), the parts beside it stay.
  auto split = [&](auto& entries, auto rectOf) {
    std::remove_reference_t<decltype(entries)> kept;
    for (auto& e : entries) {
      RECT& r = rectOf(e);
      if (crossHi(r) < from || crossLo(r) > to) {
        kept.push_back(e);
        continue;
      }
      // Where nothing of it moves (above the first line moved, or a whole
      // column's span) it stays whole rather than cut in three.
      LONG a = rows ? r.top : r.left, b = rows ? r.bottom : r.right;
      const LONG a0 = a, b0 = b;
      if (ShiftSpan(a, b, first, count, insert, limit) && a == a0 && b == b0) {
        kept.push_back(e);
        continue;
      }
      const LONG lo = crossLo(r), hi = crossHi(r);
      if (lo < from) {
        kept.push_back(e);
        crossHi(rectOf(kept.back())) = from - 1;
      }
      auto inside = e;
      RECT& in = rectOf(inside);
      crossLo(in) = std::max(lo, from);
      crossHi(in) = std::min(hi, to);
      if (rows ? ShiftSpan(in.top, in.bottom, first, count, insert, limit)
               : ShiftSpan(in.left, in.right, first, count, insert, limit))
        kept.push_back(inside);
      if (hi > to) {
        kept.push_back(e);
        crossLo(rectOf(kept.back())) = to + 1;
      }
    }
    entries.swap(kept);
  };
  split(layout->styles, [](GridStyleRun& r) -> RECT& { return r.range; });
  split(layout->protectedRegions, [](RECT& r) -> RECT& { return r; });
}

void GridSortLayoutRows(GRIDDATA data, LONG left, LONG right, LONG top, const std::vector<uint32_t>& order) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout || order.empty()) return;
  const LONG bottom = top + static_cast<LONG>(order.size()) - 1;
  // Where each sorted row went (worked out for the first run that needs it).
  std::vector<uint32_t> at;
  std::vector<GridStyleRun> kept;
  for (const GridStyleRun& run : layout->styles) {
    const RECT& r = run.range;
    // A run over every sorted row, or beside them, stays as it is.
    if (r.right < left || r.left > right || r.bottom < top || r.top > bottom || (r.top <= top && r.bottom >= bottom)) {
      kept.push_back(run);
      continue;
    }
    // The parts beside the sorted block stay; the rows inside go where
    // their cells went, joined where they stay next to each other.
    auto piece = [&](LONG l, LONG t, LONG rt, LONG b) {
      if (l > rt || t > b) return;
      kept.push_back(run);
      kept.back().range = RECT{l, t, rt, b};
    };
    const LONG l = std::max(r.left, left), rt = std::min(r.right, right);
    piece(r.left, r.top, l - 1, r.bottom);
    piece(l, r.top, rt, top - 1);
    if (at.empty()) {
      at.resize(order.size());
      for (size_t p = 0; p < order.size(); ++p) at[order[p]] = static_cast<uint32_t>(p);
    }
    std::vector<uint32_t> rows;
    for (LONG row = std::max(r.top, top); row <= std::min(r.bottom, bottom); ++row)
      rows.push_back(at[static_cast<size_t>(row - top)]);
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size();) {
      size_t j = i + 1;
      while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
      piece(l, top + static_cast<LONG>(rows[i]), rt, top + static_cast<LONG>(rows[j - 1]));
      i = j;
    }
    piece(l, bottom + 1, rt, r.bottom);
    piece(rt + 1, r.top, r.right, r.bottom);
  }
  layout->styles.swap(kept);
}

LONG GridCreateStyle(GridStyle* style, LONG, LONG) {
  if (!style) return GRID_E_BADARG;
  std::memset(style, 0, sizeof *style);
  return GRID_OK;
}

LONG GridFreeStyle(GridStyle* style) {
  if (!style) return GRID_E_BADARG;
  std::memset(style, 0, sizeof *style);
  return GRID_OK;
}

LONG GridSetStyleField(GridStyle* style, LONG field, LONG, const void* value) {
  if (!style || !value) return GRID_E_BADARG;
  switch (field) {
    case GRIDSTYLE_NOTATION: {
      LONG v = *static_cast<const LONG*>(value);
      if ((v & 7) < 1 || (v & 7) > 4 || (v & ~15)) return GRID_E_BADARG;
      style->notation = v;
      break;
    }
    case GRIDSTYLE_DECIMALS: {
      LONG v = *static_cast<const LONG*>(value);
      if (v < -1 || v > 20) return GRID_E_BADARG;
      style->decimals = v;
      break;
    }
    case GRIDSTYLE_MULTILINE: style->multiline = *static_cast<const LONG*>(value) != 0; break;
    case GRIDSTYLE_KIND: {
      LONG v = *static_cast<const LONG*>(value);
      if (v < GRIDKIND_NUMBER || v > GRIDKIND_TEXT) return GRID_E_BADARG;
      style->kind = v;
      break;
    }
    case GRIDSTYLE_DATEPICTURE:
    case GRIDSTYLE_TIMEPICTURE: {
      const char* text = static_cast<const char*>(value);
      char* to = field == GRIDSTYLE_DATEPICTURE ? style->datePicture : style->timePicture;
      size_t n = strnlen(text, GRIDSTYLE_PICTURE_CHARS);
      if (n >= GRIDSTYLE_PICTURE_CHARS) return GRID_E_BADARG;
      std::memcpy(to, text, n + 1);
      break;
    }
    default: return GRID_E_BADARG;
  }
  GridStyleSetMasks(*style, GridStyleMask(*style) | field, GridStyleVaryMask(*style) & ~static_cast<DWORD>(field));
  return GRID_OK;
}

LONG GridGetStyleField(const GridStyle* style, LONG field, LONG, const char** text) {
  if (!style) return 0;
  switch (field) {
    case GRIDSTYLE_NOTATION: return style->notation;
    case GRIDSTYLE_DECIMALS: return style->decimals;
    case GRIDSTYLE_MULTILINE: return style->multiline;
    case GRIDSTYLE_KIND: return style->kind;
    case GRIDSTYLE_DATEPICTURE:
    case GRIDSTYLE_TIMEPICTURE: {
      const char* p = field == GRIDSTYLE_DATEPICTURE ? style->datePicture : style->timePicture;
      if (text) *text = p;
      return static_cast<LONG>(strnlen(p, GRIDSTYLE_PICTURE_CHARS));
    }
  }
  return 0;
}

LONG GridApplyStyle(GRIDDATA data, const GridStyle* style, const RECT* range) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return GRID_E_NODATA;
  if (!style || !ValidRange(range)) return GRID_E_BADARG;
  DWORD mask = GridStyleMask(*style) & kAllFields;
  if (!mask) return GRID_OK;
  // Runs wholly under the new one lose the fields it sets; empty runs go.
  auto& runs = layout->styles;
  for (auto& r : runs)
    if (Covers(*range, r.range)) GridStyleSetMasks(r.style, GridStyleMask(r.style) & ~mask, 0);
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const GridStyleRun& r) { return !GridStyleMask(r.style); }),
             runs.end());
  GridStyleRun run{*range, {}};
  CopyFields(run.style, *style, mask);
  GridStyleSetMasks(run.style, mask, 0);
  try {
    runs.push_back(run);
  } catch (...) {
    return GRID_E_NOMEMORY;
  }
  return GRID_OK;
}

void GridCellStyle(GRIDDATA data, LONG column, LONG row, GridStyle* style) {
  std::memset(style, 0, sizeof *style);
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return;
  DWORD have = 0;
  for (auto it = layout->styles.rbegin(); it != layout->styles.rend() && have != kAllFields; ++it) {
    if (!Contains(it->range, column, row)) continue;
    DWORD fresh = GridStyleMask(it->style) & ~have;
    CopyFields(*style, it->style, fresh);
    have |= fresh;
  }
  GridStyleSetMasks(*style, have, 0);
}

LONG GridGetRangeStyle(GRIDDATA data, GridStyle* style, const RECT* range) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return GRID_E_NODATA;
  if (!style || !ValidRange(range)) return GRID_E_BADARG;
  GridCellStyle(data, range->left, range->top, style);
  DWORD mask = GridStyleMask(*style), vary = 0;
  // A run that reaches part of the range, or sets another value, makes the
  // fields it sets vary unless a later run covering the range hides it.
  for (const GridStyleRun& r : layout->styles) {
    if (!Meets(r.range, *range)) continue;
    DWORD fields = GridStyleMask(r.style);
    for (DWORD f = 1; f <= GRIDSTYLE_KIND; f <<= 1) {
      if (!(fields & f)) continue;
      bool whole = Covers(r.range, *range);
      if (!whole || !(mask & f) || !SameField(r.style, *style, f)) vary |= f;
    }
  }
  // Fields set by a run covering the whole range after every partial one are uniform.
  for (DWORD f = 1; f <= GRIDSTYLE_KIND; f <<= 1) {
    if (!(vary & f)) continue;
    for (auto it = layout->styles.rbegin(); it != layout->styles.rend(); ++it) {
      if (!Meets(it->range, *range) || !(GridStyleMask(it->style) & f)) continue;
      if (Covers(it->range, *range)) vary &= ~f;
      break;
    }
  }
  GridStyleSetMasks(*style, mask & ~vary, vary);
  return GRID_OK;
}

LONG GridWriteProtectRegion(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL protect) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return GRID_E_NODATA;
  RECT r{left, top, right, bottom};
  if (!ValidRange(&r)) return GRID_E_BADARG;
  auto& regions = layout->protectedRegions;
  if (protect) {
    regions.push_back(r);
    return GRID_OK;
  }
  // Unprotecting keeps the parts of each region outside the rectangle.
  std::vector<RECT> kept;
  for (const RECT& p : regions) {
    if (!Meets(p, r)) {
      kept.push_back(p);
      continue;
    }
    if (p.top < r.top) kept.push_back({p.left, p.top, p.right, r.top - 1});
    if (p.bottom > r.bottom) kept.push_back({p.left, r.bottom + 1, p.right, p.bottom});
    LONG t = std::max(p.top, r.top), b = std::min(p.bottom, r.bottom);
    if (p.left < r.left) kept.push_back({p.left, t, r.left - 1, b});
    if (p.right > r.right) kept.push_back({r.right + 1, t, p.right, b});
  }
  regions.swap(kept);
  return GRID_OK;
}

BOOL GridIsRegionWriteProtected(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return FALSE;
  RECT r{left, top, right, bottom};
  for (const RECT& p : layout->protectedRegions)
    if (Meets(p, r)) return TRUE;
  return FALSE;
}

LONG GridClearWriteProtection(GRIDDATA data) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return GRID_E_NODATA;
  layout->protectedRegions.clear();
  return GRID_OK;
}

LONG GridSetRegionBorderThickness(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, LONG thickness) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return GRID_E_NODATA;
  RECT r{left, top, right, bottom};
  if (!ValidRange(&r) || thickness < 0 || thickness > 16) return GRID_E_BADARG;
  auto& b = layout->borders;
  b.erase(std::remove_if(b.begin(), b.end(), [&](const auto& e) { return Covers(r, e.first); }), b.end());
  b.emplace_back(r, thickness);
  return GRID_OK;
}

LONG GridGetColumnBorderThickness(GRIDDATA data, LONG column) {
  GridLayout* layout = GridLayoutOf(data);
  if (!layout) return -1;
  for (auto it = layout->borders.rbegin(); it != layout->borders.rend(); ++it)
    if (column >= it->first.left && column <= it->first.right) return it->second;
  return 0;
}
