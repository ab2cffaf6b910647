// The FitItem and FitResults objects over a real Regression Wizard: an
// equation of a notebook opened through automation, its sections edited as
// text, fitted to a worksheet's columns, and the statistics read back.
#include <cmath>
#include <filesystem>

#include "../automation/automation_fixture.h"
#include "automation/AutoFit.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitWizard.h"
#include "equations/KNonLinearFit.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace {

enum : DISPID {
  kOpen = 501, kClose = 504, kPredicted = 1003, kDatasetType = 1011, kFitResults = 1012, kParameter = 1501,
  kEquation = 1504, kConstraint = 1505, kRun = 1506, kFitted = 1509, kRSquare = 6, kParameterCount = 5,
  kStdError = 503, kFitVerdict = 517, kResultsParent = 1, kVariable = 1502,
  kOutputReport = 1002, kParametersColumn = 1005, kOutputGraph = 1006, kOutputAddPlot = 1014, kFinish = 1508,
};

// The host the notebooks start the Regression Wizard through.
struct FitHost : KNotebookHost {
  explicit FitHost(KNotebookApp* app, KNotebookDoc* doc) : app(app), doc(doc) { SetNotebookHost(this); }
  ~FitHost() override { SetNotebookHost(nullptr); }
  KNotebookDoc* GetActiveDocument() override { return doc; }
  // An equation opened makes its notebook the active one (with
  // `activateOnOpen`), as the program's windows do.
  BOOL RunCurveFitEngine(KItem* item) override {
    if (activateOnOpen && item) doc = item->GetDocument();
    return app->RunCurveFitEngine(nullptr, item);
  }
  BOOL RunCurveFitEngine(CView* view, KItem* item) override { return app->RunCurveFitEngine(view, item); }
  KNotebookApp* app;
  KNotebookDoc* doc;
  bool activateOnOpen = false;
};

std::vector<std::string> Texts(const VARIANT& array) {
  std::vector<std::string> out;
  if (array.vt != (VT_ARRAY | VT_VARIANT)) return out;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(array.parray, 1, &lo);
  SafeArrayGetUBound(array.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    const VARIANT& v = static_cast<const VARIANT*>(array.parray->pvData)[i - lo];
    out.push_back(v.vt == VT_BSTR ? platform::BstrToUtf8(v.bstrVal) : std::string("<not text>"));
  }
  return out;
}

class AutoFit : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    static bool registered = false;
    if (!registered) RegisterEquationResources(GetModuleHandleA(nullptr));
    registered = true;
    RegisterEquationItems();
    KDWDocItem* sheet = nullptr;
    doc_ = NewNotebook(&sheet);
    app_->SetActiveDocument(doc_);
    host_ = std::make_unique<FitHost>(app_, doc_);
    // y close to 2x + 1 in columns 1 and 2.
    auto* view = dynamic_cast<KDWItemView*>(sheet->GetView());
    ASSERT_NE(view, nullptr);
    KDataTable* table = view->GetDataTable();
    const double ys[] = {3.1, 4.9, 7.2, 8.8, 11.1, 12.9};
    for (LONG r = 0; r < 6; ++r) {
      KCellValue x, y;
      x.SetNumber(r + 1);
      y.SetNumber(ys[r]);
      table->PutCells(r, 0, &x, 1);
      table->PutCells(r, 1, &y, 1);
    }
    doc_->SetCurrentItem(sheet, FALSE);
    KFitDocItem* item = nullptr;
    ASSERT_TRUE(CreateFitItem(doc_, "Line", nullptr, TRUE, &item));
    item->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                  "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
    item->SetModified(TRUE);
    item->Close(TRUE);
  }
  void TearDown() override {
    if (KFitWizard* wizard = gColumnWizard ? dynamic_cast<KFitWizard*>(gColumnWizard) : nullptr)
      wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
    CloseDoc(doc_);
    host_.reset();
    // The engine holder the wizard started (the program lets it go at exit).
    delete app_->m_pNonLinearFit;
    app_->m_pNonLinearFit = nullptr;
    KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
    Automation::TearDown();
  }
  // The table of the notebook's last open worksheet.
  KDataTable* WorksheetTable() {
    KDataTable* table = nullptr;
    for (KItem* item : doc_->GetItems())
      if (auto* sheet = dynamic_cast<KDWDocItem*>(item))
        if (auto* view = dynamic_cast<KDWItemView*>(sheet->GetView())) table = view->GetDataTable();
    return table;
  }
  Var FitItem() {
    Var items = Items(doc_);
    return Get(items.Disp(), 5, {T("Line")});
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc* doc_ = nullptr;
  std::unique_ptr<FitHost> host_;
};

