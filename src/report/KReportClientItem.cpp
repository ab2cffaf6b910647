/*
 * Keeps a report of the notebook as one string of RTF or plain text, m_contents, and moves it
 * between the item's storage, its window and files on disk. While a window is open, the current
 * text is in its editor, so saving and exporting first call SyncFromView, and SetContents writes
 * to both places. InitNew gives the item its name and storage and has to succeed before the item
 * is shown. The modified state is spread over m_bModified, the view's flag and the notebook's
 * flag, and several methods set them in a fixed order. RegisterReportItems hooks all this into the
 * notebook through item factories.
 */
#include "report/KReportClientItem.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engines/richtext/rtf.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/afx/afxdlgs.h"
#include "platform/storage/afxfile.h"
#include "report/KReportClientItemView.h"
#include "report/KReportFrame.h"

namespace {

constexpr const char* kDefaultBase = "Report";
constexpr size_t kReadPiece = 4096;

}  // namespace

CDocTemplate* KReportClientItem::s_pTemplate = nullptr;

KReportClientItem::KReportClientItem(KNotebookDoc* document) : KPlainDocItem(document, 11, 11) {}

KReportClientItem::~KReportClientItem() = default;

// Marks the report as modified whatever the base class returns, and reports success in each case.
BOOL KReportClientItem::Rename(const std::string& name) {
  KItem::Rename(name);
  SetModified(TRUE);
  return TRUE;
}

int KReportClientItem::Close(BOOL save) {
  KNotebookDoc* doc = GetDocument();
  if (save && IsModified() && doc) {
    // A save that throws leaves this method here, with the window still open and the item not
    // deleted.
    SaveToStorage(nullptr, TRUE, TRUE);
    SaveCompleted(TRUE);
    doc->SetModifiedFlag(TRUE);
  }
  // The window goes without handing its text back.
  if (KReportClientItemView* view = GetReportView()) view->SetModified(FALSE);
  CloseView();
  // The entry is looked up by the item's name, so this has to come before DeleteItem, after which
  // no member is used.
  if (doc) doc->SetEntryOpen(doc->FindEntry(m_strName), FALSE);
  DeleteItem();
  return 6;
}

// Returns the notebook's current report number and advances the counter; GetNameNumber reads it
// without advancing. MakeDefaultName uses neither and searches for a free name instead.
int KReportClientItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_REPORT]++ : 1;
}

int KReportClientItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_REPORT] : 1;
}

// A given name is taken as it is, even an empty one; InitNew checks whether it is in use.
// Otherwise the first free number wins: with Report1 and Report3 present the result is Report2.
// Without a document it is Report1.
void KReportClientItem::MakeDefaultName(const char* given, std::string& out) {
  if (given) {
    out = given;
    return;
  }
  KNotebookDoc* doc = GetDocument();
  for (int n = 1;; ++n) {
    out = kDefaultBase + std::to_string(n);
    if (!doc || !doc->IsNameInUse(out)) return;
  }
}

// Picks the version a report is saved with from the notebook's minor2 alone: up to 9 the
// notebook's own version is kept, while 12, for example, falls in the range 11 to 13 and gives 9,
// 9, 9, 11.
KNBVersionInfo KReportClientItem::ReportVersionFor(const KNBVersionInfo& notebook) {
  if (notebook.minor2 <= 9) return notebook;
  if (notebook.minor2 == 10) return KNBVersionInfo(9, 9, 9, 9);
  if (notebook.minor2 <= 13) return KNBVersionInfo(9, 9, 9, 11);
  return KNBVersionInfo(9, 9, 11, 11);
}

// Returns nullptr and leaves *out as it was when there is no document.
KNBVersionInfo* KReportClientItem::GetSaveVersion(KNBVersionInfo* out) {
  KNotebookDoc* doc = GetDocument();
  if (!doc || !out) return nullptr;
  out->Assign(ReportVersionFor(doc->m_version));
  return out;
}

