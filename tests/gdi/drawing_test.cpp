// Drawing through device contexts: shapes, pens, brushes, text, raster
// operations, clipping, coordinates and bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/gdi_test_util.h"
#include "tests/gdi/sample_drawing.h"

namespace {

using gdi_test::Canvas;

TEST(Drawing, SampleMatchesTheReferencePicture) {
  Canvas c(320, 240);
  gdi_test::DrawSample(c.dc);
  std::string path = gdi_test::TempPath("sample.png");
  ASSERT_TRUE(platform::WriteDcPng(c.dc, path));
  // Antialiased edges and font versions may move a few pixels.
  long differ = gdi_test::DifferentPixels(path, gdi_test::SourcePath("tests/gdi/data/sample.png"), 10);
  // A negative count means the comparison did not run. It is checked first, since it would pass
  // the upper limit below.
  ASSERT_GE(differ, 0) << "ImageMagick compare failed";
  // The canvas has 320 * 240 = 76,800 pixels, so the limit is about 0.2 percent of the picture.
  EXPECT_LE(differ, 150);
}

TEST(Drawing, MappingModesConvertBothWays) {
  // One inch is 96 pixels here. It is 254 tenths of a millimetre, 100 hundredths of an inch or
  // 1440 twips. Outside MM_TEXT the y axis points up, so going down is negative.
  struct Case {
    int mode;
    POINT logical;  // one inch right and down
  } cases[] = {{MM_TEXT, {96, 96}},          {MM_LOMETRIC, {254, -254}},  {MM_HIMETRIC, {2540, -2540}},
               {MM_LOENGLISH, {100, -100}},  {MM_HIENGLISH, {1000, -1000}}, {MM_TWIPS, {1440, -1440}}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    SetMapMode(dc, c.mode);
    POINT p = c.logical;
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 96) << c.mode;
    EXPECT_EQ(p.y, 96) << c.mode;
    DPtoLP(dc, &p, 1);
    EXPECT_EQ(p.x, c.logical.x) << c.mode;
    EXPECT_EQ(p.y, c.logical.y) << c.mode;
  }
  // Isotropic: the smaller scale wins on both axes.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // The scales would be 4 across and 2 down, so 2 is used for both: x is 10 + 50 * 2 = 110 and y
  // is 300 - 50 * 2 = 200. The window extent has to be set first, because this call fits the
  // viewport to it.
  SetViewportExtEx(dc, 400, -200, nullptr);
  SetViewportOrgEx(dc, 10, 300, nullptr);
  POINT p{50, 50};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 200);
  SetMapMode(dc, MM_ANISOTROPIC);
  // Isotropic mode had shrunk the viewport to equal scales, so the extent is given again. Now x
  // keeps its own scale: 10 + 50 * 4 = 210.
  SetViewportExtEx(dc, 400, -200, nullptr);
  p = POINT{50, 50};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 210);
  SaveDC(dc);
  SetWindowOrgEx(dc, 50, 50, nullptr);
  p = POINT{50, 50};
  LPtoDP(dc, &p, 1);
  // The window origin maps onto the viewport origin, so logical 50 now lands on 10.
  EXPECT_EQ(p.x, 10);
  RestoreDC(dc, -1);
  POINT org;
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
  DeleteDC(dc);
}

