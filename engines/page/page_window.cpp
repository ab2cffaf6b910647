// Page windows: a window of the class "VennoraPageWindow" shows one page
// and answers the page-window messages, paints the page at its zoom with
// the selection's handles over it, moves and resizes objects dragged with
// the select tool and tells its target about mouse steps.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/page/page_draw.h"
#include "engines/page/page_draw_internal.h"
#include "engines/page/page_internal.h"
#include "platform/core/unicode.h"
#include "platform/core/winuser.h"

namespace pageengine {
namespace {

constexpr char kClassName[] = "VennoraPageWindow";
constexpr char kPageProp[] = "PageHandle";

PAGEHANDLE PageOf(HWND hwnd) {
  return static_cast<PAGEHANDLE>(reinterpret_cast<uintptr_t>(GetPropA(hwnd, kPageProp)));
}

LRESULT SetLineTool(PageState& st, WPARAM id, LPARAM value) {
  if (id == 1543) {
    st.lineToolEnds = static_cast<LONG>(value);
    return PAGE_OK;
  }
  if (id == 1544) {
    st.lineToolArrow = static_cast<LONG>(value);
    return PAGE_OK;
  }
  return PAGE_E_BADARG;
}

std::vector<PAGEHANDLE> SelectedTops(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  Object* p = Get(page);
  if (!p) return out;
  for (PAGEHANDLE c : p->children())
    if (Object* o = Get(c); o && o->selected()) out.push_back(c);
  return out;
}

// The plots' function objects (their regression lines) selected on the page.
std::vector<PAGEHANDLE> SelectedFunctions(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  Object* p = Get(page);
  if (!p) return out;
  for (PAGEHANDLE g : p->children())
    if (Object* graph = Get(g); graph && graph->kind() == PAGE_KIND_GRAPH)
      for (PAGEHANDLE h : graph->children())
        if (Object* plot = Get(h); plot && plot->kind() == PAGE_KIND_PLOT)
          for (PAGEHANDLE k : plot->children())
            if (Object* f = Get(k); f && f->kind() == PAGE_KIND_FUNCTION && f->selected()) out.push_back(k);
  return out;
}

// The page what the clipboard holds was copied from, and how many steps
// the next paste onto that page moves it (0 after a cut).
struct CopiedFrom {
  PAGEHANDLE page = 0;
  LONG steps = 0;
};
CopiedFrom& Copied() {
  static CopiedFrom copied;
  return copied;
}

// Objects that can be moved to the clipboard: whole page children only.
LRESULT CopySelection(PAGEHANDLE page, bool cut = false) {
  std::vector<PAGEHANDLE> tops = SelectedTops(page);
  if (tops.empty()) return PAGE_E_BADARG;
  ClipboardBytes() = WriteObjects(tops, PAGE_FORMAT_CURRENT);
  Copied() = CopiedFrom{page, cut ? 0 : 1};
  return PAGE_OK;
}

// A selected regression line goes as hiding it does: its plot stops
// drawing the part selected (the line, a band, a reference line), the part
// the click that selected it found, wherever the pointer went since. A part
// not known leaves the plot as it is.
void ClearFunctionPart(PageState* st, PAGEHANDLE function, PAGEHANDLE plot) {
  LONG part = 0;
  if (st && st->functionClicked == function) {
    part = st->functionPart;
    st->functionClicked = 0;
  } else {
    LONG block[4] = {};
    PageGetPartUnderPointer(function, block);
    part = block[2];
  }
  LONG word = 794, bits = 0;
  if (part == kPartFunctionLine) bits = 0x10;
  else if (part == kPartConfidenceUpper || part == kPartConfidenceLower) bits = 0x20;
  else if (part == kPartPredictionUpper || part == kPartPredictionLower) bits = 0x40;
  else if (part > kPartPredictionLower && part <= kPartFunctionLast) word = 809, bits = 0x100 << (part - kPartPredictionLower - 1);
  if (!bits || PageGetObjectKind(plot) != PAGE_KIND_PLOT) return;
  if (word == 794) {
    // A line an older page draws through the function kind becomes the word's.
    const LONG drawn = PageGetRegressionWord(plot);
    if (PageGetPlotAttribute(plot, 2561, 0) != 0) PageSetPlotAttribute(plot, 2561, 0);
    PageSetPlotAttribute(plot, 794, drawn & ~bits);
    return;
  }
  if (PageGetAttributeType(word) == PAGE_TYPE_OPTIONS)
    PageSetPlotAttribute(plot, word, bits | 2);
  else
    PageSetPlotAttribute(plot, word, PageGetPlotAttribute(plot, word, 0) & ~bits);
}

LRESULT DeleteSelection(PAGEHANDLE page) {
  bool any = false;
  for (PAGEHANDLE h : PageObjects(page)) {
    Object* o = Get(h);
    if (!o || !o->selected()) continue;
    any = true;
    if (o->kind() == PAGE_KIND_TUPLE) {
      // A curve: the target decides whether its graph goes too (and may
      // delete things itself: only handles are kept across the call).
      PAGEHANDLE plotHandle = o->parent();
      Object* plot = Get(plotHandle);
      PAGEHANDLE graphHandle = plot ? plot->parent() : 0;
      LRESULT keepGraph = 0;
      Notify(page, PAGE_NOTIFY_DELETE_TUPLE, h, 0, &keepGraph);
      Object* graph = Get(graphHandle);
      if (!keepGraph && graph && graph->kind() == PAGE_KIND_GRAPH)
        PageDeleteObject(graphHandle);
      else if (Get(plotHandle))
        PageDeleteObject(plotHandle);
    } else {
      if (o->kind() == PAGE_KIND_FUNCTION) ClearFunctionPart(StateOf(page), h, o->parent());
      PageDeleteObject(h);
    }
  }
  return any ? PAGE_OK : PAGE_E_BADARG;
}

// A new group takes the place of its frontmost member; an ungrouped group's
// members take the group's place, so nothing moves in front of or behind the
// objects around them.
LRESULT Group(PAGEHANDLE page, bool group) {
  Object* p = Get(page);
  if (!p) return PAGE_E_BADARG;
  std::vector<PAGEHANDLE> tops = SelectedTops(page);
  std::vector<PAGEHANDLE> order;
  if (group) {
    if (tops.size() < 2) return PAGE_E_BADARG;
    Object* g = NewObject(page, PAGE_KIND_GROUP);
    if (!g) return PAGE_E_NOMEMORY;
    for (PAGEHANDLE c : p->children())
      if (c == tops.back())
        order.push_back(g->handle());
      else if (std::find(tops.begin(), tops.end(), c) == tops.end())
        order.push_back(c);
    Link(p, g);
    for (PAGEHANDLE h : tops) {
      Object* o = Get(h);
      o->set_selected(false);
      Link(g, o);
    }
    p->SetChildren(order);
    g->set_selected(true);
    return PAGE_OK;
  }
  bool any = false;
  for (PAGEHANDLE c : p->children()) {
    Object* g = Get(c);
    if (!g->selected() || g->kind() != PAGE_KIND_GROUP) {
      order.push_back(c);
      continue;
    }
    order.insert(order.end(), g->children().begin(), g->children().end());
  }
  for (PAGEHANDLE h : tops) {
    Object* g = Get(h);
    if (g->kind() != PAGE_KIND_GROUP) continue;
    any = true;
    std::vector<PAGEHANDLE> kids(g->children().begin(), g->children().end());
    for (PAGEHANDLE k : kids) {
      Link(p, Get(k));
      Get(k)->set_selected(true);
    }
    DeleteTree(h);
  }
  if (any) p->SetChildren(order);
  return any ? PAGE_OK : PAGE_E_BADARG;
}

LRESULT Reorder(PAGEHANDLE page, bool front) {
  Object* p = Get(page);
  if (!p) return PAGE_E_BADARG;
  std::vector<PAGEHANDLE> sel, rest;
  for (PAGEHANDLE c : p->children()) (Get(c)->selected() ? sel : rest).push_back(c);
  if (sel.empty()) return PAGE_E_BADARG;
  auto& a = front ? rest : sel;
  auto& b = front ? sel : rest;
  a.insert(a.end(), b.begin(), b.end());
  p->SetChildren(a);
  return PAGE_OK;
}

// What a command took off or put on the page shows at once.
LRESULT Repainted(HWND hwnd, LRESULT status) {
  if (status == PAGE_OK) InvalidateRect(hwnd, nullptr, FALSE);
  return status;
}

LONG Swap(LONG& field, LONG value) {
  LONG previous = field;
  field = value;
  return previous;
}

bool Inside(const RECT& r, LONG x, LONG y) {
  return x >= std::min(r.left, r.right) && x <= std::max(r.left, r.right) && y >= std::min(r.top, r.bottom) &&
         y <= std::max(r.top, r.bottom);
}

// A regression line a press selects keeps the part pressed (its line, a
// band, a reference line): Clear takes that part away and the handles mark it.
void NoteFunctionPressed(PAGEHANDLE page, PageState& st, PAGEHANDLE function, LONG x, LONG y) {
  LONG part = 0;
  PageHitPart(page, x, y, &part);
  st.functionClicked = function;
  st.functionPart = part;
}

// At a point (x1 = x2, y1 = y2) selects what a click of the select tool
// there selects (PageHitTest: a plot, a regression line or a text within a
// graph, else the page's object), so that a recorded click plays back on
// what was clicked; in a rectangle every object of the page whose
// rectangle lies in it, a free text by its frame where it is drawn
// (turned and offset), as the select tool's box takes it. Mode 0 replaces
// the selection, any other extends it (a macro recorded with Shift passes
// True, -1). Answers how many were selected.
LRESULT SelectAt(PAGEHANDLE page, PageState& st, WPARAM mode, const LONG* box) {
  Object* p = Get(page);
  if (!p || !box) return PAGE_E_BADARG;
  if (mode == 0)
    for (PAGEHANDLE h : PageObjects(page))
      if (Object* o = Get(h)) o->set_selected(false);
  if (box[0] == box[2] && box[1] == box[3]) {
    const PAGEHANDLE hit = PageHitTest(page, box[0], box[1]);
    Object* o = Get(hit);
    if (!o) return 0;
    o->set_selected(true);
    if (o->kind() == PAGE_KIND_FUNCTION) NoteFunctionPressed(page, st, hit, box[0], box[1]);
    return 1;
  }
  RECT area{std::min(box[0], box[2]), std::max(box[1], box[3]), std::max(box[0], box[2]), std::min(box[1], box[3])};
  LRESULT n = 0;
  for (auto it = p->children().rbegin(); it != p->children().rend(); ++it) {
    Object* o = Get(*it);
    const Value* v = o ? FindValue(*o, 11) : nullptr;
    if (!v) continue;
    const RECT r = o->kind() == PAGE_KIND_TEXT ? TextFrame(*o, v->rect.get()) : v->rect.get();
    if (!Inside(area, r.left, r.top) || !Inside(area, r.right, r.bottom)) continue;
    o->set_selected(true);
    ++n;
  }
  return n;
}

// Window pixels per inch of the paper at the page's zoom (fit: the paper
// fills the window).
double PixelsPerInch(HWND hwnd, PAGEHANDLE page, const PageState& st) {
  if (st.zoom != -10) return 96.0 * st.zoom / 10.0;
  LONG w = 1, h = 1;
  PageGetPaperSize(page, &w, &h);
  RECT client{};
  GetClientRect(hwnd, &client);
  double fit = std::min(client.right * 1000.0 / std::max<LONG>(1, w), client.bottom * 1000.0 / std::max<LONG>(1, h));
  return fit > 0 ? fit : 96.0;
}

// Page coordinates (thousandths of an inch, y up) to the window pixel where
// the window draws them at its zoom and scroll.
POINT ClientPixel(HWND hwnd, PAGEHANDLE page, const PageState& st, LONG x, LONG y) {
  Object* p = Get(page);
  RECT paper = p ? PaperRect(*p) : RECT{};
  double ppi = PixelsPerInch(hwnd, page, st);
  return POINT{static_cast<LONG>(std::lround((x - paper.left) * ppi / 1000.0)) - st.scroll.x,
               static_cast<LONG>(std::lround((paper.top - y) * ppi / 1000.0)) - st.scroll.y};
}

// A point turned by `a` radians about a pivot (y up).
Pt TurnedAbout(const Pt& pivot, double x, double y, double a) {
  const double dx = x - pivot.x, dy = y - pivot.y;
  return Pt{pivot.x + dx * std::cos(a) - dy * std::sin(a), pivot.y + dx * std::sin(a) + dy * std::cos(a)};
}

// The caret at the end of the text being typed (st.caret), turned with the
// text about its pivot: made when the typing starts or the zoom or the turn
// changes its size, else moved. The window's caret is an upright box: a
// turned one lies along whichever of the window's axes is nearer its slope.
void PlaceCaret(HWND hwnd, PAGEHANDLE page, const PageState& st) {
  Pt top{static_cast<double>(st.caret.left), static_cast<double>(st.caret.top)};
  Pt foot{static_cast<double>(st.caret.right), static_cast<double>(st.caret.bottom)};
  if (Object* t = Get(st.typing)) {
    if (const double turn = TextDegrees(*t) * M_PI / 180; turn != 0) {
      const Pt pivot = TextPivot(*t, RectOf(*t));
      top = TurnedAbout(pivot, top.x, top.y, turn);
      foot = TurnedAbout(pivot, foot.x, foot.y, turn);
    }
  }
  auto pixel = [&](const Pt& p) {
    return ClientPixel(hwnd, page, st, static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y)));
  };
  const POINT a = pixel(top), b = pixel(foot);
  const bool upright = std::abs(b.y - a.y) >= std::abs(b.x - a.x);
  const int width = upright ? 1 : static_cast<int>(std::abs(b.x - a.x)) + 1;
  const int height = upright ? static_cast<int>(std::abs(b.y - a.y)) + 1 : 1;
  const POINT at = upright ? POINT{(a.x + b.x) / 2, std::min(a.y, b.y)} : POINT{std::min(a.x, b.x), (a.y + b.y) / 2};
  RECT now{};
  if (platform::CaretOwner(&now) != hwnd || now.bottom - now.top != height || now.right - now.left != width) {
    if (!CreateCaret(hwnd, nullptr, width, height)) return;
    SetCaretPos(at.x, at.y);
    ShowCaret(hwnd);
    return;
  }
  SetCaretPos(at.x, at.y);
}