// Opens the report's storage under an existing name or creates a new report. On nullptr the caller
// still owns a half set up item and has to close it, as the factory below does.
IStorage* KReportClientItem::InitNew(const char* name, BOOL newReport) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) return nullptr;
  if (!newReport) {
    SetName(name ? name : "");
    if (FAILED(OpenStorage())) return nullptr;
    m_bNeverSaved = FALSE;
  } else {
    // Tested before SetName, because Close clears the open mark of whatever entry it finds under
    // the item's name, and here that would be another item's.
    if (name && doc->IsNameInUse(name)) return nullptr;
    std::string itemName;
    MakeDefaultName(name, itemName);
    // The storage name is the item name with a suffix, such as Report1KNB.
    const std::string storageName = itemName + "KNB";
    SetName(itemName);
    IStorage* created = doc->CreateItemStorage(storageName);
    if (!created) return nullptr;
    // Any storage the item still holds is let go before the pointer is replaced.
    ReleaseStorage();
    m_lpStorage = created;
    // The directory entry has to exist before the FindEntry call below can mark it as open.
    doc->NewReportEntry(itemName, storageName);
    doc->SetModifiedFlag(TRUE);
    // Stays set until SaveToStorage has committed. The notebook counts as changed already, the
    // empty report itself does not.
    m_bNeverSaved = TRUE;
    SetModified(FALSE);
  }
  doc->SetCurrentItem(this, TRUE);
  if (KNBDirectoryEntry* entry = doc->FindEntry(m_strName)) doc->SetEntryOpen(entry, TRUE);
  return m_lpStorage;
}

// ---------------------------------------------------------------------------
// The window

CDocTemplate* KReportClientItem::GetDocTemplate() {
  // A template set in s_pTemplate wins. Otherwise the application's templates are searched for one
  // whose view class derives from KReportClientItemView; what is found is not stored, so the
  // search runs again on the next call.
  if (s_pTemplate) return s_pTemplate;
  CWinApp* app = AfxGetApp();
  for (POSITION p = app ? app->GetFirstDocTemplatePosition() : nullptr; p;) {
    CDocTemplate* t = app->GetNextDocTemplate(p);
    if (t && t->m_pViewClass && t->m_pViewClass->IsDerivedFrom(RUNTIME_CLASS(KReportClientItemView))) return t;
  }
  return nullptr;
}

KReportClientItemView* KReportClientItem::GetReportView() const {
  return dynamic_cast<KReportClientItemView*>(m_pView);
}

CFrameWnd* KReportClientItem::OpenFrame(BOOL makeVisible) {
  // Setting up the editor and filling it with the stored text are no change
  // of the notebook, although the editor reports them as changes (the kept
  // margins): nor do they mark the entry.
  KNotebookDoc* doc = GetDocument();
  // Taken before the window is made, so that it holds the state from before any change the editor
  // reports.
  const BOOL notebookModified = doc && doc->m_bModified;
  CFrameWnd* frame = KItem::OpenFrame(makeVisible);
  KReportClientItemView* view = GetReportView();
  // Without an editor there is nothing to fill, and the frame, possibly null, goes back as it is.
  if (!frame || !view || !view->GetEditor()) return frame;
  view->IgnoreChanges(true);
  view->SetText(m_contents);
  view->SetEditMode(m_nEditMode);
  if (auto* reportFrame = dynamic_cast<KReportFrame*>(frame)) {
    reportFrame->GetFormatBar()->SetEditor(view->GetEditor());
    reportFrame->GetFormatBar()->SetPaletteFromFrame(reportFrame);
  }
  // Has to stay between the two IgnoreChanges calls, since applying the margins is reported as a
  // change.
  view->LoadReportOptions();
  view->IgnoreChanges(false);
  // Nor are the kept options (the margins) an edit to undo or a change.
  view->ClearUndo();
  view->SetModified(FALSE);
  if (doc) doc->SetModifiedFlag(notebookModified);
  frame->OnUpdateFrameTitle(TRUE);
  return frame;
}

// The mode is kept in the item too, so that a window opened later gets it from OpenFrame.
void KReportClientItem::SetEditMode(int mode) {
  m_nEditMode = mode;
  if (KReportClientItemView* view = GetReportView()) view->SetEditMode(mode);
}

