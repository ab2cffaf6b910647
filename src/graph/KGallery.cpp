/*
 * Keeps graph styles as pages of a gallery notebook and copies graphs both ways between it and
 * other pages. Adding a style runs from AddSelectedGraph through CheckWritable to
 * CreateGalleryPage, or to the gallery bar when one is loaded, and ends by saving the notebook.
 * For the other direction FindPageItem opens a style's page, CopyGraphToPage copies its first
 * graph, and ReleasePageItem closes the page. Both ways meet in InsertGraphCopy, which leaves the
 * new graph selected.
 */
#include "graph/KGallery.h"

#include <unistd.h>

#include <cstring>

#include "engines/catalog/catalog.h"
#include "foundation/MessageBox.h"
#include "graph/KGalleryBar.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winbase.h"

namespace {

constexpr LONG kInsertOption = 0x400000;

PAGEHANDLE FirstSelectedGraph(PAGEHANDLE page) {
  PAGEHANDLE found = 0;
  // Attribute 29 carries the pointer that the engine hands to the callback as data; a lambda
  // without captures cannot reach found by itself. The old value is put back because found is gone
  // after the return.
  PAGEVALUE before = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, reinterpret_cast<PAGEVALUE>(&found));
  PageWalkProc take = [](PAGEHANDLE object, LONG, PAGEVALUE data) -> LONG {
    if (PageGetObjectKind(object) != PAGE_KIND_GRAPH) return 0;
    *reinterpret_cast<PAGEHANDLE*>(data) = object;
    return 1;
  };
  PageSetPageAttribute(page, 279, reinterpret_cast<PAGEVALUE>(take));
  PageSetPageAttribute(page, 29, before);
  return found;
}

// The copied graph stays selected: the Graph Wizard then asks for the data
// of the selected plot.
void SelectOnly(PAGEHANDLE page, PAGEHANDLE graph) {
  PageSetPageAttribute(page, 407, 0);
  PageSetPageAttribute(page, 282, graph);
}

}  // namespace

// Either pointer may be null: without an entry the title and description stay as they were,
// without a graph the plot list does.
void KGalleryEntry::Fill(int index, PAGEHANDLE graph, KNBDirectoryEntry* entry) {
  m_nIndex = index;
  if (entry) {
    m_pPageEntry = entry;
    if (KNBSummaryInfo* summary = entry->GetSummaryInfo()) {
      m_strTitle = summary->m_strName;
      m_strDescription = summary->m_strDescription;
    }
  }
  if (!graph) return;
  m_plots.clear();
  for (LONG i = 0;; ++i) {
    auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, i));
    if (!plot || PageGetLastStatus() != PAGE_OK) break;
    KGalleryPlot p;
    p.style = CatalogGetPlotStyle(plot);
    p.format = CatalogGetPlotFormat(plot);
    p.value = CatalogDescribePlotForGallery(p.format, p.style, plot);
    m_plots.push_back(p);
  }
}

namespace gallery {

PAGEHANDLE SourceGraph(PAGEHANDLE page, BOOL selectedOnly) {
  if (!page) return 0;
  if (selectedOnly) return PageGetPageAttribute(page, 303, 0) != 0 ? FirstSelectedGraph(page) : 0;
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, 0));
  return PageGetLastStatus() == PAGE_OK ? graph : 0;
}

// Puts the name on one line and makes it unique in the gallery: Bar and Line on two lines become
// Bar Line, and if that is taken, Bar Line (2), then Bar Line (3). Without a gallery only the line
// breaks are replaced.
std::string StyleName(KNotebookDoc* gallery, PAGEHANDLE graph) {
  char text[PAGE_TEXT_CHARS] = "";
  PageGetTextAttribute(graph, 512, text, sizeof text);
  std::string name = text;
  for (char& c : name)
    if (c == '\n' || c == '\r') c = ' ';
  if (!gallery || !gallery->IsNameInUse(name)) return name;
  for (int n = 2;; ++n) {
    std::string candidate = name + " (" + std::to_string(n) + ")";
    if (!gallery->IsNameInUse(candidate)) return candidate;
  }
}

