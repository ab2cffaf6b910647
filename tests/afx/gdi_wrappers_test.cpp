// The drawing wrappers: painting a window through CPaintDC, what SelectObject
// hands back, and which wrappers own (and so delete) their handles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/afxwin.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "tests/afx/picture.h"

namespace {

using afxtest::Picture;
using afxtest::TmpFile;

// Points and sizes are compared as std::pair, which has operator== and which gtest can print on a
// failure. CPoint and CSize arguments reach these overloads through their POINT and SIZE bases.
std::pair<LONG, LONG> Pair(POINT p) { return {p.x, p.y}; }
std::pair<LONG, LONG> Pair(SIZE s) { return {s.cx, s.cy}; }

// OnPaint stores its findings in these fields and the test checks them once the capture has
// returned. A repeated paint raises the count and overwrites the flags, so the flags describe the
// latest paint.
class PaintedWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  int paints = 0;
  bool oldPenIsStock = false, oldBrushIsStock = false, restoredOwnPen = false, psMatches = false;

  void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    // The paint structure must carry the same handle as the wrapper, and looking that handle up
    // must give back this very object rather than a temporary one.
    psMatches = dc.m_ps.hdc == dc.m_hDC && CDC::FromHandle(dc.m_hDC) == &dc;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    // The pen and brush are declared after dc, so they are destroyed before it. Both must be
    // selected out again first, or they would be deleted while still in use by a live context.
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush red(RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&blue);
    CBrush* oldBrush = dc.SelectObject(&red);
    oldPenIsStock = oldPen == CPen::FromHandle(static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    oldBrushIsStock = oldBrush == CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The right and bottom edges are excluded: the shape covers x 10 to 49 and y 10 to 39. So (10,
    // 25) falls on the blue outline and (30, 25) in the red filling.
    dc.Rectangle(10, 10, 50, 40);
    restoredOwnPen = dc.SelectObject(oldPen) == &blue;
    dc.SelectObject(oldBrush);
    // The third and fourth numbers are a width and a height, so the right edge is at x = 60 + 30 -
    // 1 = 89. Only the edges are drawn, and the inside keeps the white background.
    dc.Draw3dRect(60, 10, 30, 30, RGB(0, 128, 0), RGB(0, 0, 0));
    CBrush hatch;
    hatch.CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    CRect framed(100, 10, 110, 20);
    dc.FrameRect(&framed, &hatch);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect textBox(10, 50, 110, 70);
    dc.DrawText(CString("Wrapped"), &textBox, DT_SINGLELINE | DT_LEFT | DT_TOP);
  }
};
BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(GdiWrappers, PaintThroughCPaintDC) {
  AfxWinInit();
  PaintedWnd wnd;
  // A popup without border or caption is all client area, so the coordinates used in OnPaint are
  // also those of the captured picture.
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "painted", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr,
                           nullptr));
  std::string shot = TmpFile("gdi_wrappers_paint.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(wnd.m_hWnd, shot, &error)) << error;
  // The number of paints is not fixed, so one or more is accepted.
  EXPECT_GE(wnd.paints, 1);
  EXPECT_TRUE(wnd.psMatches);
  EXPECT_TRUE(wnd.oldPenIsStock);
  EXPECT_TRUE(wnd.oldBrushIsStock);
  EXPECT_TRUE(wnd.restoredOwnPen);
  Picture pic(shot);
  ASSERT_TRUE(pic.ok());
  struct {
    int x, y;
    COLORREF color;
    const char* what;
  } cases[] = {
      {5, 5, RGB(255, 255, 255), "background"},   {30, 25, RGB(255, 0, 0), "rectangle's inside"},
      {10, 25, RGB(0, 0, 255), "rectangle's edge"}, {60, 20, RGB(0, 128, 0), "3-D rectangle's left"},
      {89, 20, RGB(0, 0, 0), "3-D rectangle's right"}, {75, 25, RGB(255, 255, 255), "3-D rectangle's inside"},
  };
  for (const auto& c : cases) EXPECT_EQ(pic.At(c.x, c.y), c.color) << c.what;
  // The text left some dark pixels in its box.
  int dark = 0;
  // The loops cover exactly the text box, and each comparison adds 0 or 1. A low threshold instead
  // of exact pixels keeps the check independent of glyph shapes and smoothing.
  for (int y = 50; y < 70; ++y)
    for (int x = 10; x < 110; ++x) dark += GetRValue(pic.At(x, y)) < 128;
  EXPECT_GT(dark, 10);
  // The paint is over: nothing is left to paint.
  RECT update;
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &update, FALSE));
  wnd.DestroyWindow();
}

