// Moving and resizing page objects with the select tool's drags, and the
// selection handles the window draws over the page.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/page/page.h"
#include "engines/page/page_draw.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"

namespace {

std::vector<std::pair<int, PAGEHANDLE>> g_heard;
LRESULT Heard(HWND, HWND, int code, PAGEHANDLE object, PAGEVALUE) {
  if (code == PAGE_NOTIFY_DRAG_BEGIN || code == PAGE_NOTIFY_DRAG_END || code == PAGE_NOTIFY_RECT_SELECT)
    g_heard.emplace_back(code, object);
  return 0;
}

std::vector<PAGEHANDLE> g_selected;
LONG CollectSelected(PAGEHANDLE object, LONG, PAGEVALUE) {
  g_selected.push_back(object);
  return 0;
}

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// A 6 x 5 inch paper centred on the origin at 96 pixels to the inch: page
// (x, y) is window pixel ((x + 3000) * 0.096, (2500 - y) * 0.096), so 12
// pixels are 125 thousandths of an inch.
class PageDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = PageObjectCount();
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 600, 500, nullptr, 0x10000000);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    RECT paper{-3000, 2500, 3000, -2500};
    PageSetPageAttribute(page_, 11, P(&paper));
    SendMessageA(window_, PM_SETZOOM, 10, 0);
    PageNotifyTarget target{window_, 17, &Heard, 0};
    SendMessageA(window_, PM_SETNOTIFY, 0, reinterpret_cast<LPARAM>(&target));
    g_heard.clear();
  }
  void TearDown() override {
    PageDestroyWindow(window_);
    EXPECT_EQ(PageObjectCount(), before_);
  }

  PAGEHANDLE Box(RECT r) {
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_SOLID);
    PageSetObjectAttribute(h, 11, P(&r));
    return h;
  }
  PAGEHANDLE Line(LONG x0, LONG y0, LONG x1, LONG y1) {
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_LINE);
    LONG a[2] = {x0, y0}, b[2] = {x1, y1};
    PageSetObjectAttribute(h, 1547, P(a));
    PageSetObjectAttribute(h, 1548, P(b));
    return h;
  }
  static RECT RectOf(PAGEHANDLE h) {
    RECT r{};
    PageGetObjectAttribute(h, 11, P(&r));
    return r;
  }
  static RECT EndsOf(PAGEHANDLE h) {
    LONG a[2] = {}, b[2] = {};
    PageGetObjectAttribute(h, 1547, P(a));
    PageGetObjectAttribute(h, 1548, P(b));
    return RECT{a[0], a[1], b[0], b[1]};
  }
  static RECT Shape(PAGEHANDLE h) { return PageGetObjectKind(h) == PAGE_KIND_LINE ? EndsOf(h) : RectOf(h); }

  void Press(int x, int y, WPARAM keys = 0) { SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y)); }
  void MoveTo(int x, int y) { SendMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Release(int x, int y) { SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  void Click(int x, int y, WPARAM keys = 0) {
    Press(x, y, keys);
    Release(x, y);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    MoveTo(x1, y1);
    Release(x1, y1);
  }
  std::vector<PAGEHANDLE> Selection() {
    g_selected.clear();
    PageSetPageAttribute(page_, 279, reinterpret_cast<PAGEVALUE>(&CollectSelected));
    return g_selected;
  }
  // The selection the page's own message makes at the point where the
  // window saw the last click (what a recorded click plays back).
  std::vector<PAGEHANDLE> SelectedAtTheLastClick() {
    POINT at{};
    SendMessageA(window_, PM_GETCURSORPOINT, 0, P(&at));
    PageSetPageAttribute(page_, 407, 0);
    const LONG point[4] = {at.x, at.y, at.x, at.y};
    const LRESULT n = SendMessageA(window_, PM_SELECTAT, 0, P(point));
    std::vector<PAGEHANDLE> selected = Selection();
    EXPECT_EQ(n, static_cast<LRESULT>(selected.size()));
    return selected;
  }

  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0;
  size_t before_ = 0;
};

// The window as it paints itself, kept as a PNG in the tests' folder.
class WindowPicture {
 public:
  WindowPicture(HWND window, const char* name) {
    const char* dir = std::getenv("VENNORA_TEST_TMP");
    const std::string png = std::string(dir ? dir : "/tmp") + "/" + name;
    if (platform::CaptureWindowPng(window, png)) s_ = cairo_image_surface_create_from_png(png.c_str());
  }
  ~WindowPicture() {
    if (s_) cairo_surface_destroy(s_);
  }
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;
  bool ok() const { return s_ && cairo_surface_status(s_) == CAIRO_STATUS_SUCCESS; }
  // The pixel as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    cairo_surface_flush(s_);
    const unsigned char* row = cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_);
    return *reinterpret_cast<const uint32_t*>(row + 4 * x) & 0xFFFFFF;
  }

 private:
  cairo_surface_t* s_ = nullptr;
};

