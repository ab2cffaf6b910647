#include "mainframe/KFunctionDialog.h"

KFunctionDialog* KFunctionDialog::s_pCurrent = nullptr;

namespace {
// WM_ACTIVATE's state for a window losing activation. A dialog stays the
// current one while the user clicks the floating Functions bar.
constexpr WORD kInactive = 0;
}  // namespace

KFunctionDialog::~KFunctionDialog() {
  if (s_pCurrent == this) s_pCurrent = nullptr;
}

void KFunctionDialog::InsertPaletteFunction(const char*, std::string text) {
  if (!m_hActiveEdit || !::IsWindow(m_hActiveEdit)) return;
  ::SendMessageA(m_hActiveEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  ::SetFocus(m_hActiveEdit);
}

LRESULT KFunctionDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_ACTIVATE:
      if (message == WM_INITDIALOG || LOWORD(wParam) != kInactive) s_pCurrent = this;
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_SETFOCUS && lParam) m_hActiveEdit = reinterpret_cast<HWND>(lParam);
      break;
    case WM_DESTROY:
      if (s_pCurrent == this) s_pCurrent = nullptr;
      m_hActiveEdit = nullptr;
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
