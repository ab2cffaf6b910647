/*
 * Implements arrays with one or more dimensions whose element type is known at run time. An array
 * is a header with its bounds plus a separate data block, in which the first index varies fastest
 * while the bounds are stored last dimension first. The array owns its elements: CopyElement
 * duplicates strings, variants and references on the way in and out, and ReleaseElements gives
 * them up. Unused slots are kept zeroed, which reads as a null pointer or an empty variant, so
 * partly filled arrays can be released like full ones. A lock count makes destroying, resizing and
 * replacing elements fail while it is above zero.
 */
#include "platform/oleaut/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/oleaut/dispatch.h"

namespace {

// Zero marks a type that cannot be an element; SafeArrayCreate refuses it.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// One dimension without elements makes the whole count 0.
size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) n *= psa->rgsabound[d].cElements;
  return n;
}

// Frees what the elements own, from first to first + count.
void ReleaseElements(SAFEARRAY* psa, size_t first, size_t count) {
  auto* base = static_cast<unsigned char*>(psa->pvData) + first * psa->cbElements;
  for (size_t i = 0; i < count; ++i) {
    void* p = base + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR: SysFreeString(*static_cast<BSTR*>(p)); break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (*static_cast<IUnknown**>(p) != nullptr) (*static_cast<IUnknown**>(p))->Release();
        break;
      case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
      default: break;
    }
  }
  // Leaves the slots as null or VT_EMPTY, so releasing them again or storing into them does not
  // touch the freed values.
  std::memset(base, 0, count * psa->cbElements);
}

// Copies one element into zeroed storage.
HRESULT CopyElement(VARTYPE vt, void* dest, const void* src, ULONG size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR s = *static_cast<const BSTR*>(src);
      BSTR copy = nullptr;
      if (s != nullptr) {
        copy = SysAllocStringLen(s, SysStringLen(s));
        if (copy == nullptr) return E_OUTOFMEMORY;
      }
      *static_cast<BSTR*>(dest) = copy;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown* const*>(src);
      if (u != nullptr) u->AddRef();
      *static_cast<IUnknown**>(dest) = u;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy clears its destination, so the destination must be a valid empty variant
      // first.
      VariantInit(static_cast<VARIANT*>(dest));
      return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
    default:
      std::memcpy(dest, src, size);
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  if (size == 0 || cDims == 0 || cDims > 60 || bounds == nullptr) return nullptr;
  size_t count = 1;
  for (UINT d = 0; d < cDims; ++d) {
    const size_t n = bounds[d].cElements;
    // Divides instead of multiplying, so the test itself cannot overflow; n is checked first
    // because a dimension may have 0 elements.
    if (n != 0 && count > std::numeric_limits<size_t>::max() / 2 / size / n) return nullptr;
    count *= n;
  }
  if (count > (size_t{1} << 34) / size) return nullptr;  // 16 GB: refuse rather than fail later
  // The record already has room for one bound, so only the further dimensions add to its size.
  const size_t header = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, header));
  if (psa == nullptr) return nullptr;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->cbElements = size;
  psa->vt = vt;
  psa->fFeatures = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) psa->fFeatures |= FADF_BSTR;
  if (vt == VT_VARIANT) psa->fFeatures |= FADF_VARIANT;
  if (vt == VT_DISPATCH) psa->fFeatures |= FADF_DISPATCH;
  if (vt == VT_UNKNOWN) psa->fFeatures |= FADF_UNKNOWN;
  // The caller gives the first dimension first; the record keeps it last.
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = bounds[d];
  // Zeroed memory gives valid empty elements. At least one element is allocated, because calloc
  // may return null for a size of 0, which would look like a failure.
  psa->pvData = std::calloc(count == 0 ? 1 : count, size);
  if (psa->pvData == nullptr) {
    std::free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

// A null array counts as destroyed. A locked one is refused and stays whole.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ReleaseElements(psa, 0, ElementCount(psa));
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (psa == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lower) {
  if (psa == nullptr || lower == nullptr) return E_INVALIDARG;
  // Dimensions are counted from 1, and dimension 1 sits at the end of rgsabound.
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *lower = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

// The result is lower bound plus count minus 1: 5 elements from 1 end at 5, and an empty dimension
// from 0 ends at -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* upper) {
  if (psa == nullptr || upper == nullptr) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *upper = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

// Gives a pointer into the array's own storage, not a copy. It takes no lock, and SafeArrayRedim
// may move the data and leave the pointer stale.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element) {
  if (psa == nullptr || indices == nullptr || element == nullptr) return E_INVALIDARG;
  size_t offset = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
    const long long i = static_cast<long long>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<long long>(b.cElements)) return DISP_E_BADINDEX;
    // With dimensions of 3 and 4 elements, both from 0, the indices 1 and 2 give 1 + 2 * 3 = 7.
    offset += static_cast<size_t>(i) * stride;
    stride *= b.cElements;
  }
  *element = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
  return S_OK;
}

