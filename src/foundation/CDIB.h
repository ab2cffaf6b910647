// The serialisable device-independent bitmap: a BMP file's picture held as a
// 40-byte info header with its colour table and the pixel rows.
#pragma once

#include <string>

#include "platform/afx/afx.h"
#include "platform/core/wingdi.h"
#include "platform/storage/afxfile.h"

class CDIB : public CObject {
  DECLARE_SERIAL(CDIB)

 public:
  CDIB() = default;
  ~CDIB() override;
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  // Reads a BMP file from the file's position. A 12-byte core header becomes
  // a 40-byte header with 4-byte colour entries. Gives 1, or 0 and keeps the
  // bitmap it had (ReadError says why).
  virtual BOOL Read(CFile* file);
  // Draws with the bitmap's own size, its top-left at (x, y); a bitmap
  // without a colour table (more than 8 bits per pixel) is not drawn.
  virtual void Draw(HDC dc, int x, int y);
  // Draws into a width by height rectangle at (x, y) instead: a picture of
  // more pixels for a display of as many more.
  void Draw(HDC dc, int x, int y, int width, int height);
  // Writes the BMP file; 0 when the file fails.
  virtual BOOL Write(CFile* file);
  void Serialize(CArchive& ar) override;

  // 2, 16 or 256 for 1, 4 and 8 bits per pixel; 0 for more.
  int GetColorEntries() const { return m_nColorEntries; }
  // The 40-byte header followed by the colour table, or null.
  const BITMAPINFO* GetInfo() const { return m_pInfo; }
  const BYTE* GetBits() const { return m_pBits; }
  // The reason the last Read gave 0.
  static const std::string& ReadError();

 private:
  int m_nColorEntries = 0;
  BITMAPINFO* m_pInfo = nullptr;  // C heap
  BYTE* m_pBits = nullptr;        // C heap
  size_t m_nBitsSize = 0;
};
