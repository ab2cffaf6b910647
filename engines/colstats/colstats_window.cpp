// The statistics sheet's window: a grid window over a worksheet of its own,
// filled from the statistics of the worksheet it was made for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engines/colstats/colstats.h"
#include "engines/grid/gridwnd.h"

namespace {

struct SheetWindow {
  GRIDDATA source = 0;  // the worksheet whose statistics are shown
  GRIDDATA own = 0;     // the sheet's own worksheet
  DWORD seen = ~0u;     // the source's change count last computed
  WNDPROC gridProc = nullptr;
  LONG positions[STATS_COUNT];
};

std::map<HWND, SheetWindow>& Windows() {
  static auto* windows = new std::map<HWND, SheetWindow>;
  return *windows;
}

void Fill(HWND hwnd, SheetWindow& s) {
  s.seen = GridDataChangeCount(s.source);
  for (int i = 0; i < STATS_COUNT; ++i) StatsGetRow(hwnd, i, &s.positions[i], nullptr, 0);
  GridClearWriteProtection(s.own);
  for (LONG c = 0; c <= GridGetLastColumn(s.own); ++c) GridClearCells(s.own, c, 0, GRID_MAX_ROWS);
  LONG rows = 0;
  for (LONG p = 0; p < STATS_COUNT; ++p) {
    LONG stat = StatsStatisticAt(hwnd, p);
    GridSetRowTitle(s.own, p, stat >= 0 ? StatsName(stat) : "");
    if (stat >= 0) rows = p + 1;
  }
  char title[GRID_TITLE_CHARS];
  LONG lastColumn = -1;
  GridQueryLastColumn(s.source, &lastColumn, GRID_LAST_USED_OR_TITLED);
  // The titles are taken afresh: set over the old ones, two titles the
  // worksheet swapped would each be refused while the other column had it.
  for (LONG c = GridPrevTitledColumn(s.own, GRID_MAX_COLUMNS - 1); c >= 0; c = GridPrevTitledColumn(s.own, c - 1))
    GridSetColumnTitle(s.own, c, "");
  std::vector<double> values(static_cast<size_t>(rows));
  // The titles follow the worksheet's also while every statistic is hidden.
  for (LONG c = 0; c <= lastColumn; ++c) {
    GridSetColumnTitle(s.own, c, GridGetColumnTitle(s.source, c, title) ? title : "");
    if (rows == 0 || GridGetColumnLength(s.source, c) == 0) continue;
    StatsResult r;
    if (StatsComputeColumn(s.source, c, &r) != 0) continue;
    for (LONG p = 0; p < rows; ++p) {
      LONG stat = StatsStatisticAt(hwnd, p);
      double v = stat >= 0 ? r.value[stat] : NAN;
      uint64_t missing = ~0ull;
      if (std::isnan(v)) std::memcpy(&v, &missing, sizeof v);
      values[static_cast<size_t>(p)] = v;
    }
    GridWriteNumbers(s.own, c, 0, rows, values.data());
  }
  GridWriteProtectRegion(s.own, 0, 0, GRID_MAX_COLUMNS - 1, GRID_MAX_ROWS - 1, TRUE);
}

// Whether the worksheet's column titles differ from those the sheet shows
// (a title changes no cell).
bool TitlesChanged(const SheetWindow& s) {
  char mine[GRID_TITLE_CHARS], theirs[GRID_TITLE_CHARS];
  LONG c = std::max(GridPrevTitledColumn(s.source, GRID_MAX_COLUMNS - 1), GridPrevTitledColumn(s.own, GRID_MAX_COLUMNS - 1));
  for (; c >= 0; --c) {
    BOOL a = GridGetColumnTitle(s.source, c, theirs), b = GridGetColumnTitle(s.own, c, mine);
    if (a != b || (a && std::strcmp(mine, theirs) != 0)) return true;
  }
  return false;
}

LRESULT SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Windows().find(hwnd);
  if (it == Windows().end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  SheetWindow& s = it->second;
  WNDPROC grid = s.gridProc;
  // The statistics are computed again before they show, and before they are
  // copied, printed or handed out.
  const bool shown = msg == WM_PAINT || (msg == GRID_MESSAGE && (wParam == GRIDC_COPY || wParam == GRIDC_GETDATA ||
                                                                 wParam == GRIDC_PRINT || wParam == GRIDC_PRINTDIALOG));
  if (shown) {
    bool moved = false;
    for (int i = 0; i < STATS_COUNT && !moved; ++i) {
      LONG p;
      StatsGetRow(hwnd, i, &p, nullptr, 0);
      moved = p != s.positions[i];
    }
    if (moved || s.seen != GridDataChangeCount(s.source) || TitlesChanged(s)) Fill(hwnd, s);
  }
  if (msg == WM_NCDESTROY) {
    GridRepaintOnChange(hwnd, 0);
    StatsDetachSheet(hwnd);
    Windows().erase(it);
  }
  return CallWindowProcA(grid, hwnd, msg, wParam, lParam);
}

}  // namespace

HWND StatsCreateWindow(HINSTANCE instance, int left, int top, int width, int height, HWND gridWindow, HWND parent,
                       DWORD) {
  if (!gridWindow || !IsWindow(gridWindow)) return nullptr;
  GRIDDATA source = static_cast<GRIDDATA>(SendMessageA(gridWindow, GRID_MESSAGE, GRIDC_GETDATA, 0));
  if (!source) return nullptr;
  for (const auto& [h, w] : Windows())
    if (w.source == source) return nullptr;  // one sheet per worksheet
  HWND sheet = GridCreateWindow(instance, nullptr, left, top, width, height, parent, 0);
  if (!sheet) return nullptr;
  SheetWindow s;
  s.source = source;
  s.own = static_cast<GRIDDATA>(SendMessageA(sheet, GRID_MESSAGE, GRIDC_GETDATA, 0));
  for (LONG& p : s.positions) p = STATS_HIDDEN - 1;
  StatsAttachSheet(sheet, source);
  s.gridProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SheetProc)));
  Windows()[sheet] = s;
  // The sheet computes again when it paints after the worksheet changed.
  GridRepaintOnChange(sheet, source);
  Fill(sheet, Windows()[sheet]);
  return sheet;
}

void StatsRefreshSheet(HWND sheet) {
  auto it = Windows().find(sheet);
  if (it != Windows().end()) Fill(sheet, it->second);
}
