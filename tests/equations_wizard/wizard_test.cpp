// The Regression Wizard's window driven as a user would: choosing the
// equation on page 19, moving through the variables and fit pages with
// Next and finishing; the controls show what the guru answers, and the
// finish writes the columns and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "engines/grid/grid.h"
#include "equations/KFitCurve.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitOptionsDialog.h"
#include "equations/KFitWizard.h"
#include "equations/KNonLinearFit.h"
#include "foundation/KWorksheetDataTable.h"
#include "guru_fixture.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "report/KRegressionReport.h"
#include "report/KReportClientItem.h"
#include "platform/controls/commctrl.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"

namespace {

using guru_test::GuruRig;
using guru_test::SettingsFile;

std::string TestDir() {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  return tmp ? tmp : "/tmp";
}

// A notebook host whose active notebook is the one given, installed while
// it lives.
struct ActiveNotebook : KNotebookHost {
  explicit ActiveNotebook(KNotebookDoc* notebook) : doc(notebook) { SetNotebookHost(this); }
  ~ActiveNotebook() override { SetNotebookHost(nullptr); }
  KNotebookDoc* GetActiveDocument() override { return doc; }
  KNotebookDoc* doc;
};

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    static bool registered = false;
    if (!registered) RegisterEquationResources(GetModuleHandleA(nullptr));
    registered = true;
  }
  std::string Text(int id) {
    char buffer[512] = {};
    GetDlgItemTextA(wizard_.m_hWnd, id, buffer, sizeof buffer);
    return buffer;
  }
  std::vector<std::string> Items(int id, bool combo) { return Items(&wizard_, id, combo); }
  static std::vector<std::string> Items(KFitWizard* window, int id, bool combo = false) {
    std::vector<std::string> out;
    const LRESULT n = SendDlgItemMessageA(window->m_hWnd, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buffer[256] = {};
      SendDlgItemMessageA(window->m_hWnd, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                          reinterpret_cast<LPARAM>(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  // Opens the wizard on a view's worksheet with the two-parameter growth
  // equation and goes on to its variables page.
  bool OpenVariablesPage(KPickeeView* view) {
    wizard_.OnPickeeViewActivated(view);
    return wizard_.CreateWizard() && rig_.guru->SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter") &&
           (Command(KFitWizard::kNext, BN_CLICKED), wizard_.GetLayout() == 7);
  }
  // Opens the wizard on a sheet's first two columns with the straight line
  // and goes on to the fit page.
  bool OpenFitPage(KDataTable* sheet) {
    rig_.guru->SwitchDataView(sheet);
    return wizard_.CreateWizard() && rig_.guru->SelectEquation("Polynomial", "Linear") &&
           (Command(KFitWizard::kNext, BN_CLICKED), rig_.guru->TakeSheetSelection(0, 0, 1)) &&
           (Command(KFitWizard::kNext, BN_CLICKED), wizard_.GetLayout() == 9);
  }
  // As OpenFitPage, on to the graph page.
  bool OpenGraphPage(KDataTable* sheet) {
    return OpenFitPage(sheet) && (Command(KFitWizard::kNext, BN_CLICKED), Command(KFitWizard::kNext, BN_CLICKED),
                                  wizard_.GetLayout() == 15);
  }
  void Command(int id, WORD code) {
    SendMessageA(wizard_.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(::GetDlgItem(wizard_.m_hWnd, id)));
  }
  bool Enabled(int id) { return IsWindowEnabled(::GetDlgItem(wizard_.m_hWnd, id)); }
  // A click on an item of combo 2109's dropped list.
  void ChooseInDroppedList(LRESULT index) {
    HWND combo = ::GetDlgItem(wizard_.m_hWnd, KFitWizard::kFirstCombo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
  }
  // A key pressed in the window as the message loop hands it over.
  BOOL DialogKey(WPARAM key) {
    MSG msg{::GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
    return IsDialogMessageA(wizard_.m_hWnd, &msg);
  }
  // The room a text leaves in a control's client area in its font: the
  // client width less the text's width (a mnemonic mark is not drawn).
  int RoomLeft(int id, std::string text) {
    HWND control = ::GetDlgItem(wizard_.m_hWnd, id);
    std::erase(text, '&');
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(client.right - client.left - size.cx);
  }
  // A worksheet holding the growth data in columns 1 and 2.
  static std::unique_ptr<KWorksheetDataTable> GrowthWorksheet() {
    auto sheet = std::make_unique<KWorksheetDataTable>(GridCreateData(), nullptr, TRUE);
    for (size_t r = 0; r < guru_test::kX.size(); ++r)
      for (LONG c = 0; c < 2; ++c) {
        KCellValue cell;
        cell.SetNumber(c ? guru_test::kY[r] : guru_test::kX[r]);
        sheet->PutCells(static_cast<LONG>(r), c, &cell, 1);
      }
    return sheet;
  }
  static COLORREF Pixel(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }

  // A new notebook holding one equation item of that name in that section.
  static KFitDocItem* NewEquationNotebook(KNotebookDoc& doc, const char* name, const char* section) {
    doc.m_bAutoDelete = FALSE;
    KFitDocItem* item = nullptr;
    if (!doc.OnNewDocument() || !CreateFitItem(&doc, name, section, TRUE, &item)) return nullptr;
    item->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                  "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
    return item;
  }
  // Such a notebook saved as a library file.
  static bool SaveEquationLibrary(const std::string& path, const char* section) {
    KNotebookDoc library;
    KFitDocItem* item = NewEquationNotebook(library, "Line", section);
    if (item) item->SetModified(TRUE);
    const bool saved = item && library.SaveAs(path.c_str());
    library.OnCloseDocument();
    return saved;
  }
  // Two libraries saved, with one equation each, in the sections "Firsts"
  // and "Seconds", and the recent list holding them, the second first.
  bool RecentLibraries(const std::string& first, const std::string& second) {
    RegisterEquationItems();
    if (!SaveEquationLibrary(first, "Firsts") || !SaveEquationLibrary(second, "Seconds")) return false;
    rig_.guru->AddLibraryToRecent(first);
    rig_.guru->AddLibraryToRecent(second);
    return true;
  }

  SettingsFile settings_;
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  GuruRig rig_;
  KFitWizard wizard_{rig_.guru.get()};
};

TEST_F(Wizard, WalkThePagesToFinish) {
  auto sheet = GrowthWorksheet();
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_EQ(wizard_.GetLayout(), 13);
  // The window is big enough for the row of buttons at its foot.
  RECT client{}, finish{};
  GetClientRect(wizard_.m_hWnd, &client);
  GetWindowRect(GetDlgItem(wizard_.m_hWnd, IDOK), &finish);
  ScreenToClient(wizard_.m_hWnd, reinterpret_cast<POINT*>(&finish.right));
  EXPECT_LE(finish.bottom, client.bottom);
  EXPECT_LE(finish.right, client.right);
  // It opens over the middle of the screen (there is no main window here),
  // not at its corner.
  RECT window{};
  GetWindowRect(wizard_.m_hWnd, &window);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_EQ(Text(KFitWizard::kTitle), "Select the equation to fit your data");
  EXPECT_EQ(Text(KFitWizard::kPrompt1), "Equation Category");
  EXPECT_EQ(Items(KFitWizard::kFirstCombo, true).front(), "Polynomial");
  EXPECT_EQ(Items(KFitWizard::kColumnList, false),
            (std::vector<std::string>{"Linear", "Quadratic", "Cubic", "Inverse First Order"}));
  EXPECT_EQ(Text(KFitWizard::kButton4), "&Edit Code...");
  EXPECT_TRUE(Enabled(KFitWizard::kNext));
  EXPECT_EQ(wizard_.GetPageBitmapId(), 497u);
  EXPECT_NE(wizard_.GetPageBitmap(), nullptr);

  // The category combo: its first equation becomes the current one.
  const int growth = static_cast<int>(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_FINDSTRINGEXACT,
                                                          static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>("Exponential Growth")));
  ASSERT_GE(growth, 0);
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_SETCURSEL, static_cast<WPARAM>(growth), 0);
  Command(KFitWizard::kFirstCombo, CBN_SELENDOK);
  EXPECT_EQ(g.GetEquationName(), "Growth, Single, 2 Parameter");
  EXPECT_EQ(Items(KFitWizard::kColumnList, false), std::vector<std::string>{"Growth, Single, 2 Parameter"});

  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  EXPECT_EQ(wizard_.GetLayout(), 7);
  EXPECT_EQ(Text(KFitWizard::kTitle), "Select your independent variable");
  EXPECT_EQ(Text(KFitWizard::kButton3), "&Options...");
  EXPECT_FALSE(Enabled(KFitWizard::kNext)) << "no columns yet";
  // A worksheet selection of columns 1 and 2, as the view hands it over.
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  wizard_.GoToPage(KFitGuru::kPageVariables);
  EXPECT_EQ(Items(KFitWizard::kColumnList, false).front(), "x : Column 1");
  EXPECT_TRUE(Enabled(KFitWizard::kNext));

  // The keyboard, left on the variables list, goes on to a control the fit
  // page shows rather than staying on the hidden list.
  ASSERT_TRUE(IsWindowVisible(wizard_.m_hWnd));
  ::SetFocus(GetDlgItem(wizard_.m_hWnd, KFitWizard::kColumnList));
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_EQ(wizard_.GetLayout(), 9);
  EXPECT_TRUE(IsChild(wizard_.m_hWnd, ::GetFocus()) && IsWindowVisible(::GetFocus()) && IsWindowEnabled(::GetFocus()));
  EXPECT_EQ(Text(KFitWizard::kTitle), "Converged, tolerance satisfied.");
  EXPECT_EQ(Text(KFitWizard::kInstruction), "Rsqr = 0.999741238\tNorm = 0.251508541");
  EXPECT_EQ(Text(KFitWizard::kResultsEdit).substr(0, 9), "Parameter");
  EXPECT_TRUE(Enabled(IDOK));
  EXPECT_EQ(wizard_.GetPageBitmap(), nullptr) << "the fit page has no picture";
  // Its texts reach under the buttons: the buttons lie above them.
  auto above = [this](int upper, int lower) {
    for (HWND c = GetWindow(wizard_.m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (c == GetDlgItem(wizard_.m_hWnd, upper)) return true;
      if (c == GetDlgItem(wizard_.m_hWnd, lower)) return false;
    }
    return false;
  };
  EXPECT_TRUE(above(KFitWizard::kButton1, KFitWizard::kTitle));
  EXPECT_TRUE(above(KFitWizard::kButton2, KFitWizard::kInstruction));

  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageResults);
  EXPECT_EQ(Items(KFitWizard::kCheckList, false),
            (std::vector<std::string>{"Parameters: First Empty", "Predicted: First Empty", "Residuals: First Empty"}));
  // The page's picture in the button colours: magenta the face, white the
  // highlight, dark green the shadow.
  ASSERT_EQ(wizard_.GetPageBitmapId(), 496u);
  ASSERT_NE(wizard_.GetPageBitmap(), nullptr);
  EXPECT_EQ(Pixel(wizard_.GetPageBitmap(), 5, 50), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(wizard_.GetPageBitmap(), 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(wizard_.GetPageBitmap(), 159, 99), GetSysColor(COLOR_BTNSHADOW));
  // The report goes into the active notebook through the report writer.
  KNotebookDoc notebook;
  notebook.m_bAutoDelete = FALSE;
  ASSERT_TRUE(notebook.OnNewDocument());
  ActiveNotebook active(&notebook);
  RegisterReportItems();
  SetRegressionReportWriter(&WriteRegressionReport);
  ::CheckDlgButton(wizard_.m_hWnd, KFitWizard::kCheck1, BST_CHECKED);
  Command(KFitWizard::kCheck1, BN_CLICKED);
  Command(IDOK, BN_CLICKED);
  SetRegressionReportWriter(nullptr);
  SetNotebookHost(nullptr);
  EXPECT_EQ(wizard_.m_hWnd, nullptr) << "Finish closes the window";
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes, (std::vector<uint32_t>{2, 3, 4}));
  KCellValue cell;
  sheet->GetCells(0, 2, &cell, 1);
  EXPECT_NEAR(cell.GetDouble(), guru_test::kA, 5e-7 * guru_test::kA) << "the parameters were written";
  auto* report = dynamic_cast<KReportClientItem*>(notebook.FindItem("Report1"));
  ASSERT_TRUE(report) << "the report was written";
  EXPECT_EQ(report->GetContents().substr(0, 5), "{\\rtf");
  EXPECT_NE(report->GetContents().find("Nonlinear Regression"), std::string::npos);
  KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
}

// A worksheet view as the wizard sees it: its data table, and the selection
// the reader finds in it.
class SheetView : public KPickeeView {
 public:
  explicit SheetView(KDataTable* table) : m_table(table) {}
  KDataTable* GetDataTable() override { return m_table; }
  long anchor = 0, end = 0, top = 0, bottom = 9;

 private:
  KDataTable* m_table;
};

bool ReadSheetView(CView* view, long* anchor, long* end, long* top, long* bottom) {
  auto* sheet = dynamic_cast<SheetView*>(view);
  if (!sheet) return false;
  *anchor = sheet->anchor;
  *end = sheet->end;
  *top = sheet->top;
  *bottom = sheet->bottom;
  return true;
}

// The holder's wizard started from the view with columns 1 and 2 selected;
// the selection reader stays installed for the caller to remove.
KFitWizard* OpenOnColumnsOneAndTwo(KNonLinearFit& holder, SheetView& view, KFitEquationLibrary* library) {
  view.anchor = 0;
  view.end = 1;
  SetSheetSelectionReader(&ReadSheetView);
  return holder.OpenWizard(&view, library) ? static_cast<KFitWizard*>(GetCurrentColumnWizard()) : nullptr;
}

TEST_F(Wizard, AnOptionTypedWrongAndMendedLeavesTheXYPairAndItsColumns) {
  auto sheet = GrowthWorksheet();
  SheetView view(sheet.get());
  KNonLinearFit holder;
  KFitWizard* window = OpenOnColumnsOneAndTwo(holder, view, &rig_.library);
  ASSERT_NE(window, nullptr);
  KFitGuru& g = *GetCurrentColumnGuru();
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  auto command = [&](int id) {
    SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window->m_hWnd, id)));
  };
  auto text = [&](int id) {
    char buffer[256] = {};
    GetDlgItemTextA(window->m_hWnd, id, buffer, sizeof buffer);
    return std::string(buffer);
  };
  command(KFitWizard::kNext);
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  ASSERT_EQ(text(KFitWizard::kSecondCombo), "XY Pair");
  const std::vector<std::string> roles = Items(window, KFitWizard::kColumnList);
  ASSERT_GE(roles.size(), 2u);
  ASSERT_EQ(roles[1], "y : Column 2");
  // Iterations typed as a word: Next says why and stays.
  ui_.Dialog().Set(CRegressionOptions::kIterations, "abc").Press(IDOK);
  command(KFitWizard::kButton3);
  command(KFitWizard::kNext);
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("iterations"), std::string::npos) << ui_.boxes()[0].text;
  // The box belongs to the wizard: it stays above it, and the wizard waits.
  EXPECT_EQ(ui_.boxes()[0].owner, window->m_hWnd);
  // Once the option is mended in Options, the page offers the XY pair again
  // with its columns, not only From Code.
  ui_.Dialog().Set(CRegressionOptions::kIterations, "200").Press(IDOK);
  command(KFitWizard::kButton3);
  EXPECT_EQ(text(KFitWizard::kSecondCombo), "XY Pair");
  EXPECT_EQ(Items(window, KFitWizard::kColumnList), roles);
  command(KFitWizard::kNext);
  SetSheetSelectionReader(nullptr);
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_EQ(text(KFitWizard::kTitle), "Converged, tolerance satisfied.");
  EXPECT_EQ(g.GetBoundVariables(), "x = col(1)\r\ny = col(2)\r\n");
  window->DestroyWindow();
}

