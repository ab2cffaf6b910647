/*
 * Keeps a thumbnail list in step with the graph pages of an open gallery notebook. Each list row
 * carries a raw pointer to a KGalleryEntry that m_entries owns, and that entry points to the
 * page's directory entry in the notebook. LoadGallery attaches the list and fills it, so the style
 * commands have nothing to work on before it has run; UnloadGallery empties everything again.
 * Input comes in through PreTranslateMessage, OnCommand and WindowProc and ends in the command
 * handlers, which change the notebook through the gallery functions and then bring the list into
 * line. m_nEditedIndex and m_bUpdating hold commands back while a style is edited or the list is
 * lent out.
 */
#include "graph/KGalleryBar.h"

#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"

void EnsurePageDialogResources();

namespace {

constexpr const char* kPageW = "PageW";
constexpr int kMargin = 10;
// The order is the top to bottom order of the buttons in the floating bar. The same array drives
// showing, hiding, placing and enabling, so a new button has to be added here to take part in all
// of them.
constexpr UINT kButtons[] = {KGalleryBar::kCreateGraph, KGalleryBar::kEdit, KGalleryBar::kAddGraph,
                             KGalleryBar::kSummary, KGalleryBar::kDelete, KGalleryBar::kHelp};

std::string LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s.GetString();
}

// The page renderings of the thumbnails at load: a coarse metafile
// resolution, put back afterwards.
class ThumbnailResolution {
 public:
  // Both settings are read before hmetares is lowered, because the destructor needs the values
  // that were in force. They are also kept under the "old" keys while the object lives: with
  // hmetares at 300, 80 is in force and oldhmetares holds 300 until the destructor writes -1
  // there.
  ThumbnailResolution() {
    m_nResolution = GetIniInt(kPageW, "hmetares", 300);
    m_nBitmaps = GetIniInt(kPageW, "MetaBitmap", 1);
    WriteIniInt(kPageW, "hmetares", 80, 1);
    WriteIniInt(kPageW, "MetaBitmap", 1, 1);
    WriteIniInt(kPageW, "oldhmetares", m_nResolution, 1);
    WriteIniInt(kPageW, "oldMetaBitmap", m_nBitmaps, 1);
  }
  ~ThumbnailResolution() {
    if (m_nResolution != 0) {
      WriteIniInt(kPageW, "hmetares", m_nResolution, 1);
      WriteIniInt(kPageW, "MetaBitmap", m_nBitmaps, 1);
    } else {
      WriteIniInt(kPageW, "MetaBitmap", 0, 1);
    }
    WriteIniInt(kPageW, "oldhmetares", -1, 1);
    WriteIniInt(kPageW, "oldMetaBitmap", -1, 1);
  }

 private:
  int m_nResolution;
  int m_nBitmaps;
};

// The style page's graph drawn into its summary's thumbnail, without
// selection marks.
BOOL RenderStyleThumbnail(KPageClientItem* item, KNBDirectoryEntry* entry) {
  // A missing item, page, graph or summary ends in FALSE before anything is changed.
  PAGEHANDLE page = item ? item->GetPage() : 0;
  PAGEHANDLE graph = gallery::SourceGraph(page, FALSE);
  KNBSummaryInfo* summary = entry ? entry->Summary() : nullptr;
  if (!graph || !summary) return FALSE;
  PageSetGraphAttribute(graph, 158, 0);
  PageSetPageAttribute(page, 407, 0);
  PageSetPageAttribute(page, 282, graph);
  PageSetPageAttribute(page, 407, 0);
  // The old picture goes before the new one is drawn, so a failed rendering leaves the summary
  // without a thumbnail.
  summary->m_thumbnail.Clear();
  if (!item->RenderThumbnail(summary, gallery::kThumbnailSide, gallery::kThumbnailSide)) return FALSE;
  entry->WriteSummary();
  item->SetModified(TRUE);
  return TRUE;
}

}  // namespace

// The map is empty because the bar takes its messages in the OnCommand and WindowProc overrides.
BEGIN_MESSAGE_MAP(KGalleryBar, KDynaBar)
END_MESSAGE_MAP()

KGalleryBar::KGalleryBar() { EnsurePageDialogResources(); }

