// Setting and getting attributes: facets, per-dimension values and the
// attributes that are operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engines/grid/grid.h"
#include "engines/page/page_draw.h"
#include "engines/page/page_draw_internal.h"
#include "engines/page/page_internal.h"
#include "platform/core/winuser.h"

namespace pageengine {
// Chooses an axis side, 1 to 8 (page_attributes.cpp).
LONG SelectAxisSide(Object& axis, LONG side);
namespace {

// Narrows a pointer-sized argument to the 32 bits that handles, indexes and option words are
// stored in; any higher bits are dropped.
LONG Lo(PAGEVALUE v) { return static_cast<LONG>(v); }

bool IsPlotFacet(int k) {
  return k == PAGE_KIND_LINE || k == PAGE_KIND_SYMBOL || k == PAGE_KIND_SOLID || k == PAGE_KIND_FUNCTION;
}

// Reads an int without creating a slot: the stored value if there is one, else the table default,
// else 0 for an unknown id. Defaults are held as doubles, so they go through long long and DWORD
// first; a default of 4294967295 thus wraps to -1, where a direct cast to LONG would be out of
// range. The key is the bare id, so values kept per dimension, side or function are not seen here.
LONG IntAttr(const Object& o, LONG id) {
  const Value* v = FindValue(o, static_cast<DWORD>(id));
  if (v) return v->i;
  const AttrInfo* a = FindAttr(id);
  return a ? static_cast<LONG>(static_cast<DWORD>(static_cast<long long>(a->def))) : 0;
}

// The index-th child of a kind (0: of any kind), 0 past the last.
PAGEHANDLE ChildOfKind(const Object& o, int kind, int index = 0) {
  // The index counts down only on children that match, because the test short-circuits. With
  // children graph, text, graph and index 1, the first graph takes it to 0, the text leaves it
  // alone and the second graph is returned. Stale handles are passed over without being counted.
  for (PAGEHANDLE c : o.children()) {
    Object* k = Get(c);
    if (k && (!kind || k->kind() == kind) && index-- == 0) return c;
  }
  return 0;
}

size_t CountKind(const Object& o, int kind) {
  size_t n = 0;
  for (PAGEHANDLE c : o.children())
    if (Object* k = Get(c); k && k->kind() == kind) ++n;
  return n;
}

// The object that holds an id for a handle (the handle itself or a facet).
Object* ResolveWalk(Object* o, const AttrInfo& a) {
  // Each pass moves from an object to its current part and tests again, so a tuple id asked of a
  // graph goes graph, plot (587), tuple (833) and is answered on the third pass. The bound of four
  // passes ends the walk even if stored handles form a loop.
  for (int depth = 0; o && depth < 4; ++depth) {
    // A plot's function object (its regression lines) shows the plot's
    // function and line values.
    if (o->kind() == PAGE_KIND_FUNCTION && (a.kind == PAGE_KIND_FUNCTION || a.kind == PAGE_KIND_LINE))
      if (Object* plot = Get(o->parent()); plot && plot->kind() == PAGE_KIND_PLOT) {
        o = plot;
        continue;
      }
    // This test has to follow the function check above: a function object's own kind matches a
    // function id, and would be returned here instead of its plot.
    if (a.kind == 0 || a.kind == o->kind()) return o;
    switch (o->kind()) {
      case PAGE_KIND_PLOT:
        // A plot keeps its line, symbol, solid and function values in its own slots, so the plot
        // itself is the holder and there is no child to look for.
        if (IsPlotFacet(a.kind)) return o;
        if (a.kind == PAGE_KIND_TUPLE) {
          o = Get(static_cast<PAGEHANDLE>(IntAttr(*o, 833)));
          continue;
        }
        return nullptr;
      case PAGE_KIND_AXIS:
        if (a.kind == PAGE_KIND_LINE) {
          o = Get(static_cast<PAGEHANDLE>(IntAttr(*o, 1035)));
          continue;
        }
        if (a.kind == PAGE_KIND_TEXT) {
          o = Get(static_cast<PAGEHANDLE>(IntAttr(*o, 1057)));
          continue;
        }
        return nullptr;
      case PAGE_KIND_GRAPH:
        // Text ids asked of a graph end at the current axis's title (588, then 1057), not at the
        // graph's own title kept under 594.
        if (a.kind == PAGE_KIND_AXIS || a.kind == PAGE_KIND_TEXT) {
          o = Get(static_cast<PAGEHANDLE>(IntAttr(*o, 588)));
          continue;
        }
        if (a.kind == PAGE_KIND_PLOT || a.kind == PAGE_KIND_TUPLE || IsPlotFacet(a.kind)) {
          o = Get(static_cast<PAGEHANDLE>(IntAttr(*o, 587)));
          continue;
        }
        return nullptr;
      // Document and data objects are reached through the page and its state rather than through a
      // child list or a stored link.
      case PAGE_KIND_DOCUMENT: {
        PAGEHANDLE page = o->page();
        PageState* st = StateOf(page);
        if (a.kind == PAGE_KIND_PAGE) {
          o = Get(page);
          continue;
        }
        if (a.kind == PAGE_KIND_DATA && st) {
          o = Get(st->data);
          continue;
        }
        return nullptr;
      }
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// The last facet found from a graph, plot or axis, kept while no link moved.
struct FacetMemo {
  // The starting epoch is the largest possible value, so the empty memo does not match an ordinary
  // epoch on the first lookup.
  unsigned long long epoch = ~0ull;
  PAGEHANDLE from = 0;
  int kind = -1;
  PAGEHANDLE to = 0;
};
// There is a single entry for the whole engine, so it pays when one object is asked for several
// ids of the same kind in a row; a lookup from another object or for another kind replaces it.
FacetMemo g_facetMemo;

// Finds the object whose slots hold an attribute, or null if the handle leads to none. Function
// objects are kept out of the shortcut for an object's own kind, because ResolveWalk sends their
// ids to the plot.
Object* Resolve(Object* o, const AttrInfo& a) {
  if (!o || a.kind == 0 || (a.kind == o->kind() && o->kind() != PAGE_KIND_FUNCTION)) return o;
  if (o->kind() != PAGE_KIND_GRAPH && o->kind() != PAGE_KIND_PLOT && o->kind() != PAGE_KIND_AXIS) return ResolveWalk(o, a);
  FacetMemo& m = g_facetMemo;
  // The memo keeps handles, not pointers, and a failed walk is remembered as 0. It is right only
  // while g_linkEpoch stands still, so a change to a link the walk follows (587, 588, 833, 1035,
  // 1057) has to move the epoch, or a former part goes on answering.
  if (m.epoch == g_linkEpoch && m.from == o->handle() && m.kind == a.kind) return Get(m.to);
  Object* t = ResolveWalk(o, a);
  m = {g_linkEpoch, o->handle(), a.kind, t ? t->handle() : 0};
  return t;
}

// Builds the slot key: the id in the low 16 bits and the chosen dimension, side or function in
// bits 16 to 23. With selector 776 at 2, an id scoped by plot dimension gets id + 131072. The
// selector is read at the time of the call, so a caller must set it before the value it is meant
// for, in reads and writes alike.
DWORD KeyOf(Object& o, const AttrInfo& a) {
  DWORD sub = 0;
  switch (a.scope) {
    case TUPLE_DIM: sub = static_cast<DWORD>(IntAttr(o, 2307)); break;
    case PLOT_DIM: sub = static_cast<DWORD>(IntAttr(o, 776)); break;
    case AXIS_SIDE: sub = static_cast<DWORD>(IntAttr(o, 1034)); break;
    case FUNCTION:
      // Only a plot chooses functions; a function outside 1 to 10 is none.
      if (o.kind() == PAGE_KIND_PLOT) {
        const LONG f = IntAttr(o, 786);
        if (f >= 1 && f <= kPlotFunctions) sub = static_cast<DWORD>(f);
      }
      break;
    default: break;
  }
  return static_cast<DWORD>(a.id) | ((sub & 0xFF) << 16);
}

// Only an object with a page state takes the mark, so changing an object that belongs to no page
// marks nothing.
void MarkModified(const Object& o) {
  if (Object* p = Get(o.page()); p && p->state()) p->state()->modified = 1;
}

Object* CreateChild(Object* parent, int kind);

// The new tuple becomes the plot's current one. If none can be made, 833 is left as it was and
// nothing is reported, which is why callers look at 833 afterwards.
void AddTuple(Object* plot) {
  Object* t = NewObject(plot->page(), PAGE_KIND_TUPLE);
  if (!t) return;
  Link(plot, t);
  ValueRef(*plot, 833).i = static_cast<LONG>(t->handle());
}

// Makes an object together with its parts: AddParts calls back here for the line, title or other
// child a kind needs. The recursion ends because the kinds made as parts have no parts of their
// own. A part that could not be made is not reported; the object is still returned without it.
Object* CreateChild(Object* parent, int kind) {
  Object* o = NewObject(parent->page(), kind);
  if (!o) return nullptr;
  Link(parent, o);
  AddParts(o);
  return o;
}

// The graph's axes by dimension, made current on its first plot.
void MakeAxes(Object* graph, int count) {
  // Axes are made in dimension order and the first becomes the current one (588). If one cannot be
  // made the loop just stops, leaving the graph with fewer axes than asked for.
  for (int d = 1; d <= count; ++d) {
    Object* axis = CreateChild(graph, PAGE_KIND_AXIS);
    if (!axis) return;
    ValueRef(*axis, 1026).i = d;
    if (d == 1) ValueRef(*graph, 588).i = static_cast<LONG>(axis->handle());
  }
}

PAGEHANDLE AxisForDimension(const Object& graph, int d) {
  for (PAGEHANDLE c : graph.children())
    if (Object* k = Get(c); k && k->kind() == PAGE_KIND_AXIS && IntAttr(*k, 1026) == d) return c;
  return 0;
}

// Binds the plot to the graph's axis of each dimension, kept under 777 with the dimension in the
// high bits. A dimension without an axis leaves its slot untouched, so on a two-axis graph nothing
// is written for dimension 3. The axes must therefore exist before this is called.
void BindPlotAxes(Object* graph, Object* plot) {
  for (int d = 1; d <= 3; ++d)
    if (PAGEHANDLE ax = AxisForDimension(*graph, d)) ValueRef(*plot, 777u | (static_cast<DWORD>(d) << 16)).i = static_cast<LONG>(ax);
}

bool ValidGraphType(LONG t) { return t >= 1 && t <= 7; }
int AxisCountOf(LONG graphType) { return graphType == 2 || graphType == 6 ? 3 : 2; }

// The low 16 bits of the code are the graph type and the next 16 the plot type: 0x00030001 asks
// for graph type 1 with plot type 3. A plot type of 0 leaves 769 unset, so its default applies.
LONG CreateGraph(Object* page, LONG code) {
  LONG type = code & 0xFFFF;
  LONG plotType = (code >> 16) & 0xFFFF;
  if (!ValidGraphType(type)) return PAGE_E_GRAPHTYPE;
  Object* g = CreateChild(page, PAGE_KIND_GRAPH);
  if (!g) return PAGE_E_NOMEMORY;
  ValueRef(*g, 513).i = type;
  ValueRef(*g, 580).i = AxisCountOf(type);
  MakeAxes(g, AxisCountOf(type));
  Object* plot = CreateChild(g, PAGE_KIND_PLOT);
  if (!plot) {
    // The whole graph goes if its plot cannot be made. The page's current graph (296) is set only
    // further down, so it does not point at what is deleted here.
    DeleteTree(g->handle());
    return PAGE_E_NOMEMORY;
  }
  if (plotType) ValueRef(*plot, 769).i = plotType;
  BindPlotAxes(g, plot);
  ValueRef(*g, 587).i = static_cast<LONG>(plot->handle());
  PageState* st = page->state();
  ValueRef(*page, 296).i = static_cast<LONG>(g->handle());
  (void)st;
  return PAGE_OK;
}

// Removes a child of the graph of a kind and makes the first remaining one
// current in `currentId`.
LONG DeleteCurrent(Object* g, LONG currentId, int kind) {
  // The current handle is checked for parent and kind before anything is deleted, so a 587 or 588
  // that is unset or names an object of another graph gives PAGE_E_BADARG and changes nothing.
  PAGEHANDLE cur = static_cast<PAGEHANDLE>(IntAttr(*g, currentId));
  Object* c = Get(cur);
  if (!c || c->parent() != g->handle() || c->kind() != kind) return PAGE_E_BADARG;
  // The key is compared by its low 16 bits, so one pass finds the bindings of all dimensions,
  // whatever dimension the axis serves.
  if (kind == PAGE_KIND_AXIS) {
    // Plots bound to the axis lose it.
    for (PAGEHANDLE p : g->children())
      if (Object* k = Get(p); k && k->kind() == PAGE_KIND_PLOT)
        for (auto& s : k->mutable_attrs())
          if ((s.key & 0xFFFF) == 777 && static_cast<PAGEHANDLE>(s.v.i) == cur) s.v.i = 0;
  }
  DeleteTree(cur);
  ValueRef(*g, currentId).i = static_cast<LONG>(ChildOfKind(*g, kind));
  return PAGE_OK;
}

// The kinds that 282 accepts and 308 selects. Pages, documents, data and symbol objects are left
// out.
bool IsSelectable(const Object& o) {
  return o.kind() == PAGE_KIND_GRAPH || o.kind() == PAGE_KIND_TEXT || o.kind() == PAGE_KIND_LINE ||
         o.kind() == PAGE_KIND_SOLID || o.kind() == PAGE_KIND_GROUP || o.kind() == PAGE_KIND_OLE ||
         o.kind() == PAGE_KIND_PLOT || o.kind() == PAGE_KIND_AXIS || o.kind() == PAGE_KIND_TUPLE ||
         o.kind() == PAGE_KIND_FUNCTION;
}

// Calls the callback for handles taken before the first call, with the
// client data (29) of the object walked; objects deleted by the callback
// are skipped. `kind` 0 takes every object below `owner`, else its children
// of that kind.
LONG Walk(Object* owner, PAGEVALUE callbackValue, bool selectedOnly, int kind = 0) {
  auto cb = reinterpret_cast<PageWalkProc>(callbackValue);
  if (!cb) return PAGE_E_BADARG;
  // Everything needed from the owner is copied before the first call, because a callback may
  // delete the owner itself. A missing client value is passed as 0.
  PAGEVALUE client = FindValue(*owner, 29) ? FindValue(*owner, 29)->p : 0;
  PAGEHANDLE self = owner->handle(), page = owner->page();
  std::vector<PAGEHANDLE> list =
      kind ? std::vector<PAGEHANDLE>(owner->children().begin(), owner->children().end()) : PageObjects(self);
  for (PAGEHANDLE h : list) {
    if (h == self) continue;
    Object* o = Get(h);
    // Checked again for each handle, since an earlier callback may have moved the object to
    // another parent or page after the list was taken.
    if (!o || (kind && (o->kind() != kind || o->parent() != self))) continue;
    if (!kind && (o->page() != page || !o->page())) continue;
    if (selectedOnly && !o->selected()) continue;
    // A callback answers 1 to stop the walk. Stopping early still counts as success.
    if (cb(h, 30, client) == 1) break;
  }
  return PAGE_OK;
}

std::vector<PAGEHANDLE> Selection(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  for (PAGEHANDLE h : PageObjects(page))
    if (Object* o = Get(h); o && o->selected()) out.push_back(h);
  return out;
}

// Pairs are (column, row) in the rectangle's left and top.
LONG MoveCells(Object& data, PAGEVALUE value, bool write) {
  // Moves a block of cells between the caller's buffer and the grid, for set and get of 3600. The
  // corners must have been set beforehand through 3594 and 3595; if either is missing the call is
  // refused.
  auto* cells = reinterpret_cast<GridCell*>(value);
  if (!cells) return PAGE_E_BADARG;
  const Value* s = FindValue(data, 3594);
  const Value* e = FindValue(data, 3595);
  if (!s || !e) return PAGE_E_BADARG;
  LONG c0 = s->pair.left, r0 = s->pair.top, c1 = e->pair.left, r1 = e->pair.top;
  // Columns and rows are zero-based and both corners are included. These bounds are tested before
  // the row count and the buffer offsets are computed from them, so those stay in range.
  if (c0 < 0 || r0 < 0 || c1 < c0 || r1 < r0 || c1 >= GRID_MAX_COLUMNS || r1 >= GRID_MAX_ROWS) return PAGE_E_BADARG;
  // A write creates the object's own grid when it has none, whereas a read must not, and finds
  // empty cells instead.
  GRIDDATA grid = write ? EnsureOwnGrid(data) : DataGrid(data);
  if (!grid && write) return PAGE_E_NOMEMORY;
  LONG rows = r1 - r0 + 1;
  for (LONG c = c0; c <= c1; ++c) {
    // The buffer is laid out column after column. For columns 2 to 3 and rows 0 to 4 there are 5
    // rows, so column 3 begins at cell 5 and the caller must supply 10 cells.
    GridCell* run = cells + static_cast<size_t>(c - c0) * static_cast<size_t>(rows);
    if (!grid) {
      for (LONG k = 0; k < rows; ++k) {
        std::memset(&run[k], 0, sizeof(GridCell));
        run[k].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
      }
      continue;
    }
    LONG st = write ? GridWriteCells(grid, run, c, r0, rows, GRID_WRITE_COPY) : GridReadCells(grid, run, c, r0, rows, 0);
    // A failure part way leaves the columns already moved as they are, and the stored extents
    // below are not raised.
    if (st != GRID_OK) return st == GRID_E_NOMEMORY ? PAGE_E_NOMEMORY : PAGE_E_BADARG;
  }
  // The stored extents are counts, one more than the last index, and they only grow here: writing
  // row 9 raises 3588 to 10 if it was less, and leaves it at 20 if it was 20.
  if (write) {
    if (IntAttr(data, 3588) < r1 + 1) ValueRef(data, 3588).i = r1 + 1;
    if (IntAttr(data, 3589) < c1 + 1) ValueRef(data, 3589).i = c1 + 1;
  }
  return PAGE_OK;
}

// Tells whether a stored handle no longer names an object of the kind expected on this page. A
// parent of 0 means that any parent will do.
bool Dead(LONG h, int kind, PAGEHANDLE page, PAGEHANDLE parent) {
  Object* o = Get(static_cast<PAGEHANDLE>(h));
  return !o || o->kind() != kind || o->page() != page || (parent && o->parent() != parent);
}

// Puts an object's current plot, axis and tuple right, and clears its links
// to objects of the page that are gone.
void FixCurrentsOf(Object& object, PAGEHANDLE page) {
  Object* o = &object;
  PAGEHANDLE h = o->handle();
  // Rules with a bit describe a current object under a bare id, which is replaced by the holder's
  // first child of that kind, or 0. The others are plain links, kept perhaps once per dimension or
  // side, and are cleared in every slot whose low 16 bits match.
  for (const LinkRule& r : kLinkRules) {
    if (r.holder != o->kind()) continue;
    PAGEHANDLE parent = r.child ? h : 0;
    if (r.bit) {
      if (Dead(IntAttr(*o, r.id), r.target, page, parent))
        ValueRef(*o, r.id).i = static_cast<LONG>(ChildOfKind(*o, r.target));
      continue;
    }
    for (Slot& s : o->mutable_attrs())
      if ((s.key & 0xFFFF) == r.id && s.v.i && Dead(s.v.i, r.target, page, parent)) {
        s.v.i = 0;
        // The slot is written directly, so the epoch is moved by hand; otherwise Resolve could go
        // on answering from its memo.
        ++g_linkEpoch;
      }
  }
}

// A page with no current graph is left that way; only a dead one is replaced. The page is passed
// as both page and parent, so the current graph must be the page's direct child.
void FixCurrentGraph(Object& p) {
  if (IntAttr(p, 296) && Dead(IntAttr(p, 296), PAGE_KIND_GRAPH, p.handle(), p.handle()))
    ValueRef(p, 296).i = static_cast<LONG>(ChildOfKind(p, PAGE_KIND_GRAPH));
}

void FixCurrents(PAGEHANDLE page) {
  Object* p = Get(page);
  if (!p) return;
  ForEachInTree(*p, [&](Object& o) { FixCurrentsOf(o, page); });
  FixCurrentGraph(*p);
}

// A plot or axis made on the page joins a graph.
LONG Adopt(Object* graph, PAGEVALUE v, int kind) {
  // Moves a plot or axis under this graph and makes it current there. It may come from no page or
  // from the same page, but not from another page.
  Object* c = Get(static_cast<PAGEHANDLE>(Lo(v)));
  if (!c || c->kind() != kind || c->handle() == graph->handle()) return PAGE_E_BADARG;
  if (c->page() && c->page() != graph->page()) return PAGE_E_BADARG;
  // The old parent has to be read before Link puts the new one in its place, or the graph being
  // left could not be repaired.
  Object* from = Get(c->parent());
  Link(graph, c);
  // The graph it leaves takes another current plot or axis, and its plots
  // drawn on a moved axis take one of their own graph's.
  if (from && from != graph) {
    FixCurrentsOf(*from, from->page());
    // FixCurrentsOf does not catch these bindings merely because the axis changed graphs, so the
    // plots left behind are searched for the moved axis. Each is given its own graph's axis of the
    // same dimension, or 0 if no other is there.
    if (kind == PAGE_KIND_AXIS)
      for (PAGEHANDLE h : from->children())
        if (Object* plot = Get(h); plot && plot->kind() == PAGE_KIND_PLOT)
          for (int d = 1; d <= 3; ++d) {
            const DWORD key = 777u | (static_cast<DWORD>(d) << 16);
            if (const Value* ax = FindValue(*plot, key); ax && ax->i == static_cast<LONG>(c->handle()))
              ValueRef(*plot, key).i = static_cast<LONG>(AxisForDimension(*from, d));
          }
  }
  if (kind == PAGE_KIND_PLOT) {
    // A binding to an axis of the new graph is kept. One that is unset, or that names an axis
    // elsewhere, takes the graph's axis of that dimension, or 0 when there is none.
    for (int d = 1; d <= 3; ++d) {
      Value& ax = ValueRef(*c, 777u | (static_cast<DWORD>(d) << 16));
      Object* bound = Get(static_cast<PAGEHANDLE>(ax.i));
      if (!bound || bound->parent() != graph->handle()) ax.i = static_cast<LONG>(AxisForDimension(*graph, d));
    }
    ValueRef(*graph, 587).i = static_cast<LONG>(c->handle());
  } else {
    ValueRef(*graph, 588).i = static_cast<LONG>(c->handle());
  }
  return PAGE_OK;
}

// Stores a value that no operation claimed. Arguments of the pointer types are checked before
// ValueRef is called, so a refused value does not leave a new slot behind.
LONG StoreValue(Object& t, const AttrInfo& a, PAGEVALUE v) {
  DWORD key = KeyOf(t, a);
  switch (a.type) {
    case PAGE_TYPE_INT:
    case PAGE_TYPE_COLOR:
    case PAGE_TYPE_HANDLE:
      ValueRef(t, key).i = Lo(v);
      return PAGE_OK;
    // Bits 0 and 1 say how to combine the word and are not stored when they do. With 0x30 stored,
    // 0x41 adds to give 0x70, and 0x12 then removes to give 0x60; 0x08 has neither bit and
    // replaces the word. If both bits are set, adding wins.
    case PAGE_TYPE_OPTIONS: {
      LONG w = Lo(v);
      Value& x = ValueRef(t, key);
      if (w & 1)
        x.i |= w & ~3;
      else if (w & 2)
        x.i &= ~(w & ~3);
      else
        x.i = w;
      return PAGE_OK;
    }
    case PAGE_TYPE_DOUBLE:
      if (!v) return PAGE_E_BADARG;
      ValueRef(t, key).d = *reinterpret_cast<const double*>(v);
      return PAGE_OK;
    case PAGE_TYPE_RECT:
      if (!v) return PAGE_E_BADARG;
      ValueRef(t, key).rect = *reinterpret_cast<const RECT*>(v);
      return PAGE_OK;
    case PAGE_TYPE_GUID:
      if (!v) return PAGE_E_BADARG;
      // A class id shares the storage of a rectangle: both take 16 bytes. GetAttribute copies it
      // out the same way.
      std::memcpy(ValueRef(t, key).rect.mut(), reinterpret_cast<const void*>(v), 16);
      return PAGE_OK;
    case PAGE_TYPE_PAIR: {
      if (!v) return PAGE_E_BADARG;
      const LONG* pair = reinterpret_cast<const LONG*>(v);
      Value& x = ValueRef(t, key);
      x.pair.left = pair[0];
      x.pair.top = pair[1];
      return PAGE_OK;
    }
    case PAGE_TYPE_TEXT: {
      const char* text = reinterpret_cast<const char*>(v);
      // The length scan stops one byte past the limit, so an overlong string is refused without
      // being read to its end. A null pointer is not an error and stores an empty text.
      if (text && strnlen(text, kMaxTextBytes + 1) > kMaxTextBytes) return PAGE_E_BADARG;
      try {
        ValueRef(t, key).s = text ? text : "";
      } catch (const std::bad_alloc&) {
        return PAGE_E_NOMEMORY;
      }
      return PAGE_OK;
    }
    case PAGE_TYPE_POINTER:
      ValueRef(t, key).p = v;
      return PAGE_OK;
    default:
      return PAGE_OK;
  }
}

// Previous value answered by the selectors (dimension, side).
LONG Select(Object& t, LONG id, LONG value, LONG lo, LONG hi) {
  // Answers the earlier choice rather than PAGE_OK, so success is any result that is not negative.
  // A value out of range leaves the choice unchanged.
  if (value < lo || value > hi) return PAGE_E_BADARG;
  Value& x = ValueRef(t, static_cast<DWORD>(id));
  LONG prev = x.i;
  x.i = value;
  return prev;
}

// A page on show paints again what changed.
void RepaintWindowOf(const PageState* st) {
  // InvalidateRect only marks the window for a later paint, so several changes in a row can end in
  // one repaint. The background is not erased first.
  if (st && st->window) InvalidateRect(st->window, nullptr, FALSE);
}

// Carries out the attributes that do more than store a value. Leaving the switch by break clears
// `handled`, and SetAttribute then stores the value in the ordinary way; the PAGE_OK returned in
// that case says nothing about success.
LONG SetOperation(Object& t, const AttrInfo& a, PAGEVALUE v, bool* handled) {
  *handled = true;
  Object* page = Get(t.page());
  PageState* st = page ? page->state() : nullptr;
  switch (a.id) {
    case 38: {
      LONG code = Lo(v);
      if (!page) return PAGE_E_BADARG;
      // Whole slots vanish below, links among them, so facets remembered by Resolve are made stale
      // first.
      ++g_linkEpoch;
      for (PAGEHANDLE h : PageObjects(page->handle()))
        if (Object* o = Get(h)) {
          SlotList& slots = o->mutable_attrs();
          slots.erase(std::remove_if(slots.begin(), slots.end(),
                                     [&](const Slot& s) {
                                       // A slot goes if its attribute came in after the given
                                       // format: with code 0x70000, attribute 616 (since 0x80000)
                                       // is dropped while 1312 (since 0x70000) stays. What is
                                       // dropped reads as its default from then on.
                                       return AttrFormatSince(static_cast<LONG>(s.key & 0xFFFF)) >
                                              static_cast<DWORD>(code);
                                     }),
                      slots.end());
        }
      return PAGE_OK;
    }
    case 158:
      RepaintWindowOf(st);
      return PAGE_OK;
    case 267: {
      // Moves an object onto this page, even from another one. Its old parent and page are noted
      // before Link changes them, because both may need a new current object afterwards.
      Object* c = Get(static_cast<PAGEHANDLE>(Lo(v)));
      if (!c || c->kind() == PAGE_KIND_PAGE || c->kind() == PAGE_KIND_DOCUMENT || c->kind() == PAGE_KIND_DATA ||
          c->kind() == PAGE_KIND_TUPLE || c->handle() == t.handle())
        return PAGE_E_BADARG;
      Object* from = Get(c->parent());
      Object* fromPage = Get(c->page());
      Link(&t, c);
      // What it leaves takes another current object.
      if (from && from != &t) FixCurrentsOf(*from, from->page());
      if (fromPage && fromPage != &t && fromPage->kind() == PAGE_KIND_PAGE) FixCurrentGraph(*fromPage);
      if (c->kind() == PAGE_KIND_GRAPH) ValueRef(t, 296).i = static_cast<LONG>(c->handle());
      return PAGE_OK;
    }
    case 274: {
      Object* c = Get(static_cast<PAGEHANDLE>(Lo(v)));
      if (!c || c->page() != t.handle()) return PAGE_E_BADARG;
      if (c->kind() == PAGE_KIND_GRAPH) ValueRef(t, 296).i = static_cast<LONG>(c->handle());
      // Choosing a plot or axis chooses its graph too, so that the page's current graph and that
      // graph's current part agree.
      if (c->kind() == PAGE_KIND_PLOT || c->kind() == PAGE_KIND_AXIS) {
        Object* g = Get(c->parent());
        if (g && g->kind() == PAGE_KIND_GRAPH) {
          ValueRef(*g, c->kind() == PAGE_KIND_PLOT ? 587 : 588).i = static_cast<LONG>(c->handle());
          ValueRef(t, 296).i = static_cast<LONG>(g->handle());
        }
      }
      return PAGE_OK;
    }
    case 276:
      if (st) st->dirtyData = true;
      return PAGE_OK;
    case 304:
      if (st) st->modified = Lo(v);
      return PAGE_OK;
    case 277: return CreateGraph(&t, Lo(v));
    case 279:
    case 293: return Walk(&t, v, a.id == 279);
    case 278: return Walk(&t, v, false, PAGE_KIND_GRAPH);
    case 524: return Walk(&t, v, false, PAGE_KIND_PLOT);
    case 525: return Walk(&t, v, false, PAGE_KIND_AXIS);
    case 3081: {
      auto cb = reinterpret_cast<PageWalkProc>(v);
      if (!cb) return PAGE_E_BADARG;
      PAGEVALUE client = FindValue(t, 29) ? FindValue(t, 29)->p : 0;
      const PAGEHANDLE group = t.handle();  // the callback may delete the group
      std::vector<PAGEHANDLE> members(t.children().begin(), t.children().end());
      for (PAGEHANDLE h : members)
        if (Object* o = Get(h); o && o->parent() == group && cb(h, 30, client) == 1) break;
      return PAGE_OK;
    }
    case 159: return PAGE_OK;
    case 407:
      for (PAGEHANDLE h : PageObjects(t.handle()))
        if (Object* o = Get(h)) o->set_selected(false);
      RepaintWindowOf(t.state());
      return PAGE_OK;
    case 522: return Select(t, 522, Lo(v), 1, 5);
    case 1108: return Select(t, 1108, Lo(v), 1, 2);
    case 582: {
      Object* plot = CreateChild(&t, PAGE_KIND_PLOT);
      if (!plot) return PAGE_E_NOMEMORY;
      ValueRef(*plot, 769).i = Lo(v);
      BindPlotAxes(&t, plot);
      ValueRef(t, 587).i = static_cast<LONG>(plot->handle());
      return PAGE_OK;
    }
    case 839: {
      // Adds an axis to the plot's graph for the dimension chosen by 776, and binds the plot to it
      // in place of the axis it had. The argument goes into 1025 of the new axis.
      Object* graph = Get(t.parent());
      if (!graph || graph->kind() != PAGE_KIND_GRAPH) return PAGE_E_BADARG;
      LONG d = IntAttr(t, 776);
      Object* axis = CreateChild(graph, PAGE_KIND_AXIS);
      if (!axis) return PAGE_E_NOMEMORY;
      ValueRef(*axis, 1025).i = Lo(v);
      ValueRef(*axis, 1026).i = d;
      // The dimension must already be stored: this looks for another axis with the same 1026, and
      // settles the edge words only if it finds one.
      SettleJoiningAxisWords(*graph, *axis);
      ValueRef(t, 777u | (static_cast<DWORD>(d) << 16)).i = static_cast<LONG>(axis->handle());
      ValueRef(*graph, 588).i = static_cast<LONG>(axis->handle());
      return PAGE_OK;
    }
    case 1105: {
      Object* graph = Get(t.parent());
      // Succeeds if some plot of the graph is bound to this axis in any dimension, and otherwise
      // answers PAGE_E_BADARG.
      if (graph)
        for (PAGEHANDLE c : graph->children())
          if (Object* plot = Get(c); plot && plot->kind() == PAGE_KIND_PLOT)
            for (const Slot& slot : plot->attrs())
              if ((slot.key & 0xFFFF) == 777 && static_cast<PAGEHANDLE>(slot.v.i) == t.handle()) return PAGE_OK;
      return PAGE_E_BADARG;
    }
    case 1145:
    case 1146: {
      auto* x = reinterpret_cast<double*>(v);
      if (!x) return PAGE_E_BADARG;
      LONG scale = IntAttr(t, 1025);
      if (scale != 2 && scale != 3 && scale != 10 && scale != 11) return PAGE_OK;  // linear measures already
      // 1145 converts a value to the axis's linear measure and 1146 converts it back, both in
      // place. On scale 2, 1000 becomes 3 and 3 becomes 1000; on scale 11, 4 becomes -0.25, and
      // the same formula returns it to 4.
      if (a.id == 1145) {
        // Writing the test as not greater than 0 also turns away NaN on the logarithmic scales.
        // The caller's number is left untouched when the conversion is refused.
        if (scale == 11 ? *x == 0 : !(*x > 0)) return PAGE_E_CONVERT;
        *x = scale == 2 ? std::log10(*x) : scale == 3 ? std::log(*x) : scale == 10 ? std::log2(*x) : -1 / *x;
      } else {
        if (scale == 11 && *x == 0) return PAGE_E_CONVERT;
        *x = scale == 2 ? std::pow(10.0, *x) : scale == 3 ? std::exp(*x) : scale == 10 ? std::exp2(*x) : -1 / *x;
      }
      return PAGE_OK;
    }
    case 3592: {
      if (Lo(v) != 2) return PAGE_E_BADARG;
      GRIDDATA bound = static_cast<GRIDDATA>(IntAttr(t, 3584));
      if (!bound) return PAGE_E_BADARG;
      // Replaces the worksheet binding by a private copy. The grid library's current data is noted
      // and put back around the creation, so the caller's choice of current grid is not disturbed.
      GRIDDATA current = GridGetCurrentData();
      GRIDDATA own = GridCreateData();
      GridSetCurrentData(current);
      if (!own) return PAGE_E_NOMEMORY;
      LONG last = GridGetLastColumn(bound);
      std::vector<GridCell> cells;
      for (LONG c = 0; c <= last; ++c) {
        LONG n = GridGetColumnLength(bound, c);
        if (!n) continue;
        try {
          cells.assign(static_cast<size_t>(n), GridCell{});
        } catch (const std::bad_alloc&) {
          GridReleaseData(own, nullptr);
          return PAGE_E_NOMEMORY;
        }
        GridReadCells(bound, cells.data(), c, 0, n, 0);
        LONG st = GridWriteCells(own, cells.data(), c, 0, n, GRID_WRITE_COPY);
        // The texts are freed before the status is looked at, so a failed write does not leak the
        // column just read.
        for (GridCell& cell : cells) GridCellFreeText(cell);
        if (st != GRID_OK) {
          GridReleaseData(own, nullptr);
          return PAGE_E_NOMEMORY;
        }
      }
      // The former own grid is given up only once the copy is complete; a failure earlier leaves
      // the object bound and unchanged.
      if (t.ownGrid()) GridReleaseData(t.ownGrid(), nullptr);
      t.set_ownGrid(own);
      LONG col = 0, row = 0;
      GridGetDataExtent(bound, &col, &row);
      ValueRef(t, 3588).i = row;
      ValueRef(t, 3589).i = col;
      // Clearing the binding makes DataGrid fall back to the copy. The extents were stored just
      // above because reads of 3588 and 3589 use the stored numbers as soon as no worksheet is
      // bound.
      ValueRef(t, 3584).i = 0;
      return PAGE_OK;
    }
    case 282: {
      PAGEHANDLE h = static_cast<PAGEHANDLE>(Lo(v));
      Object* c = Get(h);
      // The handle is checked before the old selection is cleared, so a bad one loses nothing. A
      // handle of 0 is allowed and simply clears the selection.
      if (h && (!c || c->page() != t.handle() || !IsSelectable(*c))) return PAGE_E_BADARG;
      for (PAGEHANDLE x : PageObjects(t.handle()))
        if (Object* o = Get(x)) o->set_selected(false);
      if (c) c->set_selected(true);
      RepaintWindowOf(t.state());
      return PAGE_OK;
    }
    case 283: {
      // A negative index is turned into a huge one, so that it runs past the last graph and is
      // refused.
      PAGEHANDLE g = ChildOfKind(t, PAGE_KIND_GRAPH, Lo(v) < 0 ? 1 << 30 : Lo(v));
      if (!g) return PAGE_E_BADARG;
      ValueRef(t, 296).i = static_cast<LONG>(g);
      return PAGE_OK;
    }
    case 296: {
      Object* c = Get(static_cast<PAGEHANDLE>(Lo(v)));
      if (!c || c->kind() != PAGE_KIND_GRAPH || c->page() != t.handle()) return PAGE_E_BADARG;
      ValueRef(t, 296).i = Lo(v);
      return PAGE_OK;
    }
    case 340: return GroupSelection(t.handle(), true);
    case 341: return GroupSelection(t.handle(), false);
    case 342: return ReorderSelection(t.handle(), true);
    case 343: return ReorderSelection(t.handle(), false);
    case 308:
      for (PAGEHANDLE c : t.children())
        if (Object* o = Get(c); o && IsSelectable(*o)) o->set_selected(true);
      RepaintWindowOf(t.state());
      return PAGE_OK;
    case 313: {
      PAGEHANDLE h = static_cast<PAGEHANDLE>(Lo(v));
      Object* d = Get(h);
      if (h && (!d || d->kind() != PAGE_KIND_DATA || (d->page() && d->page() != t.handle()))) return PAGE_E_BADARG;
      // The data object replaced is only detached, not deleted: its page becomes 0 and it lives on
      // until it is attached again or given to PageDestroyDetachedData.
      if (st->data && st->data != h)
        if (Object* old = Get(st->data)) old->set_page(0);
      st->data = h;
      if (d) d->set_page(t.handle());
      st->dirtyData = true;
      return PAGE_OK;
    }
    case 514: return Adopt(&t, v, PAGE_KIND_PLOT);
    case 515: return DeleteCurrent(&t, 587, PAGE_KIND_PLOT);
    case 526: {
      LONG st = Adopt(&t, v, PAGE_KIND_AXIS);
      // The handle is known to name a live axis only once Adopt has succeeded, so the status is
      // tested before it is used.
      if (st == PAGE_OK) SettleJoiningAxisWords(t, *Get(static_cast<PAGEHANDLE>(Lo(v))));
      return st;
    }
    case 527: return DeleteCurrent(&t, 588, PAGE_KIND_AXIS);
    case 587:
    case 588: {
      Object* c = Get(static_cast<PAGEHANDLE>(Lo(v)));
      if (!c || c->parent() != t.handle() || c->kind() != (a.id == 587 ? PAGE_KIND_PLOT : PAGE_KIND_AXIS))
        return PAGE_E_BADARG;
      ValueRef(t, static_cast<DWORD>(a.id)).i = Lo(v);
      return PAGE_OK;
    }
    case 774: {
      // The handles are gathered first because DeleteTree changes the child list that would
      // otherwise be walked.
      std::vector<PAGEHANDLE> tuples;
      for (PAGEHANDLE c : t.children())
        if (Object* o = Get(c); o && o->kind() == PAGE_KIND_TUPLE) tuples.push_back(c);
      for (PAGEHANDLE c : tuples) DeleteTree(c);
      AddTuple(&t);
      return IntAttr(t, 833) ? PAGE_OK : PAGE_E_NOMEMORY;
    }
    case 775:
      if (st) st->dirtyData = true;
      return PAGE_OK;
    case 776: return Select(t, 776, Lo(v), 1, 3);
    case 843: {
      LONG i = Lo(v);
      size_t n = CountKind(t, PAGE_KIND_TUPLE);
      // With two tuples, 0 and 1 choose one of them, 2 adds a third and makes it current, and 3 is
      // refused.
      if (i < 0 || static_cast<size_t>(i) > n) return PAGE_E_BADARG;
      if (static_cast<size_t>(i) == n) {  // one past the last: a new tuple
        AddTuple(&t);
        return IntAttr(t, 833) ? PAGE_OK : PAGE_E_NOMEMORY;
      }
      // Only the current tuple is kept: 843 is a handle, read with an index.
      ValueRef(t, 833).i = static_cast<LONG>(ChildOfKind(t, PAGE_KIND_TUPLE, i));
      return PAGE_OK;
    }
    case 1034: return SelectAxisSide(t, Lo(v));
    case 2307: return Select(t, 2307, Lo(v), 1, 3);
    case 3331:
    case 3332: {
      PAGEHANDLE h = static_cast<PAGEHANDLE>(Lo(v));
      Object* d = Get(h);
      if (!d || d->kind() != PAGE_KIND_DATA || !st) return PAGE_E_BADARG;
      // 3331 attaches a data object to the page, detaching the one before it; 3332 detaches, and
      // only if the object named is the one attached. Neither deletes anything.
      if (a.id == 3331) {
        if (d->page() && d->page() != t.page()) return PAGE_E_BADARG;
        if (st->data && st->data != h)
          if (Object* old = Get(st->data)) old->set_page(0);
        st->data = h;
        d->set_page(t.page());
      } else {
        if (st->data != h) return PAGE_E_BADARG;
        st->data = 0;
        d->set_page(0);
      }
      st->dirtyData = true;
      return PAGE_OK;
    }
    case 257:
    case 258: {
      // The paper's width or height: the page's rectangle (11), which the
      // paper is drawn by, takes it, centred on the origin as a new page's.
      if (t.kind() != PAGE_KIND_PAGE) break;
      const LONG size = Lo(v);
      if (size <= 0) return PAGE_E_BADARG;
      // The size is stored first, so it is kept even when the page has no rectangle yet and the
      // steps below are left out.
      StoreValue(t, a, v);
      RECT box = RectOf(t);
      if (box.left == box.right && box.top == box.bottom) return PAGE_OK;
      // Odd sizes are split so that the two halves add up again: a width of 8501 gives -4250 to
      // 4251. Since y runs up, the top is the positive half of a height and the bottom the
      // negative one.
      if (a.id == 257)
        box.left = -(size / 2), box.right = size - size / 2;
      else
        box.top = size / 2, box.bottom = -(size - size / 2);
      ValueRef(t, 11).rect = box;
      RepaintWindowOf(st);
      return PAGE_OK;
    }
    case 3584: {
      LONG grid = Lo(v);
      ValueRef(t, 3584).i = grid;
      if (grid) PageFollowWorksheetColumns(t.handle());
      if (st) st->dirtyData = true;
      return PAGE_OK;
    }
    case 3600: {
      LONG before = IntAttr(t, 3589);
      LONG status = MoveCells(t, v, true);
      LONG after = IntAttr(t, 3589);
      // Notices go out only when the stored column count grew and the data belongs to a page. If
      // 3589 was 2 and the block ends at column 3, the first notice carries 2 and the second 4.
      // Both are sent after the cells are in place.
      if (status == PAGE_OK && after > before && t.page()) {
        Notify(t.page(), PAGE_NOTIFY_DATA_ADDING, t.handle(), before, nullptr);
        Notify(t.page(), PAGE_NOTIFY_DATA_ADDED, t.handle(), after, nullptr);
      }
      if (st) st->dirtyData = true;
      return status;
    }
    default:
      break;
  }
  *handled = false;
  return PAGE_OK;
}

PAGEVALUE GetOperation(Object& t, const AttrInfo& a, PAGEVALUE in, bool* handled) {
  *handled = true;
  // Most reads are of stored values, which no operation answers: the page
  // and its state are looked up only by the operations that use them.
  auto page = [&t] { return Get(t.page()); };
  auto state = [&t] { return StateOf(t.page()); };
  switch (a.id) {
    case 17: return t.kind();
    case 787: {
      const LONG f = IntAttr(t, 786);
      if (t.kind() != PAGE_KIND_PLOT || f < 1 || f > kPlotFunctions) return 0;
      Object* function = FunctionObjectOf(t);
      return function ? static_cast<PAGEVALUE>(function->handle()) : 0;
    }
    case 41: return static_cast<PAGEVALUE>(t.parent());
    case 30: {
      // The client value always comes from the page's 29, even when a part of the page is asked.
      const Value* v = page() ? FindValue(*page(), 29) : nullptr;
      return v ? v->p : 0;
    }
    case 37: {
      PageState* st = state();
      Object* doc = st ? Get(st->document) : nullptr;
      DWORD code = doc ? static_cast<DWORD>(IntAttr(*doc, 3350)) : 0;
      if (!code || !page()) return 0;
      // Answers 1 if a stored slot needs a later format than the one in the document's 3350.
      // Setting 38 to the same code removes just those slots, after which this answers 0. Without
      // a format code there is nothing to compare and the answer is 0.
      for (PAGEHANDLE h : PageObjects(t.page()))
        if (Object* o = Get(h))
          for (const Slot& s : o->attrs())
            if (AttrFormatSince(static_cast<LONG>(s.key & 0xFFFF)) > code) return 1;
      return 0;
    }
    case 274: {
      PageState* st = state();
      if (!st) return 0;
      Object* g = Get(static_cast<PAGEHANDLE>(IntAttr(t, 296)));
      switch (Lo(in)) {
        case PAGE_KIND_PAGE: return t.handle();
        case PAGE_KIND_GRAPH: return g ? g->handle() : 0;
        case PAGE_KIND_PLOT: return g ? IntAttr(*g, 587) : 0;
        case PAGE_KIND_AXIS: return g ? IntAttr(*g, 588) : 0;
        case PAGE_KIND_DOCUMENT: return st->document;
        case PAGE_KIND_DATA: return st->data;
        default:
          // Other kinds are current while selected; 0 asks for any kind.
          for (PAGEHANDLE h : Selection(t.handle()))
            if (Lo(in) == 0 || Get(h)->kind() == Lo(in)) return h;
          return 0;
      }
    }
    case 282: {
      auto sel = Selection(t.handle());
      return sel.empty() ? 0 : sel.front();
    }
    case 283: return ChildOfKind(t, PAGE_KIND_GRAPH, Lo(in) < 0 ? 1 << 30 : Lo(in));
    case 303: return static_cast<PAGEVALUE>(Selection(t.handle()).size());
    case 304: return state() ? state()->modified : 0;
    case 319:
    case 320:
      // Plots, axes, tuples and functions count as parts of a graph. 320 asks whether such a part
      // is selected, 319 whether something else is.
      for (PAGEHANDLE h : Selection(t.handle())) {
        int k = Get(h)->kind();
        bool partial = k == PAGE_KIND_PLOT || k == PAGE_KIND_AXIS || k == PAGE_KIND_TUPLE || k == PAGE_KIND_FUNCTION;
        if (partial == (a.id == 320)) return 1;
      }
      return 0;
    case 313: return state() ? state()->data : 0;
    case 318: return static_cast<PAGEVALUE>(CountKind(t, PAGE_KIND_GRAPH));
    case 12: {
      const LONG* pt = reinterpret_cast<const LONG*>(in);
      const Value* r = FindValue(t, 11);
      // A point on the edge counts as inside. The corners are put in order by min and max because
      // top is usually the larger number with y running up. Without a stored rectangle the answer
      // is 0.
      if (!pt || !r) return 0;
      return pt[0] >= std::min(r->rect->left, r->rect->right) && pt[0] <= std::max(r->rect->left, r->rect->right) &&
             pt[1] >= std::min(r->rect->top, r->rect->bottom) && pt[1] <= std::max(r->rect->top, r->rect->bottom);
    }
    case 36: {
      auto* block = reinterpret_cast<LONG*>(in);
      if (!block) return PAGE_E_BADARG;
      return PageGetPartUnderPointer(t.handle(), block);
    }
    case 590: {
      // The place is counted among plots alone, from 0, so it can be handed back to 583. With
      // children axis, plot, plot, the last one answers 1. A handle that is not a plot of this
      // graph gives -1.
      LONG i = 0;
      for (PAGEHANDLE c : t.children())
        if (Object* o = Get(c); o && o->kind() == PAGE_KIND_PLOT) {
          if (c == static_cast<PAGEHANDLE>(Lo(in))) return i;
          ++i;
        }
      return -1;
    }
    case 595:
    case 596: {
      // Finds the texts whose 1312 names this object: 595 the first, 596 the one at the given
      // index. The count goes down only on texts that match.
      LONG want = a.id == 595 ? 0 : Lo(in);
      if (want < 0 || !page()) return 0;
      for (PAGEHANDLE h : PageObjects(t.page()))
        if (Object* o = Get(h); o && o->kind() == PAGE_KIND_TEXT && static_cast<PAGEHANDLE>(IntAttr(*o, 1312)) == t.handle())
          if (want-- == 0) return h;
      return 0;
    }
    case 778:
    case 783: {
      Object* tuple = Get(static_cast<PAGEHANDLE>(IntAttr(t, 833)));
      if (!tuple) return a.id == 778 ? PAGE_NONE : 0;
      // The value is the current tuple's, but the dimension is the plot's own choice (776), not
      // the tuple's (2307). At dimension 2, 778 reads 2312 with 2 in the high bits.
      DWORD key = (a.id == 778 ? 2312u : 2315u) | (static_cast<DWORD>(IntAttr(t, 776)) << 16);
      const Value* v = FindValue(*tuple, key);
      return v ? v->i : (a.id == 778 ? PAGE_NONE : 1);
    }
    case 844: return static_cast<PAGEVALUE>(CountKind(t, PAGE_KIND_TUPLE));
    case 850:
    case 851:
    case 852:
    case 853:
    case 2316:
    case 2317: {
      auto* out = reinterpret_cast<double*>(in);
      if (!out) return PAGE_E_BADARG;
      // 850 and 851 are the least and greatest values of the plot's first dimension, and 852 and
      // 853 those of its second. 2316 and 2317 do the same for a tuple, in the dimension chosen by
      // 2307.
      bool plotOwn = a.id >= 850 && a.id <= 853;
      PAGEHANDLE plot = plotOwn ? t.handle() : t.parent();
      int d = plotOwn ? (a.id <= 851 ? 1 : 2) : static_cast<int>(IntAttr(t, 2307));
      std::vector<double> values;
      if (!plotOwn && Get(plot) && static_cast<PAGEHANDLE>(IntAttr(*Get(plot), 833)) != t.handle()) {
        *out = 0;  // only the plot's current tuple is drawn
        return PAGE_OK;
      }
      // On a category axis the rows stand at their places, text rows too.
      Object* p = Get(plot);
      Object* tuple = p && p->kind() == PAGE_KIND_PLOT ? Get(static_cast<PAGEHANDLE>(IntAttr(*p, 833))) : nullptr;
      if (tuple && d >= 1 && d <= 3 && IsCategoryAxis(PlotAxisOf(*p, d))) {
        values = TuplePlaces(*p, *tuple, d);
        // NaN compares false with everything, which would spoil the search for the least and
        // greatest, so those places are taken out first. If nothing is left the answer is 0.
        values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
      } else if (LONG status = PageReadTupleValues(plot, d, &values); status != PAGE_OK) {
        return status;
      }
      bool low = a.id == 850 || a.id == 852 || a.id == 2316;
      *out = values.empty() ? 0 : low ? *std::min_element(values.begin(), values.end())
                                      : *std::max_element(values.begin(), values.end());
      return PAGE_OK;
    }
    case 3083: return ChildOfKind(t, 0, Lo(in) < 0 ? 1 << 30 : Lo(in));
    case 583: return ChildOfKind(t, PAGE_KIND_PLOT, Lo(in) < 0 ? 1 << 30 : Lo(in));
    case 584: return ChildOfKind(t, PAGE_KIND_AXIS, Lo(in) < 0 ? 1 << 30 : Lo(in));
    case 843: return ChildOfKind(t, PAGE_KIND_TUPLE, Lo(in) < 0 ? 1 << 30 : Lo(in));
    case 3336: {
      PageState* st = state();
      if (!st) return 0;
      if (Lo(in) == PAGE_KIND_PAGE) return t.page();
      if (Lo(in) == PAGE_KIND_DATA) return st->data;
      return 0;
    }
    case 3588:
    case 3589: {
      GRIDDATA bound = static_cast<GRIDDATA>(IntAttr(t, 3584));
      // A bound worksheet is measured afresh on each read, as it can change on its own; the stored
      // counts serve only data kept by the object itself.
      if (!bound) return IntAttr(t, a.id);
      LONG col = 0, row = 0;
      if (GridGetDataExtent(bound, &col, &row) != GRID_OK) return 0;
      return a.id == 3588 ? row : col;
    }
    case 257:
    case 258: {
      // The paper's size is that of the page's rectangle, once it has one.
      if (t.kind() != PAGE_KIND_PAGE) break;
      const RECT box = RectOf(t);
      if (box.left == box.right && box.top == box.bottom) break;
      return a.id == 257 ? std::abs(box.right - box.left) : std::abs(box.top - box.bottom);
    }
    case 3600: return MoveCells(t, in, false);
    case 3602: {
      GRIDDATA grid = DataGrid(t);
      return grid ? GridGetColumnLength(grid, Lo(in)) : 0;
    }
    default:
      break;
  }
  *handled = false;
  return 0;
}

// The types whose argument is an address in the caller's memory. For these an error code can be
// returned directly, because the value itself travels through the pointer.
bool IsPointerType(PageAttrType t) {
  return t == PAGE_TYPE_DOUBLE || t == PAGE_TYPE_RECT || t == PAGE_TYPE_PAIR || t == PAGE_TYPE_TEXT ||
         t == PAGE_TYPE_GUID;
}

}  // namespace

// A bound worksheet takes precedence and hides the object's own grid while the binding lasts. 0
// means there is neither.
DWORD DataGrid(const Object& data) {
  GRIDDATA bound = static_cast<GRIDDATA>(IntAttr(data, 3584));
  return bound ? bound : data.ownGrid();
}

// Despite its name it answers the bound worksheet when there is one, so cells written through 3600
// then go into that worksheet. It returns 0 if a grid had to be made and could not be.
DWORD EnsureOwnGrid(Object& data) {
  if (GRIDDATA bound = static_cast<GRIDDATA>(IntAttr(data, 3584))) return bound;
  if (!data.ownGrid()) {
    GRIDDATA current = GridGetCurrentData();
    data.set_ownGrid(GridCreateData());
    GridSetCurrentData(current);
  }
  return data.ownGrid();
}

void AddParts(Object* o) {
  switch (o->kind()) {
    case PAGE_KIND_PLOT:
      AddTuple(o);
      break;
    case PAGE_KIND_AXIS: {
      // 1035 and 1057 are the links by which ResolveWalk takes line and text ids from an axis to
      // these two children.
      Object* line = CreateChild(o, PAGE_KIND_LINE);
      Object* title = CreateChild(o, PAGE_KIND_TEXT);
      if (line) ValueRef(*o, 1035).i = static_cast<LONG>(line->handle());
      if (title) ValueRef(*o, 1057).i = static_cast<LONG>(title->handle());
      break;
    }
    case PAGE_KIND_GRAPH: {
      // Its title, empty until given words: the wizards' title font and a
      // macro (through the graph's name object) reach it from the start.
      Object* title = CreateChild(o, PAGE_KIND_TEXT);
      if (title) ValueRef(*o, 594).i = static_cast<LONG>(title->handle());
      break;
    }
    case PAGE_KIND_PAGE: {
      // Document and data are not linked into the page's child list. The page state holds their
      // handles, and set_page gives them the way back to it.
      Object* doc = NewObject(o->handle(), PAGE_KIND_DOCUMENT);
      Object* data = NewObject(o->handle(), PAGE_KIND_DATA);
      if (doc) doc->set_page(o->handle());
      if (data) data->set_page(o->handle());
      o->state()->document = doc ? doc->handle() : 0;
      o->state()->data = data ? data->handle() : 0;
      break;
    }
    default:
      break;
  }
}

// Whether setting the attribute changes what a save keeps of the page. The
// caller's client value and the walks, the selection, the current objects,
// the selectors of per-dimension, per-side and per-set values, the state
// word, the load and save mode, the save format chosen, the printing flag
// and the modified flag itself do not: a click, a menu's update, a dialog
// that only reads, a print or a save's mode leaves a saved page saved.
bool MarksModified(const AttrInfo& a) {
  if (a.type == PAGE_TYPE_POINTER) return false;
  switch (a.id) {
    case 273: case 274: case 282: case 283: case 296: case 304: case 308: case 309: case 407: case 408:
    case 522: case 587: case 588: case 776: case 843: case 1034: case 1108: case 2307:
    case 3346: case 3350: case 3351:
      return false;
    // An attribute not listed counts as a change to the page, so a new selector or view-only
    // attribute must be added above, or merely using it would mark the page modified.
    default:
      return true;
  }
}

// The kind is demanded of the handle, not of the object that ends up holding the value: an axis id
// set on a graph passes the graph check and lands on its current axis. A kind of 0 accepts any
// object.
LONG SetAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v, int kind) {
  Object* o = Get(h);
  if (!o || (kind && o->kind() != kind)) return PAGE_E_BADARG;
  const AttrInfo* a = FindAttr(id);
  if (!a) return PAGE_E_BADARG;
  Object* t = Resolve(o, *a);
  if (!t) return PAGE_E_BADARG;
  if (a->access == RO) return PAGE_E_TYPE;
  bool handled = false;
  // A walk's callback may delete the object walked.
  const PAGEHANDLE target = t->handle(), page = t->page();
  LONG status = SetOperation(*t, *a, v, &handled);
  if (!handled) status = StoreValue(*t, *a, v);
  // A text placed anew (11) keeps the frame given until its next change.
  if (status >= 0 && a->id != 11)
    if (Object* still = Get(target); still && still->kind() == PAGE_KIND_TEXT) RefitFreeText(*still);
  // Tested as not negative because the selectors answer their previous value. If the operation
  // deleted its target, the page noted beforehand takes the mark instead.
  if (status >= 0 && MarksModified(*a)) {
    if (Object* still = Get(target))
      MarkModified(*still);
    else if (PageState* st = StateOf(page))
      st->modified = 1;
  }
  return status;
}

PAGEVALUE GetAttribute(PAGEHANDLE h, LONG id, PAGEVALUE in, int kind) {
  // The status is cleared at the start, so after the call it tells about this read alone.
  SetStatus(PAGE_OK);
  Object* o = Get(h);
  const AttrInfo* a = FindAttr(id);
  Object* t = o && a && (!kind || o->kind() == kind) ? Resolve(o, *a) : nullptr;
  if (!t) {
    SetStatus(PAGE_E_BADARG);
    // For the other types a returned code would look like a value, so they answer 0 and the error
    // is found only in the status.
    return a && IsPointerType(a->type) ? PAGE_E_BADARG : 0;
  }
  if (a->access == WO) {
    SetStatus(PAGE_E_TYPE);
    return IsPointerType(a->type) ? PAGE_E_TYPE : 0;
  }
  bool handled = false;
  PAGEVALUE r = GetOperation(*t, *a, in, &handled);
  if (handled) return r;
  const Value* v = FindValue(*t, KeyOf(*t, *a));
  // The default is built only when nothing is stored, and kept in a local so that the pointer used
  // below has something to point at until the copy is done.
  const Value def = v ? Value() : DefaultValue(*a);
  if (!v) v = &def;
  if (IsPointerType(a->type)) {
    if (!in) {
      SetStatus(PAGE_E_BADARG);
      return PAGE_E_BADARG;
    }
    switch (a->type) {
      case PAGE_TYPE_DOUBLE: *reinterpret_cast<double*>(in) = v->d; break;
      case PAGE_TYPE_RECT: *reinterpret_cast<RECT*>(in) = v->rect.get(); break;
      case PAGE_TYPE_GUID: std::memcpy(reinterpret_cast<void*>(in), &v->rect.get(), 16); break;
      case PAGE_TYPE_PAIR:
        reinterpret_cast<LONG*>(in)[0] = v->pair.left;
        reinterpret_cast<LONG*>(in)[1] = v->pair.top;
        break;
      // The caller's buffer is taken to hold PAGE_TEXT_CHARS; PageGetTextAttribute is the way to
      // give another size.
      default: CopyWholeChars(std::string_view(v->s.data(), v->s.size()), reinterpret_cast<char*>(in), PAGE_TEXT_CHARS);
    }
    return PAGE_OK;
  }
  if (a->type == PAGE_TYPE_POINTER) return v->p;
  return v->i;
}

LONG GetText(PAGEHANDLE h, LONG id, LPSTR buffer, int size) {
  Object* o = Get(h);
  const AttrInfo* a = FindAttr(id);
  // A known id that is not a text gives PAGE_E_TYPE even when the buffer is bad as well; an
  // unknown id or a bad buffer for a text gives PAGE_E_BADARG.
  if (!buffer || size <= 0 || !a || a->type != PAGE_TYPE_TEXT) return a && a->type != PAGE_TYPE_TEXT ? PAGE_E_TYPE : PAGE_E_BADARG;
  Object* t = o ? Resolve(o, *a) : nullptr;
  if (!t) return PAGE_E_BADARG;
  const Value* v = FindValue(*t, KeyOf(*t, *a));
  // An unset text is answered as empty, without consulting the table's default.
  CopyWholeChars(v ? std::string_view(v->s.data(), v->s.size()) : std::string_view(), buffer, static_cast<size_t>(size));
  return PAGE_OK;
}

void FixAfterDelete(PAGEHANDLE page) { FixCurrents(page); }

// Rules with a bit must match the whole key, while the others ignore the high bits. So 777 with
// dimension 2 above it fits a rule for 777 only if that rule has no bit.
const LinkRule* LinkRuleOf(int holder, DWORD key) {
  for (const LinkRule& r : kLinkRules)
    if (r.holder == holder && (r.bit ? key == r.id : (key & 0xFFFF) == r.id)) return &r;
  return nullptr;
}

unsigned RequiredLinks(int holder) {
  return holder >= 0 && holder < 16 ? kRequiredLinks[static_cast<size_t>(holder)] : 0;
}

// Repairs just the objects handed in and the page's current graph, whereas FixCurrents goes
// through the whole tree.
void FixAfterLoad(PAGEHANDLE page, const std::vector<Object*>& suspects) {
  Object* p = Get(page);
  if (!p) return;
  for (Object* o : suspects) FixCurrentsOf(*o, page);
  FixCurrentGraph(*p);
}

PAGEHANDLE CreateChildObject(PAGEHANDLE parent, int kind) {
  Object* p = Get(parent);
  if (!p || kind < PAGE_KIND_GRAPH || kind > PAGE_KIND_DATA || kind == PAGE_KIND_DOCUMENT) return 0;
  // A data object is returned without being linked or made the page's data. That takes a separate
  // call, through 313 or 3331.
  if (kind == PAGE_KIND_DATA) {
    Object* d = NewObject(p->page(), PAGE_KIND_DATA);
    return d ? d->handle() : 0;
  }
  if (p->kind() != PAGE_KIND_PAGE && p->kind() != PAGE_KIND_GRAPH && p->kind() != PAGE_KIND_GROUP &&
      p->kind() != PAGE_KIND_PLOT && p->kind() != PAGE_KIND_AXIS)
    return 0;
  Object* o = CreateChild(p, kind);
  if (!o) return 0;
  // A graph made this way has type 1 and two axes but no plot, unlike one made by 277; a plot has
  // to be added before ids that need one can be resolved.
  if (kind == PAGE_KIND_GRAPH) {
    ValueRef(*o, 513).i = 1;
    ValueRef(*o, 580).i = 2;
    MakeAxes(o, 2);
  }
  MarkModified(*o);
  return o->handle();
}

}  // namespace pageengine

using namespace pageengine;

PAGEHANDLE PageCreateChildObject(PAGEHANDLE parent, int kind) { return CreateChildObject(parent, kind); }
// The typed entry points differ only in the kind they require of the handle. The object forms pass
// 0 and take any kind.
LONG PageSetPageAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, PAGE_KIND_PAGE); }
LONG PageSetGraphAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, PAGE_KIND_GRAPH); }
LONG PageSetPlotAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, PAGE_KIND_PLOT); }
LONG PageSetAxisAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, PAGE_KIND_AXIS); }
LONG PageSetObjectAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, 0); }
LONG PageSetDataAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return SetAttribute(h, id, v, PAGE_KIND_DATA); }
PAGEVALUE PageGetPageAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_PAGE); }
PAGEVALUE PageGetGraphAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_GRAPH); }
PAGEVALUE PageGetPlotAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_PLOT); }
PAGEVALUE PageGetAxisAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_AXIS); }
PAGEVALUE PageGetObjectAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, 0); }
PAGEVALUE PageGetDocumentAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_DOCUMENT); }
PAGEVALUE PageGetDataAttribute(PAGEHANDLE h, LONG id, PAGEVALUE v) { return GetAttribute(h, id, v, PAGE_KIND_DATA); }
LONG PageGetTextAttribute(PAGEHANDLE h, LONG id, LPSTR buffer, int size) { return GetText(h, id, buffer, size); }

