// The Align dialog: lines the selected page objects up by their left
// edges, centres or right edges, their tops, middles or bottoms, or spreads
// them with even gaps, against the selection's bounds or the paper.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engines/propdlg/fields.h"
#include "platform/core/winbase.h"

void RegisterAlignResources(HINSTANCE module);

namespace propdlg {

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// The choices of each direction, in the order the boxes list them.
enum Placing { kNone, kLow, kMiddle, kHigh, kSpread };
const char* const kHorizontal[] = {"None", "Left edges", "Centers", "Right edges", "Distribute evenly"};
const char* const kVertical[] = {"None", "Top edges", "Middles", "Bottom edges", "Distribute evenly"};
const char* const kRelative[] = {"The selection", "The page"};

bool Freestanding(int kind) {
  return kind == PAGE_KIND_GRAPH || kind == PAGE_KIND_TEXT || kind == PAGE_KIND_LINE || kind == PAGE_KIND_SOLID ||
         kind == PAGE_KIND_GROUP || kind == PAGE_KIND_OLE;
}

RECT Normal(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

// Every object of the page in the page's walk order, the order a macro
// counts the page's child objects in.
LONG CollectAll(PAGEHANDLE object, LONG, PAGEVALUE client) {
  reinterpret_cast<std::vector<PAGEHANDLE>*>(client)->push_back(object);
  return 0;
}

std::vector<PAGEHANDLE> AllObjects(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  const PAGEVALUE saved = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, P(&out));
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&CollectAll));
  PageSetPageAttribute(page, 29, saved);
  return out;
}

class Aligner {
 public:
  Aligner(PAGEHANDLE page, PropRecorder* recorder) : page_(page), all_(AllObjects(page)), recorder_(recorder) {}

  // The objects placed on the page itself among the selected ones.
  std::vector<PAGEHANDLE> Targets() const {
    std::vector<PAGEHANDLE> out;
    for (PAGEHANDLE h : SelectedObjects(page_)) {
      RECT r{};
      if (Freestanding(PageGetObjectKind(h)) && ParentOf(h) == page_ && Frame(h, &r)) out.push_back(h);
    }
    return out;
  }

  // Where an object stands: a line's ends, a group's members, else its
  // rectangle; false when it has no place.
  bool Frame(PAGEHANDLE h, RECT* out) const {
    const int kind = PageGetObjectKind(h);
    if (kind == PAGE_KIND_LINE) {
      LONG a[2] = {}, b[2] = {};
      PageGetObjectAttribute(h, 1547, P(a));
      PageGetObjectAttribute(h, 1548, P(b));
      *out = Normal(RECT{a[0], a[1], b[0], b[1]});
      return true;
    }
    if (kind == PAGE_KIND_GROUP) {
      bool any = false;
      for (PAGEHANDLE m : Members(h)) {
        RECT r{};
        if (!Frame(m, &r)) continue;
        *out = any ? RECT{std::min(out->left, r.left), std::max(out->top, r.top), std::max(out->right, r.right),
                          std::min(out->bottom, r.bottom)}
                   : r;
        any = true;
      }
      return any;
    }
    RECT r{};
    PageGetObjectAttribute(h, 11, P(&r));
    if (r.left == r.right && r.top == r.bottom) return false;
    *out = Normal(r);
    return true;
  }