TEST_F(Wizard, TheVariablesPageTakesTheWorksheetViewsSelection) {
  auto sheet = std::make_unique<KWorksheetDataTable>(GridCreateData(), nullptr, TRUE);
  for (LONG c = 0; c < 3; ++c)
    for (LONG r = 0; r < 4; ++r) {
      KCellValue cell;
      cell.SetNumber(r + c);
      sheet->PutCells(r, c, &cell, 1);
    }
  KFitGuru& g = *rig_.guru;
  SheetView other(nullptr), view(sheet.get());
  wizard_.OnPickeeViewActivated(&other);
  EXPECT_EQ(wizard_.GetDataView(), nullptr) << "a view without a table is not picked from";
  wizard_.OnPickeeViewActivated(&view);
  EXPECT_EQ(g.GetDataTable(), sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  EXPECT_FALSE(Enabled(KFitWizard::kNext)) << "no columns yet";

  // Right to left over the third and second columns: x from column 3.
  view.anchor = 2;
  view.end = 1;
  wizard_.PickSheetSelection();
  EXPECT_FALSE(Enabled(KFitWizard::kNext)) << "no reader joined in yet";
  SetSheetSelectionReader(&ReadSheetView);
  wizard_.PickSheetSelection();
  SetSheetSelectionReader(nullptr);
  const std::vector<std::string> roles = Items(KFitWizard::kColumnList, false);
  ASSERT_GE(roles.size(), 2u);
  EXPECT_EQ(roles[0], "x : Column 3");
  EXPECT_EQ(roles[1], "y : Column 2");
  EXPECT_TRUE(Enabled(KFitWizard::kNext));

  EXPECT_FALSE(wizard_.OnPickeeViewClosing(&view)) << "the wizard stays open";
  EXPECT_EQ(wizard_.GetDataView(), nullptr);
  EXPECT_EQ(g.GetDataTable(), nullptr);
  wizard_.OnCancel();
}

TEST_F(Wizard, FinishOnTheEquationPageNeedsAWorksheetSelectionOfEnoughColumns) {
  auto sheet = GrowthWorksheet();
  KFitGuru& g = *rig_.guru;
  SheetView view(sheet.get());
  wizard_.OnPickeeViewActivated(&view);
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageEquation);
  struct Case {
    long anchor, end, top, bottom;
    bool reader, finish;
  } cases[] = {
      {0, 1, 0, 9, false, false},  // no selection can be read
      {1, 1, 3, 3, true, false},   // a single cell
      {1, 1, 0, 9, true, false},   // one column: the XY pair needs two
      {0, 1, 0, 9, true, true},    {1, 0, 2, 2, true, true},
  };
  for (const Case& c : cases) {
    view.anchor = c.anchor;
    view.end = c.end;
    view.top = c.top;
    view.bottom = c.bottom;
    SetSheetSelectionReader(c.reader ? &ReadSheetView : nullptr);
    wizard_.Refresh();
    EXPECT_EQ(Enabled(IDOK), c.finish) << c.anchor << "," << c.end << " rows " << c.top << "-" << c.bottom;
  }
  SetSheetSelectionReader(nullptr);
  wizard_.OnCancel();
}