// The selection colour the handles are filled with, as 0xRRGGBB.
uint32_t Highlight() {
  const DWORD c = GetSysColor(COLOR_HIGHLIGHT);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The body moves the object; a corner handle moves two sides, an edge
// handle one, a line's end handle that end; a text's handle moves it (its
// size is its font's). Each applied drag is one drag the target hears of.
TEST_F(PageDragTest, DragsMoveAndResize) {
  struct Case {
    const char* what;
    int kind;
    RECT shape;          // a box or text's rectangle, a line's ends
    int cx, cy;          // a click that selects it
    int x0, y0, x1, y1;  // the drag, window pixels
    RECT expected;
  } cases[] = {
      {"box body", PAGE_KIND_SOLID, {-1000, 1000, 0, 0}, 240, 192, 240, 192, 264, 204, {-750, 875, 250, -125}},
      {"box corner", PAGE_KIND_SOLID, {-1000, 1000, 0, 0}, 240, 192, 288, 240, 312, 264, {-1000, 1000, 250, -250}},
      {"box edge", PAGE_KIND_SOLID, {-1000, 1000, 0, 0}, 240, 192, 288, 192, 312, 180, {-1000, 1000, 250, 0}},
      {"box pulled over", PAGE_KIND_SOLID, {-1000, 1000, 0, 0}, 240, 192, 192, 144, 312, 264, {0, 0, 250, -250}},
      {"line body", PAGE_KIND_LINE, {500, 1000, 1500, 0}, 384, 192, 384, 192, 372, 216, {375, 750, 1375, -250}},
      {"line end", PAGE_KIND_LINE, {500, 1000, 1500, 0}, 384, 192, 432, 240, 456, 216, {500, 1000, 1750, 250}},
      {"text handle", PAGE_KIND_TEXT, {-2500, -500, -1500, -750}, 96, 300, 48, 288, 72, 300, {-2250, -625, -1250, -875}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PAGEHANDLE h = c.kind == PAGE_KIND_LINE ? Line(c.shape.left, c.shape.top, c.shape.right, c.shape.bottom)
                                            : PageCreateChildObject(page_, c.kind);
    if (c.kind == PAGE_KIND_TEXT) PageSetObjectAttribute(h, 1280, P("Hi"));
    if (c.kind != PAGE_KIND_LINE) PageSetObjectAttribute(h, 11, P(&c.shape));
    Click(c.cx, c.cy);
    ASSERT_EQ(Selection(), std::vector<PAGEHANDLE>{h});
    PageSetPageAttribute(page_, 304, 0);
    g_heard.clear();
    Drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(Same(Shape(h), c.expected)) << Show(Shape(h));
    using Heard = std::vector<std::pair<int, PAGEHANDLE>>;
    EXPECT_EQ(g_heard, (Heard{{PAGE_NOTIFY_DRAG_BEGIN, h}, {PAGE_NOTIFY_DRAG_END, h}}));
    EXPECT_NE(PageGetPageAttribute(page_, 304, 0), 0) << "the page counts as changed";
    EXPECT_EQ(GetCapture(), nullptr);
    PageDeleteObject(h);
  }
}

// Esc, losing the pointer and a press that hardly moves place nothing and
// tell the target nothing.
TEST_F(PageDragTest, CancelledDragsAndClicksChangeNothing) {
  RECT r{-1000, 1000, 0, 0};
  PAGEHANDLE box = Box(r);
  Click(240, 192);
  g_heard.clear();
  Press(240, 192);
  MoveTo(300, 250);
  SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Release(300, 250);
  Press(240, 192);
  MoveTo(300, 250);
  SendMessageA(window_, WM_CAPTURECHANGED, 0, 0);
  Release(300, 250);
  Press(240, 192);
  MoveTo(242, 194);
  Release(242, 194);
  EXPECT_TRUE(Same(RectOf(box), r)) << Show(RectOf(box));
  EXPECT_TRUE(g_heard.empty());
  EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{box});
}

// Shift+click adds to the selection and takes out of it; a drag moves all
// of it, and a click on one of it leaves that one alone selected.
TEST_F(PageDragTest, ShiftClickExtendsTheSelectionThatMovesTogether) {
  PAGEHANDLE a = Box(RECT{-1000, 1000, 0, 0});
  PAGEHANDLE b = Box(RECT{1000, 1000, 2000, 0});
  Click(240, 192);
  Click(432, 192, MK_SHIFT);
  EXPECT_EQ(Selection(), (std::vector<PAGEHANDLE>{a, b}));
  Drag(240, 192, 252, 168);
  EXPECT_TRUE(Same(RectOf(a), RECT{-875, 1250, 125, 250})) << Show(RectOf(a));
  EXPECT_TRUE(Same(RectOf(b), RECT{1125, 1250, 2125, 250})) << Show(RectOf(b));
  EXPECT_EQ(g_heard.size(), 2u);
  Click(444, 168);
  EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{b});
  Click(444, 168, MK_SHIFT);
  EXPECT_TRUE(Selection().empty());
}

// A drag from an empty place selects what lies wholly inside the box it
// spans (Shift adds to the selection); Esc drops the box. Nothing moves.
TEST_F(PageDragTest, ADragOverEmptyPaperSelectsWhatTheBoxHolds) {
  PAGEHANDLE a = Box(RECT{-1000, 1000, 0, 0});        // pixels 192..288 x 144..240
  PAGEHANDLE b = Box(RECT{1000, 1000, 2000, 0});      // pixels 384..480 x 144..240
  PAGEHANDLE line = Line(500, -500, 1500, -1000);     // pixels 336..432 x 288..336
  Click(240, 192);
  Drag(180, 130, 440, 350);  // a and the line; b sticks out
  EXPECT_EQ(Selection(), (std::vector<PAGEHANDLE>{a, line}));
  using Heard = std::vector<std::pair<int, PAGEHANDLE>>;
  EXPECT_EQ(g_heard, (Heard{{PAGE_NOTIFY_RECT_SELECT, 0}}));
  EXPECT_EQ(GetCapture(), nullptr);
  Press(500, 260);  // up from the bottom right: b alone
  MoveTo(450, 200);
  Release(370, 130);
  EXPECT_EQ(Selection(), (std::vector<PAGEHANDLE>{b}));
  Click(240, 192);
  Press(500, 260, MK_SHIFT);
  MoveTo(370, 130);
  Release(370, 130);
  EXPECT_EQ(Selection(), (std::vector<PAGEHANDLE>{a, b}));
  g_heard.clear();
  Press(180, 130);
  MoveTo(500, 350);
  SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
  Release(500, 350);
  EXPECT_EQ(Selection().size(), 0u) << "the press on the paper let go of the selection";
  EXPECT_TRUE(g_heard.empty());
  EXPECT_TRUE(Same(RectOf(a), RECT{-1000, 1000, 0, 0})) << Show(RectOf(a));
  EXPECT_TRUE(Same(EndsOf(line), RECT{500, -500, 1500, -1000})) << Show(EndsOf(line));
}

