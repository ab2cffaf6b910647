/*
 * Implements the worksheet item of a notebook, which joins a grid window and its data handle to a
 * storage in the document and to the graph pages that plot the data. A new item opens its frame
 * and view first, needs the grid window before it gets a storage, and becomes the current item
 * last. Reading and writing the contents also go through the grid window. The attached pages stand
 * in m_pages, and m_pageDataSeen holds the data change count each page was last brought up to, so
 * that edits to the sheet also mark its pages modified.
 */
#include "worksheet/KDWDocItem.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engines/grid/gridwnd.h"
#include "engines/wkscontent/wkscontent.h"
#include "engines/wkscontent/wkstext.h"
#include "foundation/KError.h"
#include "foundation/KWorksheetDataTable.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KGraphObject.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/unicode.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/KRQVDWClientItemView.h"
#include "worksheet/WorksheetStrings.h"

namespace {

CDocTemplate* gWorksheetTemplate = nullptr;

// The contents layout of each older item version to write; the last
// matching row wins.
struct VersionCode {
  KNBVersionInfo version;
  DWORD code;
};
// The first three rows carry the same version, so a search that matches them passes 0x70000 and
// 0x60000 and ends on WKS_LAYOUT_50000. Reordering them changes the layout that is written.
const VersionCode kFormatCodes[] = {
    {{9, 9, 9, 10}, 0x70000}, {{9, 9, 9, 10}, 0x60000}, {{9, 9, 9, 10}, WKS_LAYOUT_50000},
    {{9, 9, 9, 9}, WKS_LAYOUT_40000}, {{2, 8, 2, 8}, WKS_LAYOUT_30000},
};

std::string SettingsPath() {
  char path[1024] = {};
  GetIniFilePath(path, sizeof path);
  return path;
}

KDWDocItem* MakeWorksheetItem(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) {
  auto* item = new KDWDocItem(doc);
  if (!item->InitNew(name, createNew, show, FALSE)) {
    item->Close(FALSE);
    return nullptr;
  }
  return item;
}

// The page window of a graph page item's view, or null.
HWND PageWindowOf(KItem* page) {
  auto* view = dynamic_cast<KPageClientItemView*>(page ? page->GetView() : nullptr);
  HWND window = view ? view->GetPageWindow() : nullptr;
  // A handle whose window has already been destroyed counts as no window, so callers test for null
  // only.
  return window && IsWindow(window) ? window : nullptr;
}

// The engine page of a graph page item: its window's page, or the page the
// item keeps while it has no window.
PAGEHANDLE PageHandleOf(KItem* page) {
  if (HWND window = PageWindowOf(page)) return static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  auto* item = dynamic_cast<KPageClientItem*>(page);
  return item ? item->GetPage() : 0;
}

// The page's data object (page attribute 313); 0 when the page or its data
// object is missing.
PAGEHANDLE PageDataObjectOf(KItem* page) {
  PAGEHANDLE handle = PageHandleOf(page);
  if (!handle || PageGetObjectKind(handle) != PAGE_KIND_PAGE) return 0;
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle, 313, 0));
  return data && PageGetObjectKind(data) == PAGE_KIND_DATA ? data : 0;
}

// Whether the filter of data files reads the file: it opens and its start
// holds text, not a zero byte, or it starts with the byte-order mark of
// UTF-16, whose characters hold zero bytes (the import checks the whole of
// it).
BOOL IsDataText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FALSE;
  char start[4096];
  in.read(start, sizeof start);
  // A file shorter than the buffer ends the read early, so gcount gives the bytes really there; an
  // empty file gives 0 and is refused. The bytes FF FE 41 00 pass on their mark in spite of the
  // zero byte, while 41 00 alone fails.
  const auto n = static_cast<size_t>(in.gcount());
  if (n >= 2 && (std::memcmp(start, "\xFF\xFE", 2) == 0 || std::memcmp(start, "\xFE\xFF", 2) == 0)) return TRUE;
  return n > 0 && std::memchr(start, 0, n) == nullptr ? TRUE : FALSE;
}

// Data-object attributes that tie a page to a worksheet: where its data came
// from, the worksheet whose window shows it, the worksheet it plots.
constexpr LONG kDataSource = 3591;
constexpr LONG kDataShownIn = 3590;
constexpr LONG kDataWorksheet = 3584;

}  // namespace

