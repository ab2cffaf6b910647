/*
 * Finds, replaces and goes to lines in a report, and remembers the texts used. KFindRecentList
 * keeps those texts in the profile, KFindActions works directly on an editor window, and
 * KFindSheet is the modeless window with three pages. In the sheet, button clicks and Return lead
 * to OnDefaultAction or OnReplace, which read the active page, save its lists and call the report
 * view in m_pView. The sheet deletes itself once its window is gone, so nothing may use it after
 * DestroyWindow.
 */
#include "report/KFindSheet.h"

#include <algorithm>
#include <cstdio>

#include "engines/richtext/richtext.h"
#include "foundation/Utilities.h"
#include "platform/core/afxprofile.h"
#include "report/KReportClientItemView.h"
#include "report/ReportStrings.h"

KFindRecentList::KFindRecentList(std::string section, std::string keyFormat)
    : m_section(std::move(section)), m_keyFormat(std::move(keyFormat)) {}

KFindRecentList KFindRecentList::FindList() { return KFindRecentList("Report Find MRU", "Find_%d"); }

KFindRecentList KFindRecentList::ReplaceList() { return KFindRecentList("Report Replace MRU", "ReplaceWith_%d"); }

std::string KFindRecentList::Key(size_t number) const {
  // The format is one of ours, with its one "%d".
  const size_t at = m_keyFormat.find("%d");
  // Replaces the two characters "%d" with the number: "Find_%d" and 3 give "Find_3".
  return m_keyFormat.substr(0, at) + std::to_string(number) + m_keyFormat.substr(at + 2);
}

// Keeps the newest text first and each text once, compared with case. Adding c to a, b, c gives c,
// a, b. When the list is full, a new text pushes out the last one. An empty text is refused with
// FALSE, which callers use as their test for missing input.
BOOL KFindRecentList::Add(const std::string& text) {
  if (text.empty()) return FALSE;
  auto same = std::find(m_items.begin(), m_items.end(), text);
  if (same != m_items.end()) m_items.erase(same);
  else if (m_items.size() >= kMaxItems) m_items.resize(kMaxItems - 1);
  m_items.insert(m_items.begin(), text);
  return TRUE;
}

void KFindRecentList::Load() {
  m_items.clear();
  for (size_t n = 1; n <= kMaxItems; ++n) {
    std::string value = AfxGetProfileString(m_section.c_str(), Key(n).c_str(), "");
    // Keys are numbered from 1 without gaps, so the first empty value marks the end of the list.
    if (value.empty()) break;
    m_items.push_back(std::move(value));
  }
}

void KFindRecentList::Save() const {
  // Item n - 1 goes under key n, so the newest text is always number 1 and Load gets the same
  // order back.
  for (size_t n = 1; n <= std::min(m_items.size(), kMaxItems); ++n)
    AfxWriteProfileString(m_section.c_str(), Key(n).c_str(), m_items[n - 1].c_str());
}

BOOL KFindActions::FindNext(const std::string& text, BOOL matchCase, int& direction) {
  // Add also does the check for an empty text. The list is saved before the search, so a text that
  // is not found is remembered too.
  if (!m_editor || !m_find.Add(text)) return FALSE;
  m_find.Save();
  return RtFindText(m_editor, text.c_str(), matchCase, &direction);
}

BOOL KFindActions::Replace(const std::string& text, const std::string& replacement, BOOL matchCase, int scope,
                           int (*confirm)(void* context), void* context) {
  // An empty replacement is refused as well, so this cannot be used to delete the text found.
  if (!m_editor || text.empty() || replacement.empty()) return FALSE;
  m_find.Add(text);
  m_replace.Add(replacement);
  m_find.Save();
  m_replace.Save();
  return RtReplaceText(m_editor, text.c_str(), replacement.c_str(), matchCase, scope, confirm, context);
}

BOOL KFindActions::GoToLine(const std::string& lineText, std::string* message) {
  if (!m_editor) return FALSE;
  RtInfo info;
  RtGetInfo(m_editor, &info);
  char text[96];
  // The refusal text is prepared first because two cases share it: input that is not a number, and
  // a number out of range.
  std::snprintf(text, sizeof text, "The line  has to be between 1 and %ld", static_cast<long>(info.lineCount));
  if (IsIntegerText(lineText.c_str())) {
    const long line = ParseInt(lineText.c_str());
    if (line >= 1 && line <= info.lineCount) return RtSetCaret(m_editor, line - 1, 0, TRUE);
  }
  if (message) *message = text;
  return FALSE;
}

