// Save as Web Page of a graph page: the HTML page, the JPEG picture of the
// page and the small notebook that holds just the page and its worksheet.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engines/export/page_export.h"
#include "engines/page/page.h"
#include "engines/page/page_draw.h"
#include "notebook/KExportToWeb.h"
#include "notebook/KImportExportDialog.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/ScopedValue.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

namespace {

// Both templates are read from the program's own directory: the full one for a page that comes
// with a notebook, the other for a page with the picture only.
constexpr const char* kFullTemplate = "EXPTMPL.DAT";
constexpr const char* kPictureTemplate = "JPEGTMPL.DAT";
constexpr LONG kGraphType3D = 2;

// Without a window the handle is 0, which WriteWebPicture takes as nothing to draw.
PAGEHANDLE PageOf(HWND pageWindow) {
  return pageWindow ? static_cast<PAGEHANDLE>(SendMessageA(pageWindow, PM_GETPAGE, 0, 0)) : 0;
}

// The screen resolution the page window draws at.
int WindowDotsPerInch(HWND window) {
  HDC dc = GetDC(window);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(window, dc);
  return dpi > 0 ? dpi : 96;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramDirectory() {
  char program[4096] = "";
  // One byte less than the buffer is offered, so the text stays terminated. A call that gives 0
  // leaves the path empty, and the directory is then ".".
  const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program - 1);
  std::string path(program, n < sizeof program ? n : 0);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The page name goes into the page's text and attributes: as text, never as
// markup.
std::string HtmlText(const std::string& text) {
  // Each character is replaced once as it is copied, so the ampersand of an entity just added is
  // not escaped again. Single quotes pass unchanged: an attribute taking this text needs double
  // quotes.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A file name as a relative link: a "#", "?" or space in it stays part of
// the name.
std::string LinkTo(const std::string& fileName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum does not accept negative values and the shift below has to give an
  // index from 0 to 15. A space, 0x20, becomes %20.
  for (unsigned char c : fileName) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The picture is written first, then the notebook, and the page that links to them last, so a
// failure in either leaves the page unwritten. FALSE stands for a cancelled dialog as well as a
// failure, and files already written stay.
BOOL KNotebookDoc::ExportWeb(const char* path, KItem* page, BOOL pictureOnly, int) {
  if (!path || !*path || !page) return FALSE;
  // Recorded before the 3D question, so the recorded kind is the one the caller asked for, even if
  // the export goes on with the picture only.
  if (CRecorder* recorder = GetActiveRecorder())
    recorder->RecordMethodWithTwoArgs(kwActiveCurrentItem, kwExport, path, true, pictureOnly ? "HTMLJPEG" : "HTML",
                                      true);
  HWND pageWindow = FindItemPageWindow(page->GetView());
  if (!pictureOnly && PageHas3DGraph(pageWindow)) {
    if (AfxMessageBox(kWeb3DQuestion, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return FALSE;
    pictureOnly = TRUE;
  }
  KExportToWeb dialog(page->GetView(), page->GetViewWindow());
  // The password goes into the notebook, and a picture-only export writes none.
  if (pictureOnly) dialog.DisablePasswordButton();
  if (dialog.DoModal() != IDOK) return FALSE;

  const std::string picturePath = ReplaceFileExtension(path, "JPG");
  const std::string notebookPath = ReplaceFileExtension(path, "KNB");
  const std::string title = page->GetName();
  // The page shows the picture at the size it was drawn: the resolution is
  // whole dots per inch, so the picture may miss the size asked by a pixel
  // or more.
  SIZE pixels{};
  if (!WriteWebPicture(page, picturePath.c_str(), dialog.m_resultSize.cx, dialog.m_resultSize.cy,
                       dialog.m_bSelectedOnly, &pixels))
    return FALSE;
  if (!pictureOnly) {
    BOOL saved = FALSE;
    {
      // The copy is written under the password from the dialog. The notebook's own comes back on
      // every path, since the catch lets no exception past the line that restores it.
      const std::string own = GetNotebookPassword();
      SetNotebookPassword(dialog.m_strPassword);
      try {
        saved = SaveWebNotebook(page, notebookPath.c_str(), dialog.m_bSelectedOnly);
      } catch (...) {
        saved = FALSE;
      }
      SetNotebookPassword(own);
    }
    if (!saved) return FALSE;
  }
  return WriteWebPage(path, notebookPath.c_str(), picturePath.c_str(), pixels.cx, pixels.cy, title, pictureOnly);
}

BOOL KNotebookDoc::PublishToWeb(CWnd* owner, KItem* page) {
  if (!page) return FALSE;
  static const char kFilter[] =
      "Web Page with Graph Notebook (*.htm)|*.htm;*.html|Web Page, Picture Only (*.htm)|*.htm;*.html||";
  KImportExportDialog dialog(FALSE, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kFilter, owner);
  if (dialog.DoModal() != IDOK) return FALSE;
  // nFilterIndex counts from 1, so 2 is the second pair in kFilter. The order of the pairs there
  // decides what is exported.
  return ExportWeb(dialog.GetPathName().GetString(), page, dialog.m_ofn.nFilterIndex == 2);
}

BOOL KNotebookDoc::PageHas3DGraph(HWND pageWindow) {
  if (!pageWindow) return FALSE;
  // Steps through the indexes until the page answers PAGE_E_BADARG, reading the type after each
  // step. The limit ends the loop even if the page never refuses an index.
  for (LONG index = 0; index < 2000; ++index) {
    if (static_cast<LONG>(SendMessageA(pageWindow, PM_SETPAGEATTR, 283, index)) == PAGE_E_BADARG) return FALSE;
    if (SendMessageA(pageWindow, PM_GETGRAPHATTR, 513, 0) == kGraphType3D) return TRUE;
  }
  return FALSE;
}

BOOL KNotebookDoc::WriteWebPicture(KItem* page, const char* picturePath, LONG width, LONG height,
                                   BOOL selectedOnly, SIZE* pixels) {
  CRecorder* recorder = GetActiveRecorder();
  BYTE unused = 0;
  // Recording is paused until this returns. Without a recorder the scope acts on the local byte,
  // which has to be declared before it to outlive it.
  ScopedValue<BYTE> paused(recorder ? recorder->m_bPaused : unused, 1);
  if (!page) return FALSE;
  HWND pageWindow = FindItemPageWindow(page->GetView());
  const PAGEHANDLE handle = PageOf(pageWindow);
  if (!handle) return FALSE;
  RECT extent{};
  if (PageGetPictureRect(handle, selectedOnly != FALSE, &extent) != PAGE_OK) return FALSE;
  const double extentWidth = std::labs(extent.right - extent.left), extentHeight = std::labs(extent.top - extent.bottom);
  // Both extents are divisors below.
  if (extentWidth <= 0 || extentHeight <= 0) return FALSE;
  // Fits the picture inside the size asked, keeping its proportions: height first, then width if
  // that is still too large. An extent of 1000 by 500 asked at 600 by 400 gives 0.8, but 800 is
  // wider than 600, so the scale becomes 0.6. At 96 dots per inch that is 57.6, cut to 57.
  double scale = std::fabs(height / extentHeight);
  if (extentWidth * scale > width) scale = std::fabs(width / extentWidth);
  int resolution = static_cast<int>(WindowDotsPerInch(pageWindow) * scale);
  // A very small scale is cut to 0, and the export is given at least 1 dot per inch.
  if (resolution == 0) resolution = 1;
  picture_export::Options options;
  options.dpi = resolution;
  options.bits = 24;
  std::string error;
  if (picture_export::ExportGraphPage(handle, picture_export::Format::Jpeg, options, selectedOnly != FALSE,
                                      picturePath, &error)) {
    int w = 0, h = 0;
    if (pixels && picture_export::GraphPageRasterSize(handle, resolution, selectedOnly != FALSE, &w, &h))
      *pixels = SIZE{w, h};
    return TRUE;
  }
  AfxMessageBox(error.c_str(), MB_OK | MB_ICONSTOP);
  return FALSE;
}

// Saves a copy through OnSaveDocument with only some entries marked. CommitItems first copies the
// whole source into the new file, then removes the storage of each item entry without the mark.
// The page's entry must have a parent that itself has a parent, else nothing is saved.
BOOL KNotebookDoc::SaveWebNotebook(KItem* page, const char* notebookPath, BOOL selectedOnly) {
  if (!page) return FALSE;
  KNBDirectoryEntry* pageEntry = FindEntry(page->GetName());
  KNBDirectoryEntry* section = pageEntry ? pageEntry->m_pParent : nullptr;
  KNBDirectoryEntry* root = section ? section->m_pParent : nullptr;
  if (!root) return FALSE;
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  page->GetDataItem(worksheet, excel);
  // The worksheet comes before the Excel item. With neither, dataEntry stays null and the page
  // goes without data.
  KItem* data = worksheet ? worksheet : excel;
  KNBDirectoryEntry* dataEntry = data ? FindEntry(data->GetName()) : nullptr;

  // An older format is raised for the copy only; the version kept here is put back after the save.
  const KNBVersionInfo version = m_version;
  if (m_version.minor2 < 13) {
    m_version = KNBVersionInfo::Current();
    ApplyFormatVersion(m_version);
  }
  KNBDirectoryEntry* marked[] = {root, section, pageEntry, dataEntry};
  for (KNBDirectoryEntry* e : marked)
    if (e) e->m_bSelectedForPartialSave = true;
  m_bPartialSave = TRUE;
  HWND pageWindow = FindItemPageWindow(page->GetView());
  // Paired with the message carrying 26 after the save, under the same condition. A return added
  // between them would skip the second.
  if (selectedOnly && pageWindow) SendMessageA(pageWindow, PM_SETDOCATTR, 0xD12, 25);

  BOOL saved = FALSE;
  {
    // Mode 2 makes this a copy: CheckSaveTarget refuses the notebook's own file, and SaveToStorage
    // gives the entries and items their modified marks back.
    ScopedValue<int> mode(m_nSaveMode, 2);
    ScopedValue<BOOL> remember(m_bRemember, FALSE);
    ScopedValue<IStorage*> source(m_lpSourceRootStg, m_lpSourceRootStg ? m_lpSourceRootStg : m_lpRootStg);
    const BOOL modified = m_bModified;
    try {
      saved = OnSaveDocument(notebookPath);
    } catch (...) {
      saved = FALSE;
    }
    m_bModified = modified;
  }

  // Reached after a failed save too, since exceptions end in the catch above. The marks and
  // m_bPartialSave must be cleared, or the next ordinary save would drop the unmarked items.
  m_version = version;
  ApplyFormatVersion(version);
  for (KNBDirectoryEntry* e : marked)
    if (e) e->m_bSelectedForPartialSave = false;
  m_bPartialSave = FALSE;
  if (selectedOnly && pageWindow) SendMessageA(pageWindow, PM_SETDOCATTR, 0xD12, 26);
  return saved;
}

BOOL KNotebookDoc::WriteWebPage(const char* htmlPath, const char* notebookPath, const char* picturePath, int width,
                                int height, const std::string& title, BOOL pictureOnly) {
  std::string text;
  if (!LoadHtmlTemplate(text, pictureOnly ? kPictureTemplate : kFullTemplate)) return FALSE;
  ReplaceAllTokens(text, "$$TITLE$$", HtmlText(title));
  // Links carry the file name without its folder, so the page finds its files only beside itself.
  ReplaceAllTokens(text, "$$KNBFILE$$", LinkTo(FileNameOf(notebookPath)));
  ReplaceAllTokens(text, "$$JPEGFILE$$", LinkTo(FileNameOf(picturePath)));
  ReplaceAllTokens(text, "$$SIZEY$$", std::to_string(height));
  ReplaceAllTokens(text, "$$SIZEX$$", std::to_string(width));
  // A failed write leaves the page that was there as it was.
  return platform::ReplaceFileContents(htmlPath, text.data(), text.size()) == 0 ? TRUE : FALSE;
}

// Tells the user itself when the template cannot be read, so callers just return. The text is
// assigned only on success.
BOOL KNotebookDoc::LoadHtmlTemplate(std::string& text, const char* fileName) {
  const std::string path = ProgramDirectory() + "/" + fileName;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || in.bad()) {
    char message[4400];
    std::snprintf(message, sizeof message, kWebTemplateMissing, path.c_str());
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  text = content.str();
  return TRUE;
}
