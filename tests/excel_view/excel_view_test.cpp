// The Excel worksheet's window over the workbook server: the data-view
// operations it hands to its item, where the workbook's window sits, the
// column-picking observer and the guru commands that need it, and the
// commands the workbook has no answer for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engines/graphwzd/GraphWzdWizard.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "equations/KFitDocItem.h"
#include "equations/KUserDefinedTransform.h"
#include "equations/ploteq/CFuncPropSheet.h"
#include "equations/ploteq/CQuickTransforms.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "engines/workbook/workbook.h"
#include "foundation/FoundationStrings.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/Settings.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"
#include "engines/ttest/ttest.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "tests/worksheet/null_guru.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KExcelDataTable.h"
#include "worksheet/excel/KRQVExcelClientItemView.h"
#include "wizards/InstallWizards.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"

namespace {

class ExcelHost : public KNotebookHost {
 public:
  BOOL IsExcelAvailable() override { return KExcelClientItem::IsExcelRegistered(); }
};

// A guru that only counts itself; the views never ask it anything here.
class CountedGuru : public NullGuru {
 public:
  explicit CountedGuru(int* alive) : alive_(alive) { ++*alive_; }
  ~CountedGuru() override { --*alive_; }
  int GetKind() override { return kGuruKindTTest; }
  int GetMinColumns() override { return 1; }
  int GetMaxColumns() override { return 2; }

 private:
  int* alive_;
};

// The column wizard: counts the selections it is handed.
class CountingWizard : public KBaseWizard {
 public:
  void PickSheetSelection() override { ++picks; }
  int picks = 0;
};

int gGurusAlive = 0;
int gWizardsMade = 0;
CountingWizard* gLastWizard = nullptr;

KColWizGuru* NewGuru(const KGuruStart&) { return new CountedGuru(&gGurusAlive); }
KBaseWizard* NewWizard(KDataView*, KColWizGuru*) {
  ++gWizardsMade;
  gLastWizard = new CountingWizard;
  return gLastWizard;
}

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

class ExcelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char settings[1024] = {};
    GetIniFilePath(settings, sizeof settings);
    if (*settings) std::filesystem::remove(settings);
    AfxWinInit();
    RegisterFoundationStrings(GetModuleHandleA(nullptr));
    GridStart(nullptr);
    workbook::RegisterWorkbookServer();
    SetNotebookHost(&host_);
    template_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), ProductExcelViewClass());
    KExcelClientItem::SetExcelTemplate(template_);
    KExcelClientItem::Register();
    doc_ = std::make_unique<KNotebookDoc>();
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
    KItem* made = nullptr;
    ASSERT_TRUE(doc_->CreateItem(NBE_EXCEL_WORKSHEET, "Book", TRUE, &made, TRUE));
    item_ = dynamic_cast<KExcelClientItem*>(made);
    ASSERT_NE(item_, nullptr);
    view_ = dynamic_cast<KRQVExcelClientItemView*>(item_->GetView());
    ASSERT_NE(view_, nullptr);
    saved_ = ColumnWizardHooks();
  }
  void TearDown() override {
    if (view_) view_->EndGuru();
    delete gColumnWizard;
    gColumnWizard = nullptr;
    ColumnWizardHooks() = saved_;
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    KNotebookDoc::RegisterItemFactory(NBE_EXCEL_WORKSHEET, nullptr);
    KExcelClientItem::SetExcelTemplate(nullptr);
    SetNotebookHost(nullptr);
    delete template_;
    EXPECT_EQ(gGurusAlive, 0);
  }

  // Numbers down a column from row 0.
  void PutColumn(LONG column, std::initializer_list<double> values) {
    std::vector<KCellValue> cells(values.size());
    size_t i = 0;
    for (double v : values) cells[i++].SetNumber(v);
    ASSERT_EQ(view_->GetDataTable()->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size())), 0);
  }
  double CellAt(LONG row, LONG column) {
    KCellValue cell;
    EXPECT_EQ(view_->GetDataTable()->GetCells(row, column, &cell, 1), 0);
    return cell.IsNumber() ? cell.GetDouble() : -1;
  }
  static RECT WindowRectOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
  }
  void InstallTestGurus() {
    RegisterGuruCommand(kGuruCommandTTest, &NewGuru, &NewWizard);
    RegisterGuruCommand(kGuruCommandSmooth2D, &NewGuru, &NewWizard);
    gWizardsMade = 0;
  }

  ExcelHost host_;
  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  std::unique_ptr<KNotebookDoc> doc_;
  CMultiDocTemplate* template_ = nullptr;
  KExcelClientItem* item_ = nullptr;
  KRQVExcelClientItemView* view_ = nullptr;
  KColumnWizardHooks saved_;
};

