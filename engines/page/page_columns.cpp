// Curves follow the columns of the worksheet they plot: whole columns
// inserted or deleted there move the columns the page's tuples name, as a
// spreadsheet's references follow its cells.
#include <algorithm>
#include <functional>
#include <memory>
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

// A column one dimension of a tuple names: its data (2312, reading `count`
// columns from there (2315), every `step` columns (2327, 0 or 1
// adjacent)), or the single column of its error bars (2313, and 2328 when
// the plot takes the errors below from a second column).
struct Binding {
  PAGEHANDLE tuple;
  LONG dimension, attribute, column, count, step;
};

constexpr LONG kTwoErrorColumns = 129;  // the plot's 782 for the dimension

Binding ReadBinding(PAGEHANDLE tuple, LONG dimension, LONG attribute = 2312) {
  PageSetObjectAttribute(tuple, 2307, dimension);
  const auto column = static_cast<LONG>(PageGetObjectAttribute(tuple, attribute, 0));
  if (attribute != 2312) return Binding{tuple, dimension, attribute, column, 1, 0};
  return Binding{tuple, dimension, attribute, column,
                 std::max<LONG>(1, static_cast<LONG>(PageGetObjectAttribute(tuple, 2315, 0))),
                 static_cast<LONG>(PageGetObjectAttribute(tuple, 2327, 0))};
}

void WriteBinding(const Binding& b) {
  if (!Get(b.tuple)) return;
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(b.tuple, 2307, 0));
  PageSetObjectAttribute(b.tuple, 2307, b.dimension);
  PageSetObjectAttribute(b.tuple, b.attribute, b.column);
  if (b.attribute == 2312) PageSetObjectAttribute(b.tuple, 2315, b.count);
  PageSetObjectAttribute(b.tuple, 2307, chosen);
}

// The attributes naming a column in one dimension of a tuple: 2328 names one
// only while the plot takes two error columns there (else it is a row).
std::vector<LONG> ColumnAttributes(PAGEHANDLE tuple, LONG dimension) {
  std::vector<LONG> ids{2312, 2313};
  Object* t = Get(tuple);
  const PAGEHANDLE plot = t ? t->parent() : 0;
  if (!Get(plot)) return ids;
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(plot, 776, 0));
  PageSetObjectAttribute(plot, 776, dimension);
  if (PageGetObjectAttribute(plot, 782, 0) == kTwoErrorColumns) ids.push_back(2328);
  PageSetObjectAttribute(plot, 776, chosen);
  return ids;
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

// What a deletion changed on one tuple, for its undo. The tuple is known
// by its handle while its page lives, and by its place among the page's
// tuples once the page's contents move to another page (a page window's
// page, a closed page read again).
struct Taken {
  PAGEHANDLE page, tuple;
  size_t place, tuples;  // the tuple's place among the page's tuples, and their number
  Binding was, now;
};
using TakenList = std::vector<Taken>;

// The deletions that may still be undone.
std::vector<std::weak_ptr<TakenList>>& Pending() {
  static std::vector<std::weak_ptr<TakenList>> pending;
  return pending;
}

std::vector<PAGEHANDLE> Tuples(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> tuples;
  for (PAGEHANDLE h : PageObjects(page))
    if (Object* t = Get(h); t && t->kind() == PAGE_KIND_TUPLE) tuples.push_back(h);
  return tuples;
}

// Gives a tuple what a deletion took, unless it was bound otherwise since:
// the columns put back by the undo (`first`, `count`) have moved it as
// they would have moved the binding the deletion left.
void GiveBack(const Taken& t, LONG first, LONG count) {
  Object* tuple = Get(t.tuple);
  if (!tuple || tuple->page() != t.page) return;
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(t.tuple, 2307, 0));
  const Binding expected = Moved(t.now, first, count);
  const Binding is = ReadBinding(t.tuple, t.now.dimension, t.now.attribute);
  PageSetObjectAttribute(t.tuple, 2307, chosen);
  if (is.column != expected.column || is.count != expected.count) return;
  Binding was = t.was;
  was.tuple = t.tuple;  // the tuple may be on another page now
  WriteBinding(was);
}

