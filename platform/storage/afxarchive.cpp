/*
 * Moves numbers and texts between a caller and a CFile through one buffer, with m_cur as the
 * shared position. While storing, the bytes below m_cur wait for Flush; while loading, those from
 * m_cur to m_end have left the file but are not yet taken. The operators rest on Write and Read,
 * and a text goes behind its length prefix. The file is borrowed: Close and Abort only drop the
 * pointer, after which Read and Write throw.
 */
#include "platform/storage/afxarchive.h"

#include <algorithm>
#include <cstring>

#include "platform/storage/objidl.h"

// Sizes below 128, negative ones included, become 128. m_bufSize has to stay declared ahead of
// m_buf in the class, because it sizes the allocation.
CArchive::CArchive(CFile* file, UINT mode, int bufSize, void*)
    : m_pFile(file),
      m_nMode(mode),
      m_bufSize(static_cast<size_t>(std::max(bufSize, 128))),
      m_buf(new BYTE[m_bufSize]) {}

CArchive::~CArchive() {
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Close();
    } catch (...) {
      // A destructor cannot report the failure; callers that care Close().
    }
  }
}

// When loading, the file stands past what the caller has taken. With 4096 bytes read and 100
// taken, it moves back 3996, so that direct use of the file continues at the right byte.
void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    if (m_cur > 0) m_pFile->Write(m_buf.get(), static_cast<UINT>(m_cur));
    m_cur = 0;
  } else if (m_cur < m_end) {
    // Give the unread bytes back to the file.
    m_pFile->Seek(-static_cast<LONGLONG>(m_end - m_cur), CFile::current);
    m_cur = m_end = 0;
  }
}