TEST_F(ExcelViewTest, DataViewOperationsWorkOnTheWorkbook) {
  EXPECT_EQ(view_->GetDataTable(), static_cast<KDataTable*>(item_->GetDataTable()));
  EXPECT_EQ(view_->GetGridWindow(), item_->GetInPlaceWindow());
  ASSERT_NE(view_->GetGridWindow(), nullptr);

  // B2:D5 is the zero-based rectangle 1, 1, 3, 4 both ways.
  const RECT b2d5{1, 1, 3, 4};
  view_->SetSelection(&b2d5);
  RECT read{-1, -1, -1, -1};
  EXPECT_EQ(view_->GetSelection(&read), 1);
  EXPECT_EQ(read.left, 1);
  EXPECT_EQ(read.top, 1);
  EXPECT_EQ(read.right, 3);
  EXPECT_EQ(read.bottom, 4);

  // Number formats go in and come back with their length + 1.
  const RECT a1{0, 0, 0, 0};
  EXPECT_EQ(view_->SetRangeFormat(&a1, "0.00"), 1);
  char format[32] = "junk";
  EXPECT_EQ(view_->GetRangeFormat(&a1, format, sizeof format), 5);
  EXPECT_STREQ(format, "0.00");

  // Deleting with an insert mode, or inserting with a delete mode, does
  // nothing; the right modes shift the column.
  PutColumn(0, {1, 2, 3});
  view_->DeleteCells(&a1, kInsertShiftDown);
  view_->InsertCells(&a1, kDeleteShiftUp);
  EXPECT_EQ(CellAt(0, 0), 1);
  view_->DeleteCells(&a1, kDeleteShiftUp);
  EXPECT_EQ(CellAt(0, 0), 2);
  view_->InsertCells(&a1, kInsertShiftDown);
  EXPECT_EQ(CellAt(1, 0), 2);
}

TEST_F(ExcelViewTest, WorkbookWindowFillsTheViewAndTheFrameStaysPut) {
  HWND inPlace = view_->GetInPlaceWindow();
  ASSERT_NE(inPlace, nullptr);
  RECT client{};
  view_->GetClientRect(&client);
  ::ClientToScreen(view_->m_hWnd, reinterpret_cast<POINT*>(&client.left));
  ::ClientToScreen(view_->m_hWnd, reinterpret_cast<POINT*>(&client.right));
  const RECT inPlaceRect = WindowRectOf(inPlace);
  EXPECT_EQ(inPlaceRect.left, client.left);
  EXPECT_EQ(inPlaceRect.top, client.top);
  EXPECT_EQ(inPlaceRect.right, client.right);
  EXPECT_EQ(inPlaceRect.bottom, client.bottom);

  // Fitting again (each resize does) neither moves nor grows the frame.
  CFrameWnd* frame = view_->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  const RECT before = WindowRectOf(frame->m_hWnd);
  view_->FitFrameToInPlaceWindow();
  view_->FitFrameToInPlaceWindow();
  const RECT after = WindowRectOf(frame->m_hWnd);
  EXPECT_TRUE(::EqualRect(&before, &after));
}

// The t-test reads a hidden copy of the workbook through the view: its
// columns carry the workbook's names, so the report says "Column B" as the
// workbook and the column picker do, not "Column 2".
TEST_F(ExcelViewTest, TTestNamesTheWorkbooksColumns) {
  PutColumn(0, {1, 2, 3});
  PutColumn(1, {4, 5, 6});
  static std::string names[2];
  names[0].clear(), names[1].clear();
  ColumnWizardHooks().finishers[kGuruKindTTest] = [](KColWizGuru*, KDataView* view) {
    std::vector<double> values;
    for (LONG column = 0; column < 2; ++column)
      TTestReadColumn(dynamic_cast<CWnd*>(view)->GetSafeHwnd(), column, &names[column], &values);
  };
  gColumnGuru = new CountedGuru(&gGurusAlive);
  view_->FinishGuru();
  EXPECT_EQ(names[0], "Column A");
  EXPECT_EQ(names[1], "Column B");
}

