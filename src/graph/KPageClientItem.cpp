#include "graph/KPageClientItem.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <utility>

#include "engines/export/page_export.h"
#include "engines/export/quantize.h"
#include "engines/page/page_draw.h"
#include "foundation/KError.h"
#include "graph/KGalleryBar.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/unicode.h"
#include "platform/storage/objidl.h"
#include "recorder/CRecorder.h"

CDocTemplate* KPageClientItem::s_pTemplate = nullptr;

namespace {

constexpr const char* kDefaultBase = "Graph Page ";
constexpr const char* kOpenFailed = "Unable to open file.";
constexpr DWORD kSubStorageMode = STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// The page's document attribute 3346 set to 6 (part of a notebook) for a
// load or save, and put back.
class LoadSaveMode {
 public:
  explicit LoadSaveMode(PAGEHANDLE document) : m_doc(document) {
    m_previous = static_cast<LONG>(PageGetDocumentAttribute(m_doc, 3346, 0));
    PageSetObjectAttribute(m_doc, 3346, 6);
  }
  ~LoadSaveMode() { PageSetObjectAttribute(m_doc, 3346, m_previous); }

 private:
  PAGEHANDLE m_doc;
  LONG m_previous = 0;
};

// The worksheet a page's data object plots (data attribute 3584, which the
// page's bytes do not carry), or 0.
DWORD BoundWorksheetOf(PAGEHANDLE page) {
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 313, 0));
  return data ? static_cast<DWORD>(PageGetDataAttribute(data, 3584, 0)) : 0;
}

// The page's contents moved from one page to another; the data object keeps
// plotting its worksheet.
bool CopyContents(PAGEHANDLE from, PAGEHANDLE to) {
  const DWORD worksheet = BoundWorksheetOf(from);
  std::string bytes;
  if (PageSaveToBytes(from, &bytes, PAGE_FORMAT_CURRENT) != PAGE_OK) return false;
  if (PageLoadFromBytes(to, bytes.data(), bytes.size()) != PAGE_OK) return false;
  if (worksheet)
    if (auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(to, 313, 0)))
      PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(worksheet));
  PageFollowMovedPage(from, to);
  return true;
}

// A page just read keeps no format of the file it came from: it was read
// from (3352) and saves in (3351) the current format until the save of an
// older notebook asks for another (BeginSaveFormat). The page's bytes carry
// the save format they were written with; kept, it would make every later
// save drop what that format cannot hold, without a word.
void ForgetStoredFormats(PAGEHANDLE document) {
  PageSetObjectAttribute(document, 3352, 0);
  PageSetObjectAttribute(document, 3351, 0);
}

// A page on show whose contents were replaced is painted again.
void ShowNewContents(HWND pageWindow) {
  if (pageWindow) ::InvalidateRect(pageWindow, nullptr, FALSE);
}

// The gallery bar showing the gallery notebook when doc is that notebook.
KGalleryBar* GalleryBarOf(KNotebookDoc* doc) {
  if (!doc || doc != GalleryNotebook()) return nullptr;
  auto& hooks = GetPageDialogHooks();
  KGalleryBar* bar = hooks.getGalleryBar ? hooks.getGalleryBar() : nullptr;
  return bar && bar->GetGallery() == doc ? bar : nullptr;
}

// The paper drawn to fill exactly width by height pixels, or null.
cairo_surface_t* StretchedPicture(PAGEHANDLE page, int width, int height) {
  LONG w = 0, h = 0;
  if (PageGetPaperSize(page, &w, &h) != PAGE_OK || w < 1 || h < 1) return nullptr;
  const double ppi = width * 1000.0 / w;
  return picture_export::DrawPageRaster(page, width, height, ppi, height * 1000.0 / h / ppi);
}

// The open worksheet of the section a page entry lies in, or null.
KItem* SectionWorksheetOf(KNotebookDoc* doc, const std::string& pageName) {
  KNBDirectoryEntry* sheet = doc->FindSectionChild(doc->FindEntry(pageName), NBE_ANY_WORKSHEET);
  return sheet ? doc->FindItem(sheet->m_strName) : nullptr;
}

}  // namespace

