/*
 * Runs the graph wizards page by page and turns the answers into a graph. The choices live in the
 * builder m_pFinish: Fill methods load a page's controls from it, Read methods store the selection
 * back, and NextPage and PreviousPage choose the route from the stored style. m_pRoleTexts holds
 * the column texts of the plot selected in the builder, so the pages change plots through
 * SelectGuruPlot. CreateGraph comes last and has the builder draw. KColWizPlotGuru starts from an
 * existing plot and rebuilds it, while KHistogramGuru follows a shorter route and adds an output
 * column for the counts.
 */
#include "wizards/gurus/KColWizGraphGuru.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engines/catalog/catalog.h"
#include "foundation/Bitmaps.h"
#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "graph/KPageClientItemView.h"
#include "recorder/CRecorder.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/framework/KBaseWizardDialog.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "worksheet/KDataView.h"

namespace {

// Texts of the graph gurus (the wizards' module).
constexpr UINT kGraphWizardText = 32919;    // "Graph Wizard"
constexpr UINT kCreateGraphText = 32920;    // " - Create Graph"
constexpr UINT kAddPlotText = 32921;        // " - Add Plot"
constexpr UINT kModifyPlotText = 32922;     // " - Modify Plot"
constexpr UINT kAddingPlotText = 498;       // "Adding Plot"
constexpr UINT kCreatingGraphText = 499;    // "Creating Graph"

// Null until SetWizardHelpLookup is called; until then WizardHelpContext answers -2 for whatever
// topic is asked.
KWizardHelpLookup gHelpLookup = nullptr;

// An id of 0 means there is no text and gives an empty string, so callers can pass on a catalogue
// lookup's result without testing it first.
CString CatalogText(UINT id) {
  char buffer[CATALOG_TEXT_CHARS] = "";
  if (id) CatalogLoadString(buffer, id, 0);
  return CString(buffer);
}

// Whether a style's calculations include those beyond the single-curve ones
// (3 and 7 to 11), by the catalogue's table of valid combinations.
bool OffersExtraSymbolCalcs(LONG style) {
  // In a row, element 0 is compared with the style and element 4 with the calculation. A row that
  // cannot be read is skipped and does not end the search, and the first match settles the answer.
  const int rows = CatalogGetStyleRowCount();
  for (int i = 0; i < rows; ++i) {
    LONG row[5] = {};
    if (!CatalogGetStyleRow(i, row) || row[0] != style) continue;
    if (row[4] == 3 || (row[4] >= 7 && row[4] <= 11)) return true;
  }
  return false;
}

// Calculations 1 and 2 take no error-bar sources, and neither does -1, the answer for an empty
// selection. This test both enables the source combo and decides whether an existing plot's
// sources are read.
bool UsesErrorBarSources(LONG calc) { return calc == 0 || (calc >= 3 && calc <= 11); }

// The fraction is cut off toward zero, not rounded: 359.9 becomes "359" and -90.7 becomes "-90".
// Units 1 count in multiples of pi, so 2 becomes "2 pi".
std::string AngleText(double value, LONG units) {
  char text[64];
  // Signed: a plot's angular axis may start below zero.
  std::snprintf(text, sizeof text, "%ld%s", static_cast<long>(static_cast<LONG>(value)), units == 1 ? " pi" : "");
  return text;
}

// Returns -1 for a null list or when no row is selected. Item data of 0 is a real answer (graph
// type 0, calculation 0), so callers must test for a negative value and not for zero.
LONG ItemOfSelection(CListBox* list) {
  const int row = list ? list->GetCurSel() : -1;
  return row >= 0 ? static_cast<LONG>(list->GetItemData(row)) : -1;
}

LONG ItemOfSelection(CComboBox* combo) {
  const int row = combo ? combo->GetCurSel() : -1;
  return row >= 0 ? static_cast<LONG>(combo->GetItemData(row)) : -1;
}

}  // namespace

void SetWizardHelpLookup(KWizardHelpLookup lookup) { gHelpLookup = lookup; }
int WizardHelpContext(int topic) { return gHelpLookup ? gHelpLookup(topic) : -2; }

// ---------------------------------------------------------------------------

KColWizGraphGuru::KColWizGraphGuru(KRWzdGraphFinish* finish) : m_pFinish(finish) {
  // The guru takes ownership of the builder here. Plot 0 is selected at once so that m_pRoleTexts
  // points to a list before a page is filled or read; with a null builder it is not set up, which
  // is why the other methods test both pointers.
  m_nPage = kGuruPageGraphType;
  SelectGuruPlot(0);
  if (CWinApp* app = AfxGetApp())
    m_bAdjustableBins = app->GetProfileInt("Application", "AdjustableHistogramBins", 0);
}

KColWizGraphGuru::KColWizGraphGuru(KRWzdGraphFinish* finish, LONG typeOrStyle) : KColWizGraphGuru(finish) {
  SetStartType(typeOrStyle);
}

KColWizGraphGuru::~KColWizGraphGuru() {
  if (m_pFinish) {
    // The source pointer is fetched first because it can't be asked for once the builder is gone.
    // The source is deleted after the builder that refers to it.
    WzdBaseDataSource* source = m_pFinish->GetDataSource();
    delete m_pFinish;
    delete source;
  }
}

// Keeps the builder's current plot and m_pRoleTexts in step. Missing text lists are added up to
// the index, so index 2 with one list present adds two. The lists are held by pointer, so
// m_pRoleTexts stays valid when the outer vector grows and moves its elements. A negative index or
// a null builder changes nothing.
void KColWizGraphGuru::SelectGuruPlot(int index) {
  if (!m_pFinish || index < 0) return;
  m_pFinish->SelectPlot(index);
  while (m_plotTexts.size() <= static_cast<size_t>(index)) m_plotTexts.push_back(std::make_unique<std::vector<CString>>());
  m_pRoleTexts = m_plotTexts[static_cast<size_t>(index)].get();
}

// Finds the graph type whose style list contains the id. The order of the tests matters: an id
// that is its own style wins, then the catalogue's parent if it is one of the listed types, then
// the style family tests. An id that nothing claims is returned unchanged, and so serves as both
// type and style. For example, 2803 becomes 2800 if no earlier test takes it.
LONG KColWizGraphGuru::TypeOfStyle(LONG id) {
  if (CatalogTypeIsOwnStyle(id)) return id;
  const LONG parent = CatalogGetTypeParent(id);
  for (LONG type : {0, 200, 400, 600, 800, 1600, 2400})
    if (parent == type) return type;
  if (CatalogIsPolarStyle(id)) return 1800;
  if (CatalogIsTernaryStyle(id)) return 2600;
  if (CatalogIsStyleOfType1200(id)) return 1200;
  if (CatalogIsStyleOfType1003(id)) return 1003;
  if (id >= 2801 && id <= 2805) return 2800;
  return id;
}

