// The notebook item of an Excel worksheet entry (type 8): a workbook held as
// an embedded object in the item's own sub-storage, shown and edited in
// place inside the item's window, and reached through the workbook server's
// automation objects (KExcelDispatch.h). The item finds the Application and
// the one worksheet it works with, answers the data table over that
// worksheet, keeps the graph pages that plot the workbook in step with it
// (column cache, page pushes, hidden grids) and does the container's duties
// (document site, position, menus).
//
// The item's sub-storage holds "KNBVersion", "KNBSummaryInformation" and
// the streams the server writes for the workbook; a "Workbook" stream marks
// data of the newer workbook format.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "notebook/KItem.h"
#include "platform/afx/afxwin.h"
#include "worksheet/excel/KExcelDispatch.h"

struct IOleObject;
struct IOleDocumentView;
class KExcelDataTable;
class KExcelColumnInfo;

// The item's states, as the class library's client items have them.
enum KExcelItemState : UINT {
  kExcelEmptyState = 0,
  kExcelLoadedState = 1,
  kExcelOpenState = 2,
  kExcelActiveState = 3,
  kExcelActiveUIState = 4,
};

class KExcelProgress;
class KExcelClientItem;

// What the item asks of its view while it activates the workbook. The Excel
// view installs them; left null, the steps are skipped.
struct KExcelViewHooks {
  // Sizes the object's extent to the view.
  void (*fitExtentToView)(CView* view, KExcelClientItem* item) = nullptr;
  // Places the in-place window and fits the item's frame around it.
  void (*fitFrameToInPlaceWindow)(CView* view, KExcelClientItem* item) = nullptr;
  // Makes the item the view's selected item.
  void (*selectItem)(CView* view, KExcelClientItem* item) = nullptr;
};
KExcelViewHooks& ExcelViewHooks();

class KExcelClientItem : public KOleClientItem {
 public:
  explicit KExcelClientItem(KNotebookDoc* document);
  ~KExcelClientItem() override;

  // --- KItem -----------------------------------------------------------------
  // The base rename, then every linked page's caption.
  BOOL Rename(const std::string& name) override;
  // Closes the linked pages first (2 when one refuses), saves in place when
  // asked, closes the object and deletes the item: 6.
  int Close(BOOL save) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  // True only while the object is active in place and not up to date.
  BOOL IsModified() override;
  void OnExport() override;
  BOOL LoadFromStorage() override;
  CDocTemplate* GetDocTemplate() override { return GetExcelTemplate(); }
  void RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void UnregisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void GetDataItem(KItem*& worksheet, KItem*& excel) override;
  void AttachPage(KItem* page) override;
  void DetachPage(KItem* page) override;
  void LinkPageData(KItem* page) override;
  int TakeNameNumber() override;
  int GetNameNumber() override;
  // Keeps the value; IsModified does not report it.
  void SetModified(BOOL modified) override { m_nModified = modified; }

  // --- creation --------------------------------------------------------------
  // A new item (createNew: a new entry and a new workbook, from `file` when
  // given) or the item of an existing entry (its sub-storage opened); the
  // item's storage, or null.
  IStorage* CreateNew(const char* baseName, BOOL createNew, BOOL makeVisible, const char* file);
  // Registers the item kind (entry type 8) with the notebook document.
  static void Register();
  // The Excel windows' template (the application's); null until set.
  static CDocTemplate* GetExcelTemplate();
  static void SetExcelTemplate(CDocTemplate* docTemplate);
  // Whether a workbook server of either class is registered.
  static BOOL IsExcelRegistered();
  static BOOL IsExcel8Registered();

