/*
 * Keeps the choices of the smoothing wizard in parallel vectors of column codes, row texts and
 * checks, and copies them between those vectors and the controls handed in by the dialog. Many
 * methods branch on the current page, so the same list, combo or check box serves different data
 * depending on GetPage. The path runs from the source page to the results page and on to the graph
 * page. Finish then fills in missing rows and looks up the page view and graph, and Request packs
 * everything into the structure CSmoothDlg is built from. Request therefore belongs after Finish,
 * since the page view and graph are settled there.
 */
#include "wizards/smooth/KColWizSmoothGuru.h"

#include "engines/catalog/catalog.h"
#include "engines/page/page.h"
#include "foundation/Bitmaps.h"
#include "graph/KPageClientItemView.h"
#include "platform/afx/afxcmn.h"
#include "platform/core/winbase.h"
#include "wizards/framework/KBaseWizardDialog.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "wizards/smooth/CSmoothDlg.h"

namespace {

constexpr UINT kPictureId = 496;
constexpr int kPageResults = kGuruPageSmooth1;  // 21
constexpr int kPageGraph = kGuruPageSmooth2;    // 22
constexpr int kPageSource = kGuruPageSmooth3;   // 23
// The layout numbers are repeated in KSmoothWizard.cpp, which switches on them to place, fill and
// read the controls. The two sets have to stay equal.
constexpr int kLayoutGraphColumns = 2;
constexpr int kLayoutSourceColumns = 7;
constexpr int kLayoutResults = 10;

// Help topics of the application's table.
constexpr int kHelpSource = 42;
constexpr int kHelpResults = 43;
constexpr int kHelpGraph = 44;

constexpr LONG kPageSelection = 282;
constexpr LONG kParent = 41;
constexpr LONG kGraphCurrentPlot = 587;
constexpr LONG kPlotTuple = 833;
constexpr LONG kPlotTupleSecond = 843;

// Accepts 0 up to and including 0x07FFFFFF. FillColumnCombo uses this to list picked columns and
// pass over codes outside that range.
bool IsRealColumn(LONG code) { return code >= 0 && code <= 0x07FFFFFF; }

// The text after the role name ("Source X: Title" -> "Title").
std::string AfterRole(const std::string& text) {
  const size_t colon = text.find(": ");
  // Splits at the first ": " only, so a title that contains another one stays whole: "Source X:
  // Dose: mg" gives "Dose: mg". Text without a separator comes back unchanged.
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// A position past the end yields kSmoothNoColumn, which lets the column getters run while the
// vectors are still short or empty.
LONG At(const std::vector<LONG>& v, size_t i) { return i < v.size() ? v[i] : kSmoothNoColumn; }

}  // namespace

// Clears the three handles first, then resolves them from the kind of the selected object. A zero
// result does not mean that the handles are zero: a selected graph without a current plot still
// comes back in graph, and HasCurrentGraph depends on that.
int SmoothablePlotOfPage(PAGEHANDLE page, int* dimension, PAGEHANDLE* graph, PAGEHANDLE* plot, PAGEHANDLE* tuple) {
  *graph = *plot = *tuple = 0;
  if (!page) return 0;
  auto selected = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, kPageSelection, 0));
  auto parent = [](PAGEHANDLE o) { return static_cast<PAGEHANDLE>(PageGetObjectAttribute(o, kParent, 0)); };
  switch (selected ? PageGetObjectKind(selected) : PAGE_KIND_NONE) {
    case PAGE_KIND_GRAPH:
      *graph = selected;
      *plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(selected, kGraphCurrentPlot, 0));
      break;
    case PAGE_KIND_PLOT:
      *graph = parent(selected);
      *plot = selected;
      break;
    // A tuple lies two levels below its graph, so the plot is its parent and the graph the parent
    // of that plot. The graph is looked up only if the plot was found.
    case PAGE_KIND_TUPLE:
      *plot = parent(selected);
      *graph = *plot ? parent(*plot) : 0;
      *tuple = selected;
      break;
    default:
      return 0;
  }
  if (!*plot) return 0;
  // For a selected graph or plot no tuple is known yet. The first tuple attribute of the plot is
  // tried, then the second, and the tuple may still be 0 afterwards, which TakePlotColumns checks
  // for.
  if (!*tuple) {
    *tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(*plot, kPlotTuple, 0));
    if (!*tuple) *tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(*plot, kPlotTupleSecond, 0));
  }
  const LONG style = CatalogGetPlotStyle(*plot);
  // Style 2000 is excluded here even if the catalog counts it as an XY style.
  const bool xy = style != 2000 && CatalogIsXYStyle(style);
  const bool surface = CatalogIs3DStyle(style) != 0;
  // With 0 the caller leaves the dimension open and receives 2 or 3. XY is tested first, so it
  // wins if a style answers to both, and the 0 stays in place when neither fits.
  if (*dimension == 0) {
    if (xy) *dimension = 2;
    else if (surface) *dimension = 3;
    return xy || surface;
  }
  return *dimension == 3 ? surface : (xy || surface);
}

