// The "Graph Style Gallery" bar: one thumbnail per style page of the
// gallery notebook. From it the user makes a graph in the current page
// from a style (the Graph Wizard then asks for the data), adds the current
// page's selected graph as a style, opens a style page for editing, edits
// its summary or deletes it. The Graph Wizard borrows its list while it
// offers the styles as graph types.
#pragma once

#include <memory>
#include <vector>

#include "engines/page/page.h"
#include "foundation/KDynaBar.h"
#include "graph/KGallery.h"
#include "platform/afx/afxcmn.h"

class KNotebookDoc;
class KNBDirectoryEntry;
class KPageClientItem;

class KGalleryBar : public KDynaBar {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 175;
  static constexpr UINT kList = 2268;
  static constexpr UINT kCreateGraph = 2269, kEdit = 2270, kAddGraph = 2271, kSummary = 2272, kDelete = 2273,
                        kHelp = 2274, kHide = 2275, kShowSidebar = 59549;
  static constexpr DWORD kHelpTopic = 70300;
  // Posted to the bar to delete a style whose page lost its graph (lParam:
  // the directory entry).
  static constexpr UINT kDeleteStyleMessage = 1264;
  // The Graph Wizard message and what it asks for: any style (2000), the
  // selected plot modified (mode 2).
  static constexpr UINT kGraphWizardMessage = 1226;
  static constexpr LPARAM kModifySelectedPlot = 0x000207D0;

  KGalleryBar();
  ~KGalleryBar() override;

  // Builds the bar on the frame from dialog 175 (bar id 175).
  BOOL CreateBar(CFrameWnd* frame);

  // Fills the bar from a gallery notebook: 1, or 0 when a style page does
  // not open as a graph page (the styles read so far stay).
  int LoadGallery(KNotebookDoc* gallery);
  void UnloadGallery();
  KNotebookDoc* GetGallery() const { return m_pGallery; }

  void OnCreateGraph();
  void OnEditPage();
  void OnAddGraph();
  void OnEditSummary();
  void OnDeletePage();
  void ShowHelp();
  void ToggleButtons();
  // Whether a command of the bar can run now.
  BOOL IsCommandEnabled(UINT id) const;

  // A new style from the page's graph, appended to the list and selected;
  // 1 (also while a style is edited, when nothing is added), 0 on failure.
  int AddPageToGallery(PAGEHANDLE page, BOOL selectedOnly);
  void DeleteEntry(KNBDirectoryEntry* entry);
  // Renders a style's thumbnail again (before its page is saved); a page
  // without a graph has its style deleted.
  void UpdateThumbnail(KNBDirectoryEntry* entry);
  void OnPageItemClosed(KNBDirectoryEntry* entry);

  // For the Graph Wizard: the list, held until EndUpdate.
  CListCtrl* BeginUpdate();
  void EndUpdate();
  KPageClientItem* FindPageItem(int index);
  PAGEHANDLE CopyGraphToPage(KPageClientItem* galleryItem, PAGEHANDLE targetPage);
  void ReleasePageItem(KPageClientItem* item);

  void ShowContextMenu(int x, int y);
  void LayoutControls();
  void ShowButtons(BOOL show);
  BOOL ButtonsShown() const;

  int GetSelectedIndex() const;
  KGalleryEntry* EntryAt(int index) const;
  int GetStyleCount() const;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnLayoutChanged() override { LayoutControls(); }

  CListCtrl m_list;
  CImageList m_images;
  int m_nFullWidth = 0;
  KNotebookDoc* m_pGallery = nullptr;
  BOOL m_bListAttached = FALSE;
  BOOL m_bVisibleAtUnload = TRUE;
  DWORD m_nHelpTopic = kHelpTopic;
  int m_nEditedIndex = -1;
  BOOL m_bShowButtonsFloating = TRUE;
  BOOL m_bUpdating = FALSE;

 private:
  // The current page of the active notebook (0 when none).
  static PAGEHANDLE CurrentPage();
  int AddThumbnail(KNBDirectoryEntry* entry);
  int IndexOf(KNBDirectoryEntry* entry) const;
  void InsertStyle(int index, KNBDirectoryEntry* entry, PAGEHANDLE graph);
  void SaveGallery();
  void HideThroughFrame();
  std::vector<std::unique_ptr<KGalleryEntry>> m_entries;  // the list items' data
};