  // --- the object ------------------------------------------------------------
  IOleObject* GetOleObject() const { return m_lpObject; }
  UINT GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState >= kExcelActiveState; }
  BOOL IsRunning() const;
  // The server's in-place window (null when it has none).
  HWND GetInPlaceWindow() const;
  // The object's extent in HIMETRIC; FALSE when it reports none.
  BOOL GetExtent(SIZE* size) const;
  BOOL SetExtent(const SIZE& size);
  // Draws the object's picture into `bounds`.
  BOOL Draw(CDC* dc, const RECT& bounds);
  BOOL DoVerb(LONG verb, CView* view);
  // Closes the running object (OLECLOSE_ options); the item stays.
  void CloseObject(DWORD option);
  // A new position: the in-place window moves there.
  virtual BOOL OnChangeItemPosition(const RECT& position);
  virtual void OnGetItemPosition(RECT& position) { position = m_rectPosition; }
  // The server says its object changed.
  virtual void OnChange(int notification, DWORD param) {}
  // The item's schema-0 record: the client item's, then the position
  // rectangle (four 32-bit values).
  void Serialize(CArchive& ar) override;

  // --- in-place frame and menus ------------------------------------------------
  struct FrameInfo {
    BOOL fMDIApp = FALSE;
    HWND hwndFrame = nullptr;
    HACCEL haccel = nullptr;
    int cAccelEntries = 0;
  };
  // The frames the object is shown in and, when asked for, the frame's
  // accelerators (the Excel template's container keys).
  virtual BOOL OnGetWindowContext(CFrameWnd** frame, CFrameWnd** docFrame, FrameInfo* info);
  // Puts the container's popups (File | Graph, Transforms, Statistics |
  // Window) into the shared menu by the container groups 0, 2 and 4 of
  // `widths` (six counts), with Export and Page Setup in File while the
  // workbook is active as a document; the application keeps the menu as its
  // in-place menu.
  virtual void OnInsertMenus(HMENU shared, LONG* widths);
  virtual void OnRemoveMenus(HMENU shared);
  // The title of the frame stays as it is.
  virtual BOOL OnUpdateFrameTitle() { return FALSE; }

  // --- object model ----------------------------------------------------------
  KExcelDataTable* GetDataTable() const { return m_pDataTable.get(); }
  KExcelWorksheet& GetWorksheetDriver() { return m_worksheet; }
  KExcelApplication& GetApplicationDriver() { return m_application; }
  int GetCallingForm() const { return m_nCallingForm; }
  BOOL IsDocumentObjectActive() const { return m_bDocumentObject; }
  RECT* GetPositionRect() { return &m_rectPosition; }
  LONG GetMaxRows() const { return m_nCallingForm == 2 ? 65535 : 16384; }
  LONG GetMaxColumns() const { return 256; }
  KItem* GetLastAttachedPage() const { return m_pages.empty() ? nullptr : m_pages.back(); }
  const std::vector<KItem*>& GetAttachedPages() const { return m_pages; }
  void UpdatePageTitles();
  // Activates the item's worksheet: 1 when it was already the active sheet,
  // 0 otherwise (after telling the user when another sheet was active).
  int ActivateOwnWorksheet();
  void ProtectWorkbookStructure(BOOL protect);
  void SaveWorkbook(IStorage* target);
  // Finds the server's objects behind the object; 1 when the data table was
  // made.
  int AttachObjectModel();
  // Tries EntireRow as a method on the worksheet's used range; a refusal
  // makes the calling form 1.
  void DetectCallingForm(const KExcelWorksheet& worksheet);
  // The worksheet named "Sheet1", else the first one; 1, or 0.
  int AttachWorksheet();
  // Rows and columns of the used range counted from A1 (an empty sheet: 1
  // and 0; both 0 when the server refuses).
  void GetUsedExtent(LONG* rows, LONG* columns);
  // The one-based row of the last value of a zero-based column (1 for an
  // empty one), 0 on a failure.
  LONG GetColumnLength(LONG column);

  // --- selection, cells and formats (rectangles zero-based: left column,
  //     top row, right column, bottom row) ------------------------------------
  // The Range of a rectangle (a new reference), or null.
  IDispatch* GetRangeDispatch(const RECT& rect);
  // One-based left, top, right, bottom of a Range; what was measured before
  // a failure stays.
  void GetRangeRect(IDispatch* range, RECT* rect);
  int GetSelection(RECT* rect);
  void SetSelection(const RECT& rect);
  void SetActiveCell(LONG row, LONG column);
  int GetRangeFormat(const RECT& rect, LPSTR buffer, int size);
  void SetRangeFormat(const RECT& rect, LPCSTR text);
  // Mode 1 shifts up, 3 left; other modes do nothing.
  void DeleteCells(const RECT& rect, int mode);
  // Mode 2 shifts down, 4 right; other modes do nothing.
  void InsertCells(const RECT& rect, int mode);

  // --- graph pages and hidden grids ------------------------------------------
  // Reads the workbook's changed columns into the column cache; `changed`
  // (may be null) tells whether any cached column now holds other cells.
  int RefreshColumnCache(LONG* columns, LONG* rows, BOOL force, bool* changed = nullptr);
  double ComputeColumnChecksum(LONG column, LONG length);
  // The page's data object after the push, or 0; `pushed` tells whether
  // the page's data changed.
  PAGEHANDLE PushCacheToPage(KItem* page, LONG columns, LONG rows, bool* pushed = nullptr);
  // Pushes the workbook's data into the attached pages and marks those
  // whose data changed (the page, its entry and caption) when the workbook
  // changed; a page only out of step with an unchanged workbook (read from
  // the notebook before the workbook showed) takes its data unmarked.
  void RefreshLinkedPages();
  // 3649: remembers the page data's column count from before the page engine
  // added columns (`before`, the engine's notification data); 3650: copies
  // the columns from there on into the workbook.
  LRESULT OnPageDataNotify(HWND pageWindow, UINT ignored, UINT code, LPARAM ignored2, LPARAM before) override;
  bool CopyPageColumnsToExcel(PAGEHANDLE page, LONG firstColumn);
  HWND CreateHiddenGrid();
  int CopyExcelToGrid(HWND grid);
  int CopyGridToExcel(HWND grid);
  // Puts the texts the workbook shows for its error and logical values
  // ("#DIV/0!", "TRUE"), which the data table reads as empty cells, into a
  // grid copy: a print of the copy shows what the window shows. 1, or 0
  // when the workbook could not be read.
  int CopyShownTextsToGrid(HWND grid);
  int DestroyHiddenGrid(HWND grid);
  void ShowExcelWaitCursor();
  void RestoreExcelCursor();
  KExcelColumnInfo* GetColumnInfo() const { return m_pColumnInfo.get(); }

  class XOleDocumentSite;

 protected:
  void DeleteItem() override { delete this; }

 private:
  int CreateOleObject(const char* file);
  void ActivateNewObject();
  // The frame fitted to the workbook's window, the item selected in its view
  // and the view given the focus, the bar moving from 50 to 80.
  void FitViewAndFocus(KExcelProgress& bar);
  void SyncPositionWithExtent();
  void ReportOpenFailure(BOOL flag);
  BOOL ConfirmOlderExcel(IStorage* storage);
  void SetObjectHostNames();
  void NudgeFrame();
  // Runs `work` on the Range of a rectangle; false when there is none or the
  // workbook refused.
  bool WithRange(const RECT& rect, const std::function<void(KExcelRange&)>& work);
  void DeleteNewEntry(const std::string& name);

  std::unique_ptr<KExcelDataTable> m_pDataTable;
  KExcelApplication m_application;
  KExcelWorksheet m_worksheet;
  std::vector<KItem*> m_pages;  // not owned, in the order attached
  RECT m_rectPosition{24, 16, 50, 50};
  IOleDocumentView* m_pDocumentView = nullptr;
  BOOL m_bDocumentObject = FALSE;
  std::unique_ptr<KExcelColumnInfo> m_pColumnInfo;
  BOOL m_nModified = FALSE;
  VARIANT m_savedCursor{};  // VT_ERROR: nothing saved
  LONG m_nPageColumnMark = -2;
  // The column cache was read from the workbook since the item opened: a
  // later read that finds other cells found a change of the workbook.
  bool m_bColumnCacheRead = false;
  int m_nCallingForm = 0;
  IOleObject* m_lpObject = nullptr;
  UINT m_nItemState = kExcelEmptyState;
  std::unique_ptr<XOleDocumentSite> m_xOleDocumentSite;
  HMENU m_hSharedMenu = nullptr;  // while UI-active
  LONG m_menuWidths[6] = {};
};

// The warning shown when a workbook with newer data is opened where only the
// older server serves it (dialog 10044). Run answers TRUE to open.
class KExcel97Warning : public CDialog {
 public:
  KExcel97Warning(const std::string& itemName, CWnd* parent = nullptr);
  BOOL Run();

  CStatic m_text;  // 2189
  BOOL m_bSuppress = FALSE;  // 2190
  std::string m_strSection;
  std::string m_strKey;
  std::string m_strItemName;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
};