KPageClientItem::KPageClientItem(KNotebookDoc* document) : KOleClientItem(document, 14, 14) {
  m_page = PageCreatePage();
}

KPageClientItem::~KPageClientItem() {
  if (m_pWorksheetLink) m_pWorksheetLink->DetachPage(this);
  if (m_bOwnPage && m_page) PageDestroyPage(m_page);
}

PAGEHANDLE KPageClientItem::GetPageDocument() const {
  return m_page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(m_page, 274, PAGE_KIND_DOCUMENT)) : 0;
}

BOOL KPageClientItem::AdoptWindowPage(HWND pageWindow) {
  PAGEHANDLE windowPage = pageWindow ? static_cast<PAGEHANDLE>(SendMessageA(pageWindow, PM_GETPAGE, 0, 0)) : 0;
  if (!windowPage) return FALSE;
  if (m_page && !CopyContents(m_page, windowPage)) return FALSE;
  if (m_bOwnPage && m_page) PageDestroyPage(m_page);
  m_page = windowPage;
  m_bOwnPage = FALSE;
  m_pageWindow = pageWindow;
  return TRUE;
}

void KPageClientItem::ReleaseWindowPage() {
  if (m_bOwnPage || !m_page) return;
  PAGEHANDLE own = PageCreatePage();
  if (own) CopyContents(m_page, own);
  m_page = own;
  m_bOwnPage = TRUE;
  m_pageWindow = nullptr;
}

// ---------------------------------------------------------------------------
// KItem

int KPageClientItem::Close(BOOL save) {
  if (IsBusyPrinting()) {
    AfxMessageBox("Cannot perform operation until printing is completed.", MB_OK | MB_ICONSTOP);
    return 2;
  }
  KNotebookDoc* doc = GetDocument();
  // A style page edited from the gallery bar ends its edit.
  if (KGalleryBar* bar = GalleryBarOf(doc)) bar->OnPageItemClosed(doc->FindEntry(m_strName));
  if (save && IsModified() && doc) {
    SaveToStorage(nullptr, TRUE, TRUE);
    doc->SetModifiedFlag(TRUE);
  }
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr;
  if (doc) doc->SetEntryOpen(entry, FALSE);
  // The page's window goes with it: its view would be left without an item.
  CloseView();
  if (entry) entry->m_closedPage = m_page;
  DeleteItem();
  return 6;
}

BOOL KPageClientItem::Rename(const std::string& name) {
  if (!KOleClientItem::Rename(name)) return FALSE;
  SetFrameTitle();
  return TRUE;
}

void KPageClientItem::SetFrameTitle() {
  CFrameWnd* frame = m_pView ? m_pView->GetParentFrame() : nullptr;
  if (!frame) return;
  KItem *worksheet = nullptr, *excel = nullptr;
  GetDataItem(worksheet, excel);
  KItem* data = worksheet ? worksheet : excel;
  frame->SetWindowText((data ? GetName() + " - " + data->GetName() : GetName()).c_str());
  RefreshCaptionMark(nullptr);
}

int KPageClientItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[kPageNameCounter]++ : 1;
}

int KPageClientItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[kPageNameCounter] : 1;
}

void KPageClientItem::MakeDefaultName(const char* given, std::string& out) {
  if (given && *given) {
    out = given;
    return;
  }
  KNotebookDoc* doc = GetDocument();
  for (int n = std::max(1, GetNameNumber());; ++n) {
    out = kDefaultBase + std::to_string(n);
    if (!doc || !doc->IsNameInUse(out)) {
      if (doc) doc->m_nameCounters[kPageNameCounter] = static_cast<WORD>(n + 1);
      return;
    }
  }
}

