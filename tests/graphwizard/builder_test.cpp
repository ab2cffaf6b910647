// The graph builder: picked columns become graphs, plots and column sets on
// a graph page of the worksheet.
#include <set>

#include "engines/catalog/catalog.h"
#include "tests/graphwizard/builder_fixture.h"

namespace {

using namespace graphwizard_test;

RECT RectOf(PAGEHANDLE object) {
  RECT r = {};
  PageGetObjectAttribute(object, 11, reinterpret_cast<PAGEVALUE>(&r));
  return r;
}

TEST_F(BuilderTest, ScatterOfPickedColumnsGoesToANewPageOfTheWorksheet) {
  Put(0, {1, 2, 3});
  Put(1, {4, 5, 6});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetDataFormat(3);
  finish.SetGraphStyle(1);
  Pick(finish, 0, {0, 1});
  ASSERT_TRUE(finish.Finish());

  ASSERT_EQ(Pages().size(), 1u) << "a new page for the worksheet";
  EXPECT_EQ(doc_->GetCurrentItem(), Pages()[0]) << "the new page in front is the current item";
  const PAGEHANDLE page = PageOf(0);
  const PAGEHANDLE graph = Child(page, 283, 0);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(Child(page, 283, 1), 0u) << "one graph";
  EXPECT_EQ(Attr(graph, 513), 1) << "two-dimensional";
  EXPECT_EQ(Text(graph, 512), "Graph 1");
  const PAGEHANDLE plot = Child(graph, 583, 0);
  ASSERT_NE(plot, 0u);
  EXPECT_EQ(Child(graph, 583, 1), 0u);
  EXPECT_EQ(Text(plot, 768), "Plot 1");
  EXPECT_EQ(Attr(plot, 769), 1);
  EXPECT_EQ(Attr(plot, 832), 2);
  EXPECT_EQ(PlotSets(plot, 2), (std::vector<std::vector<LONG>>{{0, 1}}));
  EXPECT_EQ(Attr(plot, 788), 0) << "whole columns: no row limit";
  const RECT r = RectOf(graph);
  EXPECT_EQ(r.left, -2500);
  EXPECT_EQ(r.top, 2000);
  EXPECT_EQ(r.right, 2500);
  EXPECT_EQ(r.bottom, -1500);
}

TEST_F(BuilderTest, SecondGraphOnThePageIsShiftedAndAddingJoinsTheLastGraph) {
  Put(0, {1, 2, 3});
  Put(1, {4, 5, 6});
  Put(2, {7, 8, 9});
  {
    KRWzdGraphFinish first(&source_, FALSE);
    first.SetDataFormat(3);
    first.SetGraphStyle(1);
    Pick(first, 0, {0, 1});
    ASSERT_TRUE(first.Finish());
  }
  ASSERT_EQ(Pages().size(), 1u);
  doc_->SetCurrentItem(Pages()[0], FALSE);
  KRWzdGraphFinish second(&source_, FALSE);
  second.SetDataFormat(5);
  second.SetGraphStyle(1);
  Pick(second, 0, {0, 1, 2});
  ASSERT_TRUE(second.Finish());
  ASSERT_EQ(Pages().size(), 1u) << "the current page plots the worksheet";
  const PAGEHANDLE page = PageOf(0);
  const PAGEHANDLE graph = Child(page, 283, 1);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(second.GetGraphNumber(), 1);
  EXPECT_EQ(Text(graph, 512), "Graph 2");
  const RECT r = RectOf(graph);
  EXPECT_EQ(r.left, -2250);
  EXPECT_EQ(r.top, 2250);
  EXPECT_EQ(PlotSets(Child(graph, 583, 0), 2), (std::vector<std::vector<LONG>>{{0, 1}, {0, 2}}))
      << "x from the first pick, one curve per further pick";

  // A line plot added to the page's last graph.
  KRWzdGraphFinish add(&source_, TRUE);
  add.SetDataFormat(3);
  add.SetGraphStyle(201);
  Pick(add, 0, {1, 2});
  ASSERT_TRUE(add.Finish());
  EXPECT_EQ(Child(page, 283, 2), 0u) << "no new graph";
  const PAGEHANDLE line = Child(graph, 583, 1);
  ASSERT_NE(line, 0u);
  EXPECT_EQ(Text(line, 768), "Plot 2");
  EXPECT_EQ(Attr(line, 792), 1) << "drawn as a line";
  EXPECT_EQ(PlotSets(line, 2), (std::vector<std::vector<LONG>>{{1, 2}}));

  // A 3-D plot cannot join that graph: it gets a graph of its own, a
  // further step right and up from the second.
  KRWzdGraphFinish threeD(&source_, TRUE);
  threeD.SetDataFormat(7);
  threeD.SetGraphStyle(1000);
  Pick(threeD, 0, {0, 1, 2});
  ASSERT_TRUE(threeD.Finish());
  const PAGEHANDLE third = Child(page, 283, 2);
  ASSERT_NE(third, 0u) << "a new graph";
  EXPECT_EQ(Attr(third, 513), 2);
  EXPECT_EQ(RectOf(third).left, -2000);
  EXPECT_EQ(RectOf(third).top, 2500);
}

// The roles the wizard names for a data format and the way the builder cuts
// the picks into curves agree: the fewest picks a format takes (as many as
// the Columns page asks for before it finishes) make a curve and are all
// used. Formats of the computed styles read their picks themselves.
TEST_F(BuilderTest, EveryFormatsFewestPicksMakeACurve) {
  struct Probe : KRWzdGraphFinish {
    explicit Probe(WzdBaseDataSource* source) : KRWzdGraphFinish(source, FALSE) {}
    using KRWzdGraphFinish::Codes;
    using KRWzdGraphFinish::FirstRows;
    using KRWzdGraphFinish::LastRows;
  };
  for (LONG c = 0; c < 8; ++c) Put(c, {1, 2, 3});
  std::set<LONG> formats;
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (CatalogGetStyleRow(i, row) && row[0] != 2000 && row[0] < 2201) formats.insert(row[1]);
  }
  ASSERT_GT(formats.size(), 40u);
  for (LONG format : formats) {
    SCOPED_TRACE(format);
    const LONG fewest = std::max<LONG>(1, CatalogGetFormatMinColumns(format));
    Probe finish(&source_);
    finish.SetDataFormat(format);
    std::vector<LONG> picks;
    for (LONG c = 0; c < fewest; ++c) picks.push_back(c);
    Pick(finish, 0, picks);
    LONG cursor = 0;
    int curves = 0;
    for (KRWzdColumnSet set; curves <= fewest; ++curves) {
      set.Init(&finish.Codes(), &finish.FirstRows(), &finish.LastRows(), table_);
      if (!finish.NextColumnSet(cursor, set)) break;
    }
    EXPECT_GE(curves, 1);
    EXPECT_EQ(cursor, fewest) << "every pick used";
  }
}

