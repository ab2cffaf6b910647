#include "macro/KBasicIdeCtl.h"

#include <algorithm>
#include <cctype>

#include "macro/KMacroDialogs.h"
#include "platform/core/winbase.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr int kFindWhat = 1152, kMatchCase = 1041;
constexpr UINT IDD_MACRO_FIND = 330;

}  // namespace

KBasicIdeCtl::KBasicIdeCtl() { engine_.SetEvents(this); }

KBasicIdeCtl::~KBasicIdeCtl() {
  if (font_) ::DeleteObject(font_);
}

void KBasicIdeCtl::Attach(HWND edit) {
  edit_ = edit;
  if (edit_) SetEditText(text_);
}

std::string KBasicIdeCtl::GetText() const {
  if (!edit_) return text_;
  const int n = ::GetWindowTextLengthA(edit_);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(edit_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void KBasicIdeCtl::SetEditText(const std::string& text) {
  text_ = text;
  if (!edit_) return;
  settingText_ = true;
  ::SetWindowTextA(edit_, text.c_str());
  settingText_ = false;
}

void KBasicIdeCtl::PutText(const std::string& text) {
  SetEditText(text);
  undo_.clear();
  redo_.clear();
  modified_ = false;
}

void KBasicIdeCtl::PutReadOnly(BOOL flag) {
  engine_.PutReadOnly(flag);
  if (edit_) ::SendMessageA(edit_, EM_SETREADONLY, flag, 0);
}

void KBasicIdeCtl::PutFont(const basic::BasicFont& font) {
  engine_.PutFont(font);
  if (!edit_) return;
  LOGFONTA lf{};
  const double points = static_cast<double>(font.size.int64) / 10000.0;
  lf.lfHeight = -static_cast<LONG>(points * 96.0 / 72.0 + 0.5);
  lstrcpynA(lf.lfFaceName, font.name.empty() ? "Courier New" : font.name.c_str(), LF_FACESIZE);
  HFONT made = ::CreateFontIndirectA(&lf);
  ::SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (font_) ::DeleteObject(font_);
  font_ = made;
}

void KBasicIdeCtl::OnEdited() {
  if (settingText_) return;
  const std::string now = GetText();
  if (now == text_) return;
  undo_.push_back(text_);
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  redo_.clear();
  text_ = now;
  modified_ = true;
  basic::BasicEvent e;
  e.id = basic::event::kTextChanged;
  if (onEvent) onEvent(e);
}

int KBasicIdeCtl::CaretLine() const {
  if (!edit_) return 0;
  DWORD start = 0, end = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(::SendMessageA(edit_, EM_LINEFROMCHAR, end, 0)) + 1;
}

BOOL KBasicIdeCtl::CanRunCommand(int c) const {
  const bool readOnly = edit_ && (::GetWindowLongA(edit_, GWL_STYLE) & ES_READONLY);
  const bool busy = engine_.IsRunning() || engine_.IsPaused();
  switch (c) {
    case kUndo: return !undo_.empty() && !readOnly && !busy;
    case kRedo: return !redo_.empty() && !readOnly && !busy;
    case kCut:
    case kCopy: {
      if (!edit_) return FALSE;
      DWORD a = 0, b = 0;
      ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      return a != b && (c == kCopy || (!readOnly && !busy));
    }
    case kPaste: return edit_ && !readOnly && !busy && ::IsClipboardFormatAvailable(CF_TEXT);
    case kSelectAll:
    case kFind:
    case basic::command::kPrint: return edit_ != nullptr;
    case kObjectBrowser:
    case kUserDialog:
    case kReferences:
    case basic::command::kPageSetup: return FALSE;
    default: return engine_.CanRunCommand(c);
  }
}

BOOL KBasicIdeCtl::RunCommand(int c) {
  switch (c) {
    case kUndo:
    case kRedo: {
      if (!CanRunCommand(c)) return FALSE;
      auto& from = c == kUndo ? undo_ : redo_;
      auto& to = c == kUndo ? redo_ : undo_;
      to.push_back(GetText());
      const std::string text = from.back();
      from.pop_back();
      SetEditText(text);
      modified_ = true;
      basic::BasicEvent e;
      e.id = basic::event::kTextChanged;
      if (onEvent) onEvent(e);
      return TRUE;
    }
    case kCut:
    case kCopy:
    case kPaste:
      if (!CanRunCommand(c)) return FALSE;
      ::SendMessageA(edit_, c == kCut ? WM_CUT : c == kCopy ? WM_COPY : WM_PASTE, 0, 0);
      return TRUE;
    case kSelectAll:
      if (!edit_) return FALSE;
      ::SendMessageA(edit_, EM_SETSEL, 0, -1);
      return TRUE;
    case kFind:
      if (!edit_) return FALSE;
      Find();
      return TRUE;
    case basic::command::kPrint:
      if (onPrint) onPrint();
      return onPrint ? TRUE : FALSE;
    case kObjectBrowser:
    case kUserDialog:
    case kReferences:
    case basic::command::kPageSetup:
      return FALSE;
    default:
      break;
  }
  // The engine's commands run the text as it stands in the window.
  if (!engine_.IsPaused() && !engine_.IsRunning()) {
    const bool keep = modified_;
    engine_.PutText(0, GetText());
    modified_ = keep;
  }
  engine_.SetCursorLine(CaretLine());
  return engine_.RunCommand(c);
}

void KBasicIdeCtl::OnEvent(basic::BasicEvent& e) {
  if (onEvent) onEvent(e);
}

BOOL KBasicIdeCtl::FindNext(const std::string& what, bool matchCase) {
  findText_ = what;
  findCase_ = matchCase;
  if (what.empty() || !edit_) return FALSE;
  const std::string text = matchCase ? GetText() : Lower(GetText());
  const std::string needle = matchCase ? what : Lower(what);
  DWORD a = 0, b = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  size_t at = text.find(needle, b);
  if (at == std::string::npos) at = text.find(needle);
  if (at == std::string::npos) return FALSE;
  ::SendMessageA(edit_, EM_SETSEL, at, at + needle.size());
  ::SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
  return TRUE;
}

void KBasicIdeCtl::Find() {
  KMacroFindDlg dlg(CWnd::FromHandle(::GetParent(edit_)));
  dlg.m_strFind = findText_;
  dlg.m_bMatchCase = findCase_;
  if (dlg.DoModal() != IDOK) return;
  if (!FindNext(dlg.m_strFind, dlg.m_bMatchCase)) {
    const std::string text = "Cannot find \"" + dlg.m_strFind + "\".";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
  }
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMacroFindDlg, CDialog)
END_MESSAGE_MAP()

KMacroFindDlg::KMacroFindDlg(CWnd* parent) : CDialog(IDD_MACRO_FIND, parent) { EnsureMacroResources(); }

BOOL KMacroFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kFindWhat, m_strFind.c_str());
  ::CheckDlgButton(m_hWnd, kMatchCase, m_bMatchCase ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void KMacroFindDlg::OnOK() {
  char text[512] = {};
  ::GetDlgItemTextA(m_hWnd, kFindWhat, text, sizeof text);
  m_strFind = text;
  m_bMatchCase = ::IsDlgButtonChecked(m_hWnd, kMatchCase) == BST_CHECKED;
  CDialog::OnOK();
}
