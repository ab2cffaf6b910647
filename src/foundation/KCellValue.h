// KCellValue: the 16-byte worksheet cell in which data moves through the
// program, and the predicates on special doubles.
//
// The record is an exchange format shared with the grid engine; its layout is
// defined in engines/grid/GridCell.h. On 64-bit Linux a heap text keeps its
// pointer in bytes 0..7 and its size in bytes 10..13 (the 32-bit layout had
// the pointer in bytes 0..3 and the size in bytes 4..7); the flags word stays
// in bytes 8..9 and the type in byte 15.
#pragma once

#include <cstdint>
#include <cstring>

#include "engines/grid/GridCell.h"
#include "platform/core/windef.h"

// Special doubles, as 64-bit patterns.
constexpr uint64_t MISSING_VALUE_BITS = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t PLUS_INFINITY_BITS = 0x7FF0000000000000ull;
constexpr uint64_t MINUS_INFINITY_BITS = 0xFFF0000000000000ull;
constexpr uint64_t INDEFINITE_BITS = 0xFFF8000000000000ull;

inline uint64_t DoubleBits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline double BitsToDouble(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
// The missing value as a double (all 64 bits set).
inline double MissingValue() { return BitsToDouble(MISSING_VALUE_BITS); }

// Every exponent bit set and some fraction bit set: true for the missing value
// and the indefinite too.
inline bool IsNaN(double d) {
  uint64_t b = DoubleBits(d);
  return (b & PLUS_INFINITY_BITS) == PLUS_INFINITY_BITS && (b & 0x000FFFFFFFFFFFFFull) != 0;
}
inline bool IsMissingValue(double d) { return DoubleBits(d) == MISSING_VALUE_BITS; }
inline bool IsPlusInfinity(double d) { return DoubleBits(d) == PLUS_INFINITY_BITS; }
inline bool IsMinusInfinity(double d) { return DoubleBits(d) == MINUS_INFINITY_BITS; }
inline bool IsIndefinite(double d) { return DoubleBits(d) == INDEFINITE_BITS; }

class KCellValue {
 public:
  // Types (byte 15).
  enum : BYTE {
    EmptyText = GRIDCELL_EMPTYTEXT,
    MaxInline = GRIDCELL_MAXINLINE,
    DateTime = GRIDCELL_DATETIME,
    Empty = GRIDCELL_EMPTY,
    Long = GRIDCELL_LONG,
    Double = GRIDCELL_DOUBLE,
    NoMemory = GRIDCELL_NOMEMORY,
    HeapText = GRIDCELL_HEAPTEXT,
    Missing = GRIDCELL_MISSING,
  };
  // Flags word of a heap text.
  enum : WORD {
    NotOwned = GRIDTEXT_NOTOWNED,
    Packed = GRIDTEXT_PACKED,
    Wide = GRIDTEXT_WIDE,
  };
  // Marks of a double (byte 14).
  enum : BYTE {
    MarkNone = GRIDMARK_NONE,
    MarkPlusInfinity = GRIDMARK_PLUSINF,
    MarkDate = GRIDMARK_DATE,
    MarkMinusInfinity = GRIDMARK_MINUSINF,
  };
  // Flags of Assign.
  enum : DWORD {
    AssignShare = 2,   // share the source's heap text instead of copying it
    AssignPacked = 4,  // copy the text into a packed area behind this cell
  };

  KCellValue() { Reset(Empty); }
  ~KCellValue() {
    if (m_bytes[15] == HeapText) FreeOwnText();
  }
  // Copies are deep (Assign with flags 0); a move takes the text over.
  KCellValue(const KCellValue& other);
  KCellValue& operator=(const KCellValue& other);
  KCellValue(KCellValue&& other) noexcept;
  KCellValue& operator=(KCellValue&& other) noexcept;

  // The setters expect a cell without a heap text of its own (see Clear).
  INT SetText(LPCSTR text);
  INT SetWideText(LPCWSTR text);
  void SetNumber(double value);
  INT SetHeapData(const void* bytes, DWORD size, WORD flags);
  INT SetPackedData(const void* bytes, DWORD size, WORD flags);
  KCellValue& Assign(const KCellValue& source, DWORD flags) {
    // Cells without heap texts on either side are plain 16-byte copies.
    if (m_bytes[15] != HeapText && source.m_bytes[15] != HeapText) {
      std::memcpy(m_bytes, source.m_bytes, sizeof m_bytes);
      return *this;
    }
    return AssignText(source, flags);
  }
  INT GetText(LPSTR buffer, INT size) const;
  bool Equals(const KCellValue& other) const;

  // Frees the cell's own heap text and makes it empty (18).
  void Clear();
  void SetLong(LONG value);

  BYTE GetType() const { return m_bytes[15]; }
  BYTE GetMark() const { return m_bytes[14]; }
  WORD GetFlags() const { return GridCellFlags(Raw()); }
  double GetDouble() const { return GridCellDouble(Raw()); }
  LONG GetLong() const {
    LONG v;
    std::memcpy(&v, m_bytes, sizeof v);
    return v;
  }
  bool IsText() const { return GetType() <= MaxInline || GetType() == HeapText; }
  bool IsNumber() const { return GetType() == Double; }
  // Whether a reader that wants numbers takes the cell: a double or a long.
  bool HoldsNumber() const { return GetType() == Double || GetType() == Long; }
  // The number such a reader takes: a double's or a long's; the missing value
  // for every other cell (texts, dates, empty and missing cells, errors).
  double GetNumber() const {
    if (GetType() == Double) return GetDouble();
    if (GetType() == Long) return GetLong();
    return MissingValue();
  }
  bool IsEmpty() const { return GetType() == Empty; }
  // Heap text: pointer (null when packed), size in bytes with the terminator,
  // and the bytes themselves wherever they are.
  void* GetHeapPointer() const { return GridCellPointer(Raw()); }
  DWORD GetHeapSize() const { return GridCellTextSize(Raw()); }
  const void* GetHeapData() const { return GridCellTextData(Raw()); }
  const BYTE* GetBytes() const { return m_bytes; }

  // The record as the grid engine sees it.
  GridCell& Raw() { return *reinterpret_cast<GridCell*>(this); }
  const GridCell& Raw() const { return *reinterpret_cast<const GridCell*>(this); }

 private:
  void Reset(BYTE type) {
    std::memset(m_bytes, 0, sizeof m_bytes);
    m_bytes[15] = type;
  }
  void FreeOwnText();
  KCellValue& AssignText(const KCellValue& source, DWORD flags);

  alignas(8) BYTE m_bytes[16];
};

static_assert(sizeof(KCellValue) == 16, "a cell is a 16-byte record");
static_assert(sizeof(KCellValue) == sizeof(GridCell) && alignof(KCellValue) == alignof(GridCell),
              "the program and the grid engine agree on the cell record");

// Cell arrays as the grid engine takes them.
inline GridCell* AsGridCells(KCellValue* cells) { return reinterpret_cast<GridCell*>(cells); }
inline const GridCell* AsGridCells(const KCellValue* cells) { return reinterpret_cast<const GridCell*>(cells); }