// Accepts either a graph type or a style. A type opens the first page with that type selected; a
// style has answered the first two pages already, so the guru opens on the page that NextPage
// would reach from the style page, with a few direct jumps to the columns.
void KColWizGraphGuru::SetStartType(LONG value) {
  if (!m_pFinish) return;
  if (CatalogIsGraphType(value)) {
    // 2000 counts as a graph type here but stands for no particular one, so type 0 is selected in
    // its place.
    const LONG type = value == 2000 ? 0 : value;
    m_pFinish->SetGraphType(type);
    m_pFinish->SetGraphStyle(type);
    SetPage(kGuruPageGraphType);
    return;
  }
  // The style must be stored before SymbolPage is asked below, because that method reads it back
  // from the builder.
  m_pFinish->SetGraphStyle(value);
  m_pFinish->SetGraphType(TypeOfStyle(value));
  if (CatalogIsStyleOfType1400(value)) {
    // These styles get the fixed format 9, so the format page is passed over and the columns are
    // asked for directly.
    m_pFinish->SetDataFormat(9);
    SetPage(kGuruPageColumns);
  } else if (CatalogIsPolarStyle(value)) {
    SetPage(kGuruPageAngles);
  } else if (SymbolPage()) {
    SetPage(kGuruPageErrorBars);
  } else if (value == 15 || value == 16 || value == 17) {
    SetSymbolCalc(2);
    SetPage(kGuruPageDataFormat);
  } else if (value == 1004) {
    m_pFinish->SetDataFormat(7);
    SetPage(kGuruPageColumns);
  } else {
    SetPage(kGuruPageDataFormat);
  }
}

// Decides whether the error-bar page belongs to the route. NextPage, PreviousPage and SetStartType
// all ask it, so that going back passes the same pages as going forward. The builder must not be
// null here; those callers test it first.
bool KColWizGraphGuru::SymbolPage() const {
  const LONG style = m_pFinish->GetGraphStyle();
  return CatalogIsErrorBarStyle(style) && (CatalogIsSingleCurveStyle(style) || OffersExtraSymbolCalcs(style));
}

// The builder takes the three calculations in one call, so the two error-bar sources are read back
// and handed over unchanged. SetErrorCalcs does the same the other way round. Both need a builder.
void KColWizGraphGuru::SetSymbolCalc(LONG calc) {
  m_pFinish->SetCalculations(calc, m_pFinish->GetErrorBarCalc1(), m_pFinish->GetErrorBarCalc2());
}

void KColWizGraphGuru::SetErrorCalcs(LONG first, LONG second) {
  m_pFinish->SetCalculations(m_pFinish->GetSymbolCalc(), first, second);
}

void KColWizGraphGuru::SetAngles(LONG units, double start, double end) { m_pFinish->SetAngularUnits(units, start, end); }

// Writes the default angles of the current units as texts. Units 3 have no defaults here and leave
// the texts alone. With onlyEmpty set, a text that is already there is kept, so returning to the
// page does not wipe out what was typed.
void KColWizGraphGuru::FormatDefaultAngles(bool onlyEmpty) {
  const LONG units = m_pFinish->GetAngularUnits();
  if (units == 3) return;
  if (!onlyEmpty || m_strStartAngle.IsEmpty())
    m_strStartAngle = AngleText(CatalogGetDefaultStartAngle(units), units).c_str();
  if (!onlyEmpty || m_strEndAngle.IsEmpty())
    m_strEndAngle = AngleText(CatalogGetDefaultEndAngle(units), units).c_str();
}

// ---------------------------------------------------------------------------
// Guru operations

int KColWizGraphGuru::GetSelectionPattern() {
  switch (m_pFinish ? m_pFinish->GetDataFormat() : -1) {
    case 2: case 26: case 39: case 58: case 59: case 60: case 61:
      return 1;
    case 8: case 28: case 38: case 64:
      return 2;
    case 56: case 57: case 62: case 63:
      return 3;
    default:
      return 0;
  }
}

BOOL KColWizGraphGuru::IsSecondComboEnabled(LONG code) {
  return GetPage() == kGuruPageErrorBars && UsesErrorBarSources(code);
}

void KColWizGraphGuru::GetTitle(CString& title) {
  title = LoadWizardString(kGraphWizardText) +
          LoadWizardString(m_pFinish && m_pFinish->IsAddingToGraph() ? kAddPlotText : kCreateGraphText);
}

// Returns the page that follows, or 0 when there is none. This is more than a query: on some
// routes it also stores a calculation or a data format in the builder for a page that is skipped,
// so calling it can change the choices.
int KColWizGraphGuru::NextPage() {
  if (!m_pFinish) return 0;
  const LONG style = m_pFinish->GetGraphStyle();
  switch (GetPage()) {
    case kGuruPageGraphType:
      // A type without a style list goes straight on to the style page's routing, as if its style
      // had just been chosen there. ReadColumnList has by then stored the type as the style if it
      // is its own style.
      if (CatalogTypeHasStyles(m_pFinish->GetGraphType())) return kGuruPageGraphStyle;
      [[fallthrough]];
    case kGuruPageGraphStyle:
      if (CatalogIsErrorBarStyle(style)) {
        if (SymbolPage()) return kGuruPageErrorBars;
        // These styles do not get the error-bar page when SymbolPage refuses them, so the
        // calculation that page would have asked for is set here. The format list depends on it,
        // which is why it must be stored before the format page is filled.
        if (style == 15 || style == 16 || style == 17) SetSymbolCalc(2);
        return kGuruPageDataFormat;
      }
      if (CatalogIsPolarStyle(style)) return kGuruPageAngles;
      if (style == 2201) return m_bAdjustableBins ? kGuruPageBins : kGuruPageDataFormat;
      if (style == 1004) {
        // Style 1004 has one fixed format, so the format page is left out. PreviousPage mirrors
        // this by going from the columns back to the style page.
        m_pFinish->SetDataFormat(7);
        return kGuruPageColumns;
      }
      return kGuruPageDataFormat;
    case kGuruPageDataFormat:
      return kGuruPageColumns;
    case kGuruPageAngles:
    case kGuruPageErrorBars:
    case kGuruPageBins:
      return kGuruPageDataFormat;
    default:
      // From the columns page, Next leads to the columns page again, now for a further plot. This
      // needs enough columns for the current plot and a style and format that allow more plots;
      // otherwise 0 ends the route.
      return m_pFinish->GetColumnCount() >= GetMinColumns() &&
                     CatalogAllowsMorePlots(style, m_pFinish->GetDataFormat())
                 ? kGuruPageColumns
                 : 0;
  }
}

int KColWizGraphGuru::PreviousPage() {
  if (!m_pFinish) return 0;
  const LONG style = m_pFinish->GetGraphStyle();
  switch (GetPage()) {
    case kGuruPageGraphStyle:
      return kGuruPageGraphType;
    case kGuruPageDataFormat:
      // The tests retrace NextPage: whichever page led to the format page is shown again. A change
      // to the route in one method needs the same change in the other, or Back would land on a
      // page that was never visited.
      if (SymbolPage()) return kGuruPageErrorBars;
      if (CatalogIsPolarStyle(style)) return kGuruPageAngles;
      if (style == 2201 && m_bAdjustableBins) return kGuruPageBins;
      return CatalogTypeHasStyles(m_pFinish->GetGraphType()) ? kGuruPageGraphStyle : kGuruPageGraphType;
    case kGuruPageColumns:
      // With a second or later plot, Back stays on the columns page, and MovePage then selects the
      // plot before it.
      if (m_pFinish->GetCurrentPlot() > 0) return kGuruPageColumns;
      return style == 1004 ? kGuruPageGraphStyle : kGuruPageDataFormat;
    case kGuruPageAngles:
    case kGuruPageErrorBars:
    case kGuruPageBins:
      return kGuruPageGraphStyle;
    default:
      return 0;
  }
}

