#include "notebook/KPageBitmap.h"

#include <algorithm>

#include "platform/storage/afxarchive.h"

namespace {

// Reads n bytes in slices, so that a damaged size cannot make the reader
// allocate more than the stream holds.
std::vector<BYTE> ReadBlock(CArchive& ar, DWORD n) {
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
  std::vector<BYTE> header = ReadBlock(ar, headerSize);
  DWORD pixelSize = 0;
  ar >> pixelSize;
  if (pixelSize == 0) return;  // no pixels: the picture stays as it was
  std::vector<BYTE> pixels = ReadBlock(ar, pixelSize);
  m_header = std::move(header);
  m_pixels = std::move(pixels);
}
