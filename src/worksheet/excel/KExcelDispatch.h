// Thin drivers of the workbook server's automation objects (Application,
// Workbook, Worksheet, Worksheets, Range), called by dispatch id.
//
// Every driver carries a calling form, because the servers of embedded
// workbooks want different invocations for the same member:
//   0  older workbooks (Excel.Sheet.5) that take object-returning members as
//      method calls;
//   1  older workbooks that refuse that and want property reads returning
//      VARIANTs (the item finds out by trying);
//   2  newer workbooks (Excel.Sheet.8): typed properties and collections
//      with an Item property.
// Object results come back as VARIANTs of type VT_DISPATCH in every form;
// integer results as 32-bit integers. VARIANT arguments are passed by
// reference. Callers clear the VARIANTs they receive.
//
// A failure the server describes (DISP_E_EXCEPTION) is thrown as a
// KExcelDispatchException, any other failed invocation as a COleException;
// the drivers let both pass to their callers.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/core/afxexcept.h"
#include "platform/oleaut/dispatch.h"

// Constants callers pass to the server.
constexpr LONG xlUp = -4162;
constexpr LONG xlShiftUp = -4162;
constexpr LONG xlShiftToLeft = -4159;
constexpr LONG xlShiftDown = -4121;
constexpr LONG xlShiftToRight = -4161;
constexpr LONG xlWait = 2;
constexpr LONG xlExcel5 = 39;
constexpr LONG xlExcel9795 = 43;
constexpr LONG xlWorkbookNormal = -4143;

// A failure described by the server: m_sc is DISP_E_EXCEPTION, m_scError the
// server's own code, m_wCode and m_strDescription what it said.
class KExcelDispatchException : public COleException {
 public:
  KExcelDispatchException(SCODE error, WORD code, std::string description);
  BOOL GetErrorMessage(std::string& text) const override;

  SCODE m_scError;
  WORD m_wCode;
  std::string m_strDescription;
};

class KExcelDispatch {
 public:
  explicit KExcelDispatch(int callingForm = 0) : m_nCallingForm(callingForm) {}
  KExcelDispatch(const KExcelDispatch&) = delete;
  KExcelDispatch& operator=(const KExcelDispatch&) = delete;
  virtual ~KExcelDispatch() { ReleaseDispatch(); }

  // Takes the pointer (owning one reference when autoRelease); the one held
  // before is released.
  void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
  // Takes the object of a VT_DISPATCH VARIANT with a reference of its own
  // (the VARIANT keeps its own); FALSE (and nothing attached) for any other
  // VARIANT.
  BOOL AttachVariant(const VARIANT& object);
  IDispatch* DetachDispatch();
  void ReleaseDispatch();
  IDispatch* GetDispatch() const { return m_lpDispatch; }
  bool IsAttached() const { return m_lpDispatch != nullptr; }

  void SetCallingForm(int form) { m_nCallingForm = form; }
  int GetCallingForm() const { return m_nCallingForm; }

  IDispatch* m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;

 protected:
  // One invocation: args in the order the member declares them (copied into
  // the call in reverse order, as automation wants); the result, when
  // asked for, is what the server answered. Throws as described above; a
  // call without an object throws COleException E_POINTER.
  void Invoke(DISPID id, WORD flags, VARIANT* result, std::initializer_list<VARIANT> args) const;
  // A VARIANT argument passed by reference.
  static VARIANT ByRef(VARIANT* value);
  // The result of a get or method call as a VARIANT (VT_EMPTY when none).
  VARIANT GetVariant(DISPID id, WORD flags, std::initializer_list<VARIANT> args = {}) const;
  // A get answering an object, wrapped as VT_DISPATCH (VT_EMPTY for null).
  VARIANT GetObject(DISPID id, WORD flags, std::initializer_list<VARIANT> args = {}) const;
  LONG GetLong(DISPID id) const;
  void PutVariant(DISPID id, VARIANT* value) const;
  void PutLong(DISPID id, LONG value) const;
  // A method whose result is not wanted (the older forms answer a VARIANT
  // that is dropped).
  void CallDropping(DISPID id, std::initializer_list<VARIANT> args = {}) const;

  int m_nCallingForm;
};

class KExcelApplication : public KExcelDispatch {
 public:
  explicit KExcelApplication(int callingForm = 0) : KExcelDispatch(callingForm) {}
  VARIANT GetCursor() const;
  void SetCursor(VARIANT* value) const;
  VARIANT GetActiveCell() const;
  LONG GetDefaultSaveFormat() const;
  void SetDefaultSaveFormat(LONG format) const;
  VARIANT GetActiveSheet() const;
  VARIANT GetActiveWorkbook() const;
  VARIANT GetSelection() const;
  VARIANT Match(VARIANT* value, VARIANT* lookup, VARIANT* matchType) const;
  VARIANT SumProduct(VARIANT* array1, VARIANT* array2) const;
  VARIANT Worksheets(VARIANT* index) const;
  void Goto(VARIANT* reference, VARIANT* scroll) const;
};

class KExcelWorkbook : public KExcelDispatch {
 public:
  explicit KExcelWorkbook(int callingForm = 0) : KExcelDispatch(callingForm) {}
  VARIANT GetDate1904() const;
  VARIANT GetParent() const;
  // Structure protection on (a true flag) or off: Protect in form 2, the
  // ProtectStructure property in the older forms.
  void ProtectStructure(VARIANT* flag) const;
  void Activate() const;
};

class KExcelWorksheet : public KExcelDispatch {
 public:
  explicit KExcelWorksheet(int callingForm = 0) : KExcelDispatch(callingForm) {}
  VARIANT GetName() const;
  VARIANT GetParent() const;
  VARIANT GetUsedRange() const;
  VARIANT Activate() const;
  void Select(VARIANT* replace) const;
  VARIANT Cells(VARIANT* row, VARIANT* column) const;
  // cell2 may be null or VT_EMPTY: then one argument is passed.
  VARIANT Range(VARIANT* cell1, VARIANT* cell2) const;
  VARIANT Range(const char* address) const;
};

class KExcelWorksheets : public KExcelDispatch {
 public:
  explicit KExcelWorksheets(int callingForm = 0) : KExcelDispatch(callingForm) {}
  VARIANT Item(VARIANT* index) const;
};

class KExcelRange : public KExcelDispatch {
 public:
  explicit KExcelRange(int callingForm = 0) : KExcelDispatch(callingForm) {}
  VARIANT GetValue() const;
  void SetFormula(VARIANT* value) const;
  VARIANT GetNumberFormat() const;
  void SetNumberFormat(VARIANT* value) const;
  LONG GetColumn() const;
  LONG GetRow() const;
  LONG GetCount() const;
  VARIANT GetEntireColumn() const;
  VARIANT GetEntireRow() const;
  VARIANT End(VARIANT* direction) const;
  VARIANT Item(VARIANT* row, VARIANT* column) const;
  void Insert(VARIANT* shift) const;
  void Delete(VARIANT* shift) const;
  VARIANT Activate() const;
  void Select() const;
};

// Small VARIANT makers of the argument types the callers pass.
VARIANT ExcelShort(SHORT value);
VARIANT ExcelText(std::string_view text);  // BSTR, freed by VariantClear
