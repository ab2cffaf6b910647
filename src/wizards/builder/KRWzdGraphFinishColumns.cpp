// Column sets by data format, and the checks of XYZ triplets, missing values
// and ternary totals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engines/catalog/catalog.h"
#include "foundation/KDataTable.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

namespace {

// How a data format cuts the picks into column sets: the first set starts
// at pick `start`; a set takes `width` picks from the cursor p and gives
// each role a pick, either p + at or (fixed) the plot's pick `at`.
enum WalkRole { kRoleX, kRoleXLast, kRoleY, kRoleYLast, kRoleZ, kRoleZLast, kRoleXError, kRoleYError, kRoleSymbol };
// One role's source within a set. In format 18 the x pick is fixed at 0 while y and its error are
// relative, so a set at cursor 3 reads x from pick 0, y from pick 3 and the error from pick 4.
struct RolePick {
  WalkRole role;
  LONG at;
  bool fixed = false;
};
struct FormatWalk {
  std::vector<LONG> formats;
  // A start above zero keeps leading picks out of the walk, so a shared x or y column named by a
  // fixed role is not taken again as data. The width may exceed the number of roles: format 40
  // steps by two picks and uses just the second.
  LONG start, width;
  std::vector<RolePick> roles;
};

// The table is built on the first call and shared afterwards. NextColumnSet takes the first row
// that lists the format, so a format must stand in one row only. Format 51 has no row because its
// last set may be shorter than the others, which a fixed width cannot express.
const std::vector<FormatWalk>& FormatWalks() {
  static const std::vector<FormatWalk> walks = {
      {{0, 9, 13, 29}, 0, 1, {{kRoleX, 0}}},
      {{1, 14, 30}, 0, 1, {{kRoleY, 0}}},
      {{2, 26, 39}, 0, 2, {{kRoleZ, 0}, {kRoleZLast, 1}}},
      {{3, 4, 52, 66}, 0, 2, {{kRoleX, 0}, {kRoleY, 1}}},
      {{5, 25, 68}, 1, 1, {{kRoleX, 0, true}, {kRoleY, 0}}},
      {{6, 24, 67}, 1, 1, {{kRoleX, 0}, {kRoleY, 0, true}}},
      {{7, 27}, 0, 3, {{kRoleX, 0}, {kRoleY, 1}, {kRoleZ, 2}}},
      {{8, 28, 38}, 2, 2, {{kRoleX, 0, true}, {kRoleY, 1, true}, {kRoleZ, 0}, {kRoleZLast, 1}}},
      {{10, 11, 12, 65}, 0, 2, {{kRoleY, 0}, {kRoleX, 1}}},
      {{15, 19}, 0, 2, {{kRoleX, 0}, {kRoleXError, 1}}},
      {{16, 20}, 0, 2, {{kRoleY, 0}, {kRoleYError, 1}}},
      {{17, 22}, 1, 2, {{kRoleX, 0}, {kRoleY, 0, true}, {kRoleXError, 1}}},
      {{18, 21}, 1, 2, {{kRoleX, 0, true}, {kRoleY, 0}, {kRoleYError, 1}}},
      {{23}, 0, 4, {{kRoleX, 0}, {kRoleY, 1}, {kRoleXError, 2}, {kRoleYError, 3}}},
      {{40}, 0, 2, {{kRoleY, 1}}},
      {{43, 48}, 0, 2, {{kRoleX, 0}, {kRoleSymbol, 1}}},
      {{44, 49}, 0, 2, {{kRoleY, 0}, {kRoleSymbol, 1}}},
      {{45, 50}, 1, 2, {{kRoleX, 0, true}, {kRoleY, 0}, {kRoleSymbol, 1}}},
      {{46}, 1, 3, {{kRoleX, 0}, {kRoleY, 1}, {kRoleSymbol, 2}}},
      {{47}, 1, 2, {{kRoleX, 0}, {kRoleY, 0, true}, {kRoleSymbol, 1}}},
      {{53}, 0, 2, {{kRoleY, 0}, {kRoleZ, 1}}},
      {{54}, 0, 2, {{kRoleX, 0}, {kRoleZ, 1}}},
      {{56, 62}, 1, 2, {{kRoleX, 0, true}, {kRoleY, 0}, {kRoleYLast, 1}}},
      {{57, 63}, 1, 2, {{kRoleX, 0}, {kRoleY, 0, true}, {kRoleXLast, 1}}},
      {{58, 60}, 0, 2, {{kRoleY, 0}, {kRoleYLast, 1}}},
      {{59, 61}, 0, 2, {{kRoleX, 0}, {kRoleXLast, 1}}},
  };
  return walks;
}

void SetWalkRole(KRWzdColumnSet& s, WalkRole role, LONG pick) {
  switch (role) {
    case kRoleX: return s.SetXFirst(pick);
    case kRoleXLast: return s.SetXLast(pick);
    case kRoleY: return s.SetYFirst(pick);
    case kRoleYLast: return s.SetYLast(pick);
    case kRoleZ: return s.SetZFirst(pick);
    case kRoleZLast: return s.SetZLast(pick);
    case kRoleXError: return s.SetXErrorColumn(pick);
    case kRoleYError: return s.SetYErrorColumn(pick);
    case kRoleSymbol: return s.SetSymbolColumn(pick);
  }
}

}  // namespace

