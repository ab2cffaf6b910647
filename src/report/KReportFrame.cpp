/*
 * Runs the report window's frame and its formatting toolbar with font box, size box and colour
 * button. At idle time the toolbar shows the font of the editor's selection, unless one of its
 * boxes has the focus. A choice is applied when its box loses the focus: the toolbar sends a
 * notification with a character format to its owner, and the frame passes it to the active report
 * view. Return and Escape only ask the frame to focus the view, and that loss of focus triggers
 * the same path. The frame also supplies the document's colours, keeps its restored rectangle and
 * builds the caption.
 */
#include "report/KReportFrame.h"

#include <algorithm>
#include <cstring>

#include "engines/richtext/editor.h"
#include "engines/richtext/richtext.h"
#include "foundation/MessageBox.h"
#include "notebook/KNotebookDoc.h"
#include "platform/controls/commctrl.h"
#include "report/KReportClientItem.h"
#include "report/KReportClientItemView.h"
#include "report/ReportStrings.h"

IMPLEMENT_DYNCREATE(KReportFrame, CMDIChildWnd)

namespace {

constexpr SIZE kButtonSize{23, 22};
constexpr SIZE kImageSize{16, 16};
constexpr int kDropHeight = 200;
constexpr DWORD kComboAutoScroll = 0x0040;  // the edit field scrolls sideways

// The average character width of the dialog font, which the combo boxes'
// widths are counted in.
int AverageCharWidth(HWND window) {
  // The font must be selected into the DC before measuring, and the old one put back before
  // release. A failed or zero measurement falls back to 6, so the boxes never get zero width.
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  const BOOL ok = ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return ok && tm.tmAveCharWidth > 0 ? static_cast<int>(tm.tmAveCharWidth) : 6;
}

std::string TextOf(const CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return text.GetString();
}

}  // namespace

// ---------------------------------------------------------------------------
// The combo boxes

void KRFontComboBox::FillFontList() {
  // Read first, because ResetContent also empties the edit field.
  const std::string remembered = TextOf(*this);
  ResetContent();
  // Freed only after the list is empty, since its rows carry pointers to these entries.
  m_entries.clear();
  for (report::FontEntry& entry : report::ListFonts()) {
    // Each entry gets its own allocation, so the address stored in the row stays valid while
    // m_entries grows. The row index comes from AddString, as a sorted box may insert anywhere.
    auto owned = std::make_unique<report::FontEntry>(std::move(entry));
    const int at = AddString(owned->shown.c_str());
    if (at >= 0) SetItemData(at, reinterpret_cast<DWORD_PTR>(owned.get()));
    m_entries.push_back(std::move(owned));
  }
  // Text that matches no row, such as a face not installed, is put back as plain text.
  if (!remembered.empty() && SelectString(-1, remembered.c_str()) < 0) SetWindowText(remembered.c_str());
}

// Null for text that is no row of the list; OnFontChosen then sends the typed text itself as the
// face.
const report::FontEntry* KRFontComboBox::EntryOf(const std::string& shown) const {
  const int at = FindStringExact(-1, shown.c_str());
  return at >= 0 ? reinterpret_cast<const report::FontEntry*>(GetItemData(at)) : nullptr;
}

// Compares family names, not shown texts, because a row may read "face (script)". The row is set
// only when it differs, which spares the box a redraw on each idle pass.
void KRFontComboBox::SelectFont(const std::string& face) {
  for (int i = 0; i < GetCount(); ++i) {
    const auto* entry = reinterpret_cast<const report::FontEntry*>(GetItemData(i));
    if (entry && entry->face == face) {
      if (GetCurSel() != i) SetCurSel(i);
      return;
    }
  }
  // This search ignores case, so it can still find a row that the exact comparison above missed.
  const int exact = FindStringExact(-1, face.c_str());
  if (exact >= 0) SetCurSel(exact);
  else SetWindowText(face.c_str());
}