KDWDocItem::KDWDocItem(KNotebookDoc* document) : KPlainDocItem(document, 10, 10) {}

KDWDocItem::~KDWDocItem() {
  // Pages can outlive the worksheet, so their links back to it are cleared before it goes.
  for (KItem* page : m_pages)
    if (auto* item = dynamic_cast<KPageClientItem*>(page)) item->SetWorksheetLink(nullptr);
  m_pDataTable.reset();
  m_pages.clear();
}

CDocTemplate* KDWDocItem::GetWorksheetTemplate() { return gWorksheetTemplate; }
void KDWDocItem::SetWorksheetTemplate(CDocTemplate* docTemplate) { gWorksheetTemplate = docTemplate; }

void KDWDocItem::Register() {
  // The application's worksheet template names the product's view class; a
  // call into its file links it, and so registers it, wherever worksheets are.
  ProductWorksheetViewClass();
  KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, [](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) {
    return static_cast<KItem*>(MakeWorksheetItem(doc, name, createNew, show));
  });
  KNotebookDoc::BuiltInDataFilter() = {kDataFilterModule, &IsDataText, [](KItem* item, const char* path) {
                                         auto* worksheet = dynamic_cast<KDWDocItem*>(item);
                                         // The filter table wants TRUE for success, while
                                         // ImportThroughFilter answers 0, so the result is turned
                                         // round. An item that is not a worksheet gives FALSE.
                                         return worksheet && worksheet->ImportThroughFilter(path) == 0 ? TRUE : FALSE;
                                       },
                                       nullptr, nullptr};
}

LONG KDWDocItem::ImportThroughFilter(const char* path) {
  HWND grid = GetGridWindow();
  if (!grid || !m_dataHandle || !path) {
    KError(kErrorInternal, __FILE__, __LINE__);
    return -1;
  }
  std::string message;
  if (WksImportTextFile(m_dataHandle, 0, 0, path, 0, &message, nullptr) != WKSTEXT_OK) {
    ShowMessageBox(grid, WorksheetString(IDS_WKS_IMPORT_FILE), kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s",
                   message.c_str());
    return -1;
  }
  // The handle was fetched before the import ran, so the window is tested again before the sheet
  // is marked modified.
  if (IsWindow(grid)) SetModified(TRUE);
  return 0;
}

// Only minor1 and minor2 are compared. The result is 0 when no row matches, which WriteContents
// takes to mean that no older layout is to be selected.
DWORD KDWDocItem::FormatCodeOf(const KNBVersionInfo& version) {
  DWORD code = 0;
  for (const VersionCode& row : kFormatCodes)
    if (row.version.minor1 == version.minor1 && row.version.minor2 == version.minor2) code = row.code;
  return code;
}

KDWItemView* KDWDocItem::GetWorksheetView() const { return dynamic_cast<KDWItemView*>(m_pView); }

HWND KDWDocItem::GetGridWindow() const {
  KDWItemView* view = GetWorksheetView();
  return view ? view->GetGridWindow() : nullptr;
}

// The document's path comes first, or its title while it has no path: "Book1" and "Data 1" give
// "Book1-Data 1". Without a document the result starts with the hyphen.
std::string KDWDocItem::GetQualifiedName() const {
  std::string base;
  if (KNotebookDoc* doc = GetDocument()) {
    base = doc->GetPathName().GetString();
    if (base.empty()) base = doc->GetTitle().GetString();
  }
  return base + "-" + GetName();
}

BOOL KDWDocItem::Rename(const std::string& name) {
  if (!KItem::Rename(name)) return FALSE;
  UpdatePageCaptions();
  return TRUE;
}

void KDWDocItem::UpdatePageCaptions() {
  for (KItem* page : m_pages)
    if (auto* item = dynamic_cast<KPageClientItem*>(page)) item->SetFrameTitle();
}

