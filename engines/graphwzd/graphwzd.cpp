/*
 * Runs the graph wizard as a modeless property sheet whose choices live in GraphWzdWizard and
 * whose column picks live in the finish object. A page passes a changed control to the sheet,
 * which checks the choice against the catalogue's style rows, adjusts the dependent choices and
 * usually calls RefreshPages, so that the pages read everything back. OK goes through OnCommand to
 * FinishWizard, which checks the picks and then calls Init and Finish on the finish object.
 * Closing the window deletes the sheet, and with it the finish object. The Wzd functions at the
 * end let the program create the sheet and read its choices.
 */
#include "engines/graphwzd/graphwzd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "platform/controls/commctrl.h"
#include "platform/core/winbase.h"

void RegisterGraphWizardResources(HINSTANCE instance);

namespace {

constexpr UINT kTypePage = 7301, kFormatPage = 7302, kColumnsPage = 7303, kAnglePage = 7304;
// Control ids are grouped by page: 731x for type, 732x for format, 733x for columns, 734x for
// angles and 735x for the gallery.
constexpr int kTypeList = 7311, kStyleList = 7312, kTypeDescription = 7313, kTypePicture = 7314;
constexpr int kFormatList = 7321, kSymbolCombo = 7322, kError1Combo = 7323, kError2Combo = 7324, kFormatPicture = 7325;
constexpr int kPlotLabel = 7331, kPickList = 7332, kColumnCombo = 7333, kAddButton = 7334, kRemoveButton = 7335,
              kPickSelectionButton = 7336, kNewPlotButton = 7337, kRolePrompt = 7338;
constexpr int kUnitsCombo = 7341, kStartEdit = 7342, kEndEdit = 7343;
constexpr UINT kGalleryPage = 7305;
constexpr int kGalleryList = 7351;
// Last row of a pick that takes the whole column, however long it is. ColumnsPage::Refresh turns
// it into -1 when it asks for a column's title.
constexpr LONG kWholeLast = 0x7FFFFFFF;

// Registers the wizard's resources once per process; the static flag makes later sheets skip the
// call.
void EnsureResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGraphWizardResources(GetModuleHandleA(nullptr));
}

// The buffer starts zeroed, so a lookup that writes nothing gives an empty string.
std::string CatalogText(UINT id, LONG entry) {
  char buffer[CATALOG_TEXT_CHARS] = {};
  CatalogLoadString(buffer, id, entry);
  return buffer;
}

// A missing control answers 0, which is also the index of a first row, so the result alone does
// not tell the two apart.
LRESULT Send(CWnd& page, int id, UINT message, WPARAM w = 0, LPARAM l = 0) {
  HWND h = ::GetDlgItem(page.m_hWnd, id);
  return h ? ::SendMessageA(h, message, w, l) : 0;
}

// Returns the id stored with the selected row rather than its position, so the order of the rows
// does not matter. No selection gives -1, which the sheet's setters take as no choice.
LONG SelectedData(CWnd& page, int id, bool combo) {
  const auto at = Send(page, id, combo ? CB_GETCURSEL : LB_GETCURSEL);
  if (at < 0) return -1;
  return static_cast<LONG>(Send(page, id, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(at)));
}

// Offers the ids 0 to last, inclusive, that have a name and pass the optional filter, then selects
// by id. The stored ids can have gaps, so a row's position must not be taken for its id.
void FillCombo(CWnd& page, int id, LONG last, UINT (*nameId)(LONG), LONG selected,
               const std::function<bool(LONG)>& offered = nullptr) {
  HWND combo = ::GetDlgItem(page.m_hWnd, id);
  if (!combo) return;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (LONG i = 0; i <= last; ++i)
    if (const UINT name = nameId(i); name && (!offered || offered(i))) CatalogAddComboItem(combo, name, i);
  CatalogSelectComboItem(combo, selected);
}

// Lets a list scroll sideways as far as its widest row reaches.
void FitHorizontalExtent(HWND list) {
  HDC dc = ::GetDC(list);
  if (!dc) return;
  // A fresh device context holds the system font, so the list's own font, or else its parent's, is
  // selected first; otherwise the measured widths would not match the rows drawn.
  auto font = reinterpret_cast<HFONT>(::SendMessageA(list, WM_GETFONT, 0, 0));
  if (!font) font = reinterpret_cast<HFONT>(::SendMessageA(::GetParent(list), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  int widest = 0;
  const LRESULT n = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // LB_GETTEXTLEN leaves out the terminating null, hence the extra byte; an error result of -1
    // is raised to 0 before it becomes a size.
    std::string text(static_cast<size_t>(std::max<LRESULT>(0, ::SendMessageA(list, LB_GETTEXTLEN, i, 0))) + 1, '\0');
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(std::strlen(text.c_str())), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  // The old font goes back before the context is released, since the selected font belongs to the
  // control.
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);
  ::SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 4), 0);  // a row's text stands 2 in, 2 clear
}

// The first style of a type (a type without styles is its own style).
LONG FirstStyleOf(LONG type) {
  if (!CatalogTypeHasStyles(type)) return type;
  // In a style row, as used in these helpers, element 0 is the style, 1 the data format and 4 the
  // calculation family. The order of the rows decides which entry counts as the first.
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (CatalogGetStyleRow(i, row) && CatalogGetTypeParent(row[0]) == type) return row[0];
  }
  return type;
}