// ---------------------------------------------------------------------------
// The sheet's window


RECT KFindSheet::s_rememberedRect{-1000, 0, 0, 0};

namespace {

// Room for the sheet's own row: a button 25 high and the 10 left free below it.
constexpr int kGrowBy = 35;
constexpr SIZE kButton{80, 25};
// In the order of the button ids 1 to 4, so the first button stands leftmost. The last begins 92
// from the edge and is 80 wide, which leaves 12 free.
constexpr int kButtonLefts[4] = {370, 278, 186, 92};  // left of the client's right edge
// Indexed by the active page, so the order has to follow the AddPage calls in the constructor.
constexpr DWORD kHelpTopics[3] = {60100, 60102, 60101};

// A missing page or control gives an empty string, which callers treat like a field left blank.
std::string ControlText(CWnd* page, int id) {
  CString text;
  if (CWnd* control = page ? page->GetDlgItem(id) : nullptr) control->GetWindowText(text);
  return text.GetString();
}

void FillChoices(CComboBox& combo, std::initializer_list<const char*> texts) {
  if (!combo.m_hWnd) return;
  combo.ResetContent();
  for (const char* t : texts) combo.AddString(t);
  combo.SetCurSel(0);
}

// Null when the page sits in another kind of sheet; the callers test for it.
KFindSheet* SheetOf(CPropertyPage* page) { return dynamic_cast<KFindSheet*>(page->GetSheet()); }

}  // namespace

BOOL KFindFindPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_text.SubclassDlgItem(kTextId, this);
  m_direction.SubclassDlgItem(kDirectionId, this);
  // The position in the list is the value handed to the search: All is 0, Up 1, Down 2. Reordering
  // the texts would change what is searched.
  FillChoices(m_direction, {"All", "Up", "Down"});
  return TRUE;
}

BOOL KFindFindPage::OnSetActive() {
  if (KFindSheet* sheet = SheetOf(this)) sheet->SetButtonsForPage(KFindSheet::kFindPage);
  // Read from the profile each time the page is shown, so texts saved meanwhile by another page
  // with the same list appear here.
  KFindSheet::LoadRecentList(m_text, m_find);
  return CPropertyPage::OnSetActive();
}

BOOL KFindFindPage::OnKillActive() {
  m_find.Save();
  return CPropertyPage::OnKillActive();
}

BOOL KFindReplacePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_text.SubclassDlgItem(kTextId, this);
  m_replacement.SubclassDlgItem(kReplacementId, this);
  m_scope.SubclassDlgItem(kScopeId, this);
  // As with the direction, the position is the value: All is 0, Selected 1.
  FillChoices(m_scope, {"All", "Selected"});
  return TRUE;
}

BOOL KFindReplacePage::OnSetActive() {
  if (KFindSheet* sheet = SheetOf(this)) sheet->SetButtonsForPage(KFindSheet::kReplacePage);
  KFindSheet::LoadRecentList(m_text, m_find);
  KFindSheet::LoadRecentList(m_replacement, m_replace);
  return CPropertyPage::OnSetActive();
}

BOOL KFindReplacePage::OnKillActive() {
  // Both lists are saved on leaving the page, because OnSetActive discards what is in memory and
  // loads them again.
  m_find.Save();
  m_replace.Save();
  return CPropertyPage::OnKillActive();
}

BOOL KFindGotoPage::OnSetActive() {
  if (KFindSheet* sheet = SheetOf(this)) sheet->SetButtonsForPage(KFindSheet::kGotoPage);
  return CPropertyPage::OnSetActive();
}

KFindSheet::KFindSheet(LPCSTR caption, CWnd* parent, UINT startPage) : CPropertySheet(caption, parent, startPage) {
  // The order of these calls sets the page indexes, which have to agree with kFindPage,
  // kReplacePage and kGotoPage.
  AddPage(&m_findPage);
  AddPage(&m_replacePage);
  AddPage(&m_gotoPage);
  // Stays null if the parent is not a report view; the actions and MoveOffSelection then do
  // nothing.
  m_pView = dynamic_cast<KReportClientItemView*>(parent);
}

KFindSheet::~KFindSheet() {
  // Also needed here, for a sheet that is deleted without passing through PostNcDestroy.
  if (KReportClientItemView::activeFindSheet == this) KReportClientItemView::activeFindSheet = nullptr;
}