int KDWDocItem::Close(BOOL save) {
  // Pages close before their worksheet. Closing one can shorten m_pages through DetachPage, so
  // each round takes the front entry afresh instead of keeping an iterator, and afterwards `page`
  // is only compared, not used. A 2 from a page stops the whole close, with that page and those
  // after it left in place.
  while (!m_pages.empty()) {
    KItem* page = m_pages.front();
    if (page->Close(save) == 2) return 2;
    // A closed page takes itself off the list; one that did not is dropped here.
    if (!m_pages.empty() && m_pages.front() == page) m_pages.erase(m_pages.begin());
  }
  return KPlainDocItem::Close(save);
}

KNBVersionInfo* KDWDocItem::GetSaveVersion(KNBVersionInfo* out) {
  KNotebookDoc* doc = GetDocument();
  *out = doc ? KNotebookDoc::ItemSaveVersion(NBE_WORKSHEET, doc->m_version) : m_itemVersion;
  return out;
}

// The modified flag lives in the grid, not in the item: without a grid window the item reads as
// unmodified and SetModified has no effect.
BOOL KDWDocItem::IsModified() {
  HWND grid = GetGridWindow();
  return grid ? SendMessageA(grid, GRID_MESSAGE, GRIDC_ISMODIFIED, 0) != 0 : FALSE;
}

void KDWDocItem::SetModified(BOOL modified) {
  if (HWND grid = GetGridWindow()) SendMessageA(grid, GRID_MESSAGE, GRIDC_SETMODIFIED, modified);
}

void KDWDocItem::SetName(const std::string& name) {
  KItem::SetName(name);
  if (HWND grid = GetGridWindow()) {
    // The title is built after the base class has taken the new name. SendMessageA returns only
    // once the grid has handled the text, so a local string is enough.
    std::string q = GetQualifiedName();
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETTITLE, reinterpret_cast<LPARAM>(q.c_str()));
  }
}

void KDWDocItem::OnImport() {
  if (KDWItemView* view = GetWorksheetView()) view->ImportData();
}

void KDWDocItem::OnExport() {
  if (KDWItemView* view = GetWorksheetView()) view->ExportData();
}

void KDWDocItem::RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) {
  worksheet = this;
  excel = nullptr;
  // The current page is kept only if it belongs to this worksheet; otherwise the worksheet's first
  // attached page takes its place.
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end()) page = GetFirstAttachedPage();
}

// Only the current worksheet has a place to give up. The first other worksheet in the document's
// items is made current through SetCurrentItem; when there is none, the slot is cleared so that it
// does not go on naming this item.
void KDWDocItem::UnregisterAsCurrent(KItem*& worksheet, KItem*&, KItem*&) {
  if (worksheet != this) return;
  KNotebookDoc* doc = GetDocument();
  if (doc)
    for (KItem* other : doc->GetItems())
      if (other != this && dynamic_cast<KDWDocItem*>(other)) {
        doc->SetCurrentItem(other, TRUE);
        return;
      }
  worksheet = nullptr;
}

void KDWDocItem::GetDataItem(KItem*& worksheet, KItem*& excel) {
  worksheet = this;
  excel = nullptr;
}

void KDWDocItem::AttachPage(KItem* page) {
  if (!page) return;
  if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end()) m_pages.push_back(page);
  // Attaching a page again adds no second entry but renews its count, so only data changes after
  // this call mark it modified.
  m_pageDataSeen[page] = DataChangeCount();
  // The page tells this worksheet when it goes, so the list never names a
  // closed page.
  if (auto* item = dynamic_cast<KPageClientItem*>(page)) {
    item->SetWorksheetLink(this);
    item->SetFrameTitle();  // "Page - Worksheet" once its window shows
  }
}

void KDWDocItem::DetachPage(KItem* page) {
  auto at = std::find(m_pages.begin(), m_pages.end(), page);
  if (at == m_pages.end()) return;
  // The entry goes first, so a call back into DetachPage for the same page finds nothing and
  // returns.
  m_pages.erase(at);
  m_pageDataSeen.erase(page);
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  page->GetDataItem(worksheet, excel);
  // A page that has meanwhile been linked to another worksheet keeps that link.
  if (worksheet == this)
    if (auto* item = dynamic_cast<KPageClientItem*>(page)) item->SetWorksheetLink(nullptr);
}

