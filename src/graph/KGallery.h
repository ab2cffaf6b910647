// The graph style gallery: each graph page of the gallery notebook (a .KGG
// notebook the application keeps open, hidden) holds one graph whose style
// the user wants to use again. These operations add a graph of a page as a
// new style, copy a style's graph into a page, and remove a style; the
// gallery bar shows them as a list.
#pragma once

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/core/windef.h"

class KNotebookDoc;
class KNBDirectoryEntry;
class KNBSummaryInfo;
class KPageClientItem;

// One style as the gallery list and the Graph Wizard's gallery page read
// it: the title and description of the page's summary, the page's entry
// and, for each plot of its graph, its style, data format and the value
// the catalogue gives it for the gallery.
struct KGalleryPlot {
  LONG style = 0;
  LONG format = 0;
  LONG value = 0;
};

class KGalleryEntry {
 public:
  virtual ~KGalleryEntry() = default;
  // Title and description from the entry's summary (when given), the
  // plots from the graph (when given).
  void Fill(int index, PAGEHANDLE graph, KNBDirectoryEntry* entry);

  int m_nIndex = -1;
  std::string m_strTitle;
  std::string m_strDescription;
  KNBDirectoryEntry* m_pPageEntry = nullptr;  // not owned
  std::vector<KGalleryPlot> m_plots;
};

namespace gallery {

// The thumbnails' size in pixels: the page drawn into exactly one cell of
// the bar's image list (a picture of another size would not show there).
constexpr int kThumbnailSide = 72;
// Whether the summary holds a thumbnail of exactly that size.
BOOL HasCellThumbnail(const KNBSummaryInfo* summary);

// The graph a style is made from: the page's first selected graph (only
// the selection when selectedOnly), else the page's graph; 0 when none.
PAGEHANDLE SourceGraph(PAGEHANDLE page, BOOL selectedOnly);
// The graph's name as one line (line breaks become blanks), made unique in
// the notebook as "%s (%d)" with 2, 3, ...
std::string StyleName(KNotebookDoc* gallery, PAGEHANDLE graph);
// Copies the graph into the page at the same place (the page owns the
// copy), updates and selects it; the copy, or 0.
PAGEHANDLE InsertGraphCopy(PAGEHANDLE targetPage, PAGEHANDLE graph);

// A new style from the page's graph: a graph page in a section of its own
// named after the graph (a graph without a name keeps the page's own
// name), with its summary title and thumbnail. The page's
// directory entry, or null when there is no graph or the page cannot be
// made.
KNBDirectoryEntry* CreateGalleryPage(KNotebookDoc* gallery, PAGEHANDLE page, BOOL selectedOnly);

// The style page opened (not shown), or null; ReleasePageItem closes it
// without saving.
KPageClientItem* FindPageItem(KNotebookDoc* gallery, KNBDirectoryEntry* entry);
void ReleasePageItem(KPageClientItem* item);
// Copies the style page's graph, without its data, into the target page;
// the new graph, or 0.
PAGEHANDLE CopyGraphToPage(KPageClientItem* galleryItem, PAGEHANDLE targetPage);

// Removes a style: its page and, when nothing is left in it, its section.
void DeleteStyle(KNotebookDoc* gallery, KNBDirectoryEntry* entry);

// The page view's Add to Gallery: the page's selected graph becomes a
// style of the gallery bar, or, without a bar, of the gallery notebook,
// which is then saved. TRUE when a style was added.
BOOL AddSelectedGraph(PAGEHANDLE page);
// Whether Add to Gallery can run: there is a gallery notebook and, with a
// gallery bar, no style page is open for editing and the Graph Wizard does
// not hold the bar's list.
BOOL CanAddGraph();

// Whether a save can write the gallery's file: it was opened for writing,
// is not read-only and its folder takes the new file a save renames into
// place (a gallery not yet saved to a file can be).
BOOL CanWrite(KNotebookDoc* gallery);
// Before a change to the gallery: CanWrite, and when not, a message naming
// the file; the caller then changes nothing.
BOOL CheckWritable(KNotebookDoc* gallery);

// The graph pages of the gallery in directory order.
std::vector<KNBDirectoryEntry*> StylePages(KNotebookDoc* gallery);

}  // namespace gallery
