// SAFEARRAY: automation arrays of one or more dimensions, each with its own
// lower bound.
//
// The elements of an array are stored in one block, the first index running
// fastest (as automation lays them out). The bounds are kept in rgsabound in
// reverse order of the dimensions: rgsabound[0] describes the LAST dimension,
// so that SafeArrayGetLBound(psa, 1, ...) reads rgsabound[cDims - 1].
// Element types: every scalar VARTYPE, VT_BSTR, VT_VARIANT, VT_DISPATCH and
// VT_UNKNOWN; the array owns its strings, variants and interface references.
#pragma once

#include "platform/oleaut/oleauto.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

// In memory only; pvData is pointer-sized. The element type is kept beside
// the features (FADF_HAVEVARTYPE) so SafeArrayGetVartype can answer.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  VARTYPE vt;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries
};
using LPSAFEARRAY = SAFEARRAY*;

constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);

// Null for an element type that arrays cannot hold, no dimensions, more than
// 60 dimensions or a size that does not fit in memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// DISP_E_ARRAYISLOCKED while AccessData has not been undone.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// Dimensions count from 1; DISP_E_BADINDEX for another.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lower);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* upper);
// indices holds one index per dimension, the first dimension first.
// DISP_E_BADINDEX when one is outside its bounds. GetElement copies: a BSTR
// or VARIANT is duplicated, an interface gets a reference. PutElement takes a
// pointer to the value (for VT_BSTR the BSTR itself, for interfaces the
// pointer) and stores a copy.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* value);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
// A deep copy.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
// Changes the LAST dimension's bounds (the only one that may change), keeping
// the elements that still fit; new elements are zero (Empty).
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* newBound);
