// A drag on the page view's window saves an undo step first: Undo puts the
// object back, Redo moves it again.
#include <gtest/gtest.h>

#include <string>

#include "graph/KPageClientItemView.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

PAGEHANDLE g_solid = 0;
// Returning 0 lets the walk go on, so with several solids the last one visited is kept. The tests
// look for the box when no other solid has been left on the page.
LONG FindSolid(PAGEHANDLE object, LONG, PAGEVALUE) {
  if (PageGetObjectKind(object) == PAGE_KIND_SOLID) g_solid = object;
  return 0;
}

// The page's box: after an undo the page is loaded again and its objects are new.
PAGEHANDLE SolidOf(PAGEHANDLE page) {
  // Cleared first, so a page without a solid gives 0 and not the handle found by an earlier walk.
  g_solid = 0;
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&FindSolid));
  return g_solid;
}

RECT RectOf(PAGEHANDLE h) {
  RECT r{};
  PageGetObjectAttribute(h, 11, reinterpret_cast<PAGEVALUE>(&r));
  return r;
}

// A view's page window at 96 pixels to the inch, the paper's corner at 0, 0,
// with a box one inch square left of the middle.
struct BoxPage {
  // The driver and its scope come before the view, so they are in place when the view is made and
  // are still there when it is destroyed.
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  KPageClientItemView view;
  HWND window = nullptr;
  PAGEHANDLE page = 0, box = 0;
  bool Open() {
    if (view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr) != 0) return false;
    window = view.GetPageWindow();
    page = view.GetPage();
    RECT paper{-3000, 2500, 3000, -2500};
    PageSetPageAttribute(page, 11, reinterpret_cast<PAGEVALUE>(&paper));
    ::SendMessageA(window, PM_SETZOOM, 10, 0);
    box = PageCreateChildObject(page, PAGE_KIND_SOLID);
    // A unit is a thousandth of an inch and the paper's left and top edges are at -3000 and 2500.
    // At 96 pixels to the inch the box covers pixels 192 to 288 across and 144 to 240 down, so a
    // press at 240, 192 hits its middle.
    RECT r{-1000, 1000, 0, 0};
    PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&r));
    return true;
  }
};

TEST(PageView, ADragIsOneUndoStep) {
  BoxPage f;
  ASSERT_TRUE(f.Open());
  KPageClientItemView& view = f.view;
  HWND window = f.window;
  PAGEHANDLE page = f.page, box = f.box;
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, 192));
  ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(264, 192));
  ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(264, 192));
  // 24 pixels are a quarter of an inch, or 250 units, which takes the left edge from -1000 to
  // -750.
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

LONG g_count = 0;
// Arrows and ellipses have no kind of their own here; the tests expect them to be counted under
// one of these three.
LONG CountObjects(PAGEHANDLE object, LONG, PAGEVALUE) {
  int kind = PageGetObjectKind(object);
  if (kind == PAGE_KIND_SOLID || kind == PAGE_KIND_LINE || kind == PAGE_KIND_TEXT) ++g_count;
  return 0;
}

LONG Drawn(PAGEHANDLE page) {
  g_count = 0;
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&CountObjects));
  return g_count;
}