// Return presses Finish once the wizard can finish, and Next while Finish
// is greyed.
TEST_F(Wizard, ReturnGoesToNextWhileFinishIsGreyed) {
  auto sheet = GrowthWorksheet();
  SheetView view(sheet.get());
  view.anchor = 0;
  view.end = 1;
  view.top = 0;
  view.bottom = 9;
  wizard_.OnPickeeViewActivated(&view);
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(rig_.guru->SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  // The default button, which alone of Next and Finish has the default frame.
  auto defaultButton = [&] {
    const int id = LOWORD(SendMessageA(wizard_.m_hWnd, DM_GETDEFID, 0, 0));
    for (int button : {static_cast<int>(KFitWizard::kNext), IDOK})
      EXPECT_EQ((GetWindowLongA(GetDlgItem(wizard_.m_hWnd, button), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON,
                button == id)
          << button;
    return id;
  };
  SetSheetSelectionReader(&ReadSheetView);
  wizard_.Refresh();
  ASSERT_TRUE(Enabled(IDOK));
  EXPECT_EQ(defaultButton(), IDOK);
  SetSheetSelectionReader(nullptr);
  wizard_.Refresh();
  ASSERT_FALSE(Enabled(IDOK));
  EXPECT_EQ(defaultButton(), KFitWizard::kNext);
  ::SetFocus(GetDlgItem(wizard_.m_hWnd, KFitWizard::kColumnList));
  EXPECT_TRUE(DialogKey(VK_RETURN));
  EXPECT_EQ(wizard_.GetLayout(), 7);
  wizard_.OnCancel();
}

// With From Code a column given to a role reads as the equation's code
// names it, so that the role's text can go back into the Variables
// section; any other type shows the column's title.
TEST_F(Wizard, FromCodeRolesNameTheirColumnsAsCode) {
  auto sheet = GrowthWorksheet();
  sheet->SetColumnTitle(0, "Dose");
  KFitGuru& g = *rig_.guru;
  SheetView view(sheet.get());
  wizard_.OnPickeeViewActivated(&view);
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  EXPECT_EQ(wizard_.GetColumnTitle(0), "Dose") << "not on the variables page";
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  struct Case {
    int type;
    uint32_t code;
    const char* title;
  } cases[] = {
      {kDatasetFromCode, 0, "col(\"Dose\")"},
      {kDatasetFromCode, 1, "col(2)"},
      {kDatasetFromCode, kFirstEmptyCode, "First Empty"},
      {kDatasetXYPair, 0, "Dose"},
      {kDatasetXYPair, 1, "Column 2"},
  };
  for (const Case& c : cases) {
    g.SetDatasetTypeIndex(c.type);
    EXPECT_EQ(wizard_.GetColumnTitle(c.code), c.title) << c.type << " " << c.code;
  }
  // A role's text reads back as its column.
  g.SetDatasetTypeIndex(kDatasetFromCode);
  g.SelectColumnSet(KFitGuru::kSetVariables);
  ASSERT_TRUE(g.AssignColumn(0, 0));
  const std::string label = g.Set(KFitGuru::kSetVariables).labels[0];
  EXPECT_EQ(label, g.GetRoleName(1) + "col(\"Dose\")");
  int32_t column = -1;
  EXPECT_TRUE(ParseColumnReference(label.substr(label.find(':') + 1), sheet.get(), "'", &column));
  EXPECT_EQ(column, 0);
  wizard_.OnCancel();
}

TEST_F(Wizard, ResultsListFollowsTheColumnComboAndTheWorksheet) {
  auto sheet = std::make_unique<KWorksheetDataTable>(GridCreateData(), nullptr, TRUE);
  for (size_t r = 0; r < guru_test::kX.size(); ++r)
    for (LONG c = 0; c < 4; ++c) {
      KCellValue cell;
      cell.SetNumber(c == 0 ? guru_test::kX[r] : c == 1 ? guru_test::kY[r] : 0);
      sheet->PutCells(static_cast<LONG>(r), c, &cell, 1);
    }
  KFitGuru& g = *rig_.guru;
  SheetView view(sheet.get());
  ASSERT_TRUE(OpenVariablesPage(&view));
  // The column combo lists the worksheet's columns; choosing one gives it
  // to the selected role.
  EXPECT_EQ(Items(KFitWizard::kFirstCombo, true),
            (std::vector<std::string>{"Column 1", "Column 2", "Column 3", "Column 4"}));
  ChooseInDroppedList(0);
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kColumnList, LB_SETCURSEL, 1, 0);
  ChooseInDroppedList(1);
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).codes, (std::vector<uint32_t>{0, 1}));
  // The dataset type chosen in its combo: From Code reads the roles from
  // the equation and lists no worksheet columns; back to XY Pair.
  auto chooseType = [&](const char* name) {
    const LRESULT at = SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kSecondCombo, CB_FINDSTRINGEXACT,
                                           static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    ASSERT_GE(at, 0) << name;
    SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kSecondCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    Command(KFitWizard::kSecondCombo, CBN_SELENDOK);
  };
  ::SetFocus(GetDlgItem(wizard_.m_hWnd, KFitWizard::kColumnList));
  chooseType("From Code");
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetFromCode);
  EXPECT_TRUE(Items(KFitWizard::kFirstCombo, true).empty());
  // The roles list is disabled: it shows no selection and gives the focus
  // to Next, so that the keyboard still works.
  EXPECT_FALSE(Enabled(KFitWizard::kColumnList));
  EXPECT_EQ(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kColumnList, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(::GetFocus(), GetDlgItem(wizard_.m_hWnd, KFitWizard::kNext));
  chooseType("XY Pair");
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
  // After a page button (here Save) Next has the focus.
  ::SetFocus(GetDlgItem(wizard_.m_hWnd, KFitWizard::kButton1));
  Command(KFitWizard::kButton1, BN_CLICKED);
  EXPECT_EQ(::GetFocus(), GetDlgItem(wizard_.m_hWnd, KFitWizard::kNext));
  g.SelectColumnSet(KFitGuru::kSetVariables);
  g.AssignColumn(0, 0);
  g.AssignColumn(1, 1);
  wizard_.Refresh();
  Command(KFitWizard::kNext, BN_CLICKED);
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 10);
  EXPECT_EQ(Items(KFitWizard::kFirstCombo, true), std::vector<std::string>{"First Empty"});

  // A worksheet selection from column 4 back to column 3 fills the rows
  // from the selected one, checked, and the combo learns the columns.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_SETCURSEL, 1, 0);
  view.anchor = 3;
  view.end = 2;
  SetSheetSelectionReader(&ReadSheetView);
  wizard_.PickSheetSelection();
  SetSheetSelectionReader(nullptr);
  EXPECT_EQ(Items(KFitWizard::kCheckList, false),
            (std::vector<std::string>{"Parameters: First Empty", "Predicted: Column 4", "Residuals: Column 3"}));
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes, (std::vector<uint32_t>{kFirstEmptyCode, 3, 2}));
  EXPECT_TRUE(g.IsCheckedInSet(KFitGuru::kSetResults, 1));
  EXPECT_EQ(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(KFitWizard::kFirstCombo), "Column 3") << "the selected row's column is shown";

  // Choosing in the combo changes the selected row, which keeps its check.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_SETCURSEL, 0, 0);
  Command(KFitWizard::kCheckList, LBN_SELCHANGE);
  EXPECT_EQ(Text(KFitWizard::kFirstCombo), "First Empty");
  const int column4 = static_cast<int>(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_FINDSTRINGEXACT,
                                                           static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Column 4")));
  ChooseInDroppedList(column4);
  EXPECT_EQ(Items(KFitWizard::kCheckList, false)[0], "Parameters: Column 4");
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes[0], 3u);
  EXPECT_EQ(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_GETCURSEL, 0, 0), 1) << "on to the next row";
  // Down in the closed combo shows the next column; Return gives it to the
  // row, once.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_SETCURSEL, 0, 0);
  Command(KFitWizard::kCheckList, LBN_SELCHANGE);
  const std::vector<std::string> rows = Items(KFitWizard::kCheckList, false);
  ::SetFocus(GetDlgItem(wizard_.m_hWnd, KFitWizard::kFirstCombo));
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Items(KFitWizard::kCheckList, false)[0], rows[0]) << "only shown";
  EXPECT_TRUE(DialogKey(VK_RETURN));
  EXPECT_NE(Items(KFitWizard::kCheckList, false)[0], rows[0]);
  EXPECT_EQ(Items(KFitWizard::kCheckList, false)[1], rows[1]) << "the next row keeps its column";
  EXPECT_EQ(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LB_GETCURSEL, 0, 0), 1);
  // A check changed in the list is read at once: the Predicted row's
  // column blocks nothing once unchecked.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kCheckList, LBCM_SETCHECK, 1, BST_UNCHECKED);
  Command(KFitWizard::kCheckList, CLBN_CHKCHANGE);
  EXPECT_FALSE(g.IsCheckedInSet(KFitGuru::kSetResults, 1));
  EXPECT_TRUE(wizard_.OnPickeeViewClosing(&view) == FALSE);
  wizard_.OnCancel();
}

