// Damage of top-level windows without an X server: where a window's drawing
// shows in its top-level window, and the pixel boxes a copy sends.
#include "platform/display/damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::display::DrawnInTop;
using platform::display::PixelBoxes;

// Both tests run tables of cases against functions that only compute rectangles, so no screen is
// needed. The first builds a cairo region from each case's rectangles and compares the boxes
// PixelBoxes returns, in order, using this exact match. The second creates a top-level window with
// a child and checks where DrawnInTop places a client rectangle of either one, measured from the
// top-level window's outer corner.
bool Same(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Edges are scaled, then rounded outwards: at 1.5, x from 1 to 3 becomes 1.5 to 4.5 and so covers
// pixels 1 to 5, a width of 4.
TEST(DisplayDamage, PixelBoxesCoverTheRegionInWholePixelsWithinTheWindow) {
  struct Case {
    const char* what;
    std::vector<cairo_rectangle_int_t> damage;  // window units
    double scale;
    // The largest number of boxes wanted; a region with more is sent as the one box around them
    // all.
    int most;
    std::vector<cairo_rectangle_int_t> boxes;  // pixels of a 200 x 100 window
  };
  const Case cases[] = {
      {"one rectangle", {{10, 20, 30, 5}}, 1, 16, {{10, 20, 30, 5}}},
      {"twice the pixels", {{10, 20, 30, 5}}, 2, 16, {{20, 40, 60, 10}}},
      {"half pixels grow outwards", {{1, 1, 2, 1}}, 1.5, 16, {{1, 1, 4, 2}}},
      {"cut to the window", {{190, 90, 50, 50}}, 1, 16, {{190, 90, 10, 10}}},
      {"wholly outside", {{300, 10, 5, 5}}, 1, 16, {}},
      {"apart", {{0, 0, 5, 5}, {100, 50, 5, 5}}, 1, 16, {{0, 0, 5, 5}, {100, 50, 5, 5}}},
      {"too many become their extents", {{0, 0, 5, 5}, {100, 50, 5, 5}}, 1, 1, {{0, 0, 105, 55}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cairo_region_t* region = cairo_region_create();
    for (const auto& r : c.damage) cairo_region_union_rectangle(region, &r);
    auto boxes = PixelBoxes(region, c.scale, 200, 100, c.most);
    cairo_region_destroy(region);
    // Stops the test on a different count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
      EXPECT_TRUE(Same(boxes[i], c.boxes[i])) << boxes[i].x << "," << boxes[i].y << " " << boxes[i].width << "x"
                                              << boxes[i].height;
  }
}

TEST(DisplayDamage, DrawingInAWindowLandsAtItsPlaceInTheTopLevelWindow) {
  // Static, so the class is registered once per process; registering the same name again would
  // fail.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DisplayDamageTest";
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND top = CreateWindowExA(0, "DisplayDamageTest", "Top", WS_OVERLAPPEDWINDOW, 100, 50, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "DisplayDamageTest", "", WS_CHILD | WS_VISIBLE, 20, 30, 100, 80, top, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(top && child);
  RECT t{}, c{};
  GetWindowRect(top, &t);
  GetWindowRect(child, &c);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  LONG fx = origin.x - t.left, fy = origin.y - t.top;  // the top-level window's frame
  // Without a frame above the client area the frame case below would expect an empty rectangle and
  // prove nothing.
  ASSERT_GT(fy, 0);
  struct Case {
    const char* what;
    HWND hwnd;
    bool all;
    // In client coordinates of hwnd, so negative values reach into its frame.
    RECT rect;
    // The child sits at 20, 30 in the client area, so its point 1, 2 is expected at fx + 21, fy +
    // 32. Its width of 100 ends at fx + 120, where longer drawing is cut.
    RECT expected;
  };
  const Case cases[] = {
      {"client of the top-level window", top, false, {5, 6, 15, 16}, {fx + 5, fy + 6, fx + 15, fy + 16}},
      {"its frame", top, false, {-fx, -fy, 10, 0}, {0, 0, fx + 10, fy}},
      {"the whole top-level window", top, true, {}, {0, 0, t.right - t.left, t.bottom - t.top}},
      {"a child", child, false, {1, 2, 11, 12}, {fx + 21, fy + 32, fx + 31, fy + 42}},
      {"a child's drawing past its edge is cut", child, false, {90, 70, 200, 200}, {fx + 110, fy + 100, fx + 120, fy + 110}},
      {"the whole child", child, true, {}, {c.left - t.left, c.top - t.top, c.right - t.left, c.bottom - t.top}},
      {"outside the child", child, false, {200, 200, 210, 210}, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A null rectangle asks for the whole window, frame included.
    RECT r = DrawnInTop(k.hwnd, top, k.all ? nullptr : &k.rect);
    // When nothing shows, any empty rectangle is accepted, wherever it lies.
    if (IsRectEmpty(&k.expected))
      EXPECT_TRUE(IsRectEmpty(&r));
    else
      EXPECT_TRUE(EqualRect(&r, &k.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Destroys the child along with its parent.
  DestroyWindow(top);
}

}  // namespace