PAGEHANDLE InsertGraphCopy(PAGEHANDLE targetPage, PAGEHANDLE graph) {
  if (!targetPage || !graph) return 0;
  PAGEHANDLE copy = PageCopyGraph(targetPage, 2, graph, 0);
  if (!copy) return 0;
  // The insert option is switched on just for the call with attribute 267 and then returned to its
  // earlier state: the low value 1 turns it on and 2 turns it off.
  const bool wasSet = (PageGetPageAttribute(targetPage, 265, 0) & kInsertOption) != 0;
  PageSetPageAttribute(targetPage, 265, kInsertOption | 1);
  LONG status = PageSetPageAttribute(targetPage, 267, copy);
  PageSetPageAttribute(targetPage, 265, kInsertOption | (wasSet ? 1 : 2));
  if (status != PAGE_OK) {
    // A copy the page did not take would belong to nobody, so it is deleted here.
    PageDeleteObject(copy);
    return 0;
  }
  RECT r{0, 0, 0, 0};
  if (PageGetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r)) == PAGE_OK)
    PageSetObjectAttribute(copy, 11, reinterpret_cast<PAGEVALUE>(&r));
  PageSetGraphAttribute(copy, 158, 0);
  SelectOnly(targetPage, copy);
  return copy;
}

BOOL HasCellThumbnail(const KNBSummaryInfo* summary) {
  if (!summary || !summary->m_thumbnail.HasBitmap()) return FALSE;
  const std::vector<BYTE>& bytes = summary->m_thumbnail.Header();
  BITMAPINFOHEADER header{};
  if (bytes.size() < sizeof header) return FALSE;
  std::memcpy(&header, bytes.data(), sizeof header);
  // A negative height is a bitmap stored top row first; both directions count as the right size.
  return header.biWidth == kThumbnailSide && (header.biHeight == kThumbnailSide || header.biHeight == -kThumbnailSide);
}

KNBDirectoryEntry* CreateGalleryPage(KNotebookDoc* gallery, PAGEHANDLE page, BOOL selectedOnly) {
  PAGEHANDLE source = SourceGraph(page, selectedOnly);
  if (!gallery || !source) return nullptr;
  // Chosen before the page exists, so the new page's own name cannot count as taken.
  std::string name = StyleName(gallery, source);
  KNBDirectoryEntry* section = gallery->NewSection(nullptr);
  if (!section) return nullptr;
  // The new section is made current so that CreateItem puts the page inside it; a section still
  // empty afterwards is removed again.
  gallery->SetCurrentEntry(section);
  KItem* item = nullptr;
  gallery->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, FALSE);
  if (!section->GetNextDescendant(nullptr)) {
    gallery->RemoveEntry(section, TRUE);
    return nullptr;
  }
  auto* pageItem = dynamic_cast<KPageClientItem*>(item);
  if (!pageItem) return nullptr;
  if (!InsertGraphCopy(pageItem->GetPage(), source)) return nullptr;
  KNBDirectoryEntry* entry = gallery->FindEntry(pageItem->GetName());
  if (!entry) return nullptr;
  // A graph without a name leaves the style the name its page was given.
  if (name.empty()) name = entry->m_strName;
  else if (!gallery->RenameEntry(entry, name)) return nullptr;
  if (KNBSummaryInfo* summary = entry->Summary()) {
    summary->m_strName = name;
    // Drawn while the page is still open, and only when the summary has no thumbnail of the right
    // size yet.
    if (!HasCellThumbnail(summary)) pageItem->RenderThumbnail(summary, kThumbnailSide, kThumbnailSide);
  }
  entry->WriteSummary();
  pageItem->SetModified(TRUE);
  pageItem->Close(TRUE);
  return entry;
}

// The page stays open until the caller passes the item to ReleasePageItem.
KPageClientItem* FindPageItem(KNotebookDoc* gallery, KNBDirectoryEntry* entry) {
  if (!gallery || !entry) return nullptr;
  KItem* item = nullptr;
  if (gallery->OpenEntry(entry, &item, FALSE) != 1) return nullptr;
  return dynamic_cast<KPageClientItem*>(item);
}