// A graph page's view: the worksheet's view is its data view.
class PageView : public KPickeeView {
 public:
  explicit PageView(CView* data) : m_data(data) {}
  BOOL IsPageView() override { return TRUE; }
  CView* GetDataView() override { return m_data; }

 private:
  CView* m_data;
};

// An item of the notebook shown in a view.
class ShownItem : public KFitDocItem {
 public:
  ShownItem(KNotebookDoc* doc, CView* view) : KFitDocItem(doc) { m_pView = view; }
};

TEST_F(Wizard, FollowsTheCurrentItemsViews) {
  auto table = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  SheetView sheet(table.get());
  PageView page(&sheet);
  KNotebookDoc notebook;
  notebook.m_bAutoDelete = FALSE;
  ASSERT_TRUE(notebook.OnNewDocument());
  ActiveNotebook active(&notebook);
  ShownItem pageItem(&notebook, &page), sheetItem(&notebook, &sheet);
  KFitGuru& g = *rig_.guru;
  ASSERT_TRUE(wizard_.CreateWizard());
  EXPECT_FALSE(wizard_.FollowCurrentItem()) << "no current item";

  // A graph page made current: its view is the page view, its worksheet's
  // the data view; a worksheet view activated then drops the page view.
  notebook.SetCurrentItem(&pageItem, FALSE);
  wizard_.OnPickeeViewActivated(&page);
  EXPECT_EQ(wizard_.GetPageView(), &page);
  EXPECT_EQ(wizard_.GetDataView(), &sheet);
  EXPECT_EQ(g.GetDataTable(), table.get());
  EXPECT_TRUE(g.HasPageView());
  EXPECT_FALSE(wizard_.FollowCurrentItem()) << "nothing changed";
  EXPECT_FALSE(wizard_.OnPickeeViewClosing(&page));
  EXPECT_EQ(wizard_.GetPageView(), nullptr);
  EXPECT_EQ(wizard_.GetDataView(), &sheet) << "the worksheet stays";
  EXPECT_FALSE(g.HasPageView());

  notebook.SetCurrentItem(&sheetItem, FALSE);
  wizard_.OnPickeeViewClosing(&sheet);
  EXPECT_EQ(g.GetDataTable(), nullptr);
  EXPECT_TRUE(wizard_.FollowCurrentItem());
  EXPECT_EQ(wizard_.GetDataView(), &sheet);
  EXPECT_EQ(g.GetDataTable(), table.get());
  SetNotebookHost(nullptr);
  wizard_.OnCancel();
}

TEST_F(Wizard, CancelClosesWithoutResults) {
  ASSERT_TRUE(wizard_.CreateWizard());
  Command(IDCANCEL, BN_CLICKED);
  EXPECT_EQ(wizard_.m_hWnd, nullptr);
  EXPECT_TRUE(rig_.guru->Set(KFitGuru::kSetResults).codes.empty());
}


// Asks the wizard for pages while the fit runs, as a notification would.
class AskingHost : public KFitGuruHost {
 public:
  void EnableMainWindow(bool enable) override {
    if (enable || !wizard) return;
    wizard->GoToPage(KFitGuru::kPageVariables);
    wizard->GoToPage(KFitGuru::kPageEquation);
  }
  KFitWizard* wizard = nullptr;
};

TEST_F(Wizard, PageRequestsDuringAMoveWaitAndTheLastWins) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  AskingHost host;
  KFitGuru guru(rig_.engine, &host);
  guru.Init(&rig_.library);
  guru.SwitchDataView(sheet.get());
  ASSERT_TRUE(guru.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  KFitWizard wizard(&guru);
  host.wizard = &wizard;
  ASSERT_TRUE(wizard.CreateWizard());
  wizard.GoToPage(KFitGuru::kPageVariables);
  ASSERT_TRUE(guru.TakeSheetSelection(0, 0, 1));
  wizard.GoToPage(KFitGuru::kPageFit);
  EXPECT_EQ(guru.GetFirstStatus(), vennora::curvefit::kStatusConverged) << "the fit ran";
  EXPECT_EQ(guru.GetPage(), KFitGuru::kPageEquation);
  EXPECT_EQ(wizard.GetLayout(), 13);
  wizard.DestroyWindow();
}


TEST_F(Wizard, TheHolderMakesTheWindowAndTheWindowTakesTheGuruAlong) {
  KNonLinearFit holder;
  ASSERT_TRUE(holder.OpenWizard(nullptr, &rig_.library));
  auto* window = static_cast<KFitWizard*>(GetCurrentColumnWizard());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetFitGuru(), GetCurrentColumnGuru());
  EXPECT_EQ(window->GetLayout(), 13);
  EXPECT_EQ(gColumnWizard, window) << "the notebooks tell it about their items";

  // An equation item the user opens in a notebook becomes the equation.
  RegisterEquationItems();
  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnNewDocument());
  KFitDocItem* item = nullptr;
  ASSERT_TRUE(CreateFitItem(&doc, "Opened", "Mine", TRUE, &item));
  item->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  gColumnWizard->OnItemOpened(NBE_REPORT, item);
  EXPECT_NE(GetCurrentColumnGuru()->GetEquationItem(), item) << "other kinds change nothing";
  gColumnWizard->OnItemOpened(NBE_CURVE_FIT, item);
  EXPECT_EQ(GetCurrentColumnGuru()->GetEquationItem(), item);
  EXPECT_EQ(Items(window, KFitWizard::kColumnList), std::vector<std::string>{"Opened"});
  gColumnWizard->OnNotebookDestroyed(&doc);
  EXPECT_EQ(GetCurrentColumnGuru()->GetLibrary(), nullptr);
  doc.OnCloseDocument();
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);

  SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_EQ(GetCurrentColumnWizard(), nullptr);
  EXPECT_EQ(GetCurrentColumnGuru(), nullptr);
}

