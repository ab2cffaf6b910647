// The worksheet view's File Import and File Export: worksheet values to and
// from comma- and tab-separated text files.
#include <string>

#include "engines/wkscontent/wkstext.h"
#include "foundation/MessageBox.h"
#include "notebook/KItem.h"
#include "platform/afx/afxdlgs.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/WorksheetStrings.h"

namespace {

constexpr char kImportTypes[] =
    "Comma Separated Values (*.csv)|*.csv|Text (*.txt;*.dat;*.prn)|*.txt;*.dat;*.prn|All Files (*.*)|*.*||";
constexpr char kExportTypes[] = "Comma Separated Values (*.csv)|*.csv|Tab Separated Text (*.txt)|*.txt||";
constexpr LONG kImportHelp = 1417;
constexpr LONG kExportHelp = 1415;

// The file type named in recorded statements.
// Semicolon-separated text has no type of its own: without one, the macro's
// Import chooses the separator from the file as this one did.
const char* FileTypeOf(char separator) { return separator == '\t' ? "TEXT" : separator == ';' ? "" : "CSV"; }

// Column (word 7) and row (word 8) of a grid position answer.
POINT CellOf(HWND grid, UINT subCode) {
  GridPositionBlock p{};
  SendMessageA(grid, GRID_MESSAGE, subCode, reinterpret_cast<LPARAM>(&p));
  return POINT{p.words[7], p.words[8]};
}

}  // namespace

void KDWItemView::ImportData() {
  CFileDialog dialog(TRUE, "csv", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kImportTypes, this);
  dialog.m_ofn.lpstrTitle = WorksheetString(IDS_WKS_IMPORT_FILE);
  if (dialog.DoModal() != IDOK) return;
  ImportFile(dialog.GetPathName().GetString());
}

BOOL KDWItemView::ImportFile(const std::string& path) {
  HWND grid = GetGridWindow();
  auto data = grid ? static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0)) : 0;
  if (!data) return FALSE;
  const POINT at = CellOf(grid, GRIDC_GETSELCELL);
  // In insertion mode the values push the cells below them down, so there is
  // nothing to ask.
  const BOOL insert = LOWORD(SendGridMessage(GRID_MESSAGE, GRIDC_GETINSERTMODE, 0)) != 0;
  if (!insert) {
    // The used extent is the last used column and row; a worksheet of one
    // column or one row holds values too (an empty one answers 0 and 0).
    const POINT used = CellOf(grid, GRIDC_GETUSED);
    const bool holdsValues = used.x > 0 || used.y > 0 || GridGetColumnLength(data, 0) > 0;
    if (at.x <= used.x && at.y <= used.y && holdsValues &&
        ShowMessageBox(grid, WorksheetString(IDS_WKS_IMPORT_CAPTION), 320, MB_OKCANCEL, kImportHelp, "%s",
                       WorksheetString(IDS_WKS_IMPORT_OVERWRITE)) == IDCANCEL)
      return TRUE;
  }
  // Reading chooses tab or comma by the file's name and text; what it chose
  // is recorded, so that the macro reads the file the same way.
  std::string message;
  char used = 0;
  RECT filled{};
  if (ReadTextFile(path, at.x, at.y, 0, &message, &used, &filled) != WKSTEXT_OK) {
    ShowMessageBox(grid, WorksheetString(IDS_WKS_IMPORT_FILE), kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kImportHelp,
                   "%s", message.c_str());
    return FALSE;
  }
  // A file without values changes nothing: the user is told so.
  if (filled.right < filled.left) {
    ShowMessageBox(grid, WorksheetString(IDS_WKS_IMPORT_FILE), kPromptAlways, MB_OK | MB_ICONINFORMATION, kImportHelp,
                   "%s\nThe file holds no values to import.", path.c_str());
    return FALSE;
  }
  if (CRecorder* r = GetActiveRecorder())
    r->RecordMethodTextSixIntsText(kwActiveCurrentItem, "Import", path, true, at.y, at.x, -1, -1, -1, -1,
                                   FileTypeOf(used));
  return TRUE;
}

LONG KDWItemView::ReadTextFile(const std::string& path, LONG column, LONG row, char separator, std::string* message,
                               char* used, RECT* filledOut) {
  HWND grid = GetGridWindow();
  auto data = grid ? static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0)) : 0;
  if (!data) {
    if (message) *message = "There is no worksheet to read into.";
    return WKSTEXT_E_NODATA;
  }
  const BOOL insert = LOWORD(SendGridMessage(GRID_MESSAGE, GRIDC_GETINSERTMODE, 0)) != 0;
  RECT filled{};
  GridBeginUndoStep(grid, WorksheetString(IDS_WKS_IMPORTING));
  const LONG status = WksImportTextFile(data, column, row, path.c_str(), separator, message, &filled, insert, used);
  GridEndUndoStep(grid);
  if (status != WKSTEXT_OK) return status;
  if (filledOut) *filledOut = filled;
  if (filled.right >= filled.left) SetSelection(&filled);
  if (KDWDocItem* item = GetWorksheetItem()) item->SetModified(TRUE);
  return WKSTEXT_OK;
}

void KDWItemView::ExportData() {
  CFileDialog dialog(FALSE, "csv", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kExportTypes,
                     this);
  dialog.m_ofn.lpstrTitle = WorksheetString(IDS_WKS_EXPORT_FILE);
  if (dialog.DoModal() != IDOK) return;
  ExportFile(dialog.GetPathName().GetString(), dialog.m_ofn.nFilterIndex == 2 ? '\t' : 0);
}

BOOL KDWItemView::ExportFile(const std::string& path, char separator, bool quiet) {
  HWND grid = GetGridWindow();
  auto data = grid ? static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0)) : 0;
  if (!data) return FALSE;
  if (!separator) separator = WksTextSeparatorFor(path, "\t");
  const POINT start = CellOf(grid, GRIDC_GETCORNER2), end = CellOf(grid, GRIDC_GETCORNER1);
  RECT block{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
  if (block.left == block.right && block.top == block.bottom) {
    block = RECT{0, 0, 0, 0};
    GridGetDataExtent(data, &block.right, &block.bottom);
  }
  std::string message;
  if (block.left > GridGetLastColumn(data) || block.top > GridGetLastRow(data)) {
    message = "The selection holds no values to export.";
  } else {
    if (WksExportTextFile(data, &block, path.c_str(), separator, &message) == WKSTEXT_OK) {
      // Recorded once written, and only for the current item, which the
      // statement plays back into.
      if (CRecorder* r = RecorderIfCurrent(GetWorksheetItem()))
        r->RecordMethodWithTwoArgs(kwActiveCurrentItem, "Export", path, true, FileTypeOf(separator), true);
      return TRUE;
    }
  }
  if (!quiet)
    ShowMessageBox(grid, WorksheetString(IDS_WKS_EXPORT_FILE), kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kExportHelp,
                   "%s", message.c_str());
  return FALSE;
}