// The line, box and ellipse tools show a dotted outline of the shape while
// the button is held, keep the pointer meanwhile, and Esc or the pointer
// taken away draws nothing.
TEST_F(PageDragTest, DrawingToolsShowTheShapeUntilTheButtonGoesUp) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string png = std::string(dir ? dir : "/tmp") + "/drawing_outline.png";
  auto darkOnRow = [&](int y, int x0, int x1) {
    EXPECT_TRUE(platform::CaptureWindowPng(window_, png));
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    int n = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
      for (int x = x0; x <= x1; ++x) {
        uint32_t p = *reinterpret_cast<const uint32_t*>(row + 4 * x);
        n += (p & 0xFF) < 0xA0 && ((p >> 8) & 0xFF) < 0xA0 && ((p >> 16) & 0xFF) < 0xA0;
      }
    }
    cairo_surface_destroy(s);
    return n;
  };
  const size_t none = PageObjectCount();
  for (LONG tool : {2L, 3L, 4L}) {
    SCOPED_TRACE(tool);
    SendMessageA(window_, PM_SETTOOL, tool, 0);
    Press(100, 100);
    MoveTo(200, 180);
    EXPECT_EQ(GetCapture(), window_);
    if (tool == 3) { EXPECT_GT(darkOnRow(100, 100, 200), 20) << "the box's top edge"; }
    if (tool == 4) { EXPECT_GT(darkOnRow(100, 130, 170), 5) << "the ellipse's top"; }
    if (tool == 2) { EXPECT_GT(darkOnRow(140, 145, 155) + darkOnRow(141, 145, 155), 0) << "the line's middle"; }
    EXPECT_EQ(darkOnRow(130, 160, 190), 0) << "inside, off the line";
    SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(darkOnRow(100, 100, 200), 0) << "Esc takes the outline away";
    Release(200, 180);
    Press(100, 100);
    MoveTo(200, 180);
    SendMessageA(window_, WM_CAPTURECHANGED, 0, 0);
    Release(200, 180);
    EXPECT_EQ(PageObjectCount(), none) << "nothing drawn";
  }
  size_t before = PageObjectCount();
  Press(100, 100);
  MoveTo(200, 180);
  Release(200, 180);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(PageObjectCount(), before + 1) << "a drag that ends draws";
  SendMessageA(window_, PM_SETTOOL, 1, 0);
}

// A group's handles sit on its members' bounds; pulling one scales the
// members in them.
TEST_F(PageDragTest, AGroupScalesItsMembers) {
  PAGEHANDLE a = Box(RECT{-1000, 1000, 0, 0});
  PAGEHANDLE b = Box(RECT{1000, 1000, 2000, 0});
  Click(240, 192);
  Click(432, 192, MK_SHIFT);
  ASSERT_EQ(SendMessageA(window_, PM_GROUP, 0, 0), PAGE_OK);
  Click(240, 192);
  ASSERT_EQ(Selection().size(), 1u);
  Drag(480, 240, 576, 288);  // the bottom right corner, (2000, 0), by (1000, -500)
  EXPECT_TRUE(Same(RectOf(a), RECT{-1000, 1000, 333, -500})) << Show(RectOf(a));
  EXPECT_TRUE(Same(RectOf(b), RECT{1667, 1000, 3000, -500})) << Show(RectOf(b));
}

// A graph moves with the texts it holds that are placed by a rectangle.
TEST_F(PageDragTest, AGraphCarriesItsTexts) {
  PageSetPageAttribute(page_, 277, 1);
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  RECT frame{-2000, 1500, 2000, -1500};
  PageSetGraphAttribute(graph, 11, P(&frame));
  PAGEHANDLE legend = PageCreateChildObject(graph, PAGE_KIND_TEXT);
  RECT at{1000, 1000, 1500, 500};
  PageSetObjectAttribute(legend, 11, P(&at));
  Drag(150, 240, 174, 228);  // inside the frame, off any curve
  EXPECT_TRUE(Same(RectOf(graph), RECT{-1750, 1625, 2250, -1375})) << Show(RectOf(graph));
  EXPECT_TRUE(Same(RectOf(legend), RECT{1250, 1125, 1750, 625})) << Show(RectOf(legend));
  EXPECT_EQ(g_heard.size(), 2u);
}

// A text on the page takes the size its words and font give it after any
// change, from its top-left corner, so that its frame and handles follow;
// an offset moves where it is found with it.
TEST_F(PageDragTest, ATextsFrameFollowsItsSizeAfterAnyChange) {
  PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  RECT at{-1000, 500, -1000, 500};
  PageSetObjectAttribute(h, 11, P(&at));
  PageSetObjectAttribute(h, 1280, P("Calibration run"));
  const RECT plain = RectOf(h);
  EXPECT_EQ(plain.left, -1000);
  EXPECT_EQ(plain.top, 500);
  EXPECT_GT(plain.right, plain.left);
  EXPECT_LT(plain.bottom, plain.top);
  PageSetObjectAttribute(h, 1298, 1);  // bold
  const RECT bold = RectOf(h);
  EXPECT_EQ(bold.left, plain.left);
  EXPECT_GT(bold.right, plain.right) << "the bold letters are wider";
  PageSetObjectAttribute(h, 1283, PageGetObjectAttribute(h, 1283, 0) * 2);
  const RECT large = RectOf(h);
  EXPECT_GT(large.right - large.left, bold.right - bold.left);
  EXPECT_GT(large.top - large.bottom, bold.top - bold.bottom);
  // Moved by an offset, it is found where it is drawn.
  const LONG x = large.right - 20, y = large.bottom + 20;
  EXPECT_EQ(PageHitTest(page_, x, y), h);
  LONG offset[2] = {3000, -2000};
  PageSetObjectAttribute(h, 1299, P(offset));
  EXPECT_TRUE(Same(RectOf(h), large)) << Show(RectOf(h));
  EXPECT_EQ(PageHitTest(page_, x, y), 0u);
  EXPECT_EQ(PageHitTest(page_, x + 3000, y - 2000), h);
}