int KColWizGraphGuru::GetPageLayout(int page) {
  // The wizard's layouts for what each page fills: the choice lists of the
  // type, style and format pages, the roles, the units with their angles,
  // the symbol and two error-bar sources, the bin count. (The catalogue's
  // own page layouts describe the Graph Wizard sheet's pages.)
  switch (page) {
    case kGuruPageGraphType:
    case kGuruPageGraphStyle:
    case kGuruPageDataFormat: return kLayoutList;
    case kGuruPageColumns: return kLayoutColumns;
    case kGuruPageAngles: return kLayoutComboTwoEdits;
    case kGuruPageErrorBars: return kLayoutThreeCombos;
    case kGuruPageBins: return kLayoutEdit;
    default: return static_cast<int>(CatalogGetPageLayout(page));
  }
}

void KColWizGraphGuru::MovePage(int step) {
  // The page is noted before the base class moves, because a step from the columns page to itself
  // is what marks a change of plot. Other moves need nothing more here.
  const int old = GetPage();
  KColWizGuru::MovePage(step);
  if (old != kGuruPageColumns || GetPage() != kGuruPageColumns || !m_pFinish) return;
  int index = m_pFinish->GetCurrentPlot();
  if (step > 0) {
    SelectGuruPlot(index + 1);
  } else if (step < 0 && index > 0) {
    // A plot left with too few columns is emptied before stepping back, so no half-filled plot
    // remains behind the one now shown. Its texts go with its columns, since both are matched by
    // position. With a minimum of 2 and one column picked, that one pick is dropped.
    if (m_pFinish->GetColumnCount() < GetMinColumns()) {
      m_pFinish->RemoveColumn(-1);
      if (m_pRoleTexts) m_pRoleTexts->clear();
    }
    SelectGuruPlot(index - 1);
  }
}

void KColWizGraphGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) {
  const int page = GetPage();
  prompt1 = CatalogText(CatalogGetPagePromptId(page));
  prompt2 = CatalogText(CatalogGetPageSecondPromptId(page));
  prompt3 = CatalogText(CatalogGetPageThirdPromptId(page));
  if (page != kGuruPageColumns || !m_pFinish) return;
  CString role;
  // Rows count from 0 but role positions from 1, so row 0 asks for the name of role 1.
  GetRoleName(role, row + 1);
  prompt1 += role;
  const int index = m_pFinish->GetCurrentPlot();
  // The first plot carries no number. From the second on the prompts name it, counted from 1:
  // index 1 shows " (Plot 2)".
  if (index > 0) {
    char plot[32];
    std::snprintf(plot, sizeof plot, " (Plot %d)", index + 1);
    prompt1 += plot;
    prompt2 += plot;
  }
}

void KColWizGraphGuru::GetRoleName(CString& name, int position) {
  char buffer[CATALOG_TEXT_CHARS] = "";
  if (m_pFinish)
    CatalogGetColumnRoleName(position, m_pFinish->GetGraphStyle(), m_pFinish->GetDataFormat(), buffer,
                             static_cast<int>(sizeof buffer));
  std::string text = buffer;
  // Makes the name end in exactly one separator whether or not the catalogue text has it: "X"
  // becomes "X: " and "X: " stays as it is. The length is tested first because size() - 2 would
  // wrap around for a text shorter than two characters.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, ": ") != 0) text += ": ";
  name = text.c_str();
}

int KColWizGraphGuru::GetHelpContext() {
  switch (GetPage()) {
    case kGuruPageGraphType: return WizardHelpContext(5);
    case kGuruPageGraphStyle: return WizardHelpContext(6);
    case kGuruPageDataFormat: return WizardHelpContext(37);
    case kGuruPageColumns: return WizardHelpContext(35);
    case kGuruPageAngles: return WizardHelpContext(36);
    case kGuruPageErrorBars: return WizardHelpContext(38);
    default: return -2;
  }
}

BOOL KColWizGraphGuru::CanFinish() {
  // Finishing is possible on the columns page once the current plot has its minimum. The page test
  // matters because GetMinColumns answers 0 elsewhere, which any count would satisfy.
  return GetPage() == kGuruPageColumns && m_pFinish && m_pFinish->GetColumnCount() >= GetMinColumns();
}

BOOL KColWizGraphGuru::CanCancel() {
  Finish();
  return TRUE;
}

int KColWizGraphGuru::GetMinColumns() {
  if (GetPage() != kGuruPageColumns || !m_pFinish) return 0;
  return static_cast<int>(CatalogGetFormatMinColumns(m_pFinish->GetDataFormat()));
}

int KColWizGraphGuru::GetMaxColumns() {
  if (GetPage() != kGuruPageColumns || !m_pFinish) return 0;
  // The limit belongs to the data format and is 0 away from the columns page. FillColumnList uses
  // it to cap the rows it shows.
  return static_cast<int>(CatalogGetFormatMaxColumns(m_pFinish->GetDataFormat()));
}

void KColWizGraphGuru::FillColumnCombo(CComboBox* combo) {
  if (!combo || !m_pFinish) return;
  combo->ResetContent();
  const HWND h = combo->GetSafeHwnd();
  switch (GetPage()) {
    case kGuruPageColumns:
      if (m_pWizard) m_pWizard->ListWorksheetColumns();
      break;
    case kGuruPageAngles:
      // Units 3, which keep the angles as they are, come last in the list. The number is stored as
      // item data, so the order shown can change without affecting what ReadColumnCombo gets.
      for (LONG units : {0, 1, 2, 4, 5, 6, 7, 8, 3}) CatalogAddComboItem(h, CatalogGetAngularUnitsNameId(units), units);
      CatalogSelectComboItem(h, m_pFinish->GetAngularUnits());
      FormatDefaultAngles(true);
      break;
    case kGuruPageErrorBars: {
      const LONG style = m_pFinish->GetGraphStyle();
      const bool single = CatalogIsSingleCurveStyle(style) != 0;
      const bool extra = OffersExtraSymbolCalcs(style);
      struct Entry {
        // An entry with 0 is offered for every style on this page. A style that is single-curve
        // but has no extra calculations is offered 1, 2, 0, 6, 4 and 5, in that order; a style
        // that is both gets the whole table.
        LONG calc;
        char only;  // '*' single-curve styles, '+' styles with the extra calculations
      } entries[] = {{1, 0}, {2, 0}, {0, '*'}, {3, '+'}, {10, '+'}, {6, '*'}, {9, '+'}, {11, '+'},
                     {4, '*'}, {7, '+'}, {5, '*'}, {8, '+'}};
      for (const Entry& e : entries) {
        if ((e.only == '*' && !single) || (e.only == '+' && !extra)) continue;
        CatalogAddComboItem(h, CatalogGetSymbolCalcNameId(e.calc), e.calc);
      }
      CatalogSelectComboItem(h, m_pFinish->GetSymbolCalc());
      break;
    }
    default:
      break;
  }
}

