// Toolbar pictures on a display of scale 2: a strip loaded from resources
// with a rendition twice as large shows that rendition pixel for pixel
// (enabled, and embossed when disabled; in a toolbar or through an image
// list); a strip without one, or whose pixels were changed since it was
// loaded, is enlarged.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/toolbarctl.h"
#include "platform/core/resources.h"
#include "platform/gdi/gdi.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Host;

constexpr COLORREF kKey = RGB(192, 192, 192);  // shows as the button face
constexpr COLORREF kDark = RGB(64, 64, 64);

// A packed 24-bit DIB (a .bmp file without its file header), bottom row first.
std::vector<BYTE> PackedDib(int w, int h, const std::function<COLORREF(int, int)>& at) {
  BITMAPINFOHEADER hd{};
  hd.biSize = sizeof hd;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = 24;
  hd.biCompression = BI_RGB;
  const int row = (w * 3 + 3) & ~3;
  hd.biSizeImage = static_cast<DWORD>(row * h);
  std::vector<BYTE> out(sizeof hd + hd.biSizeImage, 0);
  std::memcpy(out.data(), &hd, sizeof hd);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = at(x, y);
      BYTE* p = out.data() + sizeof hd + static_cast<size_t>(h - 1 - y) * row + x * 3;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return out;
}

// Two 16 x 15 pictures: dark squares on the face; drawn twice as large, a
// checkerboard of single black and white pixels no enlargement could give.
COLORREF Small(int x, int y) { return (x % 16 >= 4 && x % 16 < 12 && y >= 4 && y < 11) ? kDark : kKey; }
COLORREF Large(int x, int y) {
  if (!(x % 32 >= 8 && x % 32 < 24 && y >= 8 && y < 22)) return kKey;
  return (x + y) % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

struct Capture {
  cairo_surface_t* s = nullptr;
  explicit Capture(HWND hwnd) {
    std::string path = controls_test::TempPath("toolbar_scale.png"), error;
    EXPECT_TRUE(platform::CaptureWindowPng(hwnd, path, &error)) << error;
    s = cairo_image_surface_create_from_png(path.c_str());
  }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  ~Capture() { cairo_surface_destroy(s); }
  COLORREF At(int x, int y) const {
    uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                   static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

class ToolbarScale : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterBarControlClasses();
    module_ = platform::CreateResourceModule("toolbar_scale_test");
    platform::AddBitmap(module_, MAKEINTRESOURCEA(1), PackedDib(32, 15, Small));
    platform::AddBitmap(module_, MAKEINTRESOURCEA(1), PackedDib(64, 30, Large), 2);
    platform::AddBitmap(module_, MAKEINTRESOURCEA(2), PackedDib(32, 15, Small));  // no rendition
  }
  void TearDown() override {
    platform::SetDisplayScale(1);
    platform::DestroyResourceModule(module_);
  }

  // A bar of two buttons showing the strip; the second disabled.
  HWND Bar(Host& host, HBITMAP strip) {
    HWND bar = host.Make(TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0, 100, 30, 7);
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(strip)};
    SendMessageA(bar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&add));
    TBBUTTON buttons[2] = {{0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1},
                           {1, 102, 0, TBSTYLE_BUTTON, {}, 0, -1}};
    SendMessageA(bar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
    return bar;
  }

  // The picture's top-left corner in the capture, at the scale given.
  static POINT ImageAt(HWND bar, int button, int scale) {
    RECT r{};
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + (r.right - r.left - 16) / 2) * scale, (r.top + (r.bottom - r.top - 15) / 2) * scale};
  }

  HINSTANCE module_ = nullptr;
};

