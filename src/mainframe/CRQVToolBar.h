// The standard toolbar and its zoom box: the box shows the zoom of the
// active graph page's view and sets it, from its list ("Fit", "50%" to
// "400%") or from a typed percentage of 10 to 2500.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "foundation/CFlatCombo.h"
#include "mainframe/CNewPaletteBar.h"

class KRQVPageClientItemView;

class KZoomComboBox : public CFlatCombo {
 public:
  static constexpr UINT kId = 57859;
  // The list's entries: Fit, 50%, 100%, 200%, 400%, then the custom
  // percentage while one is shown.
  static constexpr int kEntries = 5;

  // A list choice taken: entry 0 zooms to fit, 1 to 4 zoom to 50% to 400%.
  void OnSelectZoom();
  // The typed text, read as a whole number from its start ("150%" is 150):
  // nothing when it is the selected entry's number, else the view takes it
  // as a custom zoom (a number outside 10 to 2500 is not applied and the
  // box shows the view's zoom again).
  void OnEditZoom();
  // The page view of the active notebook's current page item, or null.
  virtual KRQVPageClientItemView* CurrentPageView() const;

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Enter applies the typed text, Esc is eaten, Delete clears the selected
  // text of the field.
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  // Text was typed since the last choice: leaving the box applies it (a
  // choice from the list is applied as chosen, whatever the field shows
  // while the list closes).
  BOOL m_bTyped = FALSE;
};

class CRQVToolBar : public CNewToolBar {
 public:
  ~CRQVToolBar() override;
  // Lays the loaded buttons along the bar with the zoom box over a separator
  // 60 pixels wide among them, filled and disabled until a page view enables
  // it; the page views are told to show their zoom in it.
  BOOL CreateZoomCombo();
  // The pictures in colour or grey, small (24 by 22 buttons) or large (32
  // by 31).
  void SetButtonBitmaps(BOOL color, BOOL large);
  // The buttons along the bar (with the zoom box) or across it (Zoom in the
  // box's stead); the bar chooses on every size change.
  BOOL SetHorizontalButtons();
  BOOL SetVerticalButtons();
  BOOL IsLaidAlong() const { return m_bAlong; }
  void FillZoomCombo();
  // Over its separator; hidden while the bar stands upright.
  void PositionZoomCombo();
  // The zoom index (0 50%, 1 100%, 2 200%, 3 400%, 4 fit, 6 the custom
  // percentage) in the box; 5 (full screen) leaves it as it is.
  void ShowZoom(int mode, int percent);
  void EnableZoom(BOOL enable);

  KZoomComboBox* GetZoomCombo() const { return m_pZoom.get(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The box goes grey once no page view is left for it (the last one may
  // close without being deactivated first).
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 protected:
  // The box CreateZoomCombo makes.
  virtual KZoomComboBox* NewZoomCombo() { return new KZoomComboBox; }

 private:
  std::unique_ptr<KZoomComboBox> m_pZoom;  // null until CreateZoomCombo
  BOOL m_bColor = TRUE;
  BOOL m_bLarge = FALSE;
  BOOL m_bAlong = TRUE;
  bool m_bLaying = false;  // the buttons are being laid out
  // Each command's picture in the strips.
  std::vector<std::pair<UINT, int>> m_images;

  BOOL LayButtons(const UINT* ids, int count);
  void RelayDockingFrame();

  int ZoomSlot() const;
};
