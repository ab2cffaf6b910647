// Curves follow the columns and rows of the worksheet they plot: whole
// columns inserted or deleted there move the columns the page's tuples name,
// and whole rows the row ranges of its plots, as a spreadsheet's references
// follow its cells.
#include <algorithm>
#include <functional>
#include <map>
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

// What names columns or rows of the worksheet: a column one dimension of a
// tuple names, its data (2312, reading `count` columns from there (2315),
// every `step` columns (2327, 0 or 1 adjacent)), or the single column of its
// error bars (2313, and 2328 when the plot takes the errors below from a
// second column); or the rows a plot shows when it shows a range of them
// (788): from its first row (789, `column`) `count` rows to its last (790,
// `end` as it stood, kept while it reaches the worksheet's end).
struct Binding {
  PAGEHANDLE object;
  LONG dimension, attribute, column, count, step;
  LONG end = 0;
};

constexpr LONG kRowRange = 789;

bool ToEnd(LONG end) { return end >= GRID_MAX_ROWS - 1; }

Binding ReadBinding(PAGEHANDLE object, LONG dimension, LONG attribute) {
  if (attribute == kRowRange) {
    const auto first = static_cast<LONG>(PageGetObjectAttribute(object, 789, 0));
    const auto end = static_cast<LONG>(PageGetObjectAttribute(object, 790, 0));
    const LONG count = ToEnd(end) ? GRID_MAX_ROWS - first : end - first + 1;
    return Binding{object, 0, attribute, first, count, 0, end};
  }
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(object, 2307, 0));
  PageSetObjectAttribute(object, 2307, dimension);
  Binding b{object, dimension, attribute, static_cast<LONG>(PageGetObjectAttribute(object, attribute, 0)), 1, 0};
  if (attribute == 2312) {
    b.count = std::max<LONG>(1, static_cast<LONG>(PageGetObjectAttribute(object, 2315, 0)));
    b.step = static_cast<LONG>(PageGetObjectAttribute(object, 2327, 0));
  }
  PageSetObjectAttribute(object, 2307, chosen);
  return b;
}

void WriteBinding(const Binding& b) {
  if (!Get(b.object)) return;
  if (b.attribute == kRowRange) {
    // A range whose rows were all deleted shows none.
    PageSetObjectAttribute(b.object, 789, b.column);
    PageSetObjectAttribute(b.object, 790,
                           b.column < 0 ? PAGE_COLUMN_DELETED - 1 : ToEnd(b.end) ? b.end : b.column + b.count - 1);
    return;
  }
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(b.object, 2307, 0));
  PageSetObjectAttribute(b.object, 2307, b.dimension);
  PageSetObjectAttribute(b.object, b.attribute, b.column);
  if (b.attribute == 2312) PageSetObjectAttribute(b.object, 2315, b.count);
  PageSetObjectAttribute(b.object, 2307, chosen);
}

// The attributes naming a column in one dimension of a tuple: 2328 names one
// only where the drawing reads it as the errors' second column
// (RowEndIsErrorColumn; else it is a row).
std::vector<LONG> ColumnAttributes(PAGEHANDLE tuple, LONG dimension) {
  std::vector<LONG> ids{2312, 2313};
  Object* t = Get(tuple);
  const PAGEHANDLE plot = t ? t->parent() : 0;
  if (!Get(plot)) return ids;
  const LONG chosen = static_cast<LONG>(PageGetObjectAttribute(plot, 776, 0));
  PageSetObjectAttribute(plot, 776, dimension);
  const auto option = static_cast<LONG>(PageGetObjectAttribute(plot, 782, 0));
  PageSetObjectAttribute(plot, 776, chosen);
  if (RowEndIsErrorColumn(option, ReadBinding(tuple, dimension, 2313).column)) ids.push_back(2328);
  return ids;
}

// Where a binding's columns (rows) go when `count` of them are inserted
// (count > 0) or deleted from `first` on. A run of adjacent ones grows by
// those inserted inside it and loses those deleted; one whose every column
// is deleted names the deleted column mark and reads nothing.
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

// What a deletion changed on one tuple (or plot, for its rows), for its
// undo. The object is known by its handle while its page lives, and by its
// place among the page's objects of its kind once the page's contents move
// to another page (a page window's page, a closed page read again).
struct Taken {
  PAGEHANDLE page, object;
  size_t place, among;  // the object's place among the page's objects of its kind, and their number
  Binding was, now;
  int Kind() const { return was.attribute == kRowRange ? PAGE_KIND_PLOT : PAGE_KIND_TUPLE; }
};
using TakenList = std::vector<Taken>;

// The deletions that may still be undone.
std::vector<std::weak_ptr<TakenList>>& Pending() {
  static std::vector<std::weak_ptr<TakenList>> pending;
  return pending;
}

