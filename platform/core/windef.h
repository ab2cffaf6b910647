// The Win32 base types and names the program is written against.
//
// Widths follow the 64-bit Windows model (LLP64) so that stored formats keep
// their exact sizes: DWORD, LONG, UINT and BOOL are 32 bits, WORD 16 bits.
// Types that carry a pointer or a handle (WPARAM, LPARAM, LRESULT, HANDLE,
// HWND, ...) are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = int32_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPINT = INT*;

// BOOL is a 32-bit integer, not bool, so a callback or flag test may yield any nonzero value for
// true; compare with FALSE or use !, not == TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are opaque pointers to distinct incomplete types, so that one kind
// cannot be passed where another is expected.
#define VENNORA_DECLARE_HANDLE(name) \
  struct name##__;                   \
  using name = name##__*
// Each of these converts implicitly to HANDLE or HGDIOBJ, which are void*, but the way back needs
// a cast.
VENNORA_DECLARE_HANDLE(HWND);
VENNORA_DECLARE_HANDLE(HINSTANCE);
VENNORA_DECLARE_HANDLE(HMENU);
VENNORA_DECLARE_HANDLE(HDC);
VENNORA_DECLARE_HANDLE(HBITMAP);
VENNORA_DECLARE_HANDLE(HBRUSH);
VENNORA_DECLARE_HANDLE(HPEN);
VENNORA_DECLARE_HANDLE(HFONT);
VENNORA_DECLARE_HANDLE(HICON);
VENNORA_DECLARE_HANDLE(HCURSOR);
VENNORA_DECLARE_HANDLE(HPALETTE);
VENNORA_DECLARE_HANDLE(HRGN);
VENNORA_DECLARE_HANDLE(HKEY);
VENNORA_DECLARE_HANDLE(HGLOBAL);
VENNORA_DECLARE_HANDLE(HACCEL);
using HANDLE = void*;
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// The right and bottom edges lie just outside the area, so the width is right - left: {10, 0, 30,
// 5} is 20 wide and covers x from 10 to 29.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Two 32-bit halves of one 64-bit count; join them as (high << 32) | low after widening the high
// half, or the shift loses it.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// The day of the week stands between month and day, so a positional initialiser must fill it in.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
// Compares field by field; CLSID and IID are aliases of GUID, so this serves them too.
inline bool operator==(const GUID& a, const GUID& b) {
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above the low 32 are dropped, so a 64-bit argument loses its upper half: 0x12345678 gives
// 0x1234.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// The value passes through an unsigned DWORD, so it is zero-extended on 64-bit: two halves of
// 0xFFFF give 0xFFFFFFFF, not -1. A reader of signed coordinates must cast each half to SHORT.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// HRESULT values.
constexpr HRESULT S_OK = 0;
// Not a failure despite its name: it is positive, so SUCCEEDED accepts it; compare with S_OK to
// tell them apart.
constexpr HRESULT S_FALSE = 1;
// The literal does not fit a signed 32-bit integer; the cast makes it negative, which is what
// FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
// From here to E_INVALIDARG the low word is a Win32 error code: 0x57 is 87,
// ERROR_INVALID_PARAMETER.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Counts the terminating null, so a path has at most 259 characters.
constexpr UINT MAX_PATH = 260;