TEST_F(Wizard, AnItemOpenedInAnotherNotebookReplacesTheLibraryTheWizardOpened) {
  RegisterEquationItems();
  // The library the wizard opens hidden (and so closes itself).
  const std::string path = TestDir() + "/own-library.KFL";
  ASSERT_TRUE(SaveEquationLibrary(path, "Lines"));
  WriteIniString("Application", "EquationLibraryTemplateFile", path.c_str());
  KNonLinearFit holder;
  ASSERT_TRUE(holder.OpenWizard(nullptr, nullptr));
  auto* window = static_cast<KFitWizard*>(GetCurrentColumnWizard());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Items(window, KFitWizard::kFirstCombo, true), std::vector<std::string>{"Lines"});

  KNotebookDoc doc;
  KFitDocItem* item = NewEquationNotebook(doc, "Opened", "Mine");
  ASSERT_TRUE(item);
  gColumnWizard->OnItemOpened(NBE_CURVE_FIT, item);
  ASSERT_NE(GetCurrentColumnGuru()->GetLibrary(), nullptr) << "closing the former library keeps the new one";
  EXPECT_EQ(GetCurrentColumnGuru()->GetEquationItem(), item);
  EXPECT_EQ(Items(window, KFitWizard::kFirstCombo, true), std::vector<std::string>{"Mine"});
  EXPECT_EQ(Items(window, KFitWizard::kColumnList), std::vector<std::string>{"Opened"});

  SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(GetCurrentColumnWizard(), nullptr);
  doc.OnCloseDocument();
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
}

TEST_F(Wizard, StartedFromAWorksheetItPicksFromItAndTakesItsSelectionOnTheVariablesPage) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  SheetView view(sheet.get());
  KNonLinearFit holder;
  KFitWizard* window = OpenOnColumnsOneAndTwo(holder, view, &rig_.library);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetDataView(), &view);
  KFitGuru& g = *GetCurrentColumnGuru();
  EXPECT_EQ(g.GetDataTable(), sheet.get());
  ASSERT_TRUE(g.SelectEquation("Polynomial", "Linear"));
  SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(KFitWizard::kNext, BN_CLICKED), 0);
  SetSheetSelectionReader(nullptr);
  ASSERT_EQ(window->GetLayout(), 7);
  const std::vector<std::string> roles = Items(window, KFitWizard::kColumnList);
  ASSERT_GE(roles.size(), 2u);
  EXPECT_EQ(roles[0], "x : Column 1");
  EXPECT_EQ(roles[1], "y : Column 2");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, KFitWizard::kNext)));
  window->DestroyWindow();
}

// A graph page aiming at a scatter of columns 1 and 2.
struct AimedScatter : KFitGraphBuilder {
  bool CreateResultGraph(KFitGuru&, double[4]) override { return false; }
  bool AddCurveToGraph(KFitGuru&, double[4]) override { return false; }
  bool ReadAimedPlot(const KFitGuru&, KFitPlotSource* source) override {
    source->format = 3;
    source->style = 1;
    source->sets.resize(1);
    source->sets[0].column[0] = 0;
    source->sets[0].column[1] = 1;
    return true;
  }
};

// Started from a graph page, the roles are the aimed plot's columns; what
// the worksheet has selected (column 3, plotted elsewhere) stays out.
TEST_F(Wizard, StartedFromAGraphPageItTakesTheAimedPlotsColumnsNotTheWorksheetSelection) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY, guru_test::kY});
  SheetView view(sheet.get());
  view.anchor = view.end = 2;
  PageView page(&view);
  AimedScatter aimed;
  SetFitGraphBuilder(&aimed);
  SetSheetSelectionReader(&ReadSheetView);
  KNonLinearFit holder;
  ASSERT_TRUE(holder.OpenWizard(&page, &rig_.library));
  auto* window = static_cast<KFitWizard*>(GetCurrentColumnWizard());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetPageView(), &page);
  KFitGuru& g = *GetCurrentColumnGuru();
  ASSERT_TRUE(g.SelectEquation("Polynomial", "Linear"));
  SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(KFitWizard::kNext, BN_CLICKED), 0);
  ASSERT_EQ(window->GetLayout(), 7);
  std::vector<std::string> roles = Items(window, KFitWizard::kColumnList);
  ASSERT_GE(roles.size(), 2u);
  EXPECT_EQ(roles[0], "x : Column 1");
  EXPECT_EQ(roles[1], "y : Column 2");
  // A later click in the worksheet does not pair column 3 with the plot's y.
  window->PickSheetSelection();
  roles = Items(window, KFitWizard::kColumnList);
  EXPECT_EQ(roles[0], "x : Column 1");
  EXPECT_EQ(roles[1], "y : Column 2");
  SetSheetSelectionReader(nullptr);
  SetFitGraphBuilder(nullptr);
  window->DestroyWindow();
}

TEST_F(Wizard, FinishOnTheEquationPageFitsTheSelectedColumnsOfTheWorksheetItWasStartedFrom) {
  auto sheet = GrowthWorksheet();
  SheetView view(sheet.get());
  KNonLinearFit holder;
  KFitWizard* window = OpenOnColumnsOneAndTwo(holder, view, &rig_.library);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(GetCurrentColumnGuru()->SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  SendMessageA(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SetSheetSelectionReader(nullptr);
  if (GetCurrentColumnWizard()) {
    ADD_FAILURE() << "Finish stopped on the way";
    window->DestroyWindow();
  }
  KCellValue cell;
  sheet->GetCells(0, 2, &cell, 1);
  EXPECT_NEAR(cell.GetDouble(), guru_test::kA, 5e-7 * guru_test::kA) << "the parameters were written";
}

// The standard library with a first section that holds no equations.
struct LibraryWithAnEmptySection : KTextEquationLibrary {
  std::vector<std::string> GetCategories() const override {
    std::vector<std::string> all = KTextEquationLibrary::GetCategories();
    all.insert(all.begin(), "Empty");
    return all;
  }
  std::vector<std::string> GetEquations(const std::string& category) const override {
    return category == "Empty" ? std::vector<std::string>{} : KTextEquationLibrary::GetEquations(category);
  }
};

TEST_F(Wizard, ASectionWithoutEquationsSaysSoInLinesThatFitTheList) {
  LibraryWithAnEmptySection library;
  ASSERT_TRUE(library.LoadText("/libraries/MINE.KFL", guru_test::ReadStandardLibrary()));
  KFitGuru& g = *rig_.guru;
  g.Init(&library);
  ASSERT_TRUE(wizard_.CreateWizard());
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_SETCURSEL, 0, 0);
  Command(KFitWizard::kFirstCombo, CBN_SELENDOK);
  ASSERT_EQ(g.GetCategory(), "Empty");
  const std::vector<std::string> lines = Items(KFitWizard::kColumnList, false);
  std::string whole;
  for (const std::string& line : lines) whole += (whole.empty() ? "" : " ") + line;
  EXPECT_EQ(whole, "Your current Library section contains no equations.");
  for (const std::string& line : lines) EXPECT_GT(RoomLeft(KFitWizard::kColumnList, line), 0) << line;
  // A line of the message is no equation to choose.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kColumnList, LB_SETCURSEL, 0, 0);
  Command(KFitWizard::kColumnList, LBN_SELCHANGE);
  EXPECT_EQ(g.GetEquationName(), "");
  EXPECT_FALSE(Enabled(KFitWizard::kNext));
  wizard_.DestroyWindow();
}

TEST_F(Wizard, TheTextsOfTheVariablesFitResultsAndGraphPagesFitTheirPlaces) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(g.SelectEquation("Polynomial", "Linear"));
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  for (int id : {KFitWizard::kPrompt1, KFitWizard::kPrompt2, KFitWizard::kPrompt3})
    EXPECT_GE(RoomLeft(id, Text(id)), 0) << Text(id);
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 9);
  // A button's text keeps a few pixels from its edges.
  for (int id : {KFitWizard::kButton1, KFitWizard::kButton2}) EXPECT_GE(RoomLeft(id, Text(id)), 6) << Text(id);
  // The results rows, each with its check box in front.
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 10);
  for (const std::string& row : Items(KFitWizard::kCheckList, false))
    EXPECT_GE(RoomLeft(KFitWizard::kCheckList, row), 24) << row;
  // The graph page's title, for adding a plot and for a new graph.
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 15);
  for (UINT check : {BST_UNCHECKED, BST_CHECKED}) {
    ::CheckDlgButton(wizard_.m_hWnd, KFitWizard::kCheck2, check);
    Command(KFitWizard::kCheck2, BN_CLICKED);
    EXPECT_GE(RoomLeft(KFitWizard::kTitle, Text(KFitWizard::kTitle)), 0) << Text(KFitWizard::kTitle);
  }
  wizard_.DestroyWindow();
}

