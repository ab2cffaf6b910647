// The foundation's bitmap functions: DIB sections with the standard colour
// tables, their headers and bits, the 3-3-2 palette, recolouring toolbar
// bitmaps to the system colours, bitmaps drawn with a transparent key colour
// and flicker-free drawing through an offscreen memory context.
#pragma once

#include "platform/core/wingdi.h"

// A DIB section of one plane, uncompressed (bit fields for 16 and 32 bits)
// with the standard colour table; on failure a message box "Error %d" and
// null.
HBITMAP CreateDibSection(int width, int height, int bitsPerPixel, HDC dc);
// The bitmap's info header (with the three masks when it uses bit fields)
// followed by its colour table; for more than 8 bits per pixel the 3-3-2
// palette as 256 entries, with the header's used-colours count 256. The
// caller frees the buffer (std::free). Null for no DIB section.
BITMAPINFO* GetDibColorTable(HBITMAP bitmap);
int GetDibColorTableSize(const BITMAPINFOHEADER* header);
DWORD GetDibImageSize(const BITMAPINFOHEADER* header);
void* GetDibBits(HBITMAP bitmap);
HPALETTE Create332Palette();

// Each pixel of a from colour becomes its to colour; the masks are all taken
// from the bitmap as it was, so mappings do not chain.
BOOL RecolorBitmap(HBITMAP bitmap, const COLORREF* from, const COLORREF* to, int count);
// Magenta to the button face, white to the button highlight, dark green to
// the button shadow.
BOOL RecolorToolbarBitmap(HBITMAP bitmap);

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key);
void DrawTransparentBitmapCentered(HDC dc, const RECT* rect, HBITMAP bitmap, COLORREF key);
void DrawTransparentBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, int xSrc, int ySrc, int width,
                               int height);
// Width in the low and height in the high 16 bits.
DWORD GetBitmapSize(HBITMAP bitmap, int* width, int* height);

// A memory context holding a copy of the rectangle, with the same mapping
// mode and the rectangle's top-left as its window origin (the given context
// when one cannot be made). One offscreen drawing at a time.
HDC BeginOffscreenDraw(HDC dc, const RECT* rect);
// With copy, what was drawn offscreen goes back to the target at the same
// place; the offscreen context and its bitmap are deleted.
HDC EndOffscreenDraw(HDC target, HDC offscreen, BOOL copy);
