// Sorting the rows of a rectangle by one column.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engines/grid/gridwnd.h"

namespace {

GridCell EmptyCell() {
  GridCell c{};
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  return c;
}

// Key texts are compared without regard to case, byte by byte. The cast to unsigned char is needed
// because std::tolower is undefined for the negative values a plain char can hold.
std::string LowerText(const GridCell& c) {
  std::string s = GridDisplayText(c, nullptr, GridDisplayDefaults{});
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// Builds one order of rows from the key column, then applies it to each column of the rectangle.
// The key column may lie outside the rectangle; it is then read but not moved.
LONG GridSortRange(GRIDDATA data, const RECT* range, LONG keyColumn, DWORD flags) {
  if (!GridGetDataTitle(data)) return GRID_E_NODATA;
  if (!range || range->left < 0 || range->top < 0 || range->left > range->right || range->top > range->bottom ||
      range->right >= GRID_MAX_COLUMNS || range->bottom >= GRID_MAX_ROWS || keyColumn < 0 ||
      keyColumn >= GRID_MAX_COLUMNS)
    return GRID_E_BADARG;
  const LONG top = range->top;
  LONG bottom = std::min(range->bottom, GridGetLastRow(data));
  for (LONG c = range->left; c <= range->right; ++c) bottom = std::max(bottom, std::min(range->bottom, GridGetColumnLength(data, c) - 1));
  if (bottom < top) return GRID_OK;
  // Rows past the last one in use are left out: rows 5 to 1000 with the last cell in row 20 give n
  // = 16.
  const size_t n = static_cast<size_t>(bottom - top + 1);
  const bool descending = (flags & GRIDSORT_DESCENDING) != 0;
  // order[i] is the offset from top of the row that ends up at top + i: number keys 30, 10, 20
  // sorted upwards give 1, 2, 0.
  std::vector<uint32_t> order;
  try {
    // The keys in four groups: numbers, texts, missing values, empty cells.
    std::vector<std::pair<double, uint32_t>> numbers;
    std::vector<std::pair<std::string, uint32_t>> texts;
    std::vector<uint32_t> missing, empty;
    numbers.reserve(n);
    std::vector<GridCell> block(std::min<size_t>(n, 65536), EmptyCell());
    for (size_t start = 0; start < n; start += block.size()) {
      LONG count = static_cast<LONG>(std::min(block.size(), n - start));
      GridReadCells(data, block.data(), keyColumn, top + static_cast<LONG>(start), count, 0);
      for (LONG i = 0; i < count; ++i) {
        GridCell& c = block[i];
        uint32_t row = static_cast<uint32_t>(start + i);
        switch (GridCellType(c)) {
          case GRIDCELL_EMPTY: empty.push_back(row); break;
          case GRIDCELL_MISSING: missing.push_back(row); break;
          case GRIDCELL_DOUBLE:
          case GRIDCELL_LONG:
          case GRIDCELL_DATETIME: {
            double v = 0;
            if (GridCellType(c) == GRIDCELL_DOUBLE) v = GridCellToNumber(c);
            else GridDateToSerial(&c, &v);
            // A NaN would break the strict ordering std::stable_sort needs, so it goes with the
            // missing values.
            if (std::isnan(v)) missing.push_back(row);
            else numbers.emplace_back(v, row);
            break;
          }
          default: texts.emplace_back(LowerText(c), row); break;
        }
        GridCellFreeText(c);
      }
    }
    if (descending) {
      // Comparing with > instead of reversing an ascending result keeps rows with equal keys in
      // their former order. Numbers still precede texts, and missing and empty keys still come
      // last.
      std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    } else {
      std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    order.reserve(n);
    for (const auto& p : numbers) order.push_back(p.second);
    for (const auto& p : texts) order.push_back(p.second);
    order.insert(order.end(), missing.begin(), missing.end());
    order.insert(order.end(), empty.begin(), empty.end());
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  // Every column of the rectangle takes the same order of rows.
  std::vector<GridCell> in, out;
  try {
    in.assign(n, EmptyCell());
    out.assign(n, EmptyCell());
  } catch (const std::bad_alloc&) {
    // Nothing has been written yet, so the worksheet keeps its old order.
    return GRID_E_NOMEMORY;
  }
  for (LONG c = range->left; c <= range->right; ++c) {
    if (GridGetColumnLength(data, c) <= top) continue;
    GridReadCells(data, in.data(), c, top, static_cast<LONG>(n), 0);
    // The records are copied with their text pointers, so in and out share the texts here. The
    // texts belong to in, which alone is freed, and only after the write has read them.
    for (size_t i = 0; i < n; ++i) out[i] = in[order[i]];
    GridWriteCells(data, out.data(), c, top, static_cast<LONG>(n), GRID_WRITE_COPY);
    for (GridCell& cell : in) GridCellFreeText(cell);
  }
  GridSortLayoutRows(data, range->left, range->right, top, order);
  return GRID_OK;
}
