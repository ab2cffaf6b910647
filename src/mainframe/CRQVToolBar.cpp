#include "mainframe/CRQVToolBar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "graph/KPageClientItemView.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/controls/commctrl.h"

namespace {

const char* const kEntryText[KZoomComboBox::kEntries] = {"Fit", "50%", "100%", "200%", "400%"};
constexpr int kSlotWidth = 60;
constexpr int kDroppedHeight = 150;
constexpr UINT ID_EDIT_REDO = 57644;
// The buttons laid along the bar and across it (0 a separator); along, entry
// kZoomEntry is the zoom box's place, and across the bar Zoom stands for
// Zoom Window and the box.
constexpr UINT kAlong[] = {32873, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_PRINT, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                           ID_EDIT_PASTE, 0, ID_EDIT_UNDO, ID_EDIT_REDO, 0, 32833, 32847, 32834, 0, 32791, 32790,
                           32789, 32810, 35015, 0, 0, 0, 32788, 0, ID_CONTEXT_HELP, 59525, 59526};
constexpr UINT kAcross[] = {32873, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_PRINT, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                            ID_EDIT_PASTE, 0, ID_EDIT_UNDO, ID_EDIT_REDO, 0, 32833, 32847, 32834, 0, 32791, 32790,
                            32789, 32810, 35015, 0, 32787, 0, ID_CONTEXT_HELP, 59525, 59526};
static_assert(std::size(kAlong) == 30 && std::size(kAcross) == 28);
constexpr int kZoomEntry = 23;

// A text's number as the C library's conversion reads it: leading digits
// after optional blanks and sign, 0 when there are none.
long NumberOf(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

// --- KZoomComboBox ----------------------------------------------------------

KRQVPageClientItemView* KZoomComboBox::CurrentPageView() const {
  // The page view the box was enabled for is the active view of the main
  // frame's active child; else the current page item's view.
  if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) {
    CFrameWnd* active = frame->GetActiveFrame();
    if (auto* view = active ? dynamic_cast<KRQVPageClientItemView*>(active->GetActiveView()) : nullptr) return view;
  }
  KNotebookHost* host = GetNotebookHost();
  KNotebookDoc* doc = host ? host->GetActiveDocument() : nullptr;
  KItem* page = doc ? doc->GetCurrentPageItem() : nullptr;
  return page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
}

void KZoomComboBox::OnSelectZoom() {
  KRQVPageClientItemView* view = CurrentPageView();
  if (!view) return;
  // Entries after Fit are the zoom indexes 0 to 3.
  switch (const int entry = GetCurSel()) {
    case 0: view->ZoomTo(KPageClientItemView::kZoomFit); break;
    case 1:
    case 2:
    case 3:
    case 4: view->ZoomTo(entry - 1); break;
    default: break;
  }
}

void KZoomComboBox::OnEditZoom() {
  m_bTyped = FALSE;
  char text[64] = {};
  ::GetWindowTextA(GetInnerCombo() ? GetInnerCombo() : m_hWnd, text, sizeof text);
  const long typed = NumberOf(text);
  const int entry = GetCurSel();
  if (entry >= 0) {
    char shown[64] = {};
    ::SendMessageA(GetInnerCombo(), CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(shown));
    if (NumberOf(shown) == typed) return;
  }
  KRQVPageClientItemView* view = CurrentPageView();
  if (!view) return;
  const int percent = typed < 0 || typed > 100000 ? -1 : static_cast<int>(typed);
  view->ApplyZoomPercent(percent);
}

BOOL KZoomComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The notifications the box takes go no further.
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_EDITCHANGE) {
    m_bTyped = TRUE;
  } else if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
    // A choice taken: the list closes on it, or a key chose it with the list
    // closed. (The selection also changes as the pointer moves over the
    // dropped list; that zooms nothing.)
    m_bTyped = FALSE;
    OnSelectZoom();
  } else if (message == WM_COMMAND && HIWORD(wParam) == CBN_KILLFOCUS) {
    if (m_bTyped) OnEditZoom();
  } else {
    return CFlatCombo::OnChildNotify(message, wParam, lParam, result);
  }
  if (result) *result = 0;
  return TRUE;
}