TEST_F(ToolbarScale, ARenditionTwiceAsLargeShowsPixelForPixel) {
  platform::SetDisplayScale(2);  // before the windows are made
  Host host(200, 60);
  HBITMAP strip = LoadBitmapA(module_, MAKEINTRESOURCEA(1));
  ASSERT_TRUE(platform::HasRendition(strip, 2));
  HWND bar = Bar(host, strip);
  {
    Capture shot(bar);
    ASSERT_TRUE(shot.ok());
    POINT p = ImageAt(bar, 0, 2);
    for (int y = 8; y < 22; ++y)
      for (int x = 8; x < 24; ++x) ASSERT_EQ(shot.At(p.x + x, p.y + y), Large(x, y)) << x << "," << y;
    EXPECT_EQ(shot.At(p.x + 2, p.y + 2), GetSysColor(COLOR_BTNFACE));  // the key shows the face
    // Disabled: the black pixels in the shadow colour, the white ones left out.
    POINT q = ImageAt(bar, 1, 2);
    int shadow = 0;
    for (int y = 8; y < 22; ++y)
      for (int x = 32 + 8; x < 32 + 24; ++x) {
        COLORREF c = shot.At(q.x + x - 32, q.y + y);
        EXPECT_NE(c, RGB(0, 0, 0));
        shadow += c == GetSysColor(COLOR_BTNSHADOW);
      }
    EXPECT_GT(shadow, 16 * 14 / 4);
  }
  // Pixels changed since loading: the rendition no longer stands for them.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, 32, 15};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_FALSE(platform::HasRendition(strip, 2));
  InvalidateRect(bar, nullptr, TRUE);
  {
    Capture shot(bar);
    ASSERT_TRUE(shot.ok());
    POINT p = ImageAt(bar, 0, 2);
    EXPECT_EQ(shot.At(p.x + 9, p.y + 9), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(p.x + 10, p.y + 10), RGB(255, 0, 0));
  }
  DestroyWindow(bar);
  DeleteObject(strip);
}

// An image list made from the strip keeps its rendition: a window of scale 2
// shows that pixel for pixel, the key colour left out; one of scale 1 the
// strip's own pixels.
TEST_F(ToolbarScale, AnImageListShowsTheRenditionOfItsBitmap) {
  for (int scale : {2, 1}) {
    SCOPED_TRACE(scale);
    platform::SetDisplayScale(scale);
    Host host(60, 40);
    HBITMAP strip = LoadBitmapA(module_, MAKEINTRESOURCEA(1));
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 2, 0);
    ASSERT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
    DeleteObject(strip);  // the list keeps what it needs
    UpdateWindow(host.hwnd());
    HDC dc = GetDC(host.hwnd());
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, 1, dc, 5, 5, ILD_TRANSPARENT);
    ReleaseDC(host.hwnd(), dc);
    Capture shot(host.hwnd());
    ASSERT_TRUE(shot.ok());
    for (int y = 0; y < 15 * scale; ++y)
      for (int x = 0; x < 16 * scale; ++x) {
        COLORREF want = scale == 2 ? Large(32 + x, y) : Small(16 + x, y);
        ASSERT_EQ(shot.At(5 * scale + x, 5 * scale + y), want == kKey ? RGB(255, 255, 255) : want) << x << "," << y;
      }
    ImageList_Destroy(list);
  }
}

// At scale 1 the strip shows as it is, even with a rendition; at scale 2
// without one, each of its pixels is a block of four.
TEST_F(ToolbarScale, WithoutARenditionThePixelsAreEnlarged) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    platform::SetDisplayScale(scale);
    Host host(200, 60);
    HBITMAP strip = LoadBitmapA(module_, MAKEINTRESOURCEA(scale == 1 ? 1 : 2));
    HWND bar = Bar(host, strip);
    Capture shot(bar);
    ASSERT_TRUE(shot.ok());
    POINT p = ImageAt(bar, 0, scale);
    for (int y = 0; y < 15 * scale; ++y)
      for (int x = 0; x < 16 * scale; ++x) {
        COLORREF want = Small(x / scale, y / scale);
        ASSERT_EQ(shot.At(p.x + x, p.y + y), want == kKey ? GetSysColor(COLOR_BTNFACE) : want) << x << "," << y;
      }
    DestroyWindow(bar);
    DeleteObject(strip);
  }
}

}  // namespace
