// Device-independent bitmaps: checking their headers, converting their rows
// to and from 32-bit pixels, and BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wingdi.h"

namespace dib {

// What a checked header says about the pixels.
struct Layout {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  size_t rowBytes = 0;   // padded to 4 bytes
  size_t imageSize = 0;  // rowBytes x height
  int colorCount = 0;    // entries of the colour table
  size_t headerSize = 0;  // the header with its masks and colour table
};

// Checks an info header (40 bytes or one of the longer ones): sizes that
// overflow, widths or heights of 0 or more than 65,535, bit depths other than
// 1, 4, 8, 16, 24 and 32, palettes longer than the depth allows, unknown
// compressions. False with a reason.
bool Check(const BITMAPINFOHEADER& header, Layout* layout, std::string* why);
size_t RowBytes(int width, int bpp);
// The layout of a header that has been checked already.
Layout LayoutOf(const BITMAPINFOHEADER& header);

// The standard colour tables: 1 bit black and white; 4 bits the sixteen
// desktop colours; 8 bits the 3-3-2 palette (entry 255 white).
std::vector<RGBQUAD> StandardColors(int bpp);
// The three masks of a 16- or 32-bit picture (the defaults 5-5-5 and
// 8-8-8 without BI_BITFIELDS) and the colour table that follows the header
// (the standard one when the header has none).
void ReadMasksAndColors(const BITMAPINFO* info, const Layout& layout, DWORD masks[3], std::vector<RGBQUAD>* colors);

// Rows in the stored layout to top-down 32-bit pixels (0x00RRGGBB with an
// opaque alpha) and back. Colour indexes beyond the table are black.
void DecodeRows(const Layout& layout, const BYTE* bits, const RGBQUAD* colors, int colorCount, const DWORD masks[3],
                BYTE* out, int outStride);
void EncodeRows(const Layout& layout, const BYTE* in, int inStride, const RGBQUAD* colors, int colorCount,
                const DWORD masks[3], BYTE* bits);

// A BMP file's contents: a 40-byte header, the masks (BI_BITFIELDS), the
// colour table and the pixel rows.
struct Image {
  BITMAPINFOHEADER header{};
  DWORD masks[3]{};
  bool hasMasks = false;
  std::vector<RGBQUAD> colors;
  std::vector<BYTE> bits;
};

// Run-length compressed pixels (RLE8, RLE4) of a picture of layout l (its
// BI_RGB layout) expanded into its bottom-up rows; false with a reason for a
// stream that is damaged or cut short.
bool ExpandRle(const BYTE* p, size_t n, const Layout& l, std::vector<BYTE>* out, std::string* why);

// Reads a BMP file held in memory. A 12-byte core header is turned into a
// 40-byte header with 4-byte colour entries; info headers longer than 40
// bytes keep their masks. Run-length compressed pixels (RLE8, RLE4) come back
// expanded into rows, the header then saying BI_RGB. False with a reason for
// anything damaged: a wrong
// signature, sizes that overflow or pass the end of the data, palettes longer
// than the file, pixel rows shorter than the picture.
bool ReadBmp(const BYTE* data, size_t size, Image* image, std::string* why);
// The file: file header, 40-byte info header, masks, colour table, rows.
std::vector<BYTE> WriteBmp(const Image& image);

}  // namespace dib
