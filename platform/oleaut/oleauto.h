// OLE Automation basics: wide strings (BSTR), VARIANT and the conversions
// between UTF-8 and the UTF-16 that automation texts use.
//
// A BSTR points at UTF-16 characters that are preceded by a 32-bit byte count
// and followed by a terminating zero, so that it can be passed wherever a
// plain wide string is expected. Only the SysAlloc... functions make one and
// SysFreeString frees it; a null BSTR stands for the empty text.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/unicode.h"
#include "platform/core/windef.h"
#include "platform/storage/unknwn.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;
using SCODE = HRESULT;
using DISPID = LONG;
using MEMBERID = DISPID;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
constexpr MEMBERID MEMBERID_NIL = -1;
constexpr DISPID DISPID_UNKNOWN = -1;

// Automation failures beyond the common ones of windef.h.
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);
constexpr HRESULT TYPE_E_INVDATAREAD = static_cast<HRESULT>(0x80028018);
constexpr HRESULT TYPE_E_UNSUPFORMAT = static_cast<HRESULT>(0x80028019);
constexpr HRESULT TYPE_E_IOERROR = static_cast<HRESULT>(0x80028CA2);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);

// BSTR.
BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Variant types.
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;  // derives from IUnknown
struct SAFEARRAY;

union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  } s;
  LONGLONG int64;
};

// Same field names as the system's VARIANT. The pointer members are
// pointer-sized; the decimal and user-record members are left out, so the
// record is 16 bytes. Variants live only in memory, never in a stored format.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

void VariantInit(VARIANT* v);
// Frees what the variant owns (its BSTR, its reference on an interface, its
// array) and leaves it VT_EMPTY. A locked array gives DISP_E_ARRAYISLOCKED.
HRESULT VariantClear(VARIANT* v);
// Deep copy: a BSTR or an array is duplicated, an interface gets one more
// reference. A by-reference variant is copied as the reference. The
// destination is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts between the scalar types, texts and VT_EMPTY. Numbers convert to
// text with a decimal point and dates to their date text (see DateToText);
// texts convert to numbers when they hold one number and nothing else, and
// to VT_BOOL also when they say True or False, to VT_DATE also when they
// hold a date or time ("1/2/2026", "2026-01-02", "2 Jan 2026", "6:00 PM");
// a value outside the target's range gives DISP_E_OVERFLOW and a text that
// is not a number DISP_E_TYPEMISMATCH. A by-reference source is read through its reference; arrays give
// DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

namespace platform {

// A BSTR (or any terminated wide text) as UTF-8; null gives "".
std::string BstrToUtf8(const OLECHAR* text);
// A new BSTR holding the text; the caller frees it with SysFreeString.
BSTR Utf8ToBstr(std::string_view text);

// A date serial (VT_DATE) split into its calendar date and time of day. The
// whole part counts days from 30 December 1899; the fraction is the time of
// day, also for negative serials (-1.25 is 29 December 1899, 6:00 AM).
struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// False when the serial lies outside the years 100 to 9999 (or is not a
// number); parts may be null to check only that.
bool DateToParts(double serial, DateParts* parts);
// The serial as text: "7/16/2023" when it has no time of day, "6:00:00 PM"
// when it falls on day 0 (0 itself is "12:00:00 AM"), "7/16/2023 12:00:00 PM"
// otherwise. Empty when DateToParts refuses it.
std::string DateToText(double serial);

}  // namespace platform
