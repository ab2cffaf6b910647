/*
 * Stores numbers and texts in 16-byte cells and manages the heap block a long text needs. The
 * setters write the value and then the type in byte 15, which tells how the other bytes are read.
 * Copying goes through AssignText when either side holds a heap text, and FreeOwnText must run
 * before such a cell is overwritten, or its block is lost.
 */
#include "foundation/KCellValue.h"

#include <algorithm>

#include "engines/grid/gridwnd.h"

namespace {

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

// The default constructor runs first because Assign reads this cell's type, which must be valid by
// then.
KCellValue::KCellValue(const KCellValue& other) : KCellValue() { Assign(other, 0); }

KCellValue& KCellValue::operator=(const KCellValue& other) {
  if (this != &other) Assign(other, 0);
  return *this;
}

KCellValue::KCellValue(KCellValue&& other) noexcept {
  std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
  if (GetType() == HeapText && (GetFlags() & Packed)) {
    // A packed text stays behind the other record; take a copy of it.
    Reset(Empty);
    Assign(other, 0);
    return;
  }
  // The pointer was copied with the bytes, so the source is emptied to leave a single owner.
  other.Reset(Empty);
}

KCellValue& KCellValue::operator=(KCellValue&& other) noexcept {
  if (this != &other) {
    if (other.GetType() == HeapText && (other.GetFlags() & Packed)) return Assign(other, 0);
    FreeOwnText();
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.Reset(Empty);
  }
  return *this;
}

void KCellValue::FreeOwnText() {
  // Shared and packed texts carry NotOwned, so only a block of the cell's own is freed. The type
  // stays HeapText, and the caller must overwrite or reset it.
  if (GetType() == HeapText && !(GetFlags() & NotOwned)) GridHeapFree(GetHeapPointer());
  if (GetType() == HeapText) GridCellSetPointer(Raw(), nullptr);
}

void KCellValue::Clear() {
  FreeOwnText();
  Reset(Empty);
}

void KCellValue::SetLong(LONG value) {
  std::memcpy(m_bytes, &value, sizeof value);
  m_bytes[15] = Long;
}

INT KCellValue::SetText(LPCSTR text) {
  if (!text) text = "";
  // The text "--" alone stands for a missing value.
  if (text[0] == '-' && text[1] == '-' && text[2] == 0) {
    m_bytes[15] = Missing;
    return 0;
  }
  size_t n = std::strlen(text);
  if (n <= MaxInline) {
    std::memcpy(m_bytes, text, n);
    // An inline text has no terminator; the type byte is its length, so "abc" has type 3.
    m_bytes[15] = static_cast<BYTE>(n);
    return static_cast<INT>(n);
  }
  if (n + 1 > 0xFFFFFFFFu || !SetHeapData(text, static_cast<DWORD>(n + 1), 0)) return 0;
  // Set only now, because SetHeapData reads the old type to decide whether bytes 8 and 9 hold
  // flags.
  m_bytes[15] = HeapText;
  return 1;
}

INT KCellValue::SetWideText(LPCWSTR text) {
  if (!text) text = u"";
  size_t n = WideLength(text);
  // Wide text goes to the heap at any length; an empty one takes 2 bytes for its terminator.
  if (2 * n + 2 > 0xFFFFFFFFu || !SetHeapData(text, static_cast<DWORD>(2 * n + 2), Wide)) return 0;
  m_bytes[15] = HeapText;
  return 1;
}

void KCellValue::SetNumber(double value) {
  uint64_t bits = DoubleBits(value);
  // Compared as bits, since the missing value is a NaN and would not equal even itself as a
  // double.
  if (bits == MISSING_VALUE_BITS) {
    m_bytes[15] = Missing;
    return;
  }
  std::memcpy(m_bytes, &bits, sizeof bits);
  std::memset(m_bytes + 8, 0, 6);
  m_bytes[14] = bits == PLUS_INFINITY_BITS ? MarkPlusInfinity : bits == MINUS_INFINITY_BITS ? MarkMinusInfinity : MarkNone;
  m_bytes[15] = Double;
}

INT KCellValue::SetHeapData(const void* bytes, DWORD size, WORD flags) {
  void* block = GridHeapAlloc(size);
  if (!block) {
    m_bytes[15] = NoMemory;
    return 0;
  }
  if (bytes && size) std::memcpy(block, bytes, size);
  GridCellSetPointer(Raw(), block);
  GridCellSetTextSize(Raw(), size);
  // Bytes 8 and 9 are flags only in a cell that held a heap text; in any other
  // cell they are left over from what it held before (an inline text's
  // characters, a number) and must not become flags of the new text.
  WORD kept = GetType() == HeapText ? static_cast<WORD>(GetFlags() & ~(NotOwned | Packed)) : 0;
  GridCellSetFlags(Raw(), static_cast<WORD>(flags | kept));
  return 1;
}

INT KCellValue::SetPackedData(const void* bytes, DWORD size, WORD flags) {
  // Writes directly behind the 16 bytes of the cell, so the caller must provide size bytes there.
  // The type byte is also left to the caller.
  if (bytes && size) std::memcpy(m_bytes + sizeof m_bytes, bytes, size);
  GridCellSetPointer(Raw(), nullptr);
  GridCellSetTextSize(Raw(), size);
  GridCellSetFlags(Raw(), static_cast<WORD>(NotOwned | Packed | flags));
  return 1;
}

KCellValue& KCellValue::AssignText(const KCellValue& source, DWORD flags) {
  if (this == &source) return *this;
  FreeOwnText();
  // Takes over the whole record, which finishes the job for a source without heap text. For a heap
  // text the pointer still belongs to the source and is dealt with below.
  std::memcpy(m_bytes, source.m_bytes, sizeof m_bytes);
  if (GetType() != HeapText) return *this;
  WORD sourceFlags = source.GetFlags();
  const void* text = source.GetHeapData();
  if (!text) {
    Reset(NoMemory);
    return *this;
  }
  if ((flags & AssignShare) && !(flags & AssignPacked)) {
    // Shares the source's text; a packed source text has no pointer to share.
    if (sourceFlags & Packed) GridCellSetPointer(Raw(), const_cast<void*>(text));
    // Marked as not owned so that this cell never frees the text; the source must keep it for as
    // long as this cell uses it.
    GridCellSetFlags(Raw(), static_cast<WORD>((sourceFlags & ~Packed) | NotOwned));
    return *this;
  }
  DWORD size = source.GetHeapSize();
  // Drops the source's pointer before the text gets a place of its own.
  GridCellSetPointer(Raw(), nullptr);
  WORD keep = static_cast<WORD>(sourceFlags & ~(NotOwned | Packed));
  GridCellSetFlags(Raw(), 0);
  if (flags & AssignPacked) {
    SetPackedData(text, size, keep);
  } else if (!SetHeapData(text, size, keep)) {
    Reset(NoMemory);
  }
  return *this;
}

INT KCellValue::GetText(LPSTR buffer, INT size) const {
  BYTE type = GetType();
  const char* source = nullptr;
  size_t length = 0;
  if (type >= 1 && type <= MaxInline) {
    source = reinterpret_cast<const char*>(m_bytes);
    length = type;
  } else if (type == HeapText && !(GetFlags() & Wide)) {
    source = static_cast<const char*>(GetHeapData());
    // The stored size counts the terminator, the length does not.
    length = source && GetHeapSize() ? GetHeapSize() - 1 : 0;
  }
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(length, static_cast<size_t>(size - 1));
    if (n) std::memcpy(buffer, source, n);
    buffer[n] = 0;
  }
  // The full length is returned even when the copy was cut: "abcdef" with size 4 gives "abc" and
  // 6. Wide texts and cells without text give an empty string and 0.
  return static_cast<INT>(length);
}