KGalleryBar::~KGalleryBar() {
  // The width can only be measured while the window exists; without one the stored settings stay
  // as they are.
  if (m_hWnd) {
    RECT r{0, 0, 0, 0};
    GetClientRect(&r);
    WriteIniInt(kPageW, "GalleryWidth", r.right - r.left, 1);
    WriteIniInt(kPageW, "GalleryFloatingSidebar", m_bShowButtonsFloating ? 1 : 0, 1);
  }
  // The rows point into m_entries, so they are deleted before the entries are. Unsubclassing gives
  // the control its own window procedure back before m_list is destroyed.
  if (m_bListAttached && m_list.m_hWnd) {
    m_list.DeleteAllItems();
    m_list.UnsubclassWindow();
  }
  m_entries.clear();
  auto& hooks = GetPageDialogHooks();
  // The hook is cleared only when it still names this bar, so another bar registered since then
  // stays registered.
  if (hooks.getGalleryBar && hooks.setGalleryBar && hooks.getGalleryBar() == this) hooks.setGalleryBar(nullptr);
}

BOOL KGalleryBar::CreateBar(CFrameWnd* frame) {
  if (!Create(frame, IDD, CBRS_LEFT | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, IDD)) return FALSE;
  RECT r{0, 0, 0, 0};
  GetWindowRect(&r);
  m_nFullWidth = r.right - r.left;
  m_bShowButtonsFloating = GetIniInt(kPageW, "GalleryFloatingSidebar", 1) != 0;
  auto& hooks = GetPageDialogHooks();
  // The bar is registered last, so a failed Create leaves the hook as it was.
  if (hooks.setGalleryBar) hooks.setGalleryBar(this);
  return TRUE;
}

// Yields 0 when the current item is shown in something other than a page view, such as a
// worksheet. OnCreateGraph takes that as its cue to make a new graph page.
PAGEHANDLE KGalleryBar::CurrentPage() {
  KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  KItem* item = active ? active->GetCurrentPageItem() : nullptr;
  auto* view = item ? dynamic_cast<KPageClientItemView*>(item->GetView()) : nullptr;
  return view ? view->GetPage() : 0;
}

int KGalleryBar::GetStyleCount() const { return m_bListAttached ? m_list.GetItemCount() : 0; }

int KGalleryBar::GetSelectedIndex() const {
  return m_bListAttached ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// An index out of range, -1 included, gives null, so callers can pass on the result of
// GetSelectedIndex or IndexOf without testing it first.
KGalleryEntry* KGalleryBar::EntryAt(int index) const {
  if (!m_bListAttached || index < 0 || index >= m_list.GetItemCount()) return nullptr;
  return reinterpret_cast<KGalleryEntry*>(m_list.GetItemData(index));
}

// Compares the pointers only and does not look into the entry, so an entry that has no row simply
// gives -1.
int KGalleryBar::IndexOf(KNBDirectoryEntry* entry) const {
  for (int i = 0; i < GetStyleCount(); ++i)
    if (KGalleryEntry* e = EntryAt(i); e && e->m_pPageEntry == entry) return i;
  return -1;
}

int KGalleryBar::AddThumbnail(KNBDirectoryEntry* entry) {
  KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr;
  HBITMAP bits = summary && summary->m_thumbnail.HasBitmap() ? summary->m_thumbnail.CreateBitmap(nullptr) : nullptr;
  // The row is then inserted with image index -1; a style without a picture still gets its row.
  if (!bits) return -1;
  CBitmap bitmap;
  bitmap.Attach(bits);
  // The image list takes its own copy of the pixels, and the CBitmap deletes the attached handle
  // when it goes out of scope.
  return m_images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
}

void KGalleryBar::InsertStyle(int index, KNBDirectoryEntry* entry, PAGEHANDLE graph) {
  auto style = std::make_unique<KGalleryEntry>();
  style->Fill(index, graph, entry);
  int image = AddThumbnail(entry);
  // The row gets the raw pointer before ownership moves to m_entries. Moving the unique_ptr does
  // not move the entry, so the pointer holds until the entry is erased, also when the vector
  // grows.
  m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, index, style->m_strTitle.c_str(), 0, 0, image,
                    reinterpret_cast<LPARAM>(style.get()));
  m_entries.push_back(std::move(style));
}