// Any d other than 3 is treated as 2. Both members are worked out from d because dataFormat is
// declared, and so initialised, before dimension and could not read it yet.
KColWizSmoothGuru::KColWizSmoothGuru(int d)
    : dataFormat(d == 3 ? kSmoothFormatXYZ : kSmoothFormatXY), dimension(d == 3 ? 3 : 2) {
  EnsureSmoothingResources();
  SetPage(kPageSource);
}

// Serves as both the minimum and the maximum number of columns through GetMinColumns and
// GetMaxColumns, so a page asks for an exact count. On the source page the count follows the
// format: 1 for Y, 3 for XYZ and 2 otherwise.
int KColWizSmoothGuru::MaxColumns(int page) const {
  if (page == kPageResults) return 2;
  if (page == kPageGraph) return dimension;
  return dataFormat == kSmoothFormatY ? 1 : dataFormat == kSmoothFormatXYZ ? 3 : 2;
}

void KColWizSmoothGuru::GetTitle(CString& title) {
  title = dimension == 3 ? "Smoother 3D - Select Data" : "Smoother 2D - Select Data";
}

int KColWizSmoothGuru::GetPageLayout(int page) {
  if (page == kPageResults) return kLayoutResults;
  if (page == kPageGraph) return kLayoutGraphColumns;
  return kLayoutSourceColumns;
}

// Returns 0 when there is no page to go on to. The source page holds the user back until enough
// columns are picked, and the graph page can be reached only while plotResults is set.
int KColWizSmoothGuru::NextPage() {
  switch (GetPage()) {
    case kPageSource:
      return static_cast<int>(inputColumns.size()) >= MaxColumns(kPageSource) ? kPageResults : 0;
    case kPageResults:
      return plotResults ? kPageGraph : 0;
    default:
      return 0;
  }
}

int KColWizSmoothGuru::PreviousPage() {
  switch (GetPage()) {
    case kPageResults:
      return kPageSource;
    case kPageGraph:
      return kPageResults;
    default:
      return 0;
  }
}

// Finishing is possible from the source page already, because Finish supplies default rows for
// pages that were not visited. The results page needs some output: a checked row or plotResults.
BOOL KColWizSmoothGuru::CanFinish() {
  switch (GetPage()) {
    case kPageSource:
      return static_cast<int>(inputColumns.size()) >= MaxColumns(kPageSource);
    case kPageResults: {
      for (int c : resultChecks)
        if (c) return TRUE;
      return plotResults ? TRUE : FALSE;
    }
    case kPageGraph:
      return static_cast<int>(graphColumns.size()) >= dimension;
    default:
      return TRUE;
  }
}

BOOL KColWizSmoothGuru::CanCancel() {
  // Answering the question also drops the link to the dialog. From then on WizardPageView returns
  // null and HasCurrentGraph false.
  m_pWizard = nullptr;
  return TRUE;
}