LONG KDWDocItem::AttachPageToData(KItem* page) {
  auto fail = [](LONG code) {
    KError(code, __FILE__, __LINE__);
    return code;
  };
  if (!page) return fail(kErrorInternal);
  PAGEHANDLE data = PageDataObjectOf(page);
  if (!data || !m_dataHandle) return fail(kErrorInternal);
  KGraphObject dataObject(PAGE_KIND_DATA, nullptr, data, PageHandleOf(page));
  const auto handle = static_cast<PAGEVALUE>(m_dataHandle);
  // Each attribute is set only if the one before it succeeded, and the page joins m_pages only
  // after all three hold the data handle. Lack of memory is reported as such, any other failure as
  // an internal error.
  LONG status = dataObject.SetAttribute(kDataSource, handle);
  if (status == PAGE_OK) status = dataObject.SetAttribute(kDataShownIn, handle);
  if (status == PAGE_OK) status = dataObject.SetAttribute(kDataWorksheet, handle);
  if (status != PAGE_OK) return fail(status == PAGE_E_NOMEMORY ? kErrorMemory : kErrorInternal);
  HWND grid = GetGridWindow();
  if (HWND window = PageWindowOf(page)) SendMessageA(window, PM_SETGRIDWINDOW, 1, reinterpret_cast<LPARAM>(grid));
  AttachPage(page);
  return 0;
}

DWORD KDWDocItem::DataChangeCount() const { return m_dataHandle ? GridDataChangeCount(m_dataHandle) : 0; }

void KDWDocItem::UpdateDirectoryModified() {
  const DWORD changes = DataChangeCount();
  for (KItem* page : m_pages) {
    // A page without an entry starts at 0. With 7 seen and a count of 9, the page is marked
    // modified, repainted and set to 9; the next call finds 9 equal to 9 and skips it, so one
    // change does not mark the page twice.
    DWORD& seen = m_pageDataSeen[page];
    if (seen == changes) continue;
    seen = changes;
    page->SetModified(TRUE);
    // The page reads the worksheet as it draws: one shown behind another
    // window draws the data as it is now, not only once it comes to the front.
    if (HWND window = PageWindowOf(page)) ::InvalidateRect(window, nullptr, TRUE);
  }
  KItem::UpdateDirectoryModified();
  // A copy: marking a page may not change the list, but it is not ours to hold.
  for (KItem* page : std::vector<KItem*>(m_pages)) page->UpdateDirectoryModified();
}

// Ties a page to this worksheet's present data handle and grid. Unlike AttachPageToData it leaves
// the page's data source attribute as it is, does not add the page to m_pages, and returns quietly
// when something is missing.
void KDWDocItem::LinkPageData(KItem* page) {
  if (!m_dataHandle || !page) return;
  // The page read from its storage shows the data as it is now.
  m_pageDataSeen[page] = DataChangeCount();
  PAGEHANDLE data = PageDataObjectOf(page);
  if (!data) return;
  KGraphObject dataObject(PAGE_KIND_DATA, nullptr, data, PageHandleOf(page));
  const auto handle = static_cast<PAGEVALUE>(m_dataHandle);
  if (dataObject.SetAttribute(kDataShownIn, handle) != PAGE_OK) return;
  dataObject.SetAttribute(kDataWorksheet, handle);
  HWND grid = GetGridWindow();
  if (HWND window = PageWindowOf(page)) {
    SendMessageA(window, PM_SETGRIDWINDOW, 1, reinterpret_cast<LPARAM>(grid));
    // A page already shown (its worksheet put back) draws the data at once.
    ::InvalidateRect(window, nullptr, TRUE);
  }
  if (auto* view = dynamic_cast<KPageClientItemView*>(page->GetView())) view->m_hDataWindow = grid;
}