TEST_F(BuilderTest, PartialRowsLimitThePlotAndTwoPlotsAreBuilt) {
  Put(0, {1, 2, 3, 4, 5, 6});
  Put(1, {4, 5, 6, 7, 8, 9});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetDataFormat(3);
  finish.SetGraphStyle(1);
  finish.SelectPlot(0);
  finish.SetColumn(0, 0, 1, 3);
  finish.SetColumn(1, 1, 2, 4);
  Pick(finish, 1, {1, 0});
  ASSERT_TRUE(finish.Finish());
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  const PAGEHANDLE first = Child(graph, 583, 0), second = Child(graph, 583, 1);
  ASSERT_NE(second, 0u) << "one plot per picked plot";
  EXPECT_EQ(Attr(first, 788), 1);
  EXPECT_EQ(Attr(first, 789), 1);
  EXPECT_EQ(Attr(first, 790), 4);
  EXPECT_EQ(Attr(second, 788), 0);
  EXPECT_EQ(PlotSets(second, 2), (std::vector<std::vector<LONG>>{{1, 0}}));
}

TEST_F(BuilderTest, CurrentPageOfAnotherWorksheetIsPassedOver) {
  Put(0, {1, 2, 3});
  Put(1, {4, 5, 6});
  // A page of no worksheet is current.
  KPageClientItem* other = NewPage();
  ASSERT_NE(other, nullptr);
  worksheet_->DetachPage(other);
  other->SetWorksheetLink(nullptr);
  doc_->SetCurrentItem(other, FALSE);
  ASSERT_EQ(doc_->GetCurrentPageItem(), other);
  auto build = [&] {
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetDataFormat(3);
    finish.SetGraphStyle(1);
    Pick(finish, 0, {0, 1});
    return finish.Finish();
  };
  ASSERT_TRUE(build());
  ASSERT_EQ(Pages().size(), 1u) << "a new page for the worksheet";
  EXPECT_EQ(Child(other->GetPage(), 283, 0), 0u);
  const PAGEHANDLE mine = PageOf(0);
  doc_->SetCurrentItem(other, FALSE);
  ASSERT_TRUE(build());
  EXPECT_EQ(Pages().size(), 1u) << "the worksheet's first page";
  EXPECT_NE(Child(mine, 283, 1), 0u);
  EXPECT_EQ(Child(other->GetPage(), 283, 0), 0u);
}

