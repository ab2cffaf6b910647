// The column operations as a user runs them from a worksheet: the command
// opens the column wizard over its guru, columns are picked into the roles,
// and Finish carries the operation out (the t-test's results, the mesh dialog,
// the normalised columns); Add Axis over a graph of the page engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "engines/page/page.h"
#include "foundation/KDataTable.h"
#include "recorder/CRecorder.h"
#include "tests/worksheet/item_fixture.h"
#include "wizards/columns/InstallColumnOperations.h"
#include "wizards/columns/InterpMesh.h"
#include "wizards/columns/KColWizAddAxisGuru.h"
#include "wizards/columns/KColWizInterpMeshGuru.h"
#include "wizards/framework/KColWizard.h"
#include "worksheet/KRQVDWClientItemView.h"

namespace {

struct ActiveHost : KNotebookHost {
  KNotebookDoc* GetActiveDocument() override { return doc; }
  KNotebookDoc* doc = nullptr;
};

class ColumnGuruTest : public worksheet_test::WorksheetItemTest {
 protected:
  ColumnGuruTest() { viewClass_ = ProductWorksheetViewClass(); }
  void SetUp() override {
    SetNotebookHost(&host_);
    WorksheetItemTest::SetUp();
    host_.doc = doc_.get();
    view_ = dynamic_cast<KRQVDWClientItemView*>(worksheet_->GetWorksheetView());
    ASSERT_NE(view_, nullptr);
    InstallColumnOperations();
  }
  void TearDown() override {
    SetActiveRecorder(nullptr);
    if (gColumnWizard && gColumnWizard->GetWindow()) gColumnWizard->GetWindow()->DestroyWindow();
    Pump();
    delete gColumnGuru;
    gColumnGuru = nullptr;
    gColumnWizard = nullptr;
    WorksheetItemTest::TearDown();
    SetNotebookHost(nullptr);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  void Put(LONG column, const std::vector<double>& values, const char* title = nullptr) {
    KDataTable* table = view_->GetDataTable();
    for (size_t i = 0; i < values.size(); ++i) {
      KCellValue cell;
      cell.SetNumber(values[i]);
      ASSERT_EQ(table->PutCells(static_cast<LONG>(i), column, &cell, 1), 0);
    }
    if (title) GridSetColumnTitle(worksheet_->GetDataHandle(), column, title);
  }
  std::vector<double> Column(LONG column) {
    KDataTable* table = view_->GetDataTable();
    const LONG n = table->GetColumnLength(column);
    std::vector<KCellValue> cells(static_cast<size_t>(n));
    if (n) table->GetCells(0, column, cells.data(), n);
    std::vector<double> out;
    for (const KCellValue& c : cells) out.push_back(c.IsNumber() ? c.GetDouble() : -999);
    return out;
  }
  // The command's wizard, open over its guru.
  KColWizard* Run(UINT command) {
    view_->SendMessage(WM_COMMAND, command, 0);
    return gColumnWizard ? dynamic_cast<KColWizard*>(gColumnWizard->GetWindow()) : nullptr;
  }
  // Picks the columns from first to last by selecting them in the sheet.
  // Three columns of two points and the mesh wizard over them, its six
  // columns picked; null when the wizard did not open.
  KColWizard* StartMesh() {
    Put(0, {0, 1});
    Put(1, {0, 2});
    Put(2, {5, 7});
    KColWizard* wizard = Run(ID_WKS_INTERPOLATE_MESH);
    if (wizard) Pick(wizard, 0, 5);
    return wizard;
  }
  void Pick(KColWizard* wizard, LONG first, LONG last) {
    RECT r{first, 0, last, 0};
    view_->SetSelection(&r);
    wizard->PickSheetSelection();
  }
  static std::vector<std::string> Rows(KColWizard* wizard) {
    std::vector<std::string> rows;
    for (int i = 0; i < wizard->m_columnList.GetCount(); ++i) {
      CString text;
      wizard->m_columnList.GetText(i, text);
      rows.emplace_back(static_cast<const char*>(text));
    }
    return rows;
  }
  static BOOL FinishEnabled(KColWizard* wizard) { return wizard->GetDlgItem(IDOK)->IsWindowEnabled(); }

  ActiveHost host_;
  KRQVDWClientItemView* view_ = nullptr;
};

// The t-test's roles are "Group 1" and "Group 2"; Finish waits for both, and
// the view then runs the test on the picked columns.
TEST_F(ColumnGuruTest, TTestRunsOnThePickedGroups) {
  Put(0, {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3}, "Dose");
  Put(1, {4.2, 4.8, 5.0, 4.4, 4.6, 5.1}, "Placebo");
  KColWizard* wizard = Run(ID_WKS_TTEST);
  ASSERT_NE(wizard, nullptr);
  CString caption;
  wizard->GetWindowText(caption);
  EXPECT_STREQ(caption, "t-test Column Picker");
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Group 1: "}));
  EXPECT_NE(wizard->GetPagePicture(), nullptr);
  Pick(wizard, 0, 0);
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Group 1: Dose", "Group 2: "}));
  EXPECT_FALSE(FinishEnabled(wizard));
  Pick(wizard, 1, 1);
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Group 1: Dose", "Group 2: Placebo"}));
  EXPECT_TRUE(FinishEnabled(wizard));

  std::string report;
  driver_.Dialog("t-test").Call([&](HWND d) {
    char text[4096] = {};
    GetDlgItemTextA(d, 1001, text, sizeof text);
    report = text;
  });
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_NE(report.find("Group 1: Dose"), std::string::npos) << report;
  EXPECT_NE(report.find("t = 3.63643 with 11 degrees of freedom"), std::string::npos) << report;
  for (const auto& box : driver_.boxes()) ADD_FAILURE() << box.text;
}

// The paired test names its roles "Treatment"; the same column may fill both.
TEST_F(ColumnGuruTest, PairedTTestTakesTreatments) {
  Put(0, {1, 2, 3}, "Before");
  KColWizard* wizard = Run(ID_WKS_PAIRED_TTEST);
  ASSERT_NE(wizard, nullptr);
  Pick(wizard, 0, 0);
  Pick(wizard, 0, 0);
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Treatment 1: Before", "Treatment 2: Before"}));
  std::string caption;
  driver_.Dialog().Call([&](HWND d) {
    char text[64] = {};
    GetWindowTextA(d, text, sizeof text);
    caption = text;
  });
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(caption, "Paired t-test");
}

// Six roles; removing the fourth renames those after it.
TEST_F(ColumnGuruTest, ThreeInThreeOutRolesFollowTheirPlace) {
  for (LONG c = 0; c < 6; ++c) Put(c, {1}, ("C" + std::to_string(c + 1)).c_str());
  KColWizard* wizard = Run(ID_WKS_INTERPOLATE_MESH);
  ASSERT_NE(wizard, nullptr);
  Pick(wizard, 0, 4);
  EXPECT_FALSE(FinishEnabled(wizard));
  Pick(wizard, 5, 5);
  EXPECT_TRUE(FinishEnabled(wizard));
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Source X: C1", "Source Y: C2", "Source Z: C3",
                                                    "Destination X: C4", "Destination Y: C5", "Destination Z: C6"}));
  wizard->m_columnList.SetCurSel(3);
  wizard->RemoveSelectedColumn();
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Source X: C1", "Source Y: C2", "Source Z: C3",
                                                    "Destination X: C5", "Destination Y: C6", "Destination Z: "}));
  EXPECT_FALSE(FinishEnabled(wizard));
}