// Fills s with the next set of picks and moves p behind it. A false result means that no complete
// set is left or that the format has no row in the table; s has then been given no picks, though p
// may already have moved to the format's start.
bool KRWzdGraphFinish::NextColumnSet(LONG& p, KRWzdColumnSet& s) {
  const LONG n = PickCount();
  if (m_nDataFormat == 51) {
    // Three columns a set; a last set of two has no z column.
    if (p + 1 >= n) return false;
    s.SetXFirst(p), s.SetYFirst(p + 1);
    if (p + 2 < n) {
      s.SetZFirst(p + 2), p += 3;
    } else {
      // With five picks the sets are 0, 1, 2 and 3, 4. Moving the cursor to the pick count then
      // ends the loop in AddColumnSets.
      p = n;
    }
    return true;
  }
  for (const FormatWalk& walk : FormatWalks()) {
    if (std::find(walk.formats.begin(), walk.formats.end(), m_nDataFormat) == walk.formats.end()) continue;
    // A cursor of zero can only mean the first set, because every set taken moves it on by at
    // least one pick.
    if (p == 0) p = walk.start;
    // Picks that do not fill a set are dropped. Format 3 with five picks gives the sets 0, 1 and
    // 2, 3; at cursor 4 the set would need six picks, so pick 4 is not plotted.
    if (p + walk.width > n) return false;
    for (const RolePick& r : walk.roles) SetWalkRole(s, r.role, r.fixed ? r.at : p + r.at);
    p += walk.width;
    return true;
  }
  return false;
}

