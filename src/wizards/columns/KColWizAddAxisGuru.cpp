/*
 * Lets the user choose the plot, axis direction and side that Finish hands to AddAxisToGraph. The
 * constructor collects the plots of the graph that holds the given plot, and m_nPage then decides
 * which list, texts and picture the other methods give. FillColumnList puts a value in each row's
 * item data, and ReadColumnList takes the choice back from the selected row. The direction must be
 * read before the side page is filled, because it decides which four sides are listed.
 */
#include "wizards/columns/KColWizAddAxisGuru.h"

#include "engines/catalog/catalog.h"
#include "foundation/MessageBox.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/framework/KBaseWizardDialog.h"

namespace {

constexpr LONG kClientData = 29;
constexpr LONG kParent = 41;
constexpr LONG kName = 22;
constexpr LONG kWalkPlots = 524;

// The sides of each kind of axis, in list order.
constexpr int kYSides[] = {kAxisSideRight, kAxisSideRightOffset, kAxisSideLeft, kAxisSideLeftOffset};
constexpr int kXSides[] = {kAxisSideTop, kAxisSideTopOffset, kAxisSideBottom, kAxisSideBottomOffset};

}  // namespace

KColWizAddAxisGuru::KColWizAddAxisGuru(PAGEHANDLE plot) : m_hPlot(plot) {
  EnsureColumnOperationResources();
  m_nPage = kGuruPageAxisPlot;
  m_hGraph = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, kParent, 0));
  if (m_hGraph) {
    // The walk callback captures nothing, so this object reaches it through the graph's client
    // data. The old value is kept and put back after the walk, or the graph would go on holding a
    // pointer to this guru.
    const PAGEVALUE saved = PageGetObjectAttribute(m_hGraph, kClientData, 0);
    PageSetObjectAttribute(m_hGraph, kClientData, reinterpret_cast<PAGEVALUE>(this));
    PageSetGraphAttribute(m_hGraph, kWalkPlots,
                          reinterpret_cast<PAGEVALUE>(+[](PAGEHANDLE p, LONG, PAGEVALUE client) -> LONG {
                            auto* guru = reinterpret_cast<KColWizAddAxisGuru*>(client);
                            char name[PAGE_TEXT_CHARS] = {};
                            PageGetObjectAttribute(p, kName, reinterpret_cast<PAGEVALUE>(name));
                            name[255] = 0;
                            std::string text = name;
                            // The number counts the plots collected so far plus this one, so an
                            // unnamed third plot is listed as "Plot 3".
                            if (text.empty()) text = "Plot " + std::to_string(guru->m_plots.size() + 1);
                            // Both vectors grow together, because FillColumnList reads them with
                            // one index.
                            guru->m_plots.push_back(p);
                            guru->m_names.push_back(text);
                            return 0;
                          }));
    PageSetObjectAttribute(m_hGraph, kClientData, saved);
  }
  m_nStyle = plot ? CatalogGetPlotStyle(plot) : 0;
}

int KColWizAddAxisGuru::Finish() { return AddAxisToGraph(m_hGraph, m_hPlot, m_bXAxis, m_nSide, nullptr); }

void KColWizAddAxisGuru::GetTitle(CString& title) { title = ColumnString(IDS_AXIS_TITLE); }

// Only reports the page that would follow; the dialog's RefreshPage greys Next when this gives 0.
int KColWizAddAxisGuru::NextPage() {
  if (m_nPage == kGuruPageAxisPlot) return kGuruPageAxisDirection;
  if (m_nPage == kGuruPageAxisDirection) return kGuruPageAxisSide;
  return 0;
}

int KColWizAddAxisGuru::PreviousPage() {
  if (m_nPage == kGuruPageAxisDirection) return kGuruPageAxisPlot;
  if (m_nPage == kGuruPageAxisSide) return kGuruPageAxisDirection;
  return 0;
}

void KColWizAddAxisGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int) {
  prompt1.Empty();
  prompt2.Empty();
  prompt3.Empty();
}

int KColWizAddAxisGuru::GetHelpContext() {
  switch (m_nPage) {
    case kGuruPageAxisPlot: return 1912;
    case kGuruPageAxisDirection: return 1923;
    case kGuruPageAxisSide: return 1924;
    default: return -2;
  }
}