// A turned text is found where it is drawn, not in the unturned box below
// it, and a selection box round what it draws takes it.
TEST_F(PageDragTest, ATurnedTextIsFoundAndFramedWhereItIsDrawn) {
  for (LONG tenths : {450, 900, 3000}) {
    SCOPED_TRACE(tenths);
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_TEXT);
    RECT at{-1000, 0, -1000, 0};
    PageSetObjectAttribute(h, 11, P(&at));
    PageSetObjectAttribute(h, 1283, 278);
    PageSetObjectAttribute(h, 1280, P("Rotated label"));
    PageSetObjectAttribute(h, 1293, tenths);
    const RECT r = RectOf(h);  // unturned, its top-left corner the pivot
    const double a = tenths / 10.0 * M_PI / 180, w = r.right - r.left, ht = r.top - r.bottom;
    auto turned = [&](double u, double v) {  // along the baseline, up from the top
      return POINT{static_cast<LONG>(std::lround(r.left + u * std::cos(a) - v * std::sin(a))),
                   static_cast<LONG>(std::lround(r.top + u * std::sin(a) + v * std::cos(a)))};
    };
    const POINT middle = turned(w / 2, -ht / 2);
    EXPECT_EQ(PageHitTest(page_, middle.x, middle.y), h) << "the middle of the drawn text";
    EXPECT_EQ(PageHitTest(page_, r.right - 20, r.bottom + 20), 0u) << "the unturned box's far corner";
    constexpr LONG kMost = std::numeric_limits<LONG>::max(), kLeast = std::numeric_limits<LONG>::min();
    LONG x0 = kMost, y0 = kMost, x1 = kLeast, y1 = kLeast;
    for (POINT c : {turned(0, 0), turned(w, 0), turned(0, -ht), turned(w, -ht)})
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    auto pixel = [](LONG x, LONG y) {
      return POINT{static_cast<LONG>(std::lround((x + 3000) * 0.096)), static_cast<LONG>(std::lround((2500 - y) * 0.096))};
    };
    const POINT from = pixel(x0 - 60, y1 + 60), to = pixel(x1 + 60, y0 - 60);
    Drag(from.x, from.y, to.x, to.y);
    EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{h});
    PageDeleteObject(h);
  }
}

// The page's own area selection takes a turned or offset text by the box
// round where it is drawn, as the select tool's box does, not by its
// stored box.
TEST_F(PageDragTest, TheAreaSelectionTakesATextWhereItIsDrawn) {
  const struct {
    const char* what;
    LONG tenths;  // turned counter-clockwise about its top-left corner
    LONG dx, dy;  // offset (1299)
  } cases[] = {{"turned", 900, 0, 0}, {"offset", 0, 1500, -1200}, {"both", 900, 1500, -1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_TEXT);
    RECT at{-2000, 1000, -2000, 1000};
    PageSetObjectAttribute(h, 11, P(&at));
    PageSetObjectAttribute(h, 1280, P("A longer label"));
    if (c.tenths) PageSetObjectAttribute(h, 1293, c.tenths);
    LONG offset[2] = {c.dx, c.dy};
    if (c.dx || c.dy) PageSetObjectAttribute(h, 1299, P(offset));
    const RECT r = RectOf(h);
    const LONG w = r.right - r.left, ht = r.top - r.bottom;
    // Turned a quarter, the text rises from its corner, its top to the left.
    RECT drawn = c.tenths ? RECT{r.left, r.top + w, r.left + ht, r.top} : r;
    drawn = RECT{drawn.left + c.dx, drawn.top + c.dy, drawn.right + c.dx, drawn.bottom + c.dy};
    const LONG stored[4] = {r.left - 60, r.top + 60, r.right + 60, r.bottom - 60};
    const LONG around[4] = {drawn.left - 60, drawn.top + 60, drawn.right + 60, drawn.bottom - 60};
    EXPECT_EQ(SendMessageA(window_, PM_SELECTAT, 0, P(stored)), 0) << "round the stored box";
    EXPECT_EQ(SendMessageA(window_, PM_SELECTAT, 0, P(around)), 1) << "round the drawn text";
    EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{h});
    PageDeleteObject(h);
  }
}

// The handles: squares in the selection colour at the corners and edge
// middles, window pixels at any zoom; a line has two.
TEST_F(PageDragTest, TheSelectionShowsHandles) {
  Box(RECT{-1000, 1000, 0, 0});
  Line(500, 1000, 1500, 0);
  Click(240, 192);
  Click(384, 192, MK_SHIFT);
  ASSERT_EQ(Selection().size(), 2u);
  WindowPicture picture(window_, "drag_handles.png");
  ASSERT_TRUE(picture.ok());
  const uint32_t highlight = Highlight();
  for (auto [x, y] : {std::pair{192, 144}, {240, 144}, {288, 192}, {288, 240}, {192, 192}, {336, 144}, {432, 240}})
    EXPECT_EQ(picture.At(x, y), highlight) << x << "," << y;
  EXPECT_NE(picture.At(240, 192), highlight) << "the box's middle";
  EXPECT_NE(picture.At(384, 192), highlight) << "the line's middle";
}