// --- the selection: handles, moving and resizing ---------------------------------

// Handles are squares of this many window pixels, whatever the zoom; a
// press within half a side (and a pixel) of a handle's centre takes it.
constexpr int kHandlePixels = 7;
// A press becomes a drag once the pointer has gone this many pixels.
constexpr int kDragPixels = 3;

// Kinds that stand on the page for themselves. Plots, axes and tuples are
// placed by their graph and go where it goes.
bool FreeStanding(int kind) {
  switch (kind) {
    case PAGE_KIND_GRAPH:
    case PAGE_KIND_TEXT:
    case PAGE_KIND_LINE:
    case PAGE_KIND_SYMBOL:
    case PAGE_KIND_SOLID:
    case PAGE_KIND_OLE:
    case PAGE_KIND_GROUP:
      return true;
    default:
      return false;
  }
}

bool LineEnds(const Object& o, POINT* a, POINT* b) {
  if (o.kind() != PAGE_KIND_LINE) return false;
  const Value* s = FindValue(o, 1547);
  const Value* e = FindValue(o, 1548);
  if (!s || !e) return false;
  *a = POINT{s->pair.left, s->pair.top};
  *b = POINT{e->pair.left, e->pair.top};
  return true;
}

RECT Normalised(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
              std::min(r.top, r.bottom)};
}

// How a drag places an object: a line by its ends, start as (left, top)
// and end as (right, bottom); anything else by its bounds (top above
// bottom), a group's the bounds of its members. False: nothing to place.
bool PlaceFrame(const Object& o, RECT* out) {
  POINT a{}, b{};
  if (LineEnds(o, &a, &b)) {
    *out = RECT{a.x, a.y, b.x, b.y};
    return true;
  }
  if (o.kind() == PAGE_KIND_GROUP) {
    bool any = false;
    for (PAGEHANDLE c : o.children()) {
      Object* k = Get(c);
      RECT r{};
      if (!k || !FreeStanding(k->kind()) || !PlaceFrame(*k, &r)) continue;
      r = Normalised(r);
      *out = any ? RECT{std::min(out->left, r.left), std::max(out->top, r.top), std::max(out->right, r.right),
                        std::min(out->bottom, r.bottom)}
                 : r;
      any = true;
    }
    return any;
  }
  const Value* v = FindValue(o, 11);
  if (!v || (v->rect->left == v->rect->right && v->rect->top == v->rect->bottom)) return false;
  *out = Normalised(TextFrame(o, v->rect.get()));
  return true;
}

// A page object the select tool can move: one of the page's own, of a
// kind that stands for itself, with somewhere to be.
Object* Movable(PAGEHANDLE page, PAGEHANDLE h) {
  Object* o = Get(h);
  RECT r{};
  return o && o->parent() == page && FreeStanding(o->kind()) && PlaceFrame(*o, &r) ? o : nullptr;
}

std::vector<Object*> MovableSelection(PAGEHANDLE page) {
  std::vector<Object*> out;
  for (PAGEHANDLE h : SelectedTops(page))
    if (Object* o = Movable(page, h)) out.push_back(o);
  return out;
}

// The handles of a frame (page coordinates or window pixels): a line's two
// ends, else the corners and edge middles clockwise from the top left.
int HandlesOf(const Object& o, const RECT& f, POINT at[8]) {
  if (o.kind() == PAGE_KIND_LINE) {
    at[0] = POINT{f.left, f.top};
    at[1] = POINT{f.right, f.bottom};
    return 2;
  }
  LONG mx = f.left + (f.right - f.left) / 2, my = f.bottom + (f.top - f.bottom) / 2;
  const POINT all[8] = {{f.left, f.top},     {mx, f.top},         {f.right, f.top}, {f.right, my},
                        {f.right, f.bottom}, {mx, f.bottom}, {f.left, f.bottom},  {f.left, my}};
  std::copy(all, all + 8, at);
  return 8;
}

// Where an object's handles show, window pixels; how many. A text's stand
// a handle's size outside its frame, so that they never cover its letters,
// however small it shows.
int HandlePixels(HWND hwnd, PAGEHANDLE page, const PageState& st, const Object& o, POINT out[8]) {
  RECT f{};
  if (!PlaceFrame(o, &f)) return 0;
  if (o.kind() == PAGE_KIND_TEXT) {
    const POINT a = ClientPixel(hwnd, page, st, f.left, f.top), b = ClientPixel(hwnd, page, st, f.right, f.bottom);
    return HandlesOf(o, RECT{a.x - kHandlePixels, a.y - kHandlePixels, b.x + kHandlePixels, b.y + kHandlePixels}, out);
  }
  POINT at[8];
  const int n = HandlesOf(o, f, at);
  for (int i = 0; i < n; ++i) out[i] = ClientPixel(hwnd, page, st, at[i].x, at[i].y);
  return n;
}