void KColWizGraphGuru::FillSecondCombo(CComboBox* combo) {
  if (!combo || !m_pFinish) return;
  combo->ResetContent();
  if (GetPage() != kGuruPageErrorBars) return;
  // The list order is the display order, and the number travels as item data. The combo is emptied
  // before the page test, so leaving the error-bar page does not leave old sources in it.
  for (LONG calc : {4, 0, 12, 13, 1, 14, 15, 2, 3, 10, 11, 6, 17})
    CatalogAddComboItem(combo->GetSafeHwnd(), CatalogGetErrorBarCalcNameId(calc), calc);
  CatalogSelectComboItem(combo->GetSafeHwnd(), m_pFinish->GetErrorBarCalc1());
}

void KColWizGraphGuru::FillThirdCombo(CComboBox* combo) {
  if (!combo || !m_pFinish) return;
  combo->ResetContent();
  if (GetPage() != kGuruPageErrorBars) return;
  // The first nine sources match those of the second combo. The last four differ, with 9, 8, 7 and
  // 16 here in place of 10, 11, 6 and 17.
  for (LONG calc : {4, 0, 12, 13, 1, 14, 15, 2, 3, 9, 8, 7, 16})
    CatalogAddComboItem(combo->GetSafeHwnd(), CatalogGetErrorBarCalcNameId(calc), calc);
  CatalogSelectComboItem(combo->GetSafeHwnd(), m_pFinish->GetErrorBarCalc2());
}

void KColWizGraphGuru::FillGraphTypeList(KExtendedListBox* list) {
  const HWND h = list->GetSafeHwnd();
  CatalogFillTypeList(h, m_pFinish->GetGraphType());
  CatalogAddTypeToList(h, 2400);
  // Type 1002 is listed when the application's profile switches it on; the default of 0 leaves it
  // out.
  if (CWinApp* app = AfxGetApp())
    if (app->GetProfileInt("GraphTypes", "RibbonPlot", 0)) CatalogAddTypeToList(h, 1002);
}

void KColWizGraphGuru::FillStyleList(KExtendedListBox* list) {
  CatalogFillStyleList(list->GetSafeHwnd(), m_pFinish->GetGraphType(), m_pFinish->GetGraphStyle());
}

void KColWizGraphGuru::FillColumnList(KExtendedListBox* list) {
  if (!list || !m_pFinish) return;
  list->ResetContent();
  switch (GetPage()) {
    case kGuruPageGraphType:
      FillGraphTypeList(list);
      CatalogSelectListItem(list->GetSafeHwnd(), m_pFinish->GetGraphType());
      break;
    case kGuruPageGraphStyle:
      FillStyleList(list);
      break;
    case kGuruPageDataFormat:
      CatalogFillFormatList(list->GetSafeHwnd(), m_pFinish->GetGraphStyle(), m_pFinish->GetSymbolCalc());
      CatalogSelectListItem(list->GetSafeHwnd(), m_pFinish->GetDataFormat());
      break;
    case kGuruPageColumns: {
      // The builder can hold more columns than the format takes, for example after a change of
      // format, so the rows are capped at the format's maximum.
      const int count = std::min(m_pFinish->GetColumnCount(), GetMaxColumns());
      for (int i = 0; i < count; ++i) {
        LONG code = 0, first = 0, last = 0;
        m_pFinish->GetColumn(i, &code, &first, &last);
        CString text;
        // A column without a stored text gets an empty row instead of an index past the end of the
        // list.
        if (m_pRoleTexts && static_cast<size_t>(i) < m_pRoleTexts->size()) text = (*m_pRoleTexts)[static_cast<size_t>(i)];
        const int row = list->AddString(text);
        // The row carries the column code as item data and the row range as its two values.
        // ReadColumnList rebuilds the builder's columns from these three, so all must be set.
        list->SetItemData(row, static_cast<DWORD_PTR>(code));
        list->SetRowValue1(row, first);
        list->SetRowValue2(row, last);
      }
      break;
    }
    default:
      break;
  }
}

void KColWizGraphGuru::ReadColumnList(KExtendedListBox* list) {
  if (!list || !m_pFinish) return;
  switch (GetPage()) {
    case kGuruPageGraphType: {
      const LONG type = ItemOfSelection(list);
      if (type < 0) break;
      // The style is replaced along with the type when the type is its own style. Otherwise the
      // old style stays until the style page is read, and DescribedTypeOrStyle deals with that
      // gap.
      m_pFinish->SetGraphType(type);
      if (CatalogTypeIsOwnStyle(type)) m_pFinish->SetGraphStyle(type);
      break;
    }
    case kGuruPageGraphStyle:
      if (ItemOfSelection(list) >= 0) m_pFinish->SetGraphStyle(ItemOfSelection(list));
      break;
    case kGuruPageDataFormat:
      if (ItemOfSelection(list) >= 0) m_pFinish->SetDataFormat(ItemOfSelection(list));
      break;
    case kGuruPageColumns: {
      // The columns are rebuilt from the list, not patched. Texts and columns are cleared together
      // and added together, so text i belongs to column i afterwards.
      if (m_pRoleTexts) m_pRoleTexts->clear();
      m_pFinish->RemoveColumn(-1);
      int position = 0;
      for (int i = 0; i < list->GetCount(); ++i) {
        const LONG code = static_cast<LONG>(list->GetItemData(i));
        // Unassigned rows are left out and the rest close up. Rows holding columns 4, unassigned
        // and 7 are stored as positions 0 and 1, so a role is decided by the order of the assigned
        // rows.
        if (code == kColumnUnassigned) continue;
        m_pFinish->SetColumn(position++, code, list->GetRowValue1(i), list->GetRowValue2(i));
        CString text;
        list->GetText(i, text);
        if (m_pRoleTexts) m_pRoleTexts->push_back(text);
      }
      break;
    }
    default:
      break;
  }
}

void KColWizGraphGuru::FillFirstEdit(CEdit* edit) {
  if (!edit) return;
  if (GetPage() == kGuruPageAngles) {
    edit->SetWindowText(m_strStartAngle);
  } else if (GetPage() == kGuruPageBins) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(m_nBinCount));
    edit->SetWindowText(text);
  }
}

void KColWizGraphGuru::FillSecondEdit(CEdit* edit) {
  if (edit && GetPage() == kGuruPageAngles) edit->SetWindowText(m_strEndAngle);
}

void KColWizGraphGuru::ReadColumnCombo(CComboBox* combo) {
  if (!m_pFinish) return;
  const LONG item = ItemOfSelection(combo);
  if (item < 0) return;
  if (GetPage() == kGuruPageAngles) {
    // Units 3 keep the builder's present angles. Other units bring their own default range and
    // overwrite both texts, because angles in the old units would be wrong in the new ones.
    if (item == 3) {
      SetAngles(3, m_pFinish->GetStartAngle(), m_pFinish->GetEndAngle());
    } else {
      SetAngles(item, CatalogGetDefaultStartAngle(item), CatalogGetDefaultEndAngle(item));
      FormatDefaultAngles(false);
    }
  } else if (GetPage() == kGuruPageErrorBars) {
    SetSymbolCalc(item);
  }
}