// Either flag is enough: the view's covers typing in the window, m_bModified covers changes made
// without one.
BOOL KReportClientItem::IsModified() {
  KReportClientItemView* view = GetReportView();
  return m_bModified || (view && view->IsModified());
}

// Refreshes m_contents from the editor and leaves the modified flags alone. Without an editor
// m_contents is already the current text.
void KReportClientItem::SyncFromView() {
  KReportClientItemView* view = GetReportView();
  if (!view || !view->GetEditor()) return;
  view->TakeTextBuffer();
  m_contents = view->GetTakenBuffer();
}

void KReportClientItem::TakeBackFromView(KReportClientItemView* view) {
  // A view that is not this item's, or one without changes, is ignored. Close relies on this when
  // it clears the view's flag before closing the window.
  if (view != GetReportView() || !view->IsModified()) return;
  view->TakeTextBuffer();
  m_contents = view->GetTakenBuffer();
  // The change has to be remembered here, because the view's own flag is lost with the window.
  m_bModified = TRUE;
}

const std::string& KReportClientItem::GetContents() {
  SyncFromView();
  return m_contents;
}

void KReportClientItem::OnImport() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     "Rich Text Format (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
                     GetReportView());
  if (dialog.DoModal() != IDOK) return;
  if (!ImportReport(dialog.GetPathName().GetString()))
    AfxMessageBox(("Unable to read " + std::string(dialog.GetPathName().GetString()) + ".").c_str(), MB_OK);
}

