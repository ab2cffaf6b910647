// The 16-byte cell record that crosses between the grid engine and its callers.
//
// The engine does not see the program's cell class; both sides agree on this
// byte layout instead, as two separately built modules would. Byte 15 is the
// type; what bytes 0 to 14 hold depends on it:
//
//   0        empty text
//   1..15    inline ANSI text of exactly that many bytes, no terminator
//   17       date and time: five 16-bit words in bytes 0..9 (see GridSerialToDate);
//            byte 14 is 1 on a time typed without its date
//   18       empty cell
//   20       32-bit signed integer in bytes 0..3
//   22       double in bytes 0..7; byte 14 marks +inf (1), -inf (0xFF), date (2);
//            byte 10 is 1 on cells made from spreadsheet dates
//   23       a text for which no memory was available
//   32       heap text (see below)
//   255      missing value
//
// Heap text on 64-bit Linux: the text pointer no longer fits in bytes 0..3, so
// it takes bytes 0..7 and the text size (bytes, terminator included) moves
// from bytes 4..7 to bytes 10..13. The flags word stays in bytes 8..9:
//   0x0002 not owned, 0x0004 packed (text follows the record, pointer null),
//   0x0100 UTF-16 text.
// Heap texts come from GridHeapAlloc and go back through GridHeapFree, on both
// sides, so a cell filled by the engine can be freed by its owner.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/windef.h"

struct alignas(8) GridCell {
  unsigned char bytes[16];
};
static_assert(sizeof(GridCell) == 16);

// Types (byte 15).
constexpr BYTE GRIDCELL_EMPTYTEXT = 0;
constexpr BYTE GRIDCELL_MAXINLINE = 15;
constexpr BYTE GRIDCELL_DATETIME = 17;
constexpr BYTE GRIDCELL_EMPTY = 18;
constexpr BYTE GRIDCELL_LONG = 20;
constexpr BYTE GRIDCELL_DOUBLE = 22;
constexpr BYTE GRIDCELL_NOMEMORY = 23;
constexpr BYTE GRIDCELL_HEAPTEXT = 32;
constexpr BYTE GRIDCELL_MISSING = 255;

// Byte offsets of the fields.
constexpr int GRIDCELL_OFS_POINTER = 0;
constexpr int GRIDCELL_OFS_FLAGS = 8;
constexpr int GRIDCELL_OFS_DATEMARK = 10;
constexpr int GRIDCELL_OFS_SIZE = 10;
constexpr int GRIDCELL_OFS_MARK = 14;
constexpr int GRIDCELL_OFS_TYPE = 15;

// Flags word of a heap text.
constexpr WORD GRIDTEXT_NOTOWNED = 0x0002;
constexpr WORD GRIDTEXT_PACKED = 0x0004;
constexpr WORD GRIDTEXT_WIDE = 0x0100;

// Marks in byte 14 of a double.
constexpr BYTE GRIDMARK_NONE = 0;
constexpr BYTE GRIDMARK_PLUSINF = 1;
constexpr BYTE GRIDMARK_DATE = 2;
constexpr BYTE GRIDMARK_MINUSINF = 0xFF;
// Mark in byte 14 of a date and time typed as a time alone: it shows as a
// time even at midnight, where a date alone would show its date.
constexpr BYTE GRIDMARK_TIMEALONE = 1;

// The one heap of cell texts: zero-filled blocks of the C run-time heap.
void* GridHeapAlloc(size_t size);
void GridHeapFree(void* block);

// Little helpers over the layout, shared by the engine and the program.
inline BYTE GridCellType(const GridCell& c) { return c.bytes[GRIDCELL_OFS_TYPE]; }
inline WORD GridCellFlags(const GridCell& c) {
  WORD w;
  std::memcpy(&w, c.bytes + GRIDCELL_OFS_FLAGS, sizeof w);
  return w;
}
inline void GridCellSetFlags(GridCell& c, WORD w) { std::memcpy(c.bytes + GRIDCELL_OFS_FLAGS, &w, sizeof w); }
inline void* GridCellPointer(const GridCell& c) {
  void* p;
  std::memcpy(&p, c.bytes + GRIDCELL_OFS_POINTER, sizeof p);
  return p;
}
inline void GridCellSetPointer(GridCell& c, void* p) { std::memcpy(c.bytes + GRIDCELL_OFS_POINTER, &p, sizeof p); }
inline DWORD GridCellTextSize(const GridCell& c) {
  DWORD n;
  std::memcpy(&n, c.bytes + GRIDCELL_OFS_SIZE, sizeof n);
  return n;
}
inline void GridCellSetTextSize(GridCell& c, DWORD n) { std::memcpy(c.bytes + GRIDCELL_OFS_SIZE, &n, sizeof n); }
inline double GridCellDouble(const GridCell& c) {
  double d;
  std::memcpy(&d, c.bytes, sizeof d);
  return d;
}
// The text bytes of a heap-text cell (behind the record when packed), or null.
inline const void* GridCellTextData(const GridCell& c) {
  if (GridCellFlags(c) & GRIDTEXT_PACKED) return reinterpret_cast<const unsigned char*>(&c) + sizeof(GridCell);
  return GridCellPointer(c);
}
// Whether a text of n bytes (its end included) ends with a zero character,
// as a worksheet file must hold it.
inline bool WellEndedText(const unsigned char* text, DWORD n, bool wide) {
  if (!wide) return n >= 1 && text[n - 1] == 0;
  return n >= 2 && n % 2 == 0 && text[n - 1] == 0 && text[n - 2] == 0;
}
// Frees the heap text the cell owns, if any, and clears the pointer.
inline void GridCellFreeText(GridCell& c) {
  if (GridCellType(c) != GRIDCELL_HEAPTEXT) return;
  WORD f = GridCellFlags(c);
  if (!(f & (GRIDTEXT_NOTOWNED | GRIDTEXT_PACKED))) GridHeapFree(GridCellPointer(c));
  GridCellSetPointer(c, nullptr);
}