// The caller gets its own copy and must release it. The old content of value is overwritten
// without being released, and value must have room for one element.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value) {
  if (value == nullptr) return E_INVALIDARG;
  void* p = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &p);
  if (FAILED(hr)) return hr;
  return CopyElement(psa->vt, value, p, psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* value) {
  // A null value is allowed for strings, where it stores a null BSTR. A null array is left for
  // SafeArrayPtrOfIndex to refuse.
  if (value == nullptr && psa != nullptr && psa->vt != VT_BSTR) return E_INVALIDARG;
  void* p = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &p);
  if (FAILED(hr)) return hr;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // For strings the value is the text itself.
  const void* src = psa->vt == VT_BSTR ? static_cast<const void*>(&value) : value;
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)] = {};
  // The new element is complete before the old one is released, so a failed copy leaves the array
  // unchanged and value may even refer to the element being replaced.
  hr = CopyElement(psa->vt, fresh, src, psa->cbElements);
  if (FAILED(hr)) return hr;
  ReleaseElements(psa, static_cast<size_t>((static_cast<unsigned char*>(p) - static_cast<unsigned char*>(psa->pvData)) / psa->cbElements), 1);
  // The bytes move into the slot and ownership goes with them, so fresh must not be released.
  std::memcpy(p, fresh, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  // Locks nest: each one needs its own SafeArrayUnlock before the array can be changed or
  // destroyed.
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  // Refuses an unlock without a lock, as the count must not go below zero.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (psa == nullptr || data == nullptr) return E_INVALIDARG;
  // Holds a lock while the caller uses the raw pointer, so the block is neither moved nor freed.
  // SafeArrayUnaccessData ends it.
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // A null array copies to a null array, which counts as success.
  if (psa == nullptr) return S_OK;
  std::vector<SAFEARRAYBOUND> bounds(psa->cDims);
  // Turns the stored order back into first dimension first, the order SafeArrayCreate expects.
  for (USHORT d = 0; d < psa->cDims; ++d) bounds[d] = psa->rgsabound[psa->cDims - 1 - d];
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, bounds.data());
  if (copy == nullptr) return E_OUTOFMEMORY;
  const size_t n = ElementCount(psa);
  for (size_t i = 0; i < n; ++i) {
    HRESULT hr = CopyElement(psa->vt, static_cast<unsigned char*>(copy->pvData) + i * psa->cbElements,
                             static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements, psa->cbElements);
    if (FAILED(hr)) {
      // The slots not yet copied are still zeroed, so the partial copy can be destroyed normally.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

// Changes only the last dimension. Its index varies slowest, so the remaining elements keep their
// offsets and growing or shrinking happens at the end of the block.
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* newBound) {
  if (psa == nullptr || newBound == nullptr) return E_INVALIDARG;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // rgsabound[0] is the last dimension, whose elements are the slowest.
  size_t innerCount = 1;
  for (USHORT d = 1; d < psa->cDims; ++d) innerCount *= psa->rgsabound[d].cElements;
  const size_t oldCount = innerCount * psa->rgsabound[0].cElements;
  const size_t newCount = innerCount * newBound->cElements;
  // Tested before anything is released, so a request that is too large leaves the array as it was.
  if (newBound->cElements != 0 && innerCount > (size_t{1} << 34) / psa->cbElements / newBound->cElements) {
    return E_OUTOFMEMORY;
  }
  // Elements cut off must give up what they own while their slots still exist. Shrinking 3 by 4 to
  // 3 by 2 releases 6 elements from position 6 on.
  if (newCount < oldCount) ReleaseElements(psa, newCount, oldCount - newCount);
  // Asks for at least one byte, since realloc with size 0 may free the block and return null.
  void* data = std::realloc(psa->pvData, newCount == 0 ? 1 : newCount * psa->cbElements);
  if (data == nullptr) return E_OUTOFMEMORY;
  psa->pvData = data;
  if (newCount > oldCount) {
    // realloc leaves the added part uninitialized; zeroing it makes the new elements valid empty
    // ones.
    std::memset(static_cast<unsigned char*>(data) + oldCount * psa->cbElements, 0,
                (newCount - oldCount) * psa->cbElements);
  }
  // Set only once the data block matches, as ElementCount relies on the bounds. The lower bound
  // may change along with the count.
  psa->rgsabound[0] = *newBound;
  return S_OK;
}
