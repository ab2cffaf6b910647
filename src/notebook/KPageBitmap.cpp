/*
 * Holds a thumbnail as two byte blocks and moves it between three forms: archive bytes, the
 * drawing a page window supplies, and a GDI bitmap. Rendering plays the drawing on a 32-bit
 * canvas, maps each pixel to a fixed 256-colour table and stores the result through SetBits;
 * loading fills the same two blocks from an archive. Both ways set header and pixels together and
 * refuse empty pixels, so HasBitmap need only look at the header. CreateBitmap checks the header's
 * fields itself, because storing and loading check only its length.
 */
#include "notebook/KPageBitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/core/winuser.h"
#include "platform/storage/afxarchive.h"

namespace {

// Reads n bytes in slices, so that a damaged size cannot make the reader
// allocate more than the stream holds.
std::vector<BYTE> ReadBlock(CArchive& ar, DWORD n) {
  // A size of 150,000 is read as 65,536, 65,536 and 18,928 bytes. A short slice throws, so a
  // returned block has exactly n bytes.
  std::vector<BYTE> out;
  constexpr DWORD kSlice = 1 << 16;
  while (out.size() < n) {
    size_t at = out.size();
    DWORD take = std::min<DWORD>(kSlice, n - static_cast<DWORD>(at));
    out.resize(at + take);
    if (ar.Read(out.data() + at, take) != take) AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  return out;
}

}  // namespace

void KPageBitmap::Clear() {
  m_header.clear();
  m_pixels.clear();
}

bool KPageBitmap::SetBits(std::vector<BYTE> header, std::vector<BYTE> pixels) {
  // Both tests come before the moves, so a refused call leaves the stored picture as it was.
  if (header.size() < kInfoHeaderSize || pixels.empty()) return false;
  m_header = std::move(header);
  m_pixels = std::move(pixels);
  return true;
}

void KPageBitmap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (!HasBitmap()) {
      ar << static_cast<DWORD>(0);
      return;
    }
    ar << static_cast<DWORD>(m_header.size());
    ar.Write(m_header.data(), static_cast<UINT>(m_header.size()));
    ar << static_cast<DWORD>(m_pixels.size());
    ar.Write(m_pixels.data(), static_cast<UINT>(m_pixels.size()));
    return;
  }
  DWORD headerSize = 0;
  ar >> headerSize;
  if (headerSize == 0) return;
  if (headerSize < kInfoHeaderSize) AfxThrowArchiveException(CArchiveException::badIndex);
  // Both blocks are read into locals and moved in only when complete, so an exception part way
  // keeps the old picture.
  std::vector<BYTE> header = ReadBlock(ar, headerSize);
  DWORD pixelSize = 0;
  ar >> pixelSize;
  if (pixelSize == 0) return;  // no pixels: the picture stays as it was
  std::vector<BYTE> pixels = ReadBlock(ar, pixelSize);
  m_header = std::move(header);
  m_pixels = std::move(pixels);
}

namespace {

// The picture block a page window answers with.
struct PagePicture {
  // Only the metafile handle is used; the three fields before it are there to keep it at its place
  // in the block.
  LONG mm;
  LONG xExt;
  LONG yExt;
  HENHMETAFILE metafile;
};

// Bounds both a size asked for and a stored header's size, so a 32-bit canvas takes at most 4,096
// x 4,096 x 4 bytes, 64 MB.
constexpr int kMaxSide = 4096;

// The 256 colours of a thumbnail: the 6 x 6 x 6 cube, then 40 greys.
std::vector<RGBQUAD> ThumbnailColours() {
  std::vector<RGBQUAD> colours;
  // Red varies slowest, so a colour sits at 36r + 6g + b, the index NearestIndex computes. The two
  // must change together.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        colours.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
  for (int i = 0; i < 40; ++i) {
    BYTE v = static_cast<BYTE>((i * 255 + 20) / 39);
    colours.push_back(RGBQUAD{v, v, v, 0});
  }
  return colours;
}

// Compares the nearest cube colour with the nearest grey by squared distance. For 128, 128, 128
// the cube offers 153 (error 1,875) and grey 20 offers 131 (error 27), so the answer is 216 + 20 =
// 236. A tie goes to the cube: pure white is 215, not 255.
BYTE NearestIndex(BYTE r, BYTE g, BYTE b) {
  auto level = [](BYTE v) { return (v + 25) / 51; };
  int cube = level(r) * 36 + level(g) * 6 + level(b);
  int cr = level(r) * 51, cg = level(g) * 51, cb = level(b) * 51;
  int cubeError = (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb);
  int grey = ((r + g + b) / 3 * 39 + 127) / 255;
  int gv = (grey * 255 + 20) / 39;
  int greyError = (r - gv) * (r - gv) + (g - gv) * (g - gv) + (b - gv) * (b - gv);
  return static_cast<BYTE>(greyError < cubeError ? 216 + grey : cube);
}

}  // namespace

