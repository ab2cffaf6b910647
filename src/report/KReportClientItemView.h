// The view of a report window: a CTerView with the report's text services
// (selection, insertion, find and replace, go to line, import and export),
// its options (units, ruler, toolbar, frame placement, margins) and Page
// Setup. KRQVReportClientItemView adds the report menu's commands, most of
// them recorded as macro statements, and the right-button menu.
#pragma once

#include <string>
#include <string_view>

#include "report/CTerView.h"

class KFindSheet;
class KReportClientItem;
class KReportFrame;

// Character-format masks of the formatting toolbar's notification.
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_CHARSET = 0x08000000;

// The character format the toolbar sends (code 0x1000 after the header).
// The record keeps the 60-byte layout: size, mask at 4, height in twips at
// 12, colour at 20, character set at 24, pitch and family at 25, face at 26.
#pragma pack(push, 1)
struct KCharFormat {
  UINT cbSize = sizeof(KCharFormat);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[32] = {};
  char reserved[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(KCharFormat) == 60);
struct KCharFormatNotify {
  NMHDR hdr{};
  KCharFormat format;
};
constexpr UINT kFormatNotifyCode = 0x1000;

class KReportClientItemView : public CTerView {
  DECLARE_DYNCREATE(KReportClientItemView)
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kReportEditorStyle = 0x4ED;

  KReportClientItemView() = default;
  ~KReportClientItemView() override;

  UINT GetEditorStyle() const override { return kReportEditorStyle; }
  // Times New Roman, 10 points at the caret.
  void OnCreateEditor() override;
  void PrintItem(BOOL withDialog) override;
  // The options are saved before the window goes.
  void CloseItemWindow() override;
  // Focusing a report window leaves the recorder's pause state as it was.
  void OnSetFocus(HWND previous) override;
  void OnDestroy();

  KReportClientItem* GetReportItem() const;
  KReportFrame* GetReportFrame() const;

  // --- Text services (positions are characters from the start) -------------
  void GetSelection(long* start, long* end) const;
  void SetSelection(long start, long end);
  std::string GetSelectedText() const;
  void InsertText(const char* text, int unused = 0);
  int InsertTextAt(const char* text, long line, long column);
  void SetDefaultFont(BOOL fixedPitch);
  void SetEditMode(int mode);
  void SetModified(BOOL modified);
  BOOL IsModified() const;
  // Leaves nothing to undo or redo.
  void ClearUndo();
  BOOL PasteClipboardFormat(UINT format, int aspect, HANDLE picture);
  // Inserts the file named with the editor's file name at the caret.
  void ImportReport(const char* path);
  // "TEXT" 1, "RTF" 3, "HTML" 5, other names 4.
  static int ExportFormatOf(const char* formatName);
  BOOL ExportReportAs(const char* path, const char* formatName, BOOL keepFormat, BOOL quiet = FALSE);
  // Writes a copy of the report to the whole path (a null name: the editor's
  // save-as command). The report stays modified or not as it was and keeps
  // its own file name; with keepFormat the editor's save format becomes the
  // export's. A file that cannot be written is told in a message box unless
  // quiet. The export is recorded when it worked and the report is its
  // notebook's current item. TRUE when the file was written.
  BOOL ExportReport(const char* path, int format, BOOL keepFormat, BOOL quiet = FALSE);
  // direction: 0 all (becomes 2 after a hit), 1 up, 2 down.
  BOOL FindText(const char* text, BOOL matchCase, int* direction);
  // scope: 0 all, 1 selected. With confirm every match is asked "Replace?".
  BOOL ReplaceText(const char* text, const char* replacement, BOOL matchCase, int scope, BOOL confirm);
  BOOL GoToLine(long line);
  long GetLineCount() const;
  // The screen point of a text position.
  void GetSelectionRect(long position, int* x, int* y) const;
  void OnFormatNotify(const KCharFormatNotify* notify, LRESULT* result);

  // --- Options --------------------------------------------------------------------
  void SetUnits(int units);
  int GetUnits() const;
  void ShowRuler(BOOL show);
  BOOL IsRulerShown() const;
  void ShowToolBar(BOOL show);
  BOOL IsToolBarShown() const;
  void SaveReportOptions();
  void LoadReportOptions();
  void OnPageSetup();

  // The one find sheet of all report windows.
  static KFindSheet* activeFindSheet;
};

class KRQVReportClientItemView : public KReportClientItemView {
  DECLARE_DYNCREATE(KRQVReportClientItemView)
  DECLARE_MESSAGE_MAP()

 public:
  // The editing and formatting commands, recorded first.
  void OnClear();
  void OnCopyRecorded();
  void OnCutRecorded();
  void OnPasteRecorded();
  void OnBold();
  void OnItalic();
  void OnUnderline();
  void OnUndo() { SendEditorCommand(kTerUndo); }
  void OnUpdateUndo(CCmdUI* ui);
  void OnImport();
  void OnExport();
  void OnInsertDateTime();
  void OnTabs();
  void OnReportRuler() { SendEditorCommand(kTerRuler); }
  void OnPrintWithDialogCommand() { PrintItem(TRUE); }
  void OnSelectAll() { SendEditorCommand(kTerSelectAll); }
  void OnFindReplace();
  void OnGoTo();
  void OnUpdateFindSheet(CCmdUI* ui);
  void OnReportOptions();
  void OnAlign(UINT id);
  void OnBullets() { SendEditorCommand(kTerBullets); }
  void OnNumbering() { SendEditorCommand(kTerNumbering); }
  void OnIndent();
  void OnOutdent();
  void OnUpdateIndent(CCmdUI* ui);
  void OnUpdateNever(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }
  void OnUpdateCommandOf(CCmdUI* ui);
  void OnPasteSpecial();
  void OnRButtonUp(UINT flags, CPoint point);

  // Opens the find sheet on page 0 (Find) or 2 (Go To) unless one exists.
  void OpenFindSheet(int page);

 private:
  // Records "Selection" and SelectionExtent before an editing command.
  void RecordSelection();
  void RecordedCommand(UINT editorCommand, std::string_view member, bool boolMethod);
};