long KRSizeComboBox::GetTwipsSize() const { return report::ParseTwipsSize(TextOf(*this)); }

void KRSizeComboBox::SetTwipsSize(long twips) {
  // Compared as sizes, not as text, so "10.0" typed for 200 twips is left as it stands.
  if (twips != GetTwipsSize()) {
    const std::string text = report::FormatTwipsSize(twips);
    const int at = FindStringExact(-1, text.c_str());
    if (at >= 0) SetCurSel(at);
    else SetWindowText(text.c_str());
  }
  // OnSizeDropDown falls back to this value when the box holds an invalid size.
  m_lastValid = twips;
}

// Emptying the list clears the edit field too, so a caller must read the size before this and set
// it again afterwards.
void KRSizeComboBox::FillSizeList() {
  ResetContent();
  // Every face we list is scalable: the standard sizes.
  for (int points : report::StandardPointSizes()) {
    const int at = AddString(std::to_string(points).c_str());
    // Rows carry their size in twips: 10 points are stored as 200.
    if (at >= 0) SetItemData(at, static_cast<DWORD_PTR>(points * 20));
  }
}

// ---------------------------------------------------------------------------
// The toolbar

BEGIN_MESSAGE_MAP(KReportToolBar, CToolBar)
ON_CBN_KILLFOCUS(kFontComboId, &KReportToolBar::OnFontChosen)
ON_CBN_KILLFOCUS(kSizeComboId, &KReportToolBar::OnSizeChosen)
ON_CBN_DROPDOWN(kSizeComboId, &KReportToolBar::OnSizeDropDown)
ON_CBN_SELENDOK(kFontComboId, &KReportToolBar::OnFontPicked)
ON_CBN_EDITCHANGE(kFontComboId, &KReportToolBar::OnFontPicked)
ON_CBN_SELENDOK(kSizeComboId, &KReportToolBar::OnSizePicked)
ON_CBN_EDITCHANGE(kSizeComboId, &KReportToolBar::OnSizePicked)
ON_CBN_SETFOCUS(kFontComboId, &KReportToolBar::OnComboSetFocus)
ON_CBN_SETFOCUS(kSizeComboId, &KReportToolBar::OnComboSetFocus)
ON_CBN_CLOSEUP(kFontComboId, &KReportToolBar::OnComboCloseUp)
ON_CBN_CLOSEUP(kSizeComboId, &KReportToolBar::OnComboCloseUp)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(KReportToolBar::kSelectComboText, &KReportToolBar::OnSelectComboText)
END_MESSAGE_MAP()

KReportToolBar::KReportToolBar() = default;
KReportToolBar::~KReportToolBar() = default;

// Any failing step returns FALSE, which makes KReportFrame::OnCreate fail as well. The button
// images must be loaded and both boxes created before PlaceCombos, which measures them all.
BOOL KReportToolBar::CreateFor(CFrameWnd* frame) {
  const DWORD style =
      WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_HIDE_INPLACE | CBRS_SIZE_DYNAMIC;
  if (!Create(frame, style, kReportToolBarId)) return FALSE;
  if (!LoadToolBar(kToolBarBitmapId)) return FALSE;
  SetSizes(kButtonSize, kImageSize);
  SetWindowText(report::LoadReportString(kReportToolBarId - 1).c_str());  // "Formatting"
  const int charWidth = AverageCharWidth(m_hWnd);
  const DWORD comboStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | kComboAutoScroll;
  // Only the font box is sorted. Sorted as text, the sizes would put "10" before "8".
  if (!m_fontCombo.Create(comboStyle | CBS_SORT | CBS_HASSTRINGS, CRect(0, 0, 32 * charWidth, kDropHeight), this,
                          kFontComboId))
    return FALSE;
  if (!m_sizeCombo.Create(comboStyle, CRect(0, 0, 10 * charWidth, kDropHeight), this, kSizeComboId)) return FALSE;
  m_fontCombo.LimitText(32);
  // Four characters are enough for "10.5" and for the largest size, "1638".
  m_sizeCombo.LimitText(4);
  const WPARAM guiFont = reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT));
  m_fontCombo.SendMessage(WM_SETFONT, guiFont, TRUE);
  m_sizeCombo.SendMessage(WM_SETFONT, guiFont, TRUE);
  PlaceCombos();
  return TRUE;
}

