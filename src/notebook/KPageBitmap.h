// The thumbnail picture an entry's summary carries, in its stored form: the
// bitmap header with its colour table, and the pixel rows.
//
// Rendering a page into the picture and turning it into a drawable bitmap
// come with the graph pages; this class keeps and stores the bytes.
#pragma once

#include <vector>

#include "platform/core/windef.h"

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

  static constexpr DWORD kInfoHeaderSize = 40;

 private:
  std::vector<BYTE> m_header;
  std::vector<BYTE> m_pixels;
};