BOOL KZoomComboBox::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return CFlatCombo::PreTranslateMessage(msg);
  switch (msg->wParam) {
    case VK_RETURN:
      OnEditZoom();
      return TRUE;
    case VK_ESCAPE:
      return TRUE;
    case VK_DELETE:
      // The field with the focus loses its selected text.
      ::SendMessageA(msg->hwnd, WM_CLEAR, 0, 0);
      return TRUE;
    default:
      return CFlatCombo::PreTranslateMessage(msg);
  }
}

// --- CRQVToolBar ------------------------------------------------------------

CRQVToolBar::~CRQVToolBar() {
  // The page views no longer have a box to show their zoom in.
  if (m_pZoom) {
    PageViewHooks().showZoom = nullptr;
    PageViewHooks().enableZoomBox = nullptr;
  }
}

int CRQVToolBar::ZoomSlot() const { return CommandToIndex(KZoomComboBox::kId); }

BOOL CRQVToolBar::CreateZoomCombo() {
  if (!m_hWnd || m_pZoom) return m_pZoom != nullptr;
  // The loaded buttons hold each command once, in the order of the pictures.
  m_images.clear();
  for (int i = 0, n = GetCount(); i < n; ++i) {
    UINT id = 0, style = 0;
    int image = 0;
    GetButtonInfo(i, id, style, image);
    if (id && !(style & TBBS_SEPARATOR)) m_images.emplace_back(id, image);
  }
  if (!SetHorizontalButtons()) return FALSE;
  RECT slot{};
  GetItemRect(kZoomEntry, &slot);
  std::unique_ptr<KZoomComboBox> box(NewZoomCombo());
  if (!box->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN,
                   RECT{slot.left, slot.top + 1, slot.left + kSlotWidth, slot.top + 1 + kDroppedHeight}, this,
                   KZoomComboBox::kId))
    return FALSE;
  m_pZoom = std::move(box);
  FillZoomCombo();
  PositionZoomCombo();
  KPageViewHooks& hooks = PageViewHooks();
  hooks.showZoom = [this](int index, int percent) { ShowZoom(index, percent); };
  hooks.enableZoomBox = [this](bool enable) { EnableZoom(enable ? TRUE : FALSE); };
  return TRUE;
}

void CRQVToolBar::RelayDockingFrame() {
  // Not while the frame is being made: it lays its bars out once shown.
  CFrameWnd* frame = GetDockingFrame();
  if (frame && frame->m_hWnd && frame->IsWindowVisible()) frame->RecalcLayout();
}

BOOL CRQVToolBar::LayButtons(const UINT* ids, int count) {
  if (!SetButtons(ids, count)) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (!ids[i]) continue;
    const auto it = std::find_if(m_images.begin(), m_images.end(), [&](const auto& e) { return e.first == ids[i]; });
    SetButtonInfo(i, ids[i], TBBS_BUTTON, it != m_images.end() ? it->second : 0);
  }
  return TRUE;
}

BOOL CRQVToolBar::SetHorizontalButtons() {
  // The frame lays its bars out again as the buttons change, and this bar
  // hears of its new size meanwhile: the layout is chosen first.
  m_bAlong = TRUE;
  {
    const bool was = std::exchange(m_bLaying, true);
    const BOOL laid = LayButtons(kAlong, static_cast<int>(std::size(kAlong)));
    if (laid) SetButtonInfo(kZoomEntry, KZoomComboBox::kId, TBBS_SEPARATOR, kSlotWidth);
    m_bLaying = was;
    if (!laid) return FALSE;
  }
  RelayDockingFrame();
  PositionZoomCombo();
  return TRUE;
}