void KColWizAddAxisGuru::FillColumnList(KExtendedListBox* list) {
  if (!list) return;
  list->ResetContent();
  auto add = [list](const char* text, LONG data) {
    const int row = list->AddString(text);
    if (row >= 0) list->SetItemData(row, static_cast<DWORD_PTR>(data));
  };
  switch (m_nPage) {
    case kGuruPageAxisPlot:
      // The item data is the plot handle, which ReadColumnList casts back.
      for (size_t i = 0; i < m_plots.size(); ++i) add(m_names[i].c_str(), static_cast<LONG>(m_plots[i]));
      CatalogSelectListItem(list->GetSafeHwnd(), static_cast<LONG>(m_hPlot));
      break;
    case kGuruPageAxisDirection:
      add(ColumnString(IDS_AXIS_X_AXIS), 1);
      add(ColumnString(IDS_AXIS_Y_AXIS), 0);
      // X is row 0 and Y is row 1, the reverse of their item data 1 and 0; ReadColumnList goes by
      // the row.
      list->SetCurSel(m_bXAxis == 1 ? 0 : 1);
      break;
    case kGuruPageAxisSide:
      for (int side : m_bXAxis ? kXSides : kYSides) add(ColumnString(AxisSideNameId(side)), side);
      CatalogSelectListItem(list->GetSafeHwnd(), m_nSide);
      break;
    default: break;
  }
}

void KColWizAddAxisGuru::ReadColumnList(KExtendedListBox* list) {
  if (!list) return;
  const int row = list->GetCurSel();
  switch (m_nPage) {
    case kGuruPageAxisPlot:
      if (row >= 0) m_hPlot = static_cast<PAGEHANDLE>(list->GetItemData(row));
      break;
    // No selection (-1) reads as the Y axis.
    case kGuruPageAxisDirection: m_bXAxis = row == 0 ? 1 : 0; break;
    // The side comes from the item data, since the same row means another side for X than for Y.
    case kGuruPageAxisSide: m_nSide = row >= 0 ? static_cast<int>(list->GetItemData(row)) : -1; break;
    default: break;
  }
}

void KColWizAddAxisGuru::GetPageBitmap(HBITMAP* bitmap, LONG item) {
  if (!bitmap) return;
  UINT id = 284;
  if (m_nPage == kGuruPageAxisDirection) {
    // The item is the selected row's data: 1 for X loads 303 and 0 for Y loads 302. Other values
    // leave the bitmap as the caller set it.
    if (item != 0 && item != 1) return;
    id = item == 1 ? 303 : 302;
  } else if (m_nPage == kGuruPageAxisSide) {
    // Indexed by the side code in the row's item data, not by the row; side code 1 loads 292.
    static const UINT bySide[8] = {290, 292, 287, 289, 290, 291, 287, 288};
    if (item < 0 || item > 7) return;
    id = bySide[item];
  }
  *bitmap = LoadColumnBitmap(id, false);
  if (!*bitmap)
    ShowColumnMessage(nullptr, MB_OK, IDS_BITMAP_NO_MEMORY);
}

void KColWizAddAxisGuru::GetInstruction(CString& text, LONG item) {
  text.Empty();
  if (m_nPage == kGuruPageAxisPlot) text = ColumnString(IDS_AXIS_PLOT_TEXT);
  if (m_nPage == kGuruPageAxisDirection) text = ColumnString(IDS_AXIS_KIND_TEXT);
  if (m_nPage == kGuruPageAxisSide && item >= 0 && item <= 7) {
    static const UINT bySide[8] = {40235, 40238, 40231, 40234, 40236, 40237, 40232, 40233};
    text = ColumnString(bySide[item]);
  }
}

void KColWizAddAxisGuru::GetPageTitle(CString& text, LONG) {
  text.Empty();
  if (m_nPage == kGuruPageAxisPlot) text = ColumnString(IDS_AXIS_PLOT_PAGE);
  if (m_nPage == kGuruPageAxisDirection) text = ColumnString(IDS_AXIS_KIND_PAGE);
  if (m_nPage == kGuruPageAxisSide) text = ColumnString(IDS_AXIS_SIDE_PAGE);
}
