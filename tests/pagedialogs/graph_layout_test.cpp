// Applying a graph layout: graphs paired by position, the look copied, too
// small a layout refused, and what a recording gets.
#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "graph/KGraphLayout.h"
#include "notebook/KNotebookHost.h"
#include "recorder/CRecorder.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;

// The constructor creates both pages and the destructor destroys them, so a test cut short by a
// failed ASSERT still gives them back. A copy would destroy the same two handles again, so keep it
// a plain local.
struct Pages {
  Pages() : layout(PageCreatePage()), page(PageCreatePage()) {}
  ~Pages() {
    PageDestroyPage(layout);
    PageDestroyPage(page);
  }
  PAGEHANDLE layout, page;
};

TEST(GraphLayout, EachLayoutGraphTakesTheNearestPageGraphAndSurplusLayoutGraphsEndTheWalk) {
  Pages p;
  const RECT left{-3000, 2000, -500, -2000}, right{500, 2000, 3000, -2000}, extra{-1000, 5000, 1000, 3000};
  // The layout gets its right graph first and the page its left one first. Pairing by index would
  // put page graph 0 on the right, so the rectangles checked below can come out only from pairing
  // by position.
  AddGraph(p.layout, right);
  AddGraph(p.layout, left);
  AddGraph(p.layout, extra);
  PageSetPageAttribute(p.layout, 259, 250);
  PageSetPageAttribute(p.layout, 262, 750);
  // The page's first graph lies left of centre, its second right.
  AddGraph(p.page, RECT{-2000, 1000, -1000, 0});
  // Centres decide the example: the layout's lie at (1750, 0), (-1750, 0) and (0, 4000), the
  // page's at (-1500, 500) and (2000, 500). Each page graph is near one side and far from the
  // other.
  AddGraph(p.page, RECT{1500, 1000, 2500, 0});

  // The result agrees with the layout's three graphs, not with the two that the page has to place.
  EXPECT_EQ(ArrangePageByLayout(p.layout, p.page), 3);
  EXPECT_TRUE(SameRect(GraphRect(p.page, 0), left));
  EXPECT_TRUE(SameRect(GraphRect(p.page, 1), right));
  EXPECT_EQ(PageGetPageAttribute(p.page, 259, 0), 250);
  EXPECT_EQ(PageGetPageAttribute(p.page, 262, 750), 750);
  // The walk's client data is the page's own again.
  EXPECT_EQ(PageGetPageAttribute(p.layout, 29, 0), 0);
}

TEST(GraphLayout, ALayoutWithFewerGraphsThanThePageChangesNothing) {
  Pages p;
  AddGraph(p.layout, RECT{-3000, 2000, 3000, -2000});
  const RECT a{-2000, 1000, -1000, 0}, b{1500, 1000, 2500, 0};
  AddGraph(p.page, a);
  AddGraph(p.page, b);
  // 1234 differs from anything else set here, so a margin written before the graph counts are
  // compared would show. The refusal, -1, has to come before the first change to the page.
  PageSetPageAttribute(p.page, 259, 1234);
  EXPECT_EQ(ArrangePageByLayout(p.layout, p.page), -1);
  EXPECT_TRUE(SameRect(GraphRect(p.page, 0), a));
  EXPECT_EQ(PageGetPageAttribute(p.page, 259, 0), 1234);
}

TEST(GraphLayout, GraphsAtTheSameDistanceGoToTheLowerIndexAndUsedGraphsArePassedOver) {
  Pages p;
  // The layout graph is centred on 0 and the page graphs on -2000 and 2000, both 2000 away. The
  // tie goes to index 0; with that one in the used list the other is taken, and with both used the
  // answer is handle 0.
  PAGEHANDLE layoutGraph = AddGraph(p.layout, RECT{-500, 500, 500, -500});
  PAGEHANDLE first = AddGraph(p.page, RECT{-2500, 500, -1500, -500});
  PAGEHANDLE second = AddGraph(p.page, RECT{1500, 500, 2500, -500});
  EXPECT_EQ(MatchLayoutGraphs(p.page, layoutGraph, {}), first);
  EXPECT_EQ(MatchLayoutGraphs(p.page, layoutGraph, {first}), second);
  EXPECT_EQ(MatchLayoutGraphs(p.page, layoutGraph, {first, second}), 0u);
}