void KColWizGraphGuru::ReadSecondCombo(CComboBox* combo) {
  if (m_pFinish && GetPage() == kGuruPageErrorBars && ItemOfSelection(combo) >= 0)
    SetErrorCalcs(ItemOfSelection(combo), m_pFinish->GetErrorBarCalc2());
}

void KColWizGraphGuru::ReadThirdCombo(CComboBox* combo) {
  if (m_pFinish && GetPage() == kGuruPageErrorBars && ItemOfSelection(combo) >= 0)
    SetErrorCalcs(m_pFinish->GetErrorBarCalc1(), ItemOfSelection(combo));
}

void KColWizGraphGuru::ReadFirstEdit(CEdit* edit) {
  if (!edit) return;
  CString text;
  edit->GetWindowText(text);
  if (GetPage() == kGuruPageAngles) {
    m_strStartAngle = text;
  } else if (GetPage() == kGuruPageBins) {
    // Text that is not a number gives 0. The value is stored without a range test; KHistogramGuru
    // tests it when the user moves on.
    m_nBinCount = std::atol(text);
    if (m_pFinish) m_pFinish->SetBinCount(m_nBinCount);
  }
}

void KColWizGraphGuru::ReadSecondEdit(CEdit* edit) {
  if (!edit || GetPage() != kGuruPageAngles) return;
  char line[256] = "";
  // GetLine does not end the text with a zero, so it is added here. The clamp keeps the index
  // inside the 256-character buffer, and an empty line gives an empty text.
  const int n = edit->GetLine(0, line, 255);
  line[std::max(0, std::min(n, 255))] = 0;
  m_strEndAngle = line;
}

// The entry the type and style pages describe: the item, except on the style
// page while none of the shown styles is selected (the plot's style belongs to
// another type), where the graph type whose styles are listed is described.
LONG KColWizGraphGuru::DescribedTypeOrStyle(LONG item) {
  // For example, after type 200 is picked while the style still belongs to type 400, the parent
  // differs from the chosen type and type 200 is described.
  if (GetPage() == kGuruPageGraphStyle && m_pFinish && CatalogGetTypeParent(item) != m_pFinish->GetGraphType())
    return m_pFinish->GetGraphType();
  return item;
}

void KColWizGraphGuru::GetPageBitmap(HBITMAP* bitmap, LONG item) {
  if (!bitmap) return;
  UINT id = 0;
  switch (GetPage()) {
    case kGuruPageGraphType:
    case kGuruPageGraphStyle: id = CatalogGetTypePictureId(DescribedTypeOrStyle(item)); break;
    case kGuruPageDataFormat: id = CatalogGetFormatPictureId(item); break;
    case kGuruPageErrorBars: id = CatalogGetSymbolCalcPictureId(item, m_pFinish ? m_pFinish->GetGraphStyle() : 0); break;
    default: id = CatalogGetPagePictureId(GetPage()); break;
  }
  *bitmap = id ? CatalogLoadPicture(id) : nullptr;
}

void KColWizGraphGuru::GetInstruction(CString& text, LONG item) {
  UINT id = 0;
  switch (GetPage()) {
    case kGuruPageGraphType:
    case kGuruPageGraphStyle: id = CatalogGetTypeDescriptionId(DescribedTypeOrStyle(item)); break;
    case kGuruPageDataFormat: id = CatalogGetFormatDescriptionId(item); break;
    case kGuruPageColumns: id = CatalogGetPageInstructionId(kGuruPageColumns); break;
    case kGuruPageErrorBars: id = CatalogGetSymbolCalcDescriptionId(item); break;
    default: break;
  }
  text = CatalogText(id);
}

void KColWizGraphGuru::GetPageTitle(CString& text, LONG) { text = CatalogText(CatalogGetPageTitleId(GetPage())); }

// ---------------------------------------------------------------------------
// The graph

KGraphGraph* KColWizGraphGuru::CreateGraph(KGraphPage* page, KPageClientItemView* pageView) {
  if (!m_pFinish || !page) return nullptr;
  const bool adding = m_pFinish->IsAddingToGraph() != 0;
  // The undo state is saved before the builder touches the page. A nonzero result stops the work
  // while the page is still unchanged.
  if (pageView &&
      pageView->SaveUndoState(LoadWizardString(adding ? kAddingPlotText : kCreatingGraphText)) != 0)
    return nullptr;
  KGraphGraph* graph = m_pFinish->BuildGraph(*page);
  RecordMacro(adding ? "AddWizardPlot" : "CreateWizardGraph");
  if ((adding || m_pFinish->GetTargetGraph()) && graph) {
    // The plots joined a graph already on the page.
    graph->SetOwnsHandle(FALSE);
    delete graph;
    return nullptr;
  }
  return graph;
}

void KColWizGraphGuru::RecordMacro(const char* method) {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || !recorder->IsRecordingActive() || !m_pFinish) return;
  // The current plot is the last one, so its index plus one is the number of plots. The loops
  // below select each plot in turn and finish on this same index, which leaves the builder's
  // selection as it was.
  const int plots = m_pFinish->GetCurrentPlot() + 1;
  std::vector<int> counts;
  LONG total = 0;
  for (int e = 0; e < plots; ++e) {
    m_pFinish->SelectPlot(e);
    const int n = m_pFinish->GetColumnCount();
    counts.push_back(n);
    if (n <= 0) break;
    total += n;
  }
  std::string columns = "ColumnsPerPlot";
  recorder->DeclareArray(columns, 3, total);
  // k runs on across the plots and does not restart. With plots of 2 and 3 columns, the second
  // plot fills positions 2 to 4. The entries 0, 1 and 2 hold the column code, the first row and
  // the last row.
  LONG k = 0;
  for (int e = 0; e < plots; ++e) {
    m_pFinish->SelectPlot(e);
    const int n = m_pFinish->GetColumnCount();
    for (int i = 0; i < n; ++i, ++k) {
      LONG code = 0, first = 0, last = 0;
      m_pFinish->GetColumn(i, &code, &first, &last);
      if (n == 1) {
        recorder->RecordArrayElementInt(columns, 0, code);
        recorder->RecordArrayElementInt(columns, 1, first);
        recorder->RecordArrayElementInt(columns, 2, last);
      } else {
        recorder->RecordArrayElement2Int(columns, 0, k, code);
        recorder->RecordArrayElement2Int(columns, 1, k, first);
        recorder->RecordArrayElement2Int(columns, 2, k, last);
      }
    }
  }
  std::string perPlot = "PlotColumnCountArray";
  recorder->DeclareArray(perPlot, plots, 1);
  for (int i = 0; i < plots; ++i) {
    m_pFinish->SelectPlot(i);
    recorder->RecordArrayElementInt(perPlot, i, m_pFinish->GetColumnCount());
  }
  const std::string type = static_cast<const char*>(CatalogText(CatalogGetTypeNameId(m_pFinish->GetGraphType())));
  const std::string style = static_cast<const char*>(CatalogText(CatalogGetTypeNameId(m_pFinish->GetGraphStyle())));
  const std::string format = static_cast<const char*>(CatalogText(CatalogGetFormatNameId(m_pFinish->GetDataFormat())));
  const std::string symbol = static_cast<const char*>(CatalogText(CatalogGetSymbolCalcNameId(m_pFinish->GetSymbolCalc())));
  const std::string error1 =
      static_cast<const char*>(CatalogText(CatalogGetErrorBarCalcNameId(m_pFinish->GetErrorBarCalc1())));
  const std::string error2 =
      static_cast<const char*>(CatalogText(CatalogGetErrorBarCalcNameId(m_pFinish->GetErrorBarCalc2())));
  const std::string units =
      static_cast<const char*>(CatalogText(CatalogGetAngularUnitsNameId(m_pFinish->GetAngularUnits())));
  recorder->RecordGraphWizardCall("ActiveDocument.CurrentPageItem", method, type, style, format, columns, perPlot,
                                  symbol, error1, units, m_pFinish->GetStartAngle(), m_pFinish->GetEndAngle(), "",
                                  false, error2, true);
}