// A text's handles stand a handle's size outside its frame at any zoom, so
// that none covers its letters; a press on one, off the text, takes it (and
// moves the text).
TEST_F(PageDragTest, ATextsHandlesStandOutsideItsLetters) {
  PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  RECT corner{-2500, -500, -2500, -500};
  PageSetObjectAttribute(h, 11, P(&corner));
  PageSetObjectAttribute(h, 1280, P("Hi"));
  for (int zoom : {10, 5}) {
    SCOPED_TRACE(zoom);
    SendMessageA(window_, PM_SETZOOM, static_cast<WPARAM>(zoom), 0);
    const RECT r = RectOf(h);
    const double perThousandth = 0.0096 * zoom;  // window pixels
    auto pixel = [&](LONG x, LONG y) {
      return POINT{static_cast<LONG>(std::lround((x + 3000) * perThousandth)),
                   static_cast<LONG>(std::lround((2500 - y) * perThousandth))};
    };
    const POINT a = pixel(r.left, r.top), b = pixel(r.right, r.bottom);
    Click((a.x + b.x) / 2, (a.y + b.y) / 2);
    ASSERT_EQ(Selection(), std::vector<PAGEHANDLE>{h});
    {
      WindowPicture picture(window_, "text_handles.png");
      ASSERT_TRUE(picture.ok());
      const uint32_t highlight = Highlight();
      int covered = 0;
      for (LONG x = a.x; x <= b.x; ++x)
        for (LONG y = a.y; y <= b.y; ++y) covered += picture.At(x, y) == highlight;
      EXPECT_EQ(covered, 0) << "pixels of the text under handles";
      for (POINT c : {POINT{a.x - 7, a.y - 7}, POINT{b.x + 7, a.y - 7}, POINT{b.x + 7, b.y + 7}, POINT{a.x - 7, b.y + 7}})
        EXPECT_EQ(picture.At(c.x, c.y), highlight) << c.x << "," << c.y;
    }
    Drag(b.x + 7, b.y + 7, b.x + 19, b.y + 7);
    EXPECT_EQ(RectOf(h).left, r.left + std::lround(12 / perThousandth));
  }
}

// A graph of (1,2) (3,2) (5,6) (7,6) (9,10), whose axes run 0 to 10 over
// page x -2000 to 2000 and y -1500 to 1500, with the regression word given;
// its plot. The line y = x + 0.2 runs from (0, 0.2), window pixel (96, 378),
// to where it leaves the top at (9.8, 10), pixel (472, 96); (4, 4.2) on it
// is pixel (250, 265).
// Other values (x and y alike, within 0 to 10) make another graph on the
// same axes, another graph type (277's low word) a graph of that kind.
struct RegressionGraph {
  GRIDDATA grid = GridCreateData();
  PAGEHANDLE data = 0, graph = 0, plot = 0;
  RegressionGraph(PAGEHANDLE page, LONG word, std::vector<double> x = {1, 3, 5, 7, 9},
                  std::vector<double> y = {2, 2, 6, 6, 10}, LONG graphType = 1) {
    GridWriteNumbers(grid, 0, 0, static_cast<LONG>(x.size()), x.data());
    GridWriteNumbers(grid, 1, 0, static_cast<LONG>(y.size()), y.data());
    data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 313, 0));
    PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(grid));
    PageSetPageAttribute(page, 277, (1 << 16) | graphType);
    graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
    RECT r{-2000, 1500, 2000, -1500};
    PageSetGraphAttribute(graph, 11, P(&r));
    plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
    for (auto [dimension, column] : {std::pair{1, 0}, {2, 1}}) {
      PageSetPlotAttribute(plot, 2307, dimension);
      PageSetPlotAttribute(plot, 2312, column);
      PageSetPlotAttribute(plot, 2315, 1);
    }
    PageSetPlotAttribute(plot, 1538, 0);  // symbols only
    PageSetPlotAttribute(plot, 794, word);
    for (int axis : {0, 1}) {
      const auto a = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, axis));
      double lo = 0, hi = 10;
      PageSetAxisAttribute(a, 1027, 0xF00000 | 2);
      PageSetAxisAttribute(a, 1030, P(&lo));
      PageSetAxisAttribute(a, 1031, P(&hi));
    }
  }
  ~RegressionGraph() {
    PageSetDataAttribute(data, 3584, 0);
    GridReleaseData(grid, nullptr);
  }
  RegressionGraph(const RegressionGraph&) = delete;
  RegressionGraph& operator=(const RegressionGraph&) = delete;
};

// A regression line a click selects shows handles at its ends: where it
// starts at the frame's left side and where it leaves the top.
TEST_F(PageDragTest, ASelectedRegressionLineShowsHandlesAtItsEnds) {
  RegressionGraph g(page_, 77844);
  Click(250, 265);
  ASSERT_EQ(Selection().size(), 1u);
  ASSERT_EQ(PageGetObjectKind(Selection()[0]), PAGE_KIND_FUNCTION);
  WindowPicture picture(window_, "regression_handles.png");
  ASSERT_TRUE(picture.ok());
  for (auto [px, py] : {std::pair{96, 378}, {472, 96}}) EXPECT_EQ(picture.At(px, py), Highlight()) << px << "," << py;
  EXPECT_NE(picture.At(250, 265), Highlight()) << "the line's middle";
}

// How many pixels of a picture have the selection colour.
int HighlightPixels(const WindowPicture& picture, int width, int height) {
  int n = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) n += picture.At(x, y) == Highlight();
  return n;
}
// A handle or mark fills a square of 7 by 7 pixels with that colour.
constexpr int kMarkPixels = 7 * 7;