TEST(GraphLayout, PlotsBeyondTheLayoutGraphsTakeTheLookOfItsLastPlot) {
  Pages p;
  PAGEHANDLE l = AddGraph(p.layout, RECT{-500, 500, 500, -500});
  PAGEHANDLE g = AddGraph(p.page, RECT{-500, 500, 500, -500});
  PageCreateChildObject(g, PAGE_KIND_PLOT);
  PageCreateChildObject(g, PAGE_KIND_PLOT);
  auto plot = [](PAGEHANDLE graph, int i) { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, i)); };
  // AddGraph's graph already has one plot, so two more make indices 0 to 2 here, while the layout
  // graph stops at index 0. Attribute 583 answers 0 past the last plot.
  ASSERT_NE(plot(g, 2), 0u);
  ASSERT_EQ(plot(l, 1), 0u);
  PageSetObjectAttribute(plot(l, 0), 1537, 42);
  PageSetObjectAttribute(plot(l, 0), 1793, 150);
  LONG dropLines = 2;
  // This value is set on the page's middle plot alone and has to survive the copy, unlike 1537 and
  // 1793, which are taken from the layout.
  PageSetObjectAttribute(plot(g, 1), 814, dropLines);

  // Plot 0 has a partner in the layout. Plots 1 and 2 have none and fall back to the layout's last
  // plot, which here is plot 0 again, so all three end with 42 and 150.
  CopyGraphLayout(l, g);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PageGetObjectAttribute(plot(g, i), 1537, 0), 42) << i;
    EXPECT_EQ(PageGetObjectAttribute(plot(g, i), 1793, 0), 150) << i;
  }
  // What a plot draws stays its own.
  EXPECT_EQ(PageGetObjectAttribute(plot(g, 1), 814, 0), dropLines);
}

TEST(GraphLayout, AnAxisSharedByTwoPlotsIsStyledOnce) {
  Pages p;
  PAGEHANDLE l = AddGraph(p.layout, RECT{-500, 500, 500, -500});
  PAGEHANDLE g = AddGraph(p.page, RECT{-500, 500, 500, -500});
  PageCreateChildObject(g, PAGE_KIND_PLOT);
  auto plot = [](PAGEHANDLE graph, int i) { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, i)); };
  // Attribute 776 picks the axis that 777 then reads or writes, so it has to be set first. Calling
  // this therefore changes the plot's 776 as well as reading from it.
  auto xAxis = [](PAGEHANDLE pl) {
    PageSetObjectAttribute(pl, 776, 1);
    return static_cast<PAGEHANDLE>(PageGetObjectAttribute(pl, 777, 0));
  };
  PAGEHANDLE shared = xAxis(plot(g, 0));
  ASSERT_NE(shared, 0u);
  PageSetObjectAttribute(plot(g, 1), 776, 1);
  PageSetObjectAttribute(plot(g, 1), 777, shared);
  ASSERT_EQ(xAxis(plot(g, 1)), shared);
  // The layout's second-last look would reach the axis through the second
  // plot too: the axis keeps the look the first plot gave it.
  PageCreateChildObject(l, PAGE_KIND_PLOT);
  PAGEHANDLE firstSource = xAxis(plot(l, 0));
  // The layout's second plot gets an axis of its own, so the two layout plots offer two different
  // looks for the one axis the page's plots share.
  PAGEHANDLE secondSource = PageCreateChildObject(l, PAGE_KIND_AXIS);
  PageSetObjectAttribute(plot(l, 1), 776, 1);
  PageSetObjectAttribute(plot(l, 1), 777, secondSource);
  ASSERT_EQ(xAxis(plot(l, 1)), secondSource);
  // The values tell the sources apart: 2 at the end means the first plot's look stayed, 1 would
  // mean the shared axis was styled again through the second plot.
  PageSetObjectAttribute(firstSource, 1063, 2);
  PageSetObjectAttribute(secondSource, 1063, 1);
  CopyGraphLayout(l, g);
  EXPECT_EQ(PageGetObjectAttribute(shared, 1063, 0), 2);
}