bool KCellValue::Equals(const KCellValue& other) const {
  BYTE type = GetType();
  if (type != other.GetType()) return false;
  if (type >= 1 && type <= MaxInline) return std::memcmp(m_bytes, other.m_bytes, type) == 0;
  switch (type) {
    case DateTime:
      // The five words, and whether each shows as a time alone: midnight
      // typed as a time is not the date of its day.
      return std::memcmp(m_bytes, other.m_bytes, 10) == 0 && GridIsTimeAlone(Raw()) == GridIsTimeAlone(other.Raw());
    case Empty:
    case Missing:
      return true;
    case Double:
      // Compared as numbers, so 0 equals -0, and the marks in byte 14 play no part.
      return GetDouble() == other.GetDouble();
    case HeapText: {
      bool wide = GetFlags() & Wide;
      if (wide != static_cast<bool>(other.GetFlags() & Wide)) return false;
      const void* a = GetHeapData();
      const void* b = other.GetHeapData();
      // Cells sharing one text are equal without a comparison.
      if (a == b) return true;
      if (!a || !b) return false;
      // Compared as texts: up to the terminator, within the stored size.
      if (wide) {
        auto* x = static_cast<const WCHAR*>(a);
        auto* y = static_cast<const WCHAR*>(b);
        size_t nx = GetHeapSize() / 2, ny = other.GetHeapSize() / 2, i = 0;
        for (;; ++i) {
          // Past the stored size a character reads as 0, so a text without a terminator ends
          // there.
          WCHAR cx = i < nx ? x[i] : 0, cy = i < ny ? y[i] : 0;
          if (cx != cy) return false;
          if (!cx) return true;
        }
      }
      auto* x = static_cast<const char*>(a);
      auto* y = static_cast<const char*>(b);
      size_t nx = GetHeapSize(), ny = other.GetHeapSize(), i = 0;
      for (;; ++i) {
        char cx = i < nx ? x[i] : 0, cy = i < ny ? y[i] : 0;
        if (cx != cy) return false;
        if (!cx) return true;
      }
    }
  }
  return false;
}
