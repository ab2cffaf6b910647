// Painting: update regions, WM_PAINT from the message loop, BeginPaint and
// EndPaint, window contexts and pictures of windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/gdi/gdi_test_util.h"

namespace {

struct Log {
  std::vector<UINT> messages;
  RECT paintRect{};
  BOOL erase = FALSE;
  COLORREF fill = RGB(0, 128, 255);
};
Log* g_log = nullptr;

LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_log && (msg == WM_PAINT || msg == WM_ERASEBKGND)) g_log->messages.push_back(msg);
  if (msg == WM_PAINT && g_log) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    g_log->paintRect = ps.rcPaint;
    g_log->erase = ps.fErase;
    HBRUSH b = CreateSolidBrush(g_log->fill);
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, b);  // clipped to the update region
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = CALLBACK_Proc;
      wc.lpszClassName = "GdiPaintTest";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_log = &log;
  }
  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);
    g_log = nullptr;
  }
  HWND Make(int w, int h, HWND parent = nullptr, int x = 0, int y = 0) {
    HWND hwnd = CreateWindowExA(0, "GdiPaintTest", "", parent ? WS_CHILD : WS_OVERLAPPED, x, y, w, h, parent,
                                nullptr, nullptr, nullptr);
    if (!parent) windows.push_back(hwnd);
    return hwnd;
  }
  // A picture of the window as the display shows it; the display scale is 1
  // again afterwards.
  gdi_test::Png Picture(HWND w, const std::string& name) {
    std::string path = gdi_test::TempPath(name);
    EXPECT_TRUE(platform::CaptureWindowPng(w, path));
    platform::SetDisplayScale(1);
    return gdi_test::ReadPng(path);
  }
  // Runs the loop until it has nothing left.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  Log log;
  std::vector<HWND> windows;
};

TEST_F(Paint, ShownWindowGetsEraseAndPaintOnceFromTheLoop) {
  HWND w = Make(40, 30);
  Pump();
  EXPECT_TRUE(log.messages.empty()) << "hidden windows do not paint";
  ShowWindow(w, SW_SHOW);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.right, 40);
  Pump();
  EXPECT_EQ(log.messages, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(log.erase) << "the class brush erased";
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  log.messages.clear();
  Pump();
  EXPECT_TRUE(log.messages.empty());
  // GetMessage ends a headless loop once nothing is invalid.
  MSG m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
}

TEST_F(Paint, UpdateRegionUnitesRectanglesAndClipsPainting) {
  HWND w = Make(50, 50);
  ShowWindow(w, SW_SHOW);
  Pump();
  log.fill = RGB(255, 0, 0);
  RECT a{0, 0, 10, 10}, b{20, 20, 30, 40};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT ua;
  GetUpdateRect(w, &ua, FALSE);
  EXPECT_EQ(ua.left, 0);
  EXPECT_EQ(ua.bottom, 40);
  ValidateRect(w, &a);
  GetUpdateRect(w, &ua, FALSE);
  EXPECT_EQ(ua.left, 20);
  InvalidateRect(w, &a, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(log.paintRect.right, 30);
  // Red only inside the two rectangles; the rest keeps the first blue.
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 25, 35), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 128, 255));
  EXPECT_EQ(GetPixel(dc, 25, 45), RGB(0, 128, 255));
  ReleaseDC(w, dc);
}

LRESULT IgnoringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    if (g_log) g_log->messages.push_back(msg);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A shown top-level window of a class of its own around `proc`.
HWND MakeWithProc(WNDPROC proc, const char* className, int size) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, "", WS_VISIBLE, 0, 0, size, size, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Paint, AProcedureThatNeverValidatesGetsPaintOnce) {
  HWND w = MakeWithProc(IgnoringProc, "GdiIgnoresPaint", 10);
  MSG m;
  int paints = 0;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_PAINT) ++paints;
    DispatchMessageA(&m);
    ASSERT_LT(paints, 5);
  }
  EXPECT_EQ(paints, 1);
  DestroyWindow(w);
}

// A procedure that works the queue before it paints (a page does while it
// draws) or puts a paint off: the region waits for its paint.
struct Deferring {
  bool pumpFirst = false;  // works the queue before BeginPaint
  int refuse = 0;          // paints put off
  std::vector<RECT> painted;
};
Deferring* g_deferring = nullptr;

