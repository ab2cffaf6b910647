// Device-independent bitmaps and BMP files.
#include "platform/gdi/dib_format.h"

#include <algorithm>
#include <cstring>

namespace dib {
namespace {

// The top byte is widened before its shift, since a value of 0x80 or more moved up 24 places would
// not fit a signed int. Reading byte by byte also works at unaligned offsets, such as the header
// fields at 10 and 14 in a BMP file.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, uint16_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

// One colour channel inside a packed pixel: shift is the position of its lowest bit and bits its
// width. A width of 0 means the pixel format has no such channel.
struct Channel {
  int shift = 0;
  int bits = 0;
};

// Measures the lowest unbroken run of set bits in the mask, so 0x07E0 gives shift 5 and bits 6. A
// zero mask must return early because the search for the first set bit would never find one.
Channel ChannelOf(DWORD mask) {
  Channel c;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
  return c;
}

// Widens one channel of a packed pixel to 0..255. Narrow channels are scaled so that their maximum
// reaches 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131. Wider ones keep their
// top 8 bits. The test for 0 bits also prevents a division by zero in the scaling.
BYTE Expand(uint32_t v, const Channel& c) {
  if (c.bits == 0) return 0;
  v = (v >> c.shift) & ((c.bits >= 32) ? 0xFFFFFFFFu : ((1u << c.bits) - 1));
  if (c.bits >= 8) return static_cast<BYTE>(v >> (c.bits - 8));
  return static_cast<BYTE>(v * 255 / ((1u << c.bits) - 1));
}

// The reverse of Expand, returning the channel already shifted into place for the caller to OR
// together. Adding 127 rounds to the nearest step, so 131 in 5 bits gives (131 * 31 + 127) / 255 =
// 16, the value Expand started from.
uint32_t Shrink(BYTE v, const Channel& c) {
  if (c.bits == 0) return 0;
  uint32_t out = c.bits >= 8 ? static_cast<uint32_t>(v) << (c.bits - 8) : (v * ((1u << c.bits) - 1) + 127) / 255;
  return out << c.shift;
}

}  // namespace

// Rows are padded to a multiple of 4 bytes. Three pixels at 24 bits are 72 bits, which round up to
// 3 words, or 12 bytes.
size_t RowBytes(int width, int bpp) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
}

// Validates a header and derives the layout that the other functions index with. The layout is
// written only on success, and why may be null.
bool Check(const BITMAPINFOHEADER& h, Layout* layout, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (h.biSize < 40) return fail("the bitmap header is too short");
  if (h.biWidth <= 0 || h.biWidth > 65535) return fail("the bitmap width is out of range");
  // A negative height marks a top-down bitmap. The range limit also keeps the negation below from
  // overflowing.
  if (h.biHeight == 0 || h.biHeight < -65535 || h.biHeight > 65535) return fail("the bitmap height is out of range");
  if (h.biPlanes != 1) return fail("the bitmap has more than one plane");
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return fail("the bitmap's bits per pixel are not 1, 4, 8, 16, 24 or 32");
  switch (h.biCompression) {
    case BI_RGB: break;
    case BI_BITFIELDS:
      if (bpp != 16 && bpp != 32) return fail("bit-field masks need 16 or 32 bits per pixel");
      break;
    // ReadBmp changes the compression to BI_RGB before it calls here when it is going to expand
    // the runs itself.
    case BI_RLE8:
    case BI_RLE4:
      return fail("run-length compressed bitmaps are not read");
    default:
      return fail("the bitmap's compression is unknown");
  }
  Layout l;
  l.width = h.biWidth;
  l.topDown = h.biHeight < 0;
  l.height = l.topDown ? -h.biHeight : h.biHeight;
  l.bpp = bpp;
  l.compression = h.biCompression;
  l.rowBytes = RowBytes(l.width, bpp);
  l.imageSize = l.rowBytes * static_cast<size_t>(l.height);
  if (l.imageSize > (size_t{1} << 30)) return fail("the bitmap is larger than 1 GB");
  if (bpp <= 8) {
    uint32_t most = 1u << bpp;
    if (h.biClrUsed > most) return fail("the bitmap's colour table is longer than its depth allows");
    // A count of 0 stands for the full table, for instance 256 entries at 8 bits.
    l.colorCount = static_cast<int>(h.biClrUsed ? h.biClrUsed : most);
  } else {
    if (h.biClrUsed > 256) return fail("the bitmap's colour table is too long");
    l.colorCount = 0;
  }
  bool masksAfter = h.biCompression == BI_BITFIELDS && h.biSize == 40;
  // Masks add 12 bytes only after a 40-byte header, as longer headers hold them inside. Deeper
  // bitmaps may still carry a colour table, which takes up space here although colorCount is 0. An
  // 8-bit bitmap with biClrUsed 0 gives 40 + 4 * 256 = 1064.
  l.headerSize = h.biSize + (masksAfter ? 12 : 0) + 4 * static_cast<size_t>(bpp <= 8 ? l.colorCount : h.biClrUsed);
  *layout = l;
  return true;
}