// Opens the graph pages of this worksheet's section, or with FALSE closes those that the earlier
// call opened. For page A open and page B closed, the opening call records both flags and opens B;
// the closing call then skips A and closes B. The flags are matched to pages by position in the
// directory, so the two calls belong together with the page order unchanged in between.
BOOL KDWDocItem::OpenSectionPages(BOOL open) {
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(GetName()) : nullptr;
  KNBDirectoryEntry* section = entry ? entry->m_pParent : nullptr;
  if (!section || !section->IsSection()) return FALSE;
  // Opening and closing pages moves the current items; they come back at the end.
  KItem* const worksheet = doc->m_pCurrentWorksheetItem;
  KItem* const page = doc->m_pCurrentPageItem;
  auto restore = [&] {
    doc->m_pCurrentWorksheetItem = worksheet;
    doc->m_pCurrentPageItem = page;
  };
  std::vector<KNBDirectoryEntry*> pages;
  for (const auto& e : doc->m_directory)
    if (e->m_pParent == section && e->m_nType == NBE_GRAPH_PAGE) pages.push_back(e.get());
  if (open) {
    std::vector<WORD> states;
    for (KNBDirectoryEntry* e : pages) {
      // Recorded before the page is opened, since the closing call needs the state from before.
      states.push_back(e->m_wFlags);
      if (e->IsOpen()) continue;
      KItem* opened = nullptr;
      if (!doc->OpenEntry(e, &opened, FALSE)) {
        // The flags gathered so far are kept even on failure, so that a later closing call can
        // still close the pages already opened.
        m_pageOpenStates.insert(m_pageOpenStates.end(), states.begin(), states.end());
        restore();
        return FALSE;
      }
      if (HWND window = PageWindowOf(opened)) SendMessageA(window, PM_SETPAGEATTR, 158, 0);
    }
    m_pageOpenStates.insert(m_pageOpenStates.end(), states.begin(), states.end());
  } else {
    for (size_t i = 0; i < pages.size(); ++i) {
      // A page beyond the recorded flags counts as open before and is therefore left alone.
      WORD before = i < m_pageOpenStates.size() ? m_pageOpenStates[i] : NBF_OPEN;
      if (before & NBF_OPEN) continue;
      if (!pages[i]->IsOpen()) continue;
      if (KItem* item = doc->FindItem(pages[i]->m_strName)) {
        item->UpdateDirectoryModified();
        item->Close(TRUE);
      }
    }
    m_pageOpenStates.clear();
  }
  restore();
  return TRUE;
}

// Uses the number up: a counter at 4 returns 4 and then stands at 5, while GetNameNumber only
// looks at it. Without a document both answer 1.
int KDWDocItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[1]++ : 1;
}

int KDWDocItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[1] : 1;
}

// Made on first request and owned by the item, so callers must not delete it. While the data
// handle or the grid window is missing the result is null, and the next call tries again.
KWorksheetDataTable* KDWDocItem::GetDataTable() {
  if (!m_pDataTable && m_dataHandle && GetGridWindow())
    m_pDataTable = std::make_unique<KWorksheetDataTable>(m_dataHandle, GetGridWindow(), FALSE);
  return m_pDataTable.get();
}

CFrameWnd* KDWDocItem::OpenNamedFrame(const char* name, BOOL makeVisible, std::string& chosen) {
  if (!GetDocument()) return nullptr;
  CFrameWnd* frame = OpenFrame(makeVisible);
  if (!frame) return nullptr;
  MakeDefaultName(name, chosen);
  Rename(chosen);
  return frame;
}

// The handle is set once. Offering the same one again changes nothing; a different one is reported
// and the first is kept.
void KDWDocItem::TakeDataHandle(GRIDDATA data) {
  if (m_dataHandle && data != m_dataHandle) KError(1, __FILE__, __LINE__);
  else m_dataHandle = data;
}

IStorage* KDWDocItem::InitNew(const char* name, BOOL createNew, BOOL makeVisible, BOOL keepFrame) {
  KNotebookDoc* doc = GetDocument();
  std::string chosen;
  CFrameWnd* frame = OpenNamedFrame(name, makeVisible, chosen);
  if (!frame) return nullptr;
  // The storage name comes from `chosen`, the name settled by OpenNamedFrame, because `name` may
  // be null.
  const std::string storageName = chosen + "KNB";
  KDWItemView* view = GetWorksheetView();
  if (!view || view->CreateWorksheetWindow() != 0) {
    frame->DestroyWindow();
    return nullptr;
  }
  // The grid window creates the data here, so the handle can be asked for only after
  // CreateWorksheetWindow has returned 0.
  TakeDataHandle(static_cast<GRIDDATA>(SendMessageA(view->GetGridWindow(), GRID_MESSAGE, GRIDC_GETDATA, 0)));
  IStorage* storage = nullptr;
  if (createNew) {
    storage = doc->CreateItemStorage(storageName);
    if (!storage) {
      if (!keepFrame) frame->DestroyWindow();
      return nullptr;
    }
    AdoptStorage(storage);
    // The item has adopted the storage, so the local reference is given up; from here on
    // m_lpStorage is the pointer to use.
    storage->Release();
    doc->NewWorksheetEntry(chosen, storageName);
    m_bNeverSaved = TRUE;
    SetModified(FALSE);
  } else {
    storage = doc->OpenItemStorage(chosen);
    if (!storage) return nullptr;
    AdoptStorage(storage);
    storage->Release();
    m_bNeverSaved = FALSE;
  }
  doc->SetCurrentItem(this, TRUE);
  if (KNBDirectoryEntry* entry = doc->FindEntry(chosen)) {
    doc->SetEntryOpen(entry, TRUE);
    RefreshCaptionMark(entry);
  }
  return m_lpStorage;
}