// Turns the next set of picks into one curve, or into several for a run of z columns, and merges
// its rows into m_rows. It returns false when no set is left and then puts the cursor at the end.
// m_nCurves decides whether the data replaces the plot's own or is added, so it must be zero
// before a new plot gets its first curve.
bool KRWzdGraphFinish::AddNextColumnSet(KGraphPlot& plot, LONG& cursor) {
  using S = KRWzdColumnSet;
  const LONG n = PickCount();
  KRWzdColumnSet s;
  s.Init(&Codes(), &FirstRows(), &LastRows(), m_pTable);
  // This format has to be caught before the walk, whose row for it would make a separate curve of
  // each pick. Here one tuple is set up from pick 0, and the cursor jumps to the end so that no
  // second set follows.
  if (m_nDataFormat == 9) {
    // The whole plot is one set of values.
    plot.ResetData();
    ++m_nCurves;
    s.SetXFirst(0);
    plot.SelectTuple(0);
    plot.SetDimension(1);
    KGraphTuple& tuple = plot.GetTuple();
    tuple.SetDataFormat(6);
    tuple.SetSourceKind(8);
    tuple.SetColumn(s.code[S::kXFirst]);
    m_rows.MergeSet(s);
    cursor = n;
    return true;
  }
  if (!NextColumnSet(cursor, s)) {
    cursor = n;
    return false;
  }
  // Format 52 names only x and y in the walk table, so it is listed here explicitly to take the z
  // branch, where its absent z column is passed on as -3.
  if (s.zGiven || m_nDataFormat == 52) {
    if (m_nDataFormat == 38 || m_nDataFormat == 39) {
      // The code -2 stands for a role without a column. Without a last z column the run is the
      // first one alone.
      const LONG a = s.code[S::kZFirst], b = s.code[S::kZLast] == -2 ? a : s.code[S::kZLast];
      // The run may go either way, and the curves keep the order of the picks: codes 5 and 3 give
      // curves for columns 5, 4 and 3.
      const LONG step = a <= b ? 1 : -1;
      for (LONG c = a;; c += step) {
        SetZColumns(plot, s.code[S::kXFirst], s.code[S::kYFirst], c, c);
        ++m_nCurves;
        m_rows.MergeSet(s);
        // The end test stands after the work so that the last column is included in both
        // directions and a run of a single column still gives one curve.
        if (c == b) break;
      }
    } else {
      // An absent z column is handed over as -3 here, while the branch without z passes -2, so the
      // two cases stay distinguishable to the plot.
      const LONG z = s.code[S::kZFirst] == -2 ? -3 : s.code[S::kZFirst];
      if (m_nCurves == 0)
        plot.SetDataColumns(s.code[S::kXFirst], s.code[S::kYFirst], z, -2, -2, s.code[S::kZLast]);
      else
        plot.AddDataColumns(s.code[S::kXFirst], s.code[S::kYFirst], z, -2, -2, s.code[S::kZLast]);
      ++m_nCurves;
      m_rows.MergeSet(s);
    }
  } else {
    // The first curve replaces the plot's data, later ones join it.
    if (m_nCurves == 0)
      plot.SetDataColumns(s.code[S::kXFirst], s.code[S::kYFirst], -2, s.code[S::kXLast], s.code[S::kYLast], -2);
    else
      plot.AddDataColumns(s.code[S::kXFirst], s.code[S::kYFirst], -2, s.code[S::kXLast], s.code[S::kYLast], -2);
    ++m_nCurves;
    m_rows.MergeSet(s);
  }
  KGraphTuple& tuple = plot.GetTuple();
  // The array is indexed by dimension less one: x errors go to dimension 1 and y errors to
  // dimension 2. Format 23 fills both, the other error formats just one of them.
  const LONG errors[2] = {s.xError, s.yError};
  for (LONG d = 1; d <= 2; ++d) {
    const LONG column = errors[d - 1];
    if (column == -2) continue;
    tuple.SetDimension(d);
    tuple.SetColumnReference(column);
    // 782 is kept per plot dimension: the error column's own.
    plot.SetDimension(d);
    if (m_nSymbolCalc == 2) {
      plot.SetAttribute(782, 129);
      tuple.SetRowEnd(column + 1);
    } else {
      plot.SetAttribute(782, 130);
    }
  }
  if (s.symbolColumn != -2) {
    plot.SetAttribute(1795, 4);
    plot.SetAttribute(1797, s.symbolColumn);
  }
  return true;
}