LRESULT DeferringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT || !g_deferring) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (g_deferring->refuse > 0) {
    --g_deferring->refuse;
    return 0;
  }
  if (std::exchange(g_deferring->pumpFirst, false)) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  g_deferring->painted.push_back(ps.rcPaint);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(Paint, APaintHandedOutAndNotDoneKeepsItsRegion) {
  HWND w = MakeWithProc(DeferringProc, "GdiDefersPaint", 40);
  windows.push_back(w);
  Deferring d;
  g_deferring = &d;
  Pump();
  const RECT band{0, 10, 40, 20}, more{0, 30, 40, 35};
  auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; };

  // The queue worked inside WM_PAINT does not take the region away.
  d.painted.clear();
  d.pumpFirst = true;
  InvalidateRect(w, &band, FALSE);
  Pump();
  ASSERT_EQ(d.painted.size(), 1u);
  EXPECT_TRUE(same(d.painted[0], band));

  // Put off: the loop does not hand it out again, and the region waits for
  // the next invalidation, which paints both.
  d.painted.clear();
  d.refuse = 1;
  InvalidateRect(w, &band, FALSE);
  Pump();
  EXPECT_TRUE(d.painted.empty());
  MSG peeked;
  EXPECT_FALSE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE)) << "a looked-at queue agrees with a taken one";
  RECT waiting{};
  EXPECT_TRUE(GetUpdateRect(w, &waiting, FALSE));
  EXPECT_TRUE(same(waiting, band));
  InvalidateRect(w, &more, FALSE);
  Pump();
  ASSERT_EQ(d.painted.size(), 1u);
  EXPECT_TRUE(same(d.painted[0], (RECT{0, 10, 40, 35})));

  // UpdateWindow put off keeps it too.
  d.painted.clear();
  d.refuse = 1;
  InvalidateRect(w, &band, FALSE);
  UpdateWindow(w);
  EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
  UpdateWindow(w);
  ASSERT_EQ(d.painted.size(), 1u);
  EXPECT_TRUE(same(d.painted[0], band));
  g_deferring = nullptr;
}

TEST_F(Paint, CaptureCompositesChildrenAtTheirPlaces) {
  HWND parent = Make(60, 40);
  HWND child = Make(20, 10, parent, 30, 20);
  ShowWindow(child, SW_SHOW);
  ShowWindow(parent, SW_SHOW);
  log.fill = RGB(0, 128, 255);
  UpdateWindow(parent);
  log.fill = RGB(255, 255, 0);
  UpdateWindow(child);
  std::string path = gdi_test::TempPath("capture.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(parent, path, &error)) << error;
  gdi_test::Png png = gdi_test::ReadPng(path);
  ASSERT_EQ(png.width, 60);
  ASSERT_EQ(png.height, 40);
  EXPECT_EQ(png.At(5, 5), RGB(0, 128, 255));
  EXPECT_EQ(png.At(35, 25), RGB(255, 255, 0));
  EXPECT_EQ(png.At(55, 25), RGB(0, 128, 255));
  EXPECT_FALSE(platform::CaptureWindowPng(reinterpret_cast<HWND>(0x7), path, &error));
}

TEST_F(Paint, SurfacesFollowTheDisplayScale) {
  platform::SetDisplayScale(2);
  HWND w = Make(20, 10);
  ShowWindow(w, SW_SHOW);
  gdi_test::Png png = Picture(w, "scaled.png");
  EXPECT_EQ(png.width, 40);
  EXPECT_EQ(png.height, 20);
  EXPECT_EQ(png.At(39, 19), RGB(0, 128, 255));
}

// White, with a one-unit line, a box outlined by a two-unit pen, a red bar
// one unit wide and a frame, all starting at odd units.
LRESULT CALLBACK_Shapes(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 1, 3, nullptr);
  LineTo(dc, 21, 3);
  MoveToEx(dc, 3, 5, nullptr);
  LineTo(dc, 3, 25);
  HPEN wide = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  SelectObject(dc, wide);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 7, 7, 17, 15);
  SelectObject(dc, oldBrush);
  SelectObject(dc, old);
  DeleteObject(wide);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT bar{23, 1, 24, 29};
  FillRect(dc, &bar, red);
  RECT frame{25, 17, 31, 27};
  FrameRect(dc, &frame, red);
  DeleteObject(red);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT CALLBACK_Green(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &ps.rcPaint, green);
  DeleteObject(green);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(Paint, AtAFractionalScaleLinesEdgesAndChildrenCoverWholePixels) {
  // At 1.5 pixels a unit, a unit's edges fall between pixels: drawn there
  // as they are, lines and borders smear over two pixels and a child window
  // at an odd place blurs as a whole.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CALLBACK_Shapes;
    wc.lpszClassName = "GdiPaintShapes";
    WNDCLASSA green{};
    green.lpfnWndProc = CALLBACK_Green;
    green.lpszClassName = "GdiPaintGreen";
    return RegisterClassA(&wc) != 0 && RegisterClassA(&green) != 0;
  }();
  ASSERT_TRUE(registered);
  platform::SetDisplayScale(1.5);
  HWND w = CreateWindowExA(0, "GdiPaintShapes", "", WS_OVERLAPPED, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  windows.push_back(w);
  // A blue window at units 32-37 by 2-7 of the top-level window, inside a
  // green one at 31 by 1: pixels 48-55 by 3-10 wherever its parent's edge
  // falls, as the display reckons what changed.
  HWND middle = CreateWindowExA(0, "GdiPaintGreen", "", WS_CHILD | WS_VISIBLE, 31, 1, 9, 12, w, nullptr, nullptr, nullptr);
  HWND child = Make(5, 5, middle, 1, 1);  // blue
  ShowWindow(child, SW_SHOW);
  ShowWindow(w, SW_SHOW);
  gdi_test::Png png = Picture(w, "fractional.png");
  ASSERT_EQ(png.width, 60);
  ASSERT_EQ(png.height, 45);
  auto plain = [](COLORREF c) {
    return c == RGB(255, 255, 255) || c == RGB(0, 0, 0) || c == RGB(255, 0, 0) || c == RGB(0, 128, 255) ||
           c == RGB(0, 255, 0);
  };
  // Across the lines, the box's sides, the bar, the frame and the child
  // (the lines' ends and the wide pen's round corners are smoothed at any
  // scale).
  int mixed = 0;
  for (int x = 0; x < png.width; ++x) mixed += !plain(png.At(x, 16)) + !plain(png.At(x, 30)) + !plain(png.At(x, 9));
  for (int y = 0; y < png.height; ++y) mixed += !plain(png.At(18, y)) + !plain(png.At(53, y));
  EXPECT_EQ(mixed, 0) << "pixels between colours: " << gdi_test::TempPath("fractional.png");
  RECT blue{png.width, png.height, 0, 0};
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x)
      if (png.At(x, y) == RGB(0, 128, 255))
        blue = RECT{std::min<LONG>(blue.left, x), std::min<LONG>(blue.top, y), std::max<LONG>(blue.right, x + 1),
                    std::max<LONG>(blue.bottom, y + 1)};
  EXPECT_EQ(blue.left, 48);
  EXPECT_EQ(blue.top, 3);
  EXPECT_EQ(blue.right, 56);
  EXPECT_EQ(blue.bottom, 11);
  // The one-unit lines are one pixel wide, on the first pixel of their unit.
  auto column = [&](int x, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += png.At(x, y) == RGB(0, 0, 0);
    return n;
  };
  EXPECT_EQ(column(10, 0, 10), 1);
  EXPECT_EQ(png.At(10, 5), RGB(0, 0, 0));  // unit 3, pixel 4.5, goes to pixel 5
  int down = 0;
  for (int x = 0; x < 8; ++x) down += png.At(x, 30) == RGB(0, 0, 0);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(column(18, 9, 25), 6) << "the two-unit pen's top and bottom, three pixels each";
}