// Buttons 0 and 2 are turned into separators as wide as the boxes, which are then laid over them.
// This takes two passes: widening slot 0 shifts slot 2, so positions are read only after both
// widths are set.
void KReportToolBar::PlaceCombos() {
  const struct {
    int slot;
    CComboBox* combo;
    UINT id;
  } places[] = {{0, &m_fontCombo, kFontComboId}, {2, &m_sizeCombo, kSizeComboId}};
  for (const auto& p : places) {
    CRect comboRect;
    p.combo->GetWindowRect(&comboRect);
    SetButtonInfo(p.slot, p.id, TBBS_SEPARATOR, comboRect.Width());
  }
  for (const auto& p : places) {
    CRect slot, comboRect;
    GetItemRect(p.slot, &slot);
    p.combo->GetWindowRect(&comboRect);
    // Centred vertically in the slot (the closed combo's height).
    const int height = static_cast<int>(p.combo->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1))) + 6;
    // With a slot 22 high and an item height of 13, the closed box counts as 19 and sits 1 pixel
    // down. A box taller than the slot starts at its top. The height passed below is that of the
    // box with its list open.
    const int top = slot.top + std::max(0, (slot.Height() - height) / 2);
    p.combo->SetWindowPos(nullptr, slot.left, top, comboRect.Width(), kDropHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void KReportToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  // The font list is built once, on the first update with an editor attached, so creating the
  // toolbar does not wait for it.
  if (!m_bFontsListed && m_hEditor) {
    m_fontCombo.FillFontList();
    m_bFontsListed = TRUE;
  }
  CToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
  HWND focus = ::GetFocus();
  // While the user types in a box its text must not be overwritten. The focus is then usually on
  // the edit field inside the box, hence the look at the parent.
  if (focus != m_fontCombo.m_hWnd && focus != m_sizeCombo.m_hWnd &&
      !(focus && (::GetParent(focus) == m_fontCombo.m_hWnd || ::GetParent(focus) == m_sizeCombo.m_hWnd)))
    UpdateFontCombos();
}

// Copies the selection's face and size into the boxes and records what they show. It runs at idle
// time and again on Escape, where it discards what was typed.
void KReportToolBar::UpdateFontCombos() {
  if (!m_hEditor || !::IsWindow(m_hEditor)) return;
  char face[32] = "";
  int twips = 0, charset = 0;
  // Only the selection's font is asked for: no layout or page count, so an
  // idle pass costs a long report nothing.
  if (!RtGetFontInfo(m_hEditor, RtGetSelectionFont(m_hEditor), face, &twips, 0, &charset, nullptr, 0, 0, 1)) return;
  // The length is bounded by the buffer, in case a name fills all 32 bytes without a terminator.
  const std::string shownFace(face, strnlen(face, sizeof face));
  // A selection of several faces or sizes shows that box empty: one pass
  // over the selection's runs, ended once both are known to differ.
  bool oneFace = true, oneSize = true;
  // Without an editor object both flags stay true, and the single face and size read above are
  // shown.
  if (const richtext::Editor* editor = RtEditorOf(m_hEditor)) {
    const richtext::CharFormat first = editor->SelectionFormat();  // the face in full
    editor->SelectionAll([&](const richtext::CharFormat& f) {
      oneFace = oneFace && f.font == first.font;
      oneSize = oneSize && f.twips == first.twips;
      return oneFace || oneSize;
    });
  }
  if (oneFace) {
    m_fontCombo.SelectFont(shownFace);
  } else if (!TextOf(m_fontCombo).empty()) {
    m_fontCombo.SetCurSel(-1);
    m_fontCombo.SetWindowText("");
  }
  if (oneSize) {
    m_sizeCombo.SetTwipsSize(twips);
  } else if (!TextOf(m_sizeCombo).empty()) {
    m_sizeCombo.SetCurSel(-1);
    m_sizeCombo.SetWindowText("");
  }
  // Read back from the boxes rather than taken from the selection, because OnFontChosen and
  // OnSizeChosen compare against the box's own text.
  m_shownFace = TextOf(m_fontCombo);
  m_shownSize = TextOf(m_sizeCombo);
  // From here on leaving a box applies nothing until the user picks or types again.
  m_fontPicked = m_sizePicked = false;
}