// Gives the current curve a run of z columns, with either both x and y columns or neither. Without
// them the first two dimensions get other source kinds and the column code -2. A single x or y is
// refused with kNoTupleLeft. The caller counts the curve, since m_nCurves is read here but not
// changed.
LONG KRWzdGraphFinish::SetZColumns(KGraphPlot& plot, LONG x, LONG y, LONG zFirst, LONG zLast) {
  if (m_nCurves == 0)
    plot.ResetData();
  else
    plot.AddTuple();
  if (zFirst == -2) return kNoTupleLeft;
  if (zLast == -2) zLast = zFirst;
  // The tuple stores a first column and a count, so the run must ascend. Codes 6 and 4 become
  // first column 4 with a count of 3.
  if (zLast < zFirst) std::swap(zFirst, zLast);
  const bool noXY = x == -2 && y == -2;
  const bool bothXY = x != -2 && y != -2;
  if (!noXY && !bothXY) return kNoTupleLeft;
  KGraphTuple& tuple = plot.GetTuple();
  // The setters below act on the dimension selected last. The earlier selection is kept and put
  // back at the end, with dimension 1 as the fallback when none was reported.
  const LONG previous = tuple.SetDimension(1);
  tuple.SetDataFormat(7);
  tuple.SetSourceKind(noXY ? 2 : 8);
  tuple.SetColumn(noXY ? -2 : x);
  tuple.SetDimension(2);
  tuple.SetSourceKind(noXY ? 10 : 8);
  tuple.SetColumn(noXY ? -2 : y);
  tuple.SetDimension(3);
  tuple.SetSourceKind(8);
  tuple.SetColumn(zFirst);
  tuple.SetColumnCount(zLast - zFirst + 1);
  tuple.SetDimension(previous > 0 ? previous : 1);
  return PAGE_OK;
}

// Takes sets until the picks run out, then limits the plot to the rows the sets have gathered in
// m_rows. That range is cleared first so that the rows of an earlier plot do not carry over, and
// the limit must come after the loop because every set can change the range.
void KRWzdGraphFinish::AddColumnSets(KGraphPlot& plot) {
  LONG cursor = 0;
  m_rows = KRWzdRowRange();
  // The whole work is done in the condition. The loop ends when a set is refused or when the
  // cursor has reached the last pick.
  while (AddNextColumnSet(plot, cursor) && cursor < PickCount()) {
  }
  SetSingleCurveOption(plot);
  LimitPlotRows(plot, m_rows);
  CheckNoData(plot);
}

// Takes the first set only and leaves further picks unused. It differs from AddColumnSets also at
// the end, where it sets a fixed plot option instead of calling SetSingleCurveOption.
void KRWzdGraphFinish::AddSingleColumnSet(KGraphPlot& plot) {
  LONG cursor = 0;
  m_rows = KRWzdRowRange();
  AddNextColumnSet(plot, cursor);
  LimitPlotRows(plot, m_rows);
  CheckNoData(plot);
  plot.SetOptions(0x80001);
}

// ---------------------------------------------------------------------------
// XYZ triplets and missing values

bool KRWzdGraphFinish::CheckAllXYZTriplets() {
  // Other data formats pass at once, even without a table. For the two triplet formats a missing
  // table counts as a failure, and the callers then give up the graph.
  if (m_nDataFormat != 7 && m_nDataFormat != 27) return true;
  if (!m_pTable) return false;
  const LONG n = PickCount();
  // The picks are read directly in threes because this check runs before there is a plot to fill.
  // One or two picks left over at the end are ignored.
  for (LONG g = 0; g + 2 < n; g += 3) {
    KRWzdColumnSet s;
    s.Init(&Codes(), &FirstRows(), &LastRows(), m_pTable);
    s.SetXFirst(g), s.SetYFirst(g + 1), s.SetZFirst(g + 2);
    if (!CheckXYZTriplets(s)) return false;
  }
  return true;
}