TEST_F(Paint, AtAFractionalScaleAMnemonicsUnderlineIsOneRowOfPixels) {
  // Drawn where the font puts it, it falls between pixels: two grey rows.
  platform::SetDisplayScale(1.5);
  HWND w = Make(40, 20);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  HDC dc = GetDC(w);
  RECT all{0, 0, 40, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT box{3, 3, 40, 20};
  DrawTextA(dc, "&v", -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
  ReleaseDC(w, dc);
  gdi_test::Png png = Picture(w, "mnemonic.png");
  // The longest run of black pixels across a row is the underline ('v' has
  // none of four), and the row under it is white.
  int longest = 0, row = -1, end = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0, run = 0; x < png.width; ++x) {
      run = png.At(x, y) == RGB(0, 0, 0) ? run + 1 : 0;
      if (run > longest) longest = run, row = y, end = x + 1;
    }
  ASSERT_GE(longest, 4) << gdi_test::TempPath("mnemonic.png");
  for (int x = end - longest; x < end; ++x) EXPECT_EQ(png.At(x, row + 1), RGB(255, 255, 255)) << x;
}

TEST_F(Paint, AFocusRectanglesDotsAreWholePixelsEvenlyApart) {
  // At 1.5 pixels a unit, units alternating gave dots of one and two pixels
  // and sides one or two pixels thick; in a child at an odd unit, too.
  struct Case {
    double scale;
    bool child;
    int dot;  // pixels a dot and a gap are long and a side is thick
  } cases[] = {{1, false, 1}, {1.5, false, 1}, {1.5, true, 1}, {2, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << (c.child ? " in a child" : ""));
    platform::SetDisplayScale(c.scale);
    HWND top = Make(44, 24);
    HWND w = c.child ? Make(40, 20, top, 3, 1) : top;
    ShowWindow(w, SW_SHOW), ShowWindow(top, SW_SHOW);
    Pump();
    RECT all{0, 0, 44, 24}, ring{3, 3, 31, 15};
    for (HWND white : {top, w}) {
      HDC dc = GetDC(white);
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      ReleaseDC(white, dc);
    }
    HDC dc = GetDC(w);
    DrawFocusRect(dc, &ring);
    ReleaseDC(w, dc);
    const std::string name = "focus-" + std::to_string(static_cast<int>(c.scale * 10)) + (c.child ? "-child" : "") + ".png";
    gdi_test::Png png = Picture(top, name);
    // The ring's pixels: black on white, none between.
    RECT box{png.width, png.height, 0, 0};
    int between = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const COLORREF p = png.At(x, y);
        between += p != RGB(0, 0, 0) && p != RGB(255, 255, 255);
        if (p == RGB(0, 0, 0))
          box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                     std::max<LONG>(box.bottom, y + 1)};
      }
    ASSERT_EQ(between, 0) << gdi_test::TempPath(name);
    ASSERT_LT(box.left, box.right);
    const int d = c.dot;
    // Each side as thick as a dot, and along it dots and gaps alike.
    auto runs = [&](bool across, int at, int from, int to) {
      std::vector<int> out;
      for (int i = from, run = 0; i < to; ++i) {
        const bool black = (across ? png.At(i, at) : png.At(at, i)) == RGB(0, 0, 0);
        const bool next = i + 1 < to && (across ? png.At(i + 1, at) : png.At(at, i + 1)) == RGB(0, 0, 0);
        ++run;
        if (black != next || i + 1 == to) out.push_back(run), run = 0;
      }
      return out;
    };
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const bool side = x < box.left + d || x >= box.right - d || y < box.top + d || y >= box.bottom - d;
        if (!side) {
          EXPECT_NE(png.At(x, y), RGB(0, 0, 0)) << x << "," << y << " inside the ring";
        }
      }
    const std::vector<std::vector<int>> sides = {
        runs(true, box.top, box.left, box.right), runs(true, box.bottom - 1, box.left, box.right),
        runs(false, box.left, box.top, box.bottom), runs(false, box.right - 1, box.top, box.bottom)};
    for (const std::vector<int>& side : sides) {
      ASSERT_GE(side.size(), 5u);
      // Past the corners, where the other sides' dots fall.
      for (size_t i = 1; i + 1 < side.size(); ++i) EXPECT_EQ(side[i], d) << "run " << i;
    }
  }
}