TEST(Drawing, WorldTransformsMoveScaleAndTurnWhatIsDrawn) {
  Canvas c(100, 100);
  // The first four numbers scale and the last two move: x becomes 2x + 10 and y becomes 2y + 5, so
  // (10, 10) goes to (30, 25).
  XFORM shift{2, 0, 0, 2, 10, 5};
  EXPECT_FALSE(SetWorldTransform(c.dc, &shift)) << "only in the advanced mode";
  ASSERT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(c.dc, &shift));
  // This one flattens y to 0, so its determinant is 0 and DPtoLP could not work backwards. After
  // the refusal the earlier transform must still be in force.
  XFORM flat{1, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(c.dc, &flat)) << "a transform that cannot be undone";
  // The square's corners land on (10, 5) and (30, 25). The first two checks lie just inside that
  // area, the other two outside it.
  RECT r{0, 0, 10, 10};
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc, 11, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 29, 24), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 31, 26), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 255, 255));
  POINT p{10, 10};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 25);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
  EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0) << "not while the world is transformed";

  // A quarter turn about (50, 50): a horizontal line comes out vertical.
  ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
  // Here x becomes 100 - y and y becomes x. The line from (20, 50) to (80, 50) therefore runs from
  // (50, 20) to (50, 80), and (30, 50), where it would lie unturned, stays white.
  XFORM turn{0, 1, -1, 0, 100, 0};
  ASSERT_TRUE(ModifyWorldTransform(c.dc, &turn, MWT_RIGHTMULTIPLY));
  PatBlt(c.dc, 0, 0, 100, 100, WHITENESS);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 20, 50, nullptr);
  LineTo(c.dc, 80, 50);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  EXPECT_EQ(GetPixel(c.dc, 50, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 50, 70), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 30, 50), RGB(255, 255, 255));
  XFORM got{};
  GetWorldTransform(c.dc, &got);
  EXPECT_FLOAT_EQ(got.eM21, -1);
  // The identity has to come first, since the mode cannot go back to compatible under another
  // transform.
  ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(Drawing, UserStylePensDrawTheirDashes) {
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
  const DWORD dashes[] = {6, 2};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 0, nullptr), nullptr) << "no lengths";
  const DWORD zeros[] = {0, 0};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 2, zeros), nullptr) << "all zero";
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 1, &lb, 0, nullptr), nullptr) << "cosmetic only";
  // Flat ends keep the dashes at 6 drawn and 2 left out; other caps would reach into the gaps.
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &lb, 2, dashes);
  ASSERT_NE(pen, nullptr);
  Canvas c(40, 10);
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 0, 5, nullptr);
  LineTo(c.dc, 40, 5);
  std::string row;
  for (int x = 0; x < 16; ++x) row += GetPixel(c.dc, x, 5) == RGB(0, 0, 0) ? '#' : '.';
  // The pattern repeats after 8 pixels: drawn at 0 to 5 and 8 to 13, empty at 6, 7, 14 and 15.
  EXPECT_EQ(row, ".#####..######..") << "the first pixel is half covered by the line's start";
  SelectObject(c.dc, old);
  DeleteObject(pen);
  pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 0, 2, nullptr);
  LineTo(c.dc, 40, 2);
  row.clear();
  // Starts at x 1 to pass over the line's first pixel. The drawn pixels then fall on even x.
  for (int x = 1; x < 7; ++x) row += GetPixel(c.dc, x, 2) == RGB(0, 0, 0) ? '#' : '.';
  EXPECT_EQ(row, ".#.#.#");
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

TEST(Drawing, XorDrawsTwiceToNothingAndClipsKeepToTheirArea) {
  Canvas c(40, 40);
  RECT all{0, 0, 40, 40};
  HBRUSH grey = CreateSolidBrush(RGB(100, 150, 200));
  FillRect(c.dc, &all, grey);
  SetROP2(c.dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 0, 20, nullptr);
  LineTo(c.dc, 40, 20);
  // White flips each channel: 255 - 100 = 155, 255 - 150 = 105 and 255 - 200 = 55. Drawing the
  // same line again flips them back.
  EXPECT_EQ(GetPixel(c.dc, 10, 20), RGB(155, 105, 55));
  MoveToEx(c.dc, 0, 20, nullptr);
  LineTo(c.dc, 40, 20);
  EXPECT_EQ(GetPixel(c.dc, 10, 20), RGB(100, 150, 200));
  SelectObject(c.dc, old);
  DeleteObject(pen);
  SetROP2(c.dc, R2_COPYPEN);

  // The state is saved before the clip is narrowed, because the two calls below can only take area
  // away; RestoreDC brings the full area back.
  SaveDC(c.dc);
  IntersectClipRect(c.dc, 10, 10, 30, 30);
  ExcludeClipRect(c.dc, 15, 15, 20, 20);
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(100, 150, 200));
  EXPECT_EQ(GetPixel(c.dc, 12, 12), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 17, 17), RGB(100, 150, 200));
  RECT box;
  // The hole from 15 to 20 makes the region more than one rectangle, while the box still gives the
  // outer bounds.
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 30);
  RestoreDC(c.dc, -1);
  FillRect(c.dc, &all, grey);
  EXPECT_EQ(GetPixel(c.dc, 17, 17), RGB(100, 150, 200)) << "the clip went with RestoreDC";
  HRGN ellipse = CreateEllipticRgn(0, 0, 40, 40);
  SelectClipRgn(c.dc, ellipse);
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(100, 150, 200));
  // Passing null removes the clip. The context works with a copy of the region, so the test still
  // has to delete its own.
  SelectClipRgn(c.dc, nullptr);
  DeleteObject(ellipse);
  DeleteObject(grey);
}

TEST(Drawing, RegionsCombine) {
  // CombineRgn writes into a region that already exists, so out is created empty first. The
  // squares a and b overlap from 5 to 10, which is why (7, 7) is inside for RGN_AND and outside
  // for RGN_XOR.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    POINT in, outside;
  } cases[] = {{RGN_AND, {7, 7}, {2, 2}}, {RGN_OR, {12, 12}, {2, 12}}, {RGN_XOR, {2, 2}, {7, 7}},
               {RGN_DIFF, {2, 2}, {12, 12}}};
  for (const Case& c : cases) {
    EXPECT_NE(CombineRgn(out, a, b, c.mode), ERROR);
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y)) << c.mode;
  }
  POINT tri[3] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(poly, 2, 2));
  EXPECT_FALSE(PtInRegion(poly, 18, 18));
  // The width is 4,000,000,000, more than a signed 32-bit integer holds, so region arithmetic in
  // plain int would overflow here.
  HRGN huge = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_TRUE(PtInRegion(huge, 0, 0));
  for (HRGN r : {a, b, out, poly, huge}) DeleteObject(r);
}

