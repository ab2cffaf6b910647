// What marks a page modified.
#include "page_test_util.h"

namespace {

// What a save keeps of the page marks it modified when set; the caller's
// client value, walks, the selection, current objects and the selectors of
// per-dimension and per-side values do not: a click, a menu's update, a
// dialog that reads the page or a print leaves it as saved.
using PageModifiedTest = PageFixture;

PAGEVALUE CountObject(PAGEHANDLE, LONG, PAGEVALUE) { return 0; }

TEST_F(PageModifiedTest, OnlyChangesOfWhatIsSavedMarkThePage) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE plot = CurrentPlot(graph);
  PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 588, 0));
  PAGEHANDLE tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
  ASSERT_NE(axis, 0u);
  ASSERT_NE(tuple, 0u);
  const auto walker = reinterpret_cast<PAGEVALUE>(&CountObject);
  int client = 0;
  struct Case {
    PAGEHANDLE object;
    LONG id;
    PAGEVALUE value;
    bool marks;
  } cases[] = {
      {page_, 29, P(&client), false},
      {page_, 278, walker, false},
      {page_, 279, walker, false},
      {page_, 293, walker, false},
      {graph, 524, walker, false},
      {graph, 525, walker, false},
      {page_, 274, static_cast<PAGEVALUE>(plot), false},
      {page_, 282, static_cast<PAGEVALUE>(graph), false},
      {page_, 282, 0, false},
      {page_, 283, 0, false},
      {page_, 296, static_cast<PAGEVALUE>(graph), false},
      {page_, 308, 0, false},
      {page_, 407, 0, false},
      {page_, 408, 1, false},
      {page_, 408, 0, false},
      {page_, 273, 0, false},
      {graph, 587, static_cast<PAGEVALUE>(plot), false},
      {graph, 588, static_cast<PAGEVALUE>(axis), false},
      {plot, 776, 2, false},
      {axis, 1034, 2, false},
      {axis, 1108, 2, false},
      {tuple, 2307, 2, false},
      {page_, 4, 0x00FF00, true},
      {page_, 257, 9000, true},
      {graph, 528, 0x0000FF, true},
      {axis, 1024, P("Time"), true},
      {page_, 277, 1, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PageSetPageAttribute(page_, 304, 0), PAGE_OK);
    EXPECT_GE(PageSetObjectAttribute(c.object, c.id, c.value), 0) << c.id;
    EXPECT_EQ(PageGetPageAttribute(page_, 304, 0), c.marks ? 1 : 0) << "attribute " << c.id;
  }
}

}  // namespace
