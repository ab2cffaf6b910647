// The file dialog of the notebook's imports and exports: its file types are
// the lines of a filter section ("Description|*.ext|...||"), its caption and
// OK button say Import or Export, the default extension follows the chosen
// type, and a web page's name is refused while the companion files it needs
// would overwrite others without the user's consent.
#pragma once

#include <string>

#include "platform/afx/afxdlgs.h"

class KImportExportDialog : public CFileDialog {
 public:
  // import: an open dialog ("Import File", "I&mport"); else a save dialog
  // ("Export File", "&Export"). The filter text must outlive the dialog.
  KImportExportDialog(BOOL import, DWORD flags, const char* filter, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnLBSelChangedNotify(UINT id, UINT current, UINT code) override;
  BOOL OnFileNameOK() override;

  BOOL m_bImport;
  std::string m_strCaption;
  std::string m_strDefExt;  // the chosen type's extension, kept for m_ofn
};

// The extension of type `index` (from 0) of a filter text: the three
// characters after its pattern's leading "*.", empty when there are none.
std::string FilterTypeExtension(const char* filter, int index);
// The path with its extension (from the last point after the last folder
// separator, not at the name's start) replaced by `extension`.
std::string ReplaceFileExtension(const std::string& path, const std::string& extension);
// The dialog's chosen file ends in .htm or .html (any case).
bool IsWebFileExtension(const CFileDialog& dialog);