IStorage* KDWDocItem::InitFromDataHandle(GRIDDATA data, BOOL, BOOL makeVisible) {
  KNotebookDoc* doc = GetDocument();
  std::string chosen;
  CFrameWnd* frame = OpenNamedFrame(nullptr, makeVisible, chosen);
  if (!frame) return nullptr;
  const std::string storageName = chosen + "KNB";
  // The data already exists, so its handle is taken before the window is made, the reverse of
  // InitNew. The window call gets only the low 16 bits: 0x00120034 is passed as 0x0034.
  TakeDataHandle(data);
  KDWItemView* view = GetWorksheetView();
  if (view) view->CreateWorksheetWindowEx(data & 0xFFFF);
  IStorage* storage = view && view->GetGridWindow() ? doc->CreateItemStorage(storageName) : nullptr;
  if (!storage) {
    frame->DestroyWindow();
    return nullptr;
  }
  AdoptStorage(storage);
  storage->Release();
  doc->NewWorksheetEntry(chosen, storageName);
  // Data brought in this way is already content worth saving, so the document is marked modified,
  // which InitNew does not do.
  doc->SetModifiedFlag(TRUE);
  m_bNeverSaved = TRUE;
  doc->SetCurrentItem(this, TRUE);
  if (KNBDirectoryEntry* entry = doc->FindEntry(chosen)) doc->SetEntryOpen(entry, TRUE);
  return m_lpStorage;
}

void KDWDocItem::DeleteWithStorage() {
  // The window is closed while the item and its storage are still there; the base class then does
  // the deletion.
  if (auto* view = dynamic_cast<KItemView*>(m_pView)) view->CloseItemWindow();
  KPlainDocItem::DeleteWithStorage();
}

void KDWDocItem::SaveToStorage(IStorage* target, BOOL, BOOL sameStorage) {
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(GetName()) : nullptr;
  if (!entry) AfxThrowOleException(E_NOTIMPL);
  IStorage* storage = BeginSave(target, sameStorage);
  doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
  doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, entry->GetSummaryInfo());
  LONG status = WriteContents(storage, "KNBContents");
  // The save's message says what stopped the write.
  const int cause = status == WKS_E_FULL    ? CFileException::diskFull
                    : status == WKS_E_WRITE ? CFileException::hardIO
                                            : CFileException::genericException;
  // The exception leaves before the two flags below are set, so an item whose first save fails
  // still counts as never saved.
  if (status != WKS_OK) AfxThrowFileException(cause, -1, GetName().c_str());
  m_bNeverSaved = FALSE;
  m_bSavePending = TRUE;
}

BOOL KDWDocItem::LoadFromStorage() {
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(GetName()) : nullptr;
  KNBVersionInfo* version = entry ? entry->GetVersionInfo(TRUE) : nullptr;
  if (!KItem::LoadFromStorage()) return FALSE;
  // Items up to minor version 6 keep their sheet in "Contents": 6 reads that stream, 7 reads
  // "KNBContents". An item without version information is read as a newer one.
  const char* stream = version && version->minor <= 6 ? "Contents" : "KNBContents";
  return ReadContents(m_lpStorage, stream) == WKS_OK;
}