std::vector<PAGEHANDLE> OfKind(PAGEHANDLE page, int kind) {
  std::vector<PAGEHANDLE> found;
  for (PAGEHANDLE h : PageObjects(page))
    if (Object* o = Get(h); o && o->kind() == kind) found.push_back(h);
  return found;
}

// Gives an object what a deletion took, unless it was bound otherwise
// since: the columns (rows) put back by the undo (`first`, `count`) have
// moved it as they would have moved the binding the deletion left.
void GiveBack(const Taken& t, LONG first, LONG count) {
  Object* object = Get(t.object);
  if (!object || object->page() != t.page) return;
  const Binding expected = Moved(t.now, first, count);
  const Binding is = ReadBinding(t.object, t.now.dimension, t.now.attribute);
  if (is.column != expected.column || (is.column >= 0 && is.count != expected.count)) return;
  Binding was = t.was;
  was.object = t.object;  // it may be on another page now
  WriteBinding(was);
}

// Moves every column (with `rows`, every row) a page's objects name by the
// shift (first, count); what a deletion changed goes to `taken`.
void ShiftPage(PAGEHANDLE page, const LineShift& shift, TakenList* taken) {
  auto move = [&](size_t place, size_t among, const Binding& was) {
    const Binding now = Moved(was, shift.first, shift.count);
    if (now.column == was.column && now.count == was.count) return;
    WriteBinding(now);
    if (taken && shift.count < 0) taken->push_back(Taken{page, was.object, place, among, was, now});
  };
  if (shift.rows) {
    const std::vector<PAGEHANDLE> plots = OfKind(page, PAGE_KIND_PLOT);
    for (size_t place = 0; place < plots.size(); ++place)
      if (PageGetObjectAttribute(plots[place], 788, 0)) move(place, plots.size(), ReadBinding(plots[place], 0, kRowRange));
    return;
  }
  const std::vector<PAGEHANDLE> tuples = OfKind(page, PAGE_KIND_TUPLE);
  for (size_t place = 0; place < tuples.size(); ++place)
    for (LONG d = 1; d <= 3; ++d)
      for (LONG attribute : ColumnAttributes(tuples[place], d))
        move(place, tuples.size(), ReadBinding(tuples[place], d, attribute));
}

std::function<void()> FollowLines(GRIDDATA grid, bool rows, LONG first, LONG count) {
  const LineShift shift{rows, first, count};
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
    ShiftPage(page, shift, taken.get());
    if (PageState* st = StateOf(page); st && st->hasUndo) {
      st->undoShifts.push_back(shift);
      if (count < 0) logged.push_back(page);
    }
  }
  if (taken->empty() && logged.empty()) return nullptr;
  if (!taken->empty()) {
    auto& pending = Pending();
    std::erase_if(pending, [](const std::weak_ptr<TakenList>& p) { return p.expired(); });
    pending.push_back(taken);
  }
  return [taken, logged, shift] {
    for (const Taken& t : *taken) GiveBack(t, shift.first, -shift.count);
    // The lines are back: a page's undo step forgets the deletion and the
    // insert that undid it, as if neither had happened.
    const LineShift back{shift.rows, shift.first, -shift.count};
    for (PAGEHANDLE page : logged) {
      PageState* st = StateOf(page);
      if (!st) continue;
      auto& shifts = st->undoShifts;
      const size_t n = shifts.size();
      if (n >= 2 && shifts[n - 2] == shift && shifts[n - 1] == back) shifts.resize(n - 2);
    }
  };
}

}  // namespace

}  // namespace pageengine

void PageFollowWorksheetColumns(PAGEHANDLE data) {
  using namespace pageengine;
  GridSetLinesMovedHook(&FollowLines);
  auto& bound = BoundData();
  if (std::find(bound.begin(), bound.end(), data) == bound.end()) bound.push_back(data);
}

void pageengine::ShiftUndoneLines(PAGEHANDLE page, const std::vector<LineShift>& shifts) {
  for (const LineShift& shift : shifts) ShiftPage(page, shift, nullptr);
}

void PageFollowMovedPage(PAGEHANDLE from, PAGEHANDLE to) {
  using namespace pageengine;
  if (from == to) return;
  // The page's tuples and plots, before and after, listed when first needed.
  std::map<int, std::pair<std::vector<PAGEHANDLE>, std::vector<PAGEHANDLE>>> lists;
  for (const auto& weak : Pending())
    if (auto taken = weak.lock())
      for (Taken& t : *taken) {
        if (t.page != from) continue;
        auto [it, fresh] = lists.try_emplace(t.Kind());
        auto& [was, now] = it->second;
        if (fresh) was = OfKind(from, t.Kind()), now = OfKind(to, t.Kind());
        // An object still on its page is known by its place there now.
        if (const auto at = std::find(was.begin(), was.end(), t.object); at != was.end()) {
          t.place = static_cast<size_t>(at - was.begin());
          t.among = was.size();
        }
        t.page = to;
        // A page that no longer holds as many gives back nothing.
        t.object = now.size() == t.among ? now[t.place] : 0;
      }
}