TEST(GdiWrappers, TemporaryWrappersNeverDelete) {
  HPEN pen = ::CreatePen(PS_DASH, 2, RGB(1, 2, 3));
  CPen* temp = CPen::FromHandle(pen);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CPen::FromHandle(pen), temp);
  EXPECT_EQ(temp->DeleteObject(), FALSE);  // lets go only
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  EXPECT_TRUE(CGdiObject::FromHandle(pen)->IsKindOf(RUNTIME_CLASS(CPen)));
  // This discards the temporary wrappers, so temp must not be used from here on. The pen itself
  // has to survive.
  AfxDeleteTempGdiMaps();
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  {
    CPen owner;
    ASSERT_TRUE(owner.Attach(pen));
    EXPECT_FALSE(owner.Attach(pen));  // already holds one
    // Once attached, the owner is what a lookup of the handle finds, in place of a temporary
    // wrapper.
    EXPECT_EQ(CPen::FromHandle(pen), &owner);
    LOGPEN lp{};
    ASSERT_TRUE(owner.GetLogPen(&lp));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  }
  EXPECT_EQ(GetObjectType(pen), 0u);  // the owner deleted it

  // Each type of object gets its own class of temporary wrapper.
  HBRUSH brush = ::CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_TRUE(CGdiObject::FromHandle(brush)->IsKindOf(RUNTIME_CLASS(CBrush)));
  HRGN region = ::CreateRectRgn(0, 0, 5, 5);
  EXPECT_TRUE(CGdiObject::FromHandle(region)->IsKindOf(RUNTIME_CLASS(CRgn)));
  EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);

  // A detached handle outlives its wrapper.
  HBRUSH kept;
  {
    CBrush b(RGB(4, 5, 6));
    // Detach leaves b with no handle, so its destructor has nothing to delete.
    kept = static_cast<HBRUSH>(b.Detach());
  }
  EXPECT_EQ(GetObjectType(kept), OBJ_BRUSH);
  // A handle handed from a temporary to an owner and back, or let go by its
  // temporary, still gets a wrapper that holds it.
  CBrush::FromHandle(kept);
  {
    CBrush owner;
    ASSERT_TRUE(owner.Attach(kept));
    owner.Detach();
  }
  EXPECT_EQ(CBrush::FromHandle(kept)->m_hObject, kept);
  CBrush::FromHandle(kept)->Detach();
  EXPECT_EQ(CBrush::FromHandle(kept)->m_hObject, kept);

  // Device contexts: a temporary wrapper neither deletes nor releases.
  HDC mem = ::CreateCompatibleDC(nullptr);
  CDC* tempDc = CDC::FromHandle(mem);
  ASSERT_NE(tempDc, nullptr);
  EXPECT_EQ(tempDc->DeleteDC(), FALSE);
  AfxDeleteTempGdiMaps();
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  // The wrapper refused to delete the context, so the test does it through the raw handle.
  EXPECT_TRUE(::DeleteDC(mem));

  // The temporary wrappers go before the handles they refer to, so none is left holding a deleted
  // handle.
  AfxDeleteTempGdiMaps();
  ::DeleteObject(brush);
  ::DeleteObject(region);
  ::DeleteObject(kept);
}

TEST(GdiWrappers, MemoryContextBitmapAndFonts) {
  // The count is compared with this starting value, since other fonts may already be alive.
  int fontsBefore = platform::LiveFontCount();
  {
    CClientDC screen(nullptr);
    ASSERT_NE(screen.m_hDC, nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 20, 10));
    BITMAP info{};
    ASSERT_TRUE(bmp.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    CBitmap* old = mem.SelectObject(&bmp);
    ASSERT_NE(old, nullptr);
    mem.FillSolidRect(0, 0, 20, 10, RGB(10, 20, 30));
    EXPECT_EQ(mem.GetBkColor(), RGB(255, 255, 255));  // left as it was
    // The arguments are x, y, width and height, so columns 5 to 9 turn black. Pixel (2, 2) keeps
    // the fill and (7, 2) does not.
    mem.PatBlt(5, 0, 5, 10, BLACKNESS);
    EXPECT_EQ(mem.GetPixel(2, 2), RGB(10, 20, 30));
    EXPECT_EQ(mem.GetPixel(7, 2), RGB(0, 0, 0));

    CFont font;
    // The size is in tenths of a point: 120 is 12 points, and 12 * 96 / 72 = 16 pixels. The
    // negative lfHeight means character height rather than cell height.
    ASSERT_TRUE(font.CreatePointFont(120, "Liberation Sans"));
    LOGFONTA lf{};
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -16);  // 12 points at 96 pixels per inch
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    EXPECT_EQ(platform::LiveFontCount(), fontsBefore + 1);
    CFont* oldFont = mem.SelectObject(&font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(mem.GetTextMetrics(&tm));
    // The cell height includes internal leading, so it may exceed the 16 pixels of the character
    // height.
    EXPECT_GE(tm.tmHeight, 16);
    EXPECT_GT(mem.GetTextExtent(CString("wide text")).cx, mem.GetTextExtent("w", 1).cx);
    // The font and bitmap are destroyed before mem, so both are selected out while their wrappers
    // still hold them.
    mem.SelectObject(oldFont);
    mem.SelectObject(old);

    CBrush sys;
    ASSERT_TRUE(sys.CreateSysColorBrush(COLOR_BTNFACE));
    LOGBRUSH lb{};
    ASSERT_TRUE(sys.GetLogBrush(&lb));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  }
  EXPECT_EQ(platform::LiveFontCount(), fontsBefore);  // the font went with its wrapper
  AfxDeleteTempGdiMaps();
}