// Sends a bare notification, without a format. SendMessage returns only after the owner has
// handled it, so the header may live on the stack.
void KReportToolBar::NotifyOwner(UINT code) {
  NMHDR header{m_hWnd, kReportToolBarId, code};
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  if (owner) owner->SendMessage(WM_NOTIFY, kReportToolBarId, reinterpret_cast<LPARAM>(&header));
}

// The header is the first member of the record, which lets the frame's handler receive an NMHDR
// pointer and cast it back to the whole notification.
void KReportToolBar::NotifyCharFormat(const KCharFormat& format) {
  KCharFormatNotify notify;
  notify.hdr = NMHDR{m_hWnd, kReportToolBarId, kFormatNotifyCode};
  notify.format = format;
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  if (owner) owner->SendMessage(WM_NOTIFY, kReportToolBarId, reinterpret_cast<LPARAM>(&notify));
}

// Selecting the text is posted, not done at once: the click that brought the focus is still being
// handled and would place the caret afterwards, undoing the selection.
void KReportToolBar::OnComboSetFocus() {
  NotifyOwner(static_cast<UINT>(NM_SETFOCUS));
  HWND focus = ::GetFocus();
  for (HWND combo : {m_fontCombo.m_hWnd, m_sizeCombo.m_hWnd})
    if (combo && (focus == combo || (focus && ::GetParent(focus) == combo)))
      PostMessage(kSelectComboText, reinterpret_cast<WPARAM>(combo), 0);
}

// The range from 0 to -1 covers the whole text, so typing replaces the old entry.
LRESULT KReportToolBar::OnSelectComboText(WPARAM wParam, LPARAM) {
  HWND combo = reinterpret_cast<HWND>(wParam);
  HWND focus = ::GetFocus();
  // Only while the box still has the focus (a click may have moved on).
  if ((combo == m_fontCombo.m_hWnd || combo == m_sizeCombo.m_hWnd) && focus &&
      (focus == combo || ::GetParent(focus) == combo))
    ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  return 0;
}

// Runs when the font box loses the focus. The owner is told of that even if no font is applied.
void KReportToolBar::OnFontChosen() {
  NotifyOwner(static_cast<UINT>(NM_KILLFOCUS));
  std::string text = TextOf(m_fontCombo);
  // A combo left showing what it showed (a face not installed too) changes nothing.
  if (!m_fontPicked && text == m_shownFace) return;
  // Typed text is completed to a row that begins with it, so the start of a name is enough.
  // Without such a row the text is taken as typed.
  if (!text.empty() && m_fontCombo.SelectString(-1, text.c_str()) >= 0) text = TextOf(m_fontCombo);
  if (text.empty()) return;
  // Recorded before the notification goes out, so a second loss of focus with the same text sends
  // nothing.
  m_shownFace = text;
  m_fontPicked = false;
  KCharFormat format;
  format.dwMask = CFM_FACE | CFM_CHARSET;
  if (const report::FontEntry* entry = m_fontCombo.EntryOf(text)) {
    // The family name is sent, not the shown text, which may have a script added. Copying at most
    // 31 characters into the zeroed field keeps its terminator.
    std::strncpy(format.szFaceName, entry->face.c_str(), sizeof format.szFaceName - 1);
    format.bCharSet = 1;
  } else {
    std::strncpy(format.szFaceName, text.c_str(), sizeof format.szFaceName - 1);
    format.bCharSet = 1;
  }
  NotifyCharFormat(format);
}