void KReportClientItem::OnExport() {
  CFileDialog dialog(FALSE, "rtf", m_strName.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Rich Text Format (*.rtf)|*.rtf|Text Files (*.txt)|*.txt||", GetReportView());
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().GetString();
  std::string ext = dialog.GetFileExt().GetString();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The extension chooses the format in any case: "TXT" gives plain text, and anything else,
  // including no extension, gives RTF.
  const char* format = ext == "txt" ? "TEXT" : "RTF";
  if (KReportClientItemView* view = GetReportView()) view->ExportReportAs(path.c_str(), format, FALSE);
  else if (!ExportReport(path, KReportClientItemView::ExportFormatOf(format)))
    AfxMessageBox(("Unable to write " + path + ".").c_str(), MB_OK);
}

// ---------------------------------------------------------------------------
// The document buffer

void KReportClientItem::SetContents(std::string contents) {
  if (KReportClientItemView* view = GetReportView()) {
    // The view takes the text before std::move empties the parameter.
    view->SetText(contents);
    view->SetModified(TRUE);
  }
  m_contents = std::move(contents);
  SetModified(TRUE);
}

// With an open editor the insertion is left to the view. Without one the stored text is parsed,
// whole paragraphs are added and the result is written back as RTF through SetContents, so a plain
// text report becomes RTF. This path returns 1.
int KReportClientItem::InsertTextAt(const std::string& text, long line, long column) {
  if (KReportClientItemView* view = GetReportView(); view && view->GetEditor())
    return view->InsertTextAt(text.c_str(), line, column);
  if (m_contents.empty()) {
    // An empty report takes the text as its whole buffer.
    SetContents(richtext::LooksLikeRtf(text) ? text : [&] {
      richtext::Document doc;
      doc.SetPlainText(text, richtext::CharFormat());
      return richtext::WriteRtf(doc);
    }());
    return 1;
  }
  richtext::Document into, piece;
  // Contents that cannot be read as RTF are taken as plain text, so they are not lost in the
  // rewrite.
  if (!richtext::ReadRtf(m_contents, into)) into.SetPlainText(m_contents, richtext::CharFormat());
  if (richtext::LooksLikeRtf(text)) richtext::ReadRtf(text, piece);
  else piece.SetPlainText(text, richtext::CharFormat());
  size_t at = into.paras.size();
  if (line >= 0 && static_cast<size_t>(line) < into.paras.size()) at = static_cast<size_t>(line);
  (void)column;  // whole paragraphs go in before the line (or at the end)
  std::vector<richtext::Paragraph> moved;
  for (richtext::Paragraph p : piece.paras) {
    // A run's format refers to the table of its own document, so it has to be entered into the
    // target's table; copied as it is, it would point at some other format there.
    for (auto& run : p.runs) run.format = into.Intern(piece.Format(run.format));
    p.endFormat = into.Intern(piece.Format(p.endFormat));
    into.Touch(p);
    moved.push_back(std::move(p));
  }
  into.paras.insert(into.paras.begin() + static_cast<long>(at), moved.begin(), moved.end());
  // The paragraphs were inserted straight into the vector, so the document has to be told that its
  // positions have changed.
  into.InvalidatePositions();
  SetContents(richtext::WriteRtf(into));
  return 1;
}

BOOL KReportClientItem::ImportReport(const std::string& path) {
  // Only a regular file that a report can hold: "Contents" keeps at most
  // 2 GB, so a larger file could never be saved with the notebook.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return FALSE;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxContentsBytes) return FALSE;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FALSE;
  std::string bytes(static_cast<size_t>(size), '\0');
  // A short read ends here, before the report has been touched.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.gcount() != static_cast<std::streamsize>(size))
    return FALSE;
  // In an open window the file goes in at the caret, over the selection (the
  // editor's insert-file command); a report without a window takes it at
  // its end.
  if (KReportClientItemView* view = GetReportView(); view && view->GetEditor())
    return RtInsertTextAt(view->GetEditor(), bytes.data(), static_cast<long>(bytes.size()), -2, -1, TRUE);
  return InsertTextAt(bytes, -2, -1);
}

// Format 1 writes plain text, any other value the stored bytes. Contents that are not RTF go out
// unchanged in both cases. GetContents comes first because it also refreshes the m_contents read
// below.
BOOL KReportClientItem::ExportReport(const std::string& path, int format) {
  std::string bytes = GetContents();
  if (format == 1) {
    richtext::Document doc;
    if (richtext::ReadRtf(m_contents, doc)) bytes = doc.PlainText();
  }
  // A failed write leaves the file that was there as it was.
  return platform::ReplaceFileContents(path.c_str(), bytes.data(), bytes.size()) == 0 ? TRUE : FALSE;
}

// Reads the whole stream in pieces: 10000 bytes come as 4096, 4096 and 1808. The bytes go into a
// local string first, so a stream that ends early throws and leaves m_contents as it was.
void KReportClientItem::ReadContents(CFile& file) {
  const ULONGLONG length = file.GetLength();
  std::string bytes;
  while (bytes.size() < length) {
    const size_t at = bytes.size();
    bytes.resize(at + std::min<size_t>(kReadPiece, static_cast<size_t>(length) - at));
    const UINT got = file.Read(bytes.data() + at, static_cast<UINT>(bytes.size() - at));
    if (got != bytes.size() - at) AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  m_contents = std::move(bytes);
}

void KReportClientItem::WriteContents(CFile& file) {
  // An empty report writes nothing and leaves an empty stream.
  for (size_t at = 0; at < m_contents.size(); at += kWritePiece)
    file.Write(m_contents.data() + at, static_cast<UINT>(std::min(kWritePiece, m_contents.size() - at)));
}

// ---------------------------------------------------------------------------
// Storage

BOOL KReportClientItem::LoadFromStorage() {
  BOOL loaded = FALSE;
  if (KItem::LoadFromStorage()) {
    COleStreamFile file;
    CFileException error;
    IStorage* storage = GetStorage();
    // When the stream cannot be opened an empty one is created, so such a report loads as empty.
    // Failure of both throws, with "not found" turned into a bad schema exception.
    if (!file.OpenStream(storage, kContentsStreamName, CFile::modeRead | CFile::shareExclusive, &error) &&
        !file.CreateStream(storage, kContentsStreamName, CFile::modeRead | CFile::shareExclusive | CFile::modeCreate,
                           &error)) {
      m_bModified = FALSE;
      if (error.m_cause == CFileException::fileNotFound) AfxThrowArchiveException(CArchiveException::badSchema);
      throw error;
    }
    try {
      ReadContents(file);
      loaded = TRUE;
      // A window opened before the item was read shows what was read.
      if (KReportClientItemView* view = GetReportView()) {
        view->SetText(m_contents);
        view->SetModified(FALSE);
      }
    } catch (...) {
      // The flag is cleared on the failing paths too, so a report that could not be read does not
      // count as changed.
      m_bModified = FALSE;
      throw;
    }
    file.Close();
  }
  m_bModified = FALSE;
  return loaded;
}

void KReportClientItem::SaveToStorage(IStorage* target, BOOL, BOOL sameStorage) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) AfxThrowFileException(CFileException::genericException);
  KNBDirectoryEntry* entry = doc->FindEntry(m_strName);
  if (m_bSavingWithVersion) {
    const KNBVersionInfo& v = m_itemVersion;
    const bool oldest = v.minor1 == 2 && v.minor2 == 8;
    // For version 2, 8 the format is queried unless the entry is an old report; for other versions
    // whenever minor2 is below 11, so 10 queries and 11 does not. This comes before BeginSave,
    // when nothing has been written yet.
    if (oldest ? !(entry && entry->m_nType == NBE_OLD_REPORT) : v.minor2 < 11) doc->QuerySaveFormat(this);
  }
  IStorage* storage = BeginSave(target, sameStorage);
  doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
  // An item without a directory entry, or an entry without a summary, is saved without the summary
  // stream.
  if (KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr)
    doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, summary);
  // Without this, text typed since the last sync would be missing from the saved report.
  SyncFromView();
  COleStreamFile file;
  CFileException error;
  if (!file.CreateStream(storage, kContentsStreamName, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate,
                         &error)) {
    if (error.m_cause == CFileException::fileNotFound) AfxThrowArchiveException(CArchiveException::badSchema);
    throw error;
  }
  WriteContents(file);
  // The stream is closed before the storage that holds it is committed.
  file.Close();
  m_bModified = FALSE;
  if (KReportClientItemView* view = GetReportView()) view->SetModified(FALSE);
  // With this flag the commit fails if someone else has changed the storage since it was opened,
  // instead of overwriting that change.
  const HRESULT hr = storage->Commit(STGC_ONLYIFCURRENT);
  if (FAILED(hr)) AfxThrowOleException(hr);
  m_bNeverSaved = FALSE;
  // Reached after a successful commit; Close follows its save with SaveCompleted.
  m_bSavePending = TRUE;
}

