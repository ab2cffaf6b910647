// A property dialog cancelled on a saved page leaves it saved: what the
// dialog reads (the current plot, axis and side, the selection) is no
// change of the page.
#include <gtest/gtest.h>

#include "engines/page/page.h"
#include "engines/propdlg/propdlg.h"
#include "platform/core/uidriver.h"

namespace {

TEST(CancelledPropertyDialogs, LeaveASavedPageUnmodified) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  HWND window = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 400, 300, nullptr, 0);
  ASSERT_NE(window, nullptr);
  auto page = static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  ASSERT_EQ(PageSetPageAttribute(page, 277, (1 << 16) | 1), PAGE_OK);
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, 0));
  RECT r{-2000, 2000, 2000, -2000};
  PageSetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r));
  PageSetPageAttribute(page, 282, static_cast<PAGEVALUE>(graph));
  // The Plots, Axes (line, tick labels, grid lines) and Graph pages.
  for (int tab : {0x8005, 0x8002, 0x8101, 0x8103, 0x800E, 0x8000}) {
    ASSERT_EQ(PageSetPageAttribute(page, 304, 0), PAGE_OK);
    ui.Dialog("Graph Properties").Press(IDCANCEL);
    PropGraphProperties(nullptr, window, tab, 0, nullptr);
    EXPECT_EQ(PageGetPageAttribute(page, 304, 0), 0) << std::hex << tab;
  }
  PAGEHANDLE box = PageCreateChildObject(page, PAGE_KIND_SOLID);
  RECT place{-3000, 4000, -1000, 3000};
  PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&place));
  PageSetPageAttribute(page, 282, static_cast<PAGEVALUE>(box));
  ASSERT_EQ(PageSetPageAttribute(page, 304, 0), PAGE_OK);
  ui.Dialog("Object Properties").Press(IDCANCEL);
  PropObjectProperties(page, nullptr, window, 1, nullptr);
  EXPECT_EQ(PageGetPageAttribute(page, 304, 0), 0) << "Object Properties";
  PageDestroyWindow(window);
}

}  // namespace
