// A saved page stays saved through what only looks at it or picks in it.
#include <gtest/gtest.h>

#include "graph/KRQVPageClientItemView.h"
#include "platform/afx/afxwin.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

// The menus' updates of every command the view answers: what the main
// frame runs when it is idle.
void UpdateEveryCommand(CView* view) {
  struct Probe : CCmdUI {
    void Enable(BOOL) override {}
    void SetCheck(int) override {}
    void SetText(LPCSTR) override {}
  } probe;
  for (UINT id = 0x8000; id < 0xF000; ++id) {
    probe.m_nID = id;
    probe.DoUpdate(view, TRUE);
  }
}

// A click that selects a graph, the menus' updates, painting, the tools, the
// zoom and scrolling change nothing a save keeps: the page (and so its
// notebook) does not ask to be saved.
TEST(SavedPageView, ClickingUpdatingZoomingAndScrollingLeaveItSaved) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  auto* frame = new CFrameWnd;  // deletes itself and its view with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  frame->ShowWindow(SW_SHOW);
  auto* view = new KRQVPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 500}, frame, AFX_IDW_PANE_FIRST, nullptr));
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  HWND window = view->GetPageWindow();
  PAGEHANDLE page = view->GetPage();
  ASSERT_EQ(PageSetPageAttribute(page, 277, (1 << 16) | 1), PAGE_OK);
  const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  ASSERT_NE(graph, 0u);
  RECT place{-2000, 2000, 2000, -2000};  // about the paper's middle
  ASSERT_EQ(PageSetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&place)), PAGE_OK);
  frame->UpdateWindow();
  ASSERT_EQ(PageSetPageAttribute(page, 304, 0), PAGE_OK);  // as saved

  // The middle of the graph, in the page window.
  RECT r{};
  ASSERT_EQ(PageGetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r)), PAGE_OK);
  ASSERT_EQ(::SendMessageA(window, PM_CONVERTRECT, 2, reinterpret_cast<LPARAM>(&r)), PAGE_OK);
  POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ScreenToClient(window, &middle);
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
  ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(middle.x, middle.y));
  EXPECT_EQ(PageGetPageAttribute(page, 282, 0), static_cast<PAGEVALUE>(graph)) << "the click selects the graph";
  UpdateEveryCommand(view);
  ::InvalidateRect(window, nullptr, FALSE);
  ::UpdateWindow(window);
  view->SendMessage(WM_COMMAND, KRQVPageClientItemView::kCmdDrawBox, 0);
  view->SendMessage(WM_COMMAND, KRQVPageClientItemView::kCmdSelectObject, 0);
  view->ZoomStep(1);
  view->ScrollPage(SB_VERT, SB_PAGEDOWN);
  view->ScrollPage(SB_HORZ, SB_LINERIGHT);
  frame->UpdateWindow();
  EXPECT_EQ(PageGetPageAttribute(page, 304, 0), 0);
  frame->DestroyWindow();
}

}  // namespace
