// What window contexts tell the display as they are released: the bounds of
// what they drew in the window's client coordinates, nothing when they only
// measured, a paint's update rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"

namespace {

// One notification from the display hook. When all is set the hook got no rectangle, and rect is
// just empty.
struct Drawn {
  HWND hwnd;
  bool all;
  RECT rect;
};
// The hook is a plain function without a context argument, so it finds the running test's list
// through this pointer; while it is null, notifications are dropped.
std::vector<Drawn>* g_drawn = nullptr;

void NoteDrawn(HWND hwnd, const RECT* rect) {
  if (g_drawn) g_drawn->push_back(Drawn{hwnd, rect == nullptr, rect ? *rect : RECT{}});
}

const platform::DisplayHooks kHooks{
    [](HWND, UINT) {}, [](DWORD) { return true; }, NoteDrawn, [] { return SIZE{1600, 1000}; },
    [](HWND) {},       [] {},                      [] {}};

// Fills far more than the 300 x 200 window on purpose: the clip that BeginPaint sets is what
// limits the drawing to the update rectangle.
LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowDrawn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initialiser runs once per process, as registering the same class name again for a
    // later test would fail.
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PaintProc;
      wc.lpszClassName = "GdiWindowDrawnTest";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    hwnd = CreateWindowExA(0, "GdiWindowDrawnTest", "Drawn", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    // The list and hooks are put in place only after the window exists, so its creation is not
    // recorded.
    g_drawn = &drawn;
    platform::g_displayHooks = &kHooks;
  }
  void TearDown() override {
    // The hooks go first, so destroying the window reports nothing to a list that is about to
    // disappear.
    platform::g_displayHooks = nullptr;
    g_drawn = nullptr;
    DestroyWindow(hwnd);
  }
  // Draws on a window context and releases it; what the display heard.
  template <typename F>
  std::vector<Drawn> Draw(F draw, bool wholeWindow = false) {
    HDC dc = wholeWindow ? GetWindowDC(hwnd) : GetDC(hwnd);
    draw(dc);
    // Cleared after the drawing and just before the release, so the result holds only what
    // ReleaseDC itself reports.
    drawn.clear();
    ReleaseDC(hwnd, dc);
    return drawn;
  }
  // The bounds of what the display heard of the window, which must be rectangles.
  RECT Bounds(const std::vector<Drawn>& heard) {
    RECT all{};
    for (const Drawn& d : heard) {
      EXPECT_EQ(d.hwnd, hwnd);
      EXPECT_FALSE(d.all);
      // UnionRect ignores an empty rectangle, so starting from zeros does not pull the bounds to
      // the origin.
      UnionRect(&all, &all, &d.rect);
    }
    return all;
  }
  static bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
  }
  HWND hwnd = nullptr;
  std::vector<Drawn> drawn;
};

TEST_F(WindowDrawn, AContextThatOnlyMeasuresDrawsNothing) {
  auto heard = Draw([](HDC dc) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Measure", 7, &size));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
  });
  EXPECT_TRUE(heard.empty());
}

