// Arrange Graphs: the graph pages of the layout notebook, a preview of the
// chosen layout's graph rectangles, and Apply, which arranges the page of
// the page view after it (KGraphLayout.h). The dialog stays open after
// Apply; its Cancel button then reads "Close".
//
// More Graphs / More Plots: every graph of a page, or every plot of the
// current graph, for the page menus that list only the first nine.
#pragma once

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/afx/afxwin.h"

class KNotebookDoc;
class KPageClientItemView;

// The preview: the layout page's rectangle and its graphs' rectangles drawn
// to scale, the page centred in the control.
class KModelPage : public CStatic {
  DECLARE_MESSAGE_MAP()

 public:
  KModelPage() = default;
  // Reads the layout page `name` of the notebook: 1 when it was found and
  // read, else 0 (the control then shows "Not Available").
  int LoadLayout(KNotebookDoc* layoutDoc, const std::string& name);
  // Reads a page directly (the same as LoadLayout once the page is open).
  void LoadPage(PAGEHANDLE page);
  // `extent` page units (thousandths of an inch) across the control's width;
  // `aspect` scales the vertical extent.
  void SetScale(LONG extent, double aspect);
  void OnPaint();

  double m_dAspect = 1.0;
  LONG m_nExtent = 11000;
  RECT m_rcPage{0, 0, 0, 0};
  std::vector<RECT> m_graphRects;
};

class KArrangeGraphDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 727;
  static constexpr DWORD kHelpTopic = 0x20000 + IDD;

  explicit KArrangeGraphDlg(KPageClientItemView* view);
  ~KArrangeGraphDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;      // Apply
  void OnCancel() override;  // Cancel or Close
  void OnSelChange();
  void OnDoubleClick();
  void OnBrowse() {}
  void OnHelpButton();

  void FillLayoutList();
  void ShowPreview();

  CListBox m_list;
  std::string m_strChosen;
  KNotebookDoc* m_pLayoutDoc = nullptr;
  KNotebookDoc* m_pLayoutDocBefore = nullptr;
  KModelPage* m_pPreview = nullptr;
  KPageClientItemView* m_pView = nullptr;
  BOOL m_bApplied = FALSE;
};

class KMoreDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 308;
  static constexpr int kPlots = 3;

  // kind 3 lists the plots of the page's current graph, any other kind the
  // graphs of the page. OK with a line selected stores its index (0-based,
  // in the engine's order) in *index.
  KMoreDialog(CWnd* parent, int* index, HWND pageWindow, int kind);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CListBox m_list;
  std::string m_strCaption;
  int* m_pResult = nullptr;
  HWND m_hPageWindow = nullptr;
  int m_nKind = 0;
};
