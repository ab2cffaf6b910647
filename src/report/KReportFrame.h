// The report window: an MDI child frame holding one report view and the
// dockable "Formatting" toolbar (font name and size combo boxes, character
// and paragraph buttons, a text-colour button with its palette). The toolbar
// never formats the text itself: it sends the chosen character format to
// the frame, which hands it to the active report view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/CColorPalette.h"
#include "platform/afx/afxbar.h"
#include "platform/controls/commctrl.h"
#include "report/KReportFormatBar.h"

class KReportClientItemView;
class KReportToolBar;
struct KCharFormat;

// Control ids of the toolbar and its combo boxes, and the frame's messages.
constexpr UINT kReportToolBarId = 35103;
constexpr UINT kFontComboId = 35086;
constexpr UINT kSizeComboId = 35085;
constexpr UINT kColorButtonId = 35108;
constexpr UINT kToolBarBitmapId = 147;
constexpr UINT WM_REPORT_DOCKSTATE = 0x400;

// The font-name combo box: one entry per font family, a family listed for
// several scripts shown with its script.
class KRFontComboBox : public CComboBox {
 public:
  void FillFontList();
  // Selects the entry of the face (first exact match), or writes the face
  // into the edit field.
  void SelectFont(const std::string& face);
  // The entry of the shown text, null when none is listed.
  const report::FontEntry* EntryOf(const std::string& shown) const;

 private:
  std::vector<std::unique_ptr<report::FontEntry>> m_entries;
};

// The font-size combo box: sizes in twips shown as points.
class KRSizeComboBox : public CComboBox {
 public:
  long GetTwipsSize() const;
  void SetTwipsSize(long twips);
  // The standard sizes of a scalable face.
  void FillSizeList();
  long GetLastValid() const { return m_lastValid; }

 private:
  long m_lastValid = 0;
};

class KReportToolBar : public CToolBar {
  DECLARE_MESSAGE_MAP()

 public:
  // Posted to itself: select the text of the combo box (wParam).
  static constexpr UINT kSelectComboText = WM_USER + 0x1F0;

  KReportToolBar();
  ~KReportToolBar() override;

  // The bar (hidden buttons and all) with its two combo boxes; FALSE when
  // any part fails.
  BOOL CreateFor(CFrameWnd* frame);
  void PlaceCombos();
  void SetEditor(HWND editor) { m_hEditor = editor; }
  // Shows the selection's face and size unless a combo box has the focus.
  void UpdateFontCombos();
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  // Asks the frame for the notebook's colours (message 1231).
  void SetPaletteFromFrame(CWnd* frame);
  // The colour button: the palette at the point; a chosen colour is sent.
  void OnColorButton(CPoint screenPoint);

  void NotifyOwner(UINT code);
  void NotifyCharFormat(const KCharFormat& format);

  // What leaving each combo box does.
  void OnFontChosen();
  void OnSizeChosen();
  void OnSizeDropDown();
  // A combo box taking the focus (a click into it too) has its whole text
  // selected once the click is done, so that what is typed replaces it.
  void OnComboSetFocus();
  LRESULT OnSelectComboText(WPARAM combo, LPARAM);
  void OnFontPicked() { m_fontPicked = true; }
  void OnSizePicked() { m_sizePicked = true; }
  void OnComboCloseUp() { NotifyOwner(static_cast<UINT>(NM_RETURN)); }
  void OnLButtonDown(UINT flags, CPoint point);
  BOOL PreTranslateMessage(MSG* msg) override;

  KRFontComboBox m_fontCombo;
  KRSizeComboBox m_sizeCombo;
  CColorPalette m_palette;
  int m_nColorIndex = 0;
  BOOL m_bFontsListed = FALSE;
  HWND m_hEditor = nullptr;
  // What the combos last showed of the selection, and whether the user has
  // picked (a choice taken from the list) or typed in them since: a combo
  // left as it was shown, a dropped list left without a choice too, changes
  // nothing (a selection of mixed faces or sizes shows its first one).
  std::string m_shownFace, m_shownSize;
  bool m_fontPicked = false, m_sizePicked = false;
};

class KReportFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(KReportFrame)
  DECLARE_MESSAGE_MAP()

 public:
  KReportFrame();
  ~KReportFrame() override;

  int OnCreate(LPCREATESTRUCT cs);
  BOOL CreateFormatBar();
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  void RememberPlacement();
  // wParam 1 applies the remembered bar layout, 0 remembers it; lParam -1
  // does nothing.
  LRESULT OnDockState(WPARAM wParam, LPARAM lParam);
  LRESULT OnColorPaletteRequest(WPARAM wParam, LPARAM lParam);
  void OnToggleToolBar();
  void OnUpdateToggleToolBar(CCmdUI* ui);
  void OnFormatNotify(NMHDR* header, LRESULT* result);
  void OnToolBarReturn(NMHDR* header, LRESULT* result);

  KReportClientItemView* GetReportView() const;
  KReportToolBar* GetFormatBar() { return &m_formatBar; }

  KReportToolBar m_formatBar;
  RECT m_rememberedRect{};
  BOOL m_bMaximized = FALSE;
  // The section of the settings file the bar layout goes to.
  static constexpr const char* kLayoutSection = "Report Layout";
};