// A click on a plot's symbols selects the plot, which shows a mark on each
// of its points (window pixels at 96 to the inch: x 96 + 38.4 v, y 384 -
// 28.8 v); a selected curve (tuple) shows the same. Once the graph is
// selected the marks are gone; a picture of the page never holds them.
TEST_F(PageDragTest, ASelectedPlotShowsMarksOnItsPoints) {
  RegressionGraph g(page_, 0);
  const std::pair<int, int> points[] = {{134, 326}, {211, 326}, {288, 211}, {365, 211}, {442, 96}};
  const auto marked = [&](const char* name) {
    WindowPicture picture(window_, name);
    EXPECT_TRUE(picture.ok());
    if (!picture.ok()) return;
    for (auto [x, y] : points) EXPECT_EQ(picture.At(x, y), Highlight()) << name << " " << x << "," << y;
    EXPECT_EQ(HighlightPixels(picture, 600, 500), 5 * kMarkPixels) << name << ": only the points are marked";
  };
  Click(288, 211);
  ASSERT_EQ(Selection(), std::vector<PAGEHANDLE>{g.plot});
  marked("plot_marks.png");

  // A picture of the page, as copies and exports draw it.
  cairo_surface_t* paper = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 576, 480);
  cairo_t* cr = cairo_create(paper);
  ASSERT_EQ(PageDrawToCairo(page_, cr, 96), PAGE_OK);
  cairo_destroy(cr);
  cairo_surface_flush(paper);
  int exported = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 576; ++x) {
      const unsigned char* row = cairo_image_surface_get_data(paper) + y * cairo_image_surface_get_stride(paper);
      exported += (*reinterpret_cast<const uint32_t*>(row + 4 * x) & 0xFFFFFF) == Highlight();
    }
  cairo_surface_destroy(paper);
  EXPECT_EQ(exported, 0) << "marks in the page's picture";

  Click(150, 150);
  ASSERT_EQ(Selection(), std::vector<PAGEHANDLE>{g.graph});
  {
    WindowPicture picture(window_, "plot_marks_gone.png");
    ASSERT_TRUE(picture.ok());
    for (auto [x, y] : points) EXPECT_NE(picture.At(x, y), Highlight()) << x << "," << y;
    EXPECT_EQ(HighlightPixels(picture, 600, 500), 8 * kMarkPixels) << "the graph's handles alone";
  }
  const auto tuple = static_cast<PAGEHANDLE>(PageGetPlotAttribute(g.plot, 843, 0));
  ASSERT_EQ(PageGetObjectKind(tuple), PAGE_KIND_TUPLE);
  ASSERT_EQ(PageSetPageAttribute(page_, 282, static_cast<PAGEVALUE>(tuple)), PAGE_OK);
  marked("tuple_marks.png");
  ASSERT_EQ(PageSetPageAttribute(page_, 407, 0), PAGE_OK);
  WindowPicture cleared(window_, "plot_marks_cleared.png");
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(HighlightPixels(cleared, 600, 500), 0);
}

// A plot of many points is marked on a few, picked by their place in the
// plot: a line of 10,001 points from (0, 0) to (10, 10) without symbols
// has its ends and five points between marked, a sixth of the rows apart.
TEST_F(PageDragTest, APlotOfManyPointsIsMarkedOnAFew) {
  std::vector<double> v(10001);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i) / 1000;
  RegressionGraph g(page_, 0, v, v);
  PageSetPlotAttribute(g.plot, 1538, 2);
  PageSetPlotAttribute(g.plot, 1794, 0);
  ASSERT_EQ(PageSetPageAttribute(page_, 282, static_cast<PAGEVALUE>(g.plot)), PAGE_OK);
  WindowPicture picture(window_, "line_marks.png");
  ASSERT_TRUE(picture.ok());
  for (int row : {0, 1667, 3333, 5000, 6667, 8333, 10000}) {
    const double at = row / 1000.0;
    const int x = static_cast<int>(std::lround(96 + 38.4 * at)), y = static_cast<int>(std::lround(384 - 28.8 * at));
    EXPECT_EQ(picture.At(x, y), Highlight()) << row;
  }
  EXPECT_EQ(HighlightPixels(picture, 600, 500), 7 * kMarkPixels);
}

// Graphs of other kinds mark a selected plot on what they draw of each of
// its five rows: a 3-D graph, a polar one and a ternary one (z the row
// numbers) on the points, a pie on the middles of its slices' rims.
TEST_F(PageDragTest, PlotsOfEveryGraphKindShowMarks) {
  for (LONG kind : {2, 3, 5, 6}) {
    SCOPED_TRACE(kind);
    RegressionGraph g(page_, 0, {1, 3, 5, 7, 9}, {9, 7, 5, 3, 1}, kind);
    ASSERT_EQ(PageGetGraphAttribute(g.graph, 513, 0), kind);
    ASSERT_EQ(PageSetPageAttribute(page_, 282, static_cast<PAGEVALUE>(g.plot)), PAGE_OK);
    const std::string name = "kind_marks_" + std::to_string(kind) + ".png";
    WindowPicture picture(window_, name.c_str());
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(HighlightPixels(picture, 600, 500), 5 * kMarkPixels);
    PageDeleteObject(g.graph);
  }
}

// The centres of the selection marks in a picture of the window (squares
// of the selection colour, 7 by 7 pixels).
std::vector<std::pair<int, int>> MarkCentres(const WindowPicture& picture, int width, int height) {
  std::vector<std::pair<int, int>> centres;
  const auto lit = [&](int x, int y) { return x >= 0 && y >= 0 && picture.At(x, y) == Highlight(); };
  for (int y = 0; y + 6 < height; ++y)
    for (int x = 0; x + 6 < width; ++x)
      if (lit(x, y) && !lit(x - 1, y) && !lit(x, y - 1) && lit(x + 6, y + 6)) centres.emplace_back(x + 3, y + 3);
  return centres;
}