// A graph page of the names given, for "Add curve to".
class NamedGraphs : public KFitGraphBuilder {
 public:
  explicit NamedGraphs(std::vector<std::string> names) : names_(std::move(names)) {}
  bool CreateResultGraph(KFitGuru&, double[4]) override { return false; }
  bool AddCurveToGraph(KFitGuru&, double[4]) override { return false; }
  std::vector<std::string> GetGraphNames(const KFitGuru&) override { return names_; }

 private:
  std::vector<std::string> names_;
};

// With no graph to add to (no graph page, or a page without graphs),
// "Add curve to" shows unticked and is off with its combo, and the choice
// remembered for a page with graphs stays as it was.
TEST_F(Wizard, AddCurveToIsOffAndUntickedWithNoGraphToAddTo) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  KFitGuru& g = *rig_.guru;
  ASSERT_TRUE(OpenGraphPage(sheet.get()));
  ASSERT_TRUE(g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckAddPlot));
  NamedGraphs none({}), two({"Graph 1", "Graph 2"});
  const struct {
    KFitGraphBuilder* builder;
    bool pageView;
    bool addable;
  } cases[] = {{nullptr, false, false}, {&two, false, false}, {&none, true, false}, {&two, true, true}};
  for (const auto& c : cases) {
    SetFitGraphBuilder(c.builder);
    g.SetPageView(c.pageView);
    wizard_.Refresh();
    EXPECT_EQ(Enabled(KFitWizard::kCheck1), c.addable) << c.pageView;
    EXPECT_EQ(Enabled(KFitWizard::kFirstCombo), c.addable) << c.pageView;
    EXPECT_EQ(IsDlgButtonChecked(wizard_.m_hWnd, KFitWizard::kCheck1), c.addable ? BST_CHECKED : BST_UNCHECKED)
        << c.pageView;
    // Another check on the page read back leaves the remembered choice.
    Command(KFitWizard::kCheck3, BN_CLICKED);
    EXPECT_TRUE(g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckAddPlot)) << c.pageView;
  }
  SetFitGraphBuilder(nullptr);
  g.SetPageView(false);
  wizard_.DestroyWindow();
}

TEST_F(Wizard, AnXYPairOffersNoRoleBeyondItsTwo) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY, guru_test::kX});
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  EXPECT_EQ(Items(KFitWizard::kColumnList, false), std::vector<std::string>{"x : "}) << "the role to fill next";
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  wizard_.Refresh();
  // A third row would take a column the fit never reads.
  EXPECT_EQ(Items(KFitWizard::kColumnList, false), (std::vector<std::string>{"x : Column 1", "y : Column 2"}));
  wizard_.DestroyWindow();
}

TEST_F(Wizard, EachColumnPickedGoesToTheNextRole) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY, guru_test::kX});
  KFitGuru& g = *rig_.guru;
  SheetView view(sheet.get());
  ASSERT_TRUE(OpenVariablesPage(&view));
  auto selectedRow = [this] { return SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kColumnList, LB_GETCURSEL, 0, 0); };
  // Clicking column 1, then column 2: x, then y, as the title asks.
  SetSheetSelectionReader(&ReadSheetView);
  view.anchor = view.end = 0;
  wizard_.PickSheetSelection();
  EXPECT_EQ(selectedRow(), 1);
  EXPECT_EQ(Text(KFitWizard::kTitle), "Select your dependent variable");
  view.anchor = view.end = 1;
  wizard_.PickSheetSelection();
  EXPECT_EQ(Items(KFitWizard::kColumnList, false), (std::vector<std::string>{"x : Column 1", "y : Column 2"}));
  EXPECT_EQ(selectedRow(), 1) << "the last role stays selected";
  // The title follows the role chosen in the list.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kColumnList, LB_SETCURSEL, 0, 0);
  Command(KFitWizard::kColumnList, LBN_SELCHANGE);
  EXPECT_EQ(Text(KFitWizard::kTitle), "Select your independent variable");
  // A column chosen in the combo fills the selected role and moves on.
  ChooseInDroppedList(2);
  ChooseInDroppedList(0);
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).codes, (std::vector<uint32_t>{2, 0}));
  SetSheetSelectionReader(nullptr);
  wizard_.DestroyWindow();
}

// The arrows in the closed column list go through the columns and give the
// selected role none of those passed: the column shown is taken by Return
// (the next role selected and the focus in the roles, as after a click in
// the dropped list), by the focus leaving the list, or by Next. Without a
// column shown, Return is the dialog's.
TEST_F(Wizard, ArrowsInTheClosedColumnListShowAColumnThatReturnTheFocusOrNextTakes) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY, guru_test::kX});
  KFitGuru& g = *rig_.guru;
  SheetView view(sheet.get());
  ASSERT_TRUE(OpenVariablesPage(&view));
  HWND combo = GetDlgItem(wizard_.m_hWnd, KFitWizard::kFirstCombo);
  HWND roles = GetDlgItem(wizard_.m_hWnd, KFitWizard::kColumnList);
  HWND cancel = GetDlgItem(wizard_.m_hWnd, IDCANCEL);
  auto key = [](HWND window, WPARAM vk) { SendMessageA(window, WM_KEYDOWN, vk, 0); };
  auto firstRole = [&g]() -> long {
    const auto& codes = g.Set(KFitGuru::kSetVariables).codes;
    return codes.empty() ? -1 : static_cast<long>(codes[0]);
  };
  struct Case {
    const char* how;
    long column;
    std::function<void()> take;
    HWND focus;  // after the column is taken
  };
  const Case cases[] = {
      {"Return", 2, [&] { EXPECT_TRUE(DialogKey(VK_RETURN)); }, roles},
      {"the focus leaving", 1, [&] { ::SetFocus(cancel); }, cancel},
      {"Next", 0, [&] { Command(KFitWizard::kNext, BN_CLICKED); }, combo},
      {"Tab, then Return with nothing shown", 2,
       [&] {
         EXPECT_TRUE(DialogKey(VK_TAB));
         EXPECT_EQ(firstRole(), 2) << "taken as the focus left";
         ::SetFocus(combo);
         MSG enter{combo, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
         EXPECT_EQ(SendMessageA(wizard_.m_hWnd, platform::DialogKeyMessage(), 0, reinterpret_cast<LPARAM>(&enter)), 0)
             << "nothing shown: Return is the dialog's";
       },
       combo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SendMessageA(roles, LB_SETCURSEL, 0, 0);
    Command(KFitWizard::kColumnList, LBN_SELCHANGE);
    ::SetFocus(combo);
    const long before = firstRole();
    // Through every column to the one wanted.
    for (WPARAM vk : {VK_END, VK_UP, VK_UP}) key(combo, vk);
    for (long i = 0; i < c.column; ++i) key(combo, VK_DOWN);
    ASSERT_EQ(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(SendMessageA(combo, CB_GETCURSEL, 0, 0)), 0),
              c.column);
    EXPECT_EQ(firstRole(), before) << "only shown";
    EXPECT_EQ(::GetFocus(), combo);
    c.take();
    ASSERT_EQ(wizard_.GetLayout(), 7);
    EXPECT_EQ(firstRole(), c.column);
    EXPECT_EQ(::GetFocus(), c.focus);
  }
  EXPECT_EQ(SendMessageA(roles, LB_GETCURSEL, 0, 0), 1) << "the next role";
  wizard_.DestroyWindow();
}