TEST_F(BuilderTest, AddingToAPageWithoutGraphsMakesOne) {
  Put(0, {1, 2, 3});
  Put(1, {4, 5, 6});
  KRWzdGraphFinish add(&source_, TRUE);
  add.SetDataFormat(3);
  add.SetGraphStyle(1);
  Pick(add, 0, {0, 1});
  ASSERT_TRUE(add.Finish());
  ASSERT_EQ(Pages().size(), 1u);
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(PlotSets(Child(graph, 583, 0), 2), (std::vector<std::vector<LONG>>{{0, 1}}));
}

TEST_F(BuilderTest, NewGraphsTakeAFreeNameAndNamedStylesKeepTheirs) {
  Put(0, {1, 2, 3});
  Put(1, {4, 5, 6});
  auto build = [&](LONG style, LONG format) {
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetDataFormat(format);
    finish.SetGraphStyle(style);
    Pick(finish, 0, {0, 1});
    ASSERT_TRUE(finish.Finish());
    if (Pages().size() == 1) doc_->SetCurrentItem(Pages()[0], FALSE);
  };
  build(1, 3);
  const PAGEHANDLE page = PageOf(0);
  PageSetObjectAttribute(Child(page, 283, 0), 512, reinterpret_cast<PAGEVALUE>("Graph 2"));
  build(1, 3);
  EXPECT_EQ(Text(Child(page, 283, 1), 512), "Graph 3") << "the name the first graph has is passed over";
  build(1801, 10);
  EXPECT_EQ(Text(Child(page, 283, 2), 512), "Polar Plot");
}

TEST_F(BuilderTest, NoFormatChosenBuildsNothing) {
  Put(0, {1, 2, 3});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetGraphStyle(1);
  Pick(finish, 0, {0});
  EXPECT_FALSE(finish.IsComplete());
  EXPECT_FALSE(finish.Finish());
}

}  // namespace

namespace {

using namespace graphwizard_test;

// A plot the builder made is known again by its style (what Modify Plot and
// the gallery start from), scatter, line and line & scatter plots too,
// though they share one engine type and style.
TEST_F(BuilderTest, EachBuiltPlotIsKnownByItsStyle) {
  Put(0, {1, 2, 3});
  Put(1, {4, 6, 5});
  Put(2, {2, 1, 3});
  struct Case {
    LONG style, format;
    std::vector<LONG> columns;
  } cases[] = {
      {1, 3, {0, 1}},   {201, 3, {0, 1}}, {203, 3, {0, 1}},  {205, 3, {0, 1}},
      {401, 3, {0, 1}}, {413, 3, {0, 1}}, {1802, 10, {0, 1}}, {2603, 51, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetGraphStyle(c.style);
    finish.SetDataFormat(c.format);
    Pick(finish, 0, c.columns);
    ASSERT_TRUE(finish.Finish()) << c.style;
    // The graph goes onto the worksheet's current page, the first one.
    if (Pages().size() == 1) doc_->SetCurrentItem(Pages()[0], FALSE);
    const PAGEHANDLE page = PageOf(0);
    const PAGEHANDLE graph = Child(page, 283, Attr(page, 318) - 1);
    EXPECT_EQ(CatalogGetPlotStyle(Child(graph, 583, 0)), c.style) << c.style;
  }
}


// A box plot runs the way its name says: the vertical box takes its columns
// as y values (boxes standing over x), the horizontal one as x values.
TEST_F(BuilderTest, BoxPlotsTakeTheirColumnsOnTheAxisTheirNamesSay) {
  Put(0, {1, 2, 3});
  Put(1, {4, 6, 5});
  const struct {
    LONG style, format;
    const char* name;
    LONG engineStyle;
    std::vector<std::vector<LONG>> sets;  // x and y column of each box (-2: none)
  } cases[] = {{1601, 1, "Vertical Box", 5, {{-2, 0}, {-2, 1}}},
               {1602, 0, "Horizontal Box", 4, {{0, -2}, {1, -2}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char name[CATALOG_TEXT_CHARS] = {};
    ASSERT_TRUE(CatalogLoadString(name, CatalogGetTypeNameId(c.style), c.style));
    EXPECT_STREQ(name, c.name);
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetGraphStyle(c.style);
    finish.SetDataFormat(c.format);
    Pick(finish, 0, {0, 1});
    ASSERT_TRUE(finish.Finish());
    if (Pages().size() == 1) doc_->SetCurrentItem(Pages()[0], FALSE);
    const PAGEHANDLE page = PageOf(0);
    const PAGEHANDLE plot = Child(Child(page, 283, Attr(page, 318) - 1), 583, 0);
    EXPECT_EQ(Attr(plot, 769), 4) << "a box plot";
    EXPECT_EQ(Attr(plot, 832), c.engineStyle);
    EXPECT_EQ(PlotSets(plot, 2), c.sets);
    EXPECT_EQ(CatalogGetPlotStyle(plot), c.style);
  }
}

}  // namespace