// Checks that x, y and z describe a full grid listed row by row. One of x and y, the inner column,
// runs through the same values again and again, while the other, the outer column, holds its value
// for one whole run. An example that passes is x 1, 2, 3, 1, 2, 3 with y 5, 5, 5, 6, 6, 6. The
// first violation is reported to the user and ends the check.
bool KRWzdGraphFinish::CheckXYZTriplets(const KRWzdColumnSet& s) {
  using S = KRWzdColumnSet;
  if (!m_bChecks || (m_nDataFormat != 7 && m_nDataFormat != 27)) return true;
  KRWzdRowRange range;
  range.MergeSet(s);
  const LONG x = s.code[S::kXFirst], y = s.code[S::kYFirst], z = s.code[S::kZFirst];
  const LONG first = range.whole ? 0 : range.first;
  const LONG last = range.whole ? s.length[S::kXFirst] - 1 : range.last;
  LONG nx = 0, ny = 0;
  std::unique_ptr<KCellValue[]> xs(ReadColumnCells(x, &nx)), ys(ReadColumnCells(y, &ny));
  // Columns that cannot be read are not judged, so they count as passed.
  if (!xs || !ys) return true;
  // A row outside the column gives a default cell instead of reading past the array. The
  // comparisons below rely on this, for example when the first row is also the last one.
  auto cell = [](const std::unique_ptr<KCellValue[]>& cells, LONG count, LONG r) -> KCellValue {
    KCellValue v;
    if (r >= 0 && r < count) v = cells[static_cast<size_t>(r)];
    return v;
  };
  const bool xVaries = !cell(xs, nx, first).Equals(cell(xs, nx, first + 1));
  const bool yVaries = !cell(ys, ny, first).Equals(cell(ys, ny, first + 1));
  // Exactly one of the two columns must change between the first two rows; that one is the inner
  // column. If both change or both stay, the grid's direction cannot be told. Column codes count
  // from zero, hence the added 1 in the message.
  if (xVaries == yVaries) {
    ShowPlainMessage(wzd_text::kXYZSameColumns, static_cast<long>(x + 1), static_cast<long>(y + 1));
    return false;
  }
  const bool innerIsX = xVaries;
  const std::unique_ptr<KCellValue[]>& inner = innerIsX ? xs : ys;
  const std::unique_ptr<KCellValue[]>& outer = innerIsX ? ys : xs;
  const LONG innerCount = innerIsX ? nx : ny, outerCount = innerIsX ? ny : nx;
  const LONG innerColumn = innerIsX ? x : y, outerColumn = innerIsX ? y : x;
  // The period is the distance to the first repeat of the inner column's starting value. For 1, 2,
  // 3, 1, 2, 3 the value 1 returns at row 3, so the period is 3. It is at least 2, because the
  // first two inner cells are known to differ.
  LONG period = 0;
  for (LONG r = first + 1; r <= last && r < innerCount; ++r)
    if (cell(inner, innerCount, r).Equals(cell(inner, innerCount, first))) {
      period = r - first;
      break;
    }
  // Leaving here on zero also protects the division and the remainder by the period further down.
  if (period == 0) {
    ShowPlainMessage("%s", wzd_text::kXYZNoPeriod);
    return false;
  }
  bool equal;
  // With whole columns the stored lengths are compared, otherwise the extents of the picked row
  // ranges. Ranges may therefore start at different rows as long as they span the same number.
  if (range.whole) {
    const LONG lz = m_pTable->GetColumnLength(z);
    equal = nx == ny && ny == lz;
  } else {
    equal = s.lastRow[S::kXFirst] - s.firstRow[S::kXFirst] == s.lastRow[S::kYFirst] - s.firstRow[S::kYFirst] &&
            s.lastRow[S::kYFirst] - s.firstRow[S::kYFirst] == s.lastRow[S::kZFirst] - s.firstRow[S::kZFirst];
  }
  if (!equal) {
    ShowPlainMessage("%s", wzd_text::kXYZLengths);
    return false;
  }
  const LONG rows = last - first + 1;
  // A grid needs at least two runs of the inner column. With a period of 3 that makes six rows,
  // and seven would then fail the multiple test below.
  if (rows < 2 * period) {
    ShowPlainMessage(wzd_text::kXYZTooFew, static_cast<long>(2 * period), static_cast<long>(period));
    return false;
  }
  if (rows % period != 0) {
    ShowPlainMessage(wzd_text::kXYZNotMultiple, static_cast<long>(period));
    return false;
  }
  // Block k starts at first + k * period. In it the outer column must keep the value of the
  // block's first row, and the inner column must repeat the first block's cell at the same offset
  // j. If both fail in one row, the outer column is the one named.
  for (LONG k = 0; k < rows / period; ++k)
    for (LONG j = 0; j < period; ++j) {
      const LONG r = first + k * period + j;
      const bool outerOk = cell(outer, outerCount, r).Equals(cell(outer, outerCount, first + k * period));
      const bool innerOk = cell(inner, innerCount, r).Equals(cell(inner, innerCount, first + j));
      if (!outerOk || !innerOk) {
        ShowPlainMessage(wzd_text::kXYZMismatch, static_cast<long>((outerOk ? innerColumn : outerColumn) + 1),
                         static_cast<long>(r));
        return false;
      }
    }
  return true;
}

