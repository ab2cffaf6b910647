/*
 * Keeps a list of live toolbars and rebuilds holder texts from it. Construction and destruction
 * maintain the list, and the move and size messages walk it, so a change to one bar refreshes the
 * holders of all.
 */
#include "foundation/KToolBar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(KToolBar, CToolBar)
IMPLEMENT_DYNAMIC(KCToolBar, CToolBar)

BEGIN_MESSAGE_MAP(KCToolBar, CToolBar)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(KToolBar, CToolBar)
ON_MESSAGE(WM_WINDOWPOSCHANGED, &KToolBar::OnWindowPosChanged)
// Our window manager tells moves and sizes as WM_MOVE and WM_SIZE.
ON_MESSAGE(WM_MOVE, &KToolBar::OnWindowPosChanged)
ON_MESSAGE(WM_SIZE, &KToolBar::OnWindowPosChanged)
END_MESSAGE_MAP()

namespace {

// Made on first use, so a bar constructed during static initialization finds the list ready.
std::vector<KToolBar*>& Bars() {
  static std::vector<KToolBar*> bars;
  return bars;
}

}  // namespace

KToolBar::KToolBar() { Bars().push_back(this); }

KToolBar::~KToolBar() {
  auto& bars = Bars();
  bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

const std::vector<KToolBar*>& KToolBar::Registry() { return Bars(); }

LRESULT KToolBar::OnWindowPosChanged(WPARAM, LPARAM) {
  LRESULT r = Default();
  // A copy: setting a text may reach code that makes or ends bars.
  std::vector<KToolBar*> bars = Bars();
  // A pointer from the copy is used only while the live list still has it, which skips bars
  // destroyed by an earlier update.
  for (KToolBar* b : bars)
    if (std::find(Bars().begin(), Bars().end(), b) != Bars().end()) UpdateFloatingTitle(b);
  return r;
}

void KToolBar::UpdateFloatingTitle(KToolBar* bar) {
  if (!bar || !bar->m_hWnd) return;
  HWND holder = ::GetParent(bar->m_hWnd);
  if (!holder) return;
  CString title;
  for (KToolBar* r : Bars()) {
    // Bars "A" and "B" with the same parent give "A & B", in order of construction.
    if (!r->m_hWnd || ::GetParent(r->m_hWnd) != holder) continue;
    CString text;
    r->GetWindowText(text);
    if (!title.IsEmpty()) title += " & ";
    title += text;
  }
  ::SetWindowTextA(holder, title);
}