TEST(Drawing, RasterOperations) {
  // Destination 0x0F0F0F, source 0x333333, brush 0x550055: each operation's
  // result per channel.
  struct Case {
    // For example, SRCPAINT gives 0x0F | 0x33 = 0x3F, and MERGEPAINT inverts the source first:
    // 0xCC | 0x0F = 0xCF.
    DWORD rop;
    COLORREF result;
  } cases[] = {{SRCCOPY, RGB(0x33, 0x33, 0x33)},   {SRCAND, RGB(0x03, 0x03, 0x03)},
               {SRCPAINT, RGB(0x3F, 0x3F, 0x3F)},  {SRCINVERT, RGB(0x3C, 0x3C, 0x3C)},
               {NOTSRCCOPY, RGB(0xCC, 0xCC, 0xCC)}, {DSTINVERT, RGB(0xF0, 0xF0, 0xF0)},
               {MERGEPAINT, RGB(0xCF, 0xCF, 0xCF)}, {PATCOPY, RGB(0x55, 0x00, 0x55)},
               {BLACKNESS, RGB(0, 0, 0)},          {WHITENESS, RGB(255, 255, 255)}};
  Canvas src(4, 4);
  HBRUSH s = CreateSolidBrush(RGB(0x33, 0x33, 0x33)), d = CreateSolidBrush(RGB(0x0F, 0x0F, 0x0F)),
         p = CreateSolidBrush(RGB(0x55, 0x00, 0x55));
  RECT r{0, 0, 4, 4};
  FillRect(src.dc, &r, s);
  for (const Case& c : cases) {
    // A new destination for each case, because several operations mix in what is already there.
    Canvas dest(4, 4);
    FillRect(dest.dc, &r, d);
    HGDIOBJ old = SelectObject(dest.dc, p);
    EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 4, 4, src.dc, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dest.dc, 2, 2), c.result) << std::hex << c.rop;
    SelectObject(dest.dc, old);
  }
  // Monochrome to colour: black is the text colour, white the background.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP m = CreateBitmap(2, 1, 1, 1, nullptr);
  HGDIOBJ oldMono = SelectObject(mono, m);
  SetPixel(mono, 1, 0, RGB(255, 255, 255));
  Canvas dest(2, 1);
  // The two colours are taken from the destination context, not from the monochrome source.
  SetTextColor(dest.dc, RGB(200, 0, 0));
  SetBkColor(dest.dc, RGB(0, 0, 200));
  BitBlt(dest.dc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(0, 0, 200));
  SelectObject(mono, oldMono);
  DeleteObject(m);
  DeleteDC(mono);
  for (HBRUSH b : {s, d, p}) DeleteObject(b);
}

TEST(Drawing, TextExtentsAndMetricsFollowTheFont) {
  Canvas c(10, 10);
  // A negative height sets the em size instead of the cell height, so the cell measured below is
  // taller than 20.
  HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(c.dc, f);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_NEAR(tm.tmHeight, 23, 1) << "Liberation Sans at 20 pixels to the em";
  SIZE one, two;
  GetTextExtentPoint32A(c.dc, "Width", 5, &one);
  GetTextExtentPoint32A(c.dc, "WidthWidth", 10, &two);
  EXPECT_NEAR(two.cx, 2 * one.cx, 1);
  EXPECT_EQ(one.cy, tm.tmHeight);
  // In a mapping mode, extents are logical units.
  SetMapMode(c.dc, MM_LOMETRIC);
  SIZE metric;
  GetTextExtentPoint32A(c.dc, "Width", 5, &metric);
  // The font height of 20 now means 2 millimetres, about 7.6 pixels. Glyphs shrink by the factor
  // that turns pixels back into logical units, so the two cancel out and the extent stays close to
  // the first one.
  EXPECT_NEAR(metric.cx, one.cx * 254.0 / 96 / (254.0 / 96), 2) << "the font's height is logical too";
  SelectObject(c.dc, old);
  DeleteObject(f);
  RECT r{0, 0, 100, 0};
  // DT_CALCRECT measures the wrapped text without drawing it, so the empty height of the rectangle
  // does no harm.
  EXPECT_GT(DrawTextA(c.dc, "one two three four", -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
}

}  // namespace
