// The thumbnail picture an entry's summary carries, in its stored form: the
// bitmap header with its colour table, and the pixel rows.
//
// RenderFromPage draws a page window's picture into an 8-bit picture of a
// given size; CreateBitmap makes a drawable DIB section of the stored bytes.
#pragma once

#include <vector>

#include "platform/core/windef.h"
#include "platform/core/wingdi.h"

class CArchive;

class KPageBitmap {
 public:
  // Stored form: DWORD header size (0: no picture, nothing follows), the
  // header (a 40-byte BITMAPINFOHEADER and the colour table), DWORD pixel
  // size, the pixel rows.
  void Serialize(CArchive& ar);

  bool HasBitmap() const { return !m_header.empty(); }
  void Clear();
  // Takes a header (with colour table) and pixel rows; false when the header
  // is shorter than a BITMAPINFOHEADER or the pixels are empty.
  bool SetBits(std::vector<BYTE> header, std::vector<BYTE> pixels);
  const std::vector<BYTE>& Header() const { return m_header; }
  const std::vector<BYTE>& Pixels() const { return m_pixels; }

  // Renders the page window's picture (page message 0x1528; wParam 1 for
  // the selected objects only) into a new 8-bit picture of width by height
  // pixels on white, with the 216-colour cube and 40 greys as its colours.
  // FALSE, with the picture unchanged, when the window gives no picture or
  // the size is not 1 to 4,096 pixels either way.
  BOOL RenderFromPage(HWND pageWindow, HDC reference, int width, int height, BOOL selectionOnly);
  // A DIB section of the stored picture (the caller deletes it), or null.
  // Pixel bytes beyond the picture's size are left out; missing ones stay
  // white.
  HBITMAP CreateBitmap(HDC reference) const;

  static constexpr DWORD kInfoHeaderSize = 40;
  // The page message that answers a memory block with the page's picture
  // (mapping mode, extents in 0.01 mm, recorded drawing), as the clipboard's
  // metafile-picture block.
  static constexpr UINT kGetPictureMessage = 0x1528;

 private:
  std::vector<BYTE> m_header;
  std::vector<BYTE> m_pixels;
};