// Finish of the mesh wizard opens the mesh dialog with the ranges of the
// source columns; OK interpolates and records the statement.
TEST_F(ColumnGuruTest, MeshDialogInterpolatesThePickedColumns) {
  KColWizard* wizard = StartMesh();
  ASSERT_NE(wizard, nullptr);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  std::vector<std::string> shown;
  driver_.Dialog("Interpolate 3D Mesh")
      .Call([&](HWND d) {
        for (int id : {1008, 1009, 1010, 1013, 1011, 1014, 1016}) {
          char text[64] = {};
          GetDlgItemTextA(d, id, text, sizeof text);
          shown.emplace_back(text);
        }
      })
      .Set(1011, "2")
      .Set(1014, "3")
      .Set(1016, "2")
      .Press(IDOK);
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "0", "2", "15", "15", "3"}));
  EXPECT_EQ(Column(3), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(Column(4), (std::vector<double>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(recorder.m_strText,
            "ActiveDocument.CurrentDataItem.Interpolate3DMesh(0, 1, 2, 3, 4, 5, 0.000000, 1.000000, 0.000000, "
            "2.000000, 2, 3, 2.000000)\r\n");
  EXPECT_EQ(gColumnGuru, nullptr);
}

// A range that is not a number is refused, the mesh not made, rather than
// read up to its first stray character ("2,5" is not 2).
TEST_F(ColumnGuruTest, MeshDialogRefusesARangeThatIsNotANumber) {
  KColWizard* wizard = StartMesh();
  ASSERT_NE(wizard, nullptr);
  const size_t before = driver_.boxes().size();
  driver_.Dialog("Interpolate 3D Mesh")
      .Set(1009, "2,5")
      .Set(1011, "2")
      .Set(1014, "3")
      .Press(IDOK)
      .Call([](HWND d) { EXPECT_EQ(GetFocus(), GetDlgItem(d, 1009)); })
      .Set(1009, "2.5")
      .Press(IDOK);
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  ASSERT_EQ(driver_.boxes().size(), before + 1);
  EXPECT_EQ(driver_.boxes()[before].text, "Enter a number.");
  EXPECT_EQ(Column(3), (std::vector<double>{0, 0, 0, 2.5, 2.5, 2.5}));
}

// Cancel while the mesh is computed stops it at the next node: what was done
// is written, nothing is recorded, and the dialog stays open.
TEST_F(ColumnGuruTest, CancelStopsTheMeshWhileItRuns) {
  std::vector<double> xs, ys, zs;
  for (int i = 0; i < 30; ++i) {
    xs.push_back(i);
    ys.push_back(i % 7);
    zs.push_back(i * 0.5);
  }
  Put(0, xs);
  Put(1, ys);
  Put(2, zs);
  auto* guru = new KColWizInterpMeshGuru;  // as the wizard leaves it
  guru->SetPicked({0, 1, 2, 3, 4, 5}, {});
  gColumnGuru = guru;
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  bool stillOpen = false;
  driver_.Answer(IDOK);
  driver_.Dialog("Interpolate 3D Mesh")
      .Set(1011, "20")
      .Set(1014, "20")
      .Call([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); })
      .Press(IDOK)
      .Call([&](HWND d) { stillOpen = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE; })
      .Press(IDCANCEL);
  InterpMesh dialog(guru, view_);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, "3D Mesh Interpolation canceled.");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(Column(3).size(), 1u);
  EXPECT_TRUE(recorder.m_strText.empty());
}