// Runs when the size box loses the focus. An invalid size gives a message and reaches neither the
// report nor m_shownSize.
void KReportToolBar::OnSizeChosen() {
  NotifyOwner(static_cast<UINT>(NM_KILLFOCUS));
  const std::string text = TextOf(m_sizeCombo);
  if (!m_sizePicked && text == m_shownSize) return;
  m_sizePicked = false;
  const long twips = m_sizeCombo.GetTwipsSize();
  // An empty box stands for a selection of several sizes, which must all stay as they are.
  if (twips == report::kSizeEmpty) return;
  const std::string message = report::CheckTwipsSize(twips);
  if (!message.empty()) {
    ::MessageBoxA(m_hWnd, message.c_str(), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  KCharFormat format;
  format.dwMask = CFM_SIZE;
  // Twips, as in the box: "10.5" is sent as 210.
  format.yHeight = static_cast<LONG>(twips);
  m_shownSize = text;
  NotifyCharFormat(format);
}

// The size is read before the list is refilled, since refilling clears the box. An invalid entry
// gives a message and is replaced by the last size set.
void KReportToolBar::OnSizeDropDown() {
  long twips = m_sizeCombo.GetTwipsSize();
  const std::string message = report::CheckTwipsSize(twips);
  if (!message.empty()) {
    ::MessageBoxA(m_hWnd, message.c_str(), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
    twips = m_sizeCombo.GetLastValid();
  }
  m_sizeCombo.FillSizeList();
  // An empty box (a selection of several sizes) stays empty: the list offers
  // sizes without choosing one.
  if (twips == report::kSizeEmpty) m_sizeCombo.SetWindowText("");
  else m_sizeCombo.SetTwipsSize(twips);
}

// Takes the keys of the two boxes before they see them. The message may be addressed to the box
// itself or to the edit field inside it, so the parent is checked too.
BOOL KReportToolBar::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return CToolBar::PreTranslateMessage(msg);
  HWND parent = ::GetParent(msg->hwnd);
  const bool inFont = msg->hwnd == m_fontCombo.m_hWnd || parent == m_fontCombo.m_hWnd;
  const bool inSize = msg->hwnd == m_sizeCombo.m_hWnd || parent == m_sizeCombo.m_hWnd;
  if (!inFont && !inSize) return CToolBar::PreTranslateMessage(msg);
  CComboBox& combo = inFont ? static_cast<CComboBox&>(m_fontCombo) : static_cast<CComboBox&>(m_sizeCombo);
  switch (msg->wParam) {
    // Tab moves between the two boxes only. The box left behind loses the focus and so applies its
    // choice.
    case VK_TAB:
      ::SetFocus(inFont ? m_sizeCombo.m_hWnd : m_fontCombo.m_hWnd);
      return TRUE;
    case VK_ESCAPE:
      // The boxes go back to the selection's font and the picked flags are cleared, so the loss of
      // focus that follows finds nothing to apply.
      UpdateFontCombos();
      [[fallthrough]];
    case VK_RETURN:
      // The frame answers by focusing the view; the box then loses the focus, and that applies a
      // typed font or size.
      NotifyOwner(static_cast<UINT>(NM_RETURN));
      return TRUE;
    case VK_UP:
    case VK_DOWN:
      // GetKeyState is negative while a key is held. A plain arrow opens a closed list; with Alt
      // or Ctrl, or with the list open, the key gets its usual handling.
      if (::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && !combo.GetDroppedState()) {
        combo.ShowDropDown(TRUE);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CToolBar::PreTranslateMessage(msg);
}

void KReportToolBar::SetPaletteFromFrame(CWnd* frame) {
  PaletteDescription description;
  // KReportFrame answers 1 once it has filled the description and 0 when no document is at hand;
  // on 0 the palette keeps its earlier setup.
  if (frame && frame->SendMessage(WM_PALETTE_DESCRIBE, 0, reinterpret_cast<LPARAM>(&description)))
    m_palette.Configure(description);
}

void KReportToolBar::OnLButtonDown(UINT flags, CPoint point) {
  // Negative when the bar has no colour button; the click then goes to the base class like any
  // click beside the button.
  const int index = CommandToIndex(kColorButtonId);
  CRect button;
  if (index >= 0) GetItemRect(index, &button);
  if (index < 0 || !::PtInRect(&button, point)) {
    CToolBar::OnLButtonDown(flags, point);
    return;
  }
  // A disabled button does nothing.
  if (!(SendMessage(TB_GETSTATE, kColorButtonId) & TBSTATE_ENABLED)) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  OnColorButton(screen);
}

void KReportToolBar::OnColorButton(CPoint screenPoint) {
  SendMessage(TB_PRESSBUTTON, kColorButtonId, TRUE);
  // Paints the button as pressed now, before the popup takes over until a colour is chosen or
  // dismissed.
  UpdateWindow();
  COLORREF color = 0;
  const int chosen = m_palette.Popup(this, screenPoint, m_nColorIndex, &color);
  // A negative result means no choice: neither the remembered cell nor the report changes.
  // Otherwise the cell is kept and passed to the next popup.
  if (chosen >= 0) {
    m_nColorIndex = chosen;
    KCharFormat format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = color;
    NotifyCharFormat(format);
  }
  SendMessage(TB_PRESSBUTTON, kColorButtonId, FALSE);
}

// ---------------------------------------------------------------------------
// The frame

BEGIN_MESSAGE_MAP(KReportFrame, CMDIChildWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_MESSAGE(WM_REPORT_DOCKSTATE, &KReportFrame::OnDockState)
ON_MESSAGE(WM_PALETTE_DESCRIBE, &KReportFrame::OnColorPaletteRequest)
ON_COMMAND(kReportToolBarId, &KReportFrame::OnToggleToolBar)
ON_UPDATE_COMMAND_UI(kReportToolBarId, &KReportFrame::OnUpdateToggleToolBar)
ON_NOTIFY(kFormatNotifyCode, kReportToolBarId, &KReportFrame::OnFormatNotify)
ON_NOTIFY(NM_RETURN, kReportToolBarId, &KReportFrame::OnToolBarReturn)
END_MESSAGE_MAP()

KReportFrame::KReportFrame() = default;
KReportFrame::~KReportFrame() = default;

// The bar has to exist, and docking has to be enabled on both frame and bar, before the bar can be
// docked. Returning -1 makes the creation of the window fail.
int KReportFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
  if (!CreateFormatBar()) return -1;
  EnableDocking(CBRS_ALIGN_ANY);
  m_formatBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  DockControlBar(&m_formatBar);
  ShowControlBar(&m_formatBar, TRUE, FALSE);
  return 0;
}

BOOL KReportFrame::CreateFormatBar() { return m_formatBar.CreateFor(this); }

// Null while no view is active or the active one is no report view; callers have to check.
KReportClientItemView* KReportFrame::GetReportView() const {
  return dynamic_cast<KReportClientItemView*>(GetActiveView());
}

// Without a report item, or when asked not to add the title, the standard caption is used.
// Otherwise the caption is the item's name, with "*" while its directory entry is flagged as
// modified.
void KReportFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  KReportClientItemView* view = GetReportView();
  KItem* item = view ? view->GetItem() : nullptr;
  if (!addToTitle || !item) {
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    return;
  }
  // The caption takes its mark before the main window shows it (maximised,
  // the main window's title holds the caption), in one title: set bare and
  // marked again, the frames would be drawn anew at every change.
  std::string title = item->GetName();
  KNotebookDoc* doc = item->GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(item->GetName()) : nullptr;
  if (entry && (entry->m_wFlags & NBF_MODIFIED)) title += "*";
  SetWindowText(title.c_str());
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
}

void KReportFrame::OnSize(UINT type, int cx, int cy) {
  CMDIChildWnd::OnSize(type, cx, cy);
  m_bMaximized = type == SIZE_MAXIMIZED;
  // Minimising and maximising do not update the remembered rectangle here.
  if (type == SIZE_RESTORED) RememberPlacement();
}

void KReportFrame::OnMove(int x, int y) {
  CMDIChildWnd::OnMove(x, y);
  RememberPlacement();
  // The view's position inside the frame does not change when the frame moves, so it would get no
  // WM_MOVE of its own.
  if (KReportClientItemView* view = GetReportView()) view->SendMessage(WM_MOVE, 0, 0);
}

void KReportFrame::RememberPlacement() {
  // The rectangle in the MDI client's coordinates, as the frame is placed
  // when restored.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // The normal position stays that of the restored window even while the frame is maximised or
  // minimised, so OnMove may call this in any state. On failure the earlier rectangle is kept.
  if (::GetWindowPlacement(m_hWnd, &placement)) m_rememberedRect = placement.rcNormalPosition;
}

// A nonzero wParam loads the bar layout and zero saves it; an lParam of -1 does neither.
LRESULT KReportFrame::OnDockState(WPARAM wParam, LPARAM lParam) {
  if (lParam == -1) return 0;
  if (wParam) LoadBarState(kLayoutSection);
  else SaveBarState(kLayoutSection);
  return 0;
}

// Answers the toolbar's WM_PALETTE_DESCRIBE, returning 0 with the description untouched when there
// is no document. The colours are handed over by pointer, not copied.
LRESULT KReportFrame::OnColorPaletteRequest(WPARAM, LPARAM lParam) {
  auto* description = reinterpret_cast<PaletteDescription*>(lParam);
  KReportClientItemView* view = GetReportView();
  KItem* item = view ? view->GetItem() : nullptr;
  KNotebookDoc* doc = item ? item->GetDocument() : nullptr;
  if (!description || !doc) return 0;
  int count = 0;
  const COLORREF* colors = doc->GetColorPalette(count);
  description->count = colors ? 90 : 0;
  description->colors = const_cast<COLORREF*>(colors);
  // With 2 cells in the first row, the other 88 of the 90 colours fill eleven rows of 8.
  description->columns = 8;
  description->firstRowCells = 2;
  description->sectionRows = nullptr;
  description->sectionTitles = nullptr;
  // The document's address serves as stamp, so frames of different open documents give different
  // stamps.
  description->stamp = reinterpret_cast<UINT_PTR>(doc);
  return 1;
}

void KReportFrame::OnToggleToolBar() {
  ShowControlBar(&m_formatBar, !m_formatBar.IsWindowVisible(), FALSE);
}

void KReportFrame::OnUpdateToggleToolBar(CCmdUI* ui) {
  ui->Enable(TRUE);
  // The window handle is tested first, as visibility can only be asked of a bar that has been
  // created.
  ui->SetCheck(m_formatBar.m_hWnd && m_formatBar.IsWindowVisible() ? 1 : 0);
}

// The cast holds because the message map routes only kFormatNotifyCode here, and the toolbar sends
// that code from NotifyCharFormat with a full KCharFormatNotify.
void KReportFrame::OnFormatNotify(NMHDR* header, LRESULT* result) {
  if (KReportClientItemView* view = GetReportView())
    view->OnFormatNotify(reinterpret_cast<const KCharFormatNotify*>(header), result);
}

// Moving the focus to the view takes it from the box, whose loss-of-focus handler then applies a
// pending choice.
void KReportFrame::OnToolBarReturn(NMHDR*, LRESULT*) {
  if (CView* view = GetActiveView()) view->SetFocus();
}