int KGalleryBar::LoadGallery(KNotebookDoc* gallery) {
  // Loading the same notebook again does nothing. Rows of a different notebook are not removed
  // here, so UnloadGallery has to run before another one is loaded.
  if (gallery && gallery == m_pGallery) return 1;
  if (!gallery || !m_hWnd) return 0;
  m_pGallery = gallery;
  SetFloatingTitle(LoadText(59554).c_str());
  // The image list is created once and reused: UnloadGallery only sets its count to 0.
  if (!m_images.GetSafeHandle()) {
    m_images.Create(gallery::kThumbnailSide, gallery::kThumbnailSide, ILC_COLORDDB, 0, 1);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
  }
  if (!m_bListAttached) {
    if (!m_list.SubclassDlgItem(kList, this)) return 0;
    m_bListAttached = TRUE;
  }
  m_list.SetImageList(&m_images, LVSIL_NORMAL);
  int result = 1;
  bool rendered = false;
  {
    // The block ends the coarse resolution as soon as the pages are read, also after an early
    // break, and before the notebook is saved.
    ThumbnailResolution resolution;
    int i = 0;
    for (KNBDirectoryEntry* entry : gallery::StylePages(gallery)) {
      KItem* item = nullptr;
      auto* page = gallery->OpenEntry(entry, &item, FALSE) == 1 ? dynamic_cast<KPageClientItem*>(item) : nullptr;
      if (!page || !page->GetPage()) {
        if (item) item->Close(FALSE);
        result = 0;
        break;
      }
      PAGEHANDLE graph = gallery::SourceGraph(page->GetPage(), FALSE);
      // A page without a graph is passed over without using up a row: if the second of three pages
      // has none, the first and third become rows 0 and 1.
      if (graph) {
        KNBSummaryInfo* summary = entry->GetSummaryInfo();
        const BOOL modified = page->IsModified();
        // A page is drawn only when its summary has no thumbnail of the cell's size. This comes
        // before InsertStyle, which copies the summary's picture into the image list.
        if (summary && !gallery::HasCellThumbnail(summary) && RenderStyleThumbnail(page, entry)) rendered = true;
        InsertStyle(i++, entry, graph);
        page->SetModified(modified || rendered);
      }
      page->Close(TRUE);
    }
  }
  // Thumbnails made now are kept with the file when it can be written; a
  // gallery that cannot be written shows them this time only.
  if (rendered && gallery::CanWrite(gallery))
    gallery->OnFileSave();
  else if (rendered)
    gallery->SetModifiedFlag(FALSE);
  // Selecting the first row lets the commands that need a selection run right after loading.
  if (GetStyleCount() > 0) m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The bar comes back as it was at the last unload; the flag starts as TRUE, so the first load
  // shows it.
  ShowWindow(m_bVisibleAtUnload ? SW_SHOW : SW_HIDE);
  return result;
}

