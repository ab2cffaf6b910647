// The automation objects: Application, Notebooks, Notebook, NotebookItems
// with its item factory and enumerator, the item base, the data item,
// DataTable, NamedDataRanges and NamedDataRange. Callers use Automation.h;
// this header is for the item classes built on these bases.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "foundation/KCellValue.h"

class CWnd;
class CFrameWnd;
class CView;
class KDataTable;
class KItem;
class KNBDirectoryEntry;
class KNBSummaryInfo;
class KNotebookApp;
class KAutoNotebookItems;
class KAutoNamedDataRanges;

namespace automation {

using platform::BstrToUtf8;
using platform::Utf8ToBstr;

// Raises an automation failure with the text (and code) given.
[[noreturn]] void Raise(const std::string& text, WORD code = 0xFFFF);
// The argument copied through one reference level; the failure text when
// the copy fails.
VARIANT CopyArgument(const VARIANT* arg, const char* failureText);
// A clipboard format argument (the first): a name gives its registered
// format, a number its low 16 bits, a missing argument 0.
UINT ClipboardFormatArgument(const platform::DispatchCall& call);
// The index argument of an Item member, copied through a reference
// ("Error dereferencing variants" when that fails). An empty index answers
// the collection itself: true, with the result set.
bool ItemIndexIsEmpty(IDispatch* collection, const VARIANT* arg, VARIANT& index, VARIANT* result);
// Result setters; a null object gives Nothing.
void SetDispatch(VARIANT* result, IDispatch* object);
void SetBool(VARIANT* result, bool value);
void SetLong(VARIANT* result, LONG value);
void SetShort(VARIANT* result, SHORT value);
void SetText(VARIANT* result, const std::string& text);
// The value of a property put, converted; a value that does not convert
// raises the conversion error.
LONG ValueLong(const platform::DispatchCall& call);
bool ValueBool(const platform::DispatchCall& call);
std::string ValueText(const platform::DispatchCall& call);
// Top, Left, Height or Width of a frame window (edge 0 to 3), read or, for
// a put, set: the window rectangle in screen coordinates (screen) or in its
// parent's client coordinates (unless it is a pop-up); without a frame the
// getters give -1 for Top and Left and 0 for Height and Width and the
// setters do nothing. Left and Top move keeping the size.
enum FrameEdge { kTop, kLeft, kHeight, kWidth };
void FrameGeometry(CWnd* frame, FrameEdge edge, bool screen, const platform::DispatchCall& call, VARIANT* result);
// The Application object with a reference, or null when none exists.
IDispatch* ApplicationRef();
// Every open notebook of the application's templates, in template order.
std::vector<KNotebookDoc*> OpenNotebooks();
bool IsOpenNotebook(const KNotebookDoc* doc);
// Whether the notebook an object was made for (its address and serial
// number) is still open: another notebook may have taken a closed one's
// address.
bool IsOpenNotebook(const KNotebookDoc* doc, unsigned long long serialNumber);
// Ends a notebook for the Close members: its Notebook object is cut loose,
// its changes are discarded (keep: see CloseDiscardingChanges) and it is
// closed as File Close closes it, without recording the close. The
// program's own notebooks are only hidden, as Close All leaves them. A
// notebook that cannot close now (an item prints or is busy) raises the
// reason and is left as it was.
void CloseNotebookDiscarding(KNotebookDoc* doc, BOOL keep);
// Raises the reason a notebook cannot close now, if there is one.
void RaiseIfCloseRefused(KNotebookDoc* doc);

// An enumerator that takes elements by position: fetch fills the VARIANT
// and answers false past the end. With sharedPosition the enumerator moves
// its owner's position (the owner is held while the enumerator lives); a
// clone gets a position of its own. With strictFetched, Next of more than
// one element without a fetched pointer is refused (E_INVALIDARG).
IEnumVARIANT* NewIndexEnumerator(IUnknown* owner, LONG* sharedPosition, std::function<bool(LONG, VARIANT*)> fetch,
                                 std::function<LONG()> count, bool strictFetched);

// A counted object with a member table.
class Object : public platform::DispatchObject {
 public:
  ULONG Ref() { return AddRef(); }
};

}  // namespace automation

class KAutoApplication : public automation::Object {
 public:
  static KAutoApplication* GetInstance(bool create);
  IDispatch* NotebooksRef();