PAGEHANDLE PageGetDataObject(PAGEHANDLE page, LONG, PAGEVALUE) {
  PageState* st = StateOf(page);
  return st ? st->data : 0;
}

LONG PageDeleteObject(PAGEHANDLE object) {
  Object* o = Get(object);
  if (!o || o->kind() == PAGE_KIND_PAGE || o->kind() == PAGE_KIND_DOCUMENT) return PAGE_E_BADARG;
  // The page is read before the deletion, since the object cannot be asked afterwards. The links
  // of what remains are repaired only once the tree is gone, so that dead handles can be
  // recognised.
  PAGEHANDLE page = o->page();
  if (o->kind() == PAGE_KIND_DATA) {
    if (PageState* st = StateOf(page); st && st->data == object) st->data = 0;
  }
  DeleteTree(object);
  if (page) {
    FixCurrents(page);
    if (PageState* ps = StateOf(page)) ps->modified = 1;
  }
  return PAGE_OK;
}

LONG PageDestroyDetachedData(PAGEHANDLE data) {
  Object* o = Get(data);
  // Data still attached to a page is refused; it must first be detached, for example by 3332.
  if (!o || o->kind() != PAGE_KIND_DATA || o->page()) return PAGE_E_BADARG;
  DeleteTree(data);
  return PAGE_OK;
}