  // Moves an object, and what it holds that stands on the page, by dx, dy.
  void Move(PAGEHANDLE h, LONG dx, LONG dy) {
    if (dx == 0 && dy == 0) return;
    const int kind = PageGetObjectKind(h);
    if (kind == PAGE_KIND_LINE) {
      LONG a[2] = {}, b[2] = {};
      PageGetObjectAttribute(h, 1547, P(a));
      PageGetObjectAttribute(h, 1548, P(b));
      a[0] += dx, a[1] += dy, b[0] += dx, b[1] += dy;
      PageSetObjectAttribute(h, 1547, P(a));
      PageSetObjectAttribute(h, 1548, P(b));
      Record(h, 1547, {a[0], a[1]});
      Record(h, 1548, {b[0], b[1]});
    } else if (kind != PAGE_KIND_GROUP) {
      RECT r{};
      PageGetObjectAttribute(h, 11, P(&r));
      r = Normal(RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
      PageSetObjectAttribute(h, 11, P(&r));
      Record(h, 11, {r.left, r.top, r.right, r.bottom});
    }
    PageSetObjectAttribute(h, 158, 0);
    if (kind == PAGE_KIND_GROUP || kind == PAGE_KIND_GRAPH)
      for (PAGEHANDLE m : Members(h))
        if (Freestanding(PageGetObjectKind(m))) Move(m, dx, dy);
  }

 private:
  std::vector<PAGEHANDLE> Members(PAGEHANDLE h) const {
    std::vector<PAGEHANDLE> out;
    for (PAGEHANDLE o : all_)
      if (ParentOf(o) == h) out.push_back(o);
    return out;
  }

  // How a macro reaches an object: by its place among its parent's child
  // objects, from the page down through groups; empty for what a macro
  // cannot reach (the texts of a graph).
  std::string PathOf(PAGEHANDLE h) const {
    const PAGEHANDLE parent = ParentOf(h);
    std::string head;
    if (parent == page_)
      head = "ActiveDocument.CurrentPageItem.GraphPages(0)";
    else if (PageGetObjectKind(parent) == PAGE_KIND_GROUP)
      head = PathOf(parent);
    if (head.empty()) return "";
    const std::vector<PAGEHANDLE> siblings = Members(parent);
    const auto at = std::find(siblings.begin(), siblings.end(), h);
    return head + ".ChildObjects(" + std::to_string(at - siblings.begin()) + ")";
  }

  // The change as a macro makes it, the numbers in an array.
  void Record(PAGEHANDLE h, LONG attribute, const std::vector<LONG>& numbers) {
    if (!recorder_ || !recorder_->IsRecording()) return;
    const std::string path = PathOf(h);
    if (path.empty()) return;
    const std::string array = recorder_->DeclareArray("Points", static_cast<LONG>(numbers.size()) - 1);
    for (size_t k = 0; k < numbers.size(); ++k)
      recorder_->Statement(array + "(" + std::to_string(k) + ") = " + std::to_string(numbers[k]));
    recorder_->Statement(path + ".SetAttribute(" + std::to_string(attribute) + ", " + array + ")");
  }

  PAGEHANDLE page_;
  std::vector<PAGEHANDLE> all_;
  PropRecorder* recorder_;
};

// The paper in page coordinates: the page's rectangle, else the paper's
// size about the origin.
RECT PaperOf(PAGEHANDLE page) {
  RECT r{};
  PageGetPageAttribute(page, 11, P(&r));
  if (r.left == r.right || r.top == r.bottom) {
    const LONG w = std::max<LONG>(1, static_cast<LONG>(PageGetPageAttribute(page, 257, 0)));
    const LONG h = std::max<LONG>(1, static_cast<LONG>(PageGetPageAttribute(page, 258, 0)));
    r = RECT{-w / 2, h / 2, w - w / 2, -(h - h / 2)};
  }
  return Normal(r);
}

struct Span {
  LONG lo, hi;
};

// The moves along one direction that the choice asks for: objects whose
// spans are `spans` within `bounds`.
std::vector<LONG> Shifts(Placing how, const std::vector<Span>& spans, Span bounds) {
  std::vector<LONG> out(spans.size(), 0);
  if (how == kSpread) {
    if (spans.size() < 2 && bounds.lo == bounds.hi) return out;
    // By where they stand now; the gaps between them made equal, the
    // first and last kept at the ends of the bounds.
    std::vector<size_t> order(spans.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return spans[a].lo + spans[a].hi < spans[b].lo + spans[b].hi;
    });
    double total = 0;
    for (const Span& s : spans) total += s.hi - s.lo;
    const double gap = spans.size() > 1 ? (bounds.hi - bounds.lo - total) / static_cast<double>(spans.size() - 1)
                                         : (bounds.hi - bounds.lo - total) / 2;
    double at = spans.size() > 1 ? bounds.lo : bounds.lo + gap;
    for (size_t i : order) {
      out[i] = static_cast<LONG>(std::lround(at)) - spans[i].lo;
      at += spans[i].hi - spans[i].lo + gap;
    }
    return out;
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    switch (how) {
      case kLow: out[i] = bounds.lo - s.lo; break;
      case kHigh: out[i] = bounds.hi - s.hi; break;
      case kMiddle: out[i] = static_cast<LONG>(std::lround((bounds.lo + bounds.hi - s.lo - s.hi) / 2.0)); break;
      default: break;
    }
  }
  return out;
}