TEST_F(ExcelViewTest, PickingObserverReportsReleasesWhileAWizardPicks) {
  InstallTestGurus();
  view_->OnTTest();
  ASSERT_NE(gColumnGuru, nullptr);
  ASSERT_EQ(gColumnWizard, gLastWizard);
  EXPECT_TRUE(view_->IsHookInstalled());
  // A second observer is refused while one is installed.
  EXPECT_EQ(view_->InstallMouseHook(), 0);

  // A release over the sheet (inside the scroll bars) hands the selection
  // to the wizard; one in the scroll-bar strip does not.
  HWND grid = view_->GetInPlaceWindow();
  ::PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
  Pump();
  EXPECT_EQ(gLastWizard->picks, 1);
  // (The workbook's window fills the view; its own scroll bars lie in that
  // strip.)
  RECT viewClient{};
  view_->GetClientRect(&viewClient);
  POINT strip{60, viewClient.bottom - 2};
  ::ClientToScreen(view_->m_hWnd, &strip);
  ::ScreenToClient(grid, &strip);
  ::PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(strip.x, strip.y));
  Pump();
  EXPECT_EQ(gLastWizard->picks, 1);

  // Ending the guru takes the observer away: releases report nothing more.
  view_->EndGuru();
  delete gLastWizard;
  EXPECT_FALSE(view_->IsHookInstalled());
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_EQ(gColumnGuru, nullptr);
}

TEST_F(ExcelViewTest, GuruCommandsAndTheObserver) {
  InstallTestGurus();
  // Without a wizard window the guru goes again.
  ColumnWizardHooks().wizards[kGuruCommandTTest] = [](KDataView*, KColWizGuru*) -> KBaseWizard* { return nullptr; };
  EXPECT_FALSE(view_->RunGuruCommand(kGuruCommandTTest));
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gGurusAlive, 0);
  EXPECT_FALSE(view_->IsHookInstalled());
  RegisterGuruCommand(kGuruCommandTTest, &NewGuru, &NewWizard);

  // Smoothing picks its columns from the sheet: the observer reports the
  // releases to its wizard.
  EXPECT_TRUE(view_->RunGuruCommand(kGuruCommandSmooth2D));
  EXPECT_TRUE(view_->IsHookInstalled());
  CountingWizard* smoothing = gLastWizard;
  // A second command while a wizard is open starts nothing new.
  EXPECT_TRUE(view_->RunGuruCommand(kGuruCommandTTest));
  EXPECT_EQ(gWizardsMade, 1);
  EXPECT_EQ(gGurusAlive, 1);
  view_->EndGuru();
  delete smoothing;
  EXPECT_FALSE(view_->IsHookInstalled());

  // Add Axis picks no columns: no observer for it.
  RegisterGuruCommand(kGuruCommandAddAxis, &NewGuru, &NewWizard);
  EXPECT_TRUE(view_->RunGuruCommand(kGuruCommandAddAxis));
  EXPECT_FALSE(view_->IsHookInstalled());
  CountingWizard* axis = gLastWizard;
  view_->EndGuru();
  delete axis;
}

TEST_F(ExcelViewTest, UserDefinedTransformRunsOnACopyAndIsRecorded) {
  // The transform runs on a hidden grid copy of the workbook, and its
  // results come back into the workbook.
  // The Excel views make the application's transform on their first run
  // (an empty text changes nothing).
  PutColumn(0, {32, 212});
  view_->SendMessage(WM_COMMAND, ID_EXCEL_USER_TRANSFORM, 0);
  KUserDefinedTransform* transform = KDWItemView::GetUserTransform();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(CellAt(0, 1), -1);
  transform->SetText("col(2) = (col(1) - 32) * 5 / 9");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view_->SendMessage(WM_COMMAND, ID_EXCEL_USER_TRANSFORM, 0);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(CellAt(0, 1), 0);
  EXPECT_EQ(CellAt(1, 1), 100);
  EXPECT_EQ(CellAt(1, 0), 212);
  // The dialog's run is recorded as the native worksheet's is.
  EXPECT_NE(recorder.m_strText.find("Set Transform = ActiveDocument.NotebookItems.Add(CT_TRANSFORM)"), std::string::npos);
  EXPECT_NE(recorder.m_strText.find("Transform.RunEditor"), std::string::npos);
  KDWItemView::SetUserTransform(nullptr);
}

