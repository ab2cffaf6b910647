// The class library's archive: buffered, little-endian reading or writing of
// numbers and texts over a CFile (or a COleStreamFile).
//
// Texts use the archive string form: a length prefix, then the bytes without
// terminator. The prefix is one byte below 255, else 0xFF and a WORD below
// 0xFFFE, else 0xFF, 0xFFFF and a DWORD. On reading, the wide-text form (0xFF,
// 0xFFFE, then the same prefix counting UTF-16 units) is accepted too and
// converted to UTF-8. A read that runs past the data throws CArchiveException
// with the cause endOfFile.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/afxexcept.h"
#include "platform/core/windef.h"
#include "platform/storage/afxfile.h"

class CDocument;

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* file, UINT mode, int bufSize = 4096, void* buf = nullptr);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // A storing archive that was not closed is flushed unless it was made with
  // bNoFlushOnDelete; failures at that point are dropped.
  ~CArchive();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }

  // Reads up to count bytes; returns how many were there.
  UINT Read(void* buf, UINT count);
  // Loading: the bytes already read into the buffer and not yet taken, for
  // a caller that takes a whole record from them at once (then Skip).
  std::string_view Buffered() const {
    if (!m_pFile || !IsLoading()) return {};
    return {reinterpret_cast<const char*>(m_buf.get()) + m_cur, m_end - m_cur};
  }
  // Takes n bytes of Buffered() as read.
  void Skip(size_t n) { m_cur += n; }
  void Write(const void* buf, UINT count);
  void Flush();
  // Flushes a storing archive and detaches it from its file.
  void Close();
  // Detaches without flushing or throwing.
  void Abort();

  CArchive& operator<<(BYTE v) { return Put(&v, 1); }
  CArchive& operator<<(char v) { return Put(&v, 1); }
  CArchive& operator<<(WORD v);
  CArchive& operator<<(SHORT v) { return *this << static_cast<WORD>(v); }
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(LONG v) { return *this << static_cast<DWORD>(v); }
  CArchive& operator<<(LONGLONG v);
  CArchive& operator<<(ULONGLONG v) { return *this << static_cast<LONGLONG>(v); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(std::string_view text) { WriteArchiveString(text); return *this; }
  CArchive& operator<<(const std::string& text) { WriteArchiveString(text); return *this; }
  CArchive& operator<<(const char* text) { WriteArchiveString(text ? text : ""); return *this; }

  CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
  CArchive& operator>>(char& v) { return Get(&v, 1); }
  CArchive& operator>>(WORD& v) { return GetLittle(v); }
  CArchive& operator>>(SHORT& v);
  CArchive& operator>>(DWORD& v) { return GetLittle(v); }
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(LONGLONG& v);
  CArchive& operator>>(ULONGLONG& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(std::string& text) {
    // A short text held whole in the buffer is taken from it at once.
    if (m_pFile && m_cur < m_end && m_buf[m_cur] < 0xFF && m_cur + 1 + m_buf[m_cur] <= m_end) {
      const size_t length = m_buf[m_cur];
      AssignShort(text, reinterpret_cast<const char*>(m_buf.get() + m_cur + 1), length);
      m_cur += 1 + length;
      return *this;
    }
    text = ReadArchiveString();
    return *this;
  }

  void WriteArchiveString(std::string_view text);
  std::string ReadArchiveString();
  // The length prefix alone; `wide` tells whether the text that follows is
  // UTF-16.
  void WriteStringLength(size_t length, bool wide = false);
  size_t ReadStringLength(bool& wide);

  // The document the archive works for (may be null).
  CDocument* m_pDocument = nullptr;
  // The class and object tables of CObject reading and writing
  // (platform/afx/afx.h), made on first use.
  std::shared_ptr<void> m_pObjectTables;

 private:
  CArchive& Put(const void* p, UINT n);
  // Reads exactly n bytes or throws; bytes already in the buffer are taken
  // at once.
  CArchive& Get(void* p, UINT n) {
    if (m_pFile && m_cur + n <= m_end) {
      std::memcpy(p, m_buf.get() + m_cur, n);
      m_cur += n;
      return *this;
    }
    return GetSlow(p, n);
  }
  CArchive& GetSlow(void* p, UINT n);
  // text = the n bytes at p, copied in a few fixed-size moves (n is below
  // 255): the string's own copy is slow for texts this short.
  static void AssignShort(std::string& text, const char* p, size_t n) {
    text.resize(n);
    char* d = text.data();
    if (n > 16) {
      std::memcpy(d, p, n);
    } else if (n >= 8) {
      std::memcpy(d, p, 8);
      std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, p, 4);
      std::memcpy(d + n - 4, p + n - 4, 4);
    } else {
      for (size_t i = 0; i < n; ++i) d[i] = p[i];
    }
  }
  template <typename T>
  CArchive& GetLittle(T& v) {
    BYTE b[sizeof(T)];
    Get(b, sizeof(T));
    T x = 0;
    for (size_t i = 0; i < sizeof(T); ++i) x = static_cast<T>(x | static_cast<T>(static_cast<T>(b[i]) << (8 * i)));
    v = x;
    return *this;
  }
  void FillOrThrow(UINT n);

  CFile* m_pFile;
  UINT m_nMode;
  size_t m_bufSize;
  std::unique_ptr<BYTE[]> m_buf;  // not cleared: only bytes read or written are used
  size_t m_cur = 0;  // next byte to read or write
  size_t m_end = 0;  // loading: bytes held (0 while storing)
};
