// KZoomDialog: the "Zoom" dialog of a graph page. It shows the page view's
// zoom (50% to 400%, page width, full screen or a custom percentage from
// 10 to 2500, typed or set with the slider) and, on OK, sets the view's
// zoom mode and custom percentage; the view then applies them.
#pragma once

#include "foundation/CMeasurementSlider.h"
#include "platform/afx/afxwin.h"

class KRQVPageClientItemView;

class KZoomDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 265;
  enum : int {
    kRadio400 = 1259, kRadio200 = 1260, kRadio100 = 1261, kRadio50 = 1262, kRadioPageWidth = 1263,
    kRadioFullScreen = 1264, kRadioCustom = 1265, kEdit = 1266, kHelp = 1258, kGroup = 1268, kSlider = 1269,
  };
  static constexpr int kMinPercent = 10, kMaxPercent = 2500;
  static constexpr UINT kHelpTopic = 2002;

  // view null: the active notebook's current page's view.
  explicit KZoomDialog(CWnd* parent, KRQVPageClientItemView* view = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnRadio(UINT id);
  void OnEditChange();
  void OnHScroll(UINT code, UINT pos, CWnd* bar);
  void OnHelp();

  // The mode a radio button stands for, and the radio button of a mode.
  static int ModeOfRadio(UINT id);
  static UINT RadioOfMode(int mode);

  KRQVPageClientItemView* m_pView = nullptr;
  CMeasurementSlider m_slider;
  int m_nMode = 0;
  // Set while the dialog fills itself in: its own notifications are not the user's.
  BOOL m_bFilling = FALSE;
};