TEST_F(ExcelViewTest, AClickInTheWorkbookPicksColumnsForTheGraphWizard) {
  PutColumn(0, {1, 2, 3});
  PutColumn(1, {2, 4, 6});
  ColumnWizardHooks().launchGraphWizard = LaunchGraphWizard;
  view_->SendMessage(WM_COMMAND, ID_WKS_GRAPH_WIZARD, 0);
  auto* sheet = dynamic_cast<GraphWzdWizard*>(gGraphWizardSheet);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(view_->IsHookInstalled());
  WzdFinish* finish = sheet->GetFinish();
  ASSERT_NE(finish, nullptr);
  const RECT ab{0, 0, 1, 2};
  view_->SetSelection(&ab);
  HWND grid = view_->GetInPlaceWindow();
  // Not taken while the sheet shows another page than its columns.
  ::PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
  Pump();
  EXPECT_EQ(finish->GetColumnCount(), 0);
  // (A single cell selected as the page opens gives it nothing to start with.)
  const RECT a1{0, 0, 0, 0};
  view_->SetSelection(&a1);
  ASSERT_TRUE(sheet->SetActivePage(2));
  // The release selects a cell of the sheet; the selection is what counts.
  view_->SetSelection(&ab);
  ::PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
  Pump();
  ASSERT_EQ(finish->GetColumnCount(), 2);
  LONG column = -1, first = -1, last = -1;
  ASSERT_TRUE(finish->GetColumn(1, &column, &first, &last));
  EXPECT_EQ(column, 1);
  sheet->DestroyWindow();
  EXPECT_EQ(gGraphWizardSheet, nullptr);
  view_->EndGuru();
}

// File > Export writes a copy and closing the window writes the workbook
// back; neither leaves the notebook with changes to save unless the
// workbook changed.
TEST_F(ExcelViewTest, ExportingAndClosingAnUnchangedWorkbookMarksNothing) {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::filesystem::path folder = tmp ? tmp : "/tmp";
  std::filesystem::create_directories(folder);
  const std::string notebook = (folder / "excel_export.KNB").string();
  const std::string copy = (folder / "excel_export.xls").string();
  std::filesystem::remove(copy);
  PutColumn(0, {1, 2});
  ASSERT_TRUE(doc_->OnSaveDocument(notebook.c_str()));
  ASSERT_FALSE(doc_->IsModified());

  driver_.CommonDialog("save", {{"file", copy}});
  view_->SendMessage(WM_COMMAND, ID_EXCEL_SAVE_COPY_AS, 0);
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_FALSE(doc_->IsModified());
  view_->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
  view_ = nullptr;
  item_ = nullptr;
  EXPECT_FALSE(doc_->IsModified());

  // A change does mark it, and is kept.
  auto* item = dynamic_cast<KExcelClientItem*>(doc_->OpenEntryItem(doc_->FindEntry("Book")));
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(doc_->IsModified());
  KCellValue cell;
  cell.SetNumber(5);
  ASSERT_EQ(item->GetDataTable()->PutCells(2, 0, &cell, 1), 0);
  EXPECT_EQ(item->Close(TRUE), 6);
  EXPECT_TRUE(doc_->IsModified());
  item = dynamic_cast<KExcelClientItem*>(doc_->OpenEntryItem(doc_->FindEntry("Book")));
  ASSERT_NE(item, nullptr);
  KCellValue back;
  ASSERT_EQ(item->GetDataTable()->GetCells(2, 0, &back, 1), 0);
  EXPECT_EQ(back.GetDouble(), 5);
}

std::string ListRow(HWND list, int row) { return function_entry::RowText(list, row); }