BOOL KPageBitmap::RenderFromPage(HWND pageWindow, HDC reference, int width, int height, BOOL selectionOnly) {
  if (!pageWindow || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return FALSE;
  auto block = reinterpret_cast<HGLOBAL>(SendMessageA(pageWindow, kGetPictureMessage, selectionOnly ? 1 : 0, 0));
  if (!block) return FALSE;
  auto* picture = static_cast<PagePicture*>(GlobalLock(block));
  // The handle is taken out before the block is freed. Freeing the block does not free the
  // metafile, which is deleted separately once it has been played.
  HENHMETAFILE metafile = picture ? picture->metafile : nullptr;
  if (picture) GlobalUnlock(block);
  GlobalFree(block);
  if (!metafile) return FALSE;

  // The page is drawn into a 32-bit picture on white, then reduced to the
  // thumbnail's colours.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(reference);
  HBITMAP canvas = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  BOOL drawn = FALSE;
  std::vector<BYTE> pixels;
  // Rows of an 8-bit picture are padded to four bytes: a width of 50 gives 52.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
  if (canvas && bits) {
    HGDIOBJ old = SelectObject(dc, canvas);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    RECT frame{0, 0, width, height};
    drawn = PlayEnhMetaFile(dc, metafile, &frame);
    // GDI may still hold drawing calls in its batch; they must be finished before the canvas bytes
    // are read directly.
    GdiFlush();
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    if (drawn) {
      pixels.assign(stride * static_cast<size_t>(height), 0);
      const auto* src = static_cast<const BYTE*>(bits);
      for (int y = 0; y < height; ++y) {
        BYTE* row = pixels.data() + stride * static_cast<size_t>(height - 1 - y);  // bottom-up
        for (int x = 0; x < width; ++x) {
          const BYTE* p = src + (static_cast<size_t>(y) * width + x) * 4;  // B, G, R, unused
          row[x] = NearestIndex(p[2], p[1], p[0]);
        }
      }
    }
  }
  if (canvas) DeleteObject(canvas);
  if (dc) DeleteDC(dc);
  DeleteEnhMetaFile(metafile);
  if (!drawn) return FALSE;

  std::vector<RGBQUAD> colours = ThumbnailColours();
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // A positive height declares the rows bottom-up, matching the flipped order in which they were
  // filled above.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixels.size());
  header.biClrUsed = 256;
  std::vector<BYTE> headerBytes;
  headerBytes.reserve(sizeof header + colours.size() * sizeof(RGBQUAD));
  const BYTE* headerStart = reinterpret_cast<const BYTE*>(&header);
  headerBytes.insert(headerBytes.end(), headerStart, headerStart + sizeof header);
  const BYTE* coloursStart = reinterpret_cast<const BYTE*>(colours.data());
  headerBytes.insert(headerBytes.end(), coloursStart, coloursStart + colours.size() * sizeof(RGBQUAD));
  return SetBits(std::move(headerBytes), std::move(pixels)) ? TRUE : FALSE;
}

HBITMAP KPageBitmap::CreateBitmap(HDC reference) const {
  if (!HasBitmap()) return nullptr;
  BITMAPINFOHEADER header{};
  std::memcpy(&header, m_header.data(), sizeof header);
  if (header.biWidth < 1 || header.biWidth > kMaxSide || header.biHeight == 0 || header.biHeight > kMaxSide ||
      header.biHeight < -kMaxSide || (header.biBitCount != 8 && header.biBitCount != 24 && header.biBitCount != 32) ||
      header.biCompression != BI_RGB)
    return nullptr;
  // The stored header has at least 40 bytes, so the subtraction cannot wrap. A header from
  // RenderFromPage has 40 + 1,024 bytes, which gives 256 colours; a shorter table leaves the
  // remaining entries black.
  const size_t colours = std::min<size_t>((m_header.size() - sizeof header) / sizeof(RGBQUAD), 256);
  std::vector<BYTE> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  std::memcpy(infoBytes.data(), &header, sizeof header);
  std::memcpy(infoBytes.data() + sizeof header, m_header.data() + sizeof header, colours * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(reference, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  // Bits per row rounded up to 32: 50 pixels take 52 bytes at 8 bits and 152 at 24.
  const size_t stride = ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  const size_t size = stride * static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  // All bits set is white at 24 and 32 bits; at 8 bits it is index 255, the last grey, which is
  // white in the table made here.
  std::memset(bits, 0xFF, size);
  // The stored pixel size may not match the header: only what fits is copied.
  std::memcpy(bits, m_pixels.data(), std::min(size, m_pixels.size()));
  return bitmap;
}