// A press of the select tool on something it can place, until the button
// goes up. The window's own, kept beside the page's state.
struct Drag {
  PAGEHANDLE object = 0;  // the object pressed
  int handle = -1;        // its handle being dragged; -1 moves the selection
  bool dragging = false;  // the pointer has gone far enough to drag
  bool narrow = false;    // a click without a drag leaves only the object selected
  bool box = false;       // a press on empty paper: the drag spans a selection box
  POINT fromPixel{};      // the press, window pixels
  POINT from{}, to{};     // the press and the pointer now, page coordinates
};

std::map<HWND, Drag>& Drags() {
  static auto* drags = new std::map<HWND, Drag>;
  return *drags;
}

Drag* DragOf(HWND hwnd) {
  auto it = Drags().find(hwnd);
  return it == Drags().end() ? nullptr : &it->second;
}

// Where the drag puts an object whose frame is `f`: moved by the pointer's
// way, or, for the object whose handle it holds, the sides of the handle
// (a line: that end) moved. False when that leaves no area.
bool DraggedFrame(const Object& o, const RECT& f, const Drag& d, RECT* out) {
  LONG dx = d.to.x - d.from.x, dy = d.to.y - d.from.y;
  RECT r = f;
  if (d.handle < 0 || o.handle() != d.object || o.kind() == PAGE_KIND_TEXT) {
    // A text's size is its font's: pulling a handle moves it.
    r = RECT{f.left + dx, f.top + dy, f.right + dx, f.bottom + dy};
  } else if (o.kind() == PAGE_KIND_LINE) {
    if (d.handle == 0) r.left += dx, r.top += dy;
    else r.right += dx, r.bottom += dy;
    if (r.left == r.right && r.top == r.bottom) return false;
  } else {
    // Handles clockwise from the top left: 0 to 2 take the top, 2 to 4 the
    // right side, 4 to 6 the bottom, 6, 7 and 0 the left side.
    int h = d.handle;
    if (h <= 2) r.top += dy;
    if (h >= 2 && h <= 4) r.right += dx;
    if (h >= 4 && h <= 6) r.bottom += dy;
    if (h == 0 || h >= 6) r.left += dx;
    r = Normalised(r);
    if (r.left == r.right || r.top == r.bottom) return false;
  }
  *out = r;
  return true;
}

// A coordinate carried from the span a0..a1 to b0..b1; an empty span moves.
LONG Carry(LONG v, LONG a0, LONG a1, LONG b0, LONG b1) {
  if (a0 == a1) return v + (b0 - a0);
  return b0 + static_cast<LONG>(std::llround(static_cast<double>(v - a0) * (b1 - b0) / (a1 - a0)));
}

// Carries an object and what it holds that is placed on the page (a
// group's members, a graph's own texts and lines) from the frame `from`
// to `to`, through the public setters so that the page counts as changed.
void Place(Object& o, const RECT& from, const RECT& to) {
  auto carry = [&](LONG x, LONG y) {
    return POINT{Carry(x, from.left, from.right, to.left, to.right), Carry(y, from.top, from.bottom, to.top, to.bottom)};
  };
  POINT a{}, b{};
  if (LineEnds(o, &a, &b)) {
    a = carry(a.x, a.y);
    b = carry(b.x, b.y);
    LONG s[2] = {a.x, a.y}, e[2] = {b.x, b.y};
    PageSetObjectAttribute(o.handle(), 1547, reinterpret_cast<PAGEVALUE>(s));
    PageSetObjectAttribute(o.handle(), 1548, reinterpret_cast<PAGEVALUE>(e));
  } else if (const Value* v = o.kind() == PAGE_KIND_GROUP ? nullptr : FindValue(o, 11)) {
    RECT r = v->rect.get();
    POINT tl = carry(r.left, r.top), br = carry(r.right, r.bottom);
    RECT placed = Normalised(RECT{tl.x, tl.y, br.x, br.y});
    PageSetObjectAttribute(o.handle(), 11, reinterpret_cast<PAGEVALUE>(&placed));
  }
  if (o.kind() != PAGE_KIND_GROUP && o.kind() != PAGE_KIND_GRAPH) return;
  std::vector<PAGEHANDLE> kids(o.children().begin(), o.children().end());
  for (PAGEHANDLE c : kids)
    if (Object* k = Get(c); k && FreeStanding(k->kind())) Place(*k, from, to);
}

// The objects a drag places, each with its frame now and where it goes.
struct Placement {
  Object* object;
  RECT from, to;
};

std::vector<Placement> PlacementsOf(PAGEHANDLE page, const Drag& d) {
  std::vector<Placement> out;
  std::vector<Object*> objects;
  if (d.handle < 0) objects = MovableSelection(page);
  else if (Object* o = Movable(page, d.object)) objects.push_back(o);
  for (Object* o : objects) {
    Placement p{o, {}, {}};
    if (PlaceFrame(*o, &p.from) && DraggedFrame(*o, p.from, d, &p.to)) out.push_back(p);
  }
  return out;
}

// A paste onto the page it was copied from would hide the copy on its
// original: each such paste lands a step further right and down; onto
// another page, or after a cut, it keeps its place.
constexpr LONG kPasteStep = 125;  // thousandths of an inch

LRESULT Paste(PAGEHANDLE page) {
  if (ClipboardBytes().empty()) return PAGE_E_BADARG;
  std::vector<PAGEHANDLE> roots;
  LONG st = ReadObjectsInto(page, ClipboardBytes(), &roots);
  if (st != PAGE_OK) return st;
  if (Copied().page == page) {
    const LONG by = kPasteStep * Copied().steps++;
    for (PAGEHANDLE r : roots) {
      RECT f{};
      if (Object* o = Get(r); o && by && FreeStanding(o->kind()) && PlaceFrame(*o, &f))
        Place(*o, f, RECT{f.left + by, f.top - by, f.right + by, f.bottom - by});
    }
  }
  for (PAGEHANDLE h : PageObjects(page))
    if (Object* o = Get(h)) o->set_selected(false);
  for (PAGEHANDLE r : roots) {
    Get(r)->set_selected(true);
    if (Get(r)->kind() == PAGE_KIND_GRAPH) ValueRef(*Get(page), 296).i = static_cast<LONG>(r);
  }
  return PAGE_OK;
}