void KGalleryBar::UnloadGallery() {
  if (!m_pGallery) return;
  // Changes are offered for saving before the page items close, and the rows go before the entries
  // they point to.
  m_pGallery->SaveModified();
  for (KNBDirectoryEntry* entry : gallery::StylePages(m_pGallery)) entry->CloseItem();
  if (m_bListAttached) m_list.DeleteAllItems();
  m_entries.clear();
  if (m_images.GetSafeHandle()) m_images.SetImageCount(0);
  m_pGallery = nullptr;
  m_nEditedIndex = -1;
  // Has to be read before the bar is hidden below, since LoadGallery uses it to decide whether to
  // show the bar.
  m_bVisibleAtUnload = m_hWnd && IsWindowVisible();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

// The summary can be edited while a style page is open, unlike the other commands on a selected
// style. While the Graph Wizard holds the list, m_bUpdating turns off every command that works on
// styles.
BOOL KGalleryBar::IsCommandEnabled(UINT id) const {
  const bool loaded = m_pGallery != nullptr;
  const bool editing = m_nEditedIndex >= 0;
  const bool selected = GetSelectedIndex() >= 0;
  switch (id) {
    case kCreateGraph:
    case kEdit:
    case kDelete: return loaded && !editing && !m_bUpdating && selected;
    case kSummary: return loaded && !m_bUpdating && selected;
    case kAddGraph: return loaded && !editing && !m_bUpdating && CurrentPage() != 0;
    case kShowSidebar: return loaded && IsFloating();
    case kHelp:
    case kHide: return TRUE;
    default: return FALSE;
  }
}

void KGalleryBar::SaveGallery() {
  if (m_pGallery) m_pGallery->OnFileSave();
}

int KGalleryBar::AddPageToGallery(PAGEHANDLE page, BOOL selectedOnly) {
  if (m_nEditedIndex >= 0) return 1;
  if (!gallery::CheckWritable(m_pGallery)) return 0;
  KNBDirectoryEntry* entry = gallery::CreateGalleryPage(m_pGallery, page, selectedOnly);
  if (!entry) return 0;
  KPageClientItem* item = gallery::FindPageItem(m_pGallery, entry);
  const int n = GetStyleCount();
  // The plots are read from the new style page, not from the page the graph came from, so the row
  // describes what the gallery holds.
  InsertStyle(n, entry, item ? gallery::SourceGraph(item->GetPage(), FALSE) : 0);
  m_list.SetItemState(n, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(n, FALSE);
  m_list.Invalidate();
  if (item) item->Close(TRUE);
  return 1;
}

void KGalleryBar::OnAddGraph() {
  PAGEHANDLE page = CurrentPage();
  if (!page || !IsCommandEnabled(kAddGraph)) return;
  // AddPageToGallery also returns 1 while a style is being edited, but IsCommandEnabled has ruled
  // that out here, so the save follows a real addition.
  if (AddPageToGallery(page, TRUE)) SaveGallery();
}

void KGalleryBar::OnCreateGraph() {
  int index = GetSelectedIndex();
  if (m_nEditedIndex >= 0 || GetStyleCount() == 0 || index < 0) return;
  PAGEHANDLE page = CurrentPage();
  if (!page) {
    KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
    // A new page is made only from a worksheet, and never in the gallery notebook itself, where it
    // would turn up among the styles.
    if (!active || active == m_pGallery || !active->GetCurrentWorksheetView()) return;
    active->NewGraphPage();
    page = CurrentPage();
    if (!page) return;
  }
  KPageClientItem* item = FindPageItem(index);
  PAGEHANDLE copy = CopyGraphToPage(item, page);
  // The style page is released whether or not the copy succeeded, so no path from here leaves it
  // held.
  ReleasePageItem(item);
  if (!copy) return;
  if (HWND window = PageGetPageWindow(page)) ::InvalidateRect(window, nullptr, TRUE);
  auto& hooks = GetPageDialogHooks();
  // The parameter 0x000207D0 carries mode 2 in its high word and 2000 (0x07D0) in its low word.
  if (hooks.postToActiveDataView) hooks.postToActiveDataView(kGraphWizardMessage, 100, kModifySelectedPlot);
}

void KGalleryBar::OnEditPage() {
  int index = GetSelectedIndex();
  KGalleryEntry* style = EntryAt(index);
  if (m_nEditedIndex >= 0 || !style || !m_pGallery || !gallery::CheckWritable(m_pGallery)) return;
  m_pGallery->ShowItemWindows();
  // Set before the page opens, so the commands that must not run during editing are already held
  // back. It is put back to -1 when the page does not open, and by OnPageItemClosed when it
  // closes.
  m_nEditedIndex = index;
  KNBDirectoryEntry* section = style->m_pPageEntry->m_pParent;
  if (KNBDirectoryEntry* worksheet = section ? m_pGallery->FindSectionChild(section, NBE_ANY_WORKSHEET) : nullptr) {
    KItem* sheet = nullptr;
    if (m_pGallery->OpenEntry(worksheet, &sheet, TRUE) == 1 && sheet) m_pGallery->SetCurrentItem(sheet, FALSE);
  }
  KItem* item = nullptr;
  if (m_pGallery->OpenEntry(style->m_pPageEntry, &item, TRUE) != 1) m_nEditedIndex = -1;
}

void KGalleryBar::OnPageItemClosed(KNBDirectoryEntry* entry) {
  // Closing the page of another style does not end the editing.
  if (m_nEditedIndex >= 0 && IndexOf(entry) == m_nEditedIndex) m_nEditedIndex = -1;
}

void KGalleryBar::OnEditSummary() {
  int index = GetSelectedIndex();
  KGalleryEntry* style = EntryAt(index);
  if (!style || !m_pGallery || !IsCommandEnabled(kSummary) || !gallery::CheckWritable(m_pGallery)) return;
  KSummary dlg(this);
  dlg.m_pEntry = style->m_pPageEntry;
  dlg.DoModal();
  // A graph of 0 makes Fill reread only the title and description; the plots already in the entry
  // stay.
  style->Fill(index, 0, style->m_pPageEntry);
  m_list.SetItemText(index, 0, style->m_strTitle.c_str());
  m_list.Update(index);
  SaveGallery();
}

void KGalleryBar::DeleteEntry(KNBDirectoryEntry* entry) {
  // The row is looked up before DeleteStyle, and the entry is not used after it. An entry that has
  // no row ends here, such as one whose style was deleted while its message was waiting.
  int index = IndexOf(entry);
  if (index < 0 || !m_pGallery) return;
  // Fetched while the row still exists, because the pointer is stored in the row; it is needed
  // below to find the owner in m_entries.
  KGalleryEntry* style = EntryAt(index);
  gallery::DeleteStyle(m_pGallery, entry);
  m_list.DeleteItem(index);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->get() == style) {
      m_entries.erase(it);
      break;
    }
  for (int i = 0; i < GetStyleCount(); ++i)
    if (KGalleryEntry* e = EntryAt(i)) e->m_nIndex = i;
  // Rows below the deleted one move up, and the edited index with them: with row 3 being edited,
  // deleting row 1 makes it 2.
  if (m_nEditedIndex == index) m_nEditedIndex = -1;
  else if (m_nEditedIndex > index) --m_nEditedIndex;
  if (GetStyleCount() > 0) {
    // The style that moves into the gap is selected, or the last one when the end was deleted: of
    // five styles, deleting row 2 selects row 2 again, and deleting row 4 selects row 3.
    int next = index < GetStyleCount() ? index : GetStyleCount() - 1;
    m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  m_list.Invalidate();
  SaveGallery();
  m_list.SetFocus();
}

void KGalleryBar::OnDeletePage() {
  if (m_nEditedIndex >= 0) return;
  KGalleryEntry* style = EntryAt(GetSelectedIndex());
  if (style && gallery::CheckWritable(m_pGallery)) DeleteEntry(style->m_pPageEntry);
}

void KGalleryBar::UpdateThumbnail(KNBDirectoryEntry* entry) {
  int index = IndexOf(entry);
  KGalleryEntry* style = EntryAt(index);
  if (!style || !m_pGallery) return;
  // Works only on a page that is already open; it is not opened for this.
  auto* item = dynamic_cast<KPageClientItem*>(m_pGallery->FindOpenItem(entry->m_strName));
  if (!item) return;
  PAGEHANDLE graph = gallery::SourceGraph(item->GetPage(), FALSE);
  if (!graph || !RenderStyleThumbnail(item, entry)) {
    // Posted and not done at once, because the page is still open here and its caller is about to
    // save it; deleting the style now would remove the page in the middle of that.
    PostMessage(kDeleteStyleMessage, 0, reinterpret_cast<LPARAM>(entry));
    return;
  }
  style->Fill(index, graph, entry);
  KNBSummaryInfo* summary = entry->GetSummaryInfo();
  HBITMAP bits = summary ? summary->m_thumbnail.CreateBitmap(nullptr) : nullptr;
  if (bits) {
    CBitmap bitmap;
    bitmap.Attach(bits);
    LVITEMA lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = index;
    // The image index is read from the row because it need not equal the row number. DeleteEntry
    // leaves the pictures in the image list, so after row 0 of three is deleted, the new row 0
    // still uses image 1.
    m_list.GetItem(&lv);
    m_images.Replace(lv.iImage, &bitmap, nullptr);
  }
  m_list.Update(index);
}

CListCtrl* KGalleryBar::BeginUpdate() {
  // The flag is set even when null is returned, so EndUpdate has to follow in either case. It is
  // not a counter: one EndUpdate ends the hold however often BeginUpdate was called.
  m_bUpdating = TRUE;
  return m_bListAttached ? &m_list : nullptr;
}

void KGalleryBar::EndUpdate() { m_bUpdating = FALSE; }

// The caller hands the item to ReleasePageItem when it is done with it.
KPageClientItem* KGalleryBar::FindPageItem(int index) {
  KGalleryEntry* style = EntryAt(index);
  if (!style || !m_pGallery) return nullptr;
  m_pGallery->ShowItemWindows();
  return gallery::FindPageItem(m_pGallery, style->m_pPageEntry);
}

PAGEHANDLE KGalleryBar::CopyGraphToPage(KPageClientItem* galleryItem, PAGEHANDLE targetPage) {
  return gallery::CopyGraphToPage(galleryItem, targetPage);
}

void KGalleryBar::ReleasePageItem(KPageClientItem* item) { gallery::ReleasePageItem(item); }

void KGalleryBar::ShowHelp() { ShowPageDialogHelp(m_nHelpTopic); }

BOOL KGalleryBar::ButtonsShown() const {
  // One button stands for all, since ShowButtons switches them together. IsWindowVisible also
  // looks at the parents, so the answer is FALSE while the bar itself is hidden.
  CWnd* create = GetDlgItem(kCreateGraph);
  return create && create->IsWindowVisible();
}

void KGalleryBar::ShowButtons(BOOL show) {
  for (UINT id : kButtons)
    if (CWnd* b = GetDlgItem(id)) b->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // The width of the list depends on whether the buttons are visible, so the layout follows the
  // switch.
  LayoutControls();
}

void KGalleryBar::ToggleButtons() {
  BOOL show = !ButtonsShown();
  // Kept for the destructor, which stores it for the next CreateBar.
  m_bShowButtonsFloating = show;
  ShowButtons(show);
}

void KGalleryBar::LayoutControls() {
  if (!m_hWnd || !m_bListAttached) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  const int w = client.right, h = client.bottom;
  const int m = kMargin;
  CWnd* create = GetDlgItem(kCreateGraph);
  RECT br{0, 0, 0, 0};
  if (create) create->GetWindowRect(&br);
  // Only differences of the rectangle are used, so its screen coordinates need no conversion. A
  // third of a button's height separates the buttons.
  const int b = br.right - br.left, bh = br.bottom - br.top, r = bh / 3;
  if (IsFloating() && ButtonsShown()) {
    // In a client area of 400 by 300 with buttons of 80 by 24, the list is 270 wide and spans 10
    // to 280. The buttons stand at x 300, with tops at 10, 42, 74 and so on.
    m_list.MoveWindow(m, m, w - b - 5 * m, h - 2 * m);
    int y = m;
    for (UINT id : kButtons) {
      if (CWnd* button = GetDlgItem(id)) button->MoveWindow(w - b - 2 * m, y, b, bh);
      y += bh + r;
    }
  } else if (IsFloating()) {
    m_list.MoveWindow(m, m, w - 2 * m, h - 2 * m);
  } else {
    // Docked at the right, the wider margin lies on the left side: for a width of 200 the list
    // starts at 20 and is 170 wide, otherwise it starts at 10 and is 175 wide.
    const bool right = (GetBarStyle() & CBRS_ALIGN_RIGHT) != 0;
    const int x = right ? 2 * m : m;
    const int width = right ? w - 3 * m : static_cast<int>(w - 2.5 * m);
    m_list.MoveWindow(x, m, width, static_cast<int>(h - 2.5 * m));
    // There is no column for the buttons when docked. m_bShowButtonsFloating is left alone, so the
    // choice made for the floating bar is kept.
    for (UINT id : kButtons)
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
}

void KGalleryBar::ShowContextMenu(int x, int y) {
  CWnd* owner = GetParentFrame();
  if (!owner) owner = GetParent();
  if (!owner) return;
  CMenu menu;
  menu.CreatePopupMenu();
  auto add = [&](UINT id, UINT text) {
    UINT flags = MF_STRING | (IsCommandEnabled(id) ? 0 : MF_GRAYED);
    if (id == kShowSidebar && ButtonsShown()) flags |= MF_CHECKED;
    menu.AppendMenu(flags, id, LoadText(text).c_str());
  };
  add(kCreateGraph, 59544);
  add(kEdit, 59551);
  add(kAddGraph, 59550);
  menu.AppendMenu(MF_SEPARATOR);
  add(kShowSidebar, 59546);
  add(kSummary, 59547);
  menu.AppendMenu(MF_SEPARATOR);
  add(kDelete, 59548);
  menu.AppendMenu(MF_SEPARATOR);
  add(kHide, 59553);
  // TPM_RETURNCMD returns the chosen id instead of sending a command, and 0 when the menu is
  // dismissed. The id is sent on below, so that it takes the same way through OnCommand as a
  // button click.
  UINT chosen = menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, this);
  if (chosen) SendMessage(WM_COMMAND, chosen, 0);
}

void KGalleryBar::HideThroughFrame() {
  // The frame that docks the bar shows and hides it, so that its layout
  // and the View command's check mark follow; without one the bar hides.
  CFrameWnd* frame = m_pDockSite;
  if (frame && frame->m_hWnd) frame->SendMessage(WM_COMMAND, kHide, 0);
  else ShowWindow(SW_HIDE);
}

BOOL KGalleryBar::PreTranslateMessage(MSG* msg) {
  // Delete in the list deletes the selected style before the frames'
  // accelerators make it another command.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && m_bListAttached && msg->hwnd == m_list.m_hWnd) {
    OnDeletePage();
    return TRUE;
  }
  return KDynaBar::PreTranslateMessage(msg);
}

BOOL KGalleryBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Menu choices and button clicks both arrive with code 0, the value of BN_CLICKED. Other
  // notifications, and accelerators with code 1, go to the base class.
  if (code != 0 && code != BN_CLICKED) return KDynaBar::OnCommand(wParam, lParam);
  switch (id) {
    case kCreateGraph: OnCreateGraph(); return TRUE;
    case kEdit: OnEditPage(); return TRUE;
    case kAddGraph: OnAddGraph(); return TRUE;
    case kSummary: OnEditSummary(); return TRUE;
    case kDelete: OnDeletePage(); return TRUE;
    case kHelp: ShowHelp(); return TRUE;
    case kShowSidebar: ToggleButtons(); return TRUE;
    case kHide: HideThroughFrame(); return TRUE;
    default: return KDynaBar::OnCommand(wParam, lParam);
  }
}

void KGalleryBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  for (UINT id : kButtons)
    if (CWnd* b = GetDlgItem(id); b && b->IsWindowEnabled() != IsCommandEnabled(id)) b->EnableWindow(IsCommandEnabled(id));
}

LRESULT KGalleryBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kDeleteStyleMessage:
      DeleteEntry(reinterpret_cast<KNBDirectoryEntry*>(lParam));
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->idFrom == kList) {
        if (hdr->code == NM_DBLCLK) {
          OnCreateGraph();
          return 0;
        }
        if (hdr->code == NM_RCLICK) {
          // The menu is placed in screen coordinates, which is what GetCursorPos gives.
          POINT pt{0, 0};
          ::GetCursorPos(&pt);
          ShowContextMenu(pt.x, pt.y);
          return 0;
        }
        // PreTranslateMessage normally swallows this key; this catches one that reached the list
        // without passing through it.
        if (hdr->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
          OnDeletePage();
          return 0;
        }
      }
      break;
    }
    case WM_CONTEXTMENU: {
      // The words are signed, because a monitor left of or above the primary one has negative
      // coordinates: 0xFFF6 means -10, not 65526.
      ShowContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    }
    case WM_HELP:
      ShowHelp();
      return TRUE;
    case WM_SIZE: {
      // The base class handles the new size first, and the controls are then placed in the
      // resulting client area.
      LRESULT result = KDynaBar::WindowProc(message, wParam, lParam);
      LayoutControls();
      return result;
    }
    default:
      break;
  }
  return KDynaBar::WindowProc(message, wParam, lParam);
}
