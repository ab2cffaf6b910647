/*
 * Calls the members of a spreadsheet server's automation objects late-bound, by numeric dispatch
 * id. The typed methods pick an id, flags and argument shape, often from the calling form, and
 * hand them through GetVariant, GetObject or the put helpers to Invoke, which makes the call and
 * turns a failed status into an exception. Object answers come back as VARIANTs that the caller
 * owns; a driver attached to one takes a reference of its own, so the VARIANT can be cleared
 * straight afterwards. Arguments mostly travel by address and must stay alive until the call
 * returns.
 */
#include "worksheet/excel/KExcelDispatch.h"

#include <algorithm>
#include <vector>

namespace {

// Member ids of the server's objects.
enum : DISPID {
  // These numbers go straight to Invoke with no lookup by name, so a wrong value would call some
  // other member instead of failing to compile.
  kValue = 0x06,
  kSelection = 0x93,
  kParent = 0x96,
  kName = 0x6E,
  kDelete = 0x75,
  kCount = 0x76,
  kItem = 0xAA,
  kNumberFormat = 0xC1,
  kRange = 0xC5,
  kSelect = 0xEB,
  kCells = 0xEE,
  kColumn = 0xF0,
  kEntireColumn = 0xF6,
  kEntireRow = 0xF7,
  kInsert = 0xFC,
  kRow = 0x101,
  kFormula = 0x105,
  kProtect = 0x11A,
  kActivate = 0x130,
  kActiveCell = 0x131,
  kActiveSheet = 0x133,
  kActiveWorkbook = 0x134,
  kDate1904 = 0x193,
  kUsedRange = 0x19C,
  kGoto = 0x1DB,
  kWorksheets = 0x1EE,
  kEnd = 0x1F4,
  kProtectStructure = 0x24C,
  kCursor = 0x489,
  kDefaultSaveFormat = 0x4B9,
  kMatch = 0x4040,
  kSumProduct = 0x40E4,
};

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kMethod = DISPATCH_METHOD;

// The result converted to `vt`, or a COleException with the conversion's
// status.
VARIANT Converted(VARIANT& value, VARTYPE vt) {
  VARIANT out;
  VariantInit(&out);
  const HRESULT hr = VariantChangeType(&out, &value, 0, vt);
  // The source is freed before the status is looked at, so it is released on both paths and the
  // caller must not read it afterwards.
  VariantClear(&value);
  if (FAILED(hr)) AfxThrowOleException(hr);
  return out;
}

}  // namespace

// The base class carries DISP_E_EXCEPTION, so a handler for COleException catches this type too;
// the server's own code is found only in m_scError.
KExcelDispatchException::KExcelDispatchException(SCODE error, WORD code, std::string description)
    : COleException(DISP_E_EXCEPTION), m_scError(error), m_wCode(code), m_strDescription(std::move(description)) {}

BOOL KExcelDispatchException::GetErrorMessage(std::string& text) const {
  if (m_strDescription.empty()) return COleException::GetErrorMessage(text);
  text = m_strDescription;
  return TRUE;
}

void KExcelDispatch::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
  // The old reference goes before the new pointer is stored. Attaching the pointer already held
  // therefore needs a further reference, which AttachVariant takes first.
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = autoRelease;
}

BOOL KExcelDispatch::AttachVariant(const VARIANT& object) {
  // A refused VARIANT leaves the driver as it was, with an object attached earlier still in place.
  if (object.vt != VT_DISPATCH || !object.pdispVal) return FALSE;
  object.pdispVal->AddRef();
  AttachDispatch(object.pdispVal, TRUE);
  return TRUE;
}

IDispatch* KExcelDispatch::DetachDispatch() {
  // No Release happens here: the reference the driver held passes to the caller.
  IDispatch* dispatch = m_lpDispatch;
  m_lpDispatch = nullptr;
  return dispatch;
}

void KExcelDispatch::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  // The pointer is nulled even when it was not owned, so a second call, or the destructor after
  // it, does nothing.
  m_lpDispatch = nullptr;
}