// A loading archive does not return its unread bytes here, so call Flush first if the file is to
// be read on from the archive's position.
void CArchive::Close() {
  if (!m_pFile) return;
  if (IsStoring()) Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

UINT CArchive::Read(void* buf, UINT count) {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly);
  auto* out = static_cast<BYTE*>(buf);
  UINT done = 0;
  size_t held = m_end - m_cur;
  if (held > 0) {
    size_t n = std::min<size_t>(held, count);
    std::memcpy(out, m_buf.get() + m_cur, n);
    m_cur += n;
    done += static_cast<UINT>(n);
  }
  if (done == count) return done;
  // The buffer is used up at this point, so reading past it keeps the bytes in order.
  if (count - done >= m_bufSize) {
    // Large reads go straight to the file.
    while (done < count) {
      UINT got = m_pFile->Read(out + done, count - done);
      if (got == 0) break;
      done += got;
    }
    return done;
  }
  // A short refill does not end the read; only 0 bytes from the file does. If 10 bytes are wanted
  // and a refill brings 128, m_cur becomes 10 and 118 stay for the next call.
  m_cur = m_end = 0;
  while (done < count) {
    UINT got = m_pFile->Read(m_buf.get(), static_cast<UINT>(m_bufSize));
    if (got == 0) break;
    m_end = got;
    size_t n = std::min<size_t>(got, count - done);
    std::memcpy(out + done, m_buf.get(), n);
    m_cur = n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::Write(const void* buf, UINT count) {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly);
  auto* in = static_cast<const BYTE*>(buf);
  if (m_cur + count <= m_bufSize) {
    std::memcpy(m_buf.get() + m_cur, in, count);
    m_cur += count;
    return;
  }
  // Older bytes must reach the file before the new ones. With a buffer of 4096 holding 4000, a
  // write of 200 flushes the 4000 and then starts the buffer afresh with the 200.
  Flush();
  if (count >= m_bufSize) {
    m_pFile->Write(in, count);
    return;
  }
  std::memcpy(m_buf.get(), in, count);
  m_cur = count;
}

CArchive& CArchive::Put(const void* p, UINT n) {
  Write(p, n);
  return *this;
}

// Turns the short count that Read allows into an exception, so the operators never deliver a
// partly read number.
CArchive& CArchive::GetSlow(void* p, UINT n) {
  if (Read(p, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  return *this;
}

namespace {
// Shifting instead of copying memory makes the result independent of the host's byte order: the
// WORD 0x1234 becomes 0x34, 0x12.
template <typename T>
void ToLittle(T v, BYTE* out) {
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<BYTE>(static_cast<uint64_t>(v) >> (8 * i));
}
template <typename T>
T FromLittle(const BYTE* in) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<T>(v);
}
}  // namespace

CArchive& CArchive::operator<<(WORD v) {
  BYTE b[2];
  ToLittle(v, b);
  return Put(b, 2);
}
CArchive& CArchive::operator<<(DWORD v) {
  BYTE b[4];
  ToLittle(v, b);
  return Put(b, 4);
}
CArchive& CArchive::operator<<(LONGLONG v) {
  BYTE b[8];
  ToLittle(static_cast<uint64_t>(v), b);
  return Put(b, 8);
}
// The bit pattern is stored as an integer of the same size; a plain cast would convert the value
// and lose the fraction.
CArchive& CArchive::operator<<(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return *this << static_cast<DWORD>(bits);
}
CArchive& CArchive::operator<<(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return *this << static_cast<LONGLONG>(bits);
}

CArchive& CArchive::operator>>(SHORT& v) {
  WORD w;
  *this >> w;
  v = static_cast<SHORT>(w);
  return *this;
}
CArchive& CArchive::operator>>(LONG& v) {
  DWORD d;
  *this >> d;
  v = static_cast<LONG>(d);
  return *this;
}
CArchive& CArchive::operator>>(LONGLONG& v) {
  BYTE b[8];
  Get(b, 8);
  v = static_cast<LONGLONG>(FromLittle<uint64_t>(b));
  return *this;
}
CArchive& CArchive::operator>>(ULONGLONG& v) {
  BYTE b[8];
  Get(b, 8);
  v = FromLittle<uint64_t>(b);
  return *this;
}
CArchive& CArchive::operator>>(float& v) {
  DWORD bits;
  *this >> bits;
  std::memcpy(&v, &bits, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& v) {
  ULONGLONG bits;
  *this >> bits;
  std::memcpy(&v, &bits, 8);
  return *this;
}

void CArchive::WriteStringLength(size_t length, bool wide) {
  if (wide) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
  }
  // A length of 300 gives 0xFF, 0x2C, 0x01. A length of exactly 0xFFFE takes the DWORD form,
  // because that WORD marks wide text.
  if (length < 255) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  }
}

size_t CArchive::ReadStringLength(bool& wide) {
  wide = false;
  BYTE b;
  *this >> b;
  if (b < 0xFF) return b;
  WORD w;
  *this >> w;
  // After the marker the prefix starts over from its one-byte form, and the length returned counts
  // UTF-16 units, not bytes.
  if (w == 0xFFFE) {
    wide = true;
    *this >> b;
    if (b < 0xFF) return b;
    *this >> w;
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  *this >> d;
  return d;
}

void CArchive::WriteArchiveString(std::string_view text) {
  // The prefix holds at most a DWORD and Write takes a UINT, so a longer text is refused before
  // anything is written.
  if (text.size() > 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::genericException);
  WriteStringLength(text.size());
  Write(text.data(), static_cast<UINT>(text.size()));
}

std::string CArchive::ReadArchiveString() {
  bool wide = false;
  size_t length = ReadStringLength(wide);
  size_t bytes = wide ? length * 2 : length;
  // A text held whole in the buffer is taken from it at once.
  if (!wide && m_pFile && m_cur + bytes <= m_end) {
    std::string text(reinterpret_cast<const char*>(m_buf.get() + m_cur), bytes);
    m_cur += bytes;
    return text;
  }
  // Grow with the data actually read, so that a damaged length cannot make
  // the reader allocate more than the stream holds.
  std::string raw;
  // A text of 150000 bytes that is not wholly buffered arrives in steps of 65536, 65536 and 18928.
  constexpr size_t kStep = 64 * 1024;
  while (raw.size() < bytes) {
    size_t n = std::min(kStep, bytes - raw.size());
    size_t at = raw.size();
    raw.resize(at + n);
    if (Read(raw.data() + at, static_cast<UINT>(n)) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  if (!wide) return raw;
  std::u16string units(length, u'\0');
  for (size_t i = 0; i < length; ++i)
    units[i] = static_cast<char16_t>(static_cast<BYTE>(raw[2 * i]) | (static_cast<BYTE>(raw[2 * i + 1]) << 8));
  return vennora::storage::Narrow(units);
}