BOOL KFindSheet::Create(CWnd* parent) { return CPropertySheet::Create(parent); }

BOOL KFindSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  CRect window;
  GetWindowRect(&window);
  // A modeless sheet has no OK, Cancel, Apply or Help of its own: they go,
  // and so does their row, before the sheet's own buttons get theirs.
  int height = window.Height();
  for (const int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW), IDHELP}) {
    HWND standard = ::GetDlgItem(m_hWnd, id);
    if (!standard) continue;
    if (id == IDOK) {
      RECT button{};
      ::GetWindowRect(standard, &button);
      // The sheet is cut off at the top of the OK button. With the window at 100 and the button at
      // 420 that leaves 320, and kGrowBy makes it 355.
      height = button.top - window.top;
    }
    ::ShowWindow(standard, SW_HIDE);
    ::EnableWindow(standard, FALSE);
  }
  // Resized before the client area is measured, since the buttons are placed from its bottom and
  // right edges.
  SetWindowPos(nullptr, 0, 0, window.Width(), height + kGrowBy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CRect client;
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ::ReleaseDC(m_hWnd, dc);
  // Eight points in pixels, rounded by adding half of 72: at 96 dpi (768 + 36) / 72 is 11. The
  // negative sign asks for character height rather than cell height.
  m_font.CreateFont(-(8 * dpi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  // The first two captions depend on the page and are filled in by SetButtonsForPage below.
  const std::string texts[4] = {"", "", report::LoadReportString(35113), report::LoadReportString(35114)};
  for (int i = 0; i < 4; ++i) {
    const int left = client.right - kButtonLefts[i];
    const int bottom = client.bottom - 10;
    CRect rect(left, bottom - kButton.cy, left + kButton.cx, bottom);
    m_buttons[i].Create(texts[i].c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rect, this,
                        static_cast<UINT>(i + 1));
    m_buttons[i].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), TRUE);
  }
  // Repeated now that the buttons exist; a call made before that returns without doing anything.
  SetButtonsForPage(GetActiveIndex());
  // A negative left edge, such as the initial -1000, means there is no place to return to.
  if (s_rememberedRect.left < 0) CenterWindow();
  else MoveWindow(&s_rememberedRect);
  MoveOffSelection();
  // The keys go to the page's first field, its text selected, so that what
  // is typed at once replaces the last search (or line).
  CPropertyPage* page = GetActivePage();
  const int field = page == &m_findPage      ? KFindFindPage::kTextId
                    : page == &m_replacePage ? KFindReplacePage::kTextId
                                             : KFindGotoPage::kLineId;
  if (HWND control = page ? ::GetDlgItem(page->m_hWnd, field) : nullptr) {
    char cls[32] = "";
    ::GetClassNameA(control, cls, sizeof cls);
    if (std::string(cls) == "ComboBox") ::SendMessageA(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else ::SendMessageA(control, EM_SETSEL, 0, -1);
    ::SetFocus(control);
    // FALSE tells the dialog manager that the focus has been set; with TRUE it would move it to
    // the first control.
    return FALSE;
  }
  return TRUE;
}

void KFindSheet::SetButtonsForPage(int page) {
  // A page can become active before the sheet has created its buttons.
  if (!m_buttons[0].m_hWnd || !m_buttons[1].m_hWnd) return;
  m_buttons[0].ShowWindow(page == kReplacePage ? SW_SHOW : SW_HIDE);
  if (page == kReplacePage) m_buttons[0].SetWindowText("&Replace");
  m_buttons[1].ShowWindow(SW_SHOW);
  m_buttons[1].SetWindowText(page == kFindPage ? "&Find Next" : page == kReplacePage ? "Replace &All" : "&Go To");
}

BOOL KFindSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Ids 1 and 2 are also IDOK and IDCANCEL. A click on the sheet's own buttons is told apart by
  // the control handle in lParam together with BN_CLICKED.
  const bool fromButton = lParam != 0 && id >= 1 && id <= 4 && HIWORD(wParam) == BN_CLICKED;
  // Esc closes the sheet as its Close button does (hiding it would leave the
  // report's Find and Go To off).
  if (!fromButton && id == IDCANCEL) {
    OnClose();
    return TRUE;
  }
  if (!fromButton) return CPropertySheet::OnCommand(wParam, lParam);
  switch (id) {
    case 1: OnReplace(); break;
    case 2: OnDefaultAction(); break;
    case 3: OnClose(); break;
    // The index is clamped because GetActiveIndex can give -1, which would read outside the table.
    default: WinHelp(kHelpTopics[std::clamp(GetActiveIndex(), 0, 2)]); break;
  }
  return TRUE;
}