void KPageClientItem::SetModified(BOOL modified) {
  m_bObjectModified = modified;
  if (m_page) PageSetPageAttribute(m_page, 304, modified ? 1 : 0);
}

BOOL KPageClientItem::IsModified() {
  return m_bObjectModified || (m_page && PageGetPageAttribute(m_page, 304, 0) != 0);
}

// The page brings its data along: the worksheet it plots (native or Excel)
// becomes the current one, so View/Data shows the page's own data. A page
// that plots nothing leaves the current worksheet as it was.
void KPageClientItem::RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) {
  page = this;
  if (m_pWorksheetLink) m_pWorksheetLink->GetDataItem(worksheet, excel);
}

void KPageClientItem::MakeCurrentAsMade() {
  CRecorder* recorder = GetActiveRecorder();
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder) recorder->m_bPaused = 1;
  MakeCurrent();
  if (recorder && GetActiveRecorder() == recorder) recorder->m_bPaused = paused;
}

void KPageClientItem::UnregisterAsCurrent(KItem*&, KItem*&, KItem*& page) {
  if (page == this) page = nullptr;
}

// ---------------------------------------------------------------------------
// Storage

IStorage* KPageClientItem::CreateItemStorage(const char* name, BOOL create) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) return nullptr;
  if (!create) {
    SetName(name ? name : "");
    if (FAILED(OpenStorage())) return nullptr;
    m_bNeverSaved = FALSE;
    doc->SetEntryOpen(doc->FindEntry(m_strName), TRUE);
    // The page plots its section's worksheet; its data is linked once read.
    if (KItem* worksheet = SectionWorksheetOf(doc, m_strName)) worksheet->AttachPage(this);
    return m_lpStorage;
  }
  std::string itemName;
  MakeDefaultName(name, itemName);
  SetName(itemName);
  std::string storageName = itemName + "KNB";
  if (!doc->GetRootStorage()) return nullptr;
  IStorage* created = nullptr;
  std::u16string wide = vennora::storage::Widen(storageName);
  if (FAILED(doc->GetRootStorage()->CreateStorage(wide.c_str(), kSubStorageMode, 0, 0, &created))) return nullptr;
  ReleaseStorage();
  m_lpStorage = created;
  KNBDirectoryEntry* entry = doc->NewPageEntry(itemName, storageName);
  if (!entry) return nullptr;
  doc->SetModifiedFlag(TRUE);
  m_bNeverSaved = TRUE;
  SetModified(TRUE);
  // Not saved yet: its entry (and so its window's caption, once it has one)
  // shows it from the start.
  doc->SetEntryModified(entry, TRUE, TRUE);
  doc->SetEntryOpen(entry, TRUE);
  if (KItem* worksheet = SectionWorksheetOf(doc, m_strName)) {
    worksheet->AttachPage(this);
    worksheet->LinkPageData(this);
  }
  return m_lpStorage;
}

void KPageClientItem::ImportOldPage(const char* path) {
  std::string name = path ? path : "";
  std::ifstream in(name, std::ios::binary);
  std::string bytes;
  try {
    if (!in) AfxThrowFileException(CFileException::fileNotFound, -1, name);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) AfxThrowFileException(CFileException::genericException, -1, name);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size)) AfxThrowFileException(CFileException::genericException, -1, name);
  } catch (const std::bad_alloc&) {
    AfxThrowFileException(CFileException::genericException, -1, name);
  }
  PAGEHANDLE document = GetPageDocument();
  const BOOL wasModified = IsModified();
  LONG status;
  {
    LoadSaveMode mode(document);
    status = PageLoadFromBytes(m_page, bytes.data(), bytes.size());
  }
  if (status != PAGE_OK) {
    SetModified(wasModified);
    AfxThrowFileException(CFileException::genericException, -1, name);
  }
  if (m_pWorksheetLink) m_pWorksheetLink->LinkPageData(this);
  ForgetStoredFormats(document);
  SetModified(TRUE);
  ShowNewContents(m_pageWindow);
}