// ---------------------------------------------------------------------------
// Modify plot

KColWizPlotGuru::KColWizPlotGuru(KRWzdGraphFinish* finish, LONG style, PAGEHANDLE plot, HWND pageWindow,
                                 WPARAM option)
    : KColWizGraphGuru(finish, style) {
  if (!m_pFinish) return;
  // Kept for CreateGraph, which compares them with the final choice, and for the type list, which
  // offers types that suit the original style. They are taken after the base constructor has
  // stored the style and its type.
  m_nStartType = m_pFinish->GetGraphType();
  m_nStartStyle = m_pFinish->GetGraphStyle();
  m_hGraph = plot ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 41, 0)) : 0;
  // The three wrappers are made even when there is no plot to attach, and the early return below
  // leaves them empty. The destructor deletes them in either case.
  m_pPage = pageWindow ? new KGraphPage(pageWindow) : new KGraphPage();
  m_pGraph = new KGraphGraph();
  m_pPlot = new KGraphPlot();
  if (!plot || !m_hGraph) return;
  m_pGraph->FromHandle(*m_pPage, m_hGraph);
  // The graph and the plot belong to the page. Both wrappers give up ownership right after
  // attaching, so closing the wizard does not delete what it was opened on.
  m_pGraph->SetOwnsHandle(FALSE);
  m_pGraph->SetCurrentPlot(plot);
  m_pPlot->Attach(plot, m_pPage->GetHandle());
  m_pPlot->SetOwnsHandle(FALSE);
  KGraphPlot& p = *m_pPlot;

  const LONG format = CatalogGetPlotFormat(plot);
  m_pFinish->SetDataFormat(format);
  const bool flag88 = CatalogFormatFlag88(format) != 0;
  const LONG s = static_cast<LONG>(p.GetAttribute(832));
  const bool s15 = s == 15 || s == 16;
  LONG calc;
  if (CatalogIsErrorColumnFormat(format) || !CatalogIsErrorBarStyle(m_pFinish->GetGraphStyle())) {
    // The tuple's row end (2328, -2 for none) picks the calculation.
    calc = static_cast<LONG>(p.GetTuple().GetAttribute(2328)) == -2 ? 1 : 2;
  } else {
    // The dimension is chosen before the tuple's attributes are read: 1 when s is 4, 11 or 15,
    // otherwise 2. The error-bar sources further down are read after this choice too.
    p.SetDimension((s == 11 || s == 15 || s == 4) ? 1 : 2);
    const LONG t = static_cast<LONG>(p.GetTuple().GetAttribute(2331));
    if (flag88)
      calc = t == 250 ? 9 : t == 300 ? 7 : t == 301 ? 8 : 3;
    else if (s15)
      calc = t == 250 ? 11 : 10;
    else
      calc = t == 250 ? 6 : t == 300 ? 4 : t == 301 ? 5 : 0;
  }
  // An option from 101 to 105 overrides the calculation found in the plot. The variant follows the
  // format and s: option 102 gives 9 when flag88 is set, 11 when s is 15 or 16, and 6 otherwise.
  // Other options keep what was read.
  switch (option) {
    case 101: calc = flag88 ? 3 : (s15 ? 10 : 0); break;
    case 102: calc = flag88 ? 9 : (s15 ? 11 : 6); break;
    case 103: calc = flag88 ? 7 : 4; break;
    case 104: calc = flag88 ? 8 : 5; break;
    case 105: calc = 1; break;
    default: break;
  }
  LONG error1 = 0, error2 = 0;
  // For calculations 1 and 2 the sources stay 0, since the plot's attributes would have no meaning
  // there.
  if (UsesErrorBarSources(calc)) {
    error1 = wzd_builder::ErrorBarCalcOfCode(static_cast<LONG>(p.GetTuple().GetAttribute(2329)));
    error2 = wzd_builder::ErrorBarCalcOfCode(static_cast<LONG>(p.GetTuple().GetAttribute(2330)));
  }
  m_pFinish->SetCalculations(calc, error1, error2);

  LONG columns[192] = {};
  int count = CatalogGetPlotColumns(plot, format, m_pFinish->GetGraphStyle(), columns, 192);
  count = CatalogAdjustPlotColumns(plot, columns, count, m_pFinish->GetGraphStyle(), format);
  // The defaults cover the whole column and are passed to PlotRowLimit, which can replace them
  // with the plot's own range. The same range is then used for every column of the plot.
  LONG first = 0, last = kPickWholeColumnLastRow;
  KGraphPlotBuilder::PlotRowLimit(plot, &first, &last);
  SelectGuruPlot(0);
  m_pFinish->RemoveColumn(-1);
  // The texts are cleared with the columns and stay empty for now, because m_pWizard is needed for
  // the column titles. FillColumnList adds them later.
  m_pRoleTexts->clear();
  for (int i = 0; i < count; ++i) m_pFinish->SetColumn(i, columns[i], first, last);
  // Run again now that the plot has been read, to open the page that suits its style. It comes
  // before the angles, which are set below for polar styles.
  SetStartType(m_pFinish->GetGraphStyle());

  if (CatalogIsPolarStyle(m_pFinish->GetGraphStyle())) {
    p.SetDimension(2);
    const auto axis = static_cast<PAGEHANDLE>(p.GetAttribute(777));
    // The range used when the plot has no angular axis, together with units 3, which take the
    // angles as given.
    double minimum = 0, maximum = 360;
    LONG units = 3;
    if (axis) {
      PageGetObjectAttribute(axis, 1030, reinterpret_cast<PAGEVALUE>(&minimum));
      PageGetObjectAttribute(axis, 1031, reinterpret_cast<PAGEVALUE>(&maximum));
      const LONG kind = static_cast<LONG>(PageGetObjectAttribute(axis, 1135, 0));
      units = kind == 2 ? 1 : kind == 3 ? 2 : 3;
    }
    if (units == 1) {
      // Turns radians into multiples of pi. The factor is slightly larger than 1/pi, so a full
      // turn of 6.2831853 gives about 2.0000017 and is cut to 2; a factor a little too small would
      // give 1.
      minimum *= 0.31831015504887655;
      maximum *= 0.31831015504887655;
    }
    const double start = std::trunc(minimum), end = std::trunc(maximum);
    SetAngles(units, start, end);
    m_strStartAngle = AngleText(start, units).c_str();
    m_strEndAngle = AngleText(end, units).c_str();
  }
}

