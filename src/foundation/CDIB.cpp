/*
 * Reads a BMP file into two heap blocks, an info header with its colour table and the pixel rows,
 * then draws that pair or writes it back as a BMP file. Read builds both blocks in local pointers
 * and puts them into the object only after its last check, so Draw and Write see the old picture
 * or the complete new one. The failure text is one string shared by all bitmaps, which a
 * successful Read clears.
 */
#include "foundation/CDIB.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/dib_format.h"

IMPLEMENT_SERIAL(CDIB, CObject, 0)

namespace {

// Allocated once and not deleted, so the text can still be used while static objects are being
// destroyed at exit.
std::string& LastError() {
  static std::string* text = new std::string;
  return *text;
}

// The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int EntriesFor(int bpp) { return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0; }

}  // namespace

const std::string& CDIB::ReadError() { return LastError(); }

CDIB::~CDIB() {
  std::free(m_pInfo);
  std::free(m_pBits);
}

BOOL CDIB::Read(CFile* file) {
  auto fail = [](const char* why) {
    LastError() = why;
    return FALSE;
  };
  if (!file) return fail("no file");
  ULONGLONG start = file->GetPosition();
  ULONGLONG length = file->GetLength();
  BYTE fh[14];
  if (file->Read(fh, 14) != 14) return fail("the file is too short for a bitmap");
  if (fh[0] != 'B' || fh[1] != 'M') return fail("the file does not begin with \"BM\"");
  // The 40-byte header; a core header needs only its 12 bytes.
  BYTE ih[40] = {};
  UINT got = file->Read(ih, 40);
  // Four bytes are enough for the size field, which then decides how many more are required.
  if (got < 4) return fail("the bitmap header is cut short");
  uint32_t headerSize = Le32(ih);
  BITMAPINFOHEADER h{};
  bool core = headerSize == 12;
  if (core) {
    if (got < 12) return fail("the bitmap header is cut short");
    // The 40-byte read ran past the 12-byte header into the colour table, so the position goes
    // back to byte 26, where the table begins.
    file->Seek(static_cast<LONGLONG>(start + 14 + 12), CFile::begin);
    h.biSize = 40;
    h.biWidth = Le16(ih + 4);
    h.biHeight = Le16(ih + 6);
    h.biPlanes = Le16(ih + 8);
    h.biBitCount = Le16(ih + 10);
  } else if (headerSize == 40) {
    if (got < 40) return fail("the bitmap header is cut short");
    std::memcpy(&h, ih, 40);
  } else {
    return fail("the bitmap header is neither 12 nor 40 bytes");
  }
  if (h.biHeight < 0) return fail("top-down bitmaps (negative heights) are not read");
  // Run-length compressed pixels are expanded into rows as they are read.
  bool rle = (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
  // Changed in the header that is kept, so that Draw and Write later treat the expanded rows as
  // plain uncompressed ones.
  if (rle) h.biCompression = BI_RGB;
  dib::Layout layout;
  std::string why;
  if (!dib::Check(h, &layout, &why)) {
    LastError() = why;
    return FALSE;
  }
  int entries = EntriesFor(h.biBitCount);
  // The colour table: the entries the header says are used (all of them when
  // it says 0); the rest stay zero.
  int stored = entries;
  if (!core && h.biClrUsed && static_cast<int>(h.biClrUsed) < entries) stored = static_cast<int>(h.biClrUsed);
  // Core headers store three bytes per colour, without the reserved fourth byte.
  size_t entrySize = core ? 3 : 4;
  // Bit-field masks follow the header; they are kept where the colour table
  // would be, and written back with the bitmap. A file whose rows start
  // right after the header has none: its first pixels are no masks, and the
  // standard ones hold.
  const bool fields = h.biCompression == BI_BITFIELDS;
  const uint32_t total = Le32(fh + 2), offset = Le32(fh + 10);
  // There is room for the full table even when fewer entries are stored: an 8-bit bitmap gets 40 +
  // 1024 + 4 = 1068 bytes, a bit-field one 40 + 12 = 52.
  auto* info = static_cast<BITMAPINFO*>(std::calloc(1, 40 + 4 * static_cast<size_t>(entries) + (fields ? 12 : 4)));
  if (!info) return fail("no memory for the bitmap header");
  if (rle) h.biSizeImage = static_cast<DWORD>(layout.imageSize);
  std::memcpy(&info->bmiHeader, &h, 40);
  // Masks fit only when the pixels start at byte 66 or later; an offset of 54 leaves no room for
  // them.
  if (fields && offset >= 14 + 40 + 12) {
    if (file->Read(info->bmiColors, 12) != 12) {
      std::free(info);
      return fail("the bit-field masks are cut short");
    }
  } else if (fields) {
    // Five bits for each colour in 16-bit pixels, eight bits for each otherwise.
    const DWORD masks[3] = {h.biBitCount == 16 ? 0x7C00u : 0xFF0000u, h.biBitCount == 16 ? 0x03E0u : 0x00FF00u,
                            h.biBitCount == 16 ? 0x001Fu : 0x0000FFu};
    std::memcpy(info->bmiColors, masks, sizeof masks);
  }
  if (stored) {
    std::vector<BYTE> table(entrySize * static_cast<size_t>(stored));
    if (file->Read(table.data(), static_cast<UINT>(table.size())) != table.size()) {
      std::free(info);
      return fail("the colour table is longer than the file");
    }
    for (int i = 0; i < stored; ++i) {
      const BYTE* e = table.data() + entrySize * static_cast<size_t>(i);
      info->bmiColors[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }
  // The pixels: total size minus data offset, from the data offset.
  if (total < offset) {
    std::free(info);
    return fail("the file's total size is smaller than its data offset");
  }
  size_t size = total - offset;
  // The start counts too, because the bitmap may lie inside a larger file; it is 64 bits wide, so
  // the sum does not wrap.
  if (start + offset + size > length) {
    std::free(info);
    return fail("the pixel rows pass the end of the file");
  }
  // Compressed pixels are normally shorter than the picture, so their length is left for ExpandRle
  // to judge.
  if (!rle && size < layout.imageSize) {
    std::free(info);
    return fail("the pixel rows are shorter than the picture");
  }
  // A request for zero bytes may return null, which would look like a lack of memory.
  auto* bits = static_cast<BYTE*>(std::malloc(size ? size : 1));
  if (!bits) {
    std::free(info);
    return fail("no memory for the pixel rows");
  }
  file->Seek(static_cast<LONGLONG>(start + offset), CFile::begin);
  if (file->Read(bits, static_cast<UINT>(size)) != size) {
    std::free(info);
    std::free(bits);
    return fail("the pixel rows are cut short");
  }
  if (rle) {
    std::vector<BYTE> rows;
    bool ok = dib::ExpandRle(bits, size, layout, &rows, &why);
    std::free(bits);
    // Copied out of the vector into the C heap, because the destructor releases the pixels with
    // free.
    bits = ok ? static_cast<BYTE*>(std::malloc(rows.size() ? rows.size() : 1)) : nullptr;
    if (!bits) {
      std::free(info);
      LastError() = ok ? "no memory for the pixel rows" : why;
      return FALSE;
    }
    std::memcpy(bits, rows.data(), rows.size());
    size = rows.size();
  }
  std::free(m_pInfo);
  std::free(m_pBits);
  m_pInfo = info;
  m_pBits = bits;
  m_nBitsSize = size;
  m_nColorEntries = entries;
  LastError().clear();
  return TRUE;
}

void CDIB::Draw(HDC dc, int x, int y) {
  if (!m_pInfo) return;
  Draw(dc, x, y, m_pInfo->bmiHeader.biWidth, m_pInfo->bmiHeader.biHeight);
}

void CDIB::Draw(HDC dc, int x, int y, int width, int height) {
  if (!m_pInfo || !m_pBits || !m_nColorEntries) return;
  const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
  StretchDIBits(dc, x, y, width, height, 0, 0, h.biWidth, h.biHeight, m_pBits, m_pInfo, DIB_RGB_COLORS, SRCCOPY);
}

BOOL CDIB::Write(CFile* file) {
  if (!file || !m_pInfo) return FALSE;
  const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
  size_t row = dib::RowBytes(h.biWidth, h.biBitCount);
  size_t pixels = row * static_cast<size_t>(h.biHeight);
  size_t table = 4 * static_cast<size_t>(m_nColorEntries);
  if (h.biCompression == BI_BITFIELDS) table += 12;  // the masks
  // The full table is written even if the source file stored fewer colours, so 8-bit pixels start
  // at 1024 + 54 = 1078. With masks the offset is 12 + 54 = 66, the least at which Read looks for
  // them.
  uint32_t offset = static_cast<uint32_t>(table + 54);
  uint32_t total = static_cast<uint32_t>(pixels + table + 54);
  BYTE fh[14] = {'B', 'M'};
  std::memcpy(fh + 2, &total, 4);
  std::memcpy(fh + 10, &offset, 4);
  try {
    file->Write(fh, 14);
    // Header, colour table and masks lie in one block, so a single write covers them.
    file->Write(m_pInfo, static_cast<UINT>(40 + table));
    // Rows missing from what was read are written as zeros.
    size_t have = std::min(pixels, m_nBitsSize);
    if (have) file->Write(m_pBits, static_cast<UINT>(have));
    if (have < pixels) {
      std::vector<BYTE> zeros(pixels - have);
      file->Write(zeros.data(), static_cast<UINT>(zeros.size()));
    }
  } catch (const CFileException&) {
    return FALSE;
  }
  return TRUE;
}

void CDIB::Serialize(CArchive& ar) {
  // The archive buffers its data, so the file's own position must first be brought level with the
  // archive's; Read and Write then work on the file directly.
  ar.Flush();
  if (ar.IsLoading())
    Read(ar.GetFile());
  else
    Write(ar.GetFile());
}