// Plot Equation's column list takes the column of a click in the workbook,
// as it takes one from a native worksheet.
TEST_F(ExcelViewTest, AClickInTheWorkbookGivesPlotEquationItsColumn) {
  PutColumn(0, {1, 2, 3});
  PutColumn(2, {4, 5, 6});
  // Plot Equation reads its equations from a copy of the standard library.
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::filesystem::path library = std::filesystem::path(tmp ? tmp : "/tmp") / "excel_view_STANDARD.KFL";
  std::filesystem::remove(library);
  std::filesystem::copy_file(VENNORA_STANDARD_KFL, library);
  WriteIniString("Application", "EquationLibraryTemplateFile", library.c_str());
  RegisterEquationItems();
  InstallColumnWizards();
  view_->SendMessage(WM_COMMAND, ID_WKS_PLOT_EQUATION, 0);
  CFuncPropSheet* sheet = CFuncPropSheet::Current();
  ASSERT_NE(sheet, nullptr) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  EXPECT_TRUE(view_->IsHookInstalled());
  ASSERT_TRUE(sheet->SetActivePage(1));
  HWND page = sheet->GetActivePage()->GetSafeHwnd();
  HWND list = ::GetDlgItem(page, KFuncOptionsPage::kColumnList);
  ASSERT_EQ(ListRow(list, 0), "x column: First Empty");
  ::SetFocus(list);
  HWND grid = view_->GetInPlaceWindow();
  ::PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
  Pump();
  RECT picked{};
  ASSERT_EQ(view_->GetSelection(&picked), 1);
  EXPECT_EQ(ListRow(list, 0), "x column: Column " + std::to_string(picked.left + 1));
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);

  sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(CFuncPropSheet::Current(), nullptr);
  // The observer Plot Equation used serves the next column wizard.
  InstallTestGurus();
  EXPECT_TRUE(view_->RunGuruCommand(kGuruCommandTTest));
  EXPECT_EQ(gWizardsMade, 1);
  view_->EndGuru();
  delete gLastWizard;
  EXPECT_FALSE(view_->IsHookInstalled());

  // A whole column of the workbook goes into a transform as the column.
  view_->SendMessage(WM_COMMAND, ID_WKS_QUICK_TRANSFORM, 0);
  CQuickTransforms* transform = CQuickTransforms::Current();
  ASSERT_NE(transform, nullptr);
  HWND right = ::GetDlgItem(transform->GetSafeHwnd(), CQuickTransforms::kRight);
  HWND edit = right ? ::GetWindow(right, GW_CHILD) : nullptr;
  ASSERT_NE(edit, nullptr);
  ::SetFocus(edit);
  const RECT columnC{2, 0, 2, item_->GetMaxRows() - 1};
  view_->SetSelection(&columnC);
  HandSelectionToPicker(view_);
  char text[64] = {};
  ::GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "col(3)");
  transform->SendMessage(WM_COMMAND, IDCANCEL, 0);
  view_->EndGuru();
}

struct Enablement : CCmdUI {
  void Enable(BOOL on) override { enabled = on; }
  int enabled = -1;
};

TEST_F(ExcelViewTest, TheWorkbookPrintsThroughTheGridRoute) {
  // The workbook server has no print command: the view falls back.
  EXPECT_EQ(view_->PrintThroughExcel(FALSE), 0);
  // Nor a page setup, which the grid route keeps none of: the command is
  // grey rather than doing nothing.
  Enablement ui;
  ui.m_nID = ID_EXCEL_PAGE_SETUP;
  ui.DoUpdate(view_, TRUE);
  EXPECT_EQ(ui.enabled, FALSE);
}

// Prints the workbook through the print dialog (to a file) and the grid's
// dialog with `choice`; the text of the printed pages.
std::string PrintedText(KRQVExcelClientItemView* view, platform::ScriptedUiDriver& driver, const char* name,
                        int choice) {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::filesystem::path folder = tmp ? tmp : "/tmp";
  std::filesystem::create_directories(folder);
  const std::string pdf = (folder / name).string();
  std::filesystem::remove(pdf);
  driver.CommonDialog("print", {{"file", pdf}});
  driver.Dialog("Print Worksheet").Check(choice, true).Press(IDOK);
  view->PrintItem(TRUE);
  const std::string out = pdf + ".txt";
  if (std::system(("pdftotext '" + pdf + "' '" + out + "'").c_str()) != 0) return "(no pdf)";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "The selection" in the print dialog prints the cells selected in the
// workbook, not the first cell of the grid copy the print goes through.
TEST_F(ExcelViewTest, PrintingTheSelectionPrintsTheWorkbooksSelection) {
  PutColumn(0, {111, 222, 333});
  PutColumn(1, {444, 555, 666});
  const RECT b2b3{1, 1, 1, 2};
  view_->SetSelection(&b2b3);
  const std::string text = PrintedText(view_, driver_, "excel_selection.pdf", GRIDDLG_PRINT_SELECTION);
  for (const char* shown : {"555", "666"}) EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char* left : {"111", "222", "333", "444"}) EXPECT_EQ(text.find(left), std::string::npos) << left;
}

// Error and logical values print as the workbook shows them, not as the
// empty cells the data table reads them as.
TEST_F(ExcelViewTest, ErrorAndLogicalValuesPrintAsShown) {
  KCellValue cells[3];
  cells[0].SetNumber(2);
  cells[1].SetText("=1/0");
  cells[2].SetText("=A1>1");
  ASSERT_EQ(view_->GetDataTable()->PutCells(0, 0, cells, 3), 0);
  const std::string text = PrintedText(view_, driver_, "excel_errors.pdf", GRIDDLG_PRINT_ALL);
  for (const char* shown : {"#DIV/0!", "TRUE"}) EXPECT_NE(text.find(shown), std::string::npos) << shown;
}

}  // namespace