class AlignDialog : public CDialog {
 public:
  explicit AlignDialog(CWnd* parent) : CDialog(4720, parent) {}
  int m_nHorizontal = kNone, m_nVertical = kNone, m_nRelative = 0;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Fill(4721, kHorizontal, m_nHorizontal);
    Fill(4722, kVertical, m_nVertical);
    Fill(4723, kRelative, m_nRelative);
    return TRUE;
  }
  void OnOK() override {
    m_nHorizontal = Chosen(4721);
    m_nVertical = Chosen(4722);
    m_nRelative = Chosen(4723);
    CDialog::OnOK();
  }

 private:
  template <size_t N>
  void Fill(int id, const char* const (&names)[N], int selected) {
    HWND box = ::GetDlgItem(m_hWnd, id);
    for (const char* name : names) ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  int Chosen(int id) const {
    const auto at = static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, id), CB_GETCURSEL, 0, 0));
    return std::max(at, 0);
  }
};

}  // namespace

}  // namespace propdlg

using namespace propdlg;

void PropAlignObjects(CView* view, HWND pageWindow, int, PropRecorder* recorder) {
  const PAGEHANDLE page = PageOfWindow(pageWindow);
  if (!page) return;
  static bool registered = false;
  if (!registered) RegisterAlignResources(GetModuleHandleA(nullptr)), registered = true;
  Aligner aligner(page, recorder);
  const std::vector<PAGEHANDLE> targets = aligner.Targets();
  if (targets.empty()) {
    // Plots, axes and texts of a graph keep their places in their graph.
    ::MessageBoxA(pageWindow, "Only objects placed on the page itself can be aligned: graphs, texts, lines, boxes and groups.",
                  "Align", MB_OK | MB_ICONINFORMATION);
    return;
  }
  AlignDialog dialog(view);
  static int lastHorizontal = kNone, lastVertical = kNone, lastRelative = 0;
  dialog.m_nHorizontal = lastHorizontal, dialog.m_nVertical = lastVertical, dialog.m_nRelative = lastRelative;
  if (dialog.DoModal() != IDOK) return;
  lastHorizontal = dialog.m_nHorizontal, lastVertical = dialog.m_nVertical, lastRelative = dialog.m_nRelative;

  std::vector<Span> xs, ys;
  RECT bounds{};
  for (size_t i = 0; i < targets.size(); ++i) {
    RECT r{};
    aligner.Frame(targets[i], &r);
    xs.push_back({r.left, r.right});
    ys.push_back({r.bottom, r.top});
    bounds = i == 0 ? r
                    : RECT{std::min(bounds.left, r.left), std::max(bounds.top, r.top), std::max(bounds.right, r.right),
                           std::min(bounds.bottom, r.bottom)};
  }
  if (dialog.m_nRelative == 1) bounds = PaperOf(page);
  // Vertically the low end is the bottom; a top edge is the high one.
  const auto vertical = static_cast<Placing>(dialog.m_nVertical);
  const Placing flipped = vertical == kLow ? kHigh : vertical == kHigh ? kLow : vertical;
  const std::vector<LONG> dx = Shifts(static_cast<Placing>(dialog.m_nHorizontal), xs, {bounds.left, bounds.right});
  const std::vector<LONG> dy = Shifts(flipped, ys, {bounds.bottom, bounds.top});
  for (size_t i = 0; i < targets.size(); ++i) aligner.Move(targets[i], dx[i], dy[i]);
  PageSetPageAttribute(page, 304, 1);
  if (pageWindow) ::InvalidateRect(pageWindow, nullptr, TRUE);
}
