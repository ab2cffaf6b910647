/*
 * Offers fixed zooms, page width, full screen or a typed percentage, and hands the choice to the
 * page view on OK. The mode number in m_nMode ties the controls together: OnInitDialog takes it
 * from the view, a radio click replaces it, and typing or sliding turns it to 6, custom. The
 * slider and the edit mirror each other, and their number counts only in mode 6. The view is
 * written to in OnOK alone, so cancelling leaves its zoom as it was.
 */
#include "graph/KZoomDialog.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/MessageBox.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"

void RegisterGraphResources(HINSTANCE instance);

BEGIN_MESSAGE_MAP(KZoomDialog, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, KZoomDialog::kRadio400, KZoomDialog::kRadioCustom, &KZoomDialog::OnRadio)
ON_EN_CHANGE(KZoomDialog::kEdit, &KZoomDialog::OnEditChange)
ON_WM_HSCROLL()
ON_BN_CLICKED(KZoomDialog::kHelp, &KZoomDialog::OnHelp)
END_MESSAGE_MAP()

namespace {

// Called from the constructor, so the registration comes before the dialog is created; the flag
// limits it to once per process.
void EnsureResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGraphResources(GetModuleHandleA(nullptr));
}

// Null without an active document or current page, or when the page's view is of another class;
// OnInitDialog then cancels the dialog.
KRQVPageClientItemView* CurrentPageView() {
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  KItem* page = doc ? doc->GetCurrentPageItem() : nullptr;
  return page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
}

}  // namespace

KZoomDialog::KZoomDialog(CWnd* parent, KRQVPageClientItemView* view) : CDialog(IDD, parent), m_pView(view) {
  EnsureResources();
  m_nIDHelp = kHelpTopic;
}

int KZoomDialog::ModeOfRadio(UINT id) {
  switch (id) {
    case kRadio50: return 0;
    case kRadio100: return 1;
    case kRadio200: return 2;
    case kRadio400: return 3;
    case kRadioPageWidth: return 4;
    case kRadioFullScreen: return 5;
    case kRadioCustom: return 6;
    default: return -1;
  }
}

UINT KZoomDialog::RadioOfMode(int mode) {
  switch (mode) {
    case 0: return kRadio50;
    case 1: return kRadio100;
    case 2: return kRadio200;
    case 4: return kRadioPageWidth;
    case 6: return kRadioCustom;
    default: return kRadio400;  // 400% and full screen (never kept)
  }
}

BOOL KZoomDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Filling the edit below raises change notifications; without this flag OnEditChange would turn
  // a fixed mode into custom.
  m_bFilling = TRUE;
  if (!m_pView) m_pView = CurrentPageView();
  if (!m_pView) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_nMode = m_pView->GetZoomIndex();
  const int custom = m_pView->GetCustomZoom();
  // A custom zoom that is one of the fixed ones (a new page starts at the
  // default zoom level, 100) shows as that choice.
  if (m_nMode == 6) {
    // 50 << mode gives 50, 100, 200 and 400: a custom 200 becomes mode 2, while 150 stays in mode
    // 6.
    for (int mode : {0, 1, 2, 3})
      if (custom == 50 << mode) m_nMode = mode;
  }
  m_slider.SubclassDlgItem(kSlider, this);
  m_slider.SetRange(kMinPercent, kMaxPercent);
  m_slider.SendMessage(TBM_SETLINESIZE, 0, 5);
  m_slider.SendMessage(TBM_SETPAGESIZE, 0, 25);
  m_slider.SetTicFreq(25);
  m_slider.SetFormat("%.0f");
  m_slider.SetUnitText("");
  m_slider.SetScale(1.0);
  m_slider.SetStep(25);
  int value = 400;
  switch (m_nMode) {
    case 0: value = 50; break;
    case 1: value = 100; break;
    case 2: value = 200; break;
    // Page width has no percentage here, so the slider just rests at its minimum.
    case 4: value = 10; break;
    case 6: value = custom; break;
    default: break;
  }
  CheckRadioButton(kRadio400, kRadioCustom, static_cast<int>(RadioOfMode(m_nMode)));
  // The slider writes its place into the edit when it is tied to it.
  m_slider.SetPos(value);
  m_slider.AttachEdit(this, kEdit);
  SetDlgItemInt(kEdit, static_cast<UINT>(value), FALSE);
  m_slider.UpdatePositionFromEdit();
  m_slider.UpdateEditFromPosition();
  m_bFilling = FALSE;
  return TRUE;
}

void KZoomDialog::OnRadio(UINT id) {
  if (m_bFilling) return;
  const int mode = ModeOfRadio(id);
  if (mode >= 0) m_nMode = mode;
}

void KZoomDialog::OnEditChange() {
  // A change can arrive before the slider is subclassed, when there is no window to move.
  if (m_bFilling || m_slider.m_bUpdating || !m_slider.m_hWnd) return;
  if (m_nMode != 6) {
    m_nMode = 6;
    CheckRadioButton(kRadio400, kRadioCustom, kRadioCustom);
  }
  m_slider.UpdatePositionFromEdit();
}

void KZoomDialog::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  // Scrolling from any other bar goes to the base class and leaves the mode alone.
  if (m_bFilling || !m_slider.m_hWnd || !bar || bar->m_hWnd != m_slider.m_hWnd) {
    CDialog::OnHScroll(code, pos, bar);
    return;
  }
  if (m_nMode != 6) {
    m_nMode = 6;
    CheckRadioButton(kRadio400, kRadioCustom, kRadioCustom);
  }
  m_slider.UpdateEditFromPosition();
}

void KZoomDialog::OnHelp() { ::WinHelpA(m_hWnd, nullptr, HELP_CONTEXT, kHelpTopic); }

void KZoomDialog::OnOK() {
  // For a modal dialog this only marks the end; the controls live until the handler returns, so
  // the edit can still be read below.
  EndDialog(IDOK);
  if (!m_pView) return;
  m_pView->StoreZoomIndex(m_nMode);
  if (m_nMode != 6) return;
  CString typed;
  GetDlgItemText(kEdit, typed);
  const char* text = typed.GetString();
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  // strtoul accepts a minus sign and reports overflow only through errno, hence both tests.
  // Trailing text is ignored: "150%" gives 150.
  const bool number = end != text && errno == 0 && text[0] != '-';
  if (number && value >= static_cast<unsigned long>(kMinPercent) && value <= static_cast<unsigned long>(kMaxPercent)) {
    m_pView->SetCustomZoom(static_cast<int>(value));
    return;
  }
  ShowMessageBox(m_hWnd, "Zoom Error", kPromptAlways, MB_OK | MB_ICONINFORMATION, -3,
                 "Custom zoom percentage has to be between %d and %d.", kMinPercent, kMaxPercent);
}