BOOL KPageClientItem::LoadFromStorage() {
  if (!KItem::LoadFromStorage()) return FALSE;
  PAGEHANDLE document = GetPageDocument();
  BOOL ok = FALSE;
  {
    LoadSaveMode mode(document);
    PageSetPageAttribute(m_page, 265, 0x200042);
    ok = PageLoadFromStorage(m_page, GetStorage()) == PAGE_OK;
  }
  if (ok && m_pWorksheetLink) m_pWorksheetLink->LinkPageData(this);
  ForgetStoredFormats(document);
  SetModified(FALSE);
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr;
  if (!ok && entry) entry->ReportOpenError();
  if (ok && entry && entry->m_closedPage) PageFollowMovedPage(std::exchange(entry->m_closedPage, 0), m_page);
  return ok;
}

BOOL KPageClientItem::LoadNeverWritten() {
  if (!KItem::LoadNeverWritten()) return FALSE;
  if (m_pWorksheetLink) m_pWorksheetLink->LinkPageData(this);
  return TRUE;
}

void KPageClientItem::SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) {
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr;
  if (!entry) AfxThrowOleException(STG_E_FILENOTFOUND);  // an item without entry cannot be saved
  // The gallery's styles keep the thumbnails the gallery draws for them; the
  // bar draws a saved style's again.
  const bool galleryStyle = doc == GalleryNotebook();
  if (KGalleryBar* bar = GalleryBarOf(doc)) bar->UpdateThumbnail(entry);
  PAGEHANDLE document = GetPageDocument();
  const BOOL wasModified = IsModified();
  std::optional<LoadSaveMode> mode(std::in_place, document);
  IStorage* storage = m_lpStorage;
  IStorage* created = nullptr;
  if (!sameStorage) {
    IStorage* root = target ? target : doc->GetRootStorage();
    std::u16string wide = vennora::storage::Widen(entry->m_strStorageName);
    HRESULT hr = root ? root->CreateStorage(wide.c_str(), kSubStorageMode, 0, 0, &created) : STG_E_FILENOTFOUND;
    if (FAILED(hr)) AfxThrowOleException(hr);
    storage = created;
  }
  if (!storage) AfxThrowOleException(STG_E_FILENOTFOUND);
  LONG previous = BeginSaveFormat();
  LONG st = PageSaveToStorage(m_page, storage);
  EndSaveFormat(previous);
  try {
    if (st != PAGE_OK) AfxThrowOleException(E_FAIL);
    doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
    if (KNBSummaryInfo* summary = entry->GetSummaryInfo()) {
      if (!galleryStyle) RenderThumbnail(summary);
      doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, summary);
    }
    HRESULT hr = storage->Commit(STGC_ONLYIFCURRENT);
    if (FAILED(hr)) AfxThrowOleException(hr);
  } catch (...) {
    if (created) created->Release();
    throw;
  }
  if (created && remember) {
    ReleaseStorage();
    m_lpStorage = created;
  } else if (created) {
    created->Release();
  }
  m_bNeverSaved = FALSE;
  // Leaving the save mode marks the page changed: the page's state is set
  // once it is back in its own mode (saved, or as it was for a copy).
  mode.reset();
  SetModified(remember ? FALSE : wasModified);
}

void KPageClientItem::SaveCompleted(BOOL remember) {
  KOleClientItem::SaveCompleted(remember);
  if (remember) SetModified(FALSE);
}

// ---------------------------------------------------------------------------
// Older formats

KNBVersionInfo KPageClientItem::MakePageFormatVersion(const KNBVersionInfo& notebook) {
  DWORD n = notebook.minor2;
  if (n >= 10 && n <= 13) {
    DWORD m = std::min<DWORD>(n, 12);
    return KNBVersionInfo(9, 9, m, m);
  }
  if (n > 13) return KNBVersionInfo(9, 9, 14, 14);
  return notebook;
}

