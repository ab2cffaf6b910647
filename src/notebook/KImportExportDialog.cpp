/*
 * Runs a file dialog whose default extension and name pattern follow the chosen file type. The
 * constructor sets the caption and the first type's extension; a later change of type looks its
 * pattern up in the same filter text. The dialog structure holds bare pointers into the member
 * strings, so each new string is followed by storing its c_str() again. Confirming a web page's
 * name first looks for companion files that would be overwritten.
 */
#include "notebook/KImportExportDialog.h"

#include <strings.h>

#include <cstring>

#include "foundation/Utilities.h"
#include "notebook/NotebookStrings.h"
#include "platform/core/winuser.h"

namespace {

// The filter's "Description|pattern|" pairs, walked over the NUL-separated
// form the dialog keeps.
const char* TypePattern(const char* filter, int index) {
  if (!filter || index < 0) return nullptr;
  for (const char* p = filter; *p;) {
    // With "Text", "*.txt", "Page", "*.htm;*.html" in the filter, index 1 skips the first pair and
    // returns "*.htm;*.html".
    const char* pattern = p + std::strlen(p) + 1;
    // A description without a pattern ends the walk; stepping on would carry p past the filter's
    // closing NUL.
    if (!*pattern) return nullptr;
    if (index-- == 0) return pattern;
    p = pattern + std::strlen(pattern) + 1;
  }
  return nullptr;
}

}  // namespace

std::string FilterTypeExtension(const char* filter, int index) {
  const char* pattern = TypePattern(filter, index);
  if (!pattern || std::strncmp(pattern, "*.", 2) != 0) return {};
  // Only the first pattern counts, cut to three characters: "*.html;*.htm" gives "html", then
  // "htm".
  std::string ext(pattern + 2, std::strcspn(pattern + 2, ";"));
  return ext.substr(0, 3);
}

std::string ReplaceFileExtension(const std::string& path, const std::string& extension) {
  std::string result = path;
  const size_t slash = result.find_last_of("/\\");
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = result.rfind('.');
  // A point in a folder name or at the start of the file name is no extension: "/a.b/page" becomes
  // "/a.b/page.JPG".
  if (dot != std::string::npos && dot > name) result.erase(dot);
  return result + "." + extension;
}

bool IsWebFileExtension(const CFileDialog& dialog) {
  const std::string ext = dialog.GetFileExt().GetString();
  return strcasecmp(ext.c_str(), "htm") == 0 || strcasecmp(ext.c_str(), "html") == 0;
}

KImportExportDialog::KImportExportDialog(BOOL import, DWORD flags, const char* filter, CWnd* parent)
    : CFileDialog(import, nullptr, nullptr, flags, filter, parent), m_bImport(import) {
  m_strCaption = NotebookString(import ? IDS_IMPORT_FILE : IDS_EXPORT_FILE);
  m_ofn.lpstrTitle = m_strCaption.c_str();
  m_strDefExt = FilterTypeExtension(m_ofn.lpstrFilter, 0);
  m_ofn.lpstrDefExt = m_strDefExt.c_str();
}

BOOL KImportExportDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  SetControlText(IDOK, NotebookString(m_bImport ? IDS_IMPORT_BUTTON : IDS_EXPORT_BUTTON).c_str());
  return TRUE;
}

void KImportExportDialog::OnLBSelChangedNotify(UINT id, UINT current, UINT code) {
  if (id != kFileTypeList) return;
  m_strDefExt = FilterTypeExtension(m_ofn.lpstrFilter, static_cast<int>(current));
  m_ofn.lpstrDefExt = m_strDefExt.c_str();
  if (const char* pattern = TypePattern(m_ofn.lpstrFilter, static_cast<int>(current)))
    SetControlText(kFileNameEdit, pattern);
}

BOOL KImportExportDialog::OnFileNameOK() {
  if (!IsWebFileExtension(*this)) return CFileDialog::OnFileNameOK();
  // A web page brings a picture and a notebook of its own name along.
  const std::string path = GetPathName().GetString();
  std::string existing;
  for (const char* ext : {"JPG", "KNB"})
    if (std::string companion = ReplaceFileExtension(path, ext); FileExistsWithout(companion.c_str(), 0))
      existing += companion + "\n";
  // FALSE accepts the name and lets the dialog close; TRUE, the answer to a No below, keeps it
  // open.
  if (existing.empty()) return FALSE;
  const std::string text = NotebookString(IDS_WEB_COMPANIONS_EXIST) + existing + NotebookString(IDS_WEB_OVERWRITE);
  return AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES ? FALSE : TRUE;
}