 private:
  KAutoApplication();
  ~KAutoApplication() override;
  CWnd* MainWindow() const;
  KNotebookApp* m_pApp;
  BOOL m_bInteractive = TRUE;
  IDispatch* m_pNotebooks = nullptr;
};

// The Notebook object of one document: kept by the program (one reference)
// while the document is open.
class KAutoNotebook : public automation::Object {
 public:
  explicit KAutoNotebook(KNotebookDoc* doc);
  // The document while it is still an open notebook; detaches otherwise.
  KNotebookDoc* Document();
  KAutoNotebookItems* Items();
  void OnEntryDeleted(KNBDirectoryEntry* entry);
  void DetachDocument();
  // Whether the object stands for this open notebook (not for a closed one
  // that lay at its address).
  bool StandsFor(const KNotebookDoc* doc) const {
    return doc == m_pDoc && automation::IsOpenNotebook(doc, m_nSerialNumber);
  }

 private:
  ~KAutoNotebook() override;
  void SaveAs(const std::string& file);
  KNotebookDoc* m_pDoc;
  unsigned long long m_nSerialNumber;
  KAutoNotebookItems* m_pItems = nullptr;
};

class KAutoNotebookItem;

class KAutoNotebookItems : public automation::Object {
 public:
  explicit KAutoNotebookItems(KAutoNotebook* notebook, KNotebookDoc* doc);
  KNotebookDoc* Document();
  // The factory's object for the entry (one reference for the caller), or null.
  IDispatch* GetItemDispatch(KNBDirectoryEntry* entry, bool init);
  // Null when the entry is not in this document's directory.
  IDispatch* FindItemObject(KNBDirectoryEntry* entry);
  void AddItemObject(KAutoNotebookItem* item) { m_items.push_back(item); }
  void RemoveItemObject(KAutoNotebookItem* item);
  void OnEntryDeleted(KNBDirectoryEntry* entry);
  void DisconnectAll();
  bool HasEntry(const KNBDirectoryEntry* entry);
  LONG EntryCount();
  KNBDirectoryEntry* EntryAt(LONG index);
  IDispatch* NotebookRef();

 private:
  ~KAutoNotebookItems() override;
  // Frees the index copy it is given, also when it raises.
  KNBDirectoryEntry* ResolveEntry(VARIANT& index);
  KAutoNotebook* m_pNotebook;  // not counted; cleared on disconnection
  KNotebookDoc* m_pDoc;
  unsigned long long m_nSerialNumber;
  std::vector<KAutoNotebookItem*> m_items;
};

class KAutoNotebookItem : public automation::Object {
 public:
  KAutoNotebookItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
  // The live items collection (null once disconnected).
  KAutoNotebookItems* Items() const { return m_pItems; }
  virtual void Disconnect();
  virtual BOOL InitNewItem() { return TRUE; }
  virtual CFrameWnd* GetItemFrame();
  KNBDirectoryEntry* Entry() const { return m_pEntry; }

 protected:
  ~KAutoNotebookItem() override;
  // The entry while it is still in its notebook; raises the deleted-item text.
  KNBDirectoryEntry* CheckedEntry();
  KItem* GetOpenItem();
  CWnd* GetItemWindow();
  CView* GetItemView();
  KNBSummaryInfo* GetSummary();
  void SendEditCommand(UINT command);
  // The open item closes itself (saving when asked); the entry is marked closed.
  void CloseItem(bool save);
  // Writes the open item to the file in the format named; false when it was
  // not written (raises for item types that cannot be exported).
  bool ExportItem(KNBDirectoryEntry* entry, const std::string& file, const std::string& format);
  std::vector<platform::DispatchMember> BaseMembers();
  KAutoNotebookItems* m_pItems;
  KNBDirectoryEntry* m_pEntry;
};

class KAutoDataTable;

class KAutoDataItem : public KAutoNotebookItem {
 public:
  KAutoDataItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
  void Disconnect() override;
  virtual void ForgetDataTable(KAutoDataTable* table) {
    if (m_pDataTable == table) m_pDataTable = nullptr;
  }
  virtual void ReleaseDataTable();
  KDataTable* OpenDataTable();
  // The table the open item's view has now, or null; never raises.
  KDataTable* CurrentDataTable();
  // Whether a table this item gave out is still the one it stands for.
  virtual bool IsLiveTable(KDataTable* table) { return table && CurrentDataTable() == table; }