// In a graph of another kind a click on what a plot draws selects the
// plot: on each point its marks stand on (a pie's slices by the middles of
// their rims), hollow symbols too; a double click there finds its tuple's
// symbols (a pie's fill), and the page's own selection at the click's
// point selects the plot too. A click on empty paper inside the frame,
// where a 2-D graph would draw the first point (1, 9), selects the graph.
TEST_F(PageDragTest, AClickOnWhatAPlotDrawsInAnyGraphKindSelectsIt) {
  const struct {
    LONG kind;
    bool hollow;
  } cases[] = {{2, false}, {2, true}, {3, false}, {5, false}, {6, false}, {6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.hollow ? " hollow" : ""));
    RegressionGraph g(page_, 0, {1, 3, 5, 7, 9}, {9, 7, 5, 3, 1}, c.kind);
    if (c.hollow) {
      PageSetPlotAttribute(g.plot, 1793, 250);
      PageSetPlotAttribute(g.plot, 1799, 0x10);
    }
    ASSERT_EQ(PageSetPageAttribute(page_, 282, static_cast<PAGEVALUE>(g.plot)), PAGE_OK);
    const std::string name = "kind_click_" + std::to_string(c.kind) + (c.hollow ? "_hollow" : "") + ".png";
    WindowPicture picture(window_, name.c_str());
    ASSERT_TRUE(picture.ok());
    const auto points = MarkCentres(picture, 600, 500);
    ASSERT_EQ(points.size(), 5u);
    const auto tuple = static_cast<PAGEHANDLE>(PageGetPlotAttribute(g.plot, 843, 0));
    for (auto [x, y] : points) {
      ASSERT_EQ(PageSetPageAttribute(page_, 407, 0), PAGE_OK);
      Click(x, y);
      EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{g.plot}) << x << "," << y;
      EXPECT_EQ(SelectedAtTheLastClick(), std::vector<PAGEHANDLE>{g.plot}) << x << "," << y;
      LONG part = 0;
      EXPECT_EQ(PageHitPart(page_, std::lround(x / 0.096) - 3000, 2500 - std::lround(y / 0.096), &part), tuple);
      EXPECT_EQ(part, c.kind == 3 ? 2310 : 2305);
    }
    EXPECT_EQ(picture.At(134, 125), 0xFFFFFFu) << "empty paper";
    Click(134, 125);
    EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{g.graph});
    PageDeleteObject(g.graph);
  }
}

// In a 2-D graph a click on what a plot draws away from its points selects
// the plot as a click on a point does, and a double click there finds the
// part of its tuple: the line midway between two points, a bar's middle,
// the area under the line, an error bar's stem, a drop line, the box of a
// box plot (its one box at x = 1), a value written above its point (the
// symbols' part). A click on white paper inside the frame still selects
// the graph, and one on a regression line drawn over the plot's line that
// line. The page's own selection at the point of each click (a recorded
// click played back) selects the same. The points lie at (1, 9), (3, 7)
// ... (9, 1) on axes of 0 to 10, the frame's corners at window pixels (96,
// 96) and (480, 384); the errors are 1.5.
TEST_F(PageDragTest, AClickOnWhatA2DPlotDrawsBetweenItsPointsSelectsIt) {
  constexpr COLORREF kInk = RGB(0, 0, 200);
  const struct {
    const char* name;
    std::vector<std::pair<LONG, LONG>> attributes;
    double x, y;  // where the click lands, in the axes' values
    LONG part;
  } cases[] = {
      {"line", {{1538, 2}, {1542, kInk}, {1537, 20}}, 2, 8, 2306},
      {"bar", {{769, 2}, {2051, kInk}}, 3, 3.5, 2310},
      {"box", {{769, 4}, {2051, kInk}}, 1, 6, 2310},
      {"area", {{824, 1}, {825, kInk}}, 2, 4, 2310},
      {"error bar", {{832, 2}, {2307, 2}, {2313, 2}, {776, 2}, {782, 130}, {810, kInk}}, 3, 7.8, 2311},
      {"drop line", {{814, 1}, {1542, kInk}}, 3, 3, 2307},
      {"value label", {{819, 1}, {1802, kInk}}, 5.1, 5.42, 2305},
  };
  const auto pixel = [](double x, double y) {
    return std::pair{static_cast<int>(std::lround(96 + 38.4 * x)), static_cast<int>(std::lround(384 - 28.8 * y))};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegressionGraph g(page_, 0, {1, 3, 5, 7, 9}, {9, 7, 5, 3, 1});
    const double errors[] = {1.5, 1.5, 1.5, 1.5, 1.5};
    GridWriteNumbers(g.grid, 2, 0, 5, errors);
    for (auto [id, value] : c.attributes) PageSetPlotAttribute(g.plot, id, value);
    const auto [x, y] = pixel(c.x, c.y);
    const auto [px, py] = pixel(8, 9);
    {
      WindowPicture picture(window_, (std::string("plane_click_") + c.name + ".png").c_str());
      ASSERT_TRUE(picture.ok());
      EXPECT_NE(picture.At(x, y), 0xFFFFFFu) << "the plot's ink";
      EXPECT_EQ(picture.At(px, py), 0xFFFFFFu) << "white paper";
    }
    Click(x, y);
    EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{g.plot});
    EXPECT_EQ(SelectedAtTheLastClick(), std::vector<PAGEHANDLE>{g.plot});
    LONG part = 0;
    EXPECT_EQ(PageHitPart(page_, std::lround(x / 0.096) - 3000, 2500 - std::lround(y / 0.096), &part),
              static_cast<PAGEHANDLE>(PageGetPlotAttribute(g.plot, 843, 0)));
    EXPECT_EQ(part, c.part);
    Click(px, py);
    EXPECT_EQ(Selection(), std::vector<PAGEHANDLE>{g.graph});
    EXPECT_EQ(SelectedAtTheLastClick(), std::vector<PAGEHANDLE>{g.graph});
    PageDeleteObject(g.graph);
  }
  RegressionGraph g(page_, 77844, {1, 3, 5, 7, 9}, {9, 7, 5, 3, 1});
  PageSetPlotAttribute(g.plot, 1538, 2);
  const auto [x, y] = pixel(2, 8);
  Click(x, y);
  const std::vector<PAGEHANDLE> clicked = Selection();
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(PageGetObjectKind(clicked[0]), PAGE_KIND_FUNCTION);
  EXPECT_EQ(SelectedAtTheLastClick(), clicked);
}

