/*
 * Opens the column wizard and arranges its page controls for the guru's current layout. Each
 * layout pass starts from the base class, which hides every page control, then shows the ones the
 * layout uses and picks one for the focus. The list's original rectangle and its union with the
 * combo's are measured once and reused on later pages.
 */
#include "wizards/framework/KColWizard.h"

namespace {

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ScreenToClient(dialog, &a);
  ::ScreenToClient(dialog, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

void MoveTo(HWND control, const RECT& r) {
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

KBaseWizard* KColWizard::Open(KDataView* view, KColWizGuru* guru) {
  auto* wizard = new KColWizard(view, guru);
  // On success the caller must not delete the wizard, which deletes itself with its window.
  if (!wizard->CreateWizard()) {
    // Without a window nothing deletes it; the guru stays with the caller.
    wizard->m_pGuru = nullptr;
    delete wizard;
    return nullptr;
  }
  return wizard;
}

void KColWizard::LayoutPage() {
  KBaseWizardDialog::LayoutPage();
  if (!m_pGuru || !m_hWnd) return;
  ShowControl(kPictureFrame, TRUE);
  HWND list = ::GetDlgItem(m_hWnd, kColumnList);
  HWND combo = ::GetDlgItem(m_hWnd, kColumnCombo);
  // Measured before the first move, because a later reading could return the enlarged list. A list
  // at (10,40)-(110,140) and a combo at (10,10)-(110,30) give the union (10,10)-(110,140).
  if (!m_bMeasured && list && combo) {
    m_listRect = ClientRectOf(m_hWnd, list);
    const RECT c = ClientRectOf(m_hWnd, combo);
    ::UnionRect(&m_unionRect, &m_listRect, &c);
    m_bMeasured = true;
  }
  // Undoes the enlargement a previous list page may have left, which would cover the combo.
  if (list) MoveTo(list, m_listRect);
  CWnd* focus = nullptr;
  switch (GetLayout()) {
    case kLayoutList:
      // The combo stays hidden here, so the list takes its space too.
      if (list) MoveTo(list, m_unionRect);
      ShowControl(kColumnList, TRUE);
      focus = &m_columnList;
      break;
    case kLayoutCombo:
      ShowControl(kColumnCombo, TRUE);
      focus = &m_columnCombo;
      break;
    case kLayoutColumns:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kColumnCombo, TRUE);
      ShowControl(kColumnList, TRUE);
      focus = &m_columnCombo;
      break;
    case kLayoutTwoCombos:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kColumnCombo, TRUE);
      ShowControl(kSecondCombo, TRUE);
      focus = &m_columnCombo;
      break;
    case kLayoutEdit:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kFirstEdit, TRUE);
      focus = &m_firstEdit;
      break;
    case kLayoutComboTwoEdits:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kPrompt3, TRUE);
      ShowControl(kColumnCombo, TRUE);
      ShowControl(kFirstEdit, TRUE);
      ShowControl(kSecondEdit, TRUE);
      focus = &m_columnCombo;
      break;
    case kLayoutThreeCombos:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kPrompt3, TRUE);
      ShowControl(kColumnCombo, TRUE);
      ShowControl(kSecondCombo, TRUE);
      ShowControl(kThirdCombo, TRUE);
      focus = &m_columnCombo;
      break;
    default:
      break;
  }
  if (focus && focus->GetSafeHwnd()) focus->SetFocus();
}
