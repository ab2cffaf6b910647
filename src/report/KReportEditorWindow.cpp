/*
 * Opens a rich-text file in an editor window of its own, either from a given path or from one
 * picked in a file dialog. The dialog route ends in the path route, so both share the same window
 * settings and the same failure message.
 */
#include "report/KReportEditorWindow.h"

#include <cstring>

#include "engines/richtext/richtext.h"
#include "platform/afx/afxdlgs.h"

namespace {

constexpr const char* kAddOnReportFilter = "Quelmar Report (*.RTF)|*.RTF||";

}  // namespace

HWND OpenInReportEditor(const char* path) {
  RtCreateBlock block;
  if (path) std::strncpy(block.fileName, path, sizeof block.fileName - 1);
  CWnd* main = AfxGetMainWnd();
  block.parent = main ? main->m_hWnd : nullptr;
  block.style = WS_OVERLAPPEDWINDOW;
  std::strncpy(block.fontName, "Times New Roman", sizeof block.fontName - 1);
  block.fontSize = 10;
  // A name too long for the block would open another file.
  HWND editor = path && std::strlen(path) < sizeof block.fileName ? RtCreateEditorWindow(&block) : nullptr;
  // A null path, an overlong one and a failed creation all end here.
  if (!editor) AfxMessageBox("Unable to create TE report editor.", MB_OK | MB_ICONEXCLAMATION);
  else ::ShowWindow(editor, SW_SHOW);
  return editor;
}

HWND OpenAddOnReport() {
  CFileDialog dialog(TRUE, "RTF", "*.RTF", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                     kAddOnReportFilter, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return nullptr;
  // Repaints what the closed dialog covered before the file is loaded.
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
  return OpenInReportEditor(dialog.GetPathName().GetString());
}