TEST_F(Paint, AtAFractionalScaleScrollingBetweenPixelsExposesTheWholeArea) {
  // Three units are 4.5 pixels: pixels moved that far would land between
  // pixels, so all of the area is painted again; two units are 3 pixels.
  platform::SetDisplayScale(1.5);
  HWND w = Make(40, 40);
  ShowWindow(w, SW_SHOW);
  Pump();
  struct Case {
    int dy;
    LONG exposedTop, exposedBottom;
  };
  for (const Case& c : {Case{3, 0, 40}, Case{2, 0, 2}}) {
    RECT exposed{};
    ScrollWindowEx(w, 0, c.dy, nullptr, nullptr, nullptr, &exposed, 0);
    EXPECT_EQ(exposed.top, c.exposedTop) << c.dy;
    EXPECT_EQ(exposed.bottom, c.exposedBottom) << c.dy;
  }
  platform::SetDisplayScale(1);
}

TEST_F(Paint, ScrollingMovesPixelsAndExposesOnlyTheBand) {
  HWND w = Make(40, 40);
  ShowWindow(w, SW_SHOW);
  Pump();
  // Rows 0-9 red, the rest blue; then up by 10.
  HDC dc = GetDC(w);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT top{0, 0, 40, 10};
  FillRect(dc, &top, red);
  DeleteObject(red);
  ReleaseDC(w, dc);
  RECT exposed{};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(w, 0, 10, nullptr, nullptr, update, &exposed, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(exposed.top, 0);
  EXPECT_EQ(exposed.bottom, 10);
  EXPECT_EQ(exposed.right, 40);
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
  EXPECT_EQ(pending.bottom, 10);
  RECT box;
  GetRgnBox(update, &box);
  EXPECT_EQ(box.bottom, 10);
  DeleteObject(update);
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 15), RGB(255, 0, 0)) << "the red rows moved down";
  EXPECT_EQ(GetPixel(dc, 5, 25), RGB(0, 128, 255));
  ReleaseDC(w, dc);
  // A child moves with the pixels when asked; a clip keeps the rest still.
  HWND child = Make(5, 5, w, 1, 30);
  ScrollWindowEx(w, 0, -20, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.top, 10);
  RECT clip{0, 0, 40, 5};
  EXPECT_EQ(ScrollWindowEx(w, 0, 3, nullptr, &clip, nullptr, &exposed, 0), SIMPLEREGION);
  EXPECT_EQ(exposed.bottom, 3);
}

}  // namespace