void KColWizPlotGuru::FillColumnList(KExtendedListBox* list) {
  // The plot's columns get their role texts once a wizard can name them.
  if (GetPage() == kGuruPageColumns && m_pRoleTexts && m_pWizard && m_pFinish &&
      m_pRoleTexts->size() < static_cast<size_t>(m_pFinish->GetColumnCount())) {
    // Reached when there are fewer texts than columns, as after the constructor. The whole list is
    // built anew so that positions match; texts stored later by ReadColumnList are complete and
    // are left alone.
    m_pRoleTexts->clear();
    for (int i = 0; i < m_pFinish->GetColumnCount(); ++i) {
      LONG code = 0, first = 0, last = 0;
      m_pFinish->GetColumn(i, &code, &first, &last);
      CString name, title;
      GetRoleName(name, i + 1);
      m_pWizard->GetColumnTitle(title, code);
      m_pRoleTexts->push_back(name + title);
    }
  }
  KColWizGraphGuru::FillColumnList(list);
}

KColWizPlotGuru::~KColWizPlotGuru() {
  // The engine's objects stay on the page.
  delete m_pPlot;
  delete m_pGraph;
  if (m_pPage) m_pPage->SetOwnsHandle(FALSE);
  delete m_pPage;
}

void KColWizPlotGuru::GetTitle(CString& title) {
  title = LoadWizardString(kGraphWizardText) + LoadWizardString(kModifyPlotText);
}

void KColWizPlotGuru::FillGraphTypeList(KExtendedListBox* list) {
  const HWND h = list->GetSafeHwnd();
  // The original style decides the list, not the current one, so picking another type does not
  // change which types are offered when the user comes back to this page.
  const LONG style = m_nStartStyle;
  std::vector<LONG> types;
  if (CatalogIsStyleOfType1400(style))
    types = {1400};
  else if (CatalogIsStyleOfType1200(style))
    types = {1200};
  else if (CatalogIsPolarStyle(style))
    types = {1800};
  else if (style == 1001 || CatalogIs3DStyle(style))
    types = {1000, 1003, 1001, 1006};
  else
    types = {0, 200, 400, 2800, 600, 800, 1600, 2400};
  for (LONG type : types) CatalogAddTypeToList(h, type);
  CatalogSelectListItem(h, m_pFinish->GetGraphType());
}

KGraphGraph* KColWizPlotGuru::CreateGraph(KGraphPage* page, KPageClientItemView*) {
  if (!m_pFinish || !page || !m_pPlot) return nullptr;
  // 1 when both type and style are what they were at the start. Changing either, even to a style
  // of the same type, gives 0.
  const LONG keep =
      m_pFinish->GetGraphType() == m_nStartType && m_pFinish->GetGraphStyle() == m_nStartStyle ? 1 : 0;
  m_pFinish->RebuildPlot(*page, *m_pPlot, keep, 0);
  RecordMacro("ModifyWizardPlot");
  // The plot was changed in place, so there is no new graph to hand back.
  return nullptr;
}

// ---------------------------------------------------------------------------
// Histogram

