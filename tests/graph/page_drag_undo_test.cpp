// A drag on the page view's window saves an undo step first: Undo puts the
// object back, Redo moves it again.
#include <gtest/gtest.h>

#include <string>

#include "graph/KPageClientItemView.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

PAGEHANDLE g_solid = 0;
LONG FindSolid(PAGEHANDLE object, LONG, PAGEVALUE) {
  if (PageGetObjectKind(object) == PAGE_KIND_SOLID) g_solid = object;
  return 0;
}

// The page's box: after an undo the page is loaded again and its objects are new.
PAGEHANDLE SolidOf(PAGEHANDLE page) {
  g_solid = 0;
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&FindSolid));
  return g_solid;
}

RECT RectOf(PAGEHANDLE h) {
  RECT r{};
  PageGetObjectAttribute(h, 11, reinterpret_cast<PAGEVALUE>(&r));
  return r;
}

TEST(PageView, ADragIsOneUndoStep) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  HWND window = view.GetPageWindow();
  PAGEHANDLE page = view.GetPage();
  RECT paper{-3000, 2500, 3000, -2500};
  PageSetPageAttribute(page, 11, reinterpret_cast<PAGEVALUE>(&paper));
  ::SendMessageA(window, PM_SETZOOM, 10, 0);  // 96 pixels to the inch, the paper's corner at 0, 0
  PAGEHANDLE box = PageCreateChildObject(page, PAGE_KIND_SOLID);
  RECT r{-1000, 1000, 0, 0};
  PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&r));
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, 192));
  ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(264, 192));
  ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(264, 192));
  EXPECT_EQ(RectOf(box).left, -750);
  std::string text;
  EXPECT_TRUE(view.UndoMenuState(FALSE, &text));
  EXPECT_EQ(text, "Drag/Resize Object(s)\tCtrl+Z");
  view.OnUndo();
  PAGEHANDLE back = SolidOf(page);
  ASSERT_NE(back, 0u);
  EXPECT_EQ(RectOf(back).left, -1000);
  view.OnRedo();
  back = SolidOf(page);
  ASSERT_NE(back, 0u);
  EXPECT_EQ(RectOf(back).left, -750);
}

}  // namespace
