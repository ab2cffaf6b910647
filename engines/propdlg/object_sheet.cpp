// The Object Properties sheet: Fill, Line, and Size and Position of the
// selected lines, boxes, ellipses and groups.
#include <memory>

#include "engines/propdlg/fields.h"
#include "engines/propdlg/lists.h"

namespace propdlg {

namespace {

constexpr Field kLineFields[] = {
    {4670, Kind::kColor, 1542},
    {4671, Kind::kLength, 1537},
    {4672, Kind::kChoice, 1538, kLineTypesOrNone},
    {4673, Kind::kChoice, 1544, kArrowKinds},
};

constexpr Field kFillFields[] = {
    {4680, Kind::kColor, 2051, kNoColor},
    {4681, Kind::kChoice, 2049, kPatterns},
    {4682, Kind::kColor, 2053},
    {4683, Kind::kColor, 4, kNoColor},
};

constexpr Field kSizeFields[] = {
    {4690, Kind::kRectEdge, 11, {}, 0, 0},
    {4691, Kind::kRectEdge, 11, {}, 0, 1},
    {4692, Kind::kRectEdge, 11, {}, 0, 2},
    {4693, Kind::kRectEdge, 11, {}, 0, 3},
};

// The objects of each page: the lines and the solids of the selection (a
// group's members counted), and the selected objects that have a place.
struct Targets {
  std::vector<PAGEHANDLE> lines, solids, placed;
  bool grouped = false;  // members of a group are among them
};

void AddMembers(PAGEHANDLE object, Targets& t, bool inGroup) {
  switch (PageGetObjectKind(object)) {
    case PAGE_KIND_LINE: t.lines.push_back(object); t.grouped |= inGroup; break;
    case PAGE_KIND_SOLID: t.solids.push_back(object); t.grouped |= inGroup; break;
    case PAGE_KIND_GROUP:
      for (LONG i = 0;; ++i) {
        auto member = static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 3083, i));
        if (!member) break;
        AddMembers(member, t, true);
      }
      break;
    default: break;
  }
}

Targets FindTargets(PAGEHANDLE page) {
  Targets t;
  std::vector<PAGEHANDLE> selected = SelectedObjects(page);
  if (selected.empty())
    if (PAGEHANDLE current = CurrentOfKind(page, PageGetObjectKind(static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, 0)))))
      selected.push_back(current);
  for (PAGEHANDLE h : selected) {
    AddMembers(h, t, false);
    const int kind = PageGetObjectKind(h);
    if (kind == PAGE_KIND_SOLID || kind == PAGE_KIND_GROUP || kind == PAGE_KIND_TEXT || kind == PAGE_KIND_GRAPH)
      t.placed.push_back(h);
  }
  return t;
}

// A page over some objects; the recording names the selection, so it is
// written only when the selected objects themselves took the change.
std::unique_ptr<FieldPage> MakePage(UINT templateId, std::span<const Field> fields, const std::vector<PAGEHANDLE>& objects,
                                    bool recordable, HWND pageWindow, PropRecorder* recorder) {
  if (objects.empty()) return nullptr;
  auto page = std::make_unique<FieldPage>(templateId, fields, pageWindow, recorder);
  page->m_items.push_back({"", objects, recordable ? kSelectedObjects : "", {}, {}, {}});
  return page;
}

}  // namespace

}  // namespace propdlg

using namespace propdlg;

BOOL PropHasObjectPropertyPage(PAGEHANDLE page, int tab, PropRecorder*) {
  const Targets t = FindTargets(page);
  switch (tab) {
    case 1: return !t.solids.empty();
    case 2: return !t.lines.empty();
    case 8: return !t.placed.empty();
    default: return !t.solids.empty() || !t.lines.empty() || !t.placed.empty();
  }
}

void PropObjectProperties(PAGEHANDLE page, CView* view, HWND pageWindow, int tab, PropRecorder* recorder) {
  PropEnsureResources();
  const Targets t = FindTargets(page);
  auto fill = MakePage(4605, kFillFields, t.solids, !t.grouped, pageWindow, recorder);
  auto line = MakePage(4604, kLineFields, t.lines, !t.grouped, pageWindow, recorder);
  auto size = MakePage(4606, kSizeFields, t.placed, true, pageWindow, recorder);
  if (!fill && !line && !size) return;
  PropSheet sheet("Object Properties", view, pageWindow);
  for (FieldPage* p : {fill.get(), line.get(), size.get()})
    if (p) sheet.AddPage(p);
  FieldPage* first = tab == 1 ? fill.get() : tab == 2 ? line.get() : tab == 8 ? size.get() : nullptr;
  if (first) sheet.m_nActive = sheet.GetPageIndex(first);
  sheet.DoModal();
}