namespace {

constexpr UINT kHistogramTitle = 20214;
constexpr UINT kSourceRole = 20204;
constexpr UINT kOutputRole = 20205;
constexpr UINT kSourcePrompt = 20206;
constexpr UINT kOutputPrompt = 20207;
constexpr UINT kSelectedColumns = 20208;
constexpr UINT kSourceInstruction = 20209;
constexpr UINT kOutputInstruction = 20210;
constexpr UINT kStyleTitle = 20211;
constexpr UINT kFirstStyleName = 20215;
constexpr UINT kBinsInstruction = 20222;
constexpr UINT kBuckets = 20223;
constexpr UINT kGraphStyles = 20227;
constexpr const char* kReplaceOutputQuestion =
    "The output column \"%s\" holds data. Do you want the histogram's counts to replace it?";
constexpr const char* kBadBucketCount = "The number of buckets must be a whole number from 1 to 1000.";
constexpr LONG kMaxBuckets = 1000;
constexpr UINT kFirstStyleBitmap = 311;
constexpr UINT kBinsBitmap = 318;

// Returns a bitmap the caller must delete, or null after telling the user. A bitmap that loads but
// can't be recoloured is deleted here, so that it does not leak.
HBITMAP LoadHistogramBitmap(UINT id) {
  HBITMAP bitmap = ::LoadBitmapA(WizardsResourceModule(), MAKEINTRESOURCEA(id));
  if (!bitmap || !RecolorToolbarBitmap(bitmap)) {
    if (bitmap) ::DeleteObject(bitmap);
    AfxMessageBox("Error: Out of memory loading bitmap.", MB_OK);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

KHistogramGuru::KHistogramGuru(KRWzdGraphFinish* finish) : KColWizGraphGuru(finish) {
  if (m_pFinish) {
    // Type, style and format are fixed, so the wizard has no pages for them and can open on the
    // columns. The bin count is handed over now, so the builder has a value even if the bins page
    // is never edited.
    m_pFinish->SetGraphStyle(2201);
    m_pFinish->SetGraphType(TypeOfStyle(2201));
    m_pFinish->SetDataFormat(40);
    m_pFinish->SetBinCount(m_nBinCount);
    if (auto* histogram = dynamic_cast<RQWzdHistogramFinish*>(m_pFinish)) histogram->SetHistogramKind(0);
  }
  m_nPage = kGuruPageColumns;
  m_bAdjustableBins = 1;
}

void KHistogramGuru::GetTitle(CString& title) { title = LoadWizardString(kHistogramTitle); }

void KHistogramGuru::GetRoleName(CString& name, int position) {
  // Position 1 is the source column, and later positions name the output column. Positions count
  // from 1 here, while GetPrompts gets rows from 0.
  name = LoadWizardString(position == 1 ? kSourceRole : kOutputRole);
}

void KHistogramGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) {
  prompt1 = prompt2 = prompt3 = "";
  switch (GetPage()) {
    case kGuruPageColumns:
      prompt1 = LoadWizardString(row == 0 ? kSourcePrompt : kOutputPrompt);
      prompt2 = LoadWizardString(kSelectedColumns);
      break;
    case kGuruPageBins:
      prompt2 = LoadWizardString(kBuckets);
      break;
    case kGuruPageGraphStyle:
      prompt1 = LoadWizardString(kGraphStyles);
      break;
    default:
      break;
  }
}

void KHistogramGuru::FillPageDisplay(CString& title, CString& instruction, HBITMAP* picture, LONG item, LONG) {
  title = "";
  instruction = "";
  HBITMAP bitmap = nullptr;
  switch (GetPage()) {
    case kGuruPageGraphStyle:
      // The picture of the style the list has selected (its item).
      title = LoadWizardString(kStyleTitle);
      // Items 1 to 6 map to the bitmaps 312 to 317. Item 0, no selection (-1) and anything above 6
      // show the first picture, 311, so an odd item can't load the bins bitmap at 318.
      bitmap = LoadHistogramBitmap(kFirstStyleBitmap + (item >= 1 && item <= 6 ? static_cast<UINT>(item) : 0));
      break;
    case kGuruPageColumns:
      instruction = LoadWizardString(item == 1 ? kSourceInstruction : kOutputInstruction);
      bitmap = CatalogLoadPicture(CatalogGetPagePictureId(kGuruPageColumns));
      break;
    default:
      instruction = LoadWizardString(kBinsInstruction);
      bitmap = LoadHistogramBitmap(kBinsBitmap);
      break;
  }
  // The caller owns the picture once it is handed over. Without a place to put it, it is deleted
  // here.
  if (picture) *picture = bitmap;
  else if (bitmap) ::DeleteObject(bitmap);
}

int KHistogramGuru::NextPage() {
  switch (GetPage()) {
    case kGuruPageColumns:
      return m_pFinish && m_pFinish->GetColumnCount() >= GetMinColumns() ? kGuruPageBins : 0;
    case kGuruPageBins:
      // Accepts 1 to 1000. Anything else, such as 0 from text that is not a number, is reset to 10
      // in both the guru and the builder, and the page is asked for again.
      if (m_nBinCount >= 1 && m_nBinCount <= kMaxBuckets) return kGuruPageGraphStyle;
      m_nBinCount = 10;
      if (m_pFinish) m_pFinish->SetBinCount(m_nBinCount);
      return kGuruPageBins;
    case kGuruPageGraphStyle:
      return 0;
    default:
      return GetPage();
  }
}

void KHistogramGuru::MovePage(int step) {
  // Next with a count out of range stays on the page, which shows 10 again.
  if (step > 0 && GetPage() == kGuruPageBins && (m_nBinCount < 1 || m_nBinCount > kMaxBuckets)) {
    CWnd* window = m_pWizard ? m_pWizard->GetWindow() : nullptr;
    ShowMessageBox(window ? window->GetSafeHwnd() : nullptr, LoadWizardString(kHistogramTitle), kPromptAlways,
                   MB_OK | MB_ICONEXCLAMATION, kHelpTopicKeep, "%s", kBadBucketCount);
  }
  KColWizGraphGuru::MovePage(step);
}

int KHistogramGuru::PreviousPage() {
  switch (GetPage()) {
    case kGuruPageGraphStyle: return kGuruPageBins;
    case kGuruPageBins: return kGuruPageColumns;
    case kGuruPageColumns: return 0;
    default: return GetPage();
  }
}

int KHistogramGuru::GetHelpContext() {
  switch (GetPage()) {
    case kGuruPageGraphStyle: return WizardHelpContext(34);
    case kGuruPageColumns: return WizardHelpContext(32);
    case kGuruPageBins: return WizardHelpContext(33);
    default: return 0;
  }
}

void KHistogramGuru::FillStyleList(KExtendedListBox* list) {
  for (LONG i = 0; i < 7; ++i) {
    // The seven names have consecutive ids, 20215 to 20221, and the item data is the histogram
    // kind from 0 to 6.
    const int row = list->AddResourceString(kFirstStyleName + static_cast<UINT>(i));
    list->SetItemData(row, static_cast<DWORD_PTR>(i));
  }
  list->SetCurSel(0);
}

void KHistogramGuru::ReadColumnList(KExtendedListBox* list) {
  if (GetPage() == kGuruPageGraphStyle) {
    // The rows here hold histogram kinds, not catalogue styles. The base method would store a kind
    // such as 3 as the graph style, so this page is handled separately. Without a selection the
    // previous kind is kept and passed on again.
    const LONG style = ItemOfSelection(list);
    if (style >= 0) m_nHistogramStyle = style;
    if (auto* histogram = dynamic_cast<RQWzdHistogramFinish*>(m_pFinish))
      histogram->SetHistogramKind(static_cast<int>(m_nHistogramStyle));
    return;
  }
  KColWizGraphGuru::ReadColumnList(list);
}

int KHistogramGuru::Finish() {
  // Returns 1 to go ahead and 0 to stay. With fewer than two columns there is no chosen output to
  // overwrite, so nothing is asked.
  if (!m_pFinish || m_pFinish->GetColumnCount() < 2) return 1;
  KDataTable* table = m_pFinish->GetDataTable();
  LONG output = 0, first = 0, last = 0;
  m_pFinish->GetColumn(1, &output, &first, &last);
  // An empty output column loses nothing when the counts are written, so the question is asked
  // just for one that holds data.
  if (!table || output < 0 || table->GetColumnLength(output) <= 0) return 1;
  std::string title;
  if (WzdBaseDataSource* source = m_pFinish->GetDataSource())
    source->GetColumnTitle(output, title, 0, kPickWholeColumnLastRow);
  // Column indexes count from 0 but are shown from 1, so output 2 without a title is called
  // "Column 3".
  if (title.empty()) title = "Column " + std::to_string(output + 1);
  CWnd* window = m_pWizard ? m_pWizard->GetWindow() : nullptr;
  // No (also the answer when the box cannot be shown) keeps the wizard open.
  return ShowMessageBox(window ? window->GetSafeHwnd() : nullptr, LoadWizardString(kHistogramTitle), kPromptAlways,
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, kHelpTopicKeep, kReplaceOutputQuestion,
                        title.c_str()) == IDYES;
}

KGraphGraph* KHistogramGuru::CreateGraph(KGraphPage* page, KPageClientItemView* pageView) {
  if (m_pFinish) m_pFinish->SetGraphStyle(2201);
  // The counts written into the worksheet are one step of its Undo.
  WzdBaseDataSource* source = m_pFinish ? m_pFinish->GetDataSource() : nullptr;
  // The step lives until this method returns, so the base CreateGraph, which has the builder do
  // its work, runs within it. A source whose view is not a KDataView gives the step a null view.
  KColumnUndoStep undo(source ? dynamic_cast<KDataView*>(source->GetView()) : nullptr,
                       LoadWizardString(kHistogramTitle));
  // Without an output column the counts go to the first empty column (else
  // the source itself would be drawn as bars).
  if (m_pFinish && m_pFinish->GetColumnCount() == 1)
    if (KDataTable* table = m_pFinish->GetDataTable()) {
      LONG source = 0, first = 0, last = 0;
      m_pFinish->GetColumn(0, &source, &first, &last);
      // The search starts at column 0 and passes over the source even if it is empty, so the
      // counts can't land on their own input. With source 0 and data in column 1, column 2 is
      // taken.
      LONG empty = 0;
      while (empty == source || table->GetColumnLength(empty) > 0) ++empty;
      m_pFinish->SetColumn(1, empty, 0, kPickWholeColumnLastRow);
    }
  return KColWizGraphGuru::CreateGraph(page, pageView);
}