BOOL CRQVToolBar::SetVerticalButtons() {
  m_bAlong = FALSE;
  const bool was = std::exchange(m_bLaying, true);
  const BOOL laid = LayButtons(kAcross, static_cast<int>(std::size(kAcross)));
  m_bLaying = was;
  if (m_pZoom && m_pZoom->m_hWnd) m_pZoom->ShowWindow(SW_HIDE);
  return laid;
}

void CRQVToolBar::SetButtonBitmaps(BOOL color, BOOL large) {
  m_bColor = color;
  m_bLarge = large;
  if (!m_hWnd) return;
  if (large)
    SetSizes(CSize(32, 31), CSize(24, 23));
  else
    SetSizes(CSize(24, 22), CSize(16, 15));
  LoadBitmap(color ? (large ? 270u : 128u) : (large ? 274u : 273u));
  // The zoom box's place keeps its width whatever the buttons' size.
  if (m_bAlong) SetButtonInfo(kZoomEntry, KZoomComboBox::kId, TBBS_SEPARATOR, kSlotWidth);
  RelayDockingFrame();
  PositionZoomCombo();
}

void CRQVToolBar::FillZoomCombo() {
  if (!m_pZoom || !m_pZoom->m_hWnd) return;
  m_pZoom->ResetContent();
  for (const char* text : kEntryText) m_pZoom->AddString(text);
  m_pZoom->SetCurSel(1);
  m_pZoom->EnableWindow(FALSE);
}

void CRQVToolBar::PositionZoomCombo() {
  if (!m_pZoom || !m_pZoom->m_hWnd) return;
  const int slot = ZoomSlot();
  // Laid across (docked at a side) the bar has no room for the box.
  if (slot < 0 || !m_bAlong) {
    m_pZoom->ShowWindow(SW_HIDE);
    return;
  }
  RECT r{};
  GetItemRect(slot, &r);
  m_pZoom->SetWindowPos(nullptr, r.left, r.top + 1, kSlotWidth, kDroppedHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  m_pZoom->ShowWindow(SW_SHOW);
}

void CRQVToolBar::ShowZoom(int mode, int percent) {
  if (!m_pZoom || !m_pZoom->m_hWnd) return;
  if (m_pZoom->GetCount() > KZoomComboBox::kEntries) m_pZoom->DeleteString(KZoomComboBox::kEntries);
  auto select = [this](int entry) {
    if (m_pZoom->GetCurSel() != entry) m_pZoom->SetCurSel(entry);
  };
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3: select(mode + 1); break;
    case 4: select(0); break;
    case 6: {
      // A custom zoom at a standard level shows that level's own entry.
      const int standard[] = {50, 100, 200, 400};
      if (const auto* at = std::find(std::begin(standard), std::end(standard), percent); at != std::end(standard)) {
        select(static_cast<int>(at - standard) + 1);
        break;
      }
      char text[32];
      std::snprintf(text, sizeof text, "%d%%", percent);
      m_pZoom->InsertString(KZoomComboBox::kEntries, text);
      m_pZoom->SetCurSel(KZoomComboBox::kEntries);
      break;
    }
    default: break;
  }
}

void CRQVToolBar::EnableZoom(BOOL enable) {
  if (m_pZoom && m_pZoom->m_hWnd) m_pZoom->EnableWindow(enable);
}

void CRQVToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  CNewToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
  if (m_pZoom && m_pZoom->m_hWnd && m_pZoom->IsWindowEnabled() && !m_pZoom->CurrentPageView()) EnableZoom(FALSE);
}

LRESULT CRQVToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CNewToolBar::WindowProc(message, wParam, lParam);
  // The bar chooses its layout on every size change: along the bar when it
  // is wider than high, else across.
  if (message == WM_SIZE && m_pZoom && !m_bLaying) {
    const int cx = LOWORD(lParam), cy = HIWORD(lParam);
    if (cx > cy && !m_bAlong)
      SetHorizontalButtons();
    else if (cx <= cy && m_bAlong && cy > 0)
      SetVerticalButtons();
    PositionZoomCombo();
  }
  return result;
}