// Fewer than two intervals make no mesh: the dialog says so and stays open.
TEST_F(ColumnGuruTest, MeshDialogSaysWhenNoMeshCanBeMade) {
  Put(0, {0, 1});
  Put(1, {0, 1});
  Put(2, {1, 2});
  auto* guru = new KColWizInterpMeshGuru;
  guru->SetPicked({0, 1, 2, 3, 4, 5}, {});
  gColumnGuru = guru;
  bool stillOpen = false;
  driver_.Dialog("Interpolate 3D Mesh")
      .Set(1011, "1")
      .Press(IDOK)
      .Call([&](HWND d) { stillOpen = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE; })
      .Press(IDCANCEL);
  InterpMesh dialog(guru, view_);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text.rfind("The mesh could not be made.", 0), 0u);
  EXPECT_EQ(view_->GetDataTable()->GetColumnLength(3), 0);
}

// Next leads from the columns to the scale page once six columns are picked;
// the scale chosen there survives going back and forth, and Finish
// normalises in one undo step.
TEST_F(ColumnGuruTest, TernaryTakesItsScaleOnTheSecondPage) {
  Put(0, {1, 3});
  Put(1, {1, 0});
  Put(2, {2, 1});
  KColWizard* wizard = Run(ID_WKS_NORMALIZE_TERNARY);
  ASSERT_NE(wizard, nullptr);
  EXPECT_FALSE(wizard->GetDlgItem(KBaseWizardDialog::kNext)->IsWindowEnabled());
  Pick(wizard, 0, 5);
  EXPECT_TRUE(wizard->GetDlgItem(KBaseWizardDialog::kNext)->IsWindowEnabled());
  EXPECT_FALSE(FinishEnabled(wizard));
  wizard->OnNext();
  ASSERT_EQ(wizard->GetGuru()->GetPage(), kGuruPageDataFormat);
  EXPECT_TRUE(FinishEnabled(wizard));
  CString selected;
  wizard->m_columnCombo.GetLBText(wizard->m_columnCombo.GetCurSel(), selected);
  EXPECT_STREQ(selected, "Percentage Scale (0 - 100)");
  wizard->m_columnCombo.SetCurSel(0);
  wizard->OnBack();
  wizard->OnNext();
  wizard->m_columnCombo.GetLBText(wizard->m_columnCombo.GetCurSel(), selected);
  EXPECT_STREQ(selected, "Unitary Scale (0.0 - 1.0)");

  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(Column(3), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(Column(5), (std::vector<double>{0.5, 0.25}));
  char undo[128] = {};
  GridGetUndoText(view_->GetGridWindow(), undo, sizeof undo);
  EXPECT_STREQ(undo, "Normalize Ternary Data");
}

class AddAxisGuruTest : public ColumnGuruTest {
 protected:
  void SetUp() override {
    ColumnGuruTest::SetUp();
    Put(0, {1, 2});
    page_ = PageCreatePage();
    ASSERT_EQ(PageSetPageAttribute(page_, 277, (1 << 16) | 1), PAGE_OK);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
    ASSERT_EQ(PageSetGraphAttribute(graph_, 582, 1), PAGE_OK);
    char name[] = "Dose response";
    PageSetObjectAttribute(Plot(1), 22, reinterpret_cast<PAGEVALUE>(name));
  }
  void TearDown() override {
    ColumnGuruTest::TearDown();
    PageDestroyPage(page_);
  }
  PAGEHANDLE Plot(LONG i) { return static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph_, 583, i)); }
  KColWizard* Open(PAGEHANDLE plot) {
    KGuruStart start;
    start.view = view_;
    start.plot = plot;
    auto* guru = ColumnWizardHooks().gurus[kGuruCommandAddAxis](start);
    if (!guru) return nullptr;
    gColumnGuru = guru;
    gColumnWizard = ColumnWizardHooks().wizards[kGuruCommandAddAxis](view_, guru);
    return gColumnWizard ? dynamic_cast<KColWizard*>(gColumnWizard->GetWindow()) : nullptr;
  }
  static int Selected(KColWizard* wizard) { return wizard->m_columnList.GetCurSel(); }

  PAGEHANDLE page_ = 0, graph_ = 0;
};