int KColWizSmoothGuru::GetHelpContext() {
  const int page = GetPage();
  return WizardHelpContext(page == kPageResults ? kHelpResults : page == kPageGraph ? kHelpGraph : kHelpSource);
}

void KColWizSmoothGuru::GetPageTitle(CString& text, LONG) {
  const int page = GetPage();
  text = page == kPageResults ? SmoothString(546) : page == kPageGraph ? SmoothString(593) : CString();
}

void KColWizSmoothGuru::GetInstruction(CString& text, LONG) {
  const int page = GetPage();
  if (page == kPageGraph)
    text = SmoothString(35071);
  else if (page == kPageSource)
    text = "Select the input data for smoothing by clicking the columns in the worksheet.";
  else
    text = "";
}

void KColWizSmoothGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) {
  switch (GetPage()) {
    case kPageResults:
      prompt1 = SmoothString(597);
      prompt2 = SmoothString(598);
      prompt3 = "";
      break;
    case kPageGraph:
      prompt1 = SmoothString(597);
      prompt2 = SmoothString(dimension == 3 ? 51482 : 600);
      prompt3 = "";
      break;
    default:
      // Rows count from 0 and role positions from 1, hence the added 1. A negative row, meaning no
      // selection, is taken as the first.
      GetRoleName(prompt1, (row < 0 ? 0 : row) + 1);
      prompt2 = "";
      prompt3 = SmoothString(596);
      break;
  }
}

// Looks up the name for the page that is current at the time of the call, with positions counted
// from 1. Callers that need names of another page have to switch the page first, as the two
// MakeDefault methods do. A position outside the page's range gives an empty name.
void KColWizSmoothGuru::GetRoleName(CString& name, int position) {
  UINT id = 0;
  switch (GetPage()) {
    case kPageResults:
      id = position == 1 ? 604 : position == 2 ? 605 : 0;
      break;
    case kPageGraph:
      id = position >= 1 && position <= 3 ? static_cast<UINT>(605 + position) : 0;
      break;
    default: {
      // The Y format has no X role, so its first position is already role 2. Position 1 then loads
      // string 12158, while in the other formats it loads 12157. These names are returned as
      // loaded, without the ": " added for the other pages.
      const int first = dataFormat == kSmoothFormatY ? 2 : 1;
      const int role = first + position - 1;
      id = role >= 1 && role <= 3 ? static_cast<UINT>(12156 + role) : 0;
      name = id ? SmoothString(id) : CString();
      return;
    }
  }
  name = id ? SmoothString(id) + ": " : CString();
}

void KColWizSmoothGuru::GetPageBitmap(HBITMAP* bitmap, LONG) {
  *bitmap = nullptr;
  // The output stays null if loading fails. On success the handle passes to the caller and the
  // guru keeps no copy of it, so freeing it is up to the receiver.
  HBITMAP picture = ::LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPictureId));
  if (!picture) {
    AfxMessageBox("Error: Out of memory loading bitmap.");
    return;
  }
  // The 3 passed to RecolorBitmap is the length of both arrays, so a colour added to one needs a
  // partner in the other and a higher count.
  const COLORREF from[] = {RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 128, 0)};
  const COLORREF to[] = {::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNHIGHLIGHT),
                         ::GetSysColor(COLOR_BTNSHADOW)};
  RecolorBitmap(picture, from, to, 3);
  *bitmap = picture;
}

void KColWizSmoothGuru::FillColumnCombo(CComboBox* combo) {
  if (!combo) return;
  const int page = GetPage();
  // The source page offers the worksheet's columns, and the dialog lists those itself. The other
  // two pages offer "First Empty" and the columns already picked there.
  if (page == kPageSource) {
    if (auto* wizard = dynamic_cast<KBaseWizardDialog*>(m_pWizard)) wizard->ListWorksheetColumns();
    return;
  }
  combo->ResetContent();
  const int first = combo->AddString(SmoothString(594));
  combo->SetItemData(first, static_cast<DWORD_PTR>(kColumnFirstEmpty));
  const auto& codes = page == kPageResults ? resultColumns : graphColumns;
  const auto& texts = page == kPageResults ? resultTexts : graphTexts;
  for (size_t i = 0; i < codes.size() && i < texts.size(); ++i) {
    if (!IsRealColumn(codes[i])) continue;
    const int row = combo->AddString(AfterRole(texts[i]).c_str());
    // The item data goes to the index AddString returned, which is right even if the combo sorts
    // its entries.
    combo->SetItemData(row, static_cast<DWORD_PTR>(codes[i]));
  }
}