// Tab goes down the variables page as it reads: the column combo, the
// roles, "Data From", then the buttons beside them from the top, then the
// row at the foot.
TEST_F(Wizard, TabGoesDownTheVariablesPage) {
  auto sheet = GrowthWorksheet();
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  std::vector<int> order;
  HWND first = GetDlgItem(wizard_.m_hWnd, KFitWizard::kFirstCombo);
  HWND at = first;
  do {
    order.push_back(GetDlgCtrlID(at));
    at = GetNextDlgTabItem(wizard_.m_hWnd, at, FALSE);
  } while (at && at != first && order.size() < 40);
  std::vector<int> expected{KFitWizard::kFirstCombo};
  const int reading[] = {KFitWizard::kColumnList, KFitWizard::kSecondCombo, KFitWizard::kButton1, KFitWizard::kButton2,
                         KFitWizard::kButton3,    KFitWizard::kButton4,     KFitWizard::kHelpButton, IDCANCEL,
                         KFitWizard::kBack,       KFitWizard::kNext,        IDOK};
  for (int id : reading)
    if (Enabled(id) && IsWindowVisible(GetDlgItem(wizard_.m_hWnd, id))) expected.push_back(id);
  std::vector<int> seen;
  for (int id : order)
    if (std::find(expected.begin(), expected.end(), id) != expected.end()) seen.push_back(id);
  EXPECT_EQ(seen, expected);
  wizard_.DestroyWindow();
}

// The graph page in the order Tab goes through it: "Add curve to", the
// graph it adds to, then the check boxes below; the results page keeps its
// column combo first.
TEST_F(Wizard, TabFollowsTheGraphAndResultsPagesAsTheyRead) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  ASSERT_TRUE(OpenFitPage(sheet.get()));
  // The page's controls among those given, in window (and so Tab) order.
  auto order = [&](std::initializer_list<int> ids) {
    std::vector<int> seen;
    for (HWND c = GetWindow(wizard_.m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (IsWindowVisible(c) && std::find(ids.begin(), ids.end(), GetDlgCtrlID(c)) != ids.end())
        seen.push_back(GetDlgCtrlID(c));
    return seen;
  };
  const struct {
    int layout;
    std::vector<int> reading;
  } pages[] = {
      {10, {KFitWizard::kFirstCombo, KFitWizard::kCheckList, KFitWizard::kCheck1, KFitWizard::kCheck2}},
      {15, {KFitWizard::kCheck1, KFitWizard::kFirstCombo, KFitWizard::kCheck2, KFitWizard::kCheck3}},
      {10, {KFitWizard::kFirstCombo, KFitWizard::kCheckList, KFitWizard::kCheck1, KFitWizard::kCheck2}},
  };
  for (const auto& page : pages) {
    Command(page.layout == 10 && wizard_.GetLayout() == 15 ? KFitWizard::kBack : KFitWizard::kNext, BN_CLICKED);
    ASSERT_EQ(wizard_.GetLayout(), page.layout);
    EXPECT_EQ(order({KFitWizard::kFirstCombo, KFitWizard::kCheckList, KFitWizard::kCheck1, KFitWizard::kCheck2,
                     KFitWizard::kCheck3}),
              page.reading)
        << "layout " << page.layout;
  }
  wizard_.DestroyWindow();
}

TEST_F(Wizard, ArrowKeysInTheClosedCombosChooseAsTheMouseDoes) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_EQ(wizard_.GetLayout(), 13);
  auto key = [this](int id, WPARAM vk) { SendDlgItemMessageA(wizard_.m_hWnd, id, WM_KEYDOWN, vk, 0); };
  // The category reached with Down gives its equations, and the first of
  // them is the one fitted.
  ASSERT_EQ(g.GetCategory(), "Polynomial");
  key(KFitWizard::kFirstCombo, VK_DOWN);
  EXPECT_EQ(g.GetCategory(), "Exponential Decay");
  EXPECT_EQ(g.GetEquationName(), "Decay, Single, 2 Parameter");
  EXPECT_EQ(Items(KFitWizard::kColumnList, false).front(), "Decay, Single, 2 Parameter");
  // A choice made in the dropped list counts once.
  SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_SHOWDROPDOWN, TRUE, 0);
  key(KFitWizard::kFirstCombo, VK_DOWN);
  EXPECT_EQ(g.GetCategory(), "Exponential Decay") << "not chosen while the list is down";
  key(KFitWizard::kFirstCombo, VK_RETURN);
  EXPECT_EQ(g.GetCategory(), "Exponential Rise to Maximum");

  // The dataset type reached with the arrows on the variables page.
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(wizard_.GetLayout(), 7);
  ASSERT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
  key(KFitWizard::kSecondCombo, VK_END);
  EXPECT_NE(g.GetDatasetTypeIndex(), kDatasetXYPair);
  key(KFitWizard::kSecondCombo, VK_HOME);
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
  wizard_.DestroyWindow();
}

TEST_F(Wizard, ARecentLibraryThatIsGoneLeavesTheListAndTheCombo) {
  const std::string gone = TestDir() + "/gone.KFL";
  KFitGuru& g = *rig_.guru;
  g.AddLibraryToRecent(gone);
  ASSERT_TRUE(wizard_.CreateWizard());
  wizard_.GoToPage(KFitGuru::kPageLibrary);
  ASSERT_EQ(wizard_.GetLayout(), 12);
  EXPECT_EQ(Text(KFitWizard::kButton1), "&Browse...");
  const std::vector<std::string> before = Items(KFitWizard::kFirstCombo, true);
  const auto at = std::find(before.begin(), before.end(), KRecentLibraryList::DisplayName(gone));
  ASSERT_NE(at, before.end());
  ChooseInDroppedList(at - before.begin());
  EXPECT_EQ(g.GetLibrary(), nullptr);
  EXPECT_TRUE(g.GetRecentLibraries().Entries().empty());
  EXPECT_TRUE(Items(KFitWizard::kFirstCombo, true).empty());
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_NE(ui_.boxes().back().text.find("Function Library was not found"), std::string::npos);
  wizard_.DestroyWindow();
}

TEST_F(Wizard, TheLibraryChosenInTheComboGoesFirstAndShows) {
  const std::string first = TestDir() + "/first.KFL", second = TestDir() + "/second.KFL";
  ASSERT_TRUE(RecentLibraries(first, second));
  KFitGuru& g = *rig_.guru;
  ASSERT_TRUE(wizard_.CreateWizard());
  wizard_.GoToPage(KFitGuru::kPageLibrary);
  ASSERT_EQ(wizard_.GetLayout(), 12);
  const std::string firstName = KRecentLibraryList::DisplayName(first);
  const std::vector<std::string> before = Items(KFitWizard::kFirstCombo, true);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[1], firstName);
  ChooseInDroppedList(1);
  EXPECT_EQ(g.GetLibraryPath(), first);
  EXPECT_EQ(Items(KFitWizard::kFirstCombo, true), (std::vector<std::string>{firstName, before[0]}));
  EXPECT_EQ(SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_GETCURSEL, 0, 0), 0);
  Command(KFitWizard::kNext, BN_CLICKED);
  EXPECT_EQ(Items(KFitWizard::kFirstCombo, true), std::vector<std::string>{"Firsts"});
  wizard_.DestroyWindow();
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
}

