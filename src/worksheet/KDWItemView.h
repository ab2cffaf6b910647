// The window of a native worksheet item: it hosts one grid window that
// fills its client area, passes its window messages on to the grid, turns
// the worksheet commands into grid messages and recorded statements, keeps
// the worksheet preferences ("DataWorksheet", "ColumnStats") and the print
// options, and translates number, date and time format texts into cell
// styles. Every handled message and command lands in a virtual operation so
// derived views replace single handlers; the product view's message map
// binds the command ids (the base map binds them too, so a plain view works).
#pragma once

#include <memory>
#include <string>

#include "engines/grid/gridwnd.h"
#include "platform/afx/afxprint.h"
#include "worksheet/KDataView.h"

class KColStatView;
class KUserDefinedTransform;
class KDWDocItem;

// Command ids of the worksheet commands.
constexpr UINT ID_WKS_COLUMN_STATISTICS = 32789;
constexpr UINT ID_WKS_ROW_STATISTICS = 32991;
constexpr UINT ID_WKS_GOTO = 32784;
constexpr UINT ID_WKS_INSERT_MODE = 32781;
constexpr UINT ID_WKS_SORT = 32818;
constexpr UINT ID_WKS_USER_TRANSFORM = 32820;
constexpr UINT ID_WKS_TRANSPOSE_PASTE = 32780;
constexpr UINT ID_WKS_INSERT_CELLS = 32782;
constexpr UINT ID_WKS_DELETE_CELLS = 32783;
constexpr UINT ID_WKS_INSERT_GRAPHIC_CELLS = 32859;
constexpr UINT ID_WKS_EDIT_CLEAR = 57632;
constexpr UINT ID_WKS_EDIT_COPY = 57634;
constexpr UINT ID_WKS_EDIT_CUT = 57635;
constexpr UINT ID_WKS_EDIT_PASTE = 57637;
constexpr UINT ID_WKS_EDIT_UNDO = 57643;
constexpr UINT ID_WKS_EDIT_REDO = 57644;
constexpr UINT ID_WKS_FILE_EXPORT = 32774;

// Sends a grid command; for sub-code 189 `value` is a string id whose text
// is sent.
void SendGridCommand(HWND grid, UINT subCode, LPARAM value);
// The undo text of an edit code (100...104) or an action code (200...211).
void SetGridUndoTextForEdit(HWND grid, UINT editCode, BOOL transposed);
void SetGridUndoTextForAction(HWND grid, UINT actionCode);