// Moves every column a page's tuples name by the shift (first, count); what
// a deletion changed goes to `taken`.
void ShiftTuples(PAGEHANDLE page, LONG first, LONG count, TakenList* taken) {
  const std::vector<PAGEHANDLE> tuples = Tuples(page);
  for (size_t place = 0; place < tuples.size(); ++place) {
    const PAGEHANDLE h = tuples[place];
    const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(h, 2307, 0));
    for (LONG d = 1; d <= 3; ++d)
      for (LONG attribute : ColumnAttributes(h, d)) {
        const Binding was = ReadBinding(h, d, attribute);
        const Binding now = Moved(was, first, count);
        if (now.column == was.column && now.count == was.count) continue;
        WriteBinding(now);
        if (taken && count < 0) taken->push_back(Taken{page, h, place, tuples.size(), was, now});
      }
    PageSetObjectAttribute(h, 2307, chosen);
  }
}

std::function<void()> FollowColumns(GRIDDATA grid, LONG first, LONG count) {
  auto taken = std::make_shared<TakenList>();
  std::vector<PAGEHANDLE> logged;  // pages whose undo step learnt of this deletion
  auto& bound = BoundData();
  std::erase_if(bound, [](PAGEHANDLE h) {
    Object* d = Get(h);
    return !d || d->kind() != PAGE_KIND_DATA;
  });
  for (PAGEHANDLE dh : std::vector<PAGEHANDLE>(bound)) {
    Object* data = Get(dh);
    if (!data || static_cast<GRIDDATA>(PageGetDataAttribute(dh, 3584, 0)) != grid || !Get(data->page())) continue;
    const PAGEHANDLE page = data->page();
    ShiftTuples(page, first, count, taken.get());
    if (PageState* st = StateOf(page); st && st->hasUndo) {
      st->undoShifts.emplace_back(first, count);
      if (count < 0) logged.push_back(page);
    }
  }
  if (taken->empty() && logged.empty()) return nullptr;
  if (!taken->empty()) {
    auto& pending = Pending();
    std::erase_if(pending, [](const std::weak_ptr<TakenList>& p) { return p.expired(); });
    pending.push_back(taken);
  }
  return [taken, logged, first, count] {
    for (const Taken& t : *taken) GiveBack(t, first, -count);
    // The columns are back: a page's undo step forgets the deletion and the
    // insert that undid it, as if neither had happened.
    const std::pair<LONG, LONG> deleted{first, count}, back{first, -count};
    for (PAGEHANDLE page : logged) {
      PageState* st = StateOf(page);
      if (!st) continue;
      auto& shifts = st->undoShifts;
      const size_t n = shifts.size();
      if (n >= 2 && shifts[n - 2] == deleted && shifts[n - 1] == back) shifts.resize(n - 2);
    }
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

void pageengine::ShiftUndoneColumns(PAGEHANDLE page, const std::vector<std::pair<LONG, LONG>>& shifts) {
  for (const auto& [first, count] : shifts) ShiftTuples(page, first, count, nullptr);
}

void PageFollowMovedPage(PAGEHANDLE from, PAGEHANDLE to) {
  using namespace pageengine;
  if (from == to) return;
  std::vector<PAGEHANDLE> was, now;
  bool listed = false;
  for (const auto& weak : Pending())
    if (auto taken = weak.lock())
      for (Taken& t : *taken) {
        if (t.page != from) continue;
        if (!listed) was = Tuples(from), now = Tuples(to), listed = true;
        // A tuple still on its page is known by its place there now.
        if (const auto it = std::find(was.begin(), was.end(), t.tuple); it != was.end()) {
          t.place = static_cast<size_t>(it - was.begin());
          t.tuples = was.size();
        }
        t.page = to;
        // A page that no longer holds as many tuples gives back nothing.
        t.tuple = now.size() == t.tuples ? now[t.place] : 0;
      }
}