// A rejected header yields a default-constructed Layout, so call Check where the failure or its
// reason matters.
Layout LayoutOf(const BITMAPINFOHEADER& header) {
  Layout l;
  Check(header, &l, nullptr);
  return l;
}

// Builds the default table for 1, 4 or 8 bits; other depths get an empty one.
std::vector<RGBQUAD> StandardColors(int bpp) {
  std::vector<RGBQUAD> c;
  auto add = [&](int r, int g, int b) {
    c.push_back(RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0});
  };
  if (bpp == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bpp == 4) {
    static const BYTE k[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                  {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                  {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                  {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (auto& e : k) add(e[0], e[1], e[2]);
  } else if (bpp == 8) {
    // The index is split into 3 bits of red, 3 of green and 2 of blue, lowest first: 77 gives red
    // 160, green 32 and blue 64. These steps never reach full white, so the last entry is set to
    // it separately.
    for (int i = 0; i < 255; ++i) add(32 * (i % 8), 32 * ((i / 8) % 8), 64 * (i / 64));
    add(255, 255, 255);
  }
  return c;
}

// The layout must come from the same header, and the memory behind info must extend over the masks
// and colorCount entries, since no length is passed to test against. With colors null, just the
// masks are filled in.
void ReadMasksAndColors(const BITMAPINFO* info, const Layout& layout, DWORD masks[3], std::vector<RGBQUAD>* colors) {
  const auto* base = reinterpret_cast<const BYTE*>(info);
  if (layout.compression == BI_BITFIELDS) {
    // Offset 40 suits both cases: it is the end of a 40-byte header and the place of the masks
    // inside a longer one.
    for (int i = 0; i < 3; ++i) masks[i] = Le32(base + 40 + 4 * i);
  } else if (layout.bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  if (!colors) return;
  colors->clear();
  if (layout.bpp > 8) return;
  size_t at = info->bmiHeader.biSize;
  colors->resize(static_cast<size_t>(layout.colorCount));
  std::memcpy(colors->data(), base + at, colors->size() * sizeof(RGBQUAD));
}

// Converts stored rows to top-down 32-bit pixels of the form 0xFFRRGGBB. outStride is in bytes,
// and the masks matter at 16 and 32 bits only.
void DecodeRows(const Layout& l, const BYTE* bits, const RGBQUAD* colors, int colorCount, const DWORD masks[3],
                BYTE* out, int outStride) {
  Channel r = ChannelOf(masks[0]), g = ChannelOf(masks[1]), b = ChannelOf(masks[2]);
  auto color = [&](uint32_t index) -> uint32_t {
    // An index beyond the table becomes opaque black instead of reading past its end.
    if (index >= static_cast<uint32_t>(colorCount)) return 0xFF000000u;
    const RGBQUAD& q = colors[index];
    return 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
  };
  for (int y = 0; y < l.height; ++y) {
    // Bottom-up bitmaps store the last picture row first, so with height 10 output row 0 comes
    // from stored row 9.
    const BYTE* row = bits + static_cast<size_t>(l.topDown ? y : l.height - 1 - y) * l.rowBytes;
    auto* o = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < l.width; ++x) {
      switch (l.bpp) {
        // The leftmost pixel is in the highest bit: x = 10 reads byte 1, shifted right by 5. At 4
        // bits the even pixel is likewise in the high half.
        case 1: o[x] = color((row[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: o[x] = color((row[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF); break;
        case 8: o[x] = color(row[x]); break;
        case 16: {
          uint32_t v = Le16(row + 2 * x);
          o[x] = 0xFF000000u | (Expand(v, r) << 16) | (Expand(v, g) << 8) | Expand(v, b);
          break;
        }
        case 24: o[x] = 0xFF000000u | (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x]; break;
        default: {
          uint32_t v = Le32(row + 4 * x);
          o[x] = 0xFF000000u | (Expand(v, r) << 16) | (Expand(v, g) << 8) | Expand(v, b);
          break;
        }
      }
    }
  }
}

// The counterpart of DecodeRows: takes top-down 32-bit pixels, ignores their alpha, and stores
// them in the layout's depth and row order.
void EncodeRows(const Layout& l, const BYTE* in, int inStride, const RGBQUAD* colors, int colorCount,
                const DWORD masks[3], BYTE* bits) {
  Channel r = ChannelOf(masks[0]), g = ChannelOf(masks[1]), b = ChannelOf(masks[2]);
  // Remembers the last lookup, so a run of one colour searches the table once. The starting value
  // has its top byte set and can't equal a colour masked to 24 bits.
  uint32_t lastColor = 0xFFFFFFFFu, lastIndex = 0;
  auto nearest = [&](uint32_t c) -> uint32_t {
    c &= 0xFFFFFF;
    if (c == lastColor) return lastIndex;
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < colorCount; ++i) {
      long dr = colors[i].rgbRed - static_cast<long>((c >> 16) & 0xFF);
      long dg = colors[i].rgbGreen - static_cast<long>((c >> 8) & 0xFF);
      long db = colors[i].rgbBlue - static_cast<long>(c & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      // A negative bestD means nothing has been compared yet. The strict comparison lets the
      // lowest index win a tie, and an empty table leaves index 0.
      if (bestD < 0 || d < bestD) bestD = d, best = i;
      if (d == 0) break;
    }
    lastColor = c;
    lastIndex = static_cast<uint32_t>(best);
    return lastIndex;
  };
  for (int y = 0; y < l.height; ++y) {
    BYTE* row = bits + static_cast<size_t>(l.topDown ? y : l.height - 1 - y) * l.rowBytes;
    const auto* i = reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(y) * inStride);
    // Pixels below 8 bits are ORed into shared bytes, so what the row held before must be cleared
    // first.
    if (l.bpp < 8) std::memset(row, 0, l.rowBytes);
    for (int x = 0; x < l.width; ++x) {
      uint32_t c = i[x];
      BYTE R = static_cast<BYTE>(c >> 16), G = static_cast<BYTE>(c >> 8), B = static_cast<BYTE>(c);
      switch (l.bpp) {
        case 1: row[x / 8] = static_cast<BYTE>(row[x / 8] | ((nearest(c) & 1) << (7 - x % 8))); break;
        case 4: row[x / 2] = static_cast<BYTE>(row[x / 2] | ((nearest(c) & 0xF) << ((x % 2) ? 0 : 4))); break;
        case 8: row[x] = static_cast<BYTE>(nearest(c)); break;
        case 16: {
          uint32_t v = Shrink(R, r) | Shrink(G, g) | Shrink(B, b);
          row[2 * x] = static_cast<BYTE>(v), row[2 * x + 1] = static_cast<BYTE>(v >> 8);
          break;
        }
        case 24: row[3 * x] = B, row[3 * x + 1] = G, row[3 * x + 2] = R; break;
        default: {
          uint32_t v = Shrink(R, r) | Shrink(G, g) | Shrink(B, b);
          for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<BYTE>(v >> (8 * k));
          break;
        }
      }
    }
  }
}

// Expands run-length compressed pixels (RLE8 or RLE4: runs, literal runs,
// end of line, end of picture, moves) into bottom-up rows. Pixels a move or
// an early end of line skips keep index 0; pixels past the width are dropped.
bool ExpandRle(const BYTE* p, size_t n, const Layout& l, std::vector<BYTE>* out, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  bool four = l.bpp == 4;
  // Starting from zero gives the skipped pixels their index 0.
  out->assign(l.imageSize, 0);
  auto put = [&](long long x, long long y, int index) {
    if (x < 0 || x >= l.width || y < 0 || y >= l.height) return;
    BYTE* row = out->data() + static_cast<size_t>(y) * l.rowBytes;
    if (!four) {
      row[x] = static_cast<BYTE>(index);
    } else {
      BYTE& b = row[x / 2];
      // Replaces one half of the byte and keeps its neighbour, because two pixels share it.
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F)) : static_cast<BYTE>((b & 0x0F) | (index << 4));
    }
  };
  long long x = 0, y = 0;
  size_t i = 0;
  // Reaching the full height ends the loop even without an end-of-picture code, while input that
  // runs out earlier is an error. x does not wrap at the width; an end-of-line code is what resets
  // it.
  while (y < l.height) {
    if (i + 2 > n) return fail("the compressed pixels pass the end of the file");
    BYTE count = p[i], value = p[i + 1];
    i += 2;
    if (count) {
      // A 4-bit run alternates the two halves of value, high half first: count 5 with 0x1A gives
      // 1, A, 1, A, 1.
      for (int k = 0; k < count; ++k, ++x) put(x, y, four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // a move
      if (i + 2 > n) return fail("the compressed pixels pass the end of the file");
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // literal pixels, padded to a 2-byte boundary
      // Five 4-bit pixels take 3 bytes, and the input then advances by 4 to stay on an even
      // boundary.
      size_t bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > n) return fail("the compressed pixels pass the end of the file");
      for (int k = 0; k < value; ++k, ++x)
        put(x, y, four ? ((k & 1) ? p[i + k / 2] & 0x0F : p[i + k / 2] >> 4) : p[i + k]);
      i += bytes + (bytes & 1);
    }
  }
  return true;
}

// Parses into a local Image and moves it to the caller's at the very end, so a failure leaves
// *image unchanged. Headers of every accepted size are reduced to the 40-byte form, with masks and
// colours kept separately.
bool ReadBmp(const BYTE* data, size_t size, Image* image, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  // The 14-byte file header plus the smallest bitmap header, 12 bytes, covers all reads made
  // before the longer header's own size test.
  if (!data || size < 14 + 12) return fail("the file is too short for a bitmap");
  if (data[0] != 'B' || data[1] != 'M') return fail("the file does not begin with \"BM\"");
  uint32_t offBits = Le32(data + 10);
  uint32_t headerSize = Le32(data + 14);
  Image img;
  BITMAPINFOHEADER& h = img.header;
  const BYTE* p = data + 14;
  size_t colorEntry = 4;
  if (headerSize == 12) {
    h.biSize = 40;
    // Sizes in the 12-byte header are unsigned 16-bit values, so such a bitmap is always
    // bottom-up.
    h.biWidth = Le16(p + 4);
    h.biHeight = Le16(p + 6);
    h.biPlanes = Le16(p + 8);
    h.biBitCount = Le16(p + 10);
    h.biCompression = BI_RGB;
    // Colour entries after this header have no fourth, reserved byte.
    colorEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    if (size < 14 + static_cast<size_t>(headerSize)) return fail("the bitmap header passes the end of the file");
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(Le32(p + 4));
    h.biHeight = static_cast<LONG>(Le32(p + 8));
    h.biPlanes = Le16(p + 12);
    h.biBitCount = Le16(p + 14);
    h.biCompression = Le32(p + 16);
    h.biSizeImage = Le32(p + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Le32(p + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Le32(p + 28));
    h.biClrUsed = Le32(p + 32);
    h.biClrImportant = Le32(p + 36);
  } else {
    return fail("the bitmap header has an unknown size");
  }
  // Run-length compressed pixels are expanded as they are read.
  DWORD stored = h.biCompression;
  // Run-length coding at any other depth keeps its compression value and is turned down by Check.
  bool rle = (stored == BI_RLE8 && h.biBitCount == 8) || (stored == BI_RLE4 && h.biBitCount == 4);
  if (rle) {
    // ExpandRle fills rows from the bottom of the picture up.
    if (h.biHeight < 0) return fail("a compressed bitmap cannot be top-down");
    h.biCompression = BI_RGB;
  }
  Layout l;
  if (!Check(h, &l, why)) return false;
  // Uses the size found in the file, as h.biSize is already 40 by now. After a 124-byte header the
  // colour table starts at 138.
  size_t at = 14 + headerSize;
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow a 40-byte header and are part of the longer ones.
    size_t m = headerSize == 40 ? at : 14 + 40;
    if (m + 12 > size) return fail("the bit-field masks pass the end of the file");
    for (int i = 0; i < 3; ++i) img.masks[i] = Le32(data + m + 4 * i);
    img.hasMasks = true;
    if (headerSize == 40) at += 12;
  }
  if (l.bpp <= 8) {
    size_t need = colorEntry * static_cast<size_t>(l.colorCount);
    if (at + need > size) return fail("the colour table is longer than the file");
    img.colors.resize(static_cast<size_t>(l.colorCount));
    for (int i = 0; i < l.colorCount; ++i) {
      const BYTE* e = data + at + colorEntry * static_cast<size_t>(i);
      // Entries are stored blue, green, red, the field order of RGBQUAD. The fourth byte is set to
      // 0 rather than read, since in a 3-byte table it would belong to the next entry.
      img.colors[static_cast<size_t>(i)] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }
  if (rle) {
    // The offset must be within the file before it is subtracted, or the unsigned result would
    // wrap around.
    if (offBits < 14 || offBits > size) return fail("the pixel rows pass the end of the file");
    size_t n = size - offBits;
    // The header's size can shorten the input but not extend it past the file; 0 means no size was
    // given.
    if (h.biSizeImage && h.biSizeImage < n) n = h.biSizeImage;
    if (!ExpandRle(data + offBits, n, l, &img.bits, why)) return false;
    // The old value was the compressed length, which does not describe the expanded rows.
    h.biSizeImage = 0;
  } else {
    if (offBits < 14 || offBits > size || size - offBits < l.imageSize)
      return fail("the pixel rows pass the end of the file");
    img.bits.assign(data + offBits, data + offBits + l.imageSize);
  }
  // A table on a deeper bitmap is not kept, so the header must not announce one.
  if (l.bpp > 8) h.biClrUsed = 0;
  *image = std::move(img);
  return true;
}

// Writes the file header, a 40-byte bitmap header, masks, colours and rows, in the order ReadBmp
// expects. A header that Check refuses gives an empty vector.
std::vector<BYTE> WriteBmp(const Image& image) {
  Layout l;
  std::string why;
  const BITMAPINFOHEADER& h = image.header;
  BITMAPINFOHEADER copy = h;
  // The file gets a 40-byte header whatever biSize the image has, so that is the size to validate.
  copy.biSize = 40;
  if (!Check(copy, &l, &why)) return {};
  size_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
  size_t table = 4 * image.colors.size();
  size_t offset = 14 + 40 + masks + table;
  size_t total = offset + l.imageSize;
  std::vector<BYTE> out;
  out.reserve(total);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(total));
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(offset));
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(h.biWidth));
  // A negative height passes through the cast bit for bit, so a top-down image stays top-down and
  // its rows need no reordering.
  Put32(out, static_cast<uint32_t>(h.biHeight));
  Put16(out, 1);
  Put16(out, h.biBitCount);
  Put32(out, h.biCompression);
  Put32(out, static_cast<uint32_t>(l.imageSize));
  Put32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
  Put32(out, l.bpp <= 8 ? static_cast<uint32_t>(image.colors.size()) : 0);
  Put32(out, 0);
  if (masks)
    for (DWORD m : image.masks) Put32(out, m);
  for (const RGBQUAD& q : image.colors) {
    out.push_back(q.rgbBlue);
    out.push_back(q.rgbGreen);
    out.push_back(q.rgbRed);
    out.push_back(0);
  }
  // Surplus pixel bytes are ignored, and missing ones are filled with zeros by the resize, so the
  // file's length matches the total in its header.
  size_t have = std::min(image.bits.size(), l.imageSize);
  out.insert(out.end(), image.bits.begin(), image.bits.begin() + static_cast<long>(have));
  out.resize(total, 0);
  return out;
}

}  // namespace dib
