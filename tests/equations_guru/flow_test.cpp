// Page moves, Finish rules and enabled controls of the Regression Wizard,
// and the holder that makes at most one wizard.
#include <gtest/gtest.h>

#include <new>

#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KNonLinearFit.h"
#include "guru_fixture.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"

namespace {

using guru_test::GuruRig;

// Drives KFitGuru without a window and checks how pages follow one another, which buttons are
// enabled, how column roles get their codes, and how KNonLinearFit keeps a single wizard. A
// GuruFlow test starts from fixture members built in order: the settings file and the scripted
// driver are in place before the rig creates the guru and opens the standard library. Message
// boxes end up in ui, where a test can count them. Tests outside the fixture build the same pieces
// by hand because they need several rigs in turn or a wizard holder.
class GuruFlow : public ::testing::Test {
 protected:
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  GuruRig rig;
};

TEST_F(GuruFlow, PreviousPagesAndTexts) {
  KFitGuru& g = *rig.guru;
  // Each row's previous page is the page of the next row, so the first seven walk back from 4 to
  // 18 and end at 0; page 20 is a separate branch that returns to 4.
  struct Case {
    int page, previous, layout, set, help;
  } cases[] = {
      {4, 17, 2, 4, 17}, {17, 16, 15, 3, 16}, {16, 15, 10, 2, 15}, {15, 14, 9, 2, 14},
      {14, 19, 7, 1, 13}, {19, 18, 13, 1, 12}, {18, 0, 12, 0, 11}, {20, 4, 2, 6, -2},
  };
  for (const Case& c : cases) {
    // OnPageChanged enters a page directly, with no return value to say the move was refused, so
    // no data or finished fit is needed here.
    g.OnPageChanged(c.page);
    EXPECT_EQ(g.PreviousPage(), c.previous) << c.page;
    EXPECT_EQ(g.GetPageLayout(c.page), c.layout) << c.page;
    EXPECT_EQ(g.GetColumnSetNumber(), c.set) << c.page;
    EXPECT_EQ(g.GetHelpTopic(), c.help) << c.page;
  }
  g.OnPageChanged(KFitGuru::kPageGraph);
  // The title depends on the argument as well as the page: on the graph page 1 and 0 give
  // different texts.
  EXPECT_EQ(g.GetPageTitle(1), "Create a new results graph and worksheet");
  EXPECT_EQ(g.GetPageTitle(0), "Add a new plot to the current graph");
  EXPECT_FALSE(g.IsThirdButtonEnabled());
  g.OnPageChanged(KFitGuru::kPageLibrary);
  EXPECT_FALSE(g.CanFinish());
  EXPECT_EQ(g.NextPage(), KFitGuru::kPageEquation);
  EXPECT_TRUE(g.IsSecondButtonEnabled()) << "a library is open";
}

// Memory running out while the first equation is looked for: the user is
// told, and the wizard stays on the library page.
TEST_F(GuruFlow, NoMemoryForTheFirstEquation) {
  // LoadText still works on this type; the throw comes when the equation names are asked for, so
  // Init has to turn bad_alloc into a message instead of letting it escape.
  struct Starved : KTextEquationLibrary {
    std::vector<std::string> GetEquations(const std::string&) const override { throw std::bad_alloc(); }
  } library;
  // The library does hold an equation, so the message below cannot be put down to an empty
  // library.
  ASSERT_TRUE(library.LoadText("/libraries/own.kfl", "@category Test\n@equation Made\n[Equation]\nf = 1\n"));
  KFitGuru& g = *rig.guru;
  g.Init(&library);
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageLibrary);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "There is not enough memory to open an equation.");
}

TEST_F(GuruFlow, WithoutDataViewOnlyColumnsToBeMadeLetTheFitGoOn) {
  KTextEquationLibrary library;
  // Made computes x and y, so it needs no worksheet; Bound reads col(1) and col(2), which do.
  ASSERT_TRUE(library.LoadText("/libraries/own.kfl",
                               "@category Test\n@equation Made\n[Variables]\nx = data(1,10)\ny = 2*x\n"
                               "[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"
                               "@equation Bound\n[Variables]\nx = col(1)\ny = col(2)\n"
                               "[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"));
  KFitGuru& g = *rig.guru;
  g.Init(&library);
  ASSERT_EQ(g.GetEquationName(), "Made");
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  // SwitchDataView was not called, so From Code is the one type on offer and the column controls
  // are off.
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetFromCode);
  EXPECT_FALSE(g.IsColumnListEnabled());
  EXPECT_FALSE(g.IsSecondComboEnabled());
  EXPECT_EQ(g.ListDatasetTypes(), std::vector<int>{kDatasetFromCode});
  // A reference, not a copy: the checks after Bound is selected read the refilled roles through
  // it.
  const KFitGuru::ColumnSet& roles = g.Set(KFitGuru::kSetVariables);
  EXPECT_EQ(roles.labels, (std::vector<std::string>{"x: data(1,10)", "y: 2*x"}));
  // Variables that are not plain columns get codes counted up from kNewColumnCode in role order.
  EXPECT_EQ(roles.codes, (std::vector<uint32_t>{kNewColumnCode, kNewColumnCode + 1}));
  EXPECT_EQ(g.NextPage(), KFitGuru::kPageFit);

  ASSERT_TRUE(g.SelectEquation("Test", "Bound"));
  g.OnPageChanged(KFitGuru::kPageVariables);
  // Columns count from 1 in equation text and from 0 in codes, so col(1) and col(2) become 0 and
  // 1.
  EXPECT_EQ(roles.codes, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(g.NextPage(), 0) << "real columns need a worksheet";
}