// The first format of a style under a calculation (by its family), or 31
// (none).
LONG FirstFormatOf(LONG style, LONG calc) {
  // Rows hold calculation families, so the calculation is translated before it is compared.
  calc = CatalogRowCalculation(calc);
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (CatalogGetStyleRow(i, row) && row[0] == style && row[4] == calc) return row[1];
  }
  return 31;
}

// True only when a single row holds all three values. A format listed for the style under another
// calculation does not fit, which is why the setters test the three together.
bool FormatFits(LONG style, LONG format, LONG calc) {
  calc = CatalogRowCalculation(calc);
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (CatalogGetStyleRow(i, row) && row[0] == style && row[1] == format && row[4] == calc) return true;
  }
  return false;
}

// The calculations a style offers (those of its rows), the first of them.
LONG FirstCalcOf(LONG style) {
  // The result comes from element 4 of the row, so it is a family value, and SelectGraphStyle
  // stores it as the symbol calculation. A style without rows gets 1, the sheet's starting value.
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (CatalogGetStyleRow(i, row) && row[0] == style) return row[4];
  }
  return 1;
}

// Gives null for a null pointer and for a sheet that is not a GraphWzdWizard; the getters below
// rely on this for their fallback values.
GraphWzdWizard* AsGraphWizard(WzdBaseWizardSheet* sheet) { return dynamic_cast<GraphWzdWizard*>(sheet); }

}  // namespace

// ---------------------------------------------------------------------------
// Pages

namespace {

// A page of the sheet: it shows the sheet's choices and refreshes when they
// change. A page with a picture control shows the catalogue's picture of
// its choice there.
class WizardPage : public CPropertyPage {
 public:
  // The sheet is kept by reference; it owns its pages, so it outlives them.
  WizardPage(UINT templateId, GraphWzdWizard& sheet, int pictureControl = 0)
      : CPropertyPage(templateId), m_sheet(sheet), m_pictureControl(pictureControl) {}
  ~WizardPage() override {
    if (m_picture) ::DeleteObject(m_picture);
  }
  // OnOpened comes before Refresh so that what it sets up, such as the opening column picks, is
  // already there when the controls are filled.
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    OnOpened();
    Refresh();
    return TRUE;
  }
  virtual void OnOpened() {}
  // RefreshPages also calls this on pages that have no window yet, so each override returns early
  // while m_hWnd is null.
  virtual void Refresh() = 0;
  // The picture shown, 0 for none.
  virtual UINT PictureId() { return 0; }
  // The picture control shows the picture of the current choice.
  void ShowPicture() {
    const UINT id = PictureId();
    // Refreshes are frequent, so the bitmap is loaded again only when its id changes. A load that
    // gives null is not tried again until the id differs.
    if (id != m_pictureId) {
      if (m_picture) ::DeleteObject(m_picture);
      m_picture = id ? CatalogLoadPicture(id) : nullptr;
      m_pictureId = id;
    }
    // The control is repainted even when the id is unchanged; the drawing itself happens in
    // WindowProc.
    if (HWND control = m_hWnd && m_pictureControl ? ::GetDlgItem(m_hWnd, m_pictureControl) : nullptr)
      ::InvalidateRect(control, nullptr, TRUE);
  }
  HBITMAP GetPicture() const { return m_picture; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // An owner-drawn control sends WM_DRAWITEM to its parent, here the page, with its own id in
    // wParam. The background is filled first so that nothing of an earlier picture remains around
    // the new one.
    if (message == WM_DRAWITEM && m_pictureControl && static_cast<int>(wParam) == m_pictureControl && lParam) {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      RECT area = item->rcItem;
      ::FillRect(item->hDC, &area, ::GetSysColorBrush(COLOR_BTNFACE));
      CatalogDrawPicture(item->hDC, &area, m_picture);
      return TRUE;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
  }

 protected:
  GraphWzdWizard& m_sheet;

 private:
  int m_pictureControl;
  // Starts at 0 to match the null bitmap, so a page whose PictureId stays 0 loads nothing.
  UINT m_pictureId = 0;
  HBITMAP m_picture = nullptr;
};

}  // namespace

// Shows the graph types and the styles of the chosen type. A click only tells the sheet; the lists
// change when the sheet's RefreshPages comes back to Refresh, so a refused choice leaves them as
// they are.
class GraphWzdWizard::TypePage : public WizardPage {
 public:
  explicit TypePage(GraphWzdWizard& sheet) : WizardPage(kTypePage, sheet, kTypePicture) {}
  UINT PictureId() override { return CatalogGetTypePictureId(m_sheet.m_nStyle); }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if (HIWORD(w) == LBN_SELCHANGE && LOWORD(w) == kTypeList) {
      m_sheet.SelectGraphType(SelectedData(*this, kTypeList, false));
      return TRUE;
    }
    if (HIWORD(w) == LBN_SELCHANGE && LOWORD(w) == kStyleList) {
      m_sheet.SelectGraphStyle(SelectedData(*this, kStyleList, false));
      return TRUE;
    }
    return WizardPage::OnCommand(w, l);
  }
  void Refresh() override {
    if (!m_hWnd) return;
    // Both lists are emptied first, because the style list depends on the type and would otherwise
    // keep the rows of the previous type.
    Send(*this, kTypeList, LB_RESETCONTENT);
    Send(*this, kStyleList, LB_RESETCONTENT);
    CatalogFillTypeList(::GetDlgItem(m_hWnd, kTypeList), m_sheet.m_nGraphType);
    CatalogFillStyleList(::GetDlgItem(m_hWnd, kStyleList), m_sheet.m_nGraphType, m_sheet.m_nStyle);
    // A type that is its own style (a pie chart) lists itself as its one
    // style, chosen.
    if (Send(*this, kStyleList, LB_GETCOUNT) == 0 && CatalogTypeIsOwnStyle(m_sheet.m_nGraphType)) {
      HWND styles = ::GetDlgItem(m_hWnd, kStyleList);
      if (CatalogAddTypeToList(styles, m_sheet.m_nGraphType) >= 0) CatalogSelectListItem(styles, m_sheet.m_nGraphType);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, kStyleList), Send(*this, kStyleList, LB_GETCOUNT) > 0);
    // The description follows the style, not the type, so it changes with a pick in either list.
    SetDlgItemText(kTypeDescription, CatalogText(CatalogGetTypeDescriptionId(m_sheet.m_nStyle), m_sheet.m_nStyle).c_str());
    ShowPicture();
  }
};

