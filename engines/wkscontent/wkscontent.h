// The worksheet content reader and writer: the "KNBContents" stream of a
// worksheet item, in the layout described in docs/worksheet-format.md.
//
// The program calls the two modules by ordinal; each ordinal is answered by
// one named function:
//
//   module  ordinal  function          arguments -> result
//   reader  23       WksReadContents   instance, parent window, data, 0, 0,
//                                      item name, storage, stream, settings
//                                      path, mode, help context -> status
//   writer  26       WksWriteContents  instance, parent window, data, 0, 0, 0,
//                                      0, item name, storage, stream, 0,
//                                      settings path, mode, help context
//                                      -> status
//   writer  28       WksSelectLayout   layout code -> the code it replaces
//
// Layout codes: 0 the current layout; 0x50000, 0x40000 and 0x30000 the older
// ones. The selected code is process-wide and applies to every following
// write. Layouts below 0x50000 hold at most WKS_OLD_MAX_ROWS rows and
// WKS_OLD_MAX_COLUMNS columns (cells and titles past them are not written)
// and narrow texts only (a UTF-16 text is written as its UTF-8 form).
//
// The reader takes every layout the writer makes. It checks the whole stream
// before it changes the worksheet: a damaged stream gives an error status and
// leaves the worksheet as it was. Cells read land on top of what the
// worksheet holds; the item reads into a new worksheet.
//
// Status 0 is success; otherwise one of WKS_E_* (WksContentErrorText names
// it). The item shows the message; these functions show none. Everything
// runs on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/grid/grid.h"
#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

constexpr DWORD WKS_LAYOUT_CURRENT = 0;
constexpr DWORD WKS_LAYOUT_50000 = 0x50000;
constexpr DWORD WKS_LAYOUT_40000 = 0x40000;
constexpr DWORD WKS_LAYOUT_30000 = 0x30000;
constexpr LONG WKS_OLD_MAX_ROWS = 65500;
constexpr LONG WKS_OLD_MAX_COLUMNS = 16384;

constexpr LONG WKS_OK = 0;
constexpr LONG WKS_E_NODATA = 1;      // the data handle names no worksheet
constexpr LONG WKS_E_BADARG = 2;      // no stream, or an unknown layout code
constexpr LONG WKS_E_READ = 3;        // the stream refused a read
constexpr LONG WKS_E_WRITE = 4;       // the stream refused a write
constexpr LONG WKS_E_NOTCONTENTS = 5; // not a contents stream, or a layout we do not know
constexpr LONG WKS_E_TRUNCATED = 6;   // the stream ends before its end record
constexpr LONG WKS_E_DAMAGED = 7;     // a length past the end, a bad cell or record
constexpr LONG WKS_E_TOOBIG = 8;      // rows or columns past the worksheet's limits
constexpr LONG WKS_E_NOMEMORY = 9;
constexpr LONG WKS_E_FULL = 10;       // the stream refused a write: its disk is full

// Ordinal numbers.
enum WksOrdinal : int {
  WKSORD_READCONTENTS = 23,
  WKSORD_WRITECONTENTS = 26,
  WKSORD_SELECTLAYOUT = 28,
};

// The name of the function that answers an ordinal, or null.
const char* WksOrdinalName(int ordinal);
// A message for a status, in the words the item shows.
const char* WksContentErrorText(LONG status);

LONG WksReadContents(HINSTANCE instance, HWND parent, GRIDDATA data, LONG, LONG, LPCSTR itemName,
                     IStorage* storage, IStream* stream, LPCSTR settingsPath, LONG mode, DWORD helpContext);
LONG WksWriteContents(HINSTANCE instance, HWND parent, GRIDDATA data, LONG, LONG, LONG, LONG, LPCSTR itemName,
                      IStorage* storage, IStream* stream, LONG, LPCSTR settingsPath, LONG mode, DWORD helpContext);
DWORD WksSelectLayout(DWORD code);

// --- without ordinal --------------------------------------------------------

// The reader's work on bytes already in memory: checks them all, then fills
// the worksheet. Same statuses as WksReadContents.
LONG WksReadContentsBytes(GRIDDATA data, const unsigned char* bytes, size_t size);