// A dotted black pen, selected into a device context for a scope.
class DottedPen {
 public:
  explicit DottedPen(HDC dc) : dc_(dc), pen_(CreatePen(PS_DOT, 1, RGB(0, 0, 0))), old_(SelectObject(dc, pen_)) {}
  ~DottedPen() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  DottedPen(const DottedPen&) = delete;
  DottedPen& operator=(const DottedPen&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

// The four sides of the rectangle with corners a and b, in the current pen.
void OutlineRect(HDC dc, POINT a, POINT b) {
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, a.y);
  LineTo(dc, b.x, b.y);
  LineTo(dc, a.x, b.y);
  LineTo(dc, a.x, a.y);
}

// Over the page in the window: the handles of the selected objects and the
// marks the drawing found on selected plots and curves (`marks`, page
// coordinates), or while a drag goes on, dotted outlines where it puts them.
void DrawSelection(HWND hwnd, PAGEHANDLE page, const PageState& st, HDC dc, const std::vector<POINT>& marks) {
  if (st.drawing) {
    // The shape the line, box or ellipse tool draws when the button goes up.
    POINT a = ClientPixel(hwnd, page, st, st.dragStart.x, st.dragStart.y);
    POINT b = ClientPixel(hwnd, page, st, st.cursor.x, st.cursor.y);
    DottedPen pen(dc);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (st.tool == 4) {
      Ellipse(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
    } else if (st.tool == 3) {
      OutlineRect(dc, a, b);
    } else {
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    }
    SelectObject(dc, oldBrush);
    return;
  }
  const Drag* d = DragOf(hwnd);
  if (d && d->dragging) {
    DottedPen pen(dc);
    if (d->box)
      OutlineRect(dc, ClientPixel(hwnd, page, st, d->from.x, d->from.y), ClientPixel(hwnd, page, st, d->to.x, d->to.y));
    for (const Placement& p : d->box ? std::vector<Placement>{} : PlacementsOf(page, *d)) {
      POINT a = ClientPixel(hwnd, page, st, p.to.left, p.to.top);
      POINT b = ClientPixel(hwnd, page, st, p.to.right, p.to.bottom);
      if (p.object->kind() == PAGE_KIND_LINE) {
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
      } else {
        OutlineRect(dc, a, b);
      }
    }
    return;
  }
  HBRUSH edge = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  auto handle = [&](POINT c) {
    int half = kHandlePixels / 2;
    RECT outer{c.x - half - 1, c.y - half - 1, c.x + half + 2, c.y + half + 2};
    RECT inner{c.x - half, c.y - half, c.x + half + 1, c.y + half + 1};
    FillRect(dc, &outer, edge);
    FillRect(dc, &inner, fill);
  };
  for (Object* o : MovableSelection(page)) {
    if (o->handle() == st.typing) continue;  // the caret shows where it is
    POINT at[8];
    const int n = HandlePixels(hwnd, page, st, *o, at);
    for (int i = 0; i < n; ++i) handle(at[i]);
  }
  // A selected regression line: handles at the ends of the part the click
  // took (the line, a band's edges), or of what its plot draws when that
  // part is gone.
  for (PAGEHANDLE function : SelectedFunctions(page)) {
    const LONG clicked = st.functionClicked == function ? st.functionPart : kPartFunctionLine;
    std::vector<POINT> ends = PageGetFunctionEnds(function, clicked);
    for (LONG part : {kPartFunctionLine, kPartConfidenceUpper, kPartPredictionUpper})
      if (ends.empty()) ends = PageGetFunctionEnds(function, part);
    for (POINT at : ends) handle(ClientPixel(hwnd, page, st, at.x, at.y));
  }
  for (POINT at : marks) handle(ClientPixel(hwnd, page, st, at.x, at.y));
  DeleteObject(fill);
  DeleteObject(edge);
}

// The selected object whose handle lies under a window pixel (the topmost
// first) and which handle, or 0.
PAGEHANDLE HandleAt(HWND hwnd, PAGEHANDLE page, const PageState& st, POINT pixel, int* which) {
  std::vector<Object*> selection = MovableSelection(page);
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    POINT at[8];
    const int n = HandlePixels(hwnd, page, st, **it, at);
    for (int i = 0; i < n; ++i) {
      const POINT c = at[i];
      if (std::abs(pixel.x - c.x) <= kHandlePixels / 2 + 1 && std::abs(pixel.y - c.y) <= kHandlePixels / 2 + 1) {
        *which = i;
        return (*it)->handle();
      }
    }
  }
  return 0;
}

// Page option 265's bit that shows the margins: the usable area of the
// paper is outlined in the window (never printed or exported).
constexpr PAGEVALUE kShowUsableArea = 0x10;

// The paper less its four margins, as a dotted outline in window pixels.
void DrawUsableArea(PAGEHANDLE page, const PageState& st, HDC dc, double ppi) {
  LONG w = 1, h = 1;
  PageGetPaperSize(page, &w, &h);
  auto px = [&](LONG thousandths) { return static_cast<LONG>(std::lround(ppi * thousandths / 1000.0)); };
  const LONG left = static_cast<LONG>(PageGetPageAttribute(page, 259, 0));
  const LONG top = static_cast<LONG>(PageGetPageAttribute(page, 260, 0));
  const LONG right = static_cast<LONG>(PageGetPageAttribute(page, 261, 0));
  const LONG bottom = static_cast<LONG>(PageGetPageAttribute(page, 262, 0));
  POINT a{px(left) - st.scroll.x, px(top) - st.scroll.y};
  POINT b{px(w - right) - st.scroll.x, px(h - bottom) - st.scroll.y};
  if (b.x <= a.x || b.y <= a.y) return;  // margins that leave no room
  DottedPen pen(dc);
  OutlineRect(dc, a, b);
}

// Draws the page into a context of the window, the paper's corner at the
// scroll position, and the crosshairs when they are on; on the screen, the
// selection over it too.
// The fit and the area around the paper are measured on the window given
// as sizeOf (the window's own when none).
void DrawWindow(HWND hwnd, PAGEHANDLE page, PageState& st, HDC dc, bool onScreen, HWND sizeOf = nullptr) {
  double ppi = PixelsPerInch(sizeOf ? sizeOf : hwnd, page, st);
  RECT client{};
  GetClientRect(sizeOf ? sizeOf : hwnd, &client);
  // Around the paper: the desktop's workspace colour.
  HBRUSH back = CreateSolidBrush(RGB(160, 160, 160));
  FillRect(dc, &client, back);
  DeleteObject(back);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  LONG w = 1, h = 1;
  PageGetPaperSize(page, &w, &h);
  int ext = std::max(1, static_cast<int>(std::lround(ppi * w / 1000.0)));
  SetViewportExtEx(dc, ext, ext, nullptr);
  SetViewportOrgEx(dc, -st.scroll.x, -st.scroll.y, nullptr);
  // Selected plots are marked where the drawing puts their points.
  std::vector<POINT> marks;
  DrawPageToDC(page ? page : PageGetDocumentPage(st.document), dc, onScreen ? &marks : nullptr);
  RestoreDC(dc, saved);
  if (PageGetPageAttribute(page, 265, 0) & kShowUsableArea) DrawUsableArea(page, st, dc, ppi);
  if (onScreen) DrawSelection(hwnd, page, st, dc, marks);
  // The zoom or scroll may have moved the text being typed.
  if (st.typing) PlaceCaret(hwnd, page, st);
  if (st.crosshairs) {
    DottedPen pen(dc);
    MoveToEx(dc, st.crossPixel.x, 0, nullptr);
    LineTo(dc, st.crossPixel.x, client.bottom);
    MoveToEx(dc, 0, st.crossPixel.y, nullptr);
    LineTo(dc, client.right, st.crossPixel.y);
  }
}

// A window pixel to page coordinates (thousandths of an inch, y up).
POINT PagePoint(HWND hwnd, PAGEHANDLE page, const PageState& st, LPARAM lParam) {
  double ppi = PixelsPerInch(hwnd, page, st);
  int px = static_cast<short>(LOWORD(lParam)) + st.scroll.x;
  int py = static_cast<short>(HIWORD(lParam)) + st.scroll.y;
  LONG w = 1, h = 1;
  PageGetPaperSize(page, &w, &h);
  Object* p = Get(page);
  RECT paper = p ? PaperRect(*p) : RECT{};
  return POINT{paper.left + static_cast<LONG>(std::lround(px * 1000.0 / ppi)),
               paper.top - static_cast<LONG>(std::lround(py * 1000.0 / ppi))};
}

// A line (tool 2) between the points, or a box (3) or ellipse (4) in the
// rectangle they span; 0 when the drag covers no distance.
PAGEHANDLE DrawWithTool(PAGEHANDLE page, const PageState& st, POINT a, POINT b) {
  if (st.tool == 2 ? a.x == b.x && a.y == b.y : a.x == b.x || a.y == b.y) return 0;
  PAGEHANDLE o = PageCreateChildObject(page, st.tool == 2 ? PAGE_KIND_LINE : PAGE_KIND_SOLID);
  if (!o) return 0;
  if (st.tool == 2) {
    LONG from[2] = {a.x, a.y}, to[2] = {b.x, b.y};
    PageSetObjectAttribute(o, 1547, reinterpret_cast<PAGEVALUE>(from));
    PageSetObjectAttribute(o, 1548, reinterpret_cast<PAGEVALUE>(to));
    PageSetObjectAttribute(o, 1543, st.lineToolEnds);
    PageSetObjectAttribute(o, 1544, st.lineToolArrow);
  } else {
    RECT r{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
    PageSetObjectAttribute(o, 11, reinterpret_cast<PAGEVALUE>(&r));
    PageSetObjectAttribute(o, 3, st.tool == 3 ? 1 : 2);
  }
  return o;
}

// --- the text tool --------------------------------------------------------------

// Attributes a placed text takes from the defaults document's text.
constexpr LONG kTextDefaults[] = {1282, 1283, 1284, 1286, 1293, 1298};

Object* DefaultText() {
  Object* page = Get(PageGetDocumentPage(PageGetDefaultsDocument(nullptr)));
  if (!page) return nullptr;
  for (PAGEHANDLE c : page->children())
    if (Object* o = Get(c); o && o->kind() == PAGE_KIND_TEXT) return o;
  return nullptr;
}

// The text's rectangle from its anchor (the top-left corner) and its lines
// as the drawing sets them; answers the caret, a line at the end of the
// last line.
RECT FitTextRect(Object& t) {
  std::string text = TextOf(t, 1280);
  FontStyle font = FontOf(&t, 167);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  double width = 0, last = 0;
  const std::vector<std::string> lines = TextLines(text);
  {
    std::unique_ptr<Canvas> canvas = NewCairoCanvas(cr, 1.0, 0, 0);
    for (const std::string& line : lines) {
      double w = 0, h = 0;
      if (!line.empty()) canvas->Measure(line, font, &w, &h);
      width = std::max(width, w);
      last = w;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  RECT& r = *ValueRef(t, 11).rect.mut();
  r.right = r.left + static_cast<LONG>(std::lround(width));
  // Each line a line step (the spacing) under the one before, the last a
  // line high.
  const double step = TextLineStep(t, font.size);
  r.bottom = r.top - static_cast<LONG>(std::lround((static_cast<double>(lines.size()) - 1) * step + font.size * 1.2));
  return RECT{r.left + static_cast<LONG>(std::lround(last)), r.bottom + static_cast<LONG>(std::lround(font.size * 1.2)),
              r.left + static_cast<LONG>(std::lround(last)), r.bottom};
}

// A click of the text tool: a text with the default text attributes whose
// top-left corner is the point; the keys type it.
void PlaceText(HWND hwnd, PAGEHANDLE page, PageState& st, POINT at) {
  Object* p = Get(page);
  Object* t = p ? NewObject(page, PAGE_KIND_TEXT) : nullptr;
  if (!t) return;
  Link(p, t);
  if (Object* d = DefaultText())
    for (LONG id : kTextDefaults)
      if (const Value* v = FindValue(*d, id)) SetValue(*t, id, *v);
  ValueRef(*t, 11).rect = RECT{at.x, at.y, at.x, at.y};
  st.caret = FitTextRect(*t);
  for (PAGEHANDLE h : PageObjects(page))
    if (Object* o = Get(h)) o->set_selected(false);
  t->set_selected(true);
  st.typing = t->handle();
  SetFocus(hwnd);
  PlaceCaret(hwnd, page, st);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Typing ends: an empty text goes; a typed one is the object drawn.
void EndTyping(HWND hwnd, PAGEHANDLE page, PageState& st) {
  PAGEHANDLE h = st.typing;
  st.typing = 0;
  st.typingBytes.clear();
  if (platform::CaretOwner() == hwnd) DestroyCaret();
  Object* t = Get(h);
  if (!t) return;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (TextOf(*t, 1280).empty()) {
    PageDeleteObject(h);
    return;
  }
  st.modified = 1;
  Notify(page, PAGE_NOTIFY_OBJECT_DRAWN, h, 0, nullptr);
}

// A character for the text being typed: Return starts a line, Backspace
// takes back the last character (all its UTF-8 bytes), Esc ends.
void TypeChar(HWND hwnd, PAGEHANDLE page, PageState& st, WPARAM ch) {
  Object* t = Get(st.typing);
  if (!t) {
    EndTyping(hwnd, page, st);
    return;
  }
  auto c = static_cast<unsigned char>(ch);
  if (c < 0x80) st.typingBytes.clear();
  if (c == 0x1B) {
    EndTyping(hwnd, page, st);
    return;
  }
  std::string text = TextOf(*t, 1280);
  if (c == '\b') {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
  } else if (c >= 0x80) {
    // A character of several bytes joins the text once it is whole; a
    // stray continuation byte is dropped.
    std::string& part = st.typingBytes;
    if (c >= 0xC0) part.assign(1, static_cast<char>(c));
    else if (part.empty()) return;
    else part.push_back(static_cast<char>(c));
    auto lead = static_cast<unsigned char>(part[0]);
    size_t whole = platform::Utf8SequenceLength(lead);
    if (whole == 1) {
      // Not a lead byte of any character.
      part.clear();
      return;
    }
    if (part.size() < whole) return;
    if (text.size() + whole < static_cast<size_t>(PAGE_TEXT_CHARS)) text += part;
    part.clear();
  } else if (c == '\r' || c >= 0x20) {
    if (c == 0x7F || text.size() + 1 >= static_cast<size_t>(PAGE_TEXT_CHARS)) return;
    text.push_back(c == '\r' ? '\n' : static_cast<char>(c));
  } else {
    return;
  }
  PageSetObjectAttribute(st.typing, 1280, reinterpret_cast<PAGEVALUE>(text.c_str()));
  st.caret = FitTextRect(*t);
  PlaceCaret(hwnd, page, st);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The graph a press lands on when it draws in 3-D, else 0.
PAGEHANDLE Graph3DAt(PAGEHANDLE page, POINT pt) {
  Object* o = Get(PageHitTest(page, pt.x, pt.y));
  while (o && o->kind() != PAGE_KIND_GRAPH) o = Get(o->parent());
  return o && DrawsIn3D(*o) ? o->handle() : 0;
}

// A Ctrl+drag turns a 3-D graph's view: across, about the vertical axis;
// up and down, the viewpoint's height. Half a degree a pixel.
constexpr LONG kTurnPerPixel = 5;  // tenths of a degree

// The target hears that the drag begins (and saves its undo step) just
// before the first change, so a Ctrl+click that turns nothing leaves no step.
void TurnTo(HWND hwnd, PAGEHANDLE page, PageState& st, POINT pixel) {
  Object* g = Get(st.turning);
  if (!g) {
    st.turning = 0;
    return;
  }
  LONG az = st.turnAzimuth + (pixel.x - st.turnFrom.x) * kTurnPerPixel;
  az = ((az + 1800) % 3600 + 3600) % 3600 - 1800;  // -180 up to 180 degrees
  LONG el = std::clamp<LONG>(st.turnElevation + (pixel.y - st.turnFrom.y) * kTurnPerPixel, -900, 900);
  if (IntOf(*g, 616) == az && IntOf(*g, 617) == el) return;
  if (!st.turnBegun) {
    st.turnBegun = true;
    PAGEHANDLE turning = st.turning;
    Notify(page, PAGE_NOTIFY_DRAG_BEGIN, turning, 0, nullptr);
    g = Get(turning);
    if (!g || st.turning != turning) return;
  }
  ValueRef(*g, 616).i = az;
  ValueRef(*g, 617).i = el;
  st.modified = 1;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void EndTurn(HWND hwnd, PAGEHANDLE page, PageState& st) {
  if (!st.turning) return;
  PAGEHANDLE g = st.turning;
  bool begun = st.turnBegun;
  st.turning = 0;
  st.turnBegun = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (begun) Notify(page, PAGE_NOTIFY_DRAG_END, g, 0, nullptr);
}

// A press of the select tool that may become a drag: the window takes the
// pointer, and the keys for Esc.
void BeginDrag(HWND hwnd, const PageState& st, PAGEHANDLE object, int handle, bool narrow, POINT pt) {
  Drags()[hwnd] = Drag{object, handle, false, narrow, false, st.crossPixel, pt, pt};
  SetFocus(hwnd);
  SetCapture(hwnd);
}

// The press ends. Applied, a drag places its objects between the drag
// notifications (the target saves its undo step on hearing of the
// first), and a click on one object of a selection leaves it alone
// selected; cancelled (Esc, the pointer taken away), nothing changes.
void EndDrag(HWND hwnd, PAGEHANDLE page, PageState& st, bool apply, PAGEVALUE where) {
  auto it = Drags().find(hwnd);
  if (it == Drags().end()) return;
  Drag d = it->second;
  Drags().erase(it);  // before the capture goes, which would cancel it
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  if (!apply) return;
  if (d.box) {
    // What lies wholly inside the box joins the selection.
    if (!d.dragging) return;
    RECT area = Normalised(RECT{d.from.x, d.from.y, d.to.x, d.to.y});
    Object* p = Get(page);
    std::vector<PAGEHANDLE> kids;
    if (p) kids.assign(p->children().begin(), p->children().end());
    for (PAGEHANDLE c : kids) {
      Object* o = Get(c);
      RECT f{};
      if (o && FreeStanding(o->kind()) && PlaceFrame(*o, &f) && Inside(area, f.left, f.top) &&
          Inside(area, f.right, f.bottom))
        o->set_selected(true);
    }
    Notify(page, PAGE_NOTIFY_RECT_SELECT, 0, where, nullptr);
    return;
  }
  if (!d.dragging) {
    if (d.narrow && Get(d.object))
      for (PAGEHANDLE h : PageObjects(page))
        if (Object* o = Get(h)) o->set_selected(h == d.object);
    return;
  }
  struct Step {
    PAGEHANDLE object;
    RECT from, to;
  };
  std::vector<Step> steps;
  for (const Placement& p : PlacementsOf(page, d))
    if (std::memcmp(&p.from, &p.to, sizeof(RECT)) != 0) steps.push_back(Step{p.object->handle(), p.from, p.to});
  if (steps.empty()) return;
  Notify(page, PAGE_NOTIFY_DRAG_BEGIN, d.object, where, nullptr);
  for (const Step& s : steps) {
    Object* o = Get(s.object);  // the target may have changed the page
    if (!o) continue;
    if (o->kind() == PAGE_KIND_LINE) {
      // Its own ends go where they were dragged, a line straight up or across too.
      LONG a[2] = {s.to.left, s.to.top}, b[2] = {s.to.right, s.to.bottom};
      PageSetObjectAttribute(s.object, 1547, reinterpret_cast<PAGEVALUE>(a));
      PageSetObjectAttribute(s.object, 1548, reinterpret_cast<PAGEVALUE>(b));
    } else {
      Place(*o, s.from, s.to);
    }
  }
  st.modified = 1;
  Notify(page, PAGE_NOTIFY_DRAG_END, d.object, where, nullptr);
}

// A press of the select tool that is no drag: a handle of the selection
// takes that object's size; Shift adds the object under the pointer to
// the selection or takes it out; a press on a selected object keeps the
// selection for a drag; else the object alone is selected. What ends
// selected and can be moved may be dragged.
void SelectPress(HWND hwnd, PAGEHANDLE page, PageState& st, WPARAM keys, POINT pt, PAGEVALUE where) {
  int which = -1;
  PAGEHANDLE owner = keys & MK_SHIFT ? 0 : HandleAt(hwnd, page, st, st.crossPixel, &which);
  if (owner) {
    BeginDrag(hwnd, st, owner, which, false, pt);
    Notify(page, PAGE_NOTIFY_CLICK_SELECT, owner, where, nullptr);
    return;
  }
  PAGEHANDLE hit = PageHitTest(page, pt.x, pt.y);
  Object* o = Get(hit);
  bool narrow = false;
  if (keys & MK_SHIFT) {
    if (o) o->set_selected(!o->selected());
  } else if (o && o->selected()) {
    narrow = true;
  } else {
    for (PAGEHANDLE h : PageObjects(page))
      if (Object* other = Get(h)) other->set_selected(false);
    if (o) o->set_selected(true);
  }
  if (o && o->selected() && o->kind() == PAGE_KIND_FUNCTION) NoteFunctionPressed(page, st, hit, pt.x, pt.y);
  if (o && o->selected() && Movable(page, hit)) BeginDrag(hwnd, st, hit, -1, narrow, pt);
  if (!o) {
    // Empty paper: a drag spans a box that selects.
    BeginDrag(hwnd, st, 0, -1, false, pt);
    Drags()[hwnd].box = true;
  }
  Notify(page, PAGE_NOTIFY_CLICK_SELECT, hit, where, nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A shape the line, box or ellipse tool was drawing is dropped.
void CancelDrawing(HWND hwnd, PageState& st) {
  st.drawing = false;  // before the capture goes, which would come back here
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The mouse: the target hears of each step first and may take it over
// (answer 1); otherwise a press selects what lies under the pointer.
LRESULT Mouse(HWND hwnd, PAGEHANDLE page, PageState& st, UINT msg, WPARAM keys, LPARAM lParam) {
  POINT pt = PagePoint(hwnd, page, st, lParam);
  st.cursor = pt;
  PageSetPointer(page, pt.x, pt.y);
  st.crossPixel = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  PAGEVALUE where = static_cast<PAGEVALUE>(static_cast<DWORD>(lParam) & 0xFFFFFFFF);
  LRESULT answer = 0;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (st.turning) {
        TurnTo(hwnd, page, st, st.crossPixel);
        return 0;
      }
      if (Drag* d = DragOf(hwnd)) {
        d->to = pt;
        d->dragging = d->dragging || std::abs(st.crossPixel.x - d->fromPixel.x) > kDragPixels ||
                      std::abs(st.crossPixel.y - d->fromPixel.y) > kDragPixels;
        if (d->dragging) {
          InvalidateRect(hwnd, nullptr, FALSE);
          return 0;
        }
      }
      Notify(page, PAGE_NOTIFY_POINTER_MOVED, 0, where, &answer);
      if (st.crosshairs || st.drawing) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      EndDrag(hwnd, page, st, false, where);  // its button-up never came
      if (st.typing) {
        // A click in the text goes on typing; elsewhere it ends the text.
        // The target is not told: its undo step stays the one taken when
        // the text was placed.
        Object* t = Get(st.typing);
        if (t && Inside(RectOf(*t), pt.x, pt.y)) return 0;
        EndTyping(hwnd, page, st);
        return 0;
      }
      Notify(page, PAGE_NOTIFY_BUTTON_DOWN, 0, where, &answer);
      if (answer == 1) return 0;
      if (st.tool == 5) {
        PlaceText(hwnd, page, st, pt);
        return 0;
      }
      if (st.tool >= 2 && st.tool <= 4) {
        // The line, box and ellipse tools draw from here to where the button goes up.
        st.drawing = true;
        st.dragStart = pt;
        SetCapture(hwnd);
        return 0;
      }
      if (st.tool == 1 && (keys & MK_CONTROL))
        if (PAGEHANDLE g = Graph3DAt(page, pt)) {
          Object* o = Get(g);
          if (!o) return 0;
          st.turning = g;
          st.turnBegun = false;
          st.turnFrom = st.crossPixel;
          st.turnAzimuth = IntOf(*o, 616);
          st.turnElevation = IntOf(*o, 617);
          SetCapture(hwnd);
          return 0;
        }
      SelectPress(hwnd, page, st, keys, pt, where);
      return 0;
    }
    case WM_LBUTTONUP:
      if (st.turning) {
        TurnTo(hwnd, page, st, st.crossPixel);
        EndTurn(hwnd, page, st);
        return 0;
      }
      if (Drag* d = DragOf(hwnd)) {
        d->to = pt;
        bool dragged = d->dragging;
        EndDrag(hwnd, page, st, true, where);
        if (dragged) return 0;
      }
      Notify(page, PAGE_NOTIFY_BUTTON_UP, 0, where, nullptr);
      if (st.drawing) {
        CancelDrawing(hwnd, st);  // the outline goes; the shape is drawn below
        if (PAGEHANDLE drawn = DrawWithTool(page, st, st.dragStart, pt)) {
          Notify(page, PAGE_NOTIFY_OBJECT_DRAWN, drawn, where, nullptr);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_RBUTTONUP: {
      PAGEHANDLE hit = PageHitTest(page, pt.x, pt.y);
      Notify(page, PAGE_NOTIFY_BUTTON_UP2, hit, where, &answer);
      if (answer == 1) return 0;
      // The menu is for what lies under the pointer: an object not yet
      // selected becomes the selection, empty paper clears it.
      Object* o = Get(hit);
      if (!o || !o->selected()) {
        for (PAGEHANDLE h : PageObjects(page))
          if (Object* other = Get(h)) other->set_selected(false);
        if (o) o->set_selected(true);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      Notify(page, PAGE_NOTIFY_DELETE_TUPLE, hit, PAGE_NOTIFY_RIGHT_BUTTON_DATA, nullptr);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // The finer object: an axis or a plot's data rather than its graph
      // or plot; its attribute 36 names the part.
      LONG part = 0;
      PAGEHANDLE hit = PageHitPart(page, pt.x, pt.y, &part);
      if (hit) Notify(page, PAGE_NOTIFY_DOUBLE_CLICK, hit, where, nullptr);
      return 0;
    }
    default:
      return 0;
  }
}

// Message 0x1528: the page (or its selection) as a recorded drawing in a
// METAFILEPICT block.
LRESULT PictureBlock(PAGEHANDLE page, bool selectedOnly) {
  RECT frame{};
  HENHMETAFILE mf = PageRecordDrawing(page, selectedOnly ? TRUE : FALSE, &frame);
  if (!mf) return 0;
  HGLOBAL mem = GlobalAlloc(0x0002, sizeof(PageMetafilePict));
  auto* block = mem ? static_cast<PageMetafilePict*>(GlobalLock(mem)) : nullptr;
  if (!block) {
    if (mem) GlobalFree(mem);
    DeleteEnhMetaFile(mf);
    return 0;
  }
  *block = PageMetafilePict{MM_ANISOTROPIC, frame.right - frame.left, frame.bottom - frame.top, mf};
  GlobalUnlock(mem);
  return reinterpret_cast<LRESULT>(mem);
}

// The units a page window measures in: those the program offers (the
// length texts know centimetres too).
bool WindowUnit(LONG unit) { return PageIsUnit(unit) && unit != PAGE_UNIT_CM; }

// --- scroll bars ---------------------------------------------------------------

// The paper's width and height in window pixels at the zoom; none when the
// page is fitted to the window.
SIZE PaperPixels(HWND hwnd, PAGEHANDLE page, const PageState& st) {
  if (st.zoom == -10) return SIZE{0, 0};
  LONG w = 1, h = 1;
  PageGetPaperSize(page, &w, &h);
  const double ppi = PixelsPerInch(hwnd, page, st);
  auto px = [&](LONG thousandths) {
    return static_cast<LONG>(std::min(std::lround(ppi * thousandths / 1000.0), static_cast<long>(INT_MAX / 2)));
  };
  return SIZE{px(w), px(h)};
}

// The window's scroll bars follow the paper: a bar shows while the paper
// reaches past the window along it (one bar takes room from the other
// direction), its range the paper in pixels, its page what the window
// shows, its position the scroll. The scroll stays within the paper. Run
// after every change of zoom, size, paper or scroll.
void SyncScrollBars(HWND hwnd, PAGEHANDLE page, PageState& st) {
  // Showing or hiding a bar resizes the client area, which comes back here.
  static bool busy = false;
  if (busy) return;
  busy = true;
  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG bar = GetSystemMetrics(SM_CXVSCROLL);
  const auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const LONG width = client.right + ((style & WS_VSCROLL) ? bar : 0);
  const LONG height = client.bottom + ((style & WS_HSCROLL) ? bar : 0);
  const SIZE paper = PaperPixels(hwnd, page, st);
  bool across = paper.cx > width, down = paper.cy > height;
  if (across && !down) down = paper.cy > height - bar;
  if (down && !across) across = paper.cx > width - bar;
  const LONG shownX = std::max<LONG>(0, width - (down ? bar : 0));
  const LONG shownY = std::max<LONG>(0, height - (across ? bar : 0));
  st.scroll.x = across ? std::clamp<LONG>(st.scroll.x, 0, paper.cx - shownX) : 0;
  st.scroll.y = down ? std::clamp<LONG>(st.scroll.y, 0, paper.cy - shownY) : 0;
  auto set = [&](int which, bool shown, LONG length, LONG view, LONG at) {
    SCROLLINFO want{sizeof want, SIF_RANGE | SIF_PAGE | SIF_POS, 0, shown ? length - 1 : 0,
                    static_cast<UINT>(shown ? view : 0), shown ? at : 0, 0};
    SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (GetScrollInfo(hwnd, which, &now) && now.nMax == want.nMax && now.nPage == want.nPage && now.nPos == want.nPos)
      return;
    SetScrollInfo(hwnd, which, &want, TRUE);
  };
  set(SB_HORZ, across, paper.cx, shownX, st.scroll.x);
  set(SB_VERT, down, paper.cy, shownY, st.scroll.y);
  busy = false;
}

// Window pixels a line of the scroll bars moves.
constexpr LONG kScrollLine = 16;

// WM_HSCROLL and WM_VSCROLL: a line, a window less a line, the thumb's
// place, or an end of the paper.
LRESULT ScrollBy(HWND hwnd, PAGEHANDLE page, PageState& st, bool vertical, WPARAM wParam) {
  if (st.zoom == -10) return 0;  // a fitted page has nothing out of sight
  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG shown = vertical ? client.bottom : client.right;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  LONG& at = vertical ? st.scroll.y : st.scroll.x;
  const LONG was = at;
  LONG to = at;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: to -= kScrollLine; break;
    case SB_LINEDOWN: to += kScrollLine; break;
    case SB_PAGEUP: to -= std::max(kScrollLine, shown - kScrollLine); break;
    case SB_PAGEDOWN: to += std::max(kScrollLine, shown - kScrollLine); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message holds 16 bits of the place: past them the bar's own
      // tracking place tells it.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_TRACKPOS, 0, 0, 0, 0, 0};
      const bool known = GetScrollInfo(hwnd, bar, &si) != FALSE;
      to = known && si.nMax > 0xFFFF ? si.nTrackPos : HIWORD(wParam);
      break;
    }
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = INT_MAX / 2; break;
    default: return 0;  // SB_ENDSCROLL
  }
  at = to;
  SyncScrollBars(hwnd, page, st);
  if (at != was) InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT PageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PAGEHANDLE page = PageOf(hwnd);
  PageState* st = StateOf(page);
  if (!st) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // A text being typed that went another way (Cut, Clear, code) is done.
  if (st->typing && !Get(st->typing)) EndTyping(hwnd, page, *st);
  LONG w = static_cast<LONG>(wParam);
  switch (msg) {
    case PM_SETUNIT: {
      // 0 asks; 1 with the unit sets it, as does the unit on its own.
      if (w == 0) return st->unit;
      LONG unit = lParam ? static_cast<LONG>(lParam) : w;
      if ((lParam && w != 1) || !WindowUnit(unit)) return -1;
      return Swap(st->unit, unit);
    }
    case PM_SETGRIDWINDOW:
      st->gridWindow = reinterpret_cast<HWND>(lParam);
      return 0;
    case PM_PRINT: {
      // The paper at the printer's resolution. A printer's context starts at
      // its printable corner, so the paper's corner lies before it by the
      // printer's margin (none on other contexts).
      HDC dc = reinterpret_cast<HDC>(lParam);
      if (!dc) return PAGE_E_BADARG;
      int saved = SaveDC(dc);
      SetMapMode(dc, MM_TEXT);
      SetViewportOrgEx(dc, -GetDeviceCaps(dc, PHYSICALOFFSETX), -GetDeviceCaps(dc, PHYSICALOFFSETY), nullptr);
      LONG r = PageDrawToDC(st->document, page, hwnd, dc, dc, 0, 0, 0, 0);
      RestoreDC(dc, saved);
      return r;
    }
    case PM_DRAWFULL: {
      // Into the context given (the window's own when none), the page fitted
      // to the window the context draws in.
      HDC dc = reinterpret_cast<HDC>(lParam ? lParam : static_cast<LPARAM>(wParam));
      bool own = !dc;
      if (own) dc = GetDC(hwnd);
      if (!dc) return PAGE_E_BADARG;
      HWND target = own ? nullptr : WindowFromDC(dc);
      LONG zoom = st->zoom;
      POINT scroll = st->scroll;
      st->zoom = -10, st->scroll = POINT{};
      DrawWindow(hwnd, page, *st, dc, own, target && IsWindow(target) ? target : nullptr);
      st->zoom = zoom, st->scroll = scroll;
      if (own) ReleaseDC(hwnd, dc);
      return PAGE_OK;
    }
    case PM_GETPICTURE: return PictureBlock(page, wParam == 1);
    case PM_CROSSHAIRS:
      if (static_cast<LONG>(wParam) == -1) st->crosshairs = !st->crosshairs;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SIZE:
      SyncScrollBars(hwnd, page, *st);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      return ScrollBy(hwnd, page, *st, msg == WM_VSCROLL, wParam);
    case WM_PAINT: {
      // The paper's size may have changed since the bars were set.
      SyncScrollBars(hwnd, page, *st);
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && !st->redrawSuspended) DrawWindow(hwnd, page, *st, dc, true);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return Mouse(hwnd, page, *st, msg, wParam, lParam);
    case WM_CHAR:
      if (!st->typing) return DefWindowProcA(hwnd, msg, wParam, lParam);
      TypeChar(hwnd, page, *st, wParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Keys the window does not use go to the window it sits in, whose
      // view keys (zoom, scrolling) work while the page has the focus;
      // releases always go, so that the view never keeps a key held.
      if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && DragOf(hwnd)) {
        EndDrag(hwnd, page, *st, false, 0);
        return 0;
      }
      if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && st->drawing) {
        CancelDrawing(hwnd, *st);
        return 0;
      }
      if (!st->typing || msg == WM_KEYUP) {
        HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        return parent ? SendMessageA(parent, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      if (wParam == VK_ESCAPE) EndTyping(hwnd, page, *st);
      return 0;
    case WM_KILLFOCUS:
      // The keys go elsewhere now: the text is done.
      if (st->typing) EndTyping(hwnd, page, *st);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CAPTURECHANGED:
      // Another window took the pointer: the view stays as turned so far.
      if (st->turning && reinterpret_cast<HWND>(lParam) != hwnd) EndTurn(hwnd, page, *st);
      // A drag taken away places nothing, a shape being drawn is not drawn.
      if (reinterpret_cast<HWND>(lParam) != hwnd) EndDrag(hwnd, page, *st, false, 0);
      if (reinterpret_cast<HWND>(lParam) != hwnd && st->drawing) CancelDrawing(hwnd, *st);
      return 0;
    case PM_SETZOOM: {
      LONG z = static_cast<LONG>(static_cast<short>(wParam & 0xFFFF));
      if (z != -10 && (z < 1 || z > 250)) return PAGE_E_BADARG;
      if (lParam) {
        st->zoom = z;
        st->scroll = *reinterpret_cast<const POINT*>(lParam);
        SyncScrollBars(hwnd, page, *st);
        return PAGE_OK;
      }
      // No place given: the same part of the paper stays in view, the
      // scroll scaled to the new zoom (and kept within the paper by the bars).
      double before = PixelsPerInch(hwnd, page, *st);
      st->zoom = z;
      double after = PixelsPerInch(hwnd, page, *st);
      auto keep = [&](LONG at) { return static_cast<LONG>(std::lround(at * after / before)); };
      st->scroll = z == -10 ? POINT{} : POINT{keep(st->scroll.x), keep(st->scroll.y)};
      SyncScrollBars(hwnd, page, *st);
      return PAGE_OK;
    }
    case PM_GETZOOM:
      if (lParam) *reinterpret_cast<POINT*>(lParam) = st->scroll;
      return st->zoom == -10 ? 10 : st->zoom;
    case PM_SETCENTERZOOM: {
      LONG z = static_cast<LONG>(wParam) / 100;  // thousandths to tenths
      if (z < 1 || z > 250) return PAGE_E_BADARG;
      st->zoom = z;
      if (lParam) st->scroll = *reinterpret_cast<const POINT*>(lParam);
      SyncScrollBars(hwnd, page, *st);
      InvalidateRect(hwnd, nullptr, FALSE);
      return PAGE_OK;
    }
    case PM_GETPAGE: return page;
    case PM_GETDOCUMENT: return st->document;
    case PM_GETTOOL: return st->tool;
    case PM_SETTOOL: {
      if (w < 1 || w > 5) return -1;
      if (st->typing) EndTyping(hwnd, page, *st);
      LONG prev = st->tool;
      st->tool = w;
      return prev;
    }
    case PM_GETLINETOOL: return w == 1543 ? st->lineToolEnds : w == 1544 ? st->lineToolArrow : 0;
    case PM_SETLINETOOL: return SetLineTool(*st, wParam, lParam);
    case PM_GROUP: return Repainted(hwnd, Group(page, true));
    case PM_UNGROUP: return Repainted(hwnd, Group(page, false));
    case PM_SENDTOBACK: return Repainted(hwnd, Reorder(page, false));
    case PM_BRINGTOFRONT: return Repainted(hwnd, Reorder(page, true));
    case PM_CUT: {
      LRESULT r = CopySelection(page, true);
      r = Repainted(hwnd, r == PAGE_OK ? DeleteSelection(page) : r);
      if (st->typing && !Get(st->typing)) EndTyping(hwnd, page, *st);
      return r;
    }
    case PM_COPY: return CopySelection(page);
    case PM_PASTE: return Repainted(hwnd, Paste(page));
    case PM_PASTESPECIAL: {
      LRESULT r = Paste(page);
      if (r == PAGE_OK) {
        PagePasteFormat block{ClipboardFormat()};
        Notify(page, PAGE_NOTIFY_PASTE_FORMAT, 0, reinterpret_cast<PAGEVALUE>(&block), nullptr);
      }
      return Repainted(hwnd, r);
    }
    case PM_CLEAR: {
      LRESULT r = Repainted(hwnd, DeleteSelection(page));
      if (st->typing && !Get(st->typing)) EndTyping(hwnd, page, *st);
      return r;
    }
    case PM_CANPASTE: return ClipboardBytes().empty() ? 0 : 1;
    case PM_SAVEUNDO: return PageSaveUndoStep(page, reinterpret_cast<LPCSTR>(lParam));
    case PM_GETUNDOTEXT: return PageGetUndoText(page, reinterpret_cast<LPSTR>(lParam), w);
    case PM_UNDO: {
      // The page comes back from its saved bytes: what the window shows goes,
      // and a text being typed is done first (its object goes with the page).
      EndDrag(hwnd, page, *st, false, 0);
      if (st->drawing) CancelDrawing(hwnd, *st);
      if (st->typing) EndTyping(hwnd, page, *st);
      LONG r = PageUndo(page);
      if (r == PAGE_OK) InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case PM_SUSPENDREDRAW: st->redrawSuspended = w ? 1 : 0; return 0;
    case PM_SETVERBBASE: st->verbBase = static_cast<LONG>(lParam); return 0;
    case PM_SETOPTION142E: st->option142E = static_cast<LONG>(lParam); return 0;
    case PM_UPDATEDATA: st->dirtyData = true; return 0;
    case PM_SETDOCATTR: return PageSetObjectAttribute(st->document, w, lParam);
    case PM_GETDOCATTR: return PageGetObjectAttribute(st->document, w, lParam);
    case PM_CONVERTRECT: {
      // Page coordinates (thousandths of an inch, y up) to the screen pixels
      // where the window draws them at its zoom and scroll: a rectangle
      // (2) or a point given as an empty one (1).
      if (!lParam || (w != 1 && w != 2)) return PAGE_E_BADARG;
      RECT* r = reinterpret_cast<RECT*>(lParam);
      POINT a = ClientPixel(hwnd, page, *st, r->left, r->top), b = ClientPixel(hwnd, page, *st, r->right, r->bottom);
      ClientToScreen(hwnd, &a);
      ClientToScreen(hwnd, &b);
      *r = RECT{a.x, a.y, b.x, b.y};
      return PAGE_OK;
    }
    case PM_SETNOTIFY: {
      const auto* block = reinterpret_cast<const PageNotifyTarget*>(lParam);
      if (!block) {
        st->notify = PageNotifyTarget{};
        return PAGE_OK;
      }
      st->notify = *block;
      return PAGE_OK;
    }
    case PM_GETOBJECTKIND: return PageGetObjectKind(static_cast<PAGEHANDLE>(wParam));
    case PM_ZOOMRECT:
      if (!lParam) return PAGE_E_BADARG;
      st->zoomRect = *reinterpret_cast<const RECT*>(lParam);
      return PAGE_OK;
    case PM_ZOOMTORECT: {
      // The area's width becomes the window's width, and the paper under
      // its middle comes to the window's middle (kept within the paper).
      RECT client{};
      GetClientRect(hwnd, &client);
      POINT a{st->zoomRect.left, st->zoomRect.top}, b{st->zoomRect.right, st->zoomRect.bottom};
      ScreenToClient(hwnd, &a);
      ScreenToClient(hwnd, &b);
      LONG areaWidth = b.x - a.x;
      LONG zoom = st->zoom == -10 ? 10 : st->zoom;
      if (areaWidth <= 0 || client.right <= 0) return PAGE_E_BADARG;
      double before = PixelsPerInch(hwnd, page, *st);
      const POINT from = st->scroll;
      long long z = static_cast<long long>(zoom) * client.right / areaWidth;
      st->zoom = static_cast<LONG>(std::clamp<long long>(z, 1, 250));
      double after = PixelsPerInch(hwnd, page, *st);
      // The bars the new zoom needs first: the window's middle is that of
      // what they leave.
      SyncScrollBars(hwnd, page, *st);
      GetClientRect(hwnd, &client);
      auto centre = [&](double middle, LONG scroll, LONG window) {
        return static_cast<LONG>(std::lround((scroll + middle) * after / before - window / 2.0));
      };
      st->scroll = POINT{centre((a.x + b.x) / 2.0, from.x, client.right), centre((a.y + b.y) / 2.0, from.y, client.bottom)};
      SyncScrollBars(hwnd, page, *st);
      return PAGE_OK;
    }
    case PM_SETRESIZEELEMENTS: return Swap(st->resizeElements, static_cast<LONG>(lParam & 0xFFFF));
    case PM_SETKEEPASPECT: return Swap(st->keepAspect, static_cast<LONG>(lParam));
    case PM_GETCURSORPOINT:
      if (lParam) *reinterpret_cast<POINT*>(lParam) = st->cursor;
      return PAGE_OK;
    case PM_SETRULERUNIT:
      if (!WindowUnit(w)) return -1;
      return Swap(st->rulerUnit, w);
    case PM_SETFITMODE: return Swap(st->fitMode, w);
    case PM_SETVIEWMODE: return Swap(st->viewMode, static_cast<LONG>(lParam));
    case PM_SETACTIVATION: return Swap(st->activation, static_cast<LONG>(lParam));
    case PM_SETSNAP: return Swap(st->snap, w);
    case PM_SELECTAT: return SelectAt(page, *st, wParam, reinterpret_cast<const LONG*>(lParam));
    case PM_SETUNDOOPTION: return PageSetOption(0, static_cast<LONG>(lParam));
    case PM_GETCURSOR:
      // The pointer as the rulers measure it: from the paper's top-left
      // corner, down the page.
      if (lParam) {
        Object* p = Get(page);
        RECT paper = p ? PaperRect(*p) : RECT{};
        *reinterpret_cast<POINT*>(lParam) = POINT{st->cursor.x - paper.left, paper.top - st->cursor.y};
      }
      return st->unit;
    case PM_GETGRIDSHOWN: return 0;
    case PM_GETSNAP: return st->snap;
    case PM_SETPAGEATTR: return PageSetPageAttribute(page, w, lParam);
    case PM_GETPAGEATTR: return PageGetPageAttribute(page, w, lParam);
    case PM_GETGRAPHATTR: {
      PAGEHANDLE g = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
      return g ? PageGetObjectAttribute(g, w, lParam) : 0;
    }
    case PM_GETPLOTATTR: {
      PAGEHANDLE g = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
      return g ? PageGetObjectAttribute(g, w, lParam) : 0;
    }
    case WM_DESTROY:
      Drags().erase(hwnd);
      st->window = nullptr;
      RemovePropA(hwnd, kPageProp);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

bool RegisterPageClass() {
  static bool done = false;
  if (done) return true;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PageWndProc;
  wc.lpszClassName = kClassName;
  done = RegisterClassA(&wc) != 0;
  return done;
}

}  // namespace

void RefitFreeText(Object& t) {
  if (t.kind() != PAGE_KIND_TEXT || FindValue(t, 1312) || (IntOf(t, 1285) & 0x2000)) return;
  Object* parent = Get(t.parent());
  if (!parent || (parent->kind() != PAGE_KIND_PAGE && parent->kind() != PAGE_KIND_GROUP)) return;
  FitTextRect(t);
}

RECT TextFrame(const Object& o, const RECT& r) {
  if (o.kind() != PAGE_KIND_TEXT || FindValue(o, 1312)) return r;
  RECT f = r;
  // A turned text: the box round its turned corners.
  if (const double a = TextDegrees(o) * M_PI / 180; a != 0) {
    const Pt pivot = TextPivot(o, r);
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (LONG x : {r.left, r.right})
      for (LONG y : {r.top, r.bottom}) {
        const Pt t = TurnedAbout(pivot, x, y, a);
        x0 = std::min(x0, t.x), x1 = std::max(x1, t.x), y0 = std::min(y0, t.y), y1 = std::max(y1, t.y);
      }
    f = RECT{static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::ceil(y1)), static_cast<LONG>(std::ceil(x1)),
             static_cast<LONG>(std::floor(y0))};
  }
  const Value* off = FindValue(o, 1299);
  if (!off) return f;
  const LONG dx = off->pair.left, dy = off->pair.top;
  return RECT{f.left + dx, f.top + dy, f.right + dx, f.bottom + dy};
}

bool FrameCovers(const Object& o, LONG x, LONG y) {
  const RECT r = RectOf(o);
  if (r.left == r.right) return false;
  double px = x, py = y;
  const bool freeText = o.kind() == PAGE_KIND_TEXT && !FindValue(o, 1312);
  if (const Value* off = freeText ? FindValue(o, 1299) : nullptr) px -= off->pair.left, py -= off->pair.top;
  // The point turned back with the text, into its unturned box.
  if (const double a = freeText ? TextDegrees(o) * M_PI / 180 : 0; a != 0) {
    const Pt back = TurnedAbout(TextPivot(o, r), px, py, -a);
    px = back.x, py = back.y;
  }
  return px >= std::min(r.left, r.right) && px <= std::max(r.left, r.right) && py >= std::min(r.top, r.bottom) &&
         py <= std::max(r.top, r.bottom);
}

// The same through the page's attributes: a page on show paints the new
// order at once.
LONG GroupSelection(PAGEHANDLE page, bool group) {
  const PageState* st = StateOf(page);
  return static_cast<LONG>(st && st->window ? Repainted(st->window, Group(page, group)) : Group(page, group));
}
LONG ReorderSelection(PAGEHANDLE page, bool front) {
  const PageState* st = StateOf(page);
  return static_cast<LONG>(st && st->window ? Repainted(st->window, Reorder(page, front)) : Reorder(page, front));
}

}  // namespace pageengine

using namespace pageengine;

HWND PageCreateWindow(HWND parent, LPCSTR title, int x, int y, int width, int height, HWND dataWindow,
                      DWORD style) {
  if (!RegisterPageClass()) return nullptr;
  PAGEHANDLE page = PageCreatePage();
  if (!page) return nullptr;
  HWND hwnd = CreateWindowExA(0, kClassName, title ? title : "", style, x, y, width, height, parent, nullptr,
                              nullptr, nullptr);
  if (!hwnd) {
    PageDestroyPage(page);
    return nullptr;
  }
  SetPropA(hwnd, kPageProp, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(page)));
  PageState* st = StateOf(page);
  st->window = hwnd;
  st->gridWindow = dataWindow;
  SyncScrollBars(hwnd, page, *st);
  return hwnd;
}

BOOL PageDestroyWindow(HWND pageWindow) {
  if (!pageWindow || !IsWindow(pageWindow)) return FALSE;
  PAGEHANDLE page = PageOf(pageWindow);
  if (!page) return FALSE;
  PageDestroyPage(page);  // destroys the window too
  return TRUE;
}

void PageEndTyping(HWND window) {
  if (!window || !IsWindow(window)) return;
  PAGEHANDLE page = PageOf(window);
  PageState* st = page ? StateOf(page) : nullptr;
  if (st && st->typing && st->window == window) EndTyping(window, page, *st);
}