void ReleasePageItem(KPageClientItem* item) {
  if (item) item->Close(FALSE);
}

PAGEHANDLE CopyGraphToPage(KPageClientItem* galleryItem, PAGEHANDLE targetPage) {
  PAGEHANDLE page = galleryItem ? galleryItem->GetPage() : 0;
  PAGEHANDLE graph = SourceGraph(page, FALSE);
  if (!graph || !targetPage) return 0;
  // The style's data stays behind: the graph goes without it.
  PAGEVALUE data = PageGetPageAttribute(page, 313, 0);
  PageSetPageAttribute(page, 313, 0);
  PAGEHANDLE copy = InsertGraphCopy(targetPage, graph);
  // Runs whether or not the copy was made, so the gallery page gets its data setting back either
  // way.
  PageSetPageAttribute(page, 313, data);
  return copy;
}

void DeleteStyle(KNotebookDoc* gallery, KNBDirectoryEntry* entry) {
  if (!gallery || !entry) return;
  // Read first, since the entry must not be used after RemoveEntry. The section goes too once its
  // last style is gone, while a parent that is no section stays.
  KNBDirectoryEntry* section = entry->m_pParent;
  entry->CloseItem();
  gallery->RemoveEntry(entry, TRUE);
  if (section && section->IsSection() && !section->GetNextDescendant(nullptr)) gallery->RemoveEntry(section, TRUE);
  gallery->SetModifiedFlag(TRUE);
}

namespace {

// "The graph style gallery %s cannot be changed ..."
constexpr UINT kReadOnlyGalleryText = 59552;

// The gallery bar showing the gallery notebook, or null.
KGalleryBar* LoadedBar() {
  auto& hooks = GetPageDialogHooks();
  KGalleryBar* bar = hooks.getGalleryBar ? hooks.getGalleryBar() : nullptr;
  return bar && bar->GetGallery() ? bar : nullptr;
}

}  // namespace

BOOL CanWrite(KNotebookDoc* gallery) {
  if (!gallery || gallery->m_bOpenedReadOnly) return FALSE;
  const std::string path = gallery->GetPathName().GetString();
  if (path.empty()) return TRUE;  // not yet saved: its save asks where
  const size_t slash = path.rfind('/');
  // The folder must be writable as well as the file. For /data/styles it is /data, for /styles the
  // root, and for styles without a slash the current folder.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY) &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

BOOL CheckWritable(KNotebookDoc* gallery) {
  if (!gallery) return FALSE;
  if (CanWrite(gallery)) return TRUE;
  CString format;
  format.LoadString(kReadOnlyGalleryText);
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kHelpTopicKeep, format,
                 gallery->GetPathName().GetString());
  return FALSE;
}

BOOL AddSelectedGraph(PAGEHANDLE page) {
  KNotebookDoc* doc = GalleryNotebook();
  if (!doc || !CheckWritable(doc)) return FALSE;
  if (KGalleryBar* bar = LoadedBar()) {
    // A loaded bar adds the graph itself, but not while it is editing or updating; without a bar
    // the page is made directly.
    if (!CanAddGraph() || !bar->AddPageToGallery(page, TRUE)) return FALSE;
  } else if (!CreateGalleryPage(doc, page, TRUE)) {
    return FALSE;
  }
  doc->OnFileSave();
  return TRUE;
}

BOOL CanAddGraph() {
  if (!GalleryNotebook()) return FALSE;
  KGalleryBar* bar = LoadedBar();
  return !bar || (bar->m_nEditedIndex < 0 && !bar->m_bUpdating);
}

// The list is a snapshot in directory order, so fetch it again after adding or deleting a style.
std::vector<KNBDirectoryEntry*> StylePages(KNotebookDoc* gallery) {
  std::vector<KNBDirectoryEntry*> pages;
  KNBDirectoryEntry* root = gallery ? gallery->GetRootEntry() : nullptr;
  for (KNBDirectoryEntry* e = root ? root->GetNextDescendant(nullptr) : nullptr; e; e = root->GetNextDescendant(e))
    if (e->m_nType == NBE_GRAPH_PAGE) pages.push_back(e);
  return pages;
}

}  // namespace gallery