void KColWizSmoothGuru::FillSecondCombo(CComboBox* combo) {
  if (!combo) return;
  combo->ResetContent();
  // A 3D smoother has a single format to offer. In 2D the selection by index relies on XY being
  // the first entry and Y the second.
  if (dimension == 3) {
    combo->SetItemData(combo->AddString(SmoothString(532)), kSmoothFormatXYZ);
    combo->SetCurSel(0);
    return;
  }
  combo->SetItemData(combo->AddString(SmoothString(525)), kSmoothFormatXY);
  combo->SetItemData(combo->AddString(SmoothString(528)), kSmoothFormatY);
  combo->SetCurSel(dataFormat == kSmoothFormatY ? 1 : 0);
}

void KColWizSmoothGuru::ReadSecondCombo(CComboBox* combo) {
  if (!combo) return;
  const int sel = combo->GetCurSel();
  // Without a selection the format stays as it was, and so it does for item data that is none of
  // the three known formats.
  if (sel < 0) return;
  const auto format = static_cast<int>(combo->GetItemData(sel));
  if (format == kSmoothFormatXY || format == kSmoothFormatY || format == kSmoothFormatXYZ) dataFormat = format;
}

void KColWizSmoothGuru::FillColumnList(KExtendedListBox* list) {
  if (!list) return;
  const bool graph = GetPage() == kPageGraph;
  const auto& codes = graph ? graphColumns : inputColumns;
  const auto& texts = graph ? graphTexts : inputTexts;
  list->ResetContent();
  const size_t max = static_cast<size_t>(MaxColumns(GetPage()));
  // The limit matters after a change of format: going from XY to Y shows one row, although the
  // vectors keep both entries until ReadColumnList rebuilds them.
  for (size_t i = 0; i < codes.size() && i < texts.size() && i < max; ++i) {
    const int row = list->AddString(texts[i].c_str());
    list->SetItemData(row, static_cast<DWORD_PTR>(codes[i]));
  }
}

// Rebuilds the codes and texts of the current page from the list, so it must run before the page
// changes.
void KColWizSmoothGuru::ReadColumnList(KExtendedListBox* list) {
  if (!list) return;
  const bool graph = GetPage() == kPageGraph;
  auto& codes = graph ? graphColumns : inputColumns;
  auto& texts = graph ? graphTexts : inputTexts;
  codes.clear();
  texts.clear();
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto code = static_cast<LONG>(list->GetItemData(i));
    // The empty slot shown for the next role is not a choice. Counting it would let NextPage and
    // CanFinish accept a page with a column too few.
    if (code == kColumnUnassigned) continue;
    CString text;
    list->GetText(i, text);
    codes.push_back(code);
    texts.emplace_back(static_cast<const char*>(text));
  }
}

void KColWizSmoothGuru::MakeDefaultResultRows() {
  if (!resultColumns.empty()) return;
  const int page = GetPage();
  // GetRoleName answers for the current page, so the results page is made current while the names
  // are fetched and the former page is put back at the end.
  SetPage(kPageResults);
  for (int i = 1; i <= 2; ++i) {
    CString name;
    GetRoleName(name, i);
    resultTexts.emplace_back(std::string(static_cast<const char*>(name)) + static_cast<const char*>(SmoothString(594)));
    resultColumns.push_back(kColumnFirstEmpty);
    resultChecks.push_back(0);
  }
  SetPage(page);
}

