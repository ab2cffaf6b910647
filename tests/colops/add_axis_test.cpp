// Adding an axis to a graph on a page of the page engine: where the new axis
// goes, its title and offset, which axes go or hide, and what is recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/core/wingdi.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/KAddAxis.h"

namespace {

class AddAxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = PageCreatePage();
    ASSERT_NE(page_, 0u);
    ASSERT_EQ(PageSetPageAttribute(page_, 277, (1 << 16) | 1), PAGE_OK);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
    ASSERT_NE(graph_, 0u);
    plot_ = Plot(0);
    ASSERT_EQ(PageSetGraphAttribute(graph_, 582, 1), PAGE_OK);
    ASSERT_NE(Plot(1), 0u);
  }
  void TearDown() override { PageDestroyPage(page_); }

  PAGEHANDLE Plot(LONG index) { return static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph_, 583, index)); }
  std::vector<PAGEHANDLE> Axes(LONG dimension) {
    std::vector<PAGEHANDLE> out;
    for (LONG i = 0;; ++i) {
      auto a = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph_, 584, i));
      if (!a) break;
      if (Get(a, 1026) == dimension) out.push_back(a);
    }
    return out;
  }
  PAGEHANDLE AxisOf(PAGEHANDLE plot, LONG dimension) {
    PageSetPlotAttribute(plot, 776, dimension);
    return static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  }
  static LONG Get(PAGEHANDLE h, LONG id) { return static_cast<LONG>(PageGetObjectAttribute(h, id, 0)); }
  static std::string Title(PAGEHANDLE axis) {
    char text[PAGE_TEXT_CHARS] = {};
    PageGetObjectAttribute(axis, 1024, reinterpret_cast<PAGEVALUE>(text));
    return text;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scoped_{ui_};
  PAGEHANDLE page_ = 0, graph_ = 0, plot_ = 0;
};

// A Y axis on "Right Offset" lies 0.2 inch beyond the farthest offset Y
// axis, shows only at the right edge and keeps the old axis's scale.
TEST_F(AddAxisTest, OffsetAxisGoesBeyondTheOtherOffsetAxes) {
  PAGEHANDLE oldY = AxisOf(plot_, 2);
  ASSERT_NE(oldY, 0u);
  PageSetAxisAttribute(oldY, 1025, 2);  // common log
  PageSetAxisAttribute(oldY, 1027, 0x301);
  PageSetAxisAttribute(oldY, 1048, -100);
  PageSetAxisAttribute(oldY, 1049, 350);
  PAGEHANDLE axis = 0;
  ASSERT_EQ(AddAxisToGraph(graph_, plot_, 0, kAxisSideRightOffset, &axis), 1);
  ASSERT_NE(axis, 0u);
  EXPECT_NE(axis, oldY);
  EXPECT_EQ(AxisOf(plot_, 2), axis);
  EXPECT_EQ(AxisOf(Plot(1), 2), oldY);
  EXPECT_EQ(Get(axis, 1025), 2);
  EXPECT_EQ(Get(axis, 1048), -550);
  EXPECT_EQ(Get(axis, 1049), 550);
  EXPECT_EQ(Get(axis, 1041) & 0x10450, 0x10450);
  EXPECT_EQ(Get(axis, 1040) & 0x10454, 0);
  EXPECT_EQ(Title(axis), "Y Axis 2");
  EXPECT_TRUE(ui_.boxes().empty());
}

// A second axis on the same plot leaves the first new one unused: it goes.
// The count in the title includes the new axis, not the one that went.
TEST_F(AddAxisTest, AxesNoPlotUsesAreRemoved) {
  PAGEHANDLE first = 0, second = 0;
  ASSERT_EQ(AddAxisToGraph(graph_, plot_, 1, kAxisSideTop, &first), 1);
  EXPECT_EQ(Title(first), "X Axis 2");
  EXPECT_EQ(Axes(1).size(), 2u);
  ASSERT_EQ(AddAxisToGraph(graph_, plot_, 1, kAxisSideBottom, &second), 1);
  EXPECT_EQ(Axes(1).size(), 2u);
  EXPECT_EQ(Title(second), "X Axis 2");
  EXPECT_EQ(PageGetObjectKind(first), PAGE_KIND_NONE);
  EXPECT_EQ(AxisOf(plot_, 1), second);
  EXPECT_EQ(Get(graph_, 588), static_cast<LONG>(second));
}