// Shows the data formats that the current style has under the current calculation, and the three
// calculation combos. A new calculation can therefore change the list of formats as well as the
// chosen one.
class GraphWzdWizard::FormatPage : public WizardPage {
 public:
  explicit FormatPage(GraphWzdWizard& sheet) : WizardPage(kFormatPage, sheet, kFormatPicture) {}
  UINT PictureId() override { return CatalogGetFormatPictureId(m_sheet.m_nFormat); }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    const int id = LOWORD(w);
    if (HIWORD(w) == LBN_SELCHANGE && id == kFormatList) {
      m_sheet.SelectDataFormat(SelectedData(*this, kFormatList, false));
      return TRUE;
    }
    if (HIWORD(w) == CBN_SELCHANGE && (id == kSymbolCombo || id == kError1Combo || id == kError2Combo)) {
      // All three combos are read whichever one changed; a combo without a selection gives -1,
      // which leaves that calculation alone.
      m_sheet.SetCalculations(SelectedData(*this, kSymbolCombo, true), SelectedData(*this, kError1Combo, true),
                              SelectedData(*this, kError2Combo, true));
      return TRUE;
    }
    return WizardPage::OnCommand(w, l);
  }
  void Refresh() override {
    if (!m_hWnd) return;
    Send(*this, kFormatList, LB_RESETCONTENT);
    CatalogFillFormatList(::GetDlgItem(m_hWnd, kFormatList), m_sheet.m_nStyle, m_sheet.m_nSymbolCalc);
    CatalogSelectListItem(::GetDlgItem(m_hWnd, kFormatList), m_sheet.m_nFormat);
    // Measured after the list is filled, since the width comes from the rows present.
    FitHorizontalExtent(::GetDlgItem(m_hWnd, kFormatList));
    // For other styles the combos keep their values but are disabled.
    const BOOL errors = CatalogIsErrorBarStyle(m_sheet.m_nStyle);
    // Only the calculations the style has formats for.
    FillCombo(*this, kSymbolCombo, 11, CatalogGetSymbolCalcNameId, m_sheet.m_nSymbolCalc,
              [&](LONG calc) { return FirstFormatOf(m_sheet.m_nStyle, calc) != 31; });
    FillCombo(*this, kError1Combo, 17, CatalogGetErrorBarCalcNameId, m_sheet.m_nErrorCalc1);
    FillCombo(*this, kError2Combo, 17, CatalogGetErrorBarCalcNameId, m_sheet.m_nErrorCalc2);
    for (int id : {kSymbolCombo, kError1Combo, kError2Combo}) ::EnableWindow(::GetDlgItem(m_hWnd, id), errors);
    ShowPicture();
  }
};