void KColWizSmoothGuru::MakeDefaultGraphRows() {
  // A complete set of rows is kept. A shorter one is thrown away and rebuilt rather than topped
  // up: in 3D, two rows are replaced by three defaults.
  if (static_cast<int>(graphColumns.size()) >= dimension) return;
  const int page = GetPage();
  SetPage(kPageGraph);
  graphColumns.clear();
  graphTexts.clear();
  for (int i = 1; i <= dimension; ++i) {
    CString name;
    GetRoleName(name, i);
    graphTexts.emplace_back(std::string(static_cast<const char*>(name)) + static_cast<const char*>(SmoothString(594)));
    graphColumns.push_back(kColumnFirstEmpty);
  }
  SetPage(page);
}

void KColWizSmoothGuru::FillCheckList(CCheckListBox* list) {
  if (!list) return;
  // Ensures that the two result rows exist before they are shown, also on the first visit to the
  // page.
  MakeDefaultResultRows();
  list->ResetContent();
  for (size_t i = 0; i < resultColumns.size() && i < resultTexts.size(); ++i) {
    const int row = list->AddString(resultTexts[i].c_str());
    list->SetItemData(row, static_cast<DWORD_PTR>(resultColumns[i]));
    list->SetCheck(row, i < resultChecks.size() && resultChecks[i] ? BST_CHECKED : BST_UNCHECKED);
  }
}

void KColWizSmoothGuru::ReadCheckList(CCheckListBox* list) {
  if (!list) return;
  resultColumns.clear();
  resultTexts.clear();
  resultChecks.clear();
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    resultTexts.emplace_back(static_cast<const char*>(text));
    resultColumns.push_back(static_cast<LONG>(list->GetItemData(i)));
    resultChecks.push_back(list->GetCheck(i) == BST_CHECKED ? 1 : 0);
  }
}

bool KColWizSmoothGuru::HasCurrentGraph() const {
  KPageClientItemView* view = WizardPageView();
  if (!view) return false;
  // Works on a copy because the function can write to the dimension. Its result is ignored on
  // purpose of this test: what counts is whether a graph handle came back.
  int d = dimension;
  PAGEHANDLE graph = 0, plot = 0, tuple = 0;
  SmoothablePlotOfPage(view->GetPage(), &d, &graph, &plot, &tuple);
  return graph != 0;
}

// Reaches the view through the dialog, so it gives null once m_pWizard has been cleared.
KPageClientItemView* KColWizSmoothGuru::WizardPageView() const {
  auto* wizard = dynamic_cast<KBaseWizardDialog*>(m_pWizard);
  return wizard ? dynamic_cast<KPageClientItemView*>(wizard->m_pSecondView) : nullptr;
}

void KColWizSmoothGuru::FillFirstCheck(CButton* check) {
  if (!check) return;
  if (GetPage() == kPageResults) {
    check->SetWindowText("Plot Results");
    check->SetCheck(plotResults ? BST_CHECKED : BST_UNCHECKED);
    check->EnableWindow(TRUE);
    return;
  }
  check->SetWindowText("Plot to current graph");
  const bool offered = HasCurrentGraph();
  // Clears the choice when there is no graph, so the disabled box does not stay checked and
  // ReadFirstCheck reads back 0.
  if (!offered) plotToCurrentGraph = 0;
  check->SetCheck(plotToCurrentGraph ? BST_CHECKED : BST_UNCHECKED);
  check->EnableWindow(offered ? TRUE : FALSE);
}

void KColWizSmoothGuru::ReadFirstCheck(CButton* check) {
  if (!check) return;
  const int on = check->GetCheck() == BST_CHECKED ? 1 : 0;
  if (GetPage() == kPageResults)
    plotResults = on;
  else
    plotToCurrentGraph = on;
}

void KColWizSmoothGuru::FillSecondCheck(CButton* check) {
  if (!check) return;
  check->SetWindowText("Create new graph");
  check->SetCheck(createNewGraph ? BST_CHECKED : BST_UNCHECKED);
}