// Clear on the line that an older page draws through the plot's function
// kind (2561) takes that line away, its bands kept: the kind goes into the
// regression word, through all the points.
TEST_F(PageDragTest, ClearTakesAwayALineAnOlderPageDraws) {
  RegressionGraph g(page_, 77844);
  PageSetPlotAttribute(g.plot, 2561, 2);
  Click(250, 265);
  ASSERT_EQ(SendMessageA(window_, PM_CLEAR, 0, 0), PAGE_OK);
  EXPECT_EQ(PageGetPlotAttribute(g.plot, 2561, 0), 0);
  EXPECT_EQ(PageGetPlotAttribute(g.plot, 794, 0), (77844 & ~0x4 & ~0x10) | 0x8 | 0x20 | 0x40);
}

// Clear on a reference line takes only that line away: the mean's line of
// a residual graph (function 8, part 2568) loses its bit 0x400 of 809. The
// y values' mean is 5.2, window pixel (422, 234) at x = 8.5.
TEST_F(PageDragTest, ClearTakesAwayOneReferenceLine) {
  RegressionGraph g(page_, 0);
  PageSetPlotAttribute(g.plot, 786, 8);
  PageSetPlotAttribute(g.plot, 807, 101);
  PageSetPlotAttribute(g.plot, 786, 0);
  PageSetPlotAttribute(g.plot, 809, 0x9F44);
  Click(422, 234);
  ASSERT_EQ(Selection().size(), 1u);
  ASSERT_EQ(PageGetObjectKind(Selection()[0]), PAGE_KIND_FUNCTION);
  ASSERT_EQ(SendMessageA(window_, PM_CLEAR, 0, 0), PAGE_OK);
  EXPECT_EQ(PageGetPlotAttribute(g.plot, 809, 0), 0x9F44 & ~0x400);
}

// A band the page's own selection takes at a point of it (a recorded click
// played back) goes with Clear, wherever the pointer has gone since; the
// line and the other band stay.
TEST_F(PageDragTest, ClearTakesAwayTheBandSelectedAtAPoint) {
  RegressionGraph g(page_, 77844);
  PageSetPlotAttribute(g.plot, 2561, 2);  // the line and both bands
  // The first edge of the confidence band up the middle of the frame.
  const LONG x = 0;
  LONG y = -1500, part = 0;
  for (; y <= 1500; y += 20)
    if (PageHitPart(page_, x, y, &part) && (part == 2562 || part == 2563)) break;
  ASSERT_LE(y, 1500);
  SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  const LONG point[4] = {x, y, x, y};
  ASSERT_EQ(SendMessageA(window_, PM_SELECTAT, 0, P(point)), 1);
  ASSERT_EQ(SendMessageA(window_, PM_CLEAR, 0, 0), PAGE_OK);
  EXPECT_EQ(PageGetPlotAttribute(g.plot, 794, 0), (77844 & ~0x4 & ~0x20) | 0x8 | 0x10 | 0x40);
}

// A graph without a background colour shows what lies behind it: a press
// there finds a box's or an ellipse's outline (and a filled box anywhere),
// else the graph; a graph with a background hides them and is found. A
// press on a graph's tick labels, outside its frame, finds the graph.
TEST_F(PageDragTest, WhatShowsThroughAGraphsBareGroundIsFoundFirst) {
  PAGEHANDLE box = Box(RECT{-1500, 1000, -500, 0});
  PAGEHANDLE ellipse = Box(RECT{500, 1000, 1500, 0});
  PageSetObjectAttribute(ellipse, 3, 2);
  for (PAGEHANDLE outline : {box, ellipse}) PageSetObjectAttribute(outline, 2051, 0xFF000000);
  PAGEHANDLE filled = Box(RECT{-1500, -300, -500, -1000});
  PageSetObjectAttribute(filled, 2049, 1);
  PageSetObjectAttribute(filled, 2051, 0xC0C0C0);
  ASSERT_EQ(PageSetPageAttribute(page_, 277, (1 << 16) | 1), PAGE_OK);  // made last: in front
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  RECT frame{-2000, 1500, 2000, -1500};
  PageSetGraphAttribute(graph, 11, P(&frame));
  auto xAxis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, 0));
  POINT label{0, 0};
  for (LONG x = -1900; x <= 1900 && !label.x; x += 20) {
    LONG part = 0;
    if (PageHitPart(page_, x, -1700, &part) == xAxis && part == 1028) label = POINT{x, -1700};
  }
  ASSERT_NE(label.x, 0);
  struct Case {
    COLORREF background;
    LONG x, y;
    PAGEHANDLE found;
  };
  const Case cases[] = {
      {0xFF000000, -1500, 500, box},      // its left edge
      {0xFF000000, -1000, 500, graph},    // inside its outline
      {0xFF000000, 500, 500, ellipse},    // the left of its outline
      {0xFF000000, 1000, 500, graph},     // its middle
      {0xFF000000, -1000, -600, filled},  // inside its fill
      {0xFF000000, 0, 1200, graph},       // nothing behind
      {0xFF000000, label.x, label.y, graph},
      {0xFFFFFF, -1500, 500, graph},
      {0xFFFFFF, -1000, -600, graph},
      {0xFFFFFF, label.x, label.y, graph},
  };
  for (const Case& c : cases) {
    PageSetGraphAttribute(graph, 528, static_cast<PAGEVALUE>(c.background));
    EXPECT_EQ(PageHitTest(page_, c.x, c.y), c.found) << std::hex << c.background << std::dec << " " << c.x << ", " << c.y;
  }
}

}  // namespace