TEST_F(GuruFlow, ResultsRoleHoldingANewColumnBlocksNextAndFinish) {
  auto sheet = guru_test::MakeSheet({{1, 2, 3}, {2, 4, 6}});
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.InitResultColumns());
  // SetColumnCode and SetCheck name no set, so they rely on this page change having made the
  // results set current.
  g.OnPageChanged(KFitGuru::kPageResults);
  EXPECT_EQ(g.NextPage(), KFitGuru::kPageGraph);
  EXPECT_TRUE(g.CanFinish());
  g.SetColumnCode(KFitGuru::kCheckPredicted, kNewColumnCode + 1);
  EXPECT_EQ(g.NextPage(), 0);
  EXPECT_FALSE(g.CanFinish());
  // Clearing the check lifts the block without giving the role another column: an unchecked role
  // does not hold up Next.
  g.SetCheck(KFitGuru::kCheckPredicted, 0);
  EXPECT_EQ(g.NextPage(), KFitGuru::kPageGraph);
  // The two negative answers differ: -2 for the role just unchecked, -1 for a role index of -1.
  EXPECT_EQ(g.GetAssignedColumn(KFitGuru::kSetResults, KFitGuru::kCheckPredicted, 1), -2);
  EXPECT_EQ(g.GetAssignedColumn(KFitGuru::kSetResults, -1, 0), -1);
}

TEST_F(GuruFlow, FirstEmptyColumnsFollowTheHighestColumnInUse) {
  // Five columns; Residuals already writes to column 7 (index 6).
  auto sheet = guru_test::MakeSheet(std::vector<std::vector<double>>(5, std::vector<double>{1}));
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.InitResultColumns());
  // SetColumnCode and AssignColumn act on the selected set, so each group of calls needs its own
  // SelectColumnSet first.
  g.SelectColumnSet(KFitGuru::kSetResults);
  g.SetColumnCode(2, 6);
  g.SelectColumnSet(KFitGuru::kSetCurveColumns);
  g.AssignColumn(0, 1);
  g.AssignColumn(1, kFirstEmptyCode);
  // The sheet uses indexes 0 to 4 and Residuals uses 6, so filling starts at 7, not 5. Parameters
  // and Predicted take 7 and 8, and the second curve column takes 9: the count runs on from one
  // set to the next.
  g.AssignFirstEmptyColumns();
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes, (std::vector<uint32_t>{7, 8, 6}));
  EXPECT_EQ(g.Set(KFitGuru::kSetCurveColumns).codes, (std::vector<uint32_t>{1, 9}));
}

// Replaces the dialog with a counter. Any non-null pointer counts as a window, so it returns
// itself; makeWindow set to false plays a window that could not be made.
struct FakeWizardHolder : KNonLinearFit {
  bool makeWindow = true;
  int windows = 0;
  void* CreateWizardDialog(void*, KFitGuru*) override {
    if (!makeWindow) return nullptr;
    ++windows;
    return this;
  }
};

TEST(NonLinearFit, MakesOneWizardAtATime) {
  guru_test::SettingsFile settings;
  FakeWizardHolder holder;
  ASSERT_NE(holder.GetEngine(), nullptr);
  holder.makeWindow = false;
  EXPECT_FALSE(holder.OpenWizard(nullptr, nullptr));
  // A failed window must leave no current guru or wizard behind, or the next OpenWizard would take
  // the leftover for an open one.
  EXPECT_EQ(GetCurrentColumnGuru(), nullptr);
  EXPECT_EQ(GetCurrentColumnWizard(), nullptr);
  holder.makeWindow = true;
  EXPECT_TRUE(holder.OpenWizard(nullptr, nullptr));
  ASSERT_NE(GetCurrentColumnGuru(), nullptr);
  EXPECT_EQ(GetCurrentColumnGuru()->GetPage(), KFitGuru::kPageLibrary) << "no library open";
  // The second call succeeds by keeping the open wizard: windows stays at 1.
  EXPECT_TRUE(holder.OpenWizard(nullptr, nullptr));
  EXPECT_EQ(holder.windows, 1);
  KNonLinearFit::CloseWizard();
  EXPECT_EQ(GetCurrentColumnGuru(), nullptr);
}