// Open reads the equation from the engine; an edited equation with a new
// parameter is fitted; the statistics come from the wizard's fit and go
// when the item closes.
TEST_F(AutoFit, EditedEquationIsFittedAndItsStatisticsRead) {
  Var fit = FitItem();
  ASSERT_NE(fit.Disp(), nullptr);
  Get(fit.Disp(), kOpen);
  ASSERT_NE(gColumnWizard, nullptr) << (ui_.boxes().empty() ? "" : ui_.boxes().front().text);
  EXPECT_EQ(Texts(Get(fit.Disp(), kParameter)), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Get(fit.Disp(), kEquation).Text(), "f");
  EXPECT_EQ(Get(fit.Disp(), kEquation, {T("f")}).Text(), "a*x");
  ExpectFailure(fit.Disp(), kParameter, {T("b")}, "Parameter not found.");
  EXPECT_TRUE(Texts(Get(fit.Disp(), kConstraint)).empty());
  ExpectFailure(fit.Disp(), kConstraint, {L(0)}, "Invalid constraint index.");

  Put(fit.Disp(), kEquation, T("a*x + b"), {T("f")});
  Put(fit.Disp(), kParameter, T("0"), {T("b")});
  Var ran = Get(fit.Disp(), kRun);
  EXPECT_EQ(ran.vt, VT_BOOL);
  EXPECT_EQ(ran.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Texts(Get(fit.Disp(), kParameter)), (std::vector<std::string>{"a", "b"}));
  EXPECT_NEAR(Get(fit.Disp(), kFitted, {T("a")}).dblVal, 1.98, 0.05);
  EXPECT_NEAR(Get(fit.Disp(), kFitted, {T("b")}).dblVal, 1.1, 0.2);
  ExpectFailure(fit.Disp(), kFitted, {T("A")}, "Invalid or missing parameter name.");

  Var results = Get(fit.Disp(), kFitResults);
  ASSERT_NE(results.Disp(), nullptr);
  EXPECT_GT(Get(results.Disp(), kRSquare).dblVal, 0.99);
  EXPECT_EQ(Get(results.Disp(), kParameterCount).dblVal, 2);
  EXPECT_GT(Get(results.Disp(), kStdError, {T("a")}).dblVal, 0);
  ExpectFailure(results.Disp(), kStdError, {T("A")}, "Invalid or missing parameter name.");
  const SHORT first = Get(results.Disp(), kFitVerdict).iVal;
  EXPECT_EQ(Get(results.Disp(), kFitVerdict, {L(-5)}).iVal, first);
  ExpectFailure(results.Disp(), kFitVerdict, {L(3)}, "Illegal fit verdict index.  Must be >= 0 and <= 2.");
  Var again = Get(fit.Disp(), kFitResults);
  EXPECT_EQ(again.Disp(), results.Disp());

  // Outputs: First Empty turns the predicted values on; no value turns them off.
  Put(fit.Disp(), kPredicted, L(-1));
  EXPECT_EQ(Get(fit.Disp(), kPredicted).lVal, -1);
  Put(fit.Disp(), kPredicted, E());
  EXPECT_EQ(Get(fit.Disp(), kPredicted).lVal, -2);
  Put(fit.Disp(), kDatasetType, L(5));
  EXPECT_EQ(Get(fit.Disp(), kDatasetType).lVal, 2);
  Var r;
  VARIANT twelve = L(12);
  Outcome o = Call(fit.Disp(), kDatasetType, DISPATCH_PROPERTYPUT, {}, &r, &twelve);
  EXPECT_EQ(o.text, "Illegal curve fit data set type.");

  Get(fit.Disp(), kClose, {L(0)});
  EXPECT_EQ(gColumnWizard, nullptr);
  ExpectFailure(results.Disp(), kRSquare, {}, "The parent fit item object has been disconnected.");
  EXPECT_EQ(Get(results.Disp(), kResultsParent).Disp(), nullptr);
}