KNBVersionInfo* KPageClientItem::GetSaveVersion(KNBVersionInfo* out) {
  KNotebookDoc* doc = GetDocument();
  if (!doc || !out) return nullptr;
  out->Assign(MakePageFormatVersion(doc->m_version));
  return out;
}

DWORD KPageClientItem::PageFormatOf(const KNBVersionInfo& item) {
  struct Row {
    DWORD minor1, minor2, code;
  };
  static const Row kRows[] = {{12, 12, 0x70000}, {11, 11, 0x60000}, {10, 10, 0x50000}, {9, 9, 0x40000}, {2, 8, 0x30000}};
  DWORD found = 0;
  for (const Row& r : kRows)
    if (item.minor1 == r.minor1 && item.minor2 == r.minor2) found = r.code;
  return found;
}

BOOL KPageClientItem::TestSaveFormat(DWORD code) {
  if (!code) code = FindSaveFormat();
  if (!code) return TRUE;
  PAGEHANDLE document = GetPageDocument();
  LONG previous = static_cast<LONG>(PageGetDocumentAttribute(document, 3350, 0));
  PageSetObjectAttribute(document, 3350, static_cast<LONG>(code));
  LONG lost = static_cast<LONG>(PageGetDocumentAttribute(document, 37, 1));
  PageSetObjectAttribute(document, 3350, previous);
  return (lost & 7) == 0;
}

LONG KPageClientItem::BeginSaveFormat() {
  if (!m_bSavingWithVersion) return 0;
  DWORD code = FindSaveFormat();
  KNotebookDoc* doc = GetDocument();
  if (!code || !(TestSaveFormat(code) || (doc && doc->QuerySaveFormat(this)))) return 0;
  PAGEHANDLE document = GetPageDocument();
  LONG previous = static_cast<LONG>(PageGetDocumentAttribute(document, 3351, 0));
  PageSetObjectAttribute(document, 3351, static_cast<LONG>(code));
  // A previous value of 0 (the current format) still has to be put back.
  return previous ? previous : static_cast<LONG>(PAGE_FORMAT_CURRENT);
}

void KPageClientItem::EndSaveFormat(LONG previous) {
  if (!m_bSavingWithVersion || !previous) return;
  PageSetObjectAttribute(GetPageDocument(), 3351, previous == static_cast<LONG>(PAGE_FORMAT_CURRENT) ? 0 : previous);
}

void KPageClientItem::ApplySaveFormat() {
  DWORD code = FindSaveFormat();
  if (!code) return;
  PAGEHANDLE document = GetPageDocument();
  LONG previous = static_cast<LONG>(PageGetDocumentAttribute(document, 3350, 0));
  PageSetObjectAttribute(document, 3350, static_cast<LONG>(code));
  PageSetObjectAttribute(document, 38, static_cast<LONG>(code));
  PageSetObjectAttribute(document, 3352, previous);
  PageSetObjectAttribute(document, 3350, previous);
}

// ---------------------------------------------------------------------------
// Templates and thumbnails