LRESULT KFindSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing from the title bar takes the same way as the Close button, so the position is
    // remembered and the focus handed back.
    OnClose();
    return 0;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

BOOL KFindSheet::PreTranslateMessage(MSG* msg) {
  // Return in a text field runs the page's action; a combo box whose list
  // is dropped down keeps it.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && ::IsChild(m_hWnd, msg->hwnd)) {
    char cls[32] = "";
    HWND field = msg->hwnd;
    ::GetClassNameA(::GetParent(field), cls, sizeof cls);
    // In a combo box with an edit field the key goes to the inner edit window, so the parent is
    // looked at first and the combo box takes its place for the test.
    if (std::string(cls) == "ComboBox") field = ::GetParent(field);
    ::GetClassNameA(field, cls, sizeof cls);
    const std::string kind = cls;
    const bool dropped = kind == "ComboBox" && ::SendMessageA(field, CB_GETDROPPEDSTATE, 0, 0);
    if ((kind == "ComboBox" && !dropped) || kind == "Edit") {
      OnEnterKey();
      return TRUE;
    }
  }
  return CPropertySheet::PreTranslateMessage(msg);
}

void KFindSheet::OnClose() {
  // The position has to be read while the window still exists.
  GetWindowRect(&s_rememberedRect);
  // The keys go back to the report the sheet searched, so typing goes on
  // there (with the sheet gone no window had them).
  const HWND focus = ::GetFocus();
  // Copied to a local because DestroyWindow leads to PostNcDestroy, which deletes this object.
  // After that call only locals may be used.
  const HWND report = m_pView ? m_pView->m_hWnd : nullptr;
  // The focus is handed over only if the sheet had it, so closing does not take the keys from
  // another window.
  const bool hadKeys = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
  DestroyWindow();
  if (hadKeys && report && ::IsWindow(report)) ::SetFocus(report);
}

void KFindSheet::PostNcDestroy() {
  if (KReportClientItemView::activeFindSheet == this) KReportClientItemView::activeFindSheet = nullptr;
  // The sheet therefore has to be created with new, never on the stack or as a member.
  delete this;
}

void KFindSheet::OnEnterKey() {
  // On the Replace page Return replaces with confirmation; OnDefaultAction there would be Replace
  // All.
  if (GetActiveIndex() == kReplacePage) OnReplace();
  else OnDefaultAction();
}

void KFindSheet::LoadRecentList(CComboBox& combo, KFindRecentList& list) {
  list.Load();
  if (!combo.m_hWnd) return;
  combo.ResetContent();
  for (const std::string& text : list.Items()) combo.AddString(text.c_str());
  // Selects the newest text. With an empty list there is nothing to select and the field stays
  // blank.
  combo.SetCurSel(0);
}

BOOL KFindSheet::AddToRecentList(CComboBox& combo, KFindRecentList& list) {
  if (!combo.m_hWnd) return FALSE;
  CString text;
  // The text is taken before ResetContent, which clears the edit field too. Add puts it first in
  // the list, so SetCurSel(0) shows it again.
  combo.GetWindowText(text);
  if (!list.Add(text.GetString())) return FALSE;
  combo.ResetContent();
  for (const std::string& item : list.Items()) combo.AddString(item.c_str());
  combo.SetCurSel(0);
  return TRUE;
}