// Without an open wizard the members say the wizard is closed.
TEST_F(AutoFit, MembersNeedTheOpenWizard) {
  Var fit = FitItem();
  ExpectFailure(fit.Disp(), kFitResults, {}, "The fit wizard has been closed");
  ExpectFailure(fit.Disp(), kDatasetType, {}, "The fit wizard has been closed");
  ExpectFailure(fit.Disp(), kPredicted, {}, "The curve fit wizard has been closed.");
}

// A macro drives the fit as a recording does: open the equation, choose the
// dataset type and the variables' columns, run, and read a fitted value.
TEST_F(AutoFit, AMacroFitsThroughTheFitItem) {
  RegisterMacroItems();
  const std::string statements =
      "Dim Fit As Object\r\n"
      "Set Fit = ActiveDocument.NotebookItems(\"Line\")\r\n"
      "Fit.Open\r\n"
      "Fit.DatasetType = CF_XYPAIR\r\n"
      "Fit.Variable(\"x\") = \"col(1)\"\r\n"
      "Fit.Variable(\"y\") = \"col(2)\"\r\n"
      "Fit.Equation(\"f\") = \"a*x + b\"\r\n"
      "Fit.Parameter(\"b\") = \"0\"\r\n"
      "If Not Fit.Run Then Err.Raise 5\r\n"
      "ActiveDocument.NotebookItems(\"" + std::string(doc_->m_directory[2]->m_strName) + "\").DataTable.Cell(3, 0) = "
      "Fit.FittedParameterValue(\"a\")\r\n"
      "Fit.Close False\r\n";
  ASSERT_TRUE(SaveRecordedMacroText(statements, false, doc_, "FitMacro"));
  MacroRunOptions options;
  options.application = application_;
  options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
  EXPECT_TRUE(RunMacroEntry(doc_->FindEntry("FitMacro"), doc_, options)) << LastMacroRunMessage();
  EXPECT_EQ(gColumnWizard, nullptr);
  KDataTable* table = WorksheetTable();
  ASSERT_NE(table, nullptr);
  KCellValue cell;
  table->GetCells(0, 3, &cell, 1);
  ASSERT_TRUE(cell.IsNumber());
  EXPECT_NEAR(cell.GetDouble(), 1.98, 0.05);
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// The section texts: a logical line takes its continuation lines; a
// replaced line keeps the others, a new one is appended.
TEST(AutoFitText, LinesAreReplacedOrAppended) {
  EXPECT_EQ(KAutoFitItem::LogicalLines("a = 1\r\n  + 2\r\nb = 3"),
            (std::vector<std::string>{"a = 1\r\n  + 2\r\n", "b = 3\r\n"}));
  EXPECT_EQ(KAutoFitItem::ReplaceLine("a = 1\r\n  + 2\r\nab = 3\r\n", "a", "5", false), "a = 5\r\nab = 3\r\n");
  EXPECT_EQ(KAutoFitItem::ReplaceLine("ab = 3", "a", "5", false), "ab = 3\r\na = 5\r\n");
  EXPECT_EQ(KAutoFitItem::ReplaceLine("f = x\r\nfit f to y\r\n", "fit ", "f to z", true), "f = x\r\nfit f to z\r\n");
}

}  // namespace