// A 2 x 2 picture of 24 bits, stored bottom row first: red at the top left.
std::vector<BYTE> PackedDib() {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  // A positive height means that the bottom row is stored first.
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::vector<BYTE> dib(sizeof h);
  std::memcpy(dib.data(), &h, sizeof h);
  // Each pixel is stored as blue, green, red. Two pixels take 6 bytes, and rows are padded to a
  // multiple of 4, hence 8.
  const BYTE rows[] = {0, 255, 0, 255, 0, 0, 0, 0,      // bottom: green, blue, padding
                       0, 0, 255, 255, 255, 255, 0, 0};  // top: red, white, padding
  dib.insert(dib.end(), std::begin(rows), std::end(rows));
  return dib;
}

TEST(GdiWrappers, BitmapsFromResources) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  platform::AddBitmap(module, MAKEINTRESOURCEA(3001), PackedDib());
  std::vector<BYTE> full = PackedDib();
  // Dropping 3 bytes removes the top row's two padding bytes and the last byte of its white pixel,
  // so the data is too short for its header.
  platform::AddBitmap(module, "SHORT", std::vector<BYTE>(full.begin(), full.end() - 3));

  CBitmap bmp;
  ASSERT_TRUE(bmp.LoadBitmap(3001));
  EXPECT_FALSE(bmp.LoadBitmap(3001));  // already holds one
  BITMAP info{};
  ASSERT_TRUE(bmp.GetBitmap(&info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  CBitmap* old = mem.SelectObject(&bmp);
  // Red comes from the second stored row and blue at (1, 1) from the first, which shows that the
  // rows were flipped and the colour bytes read in the right order.
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(mem.GetPixel(1, 1), RGB(0, 0, 255));
  mem.SelectObject(old);

  // One name has truncated data and the other was never added. Either way the wrapper must stay
  // empty.
  for (const char* name : {"SHORT", "MISSING"}) {
    CBitmap bad;
    EXPECT_FALSE(bad.LoadBitmap(name)) << name;
    EXPECT_EQ(bad.m_hObject, nullptr) << name;
  }
  AfxDeleteTempGdiMaps();
}

TEST(GdiWrappers, RegionsAndMapping) {
  CRgn a, b, both;
  ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
  ASSERT_TRUE(b.CreateRectRgn(5, 5, 20, 20));
  // CombineRgn writes into an existing region, so the destination is first created empty.
  ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(15, 15));
  // (15, 2) is inside the bounding box but in neither square, so the union is not treated as its
  // box.
  EXPECT_FALSE(both.PtInRegion(15, 2));
  CRect box;
  EXPECT_EQ(both.GetRgnBox(&box), COMPLEXREGION);
  EXPECT_TRUE(EqualRect(&box, CRect(0, 0, 20, 20)));
  // The overlap is the single rectangle from (5, 5) to (10, 10), and it replaces the earlier
  // union.
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
  CRgn small;
  ASSERT_TRUE(small.CreateRectRgnIndirect(CRect(5, 5, 10, 10)));
  EXPECT_TRUE(both.EqualRgn(&small));
  small.OffsetRgn(1, 0);
  EXPECT_FALSE(both.EqualRgn(&small));
  CRgn round;
  ASSERT_TRUE(round.CreateEllipticRgn(0, 0, 20, 20));
  EXPECT_TRUE(round.PtInRegion(10, 10));
  // The centre is (10, 10) and the radius about 10, while (1, 1) is nearly 13 away.
  EXPECT_FALSE(round.PtInRegion(1, 1));

  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  EXPECT_FALSE(mem.IsPrinting());
  int saved = mem.SaveDC();
  // The mode is changed first because extents set in MM_TEXT are ignored. Each setter returns the
  // previous value, here the defaults.
  EXPECT_EQ(mem.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
  mem.SetWindowExt(100, 100);
  EXPECT_EQ(Pair(mem.SetViewportExt(50, 50)), Pair(CSize(1, 1)));
  EXPECT_EQ(Pair(mem.SetWindowOrg(10, 20)), Pair(CPoint(0, 0)));
  // Subtract the window origin, then scale by 50 / 100: (110 - 10) / 2 = 50 and (120 - 20) / 2 =
  // 50.
  CPoint pt(110, 120);
  mem.LPtoDP(&pt);
  EXPECT_EQ(Pair(pt), Pair(CPoint(50, 50)));
  CSize size(40, 60);
  mem.LPtoDP(&size);  // origins do not move a size
  EXPECT_EQ(Pair(size), Pair(CSize(20, 30)));
  mem.DPtoLP(&pt);
  EXPECT_EQ(Pair(pt), Pair(CPoint(110, 120)));
  // Restoring the saved state undoes the mapping mode and the window origin together.
  ASSERT_TRUE(mem.RestoreDC(saved));
  EXPECT_EQ(mem.GetMapMode(), MM_TEXT);
  EXPECT_EQ(Pair(mem.GetWindowOrg()), Pair(CPoint(0, 0)));
}

}  // namespace