// Plot, then X or Y, then the side: each page lists its choices with the
// current one selected.
TEST_F(AddAxisGuruTest, PagesOfferThePlotTheKindAndTheSide) {
  KColWizard* wizard = Open(Plot(1));
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Plot 1", "Dose response"}));
  EXPECT_EQ(Selected(wizard), 1);
  EXPECT_NE(wizard->GetPagePicture(), nullptr);
  wizard->m_columnList.SetCurSel(0);
  wizard->OnNext();
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"X Axis", "Y Axis"}));
  EXPECT_EQ(Selected(wizard), 0);
  EXPECT_FALSE(FinishEnabled(wizard));
  wizard->OnNext();
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Top", "Top Offset", "Bottom", "Bottom Offset"}));
  EXPECT_EQ(Selected(wizard), 0);
  EXPECT_TRUE(FinishEnabled(wizard));
  wizard->m_columnList.SetCurSel(2);
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(gColumnGuru, nullptr);
  PageSetPlotAttribute(Plot(0), 776, 1);
  auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(Plot(0), 777, 0));
  char title[PAGE_TEXT_CHARS] = {};
  PageGetObjectAttribute(axis, 1024, reinterpret_cast<PAGEVALUE>(title));
  EXPECT_STREQ(title, "X Axis 2");
  EXPECT_EQ(PageGetObjectAttribute(axis, 1040, 0) & 0x10450, 0x10450);
  // The first X axis shows at the bottom too: hide it?
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_NE(driver_.boxes()[0].text.find("Do you want to hide these axes?"), std::string::npos);
}

// Choosing a Y axis keeps the side chosen for X: no side is selected, and
// Finish adds the axis without side flags or offset.
TEST_F(AddAxisGuruTest, AYAxisWithoutAChosenSideGetsNoSideFlags) {
  KColWizard* wizard = Open(Plot(0));
  ASSERT_NE(wizard, nullptr);
  wizard->OnNext();
  wizard->m_columnList.SetCurSel(1);
  wizard->OnNext();
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"Right", "Right Offset", "Left", "Left Offset"}));
  EXPECT_EQ(Selected(wizard), -1);
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  PageSetPlotAttribute(Plot(0), 776, 2);
  auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(Plot(0), 777, 0));
  EXPECT_EQ(PageGetObjectAttribute(axis, 1048, 0), 0);
  EXPECT_EQ(PageGetObjectAttribute(axis, 1049, 0), 0);
  // Where the page engine puts a later axis of the dimension.
  EXPECT_EQ(PageGetObjectAttribute(axis, 1040, 0), 0);
  EXPECT_EQ(PageGetObjectAttribute(axis, 1041, 0), 0x474);
  for (const auto& box : driver_.boxes()) ADD_FAILURE() << box.text;
}

TEST_F(AddAxisGuruTest, AGraphThatCannotTakeAnAxisStartsNothing) {
  PageSetGraphAttribute(graph_, 587, Plot(1));
  PageSetGraphAttribute(graph_, 515, 0);
  EXPECT_EQ(Open(Plot(0)), nullptr);
  EXPECT_EQ(gColumnGuru, nullptr);
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, "Sorry, this graph cannot take any additional axes.");
}

}  // namespace