LONG KDWDocItem::ReadContents(IStorage* storage, const char* streamName) {
  if (!storage) return 1;
  IStream* stream = nullptr;
  std::u16string wide = platform::Utf8ToUtf16(streamName);
  HRESULT hr = storage->OpenStream(reinterpret_cast<const OLECHAR*>(wide.c_str()), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(hr) || !stream) AfxThrowFileException(CFileException::fileNotFound, hr, streamName);
  HWND grid = GetGridWindow();
  // The reader is given the grid's parent window, so both must exist. Every way out after
  // OpenStream has to release the stream.
  if (!grid || !IsWindow(GetParent(grid))) {
    stream->Release();
    return 1;
  }
  std::string name = GetName().substr(0, 100);
  LONG status = WksReadContents(nullptr, GetParent(grid), m_dataHandle, 0, 0, name.c_str(), storage, stream,
                                SettingsPath().c_str(), 5, 1417);
  stream->Release();
  if (status != WKS_OK)
    ShowMessageBox(grid, WorksheetString(IDS_WKS_ERROR), kPromptAlways, MB_OK | MB_ICONEXCLAMATION, -2, "%s: %s",
                   name.c_str(), WksContentErrorText(status));
  // Filling the grid is not an edit by the user, so the flag is cleared after the read, whatever
  // its status.
  SetModified(FALSE);
  return status;
}

LONG KDWDocItem::WriteContents(IStorage* storage, const char* streamName) {
  if (!storage) return WKS_E_BADARG;
  IStream* stream = nullptr;
  std::u16string wide = platform::Utf8ToUtf16(streamName);
  HRESULT hr = storage->CreateStream(reinterpret_cast<const OLECHAR*>(wide.c_str()),
                                     STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream);
  if (FAILED(hr) || !stream) AfxThrowFileException(CFileException::genericException, hr, streamName);
  HWND grid = GetGridWindow();
  if (!grid || !IsWindow(GetParent(grid))) {
    stream->Release();
    KError(1, __FILE__, __LINE__);
    return WKS_E_NODATA;
  }
  DWORD previous = 0;
  bool selected = false;
  if (m_bSavingWithVersion) {
    DWORD code = FormatCodeOf(m_itemVersion);
    KNotebookDoc* doc = GetDocument();
    // A sheet that fits the old layout gets it without a question. QuerySaveFormat is called only
    // when the limits are broken, and if it declines, or no code was found, the layout is left
    // unselected and the sheet is written in the one in force.
    if (code && (CheckOldFormatLimits(code) || (doc && doc->QuerySaveFormat(this)))) {
      previous = WksSelectLayout(code);
      selected = true;
    }
  }
  std::string name = GetName().substr(0, 100);
  LONG status = WksWriteContents(nullptr, GetParent(grid), m_dataHandle, 0, 0, 0, 0, name.c_str(), storage, stream, 0,
                                 SettingsPath().c_str(), 5, 1415);
  stream->Release();
  storage->Commit(STGC_ONLYIFCURRENT);
  // Contents the stream did not take are still only in the worksheet: it
  // stays modified, so that closing it still offers to save them.
  if (status == WKS_OK) SetModified(FALSE);
  // The layout choice outlasts the call, so it is put back for the next write, to the earlier one
  // if this call changed it and to 0 if not.
  if (m_bSavingWithVersion) WksSelectLayout(selected ? previous : 0);
  return status;
}

// Tells whether the sheet can be written in an older layout. Codes from WKS_LAYOUT_50000 up pass
// at once; below that, the used area and then its contents are checked.
BOOL KDWDocItem::CheckOldFormatLimits(DWORD code) {
  if (code >= WKS_LAYOUT_50000) return TRUE;
  LONG rows = 0, columns = 0;
  GridQueryLastRow(m_dataHandle, &rows, 0);
  GridQueryLastColumn(m_dataHandle, &columns, 3);
  // Reaching a limit already fails: a last row equal to WKS_OLD_MAX_ROWS gives FALSE, one less
  // goes on to the check of the contents.
  if (rows >= WKS_OLD_MAX_ROWS || columns >= WKS_OLD_MAX_COLUMNS) return FALSE;
  RECT block{0, 0, columns, rows};
  // The grid's check answers 0 when it finds no obstacle, which becomes TRUE here.
  return GridCheckOldFormat(m_dataHandle, &block) == 0;
}