TEST_F(WindowDrawn, DrawingCallsReportTheirBoundsInClientCoordinates) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, which lets them convert to plain function pointers in this
    // table.
    void (*draw)(HDC);
    RECT inside;  // the drawing's own pixels
  };
  const Case cases[] = {
      {"FillRect",
       [](HDC dc) {
         RECT r{20, 30, 60, 50};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {20, 30, 60, 50}},
      {"line",
       [](HDC dc) {
         // LineTo leaves out its end point: the line covers pixels 5 to 79 of row 100, hence the
         // right edge 80 and bottom edge 101 below.
         MoveToEx(dc, 5, 100, nullptr);
         LineTo(dc, 80, 100);
       },
       {5, 100, 80, 101}},
      {"text",
       [](HDC dc) { TextOutA(dc, 40, 60, "Text", 4); },
       {40, 60, 50, 65}},
      {"inverted rectangle",
       [](HDC dc) {
         RECT r{100, 10, 120, 40};
         InvertRect(dc, &r);
       },
       {100, 10, 120, 40}},
      {"copy from memory",
       [](HDC dc) {
         HDC mem = CreateCompatibleDC(dc);
         HBITMAP bm = CreateCompatibleBitmap(dc, 16, 16);
         HGDIOBJ old = SelectObject(mem, bm);
         BitBlt(dc, 150, 70, 16, 16, mem, 0, 0, SRCCOPY);
         // The bitmap must be out of the memory context before it can be deleted.
         SelectObject(mem, old);
         DeleteObject(bm);
         DeleteDC(mem);
       },
       {150, 70, 166, 86}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT r = Bounds(Draw(c.draw));
    EXPECT_TRUE(Covers(r, c.inside)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Not the whole window: a few pixels around the drawing at most (text
    // its line's height).
    EXPECT_LE(r.right - r.left, c.inside.right - c.inside.left + 40);
    // The slack is fixed, not proportional: the 20 pixel high FillRect may report up to 50.
    EXPECT_LE(r.bottom - r.top, c.inside.bottom - c.inside.top + 30);
  }
}

TEST_F(WindowDrawn, BoundsAreCutToTheClip) {
  auto heard = Draw([](HDC dc) {
    IntersectClipRect(dc, 0, 0, 50, 50);
    // Cut to the clip, the first covers 10 to 50 and the second 0 to 5 on both axes, so their
    // union is exactly the clip. Uncut, it would reach 200.
    RECT big{10, 10, 200, 200}, other{0, 0, 5, 5};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &other, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  RECT all = Bounds(heard);
  RECT expected{0, 0, 50, 50};
  EXPECT_TRUE(EqualRect(&all, &expected));
  // Drawing wholly outside the clip changes nothing.
  heard = Draw([](HDC dc) {
    IntersectClipRect(dc, 0, 0, 10, 10);
    RECT r{100, 100, 120, 120};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  // Nothing at all may be reported here; even an empty rectangle would fail.
  EXPECT_TRUE(heard.empty());
}

TEST_F(WindowDrawn, AFrameContextReportsAroundTheClientArea) {
  auto heard = Draw(
      [](HDC dc) {
        RECT corner{0, 0, 4, 4};
        FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      },
      true);
  RECT r = Bounds(heard);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT w{};
  // Subtracting the client origin turns screen into client coordinates. With the window at 10, 10
  // and a client origin of, say, 14, 33 the corner would be -4, -23.
  GetWindowRect(hwnd, &w);
  // The window's corner lies left of and above the client area.
  EXPECT_EQ(r.left, w.left - origin.x);
  EXPECT_EQ(r.top, w.top - origin.y);
  EXPECT_LT(r.top, 0);
  // The filled corner is 4 pixels high, which leaves one pixel of slack.
  EXPECT_LE(r.bottom, w.top - origin.y + 5);
}

TEST_F(WindowDrawn, APaintReportsItsUpdateRectangle) {
  ShowWindow(hwnd, SW_SHOW);
  // Carries out the first paint after showing now, so that clearing the list leaves only the paint
  // under test.
  UpdateWindow(hwnd);
  drawn.clear();
  RECT dirty{30, 40, 70, 60};
  InvalidateRect(hwnd, &dirty, FALSE);
  // Sends WM_PAINT straight to PaintProc without a message loop, so the report is there when the
  // call returns.
  UpdateWindow(hwnd);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(EqualRect(&drawn[0].rect, &dirty));
  // A paint with nothing invalid draws nothing.
  drawn.clear();
  PAINTSTRUCT ps;
  // With no update region BeginPaint yields an empty clip, so the fill below touches no pixel.
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(hwnd, &ps);
  EXPECT_TRUE(drawn.empty());
}

}  // namespace