BOOL KPageClientItem::ApplyPageTemplate(KNotebookDoc* templateDoc, const std::string& pageName, BOOL newItem) {
  KNBDirectoryEntry* entry = templateDoc ? templateDoc->FindEntry(pageName) : nullptr;
  IStorage* source = nullptr;
  // Only a graph page of the template notebook is a page template.
  if (entry && entry->m_nType == NBE_GRAPH_PAGE && templateDoc->GetRootStorage()) {
    std::u16string wide = vennora::storage::Widen(entry->m_strStorageName);
    if (FAILED(templateDoc->GetRootStorage()->OpenStorage(wide.c_str(), nullptr,
                                                           STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                                           nullptr, 0, &source)))
      source = nullptr;
  }
  if (!source) {
    AfxMessageBox(kOpenFailed, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  // The template's page replaces this one; the page's data object stays.
  PAGEHANDLE scratch = PageCreatePage();
  bool ok = scratch && PageLoadFromStorage(scratch, source) == PAGE_OK;
  source->Release();
  if (ok) {
    PAGEHANDLE data = static_cast<PAGEHANDLE>(PageGetPageAttribute(m_page, 313, 0));
    DWORD grid = data ? static_cast<DWORD>(PageGetDataAttribute(data, 3584, 0)) : 0;
    std::string bytes;
    ok = PageSaveToBytes(scratch, &bytes, PAGE_FORMAT_CURRENT) == PAGE_OK &&
         PageLoadFromBytes(m_page, bytes.data(), bytes.size()) == PAGE_OK;
    if (ok && grid && !newItem) {
      data = static_cast<PAGEHANDLE>(PageGetPageAttribute(m_page, 313, 0));
      PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(grid));
    }
  }
  if (scratch) PageDestroyPage(scratch);
  if (!ok) {
    // A template page that cannot be read leaves the page as it was; the
    // caller gives up, so the user is told here.
    KError(kErrorInternal, __FILE__, __LINE__);
    return FALSE;
  }
  if (m_pWorksheetLink) m_pWorksheetLink->LinkPageData(this);
  ForgetStoredFormats(GetPageDocument());
  SetModified(TRUE);
  ShowNewContents(m_pageWindow);
  return TRUE;
}

BOOL KPageClientItem::RenderThumbnail(KNBSummaryInfo* summary, int side, int height) {
  if (!summary) return FALSE;
  cairo_surface_t* s = height > 0 ? StretchedPicture(m_page, side, height) : picture_export::PageThumbnail(m_page, side);
  if (!s) return FALSE;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, data + y * stride + x * 4, 4);
      pixels[static_cast<size_t>(y) * w + x] = v & 0xFFFFFF;
    }
  cairo_surface_destroy(s);
  // An 8-bit picture: the header, its colour table, then the rows bottom-up.
  std::vector<uint32_t> palette = picture_export::Palette(pixels, 256);
  picture_export::Mapper map(palette);
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = 8;
  bih.biCompression = BI_RGB;
  int row = (w + 3) & ~3;
  bih.biSizeImage = static_cast<DWORD>(row * h);
  bih.biClrUsed = static_cast<DWORD>(palette.size());
  std::vector<BYTE> header(sizeof bih + palette.size() * 4);
  std::memcpy(header.data(), &bih, sizeof bih);
  for (size_t i = 0; i < palette.size(); ++i) {
    RGBQUAD q{static_cast<BYTE>(palette[i] & 0xFF), static_cast<BYTE>((palette[i] >> 8) & 0xFF),
              static_cast<BYTE>((palette[i] >> 16) & 0xFF), 0};
    std::memcpy(header.data() + sizeof bih + i * 4, &q, 4);
  }
  std::vector<BYTE> bits(static_cast<size_t>(row) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bits[static_cast<size_t>(h - 1 - y) * row + x] = static_cast<BYTE>(map.Index(pixels[static_cast<size_t>(y) * w + x]));
  return summary->m_thumbnail.SetBits(std::move(header), std::move(bits)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------

void RegisterGraphPageItems() {
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, [](KNotebookDoc* doc, const char* name, BOOL createNew,
                                                       BOOL show) -> KItem* {
    auto* item = new KPageClientItem(doc);
    if (!item->GetPage() || !item->CreateItemStorage(name, createNew)) {
      delete item;
      return nullptr;
    }
    // Shown items get their window, as the other item kinds do.
    if (show && item->GetDocTemplate()) {
      CFrameWnd* frame = item->OpenFrame(TRUE);
      // The view shows the page in the page engine's window.
      auto* view = frame ? dynamic_cast<KPageClientItemView*>(item->GetView()) : nullptr;
      if (!frame || !view || view->CreatePageWindow(nullptr, TRUE, nullptr) != 0) {
        if (frame) frame->DestroyWindow();
        item->Close(FALSE);
        return nullptr;
      }
      // The caption: the page's name, and the worksheet it plots.
      item->SetFrameTitle();
    }
    return item;
  });
}