class LayoutNotebookTest : public NotebookFixture {};

TEST_F(LayoutNotebookTest, ArrangingRecordsOnlyTheLayoutStatement) {
  auto layouts = NewNotebook();
  const RECT top{-3000, 4000, 3000, 500}, bottom{-3000, -500, 3000, -4000};
  AddPageEntry(*layouts, "Two Up", {top, bottom});
  PageWindowView v;
  // The page's graph 0 is the low one and the layout's first rectangle the high one, so graph 0
  // must end in the bottom rectangle.
  AddGraph(v.page(), RECT{-1000, -1000, 1000, -3000});
  AddGraph(v.page(), RECT{-1000, 3000, 1000, 1000});
  layouts->SetPathName("/tmp/Layout.KNT", FALSE);

  CRecorder rec;
  rec.m_bRecording = 1;
  SetActiveRecorder(&rec);
  EXPECT_EQ(ArrangeGraphsByLayout(&v.view, layouts.get(), "Two Up", TRUE), 2);
  // The name in another case gives 0 and must add no second statement to the text compared below.
  EXPECT_EQ(ArrangeGraphsByLayout(&v.view, layouts.get(), "two up", TRUE), 0);
  // The recorder is a local, so it is detached before it goes out of scope.
  SetActiveRecorder(nullptr);
  EXPECT_TRUE(SameRect(GraphRect(v.page(), 0), bottom));
  EXPECT_TRUE(SameRect(GraphRect(v.page(), 1), top));
  std::string text;
  rec.TakeText(text);
  EXPECT_EQ(text, "ActiveDocument.CurrentPageItem.ApplyLayoutTemplate(\"Two Up\", \"/tmp/Layout.KNT\")\r\n");
  // Arranging leaves the recorder switched on, though the page changes it makes put no statements
  // of their own in the text.
  EXPECT_EQ(rec.m_bRecording, 1);
}

TEST_F(LayoutNotebookTest, TooFewLayoutGraphsAreToldAndTheStoredSettingIsApplied) {
  auto layouts = NewNotebook();
  AddPageEntry(*layouts, "One", {RECT{-3000, 4000, 3000, -4000}});
  PageWindowView v;
  AddGraph(v.page(), RECT{-1000, -1000, 1000, -3000});
  AddGraph(v.page(), RECT{-1000, 3000, 1000, 1000});
  // The hook refers to a local of this test, so it is good only until the body ends; the fixture's
  // TearDown replaces the hooks.
  GetPageDialogHooks().getLayoutDoc = [&] { return layouts.get(); };
  WriteIniString("pagew", "ArrangeGraph Setting", "One");
  EXPECT_EQ(ApplyArrangeSetting(&v.view), -1);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("exceeds the graphs on this layout"), std::string::npos);
  EXPECT_TRUE(SameRect(GraphRect(v.page(), 0), RECT{-1000, -1000, 1000, -3000}));
}

// A layout page open in the program (with changes not saved) stays open
// with its changes after the page is arranged by it.
TEST_F(LayoutNotebookTest, ALayoutPageTheUserHasOpenStaysOpen) {
  auto layouts = NewNotebook();
  AddPageEntry(*layouts, "Open one", {RECT{-3000, 4000, 3000, -4000}});
  KItem* open = layouts->OpenEntryItem(layouts->FindEntry("Open one"));
  auto* page = dynamic_cast<KPageClientItem*>(open);
  ASSERT_NE(page, nullptr);
  AddGraph(page->GetPage(), RECT{-100, 100, 100, -100});
  PageWindowView v;
  AddGraph(v.page(), RECT{-1000, -1000, 1000, -3000});
  // The stored entry has one graph and the open page two since the line above added one. The
  // result 2 shows that the arranging worked from the open page, changes included.
  EXPECT_EQ(ArrangeGraphsByLayout(&v.view, layouts.get(), "Open one", FALSE), 2);
  EXPECT_EQ(layouts->FindItem("Open one"), open);
  EXPECT_EQ(CountPageGraphs(page->GetPage()), 2);
}

}  // namespace
