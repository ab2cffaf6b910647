// Curves follow the columns of the worksheet they plot: whole columns
// inserted or deleted there move the columns the page's tuples name, as a
// spreadsheet's references follow its cells.
#include <algorithm>
#include <functional>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"

namespace pageengine {

namespace {

// Data objects that were bound to a worksheet (3584); those gone or bound
// elsewhere since are passed over.
std::vector<PAGEHANDLE>& BoundData() {
  static std::vector<PAGEHANDLE> data;
  return data;
}

// One dimension of a tuple: its first column (2312) and how many it reads
// from there (2315), every `step` columns (2327, 0 or 1 adjacent).
struct Binding {
  PAGEHANDLE tuple;
  LONG dimension, column, count, step;
};

Binding ReadBinding(PAGEHANDLE tuple, LONG dimension) {
  PageSetObjectAttribute(tuple, 2307, dimension);
  return Binding{tuple, dimension, static_cast<LONG>(PageGetObjectAttribute(tuple, 2312, 0)),
                 std::max<LONG>(1, static_cast<LONG>(PageGetObjectAttribute(tuple, 2315, 0))),
                 static_cast<LONG>(PageGetObjectAttribute(tuple, 2327, 0))};
}

void WriteBinding(const Binding& b) {
  if (!Get(b.tuple)) return;
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(b.tuple, 2307, 0));
  PageSetObjectAttribute(b.tuple, 2307, b.dimension);
  PageSetObjectAttribute(b.tuple, 2312, b.column);
  PageSetObjectAttribute(b.tuple, 2315, b.count);
  PageSetObjectAttribute(b.tuple, 2307, chosen);
}

// Where a binding's columns go when `count` columns are inserted (count > 0)
// or deleted from `first` on. A run of adjacent columns grows by columns
// inserted inside it and loses those deleted; one whose every column is
// deleted names the deleted column mark and reads nothing.
Binding Moved(Binding b, LONG first, LONG count) {
  if (b.column < 0) return b;
  const bool run = b.step <= 1;
  const LONG end = run ? b.column + b.count : b.column + 1;  // past its last column
  if (count > 0) {
    if (first <= b.column) b.column += count;
    else if (first < end) b.count += count;
    return b;
  }
  const LONG last = first - count;  // past the last deleted
  if (last <= b.column) {
    b.column += count;
  } else if (first < end) {
    const LONG kept = (end - std::min(end, last)) + (std::max(b.column, first) - b.column);
    if (kept <= 0 || !run) {
      b.column = PAGE_COLUMN_DELETED;
    } else {
      b.column = std::min(b.column, first);
      b.count = kept;
    }
  }
  return b;
}

std::function<void()> FollowColumns(GRIDDATA grid, LONG first, LONG count) {
  std::vector<Binding> before;  // what a deletion changed, for its undo
  auto& bound = BoundData();
  std::erase_if(bound, [](PAGEHANDLE h) {
    Object* d = Get(h);
    return !d || d->kind() != PAGE_KIND_DATA;
  });
  for (PAGEHANDLE dh : std::vector<PAGEHANDLE>(bound)) {
    Object* data = Get(dh);
    if (!data || static_cast<GRIDDATA>(PageGetDataAttribute(dh, 3584, 0)) != grid || !Get(data->page())) continue;
    for (PAGEHANDLE h : PageObjects(data->page())) {
      Object* t = Get(h);
      if (!t || t->kind() != PAGE_KIND_TUPLE) continue;
      const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(h, 2307, 0));
      for (LONG d = 1; d <= 3; ++d) {
        const Binding was = ReadBinding(h, d);
        const Binding now = Moved(was, first, count);
        if (now.column == was.column && now.count == was.count) continue;
        WriteBinding(now);
        if (count < 0) before.push_back(was);
      }
      PageSetObjectAttribute(h, 2307, chosen);
    }
  }
  if (before.empty()) return nullptr;
  return [before = std::move(before)] {
    for (const Binding& b : before) WriteBinding(b);
  };
}

}  // namespace

}  // namespace pageengine

void PageFollowWorksheetColumns(PAGEHANDLE data) {
  using namespace pageengine;
  GridSetColumnsMovedHook(&FollowColumns);
  auto& bound = BoundData();
  if (std::find(bound.begin(), bound.end(), data) == bound.end()) bound.push_back(data);
}