// Collects the worksheet columns of each plot. The picks are not stored here: they go straight
// into the finish object, whose column calls act on its current plot, so SelectPlot decides which
// plot is read or changed.
class GraphWzdWizard::ColumnsPage : public WizardPage {
 public:
  explicit ColumnsPage(GraphWzdWizard& sheet) : WizardPage(kColumnsPage, sheet) {}
  void OnOpened() override {
    // The combo is filled before its first row is selected, and the opening picks come last,
    // before the base class calls Refresh.
    if (WzdBaseDataSource* source = m_sheet.GetDataSource())
      source->FillColumnCombo(::GetDlgItem(m_hWnd, kColumnCombo));
    Send(*this, kColumnCombo, CB_SETCURSEL, 0);
    PickOpeningSelection();
  }
  // The page opens on the worksheet's selection, as the column wizard does:
  // columns, or a block of rows, become the first picks. A single cell is
  // only where the cursor happens to be and picks nothing. A sheet finished
  // before the page was ever shown takes the same picks.
  void PickOpeningSelection() {
    WzdFinish* finish = m_sheet.GetFinish();
    WzdBaseDataSource* source = m_sheet.GetDataSource();
    LONG r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    // Applies only while there is at most one plot and the current one is empty, so existing picks
    // are not doubled when FinishWizard calls this too. Rows 4 to 4 of column 2 pick nothing; rows
    // 0 to 9 of column 2 pick one column.
    if (finish && source && finish->GetPlotCount() <= 1 && finish->GetColumnCount() == 0 &&
        source->GetSelectionExtent(&r0, &r1, &c0, &c1) && (r0 != r1 || c0 != c1))
      PickSelection();
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    WzdFinish* finish = m_sheet.GetFinish();
    // Without a finish object there is nothing to edit, so the base class gets the command.
    if (HIWORD(w) != BN_CLICKED || !finish) return WizardPage::OnCommand(w, l);
    switch (LOWORD(w)) {
      case kAddButton: {
        const LONG column = SelectedData(*this, kColumnCombo, true);
        if (column < 0) break;
        // A column added from the combo is taken whole, whatever rows are selected in the
        // worksheet.
        if (!TakePick(column, 0, kWholeLast)) {
          ::MessageBeep(MB_ICONEXCLAMATION);
          break;
        }
        // The list moves on to the next column, the likely next pick.
        const auto at = Send(*this, kColumnCombo, CB_GETCURSEL);
        if (at >= 0 && at + 1 < Send(*this, kColumnCombo, CB_GETCOUNT))
          Send(*this, kColumnCombo, CB_SETCURSEL, static_cast<WPARAM>(at + 1));
        break;
      }
      case kRemoveButton: {
        // An empty plot after the first goes back to the plot before it.
        if (finish->GetColumnCount() == 0 && finish->GetCurrentPlot() > 0) {
          finish->SelectPlot(finish->GetCurrentPlot() - 1);
          break;
        }
        const auto at = Send(*this, kPickList, LB_GETCURSEL);
        // With no row selected in the list, the last pick is the one removed.
        finish->RemoveColumn(at >= 0 ? static_cast<int>(at) : finish->GetColumnCount() - 1);
        break;
      }
      case kPickSelectionButton:
        PickSelection();
        break;
      case kNewPlotButton:
        // A new plot starts only once the current one has a column, so repeated clicks do not pile
        // up empty plots. Selecting the index one past the last plot is what begins the new one.
        if (finish->GetColumnCount() > 0 && CatalogAllowsMorePlots(m_sheet.m_nStyle, m_sheet.m_nFormat))
          finish->SelectPlot(finish->GetPlotCount());
        break;
      default:
        return WizardPage::OnCommand(w, l);
    }
    Refresh();
    return TRUE;
  }
  // The worksheet's selected columns become the current plot's next picks.
  void PickSelection() {
    WzdFinish* finish = m_sheet.GetFinish();
    WzdBaseDataSource* source = m_sheet.GetDataSource();
    LONG r0 = 0, r1 = 0, c0 = 0, c1 = 0, lastRow = 0, lastColumn = 0;
    // Without a readable selection this returns silently; the beep is kept for a column that is
    // refused.
    if (!finish || !source || !source->GetSelectionExtent(&r0, &r1, &c0, &c1)) return;
    source->GetLastCell(&lastRow, &lastColumn);
    // A selection from row 0 to the last used row or beyond counts as whole columns. With a last
    // row of 99, rows 0 to 99 are stored as 0 to kWholeLast, while rows 0 to 50 keep their limits.
    const bool whole = r0 == 0 && r1 >= lastRow;
    // Columns are taken from left to right, and the first refusal ends the loop; the columns taken
    // before it stay picked.
    for (LONG c = c0; c <= c1; ++c)
      if (!TakePick(c, whole ? 0 : r0, whole ? kWholeLast : r1)) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
      }
  }
  // A column becomes the current plot's next pick. A plot holds no more
  // picks than its data format has roles: once full, the pick goes to the
  // next plot with room (a new one at the end) when the style takes more
  // plots, and is refused otherwise.
  bool TakePick(LONG column, LONG first, LONG last) {
    WzdFinish* finish = m_sheet.GetFinish();
    if (!finish) return false;
    const LONG most = CatalogGetFormatMaxColumns(m_sheet.m_nFormat);
    // A maximum of 0 or less means no limit. GetColumnCount speaks of the current plot only, so
    // the search below has to select each plot to learn whether it has room.
    if (most > 0 && finish->GetColumnCount() >= most) {
      if (!CatalogAllowsMorePlots(m_sheet.m_nStyle, m_sheet.m_nFormat)) return false;
      const int count = finish->GetPlotCount();
      int next = finish->GetCurrentPlot() + 1;
      // With a maximum of 2 and plots holding 2, 2 and 1 columns, a pick at plot 0 passes plot 1
      // and lands in plot 2. Were that full as well, next would reach 3 and begin a fourth plot.
      // Plots before the current one are not searched.
      for (; next < count; ++next) {
        finish->SelectPlot(next);
        if (finish->GetColumnCount() < most) break;
      }
      if (next >= count) finish->SelectPlot(count);
    }
    // Using the current count as the index appends the pick, since pick indexes start at 0.
    return finish->SetColumn(finish->GetColumnCount(), column, first, last) != 0;
  }
  void Refresh() override {
    if (!m_hWnd) return;
    WzdFinish* finish = m_sheet.GetFinish();
    WzdBaseDataSource* source = m_sheet.GetDataSource();
    if (!finish) return;
    char text[128];
    // Plots are indexed from 0 but shown from 1.
    std::snprintf(text, sizeof text, "Plot %d", finish->GetCurrentPlot() + 1);
    SetDlgItemText(kPlotLabel, text);
    Send(*this, kPickList, LB_RESETCONTENT);
    const int n = finish->GetColumnCount();
    for (int i = 0; i < n; ++i) {
      LONG code = 0, first = 0, last = 0;
      finish->GetColumn(i, &code, &first, &last);
      char role[64] = {};
      // Roles are numbered from 1, so pick i has role i + 1. The names depend on both style and
      // format, so the same picks can be labelled differently after either changes.
      CatalogGetColumnRoleName(i + 1, m_sheet.m_nStyle, m_sheet.m_nFormat, role, sizeof role);
      std::string title;
      if (source) source->GetColumnTitle(code, title, first, last == kWholeLast ? -1 : last);
      const std::string line = std::string(*role ? role : "Column") + ": " + title;
      Send(*this, kPickList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    char role[64] = {};
    // Role n + 1 is the one the next pick would fill: with two picks the prompt names the third
    // role. It is blank when the catalogue gives no name.
    CatalogGetColumnRoleName(n + 1, m_sheet.m_nStyle, m_sheet.m_nFormat, role, sizeof role);
    SetDlgItemText(kRolePrompt, *role ? (std::string("Select ") + role + ":").c_str() : "");
  }
};

// Edits the angular units and the start and end angles. Only units 3 takes typed angles; the other
// units show their defaults in read-only fields.
class GraphWzdWizard::AnglePage : public WizardPage {
 public:
  explicit AnglePage(GraphWzdWizard& sheet) : WizardPage(kAnglePage, sheet) {}
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    const int id = LOWORD(w);
    if ((HIWORD(w) == CBN_SELCHANGE && id == kUnitsCombo) || (HIWORD(w) == EN_CHANGE && (id == kStartEdit || id == kEndEdit))) {
      // Setting an edit's text sends EN_CHANGE, so Refresh would set off this handler. Under units
      // 3 it would then store the new start angle with the end angle still on screen from before.
      if (m_refreshing) return TRUE;
      CString start, end;
      GetDlgItemText(kStartEdit, start);
      GetDlgItemText(kEndEdit, end);
      m_sheet.SetAngularUnits(SelectedData(*this, kUnitsCombo, true), start.GetString(), end.GetString());
      // New units can bring new default angles, which must be shown. Typed text is not written
      // back, since that would move the caret while the user types.
      if (id == kUnitsCombo) Refresh();
      return TRUE;
    }
    return WizardPage::OnCommand(w, l);
  }
  void Refresh() override {
    if (!m_hWnd) return;
    m_refreshing = true;
    FillCombo(*this, kUnitsCombo, 3, CatalogGetAngularUnitsNameId, m_sheet.m_nAngularUnits);
    SetDlgItemText(kStartEdit, m_sheet.m_strStartAngle.c_str());
    SetDlgItemText(kEndEdit, m_sheet.m_strEndAngle.c_str());
    const BOOL polar = CatalogIsPolarStyle(m_sheet.m_nStyle);
    for (int id : {kUnitsCombo, kStartEdit, kEndEdit}) ::EnableWindow(::GetDlgItem(m_hWnd, id), polar);
    // Enabling depends on the style and read-only on the units, so typing needs both a polar style
    // and units 3.
    for (int id : {kStartEdit, kEndEdit})
      ::SendMessageA(::GetDlgItem(m_hWnd, id), EM_SETREADONLY, m_sheet.m_nAngularUnits != 3, 0);
    m_refreshing = false;
  }

 private:
  bool m_refreshing = false;
};

