// Damage of top-level windows, in window units and in pixels.
#include "platform/display/damage.h"

#include <algorithm>
#include <cmath>

namespace platform::display {

// Places a window's drawing within its top-level window and turns gathered damage into pixel
// boxes. Window rectangles are read in screen coordinates and made relative to top's corner; a
// region gathered in those units is what PixelBoxes scales.
RECT DrawnInTop(HWND hwnd, HWND top, const RECT* rect) {
  RECT t{}, w{};
  GetWindowRect(top, &t);
  GetWindowRect(hwnd, &w);
  RECT whole{w.left - t.left, w.top - t.top, w.right - t.left, w.bottom - t.top};
  if (!rect) return whole;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT r = *rect;
  // With top at 100,50 and the client area at 110,80 on the screen, client point 0,0 becomes
  // 10,30.
  OffsetRect(&r, origin.x - t.left, origin.y - t.top);
  RECT shown{};
  IntersectRect(&shown, &r, &whole);
  return shown;
}

std::vector<cairo_rectangle_int_t> PixelBoxes(const cairo_region_t* damage, double scale, int width, int height,
                                              int most) {
  std::vector<cairo_rectangle_int_t> boxes;
  auto add = [&](const cairo_rectangle_int_t& b) {
    // Rounding outwards keeps partly covered pixels: x 1, width 1 at scale 1.5 spans 1.5 to 3 and
    // takes pixels 1 and 2.
    int l = std::max(0, static_cast<int>(std::floor(b.x * scale)));
    int t = std::max(0, static_cast<int>(std::floor(b.y * scale)));
    int r = std::min(width, static_cast<int>(std::ceil((static_cast<double>(b.x) + b.width) * scale)));
    int bt = std::min(height, static_cast<int>(std::ceil((static_cast<double>(b.y) + b.height) * scale)));
    // A box wholly outside the window has no width or height left after the cut and is dropped.
    if (r > l && bt > t) boxes.push_back(cairo_rectangle_int_t{l, t, r - l, bt - t});
  };
  int n = cairo_region_num_rectangles(damage);
  if (n > most) {
    cairo_rectangle_int_t all;
    cairo_region_get_extents(damage, &all);
    add(all);
    return boxes;
  }
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(damage, i, &b);
    add(b);
  }
  return boxes;
}

}  // namespace platform::display