// The arrows in the closed library list open none of the libraries they
// pass (each may be slow or ask questions): the one shown is opened by
// Return, by the focus leaving the list, or by Next.
TEST_F(Wizard, ArrowsInTheClosedLibraryListOpenOnlyTheLibraryTaken) {
  const std::string first = TestDir() + "/first.KFL", second = TestDir() + "/second.KFL";
  ASSERT_TRUE(RecentLibraries(first, second));
  KFitGuru& g = *rig_.guru;
  ASSERT_TRUE(wizard_.CreateWizard());
  HWND cancel = GetDlgItem(wizard_.m_hWnd, IDCANCEL);
  struct Case {
    const char* how;
    std::function<void()> take;
  };
  const Case cases[] = {
      {"Return", [&] { EXPECT_TRUE(DialogKey(VK_RETURN)); }},
      {"the focus leaving", [&] { ::SetFocus(cancel); }},
      {"Next", [&] { Command(KFitWizard::kNext, BN_CLICKED); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    wizard_.GoToPage(KFitGuru::kPageLibrary);
    ASSERT_EQ(wizard_.GetLayout(), 12);
    HWND combo = GetDlgItem(wizard_.m_hWnd, KFitWizard::kFirstCombo);
    ::SetFocus(combo);
    const std::string before = g.GetLibraryPath();
    const std::vector<std::string> names = Items(KFitWizard::kFirstCombo, true);
    ASSERT_EQ(names.size(), 2u);
    // End and Home pass both libraries, Down shows the second.
    for (WPARAM vk : {VK_END, VK_HOME, VK_DOWN}) SendMessageA(combo, WM_KEYDOWN, vk, 0);
    EXPECT_EQ(g.GetLibraryPath(), before) << "only shown";
    c.take();
    EXPECT_EQ(KRecentLibraryList::DisplayName(g.GetLibraryPath()), names[1]);
  }
  EXPECT_EQ(wizard_.GetLayout(), 13);
  wizard_.DestroyWindow();
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
}

// A control's rectangle in the wizard's client coordinates.
RECT ClientRectOf(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT r{};
  GetClientRect(control, &r);
  for (POINT* p : {reinterpret_cast<POINT*>(&r.left), reinterpret_cast<POINT*>(&r.right)}) {
    ClientToScreen(control, p);
    ScreenToClient(dialog, p);
  }
  return r;
}

TEST_F(Wizard, TheCurveColumnsPagesInstructionLeavesThePicturesEdgeShowing) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  KFitGuru& g = *rig_.guru;
  ASSERT_TRUE(OpenGraphPage(sheet.get()));
  ::CheckDlgButton(wizard_.m_hWnd, KFitWizard::kCheck2, BST_CHECKED);
  Command(KFitWizard::kNext, BN_CLICKED);
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageCurveColumns);
  ASSERT_NE(wizard_.GetPageBitmap(), nullptr);
  // The page's picture is drawn centred in the room it was made for.
  BITMAP bm{};
  GetObjectA(wizard_.GetPageBitmap(), sizeof bm, &bm);
  const RECT picture{35 / 2, 60 / 2, 35 / 2 + bm.bmWidth, 60 / 2 + bm.bmHeight};
  const RECT instruction = ClientRectOf(wizard_.m_hWnd, KFitWizard::kInstruction);
  RECT overlap{};
  EXPECT_FALSE(IntersectRect(&overlap, &picture, &instruction))
      << "instruction " << instruction.left << "," << instruction.top << ".." << instruction.right << "," << instruction.bottom
      << ", picture to " << picture.right << "," << picture.bottom;
  // All its lines show, clear of the list on its right and the buttons below.
  EXPECT_LE(instruction.right, ClientRectOf(wizard_.m_hWnd, KFitWizard::kColumnList).left);
  EXPECT_LE(instruction.bottom, ClientRectOf(wizard_.m_hWnd, IDCANCEL).top);
  const std::string text = Text(KFitWizard::kInstruction);
  EXPECT_EQ(text, "Clicking on a worksheet column selects that column");
  HWND control = GetDlgItem(wizard_.m_hWnd, KFitWizard::kInstruction);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, instruction.right - instruction.left, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  EXPECT_LE(needed.bottom, instruction.bottom - instruction.top);
  if (const char* png = std::getenv("VENNORA_WIZARD_PNG")) {
    ShowWindow(wizard_.m_hWnd, SW_SHOW);
    UpdateWindow(wizard_.m_hWnd);
    platform::CaptureWindowPng(wizard_.m_hWnd, png);
  }
  wizard_.DestroyWindow();
}

// The buttons beside the equation and variables pages keep a desktop
// button's margins around their texts ("Edit Code..." filled its button),
// and Finish under them lines up with them on both edges (its left edge
// stood 6 units right of theirs) without touching Next.
TEST_F(Wizard, ThePageButtonsTextsKeepTheirMargins) {
  auto sheet = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  rig_.guru->SwitchDataView(sheet.get());
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_TRUE(rig_.guru->SelectEquation("Polynomial", "Linear"));
  for (int layout : {13, 7}) {
    ASSERT_EQ(wizard_.GetLayout(), layout);
    for (int id = KFitWizard::kButton1; id <= KFitWizard::kButton4; ++id)
      EXPECT_GE(RoomLeft(id, Text(id)), 2 * 6) << layout << " " << Text(id);
    auto placed = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(wizard_.m_hWnd, id), &r);
      return r;
    };
    const RECT finish = placed(IDOK), next = placed(KFitWizard::kNext), button = placed(KFitWizard::kButton4);
    EXPECT_EQ(finish.left, button.left) << layout;
    EXPECT_EQ(finish.right, button.right) << layout;
    EXPECT_GE(finish.left - next.right, 6) << layout;
    Command(KFitWizard::kNext, BN_CLICKED);
  }
  wizard_.DestroyWindow();
}

TEST_F(Wizard, TheEquationListShowsEachNameWholeBesideThePicture) {
  ASSERT_TRUE(wizard_.CreateWizard());
  ASSERT_EQ(wizard_.GetLayout(), 13);
  const std::vector<std::string> categories = Items(KFitWizard::kFirstCombo, true);
  ASSERT_FALSE(categories.empty());
  // Each name with a little room for the row's margin.
  auto choose = [this](size_t category) {
    SendDlgItemMessageA(wizard_.m_hWnd, KFitWizard::kFirstCombo, CB_SETCURSEL, category, 0);
    Command(KFitWizard::kFirstCombo, CBN_SELENDOK);
  };
  size_t tightest = 0;
  int least = INT_MAX;
  for (size_t c = 0; c < categories.size(); ++c) {
    choose(c);
    for (const std::string& name : Items(KFitWizard::kColumnList, false)) {
      const int room = RoomLeft(KFitWizard::kColumnList, name);
      EXPECT_GE(room, 4) << name;
      if (room < least) least = room, tightest = c;
    }
  }
  choose(tightest);
  // The list keeps clear of the picture, the title and the buttons beside it.
  BITMAP bm{};
  GetObjectA(wizard_.GetPageBitmap(), sizeof bm, &bm);
  const RECT list = ClientRectOf(wizard_.m_hWnd, KFitWizard::kColumnList);
  EXPECT_GE(list.left, 35 / 2 + bm.bmWidth);
  EXPECT_GE(list.top, ClientRectOf(wizard_.m_hWnd, KFitWizard::kTitle).bottom);
  EXPECT_LE(list.right, ClientRectOf(wizard_.m_hWnd, KFitWizard::kButton1).left);
  EXPECT_LE(list.bottom, ClientRectOf(wizard_.m_hWnd, IDCANCEL).top);
  if (const char* png = std::getenv("VENNORA_WIZARD_PNG")) {
    ShowWindow(wizard_.m_hWnd, SW_SHOW);
    UpdateWindow(wizard_.m_hWnd);
    platform::CaptureWindowPng(wizard_.m_hWnd, png);
  }
  wizard_.DestroyWindow();
}

}  // namespace

// Writes no results: a graph page, a report or a worksheet made current
// while the results are written activates its view, as the program's finish
// does.
class ActivatingHost : public KFitGuruHost {
 public:
  bool FinishResults(KFitGuru& guru) override {
    wizard->OnPickeeViewActivated(activated);
    wizard->PickSheetSelection();
    pageView = guru.GetPageView();
    return true;
  }
  KFitWizard* wizard = nullptr;
  CView* activated = nullptr;
  CView* pageView = nullptr;
};

TEST_F(Wizard, FinishKeepsItsViewsWhileTheResultsAreWritten) {
  auto table = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
  SheetView sheet(table.get()), otherSheet(table.get());
  PageView page(&sheet);
  KNotebookDoc notebook;
  notebook.m_bAutoDelete = FALSE;
  ASSERT_TRUE(notebook.OnNewDocument());
  ActiveNotebook active(&notebook);
  ShownItem pageItem(&notebook, &page), otherItem(&notebook, &otherSheet);
  ActivatingHost host;
  KFitGuru guru(rig_.engine, &host);
  guru.Init(&rig_.library);
  KFitWizard wizard(&guru);
  host.wizard = &wizard;
  host.activated = &otherSheet;
  notebook.SetCurrentItem(&pageItem, FALSE);
  wizard.OnPickeeViewActivated(&page);
  ASSERT_EQ(guru.GetPageView(), &page);
  ASSERT_TRUE(wizard.CreateWizard());
  ASSERT_TRUE(guru.SelectEquation("Polynomial", "Linear"));
  wizard.GoToPage(KFitGuru::kPageVariables);
  ASSERT_TRUE(guru.TakeSheetSelection(0, 0, 1));
  wizard.GoToPage(KFitGuru::kPageGraph);
  notebook.SetCurrentItem(&otherItem, FALSE);
  wizard.OnOK();
  EXPECT_EQ(host.pageView, &page) << "the curve's graph page stays the page view";
  EXPECT_TRUE(guru.HasPageView());
  EXPECT_EQ(wizard.m_hWnd, nullptr) << "finished";
  SetNotebookHost(nullptr);
}