class KDWItemView : public KDataView {
  DECLARE_DYNCREATE(KDWItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KDWItemView() = default;
  ~KDWItemView() override;

  BOOL IsSelected(const CObject*) const { return FALSE; }
  void PrintItem(BOOL withDialog) override;
  void OnSetFocus(HWND previous) override;
  KDataTable* GetDataTable() override;

  // The data view operations.
  int GetSelection(RECT* rect) override;
  void SetSelection(const RECT* rect) override;
  HWND GetGridWindow() override;
  void SetActiveCell(LONG row, LONG column) override;
  int GetRangeFormat(const RECT* rect, char* buffer, int size) override;
  int SetRangeFormat(const RECT* rect, const char* format) override;
  void DeleteCells(const RECT* rect, int mode) override;
  void InsertCells(const RECT* rect, int mode) override;
  void SetUndoText(UINT stringId) override;
  // After a change the grid's earlier undo steps would undo wrongly (cells
  // inserted, deleted or moved by a macro, a region protected or bordered),
  // Undo and Redo stop here.
  void StopUndoHere();

  virtual void ReadPrintSettings(GridCommandBlock* block);
  virtual void WritePrintSettings(const GridCommandBlock* block);
  virtual void ShowColumnStatistics();
  virtual void OnFormatCells();
  virtual LONG WriteProtectRegion(LONG left, LONG top, LONG right, LONG bottom, BOOL protect);
  virtual BOOL IsRegionWriteProtected(LONG left, LONG top, LONG right, LONG bottom);
  virtual LONG SetRegionBorderThickness(LONG left, LONG top, LONG right, LONG bottom, LONG thickness);
  virtual LONG GetColumnBorderThickness(LONG column);
  virtual LRESULT SendGridMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Window messages, all passed on to the grid.
  virtual LRESULT OnHScroll(WPARAM, LPARAM);
  virtual LRESULT OnSizeMessage(WPARAM, LPARAM);
  virtual LRESULT OnVScroll(WPARAM, LPARAM);
  virtual LRESULT OnPaintMessage(WPARAM, LPARAM);
  virtual LRESULT OnEraseBackground(WPARAM, LPARAM);
  virtual LRESULT OnPassDefaultFirst(WPARAM, LPARAM);
  virtual LRESULT OnKeyDown(WPARAM, LPARAM);
  virtual LRESULT OnKeyUp(WPARAM, LPARAM);
  virtual LRESULT OnChar(WPARAM, LPARAM);
  virtual LRESULT OnLButtonDown(WPARAM, LPARAM);
  virtual LRESULT OnLButtonUp(WPARAM, LPARAM);
  virtual LRESULT OnLButtonDblClk(WPARAM, LPARAM);
  virtual LRESULT OnRButtonUp(WPARAM, LPARAM);
  virtual LRESULT OnMouseMove(WPARAM, LPARAM);
  virtual LRESULT OnSetFocusMessage(WPARAM, LPARAM);
  virtual LRESULT OnDestroyMessage(WPARAM, LPARAM);
  virtual LRESULT OnGridMessage(WPARAM, LPARAM);
  virtual LRESULT OnClose(WPARAM, LPARAM);
  // The wheel reaches the view while it holds the focus: the grid scrolls.
  LRESULT OnMouseWheelMessage(WPARAM, LPARAM);

  // Commands.
  virtual void OnViewColumnStatistics() { ShowColumnStatistics(); }
  virtual void OnViewRowStatistics();
  virtual void OnGoTo();
  virtual void OnInsertMode();
  virtual void OnUpdateInsertMode(CCmdUI* ui);
  virtual void OnSort();
  // Runs the application's user-defined transform (made on first use) on
  // this worksheet.
  virtual void OnUserDefinedTransform();
  // "EVALW_Notification": wParam 2 (a transform ran from its dialog) records
  // the Transform block.
  virtual LRESULT OnTransformNotification(WPARAM wParam, LPARAM lParam);
  // The application's user-defined transform, null until a worksheet view
  // makes one; Set hands it over (the previous one is deleted).
  static KUserDefinedTransform* GetUserTransform();
  static void SetUserTransform(KUserDefinedTransform* transform);
  // The registered message "EVALW_Notification" (0 until registered).
  static UINT RegisterTransformNotification();
  // Records a transform run the transform dialog reports (code 2) while a
  // recorder is active and the application has its transform.
  static void RecordTransformRun(WPARAM code);
  static UINT s_nTransformNotification;
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnUpdateEditPaste(CCmdUI* ui);
  virtual void OnTransposePaste();
  virtual void OnUpdateTransposePaste(CCmdUI* ui) { OnUpdateEditPaste(ui); }
  virtual void OnEditClear();
  virtual void OnInsertCellsCommand();
  virtual void OnDeleteCellsCommand();
  virtual void OnEditUndo();
  virtual void OnUpdateEditUndo(CCmdUI* ui);
  virtual void OnEditRedo();
  virtual void OnUpdateEditRedo(CCmdUI* ui);
  virtual void OnInsertGraphProperty() {}
  virtual void OnUpdateDisabled(CCmdUI* ui);
  void OnPrintCommand() { PrintItem(FALSE); }
  // File Export: the selection (a single cell: the whole worksheet) written
  // to the text file chosen in the save dialog.
  void ExportData();
  // File Import: the text file chosen in the open dialog read in from the
  // current cell.
  void ImportData();
  // Reads a comma- or tab-separated text file into the worksheet from the
  // current cell (in overwrite mode over used cells only after the user
  // agrees). TRUE when imported or declined; FALSE after the message.
  BOOL ImportFile(const std::string& path);
  // Reads a comma- or tab-separated text file (separator 0: by the file's
  // name and text) into the worksheet with its first value at (column,
  // row), as one undo step, without asking; in insertion mode the values
  // push the cells below them down. The values read are selected and the
  // item marked changed. WKSTEXT_OK, or the reader's status and message.
  // `filled` (when given) gets the block the values took (right < left when
  // the file held none).
  LONG ReadTextFile(const std::string& path, LONG column, LONG row, char separator, std::string* message,
                    char* used = nullptr, RECT* filled = nullptr);
  // Writes the selection, or the whole worksheet when one cell is selected,
  // as text (separator 0: by the file's extension). FALSE after the message
  // (quiet: without it, for callers that report the failure themselves).
  BOOL ExportFile(const std::string& path, char separator, bool quiet = false);

  // Creates the grid window over the whole client area (at least 100 by
  // 100): 0 on success, -1 (after the message) when it cannot be made.
  int CreateWorksheetWindow();
  // For a worksheet around existing data: the data handle in the flags' low
  // 16 bits; no title. 0 either way; the caller checks for the grid.
  int CreateWorksheetWindowEx(DWORD flags);
  // Pushes the settings into a grid / stores a grid's settings.
  static void ApplyWorksheetPreferences(HWND grid, BOOL newWorksheet = FALSE);
  // The worksheet notification callback every new grid gets
  // (OnWorksheetNotification until the application installs another; null:
  // none).
  static void SetWorksheetNotifyCallback(GridNotifyCallback callback);
  static void WriteWorksheetPreferences(HWND grid);
  int OpenColumnStatsWindow(const std::string& name);
  LONG ReadRange(LONG kind, const RECT* rect, GridCell* buffer);
  KDWDocItem* GetWorksheetItem() const;

  HWND m_hGridWnd = nullptr;
  KColStatView* m_pColStatView = nullptr;

 protected:
  // Sends a command block with a sub-code.
  LRESULT SendCommandBlock(UINT subCode);
  // The undo text of a string id goes to the grid, then the sub-code.
  LRESULT GridEdit(UINT undoTextId, UINT subCode, LPARAM value);
  void PrintWithBlock(GridCommandBlock& block, BOOL withDialog, HDC dc);
  // Keeps the dialog flag and prepares the print: the printer's context, or
  // null when there is no grid or the preparation is refused.
  std::unique_ptr<CPrintInfo> PreparePrinter(BOOL withDialog);
  LRESULT DefaultThenGrid(UINT message, WPARAM wParam, LPARAM lParam);
  // Registers the worksheet notification block with the grid.
  void RegisterNotifications();
  // InsertCells and DeleteCells: the rectangle's cells inserted or deleted,
  // shifting down or up (vertical), else right or left.
  void ShiftCells(const RECT& r, bool insert, BOOL vertical);
};