TEST(NonLinearFit, AnEquationOpenedFromANotebookStartsTheWizardOnIt) {
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  // The item factory is registered on KNotebookDoc itself, not on this document, so the last line
  // of the test takes it out again for later tests.
  RegisterEquationItems();
  KNotebookDoc doc;
  // The document lives on the stack and must not delete itself when closed.
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnNewDocument());
  KFitDocItem* item = nullptr;
  ASSERT_TRUE(CreateFitItem(&doc, "Equation1", nullptr, TRUE, &item));
  item->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Parameters]\r\na = 1\r\n"
                "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  FakeWizardHolder holder;
  ASSERT_TRUE(holder.OpenWizard(nullptr, nullptr, item));
  KFitGuru* guru = GetCurrentColumnGuru();
  ASSERT_NE(guru, nullptr);
  EXPECT_EQ(guru->GetEquationItem(), item);
  EXPECT_EQ(guru->GetEquationName(), "Equation1");
  // Starting from an item passes over the library and equation pages, since both choices are
  // already made.
  EXPECT_EQ(guru->GetPage(), KFitGuru::kPageVariables);
  KNonLinearFit::CloseWizard();  // closes the item the wizard held
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
}

}  // namespace

namespace {

TEST(RecentLibraries, SameDisplayNameCollapsesAndLastEquationFollowsTheFirstEntry) {
  guru_test::SettingsFile settings;
  KRecentLibraryList list;
  list.Add("/data/first/Curves.kfl");
  list.Add("/data/other/place/that/is/long/Curves.kfl");
  // The two paths differ in their folders, yet one entry remains, and it holds the full path added
  // last.
  EXPECT_EQ(list.Entries(), std::vector<std::string>{"/data/other/place/that/is/long/Curves.kfl"});
  list.Add("/data/x.kfl");
  // An empty name is not added and removing an unlisted one does nothing, so the count is 2: the
  // long path and x.kfl.
  list.Add("");
  list.Remove("/nowhere.kfl");
  EXPECT_EQ(list.Entries().size(), 2u);
  EXPECT_EQ(KRecentLibraryList::DisplayName("/data/x.kfl"), "/data/x.kfl");

  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  {
    // The block ends this rig before the next one is made, so what the second guru knows comes
    // from the settings file.
    guru_test::GuruRig rig;
    rig.guru->AddLibraryToRecent("/libraries/STANDARD.KFL");
    ASSERT_TRUE(rig.guru->SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  }
  {
    guru_test::GuruRig rig;
    EXPECT_EQ(rig.guru->GetRecentLibraries().Entries().front(), "/libraries/STANDARD.KFL");
    EXPECT_EQ(rig.guru->GetEquationName(), "Growth, Single, 2 Parameter") << "restored from the settings";
    EXPECT_EQ(rig.guru->GetCategory(), "Exponential Growth");
    rig.guru->RemoveLibraryFromRecent("/libraries/STANDARD.KFL");
    // The library is no longer the first recent entry, so choosing Linear leaves the stored
    // equation name alone and the third rig still opens the growth equation.
    ASSERT_TRUE(rig.guru->SelectEquation("Polynomial", "Linear"));
  }
  guru_test::GuruRig rig;
  EXPECT_EQ(rig.guru->GetEquationName(), "Growth, Single, 2 Parameter") << "not the first entry: nothing written";
}

}  // namespace

namespace {

TEST(GuruSurface, XYZBindsThreeColumnsAndFitsThePlane) {
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  guru_test::GuruRig rig;
  std::vector<double> x, y, z;
  // The first i / 4 is integer division. For i = 5, x = 1, y = 1 + 0.5 * 2 = 2 and z = 1 + 2 + 6 =
  // 9. The points lie exactly on the plane, which allows the 1e-8 tolerance below.
  for (int i = 0; i < 12; ++i) {
    x.push_back(i % 4);
    y.push_back(i / 4 + 0.5 * (i % 3));
    z.push_back(1 + 2 * x.back() + 3 * y.back());
  }
  auto sheet = guru_test::MakeSheet({{7}, {8}, z, y, x});
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  EXPECT_EQ(g.ListDatasetTypes(), (std::vector<int>{0, 2, 3, 4, 5, 9, 10})) << "a curve";
  ASSERT_TRUE(g.SelectEquation("3D", "Plane"));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYZ);
  EXPECT_EQ(g.ListDatasetTypes(), (std::vector<int>{1, 2, 6, 7, 11}));
  // The range runs from index 4 down to 2, and roles fill in that direction: x gets column 5, y
  // column 4 and z column 3.
  ASSERT_TRUE(g.TakeSheetSelection(0, 4, 2));
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).labels,
            (std::vector<std::string>{"x : Column 5", "y : Column 4", "z : Column 3"}));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetBoundVariables(), "x = col(5)\r\ny = col(4)\r\nz = col(3)\r\n");
  const double want[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(vennora::curvefit::CfGetParameterValue(rig.engine, i), want[i], 1e-8);

  // From Code shows the equation's own columns; leaving it keeps real columns.
  g.SetDatasetTypeIndex(kDatasetFromCode);
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).codes, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).labels[0], "x: col(1)");
  g.SetDatasetTypeIndex(kDatasetXYZ);
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).labels[2], "z : Column 3");
}

}  // namespace