namespace {

// The form a recording takes: the equation lies in another notebook (a
// library) that has no worksheet, the data notebook is made active again
// and its worksheet current; the fit is run on that worksheet's columns and
// answers; the wizard ends with Close.
TEST_F(AutoFit, AnEquationOfAnotherNotebookFitsTheActiveWorksheet) {
  RegisterMacroItems();
  auto* library = new KNotebookDoc();
  library->m_bAutoDelete = FALSE;
  notebooks_->AddDocument(library);
  ASSERT_TRUE(library->OnNewDocument());
  KFitDocItem* item = nullptr;
  ASSERT_TRUE(CreateFitItem(library, "Linear", nullptr, TRUE, &item));
  item->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\ny0 = 0\r\na = 1\r\n"
                "[Equation]\r\nf = y0 + a*x\r\nfit f to y\r\n");
  item->SetModified(TRUE);
  item->Close(TRUE);
  IDispatch* nb = GetNotebookDispatch(library);
  Var items = Get(nb, 17);
  nb->Release();
  Var fit = Get(items.Disp(), 5, {T("Linear")});
  ASSERT_NE(fit.Disp(), nullptr);
  host_->activateOnOpen = true;
  Get(fit.Disp(), kOpen);
  ASSERT_NE(gColumnWizard, nullptr);
  Put(fit.Disp(), kDatasetType, L(0));
  Put(fit.Disp(), kVariable, T("col(1)"), {T("x")});
  Put(fit.Disp(), kVariable, T("col(2)"), {T("y")});
  Var ran = Get(fit.Disp(), kRun);
  EXPECT_EQ(ran.vt, VT_BOOL);
  EXPECT_EQ(ran.boolVal, VARIANT_TRUE);
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;
  EXPECT_NEAR(Get(fit.Disp(), kFitted, {T("a")}).dblVal, 1.98, 0.05);
  // Finish writes the parameters into the worksheet's first empty column.
  for (DISPID output : {kOutputReport, kOutputGraph, kOutputAddPlot}) Put(fit.Disp(), output, L(0));
  Put(fit.Disp(), kParametersColumn, L(-1));
  Get(fit.Disp(), kFinish);
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;
  KDataTable* table = WorksheetTable();
  ASSERT_NE(table, nullptr);
  KCellValue cell;
  table->GetCells(1, 2, &cell, 1);
  ASSERT_TRUE(cell.IsNumber());
  EXPECT_NEAR(cell.GetDouble(), 1.98, 0.05);
  CloseDoc(library);
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

}  // namespace

namespace {

// The fit's message, shown over the wizard; the wizard's Cancel while it is
// up (the macro waits in Run) leaves the wizard to the page change under way: Run ends with its error,
// and the wizard closes with the item's Close.
TEST_F(AutoFit, CancelWhileTheFitSpeaksEndsRunWithAnError) {
  Var fit = FitItem();
  Get(fit.Disp(), kOpen);
  ASSERT_NE(gColumnWizard, nullptr);
  Put(fit.Disp(), kDatasetType, L(0));
  Put(fit.Disp(), kVariable, T("col(1)"), {T("x")});
  Put(fit.Disp(), kVariable, T("col(7)"), {T("y")});
  // The fit's box belongs to the wizard: it comes above it, not under it.
  HWND wizard = gColumnWizard->GetWindow()->m_hWnd;
  ui_.Answer([](const platform::MessageBoxRecord&) {
    if (gColumnWizard) gColumnWizard->GetWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    return IDOK;
  });
  ExpectFailure(fit.Disp(), kRun, {}, "Error in curve fit.");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].owner, wizard);
  ASSERT_NE(gColumnWizard, nullptr);
  Get(fit.Disp(), kClose, {L(0)});
  EXPECT_EQ(gColumnWizard, nullptr);
}

}  // namespace

namespace {

// The user's Stop ends a wait for the wizard at once; the wizard still
// opens when its start comes round, and closes with the item.
TEST_F(AutoFit, StopEndsTheWaitForTheWizard) {
  Var fit = FitItem();
  SetMacroStopRequested(true);
  ExpectFailure(fit.Disp(), kOpen, {}, "The macro was stopped.");
  SetMacroStopRequested(false);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_NE(gColumnWizard, nullptr);
  Get(fit.Disp(), kClose, {L(0)});
  EXPECT_EQ(gColumnWizard, nullptr);
}

}  // namespace
