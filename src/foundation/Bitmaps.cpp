/*
 * Builds and inspects device-independent bitmaps and paints with them through GDI memory contexts.
 * Recolouring and transparent drawing rest on the same trick: a colour bitmap copied into a
 * monochrome one yields a mask of the pixels equal to the source context's background colour, and
 * that mask steers the later blits. BeginOffscreenDraw leaves its bitmap and the context's former
 * object in two file-level variables, which EndOffscreenDraw needs to copy back and clean up, so
 * the two calls must come in pairs.
 */
#include "foundation/Bitmaps.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "platform/gdi/dib_format.h"

namespace {

// The offscreen drawing under way.
HBITMAP g_offscreenBitmap = nullptr;
HGDIOBJ g_offscreenOld = nullptr;

// Raster operation: the brush where the source is set, the destination
// elsewhere.
constexpr DWORD kBrushThroughMask = 0x00E20746;

SIZE BitmapPixels(HBITMAP bitmap) {
  BITMAP bm{};
  if (!GetObjectA(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

}  // namespace

HBITMAP CreateDibSection(int width, int height, int bpp, HDC dc) {
  // BITMAPINFO declares room for a single colour, so the buffer is sized by hand: the header plus
  // 256 entries, enough for an 8-bit table. The bit-field masks use the same space right after the
  // header.
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = bpp == 16 || bpp == 32 ? BI_BITFIELDS : BI_RGB;
  if (bpp == 16 || bpp == 32) {
    DWORD masks[3] = {bpp == 16 ? 0x7C00u : 0xFF0000u, bpp == 16 ? 0x03E0u : 0x00FF00u, bpp == 16 ? 0x001Fu : 0x0000FFu};
    std::memcpy(buffer.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
  } else {
    std::vector<RGBQUAD> colors = dib::StandardColors(bpp);
    if (!colors.empty()) std::memcpy(info->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    char text[64];
    wsprintfA(text, "Error %d", static_cast<int>(GetLastError()));
    MessageBoxA(nullptr, text, "Error", MB_OK);
  }
  return bitmap;
}

int GetDibColorTableSize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  int bits = h->biBitCount * h->biPlanes;
  // Without an explicit count the table is full: 4 bits give 16 entries and 64 bytes, 8 bits give
  // 256 and 1024. Above 8 bits there is none, and bit fields add three 4-byte masks.
  int entries = h->biClrUsed ? static_cast<int>(h->biClrUsed) : bits <= 8 ? 1 << bits : 0;
  return 4 * entries + (h->biCompression == BI_BITFIELDS ? 12 : 0);
}

DWORD GetDibImageSize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  if (h->biCompression == BI_RLE8 || h->biCompression == BI_RLE4) return h->biSizeImage;
  // Row bytes are not cut to 16 bits: wide bitmaps keep their true size.
  uint64_t row = ((static_cast<uint64_t>(h->biWidth) * h->biBitCount * h->biPlanes) + 31) / 32 * 4;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8, so 32
  // bytes. A negative height marks a top-down bitmap and counts by its magnitude, widened first so
  // that the lowest int can be negated.
  uint64_t size = row * static_cast<uint64_t>(h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight);
  return size > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(size);
}

BITMAPINFO* GetDibColorTable(HBITMAP bitmap) {
  DIBSECTION ds{};
  // GetObjectA fills the whole DIBSECTION only for a DIB section; for other bitmaps it returns the
  // smaller BITMAP size.
  if (GetObjectA(bitmap, sizeof ds, &ds) != sizeof ds) return nullptr;
  BITMAPINFOHEADER h = ds.dsBmih;
  bool fields = h.biCompression == BI_BITFIELDS;
  std::vector<RGBQUAD> table;
  if (h.biBitCount <= 8) {
    table.resize(static_cast<size_t>(h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    UINT n = GetDIBColorTable(dc, 0, static_cast<UINT>(table.size()), table.data());
    table.resize(n);
    SelectObject(dc, old);
    DeleteDC(dc);
  } else {
    table = dib::StandardColors(8);
    h.biClrUsed = 256;
  }
  size_t size = sizeof(BITMAPINFOHEADER) + (fields ? 12 : 0) + table.size() * sizeof(RGBQUAD);
  auto* out = static_cast<BYTE*>(std::calloc(1, size));
  if (!out) return nullptr;
  std::memcpy(out, &h, sizeof h);
  size_t at = sizeof h;
  if (fields) {
    std::memcpy(out + at, ds.dsBitfields, 12);
    at += 12;
  }
  if (!table.empty()) std::memcpy(out + at, table.data(), table.size() * sizeof(RGBQUAD));
  return reinterpret_cast<BITMAPINFO*>(out);
}

void* GetDibBits(HBITMAP bitmap) {
  DIBSECTION ds{};
  // The pointer leads into the section's own memory: it lasts as long as the bitmap and must not
  // be freed.
  if (GetObjectA(bitmap, sizeof ds, &ds) != sizeof ds) return nullptr;
  return ds.dsBm.bmBits;
}

HPALETTE Create332Palette() {
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(buffer.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = 256;
  std::vector<RGBQUAD> colors = dib::StandardColors(8);
  for (int i = 0; i < 256; ++i)
    pal->palPalEntry[i] = PALETTEENTRY{colors[static_cast<size_t>(i)].rgbRed, colors[static_cast<size_t>(i)].rgbGreen,
                                       colors[static_cast<size_t>(i)].rgbBlue, 0};
  return CreatePalette(pal);
}

BOOL RecolorBitmap(HBITMAP bitmap, const COLORREF* from, const COLORREF* to, int count) {
  SIZE s = BitmapPixels(bitmap);
  if (!s.cx || !s.cy) return TRUE;
  HDC screen = GetDC(nullptr);
  HDC src = CreateCompatibleDC(screen);
  HDC work = CreateCompatibleDC(screen);
  HDC maskDc = CreateCompatibleDC(screen);
  // Made from the screen context: a new memory context holds a monochrome bitmap, and a copy
  // compatible with it would lose the colours.
  HBITMAP copy = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HBITMAP mask = CreateBitmap(s.cx, s.cy, 1, 1, nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bitmap);
  HGDIOBJ oldWork = SelectObject(work, copy);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  BitBlt(work, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
  // The mask turns into all-zero or all-one colours when copied to colour.
  SetTextColor(work, RGB(0, 0, 0));
  SetBkColor(work, RGB(255, 255, 255));
  for (int i = 0; i < count; ++i) {
    // In a blit to monochrome, pixels equal to the source's background colour become 1 and the
    // rest 0.
    SetBkColor(src, from[i]);
    BitBlt(maskDc, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);  // set where the bitmap has the from colour
    HBRUSH brush = CreateSolidBrush(to[i]);
    HGDIOBJ oldBrush = SelectObject(work, brush);
    // Masks come from the untouched src while work gathers the results, so when from lists a
    // colour twice the later entry wins.
    BitBlt(work, 0, 0, s.cx, s.cy, maskDc, 0, 0, kBrushThroughMask);
    SelectObject(work, oldBrush);
    DeleteObject(brush);
  }
  BitBlt(src, 0, 0, s.cx, s.cy, work, 0, 0, SRCCOPY);
  SelectObject(maskDc, oldMask);
  SelectObject(work, oldWork);
  SelectObject(src, oldSrc);
  DeleteObject(mask);
  DeleteObject(copy);
  DeleteDC(maskDc);
  DeleteDC(work);
  DeleteDC(src);
  ReleaseDC(nullptr, screen);
  return TRUE;
}

BOOL RecolorToolbarBitmap(HBITMAP bitmap) {
  const COLORREF from[3] = {RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 128, 0)};
  const COLORREF to[3] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
  return RecolorBitmap(bitmap, from, to, 3);
}

void DrawTransparentBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, int xSrc, int ySrc, int width,
                               int height) {
  if (!dc || !bitmap) return;
  HDC temp = CreateCompatibleDC(dc);
  HGDIOBJ oldTemp = SelectObject(temp, bitmap);
  SetMapMode(temp, GetMapMode(dc));
  // The size in the destination's logical units.
  POINT size{width, height};
  DPtoLP(temp, &size, 1);
  POINT origin{xSrc, ySrc};
  DPtoLP(temp, &origin, 1);
  HDC back = CreateCompatibleDC(dc), object = CreateCompatibleDC(dc), mem = CreateCompatibleDC(dc),
      save = CreateCompatibleDC(dc);
  HBITMAP andBack = CreateBitmap(width, height, 1, 1, nullptr);
  HBITMAP andObject = CreateBitmap(width, height, 1, 1, nullptr);
  HBITMAP memBitmap = CreateCompatibleBitmap(dc, width, height);
  HBITMAP saveBitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ o1 = SelectObject(back, andBack), o2 = SelectObject(object, andObject), o3 = SelectObject(mem, memBitmap),
          o4 = SelectObject(save, saveBitmap);
  SetMapMode(temp, MM_TEXT);
  // Keep the bitmap as it was.
  BitBlt(save, 0, 0, width, height, temp, xSrc, ySrc, SRCCOPY);
  // The mask: set where the bitmap has the key colour; and its inverse.
  COLORREF oldBk = SetBkColor(temp, key);
  BitBlt(object, 0, 0, width, height, temp, xSrc, ySrc, SRCCOPY);
  SetBkColor(temp, oldBk);
  BitBlt(back, 0, 0, width, height, object, 0, 0, NOTSRCCOPY);
  // The destination through the mask, the bitmap through its inverse, merged.
  BitBlt(mem, 0, 0, width, height, dc, x, y, SRCCOPY);
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkColor(mem, RGB(255, 255, 255));
  // The mask expands to white at key pixels and black elsewhere, so the destination survives only
  // where the bitmap is transparent.
  BitBlt(mem, 0, 0, width, height, object, 0, 0, SRCAND);
  SetTextColor(temp, RGB(0, 0, 0));
  SetBkColor(temp, RGB(255, 255, 255));
  // Blackens the key pixels in the caller's own bitmap, which is why it was saved first and is put
  // back at the end.
  BitBlt(temp, xSrc, ySrc, width, height, back, 0, 0, SRCAND);
  // At each pixel one side is now black, so OR merges them: a key pixel gives destination | 0,
  // another gives 0 | bitmap.
  BitBlt(mem, 0, 0, width, height, temp, xSrc, ySrc, SRCPAINT);
  // The target is written only here, in one blit, so no half-made stage shows on screen.
  BitBlt(dc, x, y, size.x, size.y, mem, 0, 0, SRCCOPY);
  BitBlt(temp, xSrc, ySrc, width, height, save, 0, 0, SRCCOPY);
  (void)origin;
  // GDI does not delete a bitmap still selected in a context, so the old objects go back first.
  SelectObject(back, o1), SelectObject(object, o2), SelectObject(mem, o3), SelectObject(save, o4);
  SelectObject(temp, oldTemp);
  DeleteObject(andBack), DeleteObject(andObject), DeleteObject(memBitmap), DeleteObject(saveBitmap);
  DeleteDC(back), DeleteDC(object), DeleteDC(mem), DeleteDC(save), DeleteDC(temp);
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key) {
  SIZE s = BitmapPixels(bitmap);
  DrawTransparentBitmapPart(dc, bitmap, x, y, key, 0, 0, s.cx, s.cy);
}

void DrawTransparentBitmapCentered(HDC dc, const RECT* rect, HBITMAP bitmap, COLORREF key) {
  if (!dc || !rect || !bitmap) return;
  SIZE s = BitmapPixels(bitmap);
  POINT size[2] = {{0, 0}, {s.cx, s.cy}};
  DPtoLP(dc, size, 2);
  int w = size[1].x - size[0].x, h = size[1].y - size[0].y;
  // Where y points up the height is negative and the formula still holds: top 0, bottom -100 and h
  // -40 give -30, so the bitmap spans -30 to -70.
  DrawTransparentBitmap(dc, bitmap, (rect->left + rect->right - w) / 2, (rect->top + rect->bottom - h) / 2, key);
}

DWORD GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  SIZE s = BitmapPixels(bitmap);
  if (width) *width = s.cx;
  if (height) *height = s.cy;
  return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

HDC BeginOffscreenDraw(HDC dc, const RECT* rect) {
  if (!dc || !rect) return dc;
  HDC mem = CreateCompatibleDC(dc);
  // On failure dc itself is returned: the caller then draws directly, and EndOffscreenDraw sees
  // equal handles and does nothing.
  if (!mem) return dc;
  // The rectangle's size in device units.
  POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  LPtoDP(dc, p, 2);
  int w = std::abs(p[1].x - p[0].x), h = std::abs(p[1].y - p[0].y);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  if (!bitmap) {
    DeleteDC(mem);
    return dc;
  }
  g_offscreenBitmap = bitmap;
  g_offscreenOld = SelectObject(mem, bitmap);
  SetMapMode(mem, GetMapMode(dc));
  SIZE we, ve;
  GetWindowExtEx(dc, &we);
  GetViewportExtEx(dc, &ve);
  // The extents take effect only in the isotropic and anisotropic modes, so the mode is set first;
  // the isotropic mode also needs the window extent before the viewport extent.
  SetWindowExtEx(mem, we.cx, we.cy, nullptr);
  SetViewportExtEx(mem, ve.cx, ve.cy, nullptr);
  // The rectangle's corner lands on the bitmap's first pixel, so callers draw with the coordinates
  // they would use on dc.
  SetWindowOrgEx(mem, rect->left, rect->top, nullptr);
  BitBlt(mem, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, dc, rect->left, rect->top,
         SRCCOPY);
  return mem;
}

HDC EndOffscreenDraw(HDC target, HDC offscreen, BOOL copy) {
  if (target == offscreen) return target;
  if (copy) {
    BITMAP bm{};
    GetObjectA(g_offscreenBitmap, sizeof bm, &bm);
    POINT org;
    // The window origin is still the rectangle's top-left set at the start, so the position need
    // not be passed again.
    GetWindowOrgEx(offscreen, &org);
    POINT size[2] = {{0, 0}, {bm.bmWidth, bm.bmHeight}};
    // Subtracting two converted points cancels the origin and leaves a pure size.
    DPtoLP(offscreen, size, 2);
    BitBlt(target, org.x, org.y, size[1].x - size[0].x, size[1].y - size[0].y, offscreen, org.x, org.y, SRCCOPY);
  }
  SelectObject(offscreen, g_offscreenOld);
  DeleteObject(g_offscreenBitmap);
  g_offscreenBitmap = nullptr;
  g_offscreenOld = nullptr;
  DeleteDC(offscreen);
  return target;
}