void RegisterReportItems() {
  // The window classes the report template names are made by name; this
  // also keeps them in the program.
  static const CRuntimeClass* const kWindowClasses[] = {RUNTIME_CLASS(KReportFrame),
                                                       RUNTIME_CLASS(KRQVReportClientItemView)};
  (void)kWindowClasses;
  static HINSTANCE registered = nullptr;
  // Resources are registered once for a module, also when this function is called again; the item
  // factories below are set on every call.
  if (HINSTANCE module = AfxGetResourceHandle(); module && module != registered) {
    RegisterReportResources(module);
    registered = module;
  }
  auto factory = [](int type) {
    // The inner function outlives this call, so it holds the type by value. Both types make the
    // same class and differ in the edit mode alone.
    return [type](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) -> KItem* {
      auto* item = new KReportClientItem(doc);
      if (!item->InitNew(name, createNew)) {
        // Close also disposes of the item, so it must not be deleted or used afterwards.
        item->Close(FALSE);
        return nullptr;
      }
      // Set before the window exists: the item keeps the mode and OpenFrame applies it.
      if (type == NBE_OLD_REPORT) item->SetEditMode(1);
      // A report is shown in its window when there is a report template.
      if (show && item->GetDocTemplate() && !item->OpenFrame(TRUE)) {
        item->Close(FALSE);
        return nullptr;
      }
      return item;
    };
  };
  KNotebookDoc::RegisterItemFactory(NBE_REPORT, factory(NBE_REPORT));
  KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, factory(NBE_OLD_REPORT));
}