void KColWizSmoothGuru::ReadSecondCheck(CButton* check) {
  if (check) createNewGraph = check->GetCheck() == BST_CHECKED ? 1 : 0;
}

// The view has to be fetched before m_pWizard is cleared, since WizardPageView goes through it.
// Rows that are missing get their defaults here, which is what allows finishing early. The current
// graph is recorded only if its plot is smoothable in the chosen dimension, a stricter test than
// that of HasCurrentGraph.
int KColWizSmoothGuru::Finish() {
  MakeDefaultResultRows();
  if (static_cast<int>(graphColumns.size()) < dimension) {
    graphColumns.clear();
    graphTexts.clear();
    MakeDefaultGraphRows();
  }
  pageView = WizardPageView();
  if (!pageView) plotToCurrentGraph = 0;
  currentGraph = 0;
  if (pageView) {
    int d = dimension;
    PAGEHANDLE graph = 0, plot = 0, tuple = 0;
    if (SmoothablePlotOfPage(pageView->GetPage(), &d, &graph, &plot, &tuple)) currentGraph = graph;
  }
  m_pWizard = nullptr;
  return 1;
}

// Gives 1 as soon as either of the two result rows is checked, not just the second, and 0 when the
// row count is not two.
int KColWizSmoothGuru::WantResiduals() const {
  if (resultColumns.size() != 2) return 0;
  for (int c : resultChecks)
    if (c) return 1;
  return 0;
}

LONG KColWizSmoothGuru::GetXColumn() const {
  return dataFormat == kSmoothFormatY ? kSmoothNoColumn : At(inputColumns, 0);
}

// In the Y format the only picked column is Y, at index 0. In XY and XYZ index 0 holds X and Y
// follows at index 1.
LONG KColWizSmoothGuru::GetYColumn() const { return At(inputColumns, dataFormat == kSmoothFormatY ? 0 : 1); }

LONG KColWizSmoothGuru::GetZColumn() const { return At(inputColumns, 2); }

// A column chosen for an unchecked row is not passed on: the caller gets kSmoothNoColumn instead.
LONG KColWizSmoothGuru::GetPredictedColumn() const {
  return resultChecks.size() > 0 && resultChecks[0] ? At(resultColumns, 0) : kSmoothNoColumn;
}

LONG KColWizSmoothGuru::GetResidualColumn() const {
  return resultChecks.size() > 1 && resultChecks[1] ? At(resultColumns, 1) : kSmoothNoColumn;
}

LONG KColWizSmoothGuru::GetGraphColumn(int position) const {
  return position >= 1 ? At(graphColumns, static_cast<size_t>(position - 1)) : kSmoothNoColumn;
}

KSmoothRequest KColWizSmoothGuru::Request() const {
  KSmoothRequest r;
  r.dimension = dimension;
  r.wantResiduals = WantResiduals();
  r.wantGrid = plotResults;
  r.x = GetXColumn();
  r.y = GetYColumn();
  // In 2D the third column is forced to none here and for grid3, so a leftover third entry in the
  // vectors cannot get into the request.
  r.z = dimension == 3 ? GetZColumn() : kSmoothNoColumn;
  r.predicted = GetPredictedColumn();
  r.residual = GetResidualColumn();
  r.grid1 = GetGraphColumn(1);
  r.grid2 = GetGraphColumn(2);
  r.grid3 = dimension == 3 ? GetGraphColumn(3) : kSmoothNoColumn;
  r.pageView = pageView;
  r.currentGraph = currentGraph;
  r.plotToCurrentGraph = plotToCurrentGraph;
  r.createNewGraph = createNewGraph;
  return r;
}

// Copies the choices through Request, or takes a default request for a null guru. The guru pointer
// is set in the body because a delegating constructor cannot initialise members as well.
CSmoothDlg::CSmoothDlg(KColWizSmoothGuru* smoothGuru, CWnd* view)
    : CSmoothDlg(smoothGuru ? smoothGuru->Request() : KSmoothRequest{}, view) {
  guru = smoothGuru;
}