// The styles of the program's gallery, from the list it lends the sheet.
class GraphWzdWizard::GalleryPage : public WizardPage {
 public:
  explicit GalleryPage(GraphWzdWizard& sheet) : WizardPage(kGalleryPage, sheet) {}
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if (HIWORD(w) == LBN_SELCHANGE && LOWORD(w) == kGalleryList) {
      // Only the entry is remembered; the graph type and style stay as they are, so leaving this
      // page returns to the ordinary choices.
      m_sheet.m_nGalleryEntry = SelectedData(*this, kGalleryList, false);
      return TRUE;
    }
    return WizardPage::OnCommand(w, l);
  }
  void Refresh() override {
    if (!m_hWnd) return;
    Send(*this, kGalleryList, LB_RESETCONTENT);
    // The list belongs to the program and is read afresh at each refresh, and only while it is
    // marked as having entries.
    HWND gallery = m_sheet.m_bGalleryHasEntries ? m_sheet.m_hGalleryList : nullptr;
    const auto count = gallery ? ::SendMessageA(gallery, LVM_GETITEMCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
      char text[256] = {};
      LVITEMA item{};
      item.iItem = static_cast<int>(i);
      item.pszText = text;
      item.cchTextMax = sizeof text;
      ::SendMessageA(gallery, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      const auto at = Send(*this, kGalleryList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The gallery index is kept as item data, because a list box that sorts may place the row
      // elsewhere.
      if (at >= 0) Send(*this, kGalleryList, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    CatalogSelectListItem(::GetDlgItem(m_hWnd, kGalleryList), m_sheet.m_nGalleryEntry);
  }
};

// ---------------------------------------------------------------------------
// The sheets

IMPLEMENT_DYNAMIC(WzdBaseWizardSheet, CPropertySheet)
IMPLEMENT_DYNAMIC(GraphWzdWizard, WzdBaseWizardSheet)

WzdBaseWizardSheet::WzdBaseWizardSheet(const WzdLaunchBlock& block, LONG style, LONG mode)
    : CPropertySheet(""), m_nOpeningStyle(style), m_nMode(mode), m_block(block), m_pFinish(block.finish) {
  // Removes the Apply button; choices take effect as they are made and the graph is built on
  // finishing.
  m_dwFlags |= PSH_NOAPPLYNOW;
}

WzdBaseWizardSheet::~WzdBaseWizardSheet() {
  // The program's pointer is cleared only if it still names this sheet, so one that has since been
  // set to another sheet is left alone.
  if (m_bClearsOpenSheet && m_ppOpenSheet && *m_ppOpenSheet == this) *m_ppOpenSheet = nullptr;
  // The finish object (and with it the data source it owns) lives as long
  // as the sheet.
  delete m_pFinish;
}

BOOL WzdBaseWizardSheet::FinishWizard() {
  // Init must succeed before Finish is called. If either fails, the sheet stays open with its
  // choices.
  if (!m_pFinish || !m_pFinish->Init()) {
    ::MessageBeep(MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!m_pFinish->Finish()) return FALSE;
  // Destroying the window leads to PostNcDestroy, which deletes this object. After a TRUE result,
  // callers must not touch the sheet again.
  if (m_hWnd) DestroyWindow();
  return TRUE;
}

BOOL WzdBaseWizardSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      CPropertyPage* active = GetActivePage();
      // OnKillActive lets the active page refuse to be left, in which case the sheet stays open. A
      // page without a window is not asked.
      if (!active || !active->m_hWnd || active->OnKillActive()) FinishWizard();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      // Also the close the worksheet view posts as it goes: the view may be
      // gone already, so nothing of it is touched.
      DestroyWindow();
      return TRUE;
    }
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

// No caller waits for a modeless sheet to end, so it frees itself once its window is gone. It must
// therefore not live on the stack or inside another object.
void WzdBaseWizardSheet::PostNcDestroy() { delete this; }

GraphWzdWizard::GraphWzdWizard(const WzdLaunchBlock& block, LONG style, LONG mode)
    : WzdBaseWizardSheet(block, style, mode),
      m_pTypePage(std::make_unique<TypePage>(*this)),
      m_pFormatPage(std::make_unique<FormatPage>(*this)),
      m_pColumnsPage(std::make_unique<ColumnsPage>(*this)),
      m_pAnglePage(std::make_unique<AnglePage>(*this)),
      m_pGalleryPage(std::make_unique<GalleryPage>(*this)) {
  // The page objects already exist, made in the initializer list; the resources are registered
  // before the pages are added and the window is created.
  EnsureResources();
  char caption[256] = {};
  // A sheet that adds plots to the page's graph (a graph was selected when
  // it started) says so, rather than promising a new graph.
  if (block.captionId == 59565)
    m_strCaption = mode == 1 ? "Add Plot - " : "Create Graph - ";
  else if (block.captionId && ::LoadStringA(GetModuleHandleA(nullptr), block.captionId, caption, sizeof caption) > 0)
    m_strCaption = caption;
  // The order of these calls is the order of the tabs. The sheet's list holds plain pointers,
  // while the unique_ptr members own the pages.
  AddPage(m_pTypePage.get());
  AddPage(m_pFormatPage.get());
  AddPage(m_pColumnsPage.get());
  AddPage(m_pAnglePage.get());
  AddPage(m_pGalleryPage.get());
  // The opening style chooses type and style; "any style" starts at scatter.
  const LONG parent = CatalogGetTypeParent(style);
  if (style != 2000 && parent >= 0 && CatalogIsGraphType(parent) && parent != 2000) {
    // The type goes first because SelectGraphType also moves to that type's first style, which
    // would overwrite the opening style if the calls were swapped.
    SelectGraphType(parent);
    SelectGraphStyle(style);
  } else if (style != 2000 && parent == 2000) {
    SelectGraphType(style);
  } else {
    SelectGraphType(0);
  }
}

// The pages are destroyed before the base destructor deletes the finish object.
GraphWzdWizard::~GraphWzdWizard() {
  // The pages go with their windows before the sheet's list forgets them.
  m_pages.clear();
}

BOOL GraphWzdWizard::OnInitDialog() {
  BOOL focus = WzdBaseWizardSheet::OnInitDialog();
  if (m_pFinish) {
    // The finish object is given the sheet before it is asked to prepare it, and the pages are
    // refreshed last to show whatever it has set.
    m_pFinish->SetWizard(this);
    m_pFinish->PrepareWizard();
  }
  RefreshPages();
  return focus;
}

BOOL GraphWzdWizard::FinishWizard() {
  if (!m_pFinish) return FALSE;
  // A gallery pick needs no worksheet columns, so it skips the checks below.
  if (IsGalleryPick()) return WzdBaseWizardSheet::FinishWizard();
  if (m_pColumnsPage && !m_pColumnsPage->m_hWnd) m_pColumnsPage->PickOpeningSelection();
  // At least one column is required even when the catalogue's minimum is 0.
  const LONG needed = std::max<LONG>(1, CatalogGetFormatMinColumns(m_nFormat));
  const LONG most = CatalogGetFormatMaxColumns(m_nFormat);
  // The check moves the finish object's current plot, so the user's plot is remembered and
  // selected again if all is well.
  const int current = m_pFinish->GetCurrentPlot();
  int shortPlot = -1;
  // Stops at the first plot that fails. With a minimum of 2 and a maximum of 3, plots of 2, 0 and
  // 1 columns pass plot 0, skip the empty plot 1 and stop at plot 2.
  for (int i = 0; i < m_pFinish->GetPlotCount() && shortPlot < 0; ++i) {
    m_pFinish->SelectPlot(i);
    const int n = m_pFinish->GetColumnCount();
    // Too few picks, or more than the format has roles (picked under
    // another format): the plot is shown to be mended.
    if ((i == 0 || n > 0) && (n < needed || (most > 0 && n > most))) shortPlot = i;
  }
  if (m_pFinish->GetPlotCount() == 0) shortPlot = 0;
  if (shortPlot < 0) {
    if (current >= 0) m_pFinish->SelectPlot(current);
    return WzdBaseWizardSheet::FinishWizard();
  }
  // Left selected on purpose, so that the Columns page shows the plot that needs attention.
  if (m_pFinish->GetPlotCount() > 0) m_pFinish->SelectPlot(shortPlot);
  ::MessageBeep(MB_ICONEXCLAMATION);
  SetActivePage(m_pColumnsPage.get());
  RefreshPages();
  return FALSE;
}

BOOL GraphWzdWizard::SelectGraphType(LONG type) {
  if (type < 0 || !CatalogIsGraphType(type)) return FALSE;
  m_nGraphType = type;
  // The type is set before the style because SelectGraphStyle refreshes the pages, and those list
  // the styles of m_nGraphType.
  SelectGraphStyle(FirstStyleOf(type));
  return TRUE;
}

// Changes the style but not m_nGraphType, so a caller moving to another type's style selects that
// type first.
BOOL GraphWzdWizard::SelectGraphStyle(LONG style) {
  if (style < 0 || CatalogGetTypeParent(style) < 0) return FALSE;
  m_nStyle = style;
  // Keeps as much as it can: the format if it still fits, else the calculation if the style has
  // formats under it, else the style's first calculation. The calculation is settled first, since
  // the new format is looked up by it.
  if (!FormatFits(style, m_nFormat, m_nSymbolCalc)) {
    if (FirstFormatOf(style, m_nSymbolCalc) == 31) m_nSymbolCalc = FirstCalcOf(style);
    m_nFormat = FirstFormatOf(style, m_nSymbolCalc);
  }
  // A polar style gets the default angles of the current units; typed angles under units 3 are
  // kept.
  if (CatalogIsPolarStyle(style) && m_nAngularUnits != 3) SetAngularUnits(m_nAngularUnits, "", "");
  RefreshPages();
  return TRUE;
}

BOOL GraphWzdWizard::SelectDataFormat(LONG format) {
  if (!FormatFits(m_nStyle, format, m_nSymbolCalc)) return FALSE;
  m_nFormat = format;
  RefreshPages();
  return TRUE;
}

// A negative argument leaves that calculation unchanged. Only the symbol calculation affects the
// format, which moves to the first one that fits, or to 31 if there is none.
void GraphWzdWizard::SetCalculations(LONG symbol, LONG error1, LONG error2) {
  if (symbol >= 0) m_nSymbolCalc = symbol;
  if (error1 >= 0) m_nErrorCalc1 = error1;
  if (error2 >= 0) m_nErrorCalc2 = error2;
  if (!FormatFits(m_nStyle, m_nFormat, m_nSymbolCalc)) m_nFormat = FirstFormatOf(m_nStyle, m_nSymbolCalc);
  RefreshPages();
}

// Start and end count only for units 3; for other units they are ignored and the catalogue's
// defaults are written with %g, so 360.0 becomes "360". The pages are not refreshed here, which is
// left to the caller.
void GraphWzdWizard::SetAngularUnits(LONG units, const std::string& start, const std::string& end) {
  if (units < 0) return;
  m_nAngularUnits = units;
  if (units == 3) {
    m_strStartAngle = start;
    m_strEndAngle = end;
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%g", CatalogGetDefaultStartAngle(units));
  m_strStartAngle = text;
  std::snprintf(text, sizeof text, "%g", CatalogGetDefaultEndAngle(units));
  m_strEndAngle = text;
}

// A negative field means not given and keeps the sheet's value. The style must be set before this
// call, since SelectGraphStyle may replace the format and the calculation.
void GraphWzdWizard::TakeChoices(const WzdChoices& c) {
  if (c.dataFormat >= 0) m_nFormat = c.dataFormat;
  if (c.symbolCalc >= 0) m_nSymbolCalc = c.symbolCalc;
  if (c.errorBarCalc1 >= 0) m_nErrorCalc1 = c.errorBarCalc1;
  if (c.errorBarCalc2 >= 0) m_nErrorCalc2 = c.errorBarCalc2;
  if (c.angularUnits >= 0) SetAngularUnits(c.angularUnits, c.startAngle, c.endAngle);
  RefreshPages();
}

void GraphWzdWizard::RefreshPages() {
  if (m_hWnd) {
    // The caption names the style chosen.
    std::string name;
    WzdGetGraphTypeName(this, m_nStyle, name);
    // The name is joined to a copy, so m_strCaption stays the bare prefix and names do not pile up
    // over several refreshes.
    SetWindowText((m_strCaption + name.c_str()).GetString());
  }
  if (m_pTypePage) m_pTypePage->Refresh();
  if (m_pFormatPage) m_pFormatPage->Refresh();
  if (m_pColumnsPage) m_pColumnsPage->Refresh();
  if (m_pAnglePage) m_pAnglePage->Refresh();
  if (m_pGalleryPage) m_pGalleryPage->Refresh();
}

// The bitmap still belongs to the page, which deletes it when the choice changes or the page goes,
// so the caller must neither delete nor keep it.
HBITMAP GraphWzdWizard::GetShownPicture() {
  auto* page = dynamic_cast<WizardPage*>(GetActivePage());
  return page ? page->GetPicture() : nullptr;
}

BOOL GraphWzdWizard::PickSheetSelection() {
  if (!m_hWnd || !m_pColumnsPage || GetActivePage() != m_pColumnsPage.get()) return FALSE;
  m_pColumnsPage->PickSelection();
  // PickSelection does not update the controls itself, so the page is refreshed here; the button's
  // path does so at the end of OnCommand.
  m_pColumnsPage->Refresh();
  return TRUE;
}

BOOL GraphWzdWizard::IsGalleryPick() const {
  return m_nGalleryEntry >= 0 && m_bGalleryHasEntries && GetActivePage() == m_pGalleryPage.get();
}

// ---------------------------------------------------------------------------
// The call interface

size_t WzdSheetObjectSize() { return sizeof(GraphWzdWizard); }

// The memory must hold at least WzdSheetObjectSize() bytes and come from an allocation that
// matches the delete in PostNcDestroy. A missing argument gives null before anything is built; the
// view may be null, which leaves the sheet without an owner.
WzdBaseWizardSheet* WzdCreateGraphWizard(void* memory, const WzdLaunchBlock* block, LONG style, LONG mode) {
  if (!memory || !block || !block->finish) return nullptr;
  auto* sheet = new (memory) GraphWzdWizard(*block, style, mode);
  CWnd* owner = block->view;
  if (!sheet->Create(owner ? owner->GetTopLevelParent() : nullptr)) return sheet;
  return sheet;
}

// For a null or different sheet, the getters answer with the starting values of a new wizard, such
// as format 31 and symbol calculation 1; the two angle getters give empty text instead.
LONG WzdGetDataFormat(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nFormat : 31; }
void WzdGetCustomEndAngle(WzdBaseWizardSheet* s, std::string& t) { t = AsGraphWizard(s) ? AsGraphWizard(s)->m_strEndAngle : ""; }
void WzdGetCustomStartAngle(WzdBaseWizardSheet* s, std::string& t) {
  t = AsGraphWizard(s) ? AsGraphWizard(s)->m_strStartAngle : "";
}
LONG WzdGetAngularUnits(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nAngularUnits : 0; }
LONG WzdGetErrorBarCalc2(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nErrorCalc2 : 0; }
LONG WzdGetErrorBarCalc1(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nErrorCalc1 : 0; }
LONG WzdGetSymbolCalc(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nSymbolCalc : 1; }
LONG WzdGetGraphStyle(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nStyle : 0; }
LONG WzdGetGraphType(WzdBaseWizardSheet* s) {
  GraphWzdWizard* sheet = AsGraphWizard(s);
  if (!sheet) return 0;
  // The answer depends on the active page, so it has to be asked while the sheet is still open, as
  // it is during Finish.
  return sheet->IsGalleryPick() ? WZD_GALLERY_GRAPH_TYPE : sheet->m_nGraphType;
}

// The name lookups use only the id and ignore the sheet, so they work without one.
void WzdGetErrorBarCalcName(WzdBaseWizardSheet*, LONG id, std::string& t) {
  t = CatalogText(CatalogGetErrorBarCalcNameId(id), id);
}
void WzdGetSymbolCalcName(WzdBaseWizardSheet*, LONG id, std::string& t) {
  t = CatalogText(CatalogGetSymbolCalcNameId(id), id);
}
void WzdGetAngularUnitsName(WzdBaseWizardSheet*, LONG id, std::string& t) {
  t = CatalogText(CatalogGetAngularUnitsNameId(id), id);
}
void WzdGetDataFormatName(WzdBaseWizardSheet*, LONG id, std::string& t) { t = CatalogText(CatalogGetFormatNameId(id), id); }
void WzdGetGraphTypeName(WzdBaseWizardSheet*, LONG id, std::string& t) { t = CatalogText(CatalogGetTypeNameId(id), id); }

LONG WzdSetExistingPlot(WzdBaseWizardSheet* s, const WzdChoices* choices) {
  GraphWzdWizard* sheet = AsGraphWizard(s);
  if (!sheet || !choices) return 0;
  const LONG style = sheet->m_nOpeningStyle;
  const LONG parent = CatalogGetTypeParent(style);
  if (parent < 0) return 0;
  // Type, style and choices are applied in this order because each step resets what follows from
  // it; the given choices come last so that they win over the defaults.
  sheet->SelectGraphType(parent == 2000 ? style : parent);
  sheet->SelectGraphStyle(style);
  sheet->TakeChoices(*choices);
  return 1;
}

// The plots of a gallery style are the program's to read (the gallery keeps
// them); the sheet knows the entry picked only.
LONG WzdGetGalleryEntry(WzdBaseWizardSheet* s) { return AsGraphWizard(s) ? AsGraphWizard(s)->m_nGalleryEntry : -1; }
LONG WzdGetGalleryPlotCount(WzdBaseWizardSheet*, LONG) { return 0; }
// Any of the output pointers may be null; format 31 is the same "none" that FirstFormatOf returns.
void WzdGetGalleryPlot(WzdBaseWizardSheet*, LONG, LONG, LONG* style, LONG* format, LONG* value) {
  if (style) *style = 0;
  if (format) *format = 31;
  if (value) *value = 0;
}