void KFindSheet::OnDefaultAction() {
  if (!m_pView) return;
  switch (GetActiveIndex()) {
    case kFindPage: {
      KFindFindPage* page = &m_findPage;
      // An empty field stops the search and gets the focus, so the user can type at once.
      if (!AddToRecentList(page->m_text, page->m_find)) {
        if (page->m_text.m_hWnd) page->m_text.SetFocus();
        return;
      }
      page->m_find.Save();
      const BOOL matchCase = page->IsDlgButtonChecked(KFindFindPage::kMatchCaseId) == BST_CHECKED;
      // GetCurSel gives -1 when nothing is selected; that counts as 0, All.
      int dir = page->m_direction.m_hWnd ? std::max(0, page->m_direction.GetCurSel()) : 0;
      const int before = dir;
      if (m_pView->FindText(ControlText(page, KFindFindPage::kTextId).c_str(), matchCase, &dir)) {
        MoveOffSelection();
        // The search may hand back another direction through dir, and the box is set to match.
        if (dir != before && page->m_direction.m_hWnd) page->m_direction.SetCurSel(dir);
      }
      page->SetFocus();
      break;
    }
    case kReplacePage: {
      KFindReplacePage* page = &m_replacePage;
      if (!AddToRecentList(page->m_text, page->m_find)) {
        if (page->m_text.m_hWnd) page->m_text.SetFocus();
        return;
      }
      // Replace All needs a replacement text too; an empty one sends the focus to that field
      // instead.
      if (!AddToRecentList(page->m_replacement, page->m_replace)) {
        if (page->m_replacement.m_hWnd) page->m_replacement.SetFocus();
        return;
      }
      page->m_find.Save();
      page->m_replace.Save();
      // FALSE: all replacements are made without asking, unlike OnReplace.
      if (ReplaceOnPage(FALSE)) MoveOffSelection();
      SetActivePage(kReplacePage);
      break;
    }
    default: {
      CPropertyPage* page = &m_gotoPage;
      const std::string lineText = ControlText(page, KFindGotoPage::kLineId);
      const long count = m_pView->GetLineCount();
      char message[128];
      std::snprintf(message, sizeof message, report::LoadReportString(35119).c_str(), count);
      if (IsIntegerText(lineText.c_str())) {
        const long line = ParseInt(lineText.c_str());
        // A line in range returns from inside this block, so the message below is reached only for
        // text that is no number or a number outside 1 to count.
        if (line >= 1 && line <= count) {
          if (m_pView->GoToLine(line)) MoveOffSelection();
          page->SetFocus();
          return;
        }
      }
      ::MessageBoxA(m_hWnd, message, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
      if (CWnd* field = page->GetDlgItem(KFindGotoPage::kLineId)) field->SetFocus();
      break;
    }
  }
}

void KFindSheet::OnReplace() {
  if (!m_pView || GetActiveIndex() != kReplacePage) return;
  HWND focus = ::GetFocus();
  KFindReplacePage* page = &m_replacePage;
  // Both fields are tested before either list is touched, so an incomplete entry changes nothing.
  if (ControlText(page, KFindReplacePage::kTextId).empty() ||
      ControlText(page, KFindReplacePage::kReplacementId).empty())
    return;
  AddToRecentList(page->m_text, page->m_find);
  AddToRecentList(page->m_replacement, page->m_replace);
  page->m_find.Save();
  page->m_replace.Save();
  if (ReplaceOnPage(TRUE)) MoveOffSelection();
  // The focus noted at the start is given back, provided that window survived the replacing.
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

// Callers have to check m_pView first, since it is used here without a test. With confirm TRUE the
// view asks before replacing.
BOOL KFindSheet::ReplaceOnPage(BOOL confirm) {
  KFindReplacePage* page = &m_replacePage;
  const BOOL matchCase = page->IsDlgButtonChecked(KFindReplacePage::kMatchCaseId) == BST_CHECKED;
  const int scope = page->m_scope.m_hWnd ? std::max(0, page->m_scope.GetCurSel()) : 0;
  return m_pView->ReplaceText(ControlText(page, KFindReplacePage::kTextId).c_str(),
                              ControlText(page, KFindReplacePage::kReplacementId).c_str(), matchCase, scope, confirm);
}

void KFindSheet::MoveOffSelection() {
  if (!m_pView || !m_hWnd) return;
  long start = 0, end = 0;
  m_pView->GetSelection(&start, &end);
  int x = 0, y = 0;
  m_pView->GetSelectionRect(start, &x, &y);
  CRect sheet;
  GetWindowRect(&sheet);
  // Only the point where the selection starts is tested; if the sheet does not cover it, the sheet
  // stays put.
  if (!::PtInRect(&sheet, POINT{x, y})) return;
  const int height = sheet.Height();
  // Above is tried first: a start at y 400 and a sheet 300 high give a top of 80 and a bottom of
  // 380, 20 clear of the text. Otherwise it goes 40 below if that fits: y 200 gives a top of 240.
  // If neither fits, it does not move.
  if (height < y) {
    SetWindowPos(nullptr, sheet.left, y - 20 - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (y + 40 + height < ::GetSystemMetrics(SM_CYSCREEN)) {
    SetWindowPos(nullptr, sheet.left, y + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