 protected:
  // The item base's members with the data item's (DataTable, and Close
  // releasing the table first).
  std::vector<platform::DispatchMember> DataMembers();
  KAutoDataTable* m_pDataTable = nullptr;  // not counted
};

// The object of an Excel worksheet entry and the base of the native
// worksheet's: cell formats, selection, cursor, insertion and deletion,
// sorting, the mesh and ternary column operations over the item's data view.
class KAutoWorksheetEditItem : public KAutoDataItem {
 public:
  KAutoWorksheetEditItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);

 protected:
  std::vector<platform::DispatchMember> EditMembers();
};

// The object of a native worksheet entry: what only the program's own grid
// offers (insertion mode, the column statistics and their data table,
// transposed paste, write protection, region borders).
class KAutoNativeWorksheetItem : public KAutoWorksheetEditItem {
 public:
  KAutoNativeWorksheetItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
  void ForgetDataTable(KAutoDataTable* table) override;
  void ReleaseDataTable() override;
  bool IsLiveTable(KDataTable* table) override;

 private:
  ~KAutoNativeWorksheetItem() override;
  void ReleaseStatistics();
  KDataTable* m_pStatsTable = nullptr;         // owned
  KAutoDataTable* m_pStatsDataTable = nullptr;  // not counted
  HWND m_hStatsGrid = nullptr;                  // the sheet it reads
};

// The object of a report entry: its text, selected text and selection
// through the open report's editor.
class KAutoReportItem : public KAutoNotebookItem {
 public:
  KAutoReportItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
};

// The object of a macro entry: the item members with the macro's Text and
// Run, and Close through the macro item.
class KAutoMacroEntryItem : public KAutoNotebookItem {
 public:
  KAutoMacroEntryItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
};

// A transform made by NotebookItems.Add(9): no entry; its own name, text,
// variable lines and angle unit, run on the active notebook's worksheet.
class KAutoTransformItem : public KAutoNotebookItem {
 public:
  explicit KAutoTransformItem(KAutoNotebookItems* items);

 private:
  ~KAutoTransformItem() override;
  struct State;
  State* m_pState;
};

// An argument that is an array of integer pairs (selections, extents): read
// from a one-dimensional array of VARIANTs holding an even number of values,
// or made for a result.
class KPairArray {
 public:
  // Raises the conversion texts when the argument is not such an array.
  explicit KPairArray(const VARIANT& argument);
  ~KPairArray();
  KPairArray(const KPairArray&) = delete;
  KPairArray& operator=(const KPairArray&) = delete;
  LONG GetPairCount() const { return (m_upper - m_lower + 1) / 2; }
  // The pairs in order; raises the conversion error for an element that is
  // not a number.
  std::vector<std::pair<LONG, LONG>> GetPairs() const;
  // A one-dimensional array of VT_I4 values from index 0: first, second, ...
  static VARIANT MakeVariant(const std::vector<std::pair<LONG, LONG>>& pairs);

 private:
  VARIANT m_copy{};
  LONG m_lower = 0;
  LONG m_upper = -1;
};

class KAutoDataTable : public automation::Object {
 public:
  KAutoDataTable(KAutoDataItem* owner, KDataTable* table);
  void Disconnect();
  // The table while the item that gave it is still open with it;
  // disconnects otherwise (the item may have been closed through another
  // object or the user interface).
  KDataTable* Table();
  void Register(KAutoNamedDataRanges* ranges) { m_ranges.push_back(ranges); }
  void Unregister(KAutoNamedDataRanges* ranges);
  static void CellToVariant(const KCellValue& cell, VARIANT* out);
  // Raises the conversion error for a value that does not convert.
  static void VariantToCell(const VARIANT& value, KCellValue& cell);
  static void TextToCell(const std::string& text, KCellValue& cell);
  VARIANT GetData(LONG left, LONG top, LONG right, LONG bottom);
  void PutData(const VARIANT* data, LONG left, LONG top);

 private:
  ~KAutoDataTable() override;
  KAutoDataItem* m_pOwner;  // counted
  KDataTable* m_pTable;
  std::vector<KAutoNamedDataRanges*> m_ranges;
};

// Conversions between the rectangles of a table's named ranges and the
// left, top, width and height automation speaks of (-1: to the end).
LONG RangeEnd(LONG start, LONG extent);
LONG RangeExtent(LONG start, LONG end);