// Axes of the dimension at the new axis's place are hidden there. Axes that
// show nothing there go without a question; the question comes once however
// many of them show their line and labels.
TEST_F(AddAxisTest, HidingAxesAtTheNewPlaceAsksOnce) {
  ASSERT_EQ(PageSetGraphAttribute(graph_, 582, 1), PAGE_OK);
  ASSERT_EQ(PageSetGraphAttribute(graph_, 582, 1), PAGE_OK);
  PAGEHANDLE first = 0, second = 0, third = 0;
  ASSERT_EQ(AddAxisToGraph(graph_, Plot(1), 0, kAxisSideRight, &first), 1);
  EXPECT_TRUE(ui_.boxes().empty()) << "the first Y axis shows nothing at the right";
  ui_.Answer(IDNO);
  ASSERT_EQ(AddAxisToGraph(graph_, Plot(2), 0, kAxisSideRight, &second), 1);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("Do you want to hide these axes?"), std::string::npos);
  EXPECT_EQ(Get(first, 1041) & 0x10450, 0x10450);
  ui_.Answer(IDYES);
  ASSERT_EQ(AddAxisToGraph(graph_, Plot(3), 0, kAxisSideRight, &third), 1);
  EXPECT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(Get(first, 1041) & 0x10454, 0);
  EXPECT_EQ(Get(second, 1041) & 0x10454, 0);
  EXPECT_EQ(Get(third, 1041) & 0x10450, 0x10450);
  EXPECT_EQ(Title(third), "Y Axis 4");
}

// A page on show draws its graph again once the axis is there.
TEST(AddAxisWindow, ThePageOnShowIsRedrawn) {
  HWND window = PageCreateWindow(nullptr, "Notebook!Graph Page 1", 0, 0, 400, 300, nullptr, 0x18000000);
  ASSERT_NE(window, nullptr);
  auto page = static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  ASSERT_EQ(PageSetPageAttribute(page, 277, (1 << 16) | 1), PAGE_OK);
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  ASSERT_EQ(PageSetGraphAttribute(graph, 582, 1), PAGE_OK);
  ASSERT_EQ(PageSetGraphAttribute(graph, 582, 1), PAGE_OK);
  UpdateWindow(window);
  ASSERT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  auto plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 583, 1));
  EXPECT_EQ(AddAxisToGraph(graph, plot, 0, kAxisSideRight, nullptr), 1);
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  EXPECT_TRUE(PageDestroyWindow(window));
}

TEST_F(AddAxisTest, GraphsWithOnePlotOrNotTwoDimensionalAreRefused) {
  PageSetGraphAttribute(graph_, 587, Plot(1));
  ASSERT_EQ(PageSetGraphAttribute(graph_, 515, 0), PAGE_OK);
  EXPECT_FALSE(CanAddAxisToGraph(graph_));
  EXPECT_FALSE(CanAddAxisToGraph(0));
  PAGEHANDLE axis = 1;
  EXPECT_EQ(AddAxisToGraph(graph_, plot_, 0, kAxisSideRight, &axis), 0);
  EXPECT_EQ(axis, 0u);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Sorry, this graph cannot take any additional axes.");
  EXPECT_EQ(Axes(2).size(), 1u);

  ASSERT_EQ(PageSetPageAttribute(page_, 277, (1 << 16) | 2), PAGE_OK);
  auto graph3d = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  PageSetGraphAttribute(graph3d, 582, 1);
  EXPECT_FALSE(CanAddAxisToGraph(graph3d));
}

TEST_F(AddAxisTest, TheCallIsRecordedOnTheCurrentGraph) {
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  ASSERT_EQ(AddAxisToGraph(graph_, Plot(1), 0, kAxisSideLeftOffset, nullptr), 1);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "Dim CurrentGraph As Object\r\n"
            "Set CurrentGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\r\n"
            "CurrentGraph.SetAttribute(583, 1)\r\n"
            "ActiveDocument.CurrentPageItem.AddWizardAxis(1, 2, 5)\r\n");
}

}  // namespace