void KExcelDispatch::Invoke(DISPID id, WORD flags, VARIANT* result, std::initializer_list<VARIANT> args) const {
  if (!m_lpDispatch) AfxThrowOleException(E_POINTER);
  // Automation wants the last argument first.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  // For Match(value, lookup, matchType) the array sent starts with matchType. Only the VARIANT
  // structures are copied, so strings and objects in them still belong to the caller and are not
  // cleared here.
  std::reverse(reversed.begin(), reversed.end());
  // Automation wants the new value of a property put as a named argument with this id; gets and
  // methods pass no named arguments.
  DISPID putId = DISPID_PROPERTYPUT;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params{reversed.data(), put ? &putId : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
  VARIANT answer;
  VariantInit(&answer);
  EXCEPINFO excep{};
  UINT argErr = 0;
  const HRESULT hr = m_lpDispatch->Invoke(id, IID_NULL, 0, flags, &params, result ? &answer : nullptr, &excep, &argErr);
  if (hr == DISP_E_EXCEPTION) {
    // A server may postpone filling in the description, so this callback has to run before the
    // fields are read.
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    // The description is copied into the exception first, because the next call frees the strings
    // in excep.
    KExcelDispatchException e(excep.scode, excep.wCode, platform::BstrToUtf8(excep.bstrDescription));
    ClearExcepInfo(&excep);
    VariantClear(&answer);
    throw e;
  }
  if (FAILED(hr)) {
    VariantClear(&answer);
    AfxThrowOleException(hr);
  }
  // Ownership moves to the caller without a copy. This happens on success only, so after a throw
  // the caller's variable is untouched.
  if (result) *result = answer;
}

VARIANT KExcelDispatch::ByRef(VARIANT* value) {
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_VARIANT | VT_BYREF;
  // Only the address is stored: the VARIANT pointed to must outlive the call, and its owner still
  // clears it.
  ref.pvarVal = value;
  return ref;
}

VARIANT KExcelDispatch::GetVariant(DISPID id, WORD flags, std::initializer_list<VARIANT> args) const {
  // Needs no initialising, as Invoke either fills it or throws.
  VARIANT result;
  Invoke(id, flags, &result, args);
  return result;
}

VARIANT KExcelDispatch::GetObject(DISPID id, WORD flags, std::initializer_list<VARIANT> args) const {
  VARIANT result = GetVariant(id, flags, args);
  if (result.vt == VT_UNKNOWN) {
    IDispatch* dispatch = nullptr;
    // A failed query leaves dispatch null, which ends as VT_EMPTY below. A successful one adds its
    // own reference, so the IUnknown can then be cleared.
    if (result.punkVal) result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    VariantClear(&result);
    result.vt = VT_DISPATCH;
    result.pdispVal = dispatch;
  }
  if (result.vt == VT_DISPATCH && !result.pdispVal) result.vt = VT_EMPTY;
  // Callers can rely on exactly two outcomes, a non-null VT_DISPATCH or VT_EMPTY; a number or text
  // is freed and reported as a type mismatch.
  if (result.vt != VT_DISPATCH && result.vt != VT_EMPTY) {
    VariantClear(&result);
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
  }
  return result;
}

LONG KExcelDispatch::GetLong(DISPID id) const {
  VARIANT result = GetVariant(id, kGet);
  return Converted(result, VT_I4).lVal;
}

void KExcelDispatch::PutVariant(DISPID id, VARIANT* value) const {
  // The value goes by reference here, whereas PutLong sends its integer by value.
  Invoke(id, DISPATCH_PROPERTYPUT, nullptr, {ByRef(value)});
}

void KExcelDispatch::PutLong(DISPID id, LONG value) const {
  Invoke(id, DISPATCH_PROPERTYPUT, nullptr, {platform::MakeLong(value)});
}

void KExcelDispatch::CallDropping(DISPID id, std::initializer_list<VARIANT> args) const {
  if (m_nCallingForm == 2) {
    Invoke(id, kMethod, nullptr, args);
    return;
  }
  // The answer is asked for and cleared, so that an object or string in it is released.
  VARIANT dropped = GetVariant(id, kMethod, args);
  VariantClear(&dropped);
}

// --- Application -------------------------------------------------------------

VARIANT KExcelApplication::GetCursor() const { return GetVariant(kCursor, kGet); }
void KExcelApplication::SetCursor(VARIANT* value) const { PutVariant(kCursor, value); }
VARIANT KExcelApplication::GetActiveCell() const { return GetVariant(kActiveCell, kGet); }
LONG KExcelApplication::GetDefaultSaveFormat() const { return GetLong(kDefaultSaveFormat); }
void KExcelApplication::SetDefaultSaveFormat(LONG format) const { PutLong(kDefaultSaveFormat, format); }
VARIANT KExcelApplication::GetActiveSheet() const { return GetVariant(kActiveSheet, kGet); }
VARIANT KExcelApplication::GetActiveWorkbook() const { return GetVariant(kActiveWorkbook, kGet); }
VARIANT KExcelApplication::GetSelection() const { return GetVariant(kSelection, kGet); }

VARIANT KExcelApplication::Match(VARIANT* value, VARIANT* lookup, VARIANT* matchType) const {
  return GetVariant(kMatch, kMethod, {ByRef(value), ByRef(lookup), ByRef(matchType)});
}

VARIANT KExcelApplication::SumProduct(VARIANT* array1, VARIANT* array2) const {
  return GetVariant(kSumProduct, kMethod, {ByRef(array1), ByRef(array2)});
}

VARIANT KExcelApplication::Worksheets(VARIANT* index) const {
  if (m_nCallingForm == 2) {
    // The collection, then its Item; a collection that cannot be had falls
    // back to the older method form.
    VARIANT collection;
    VariantInit(&collection);
    try {
      // Only a failure to get the collection is swallowed; an exception from sheets.Item below
      // reaches the caller.
      collection = GetObject(kWorksheets, kGet);
    } catch (const COleException&) {
      VariantInit(&collection);
    }
    if (collection.vt == VT_DISPATCH) {
      KExcelWorksheets sheets(m_nCallingForm);
      // The driver holds its own reference, so clearing the VARIANT next does not drop the
      // collection before Item is called.
      sheets.AttachVariant(collection);
      VariantClear(&collection);
      return sheets.Item(index);
    }
  }
  return GetVariant(kWorksheets, kMethod, {ByRef(index)});
}

void KExcelApplication::Goto(VARIANT* reference, VARIANT* scroll) const {
  CallDropping(kGoto, {ByRef(reference), ByRef(scroll)});
}

// --- Workbook ----------------------------------------------------------------

VARIANT KExcelWorkbook::GetDate1904() const { return GetVariant(kDate1904, kGet); }
VARIANT KExcelWorkbook::GetParent() const { return GetVariant(kParent, kGet); }

void KExcelWorkbook::ProtectStructure(VARIANT* flag) const {
  if (m_nCallingForm != 2) {
    PutVariant(kProtectStructure, flag);
    return;
  }
  VARIANT password = ExcelText("");
  VARIANT structure;
  VariantInit(&structure);
  // The flag may arrive as any type that converts to a boolean. Whatever the reason for a failed
  // conversion, the text is freed and a type mismatch is thrown.
  if (FAILED(VariantChangeType(&structure, flag, 0, VT_BOOL))) {
    VariantClear(&password);
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
  }
  VARIANT windows = platform::MakeBool(false);
  try {
    Invoke(kProtect, kMethod, nullptr, {ByRef(&password), ByRef(&structure), ByRef(&windows)});
  } catch (...) {
    VariantClear(&password);
    throw;
  }
  VariantClear(&password);
}

void KExcelWorkbook::Activate() const { CallDropping(kActivate); }

// --- Worksheet ---------------------------------------------------------------

VARIANT KExcelWorksheet::GetName() const {
  VARIANT name = GetVariant(kName, kGet);
  // In form 2 the caller gets a BSTR or an exception; the older forms pass on the type the server
  // answered.
  if (m_nCallingForm == 2) return Converted(name, VT_BSTR);
  return name;
}

VARIANT KExcelWorksheet::GetParent() const { return GetVariant(kParent, kGet); }
VARIANT KExcelWorksheet::GetUsedRange() const { return GetVariant(kUsedRange, kGet); }
VARIANT KExcelWorksheet::Activate() const { return GetVariant(kActivate, kMethod); }
void KExcelWorksheet::Select(VARIANT* replace) const { CallDropping(kSelect, {ByRef(replace)}); }

VARIANT KExcelWorksheet::Cells(VARIANT* row, VARIANT* column) const {
  if (m_nCallingForm == 2) {
    VARIANT all = GetObject(kCells, kGet);
    // An empty answer goes on to the method form below, but an exception from GetObject is not
    // caught here, unlike in Worksheets.
    if (all.vt == VT_DISPATCH) {
      KExcelRange cells(m_nCallingForm);
      cells.AttachVariant(all);
      VariantClear(&all);
      return cells.Item(row, column);
    }
  }
  return GetVariant(kCells, kMethod, {ByRef(row), ByRef(column)});
}

VARIANT KExcelWorksheet::Range(VARIANT* cell1, VARIANT* cell2) const {
  const bool second = cell2 && cell2->vt != VT_EMPTY;
  if (m_nCallingForm == 2) {
    if (second) return GetObject(kRange, kGet, {ByRef(cell1), ByRef(cell2)});
    return GetObject(kRange, kGet, {ByRef(cell1)});
  }
  // The older forms are sent two arguments in every case, with this marker standing in for an
  // absent second cell. It is a local because its address is passed.
  VARIANT missing = platform::MakeMissing();
  return GetVariant(kRange, kMethod, {ByRef(cell1), ByRef(second ? cell2 : &missing)});
}

VARIANT KExcelWorksheet::Range(const char* address) const {
  VARIANT text = ExcelText(address);
  VARIANT range;
  try {
    // Form 2 yields an object or VT_EMPTY, while the older forms may yield any type, so callers
    // check the result with AttachVariant.
    range = m_nCallingForm == 2 ? GetObject(kRange, kGet, {ByRef(&text)}) : GetVariant(kRange, kMethod, {ByRef(&text)});
  } catch (...) {
    VariantClear(&text);
    throw;
  }
  VariantClear(&text);
  return range;
}

VARIANT KExcelWorksheets::Item(VARIANT* index) const {
  if (m_nCallingForm == 2) return GetObject(kItem, kGet, {ByRef(index)});
  return GetVariant(kItem, kMethod, {ByRef(index)});
}

// --- Range ---------------------------------------------------------------------

VARIANT KExcelRange::GetValue() const { return GetVariant(kValue, kGet); }
void KExcelRange::SetFormula(VARIANT* value) const { PutVariant(kFormula, value); }
VARIANT KExcelRange::GetNumberFormat() const { return GetVariant(kNumberFormat, kGet); }
void KExcelRange::SetNumberFormat(VARIANT* value) const { PutVariant(kNumberFormat, value); }

LONG KExcelRange::GetColumn() const {
  if (m_nCallingForm == 2) return GetLong(kColumn);
  VARIANT column = GetVariant(kColumn, kGet);
  return Converted(column, VT_I2).iVal;
}

LONG KExcelRange::GetRow() const {
  if (m_nCallingForm == 2) return GetLong(kRow);
  VARIANT row = GetVariant(kRow, kGet);
  return Converted(row, VT_I2).iVal;
}

LONG KExcelRange::GetCount() const {
  if (m_nCallingForm == 2) return GetLong(kCount);
  VARIANT count = GetVariant(kCount, kGet);
  // The older forms read the count through a double, which is then cut to a whole number.
  return static_cast<LONG>(Converted(count, VT_R8).dblVal);
}

VARIANT KExcelRange::GetEntireColumn() const {
  if (m_nCallingForm == 2) return GetObject(kEntireColumn, kGet);
  // Form 1 reads the property and form 0 calls it as a method; this is where those two forms part.
  return GetVariant(kEntireColumn, m_nCallingForm == 1 ? kGet : kMethod);
}

VARIANT KExcelRange::GetEntireRow() const {
  if (m_nCallingForm == 2) return GetObject(kEntireRow, kGet);
  return GetVariant(kEntireRow, m_nCallingForm == 1 ? kGet : kMethod);
}

VARIANT KExcelRange::End(VARIANT* direction) const {
  if (m_nCallingForm == 2) {
    VARIANT shortValue;
    VariantInit(&shortValue);
    // The direction is narrowed to 16 bits and then sent by value as a 32-bit integer; xlUp,
    // -4162, fits. If it does not convert, the short field is read as it stands.
    const SHORT value = SUCCEEDED(VariantChangeType(&shortValue, direction, 0, VT_I2)) ? shortValue.iVal : direction->iVal;
    return GetObject(kEnd, kGet, {platform::MakeLong(value)});
  }
  return GetVariant(kEnd, kMethod, {ByRef(direction)});
}

VARIANT KExcelRange::Item(VARIANT* row, VARIANT* column) const {
  return GetVariant(kItem, m_nCallingForm == 2 ? kGet : kMethod, {ByRef(row), ByRef(column)});
}

void KExcelRange::Insert(VARIANT* shift) const { CallDropping(kInsert, {ByRef(shift)}); }
void KExcelRange::Delete(VARIANT* shift) const { CallDropping(kDelete, {ByRef(shift)}); }
VARIANT KExcelRange::Activate() const { return GetVariant(kActivate, kMethod); }
// No result is requested in any form, so nothing needs clearing.
void KExcelRange::Select() const { Invoke(kSelect, kMethod, nullptr, {}); }

VARIANT ExcelShort(SHORT value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}

VARIANT ExcelText(std::string_view text) { return platform::MakeText(text); }