// The sense is the reverse of the triplet checks: true means that missing values were found and
// the caller should drop the graph. A null table gives true as well, without a message.
bool KRWzdGraphFinish::CheckMissingValues(KGraphPlot& plot) {
  if (!m_pTable) return true;
  for (LONG d = 1; d <= 3; ++d)
    if (HasMissingValues(plot, d, m_pTable)) {
      ShowPlainMessage("%s", wzd_text::kMissingValues);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Ternary totals

void KRWzdGraphFinish::FindTernaryTotal(double& total) {
  const LONG n = PickCount();
  const LONG f = m_nDataFormat;
  const LONG size = f == 51 ? 3 : 2;
  LONG groups = n / size;
  // Two picks left over in format 51 still form a group, matching the short last set in
  // NextColumnSet: five picks give two groups, four give one.
  if (f == 51 && n % 3 >= 2) ++groups;
  int answer = 0;
  for (LONG g = 0; g < groups; ++g) {
    KRWzdColumnSet s;
    s.Init(&Codes(), &FirstRows(), &LastRows(), m_pTable);
    const LONG p = g * size;
    if (f == 51) {
      s.SetXFirst(p), s.SetYFirst(p + 1);
      if (p + 2 < n) s.SetZFirst(p + 2);
    } else if (f == 52) {
      s.SetXFirst(p), s.SetYFirst(p + 1);
    } else if (f == 53) {
      s.SetYFirst(p), s.SetZFirst(p + 1);
    } else if (f == 54) {
      s.SetXFirst(p), s.SetZFirst(p + 1);
    } else {
      continue;
    }
    answer = CheckTernaryColumns(s, total);
  }
  // The caller gets a usable total in any case; 100 is the fallback when none could be deduced.
  if (answer == 4 || IsMissingValue(total)) total = 100.0;
}

// Settles the total from the first usable row if it is still missing, and tests the following rows
// against it. The result is 0 for agreement, 1 for a conflicting row or a column that could not be
// read, 2 for unequal lengths, 3 for fewer than two columns and 4 when no total could be deduced.
int KRWzdGraphFinish::CheckTernaryColumns(const KRWzdColumnSet& s, double& total) {
  using S = KRWzdColumnSet;
  constexpr double kLow = 0.99995, kHigh = 1.00005;
  std::vector<std::unique_ptr<KCellValue[]>> columns;
  std::vector<LONG> lengths;
  for (int role : {S::kXFirst, S::kYFirst, S::kZFirst}) {
    if (s.code[role] == -2) continue;
    LONG n = 0;
    std::unique_ptr<KCellValue[]> cells(ReadColumnCells(s.code[role], &n));
    // A null array is an error only if the table says that the column has cells; an empty column
    // is let through.
    if (!cells && m_pTable && m_pTable->GetColumnLength(s.code[role]) > 0) {
      ShowPlainMessage("%s", wzd_text::kOutOfMemoryTernary);
      return 1;
    }
    columns.push_back(std::move(cells));
    lengths.push_back(n);
  }
  int result = 0;
  LONG count = lengths.empty() ? 0 : lengths[0];
  // Unequal lengths do not stop the check. The rows that all columns share are still examined, and
  // a conflict found there replaces result 2.
  for (size_t i = 1; i < lengths.size(); ++i)
    if (lengths[i] != lengths[0]) result = 2, count = std::min(count, lengths[i]);
  if (columns.size() < 2) result = 3;
  LONG row = 0;
  bool silent = false;
  if (result == 0 || result == 2) {
    KRWzdRowRange range;
    range.MergeSet(s);
    for (row = range.whole || range.initial ? 0 : range.first; row < count; ++row) {
      double sum = 0;
      for (auto& c : columns) {
        const KCellValue& cell = c[static_cast<size_t>(row)];
        sum += cell.GetType() == KCellValue::Double ? cell.GetDouble() : MissingValue();
      }
      // One cell that is not a number spoils the sum, so the row is passed over and neither
      // settles the total nor conflicts with it.
      if (std::isnan(sum) || IsMissingValue(sum)) continue;
      if (IsMissingValue(total)) {
        double candidate = sum;
        // Two columns leave the third part open, so their sum is only a lower bound. A sum of 0.7
        // suggests a total of 1 and a sum of 60 suggests 100, while 100 or more leaves nothing for
        // the third part.
        if (columns.size() == 2) {
          if (sum >= 100) {
            result = 4;
            break;
          }
          candidate = sum >= 1 ? 100 : 1;
        }
        // The tolerance absorbs rounding in the data: sums from 0.99995 to 1.00005 count as 1, and
        // those from 99.995 to 100.005 as 100. Three columns adding up to 50 fit neither and give
        // result 4.
        if (candidate >= kLow && candidate <= kHigh) {
          total = 1.0;
        } else if (candidate >= 100 * kLow && candidate <= 100 * kHigh) {
          total = 100.0;
        } else {
          result = 4;
          break;
        }
      } else if (columns.size() == 3) {
        if (!(total * kLow <= sum && sum <= total * kHigh)) {
          result = 1;
          break;
        }
      } else if (sum > total) {
        // With two columns an early small row can suggest 1 although the data is in percent. A
        // later sum such as 1.5 disproves that, and the total is raised to 100 instead of
        // reporting a conflict.
        if (total == 1.0 && sum <= 100 * kHigh) {
          total = 100.0;
          silent = result == 0;
          break;
        }
        result = 1;
        break;
      }
    }
  }
  if (result != 0 && !silent) ShowTernaryMessage(result, row, s, total);
  return result;
}

void KRWzdGraphFinish::ShowTernaryMessage(int result, LONG row, const KRWzdColumnSet& s, double total) {
  using S = KRWzdColumnSet;
  // Column codes count from zero and are shown from one; -2 becomes the text for a column that was
  // not selected.
  auto label = [](LONG code) { return code == -2 ? std::string(wzd_text::kNotSelected) : std::to_string(code + 1); };
  const std::string x = label(s.code[S::kXFirst]), y = label(s.code[S::kYFirst]), z = label(s.code[S::kZFirst]);
  const bool three = s.code[S::kXFirst] != -2 && s.code[S::kYFirst] != -2 && s.code[S::kZFirst] != -2;
  // The two columns given, in role order.
  std::string a = x, b = y;
  // Exactly which role is absent decides the pair: without x it is y and z, without y it is x and
  // z, and otherwise x and y as preset above.
  if (s.code[S::kXFirst] == -2) a = y, b = z;
  else if (s.code[S::kYFirst] == -2) b = z;
  const auto shown = static_cast<unsigned long>(row + 1);
  switch (result) {
    case 1:
      if (three)
        ShowPlainMessage(wzd_text::kTernaryIllegal3, x.c_str(), y.c_str(), z.c_str(), shown, total);
      else
        ShowPlainMessage(wzd_text::kTernaryIllegal2, a.c_str(), b.c_str(), shown, total);
      break;
    case 2:
      if (three)
        ShowPlainMessage(wzd_text::kTernaryLengths3, x.c_str(), y.c_str(), z.c_str());
      else
        ShowPlainMessage(wzd_text::kTernaryLengths2, a.c_str(), b.c_str());
      break;
    case 3:
      ShowPlainMessage("%s", wzd_text::kTernaryTooFew);
      break;
    case 4:
      if (three)
        ShowPlainMessage(wzd_text::kTernaryNoTotal3, x.c_str(), y.c_str(), z.c_str(), shown);
      else
        ShowPlainMessage(wzd_text::kTernaryNoTotal2, a.c_str(), b.c_str(), shown);
      break;
    default:
      break;
  }
}