// Each shape or text drawn is the step Undo names: after a drag, Undo takes
// back only the shape drawn since, not the drag with it.
TEST(PageView, EachDrawingToolPressIsOneUndoStep) {
  BoxPage f;
  ASSERT_TRUE(f.Open());
  KPageClientItemView& view = f.view;
  HWND window = f.window;
  PAGEHANDLE page = f.page;
  struct Case {
    LONG tool;
    // Line and arrow share tool 2; this chooses the value sent with PM_SETLINETOOL, 2 for an arrow
    // and 1 otherwise.
    bool arrow;
    const char* undo;
  } cases[] = {{2, false, "Drawing Line"}, {2, true, "Drawing Arrow"}, {3, false, "Drawing Box"},
               {4, false, "Drawing Ellipse"}, {5, false, "Text Editing"}};
  // Each pass drags with tool 1 and then draws with the case's tool, so two changes follow each
  // other and Undo must take back the second alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.undo);
    ::SendMessageA(window, PM_SETTOOL, 1, 0);
    PAGEHANDLE moved = SolidOf(page);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, 192));
    ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(264, 192));
    ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(264, 192));
    // Noted after the drag and before the drawing, so the last check of the pass can tell whether
    // Undo took the drag back as well.
    LONG left = RectOf(moved).left;
    ASSERT_NE(left, -1000);
    LONG before = Drawn(page);
    ::SendMessageA(window, PM_SETTOOL, c.tool, 0);
    ::SendMessageA(window, PM_SETLINETOOL, 1544, c.arrow ? 2 : 1);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 340));
    ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(450, 340));
    // Releasing the button leaves the text open for typing. It needs a character before Escape,
    // since a text left empty is not kept.
    if (c.tool == 5) {
      ::SendMessageA(window, WM_CHAR, 'A', 0);
      ::SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    ASSERT_EQ(Drawn(page), before + 1);
    std::string text;
    EXPECT_TRUE(view.UndoMenuState(FALSE, &text));
    EXPECT_EQ(text, std::string(c.undo) + "\tCtrl+Z");
    view.OnUndo();
    EXPECT_EQ(Drawn(page), before);
    ASSERT_NE(SolidOf(page), 0u);
    EXPECT_EQ(RectOf(SolidOf(page)).left, left) << "the drag stays";
  }
}

// A drawing tool's press that draws nothing (a click, Esc, the pointer taken
// away, a text left empty) keeps the step before it: Undo still takes back
// the drag.
TEST(PageView, APressThatDrawsNothingKeepsTheLastUndoStep) {
  BoxPage f;
  ASSERT_TRUE(f.Open());
  HWND window = f.window;
  enum End { kClick, kEscape, kCaptureLost, kEmptyText };
  struct Case {
    LONG tool;
    End end;
    const char* name;
  } cases[] = {{2, kClick, "line, a click"},    {3, kEscape, "box, Esc"},
               {4, kCaptureLost, "ellipse, the pointer taken away"}, {5, kEmptyText, "text left empty"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::SendMessageA(window, PM_SETTOOL, 1, 0);
    PAGEHANDLE moved = SolidOf(f.page);
    // Undo closes each pass by putting the box back here, so the next pass finds it under the
    // pointer again.
    const LONG from = RectOf(moved).left;
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, 192));
    ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(264, 192));
    ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(264, 192));
    ASSERT_NE(RectOf(moved).left, from);
    LONG before = Drawn(f.page);
    ::SendMessageA(window, PM_SETTOOL, c.tool, 0);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    switch (c.end) {
      // The button is released where it was pressed, so the line would have no length.
      case kClick: ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(400, 300)); break;
      // Escape arrives with the button still down. The release that follows must not finish the
      // shape that was given up.
      case kEscape:
        ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 340));
        ::SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(450, 340));
        break;
      // The capture is lost in the middle of the drag, and the later release must not draw the
      // ellipse either.
      case kCaptureLost:
        ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 340));
        ::ReleaseCapture();
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(450, 340));
        break;
      // Escape comes without a character typed, unlike in the test above, so no text may stay on
      // the page.
      case kEmptyText:
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
        ::SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    }
    ASSERT_EQ(Drawn(f.page), before) << "nothing drawn";
    std::string text;
    EXPECT_TRUE(f.view.UndoMenuState(FALSE, &text));
    // The step must still carry the drag's name; a press that left its own step behind would show
    // the drawing tool's text here.
    EXPECT_EQ(text, "Drag/Resize Object(s)\tCtrl+Z");
    f.view.OnUndo();
    ASSERT_NE(SolidOf(f.page), 0u);
    EXPECT_EQ(RectOf(SolidOf(f.page)).left, from) << "the drag is taken back";
  }
}

}  // namespace
