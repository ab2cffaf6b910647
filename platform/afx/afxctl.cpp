// The basic controls as class-library windows.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/afx/afxwin.h"

// Creates the basic controls as child windows through one shared helper, and reads their contents
// by sending them window messages. List box and combo box texts go through one reader, which is
// handed the pair of messages to use. A control must have been created before its text or
// selection is asked for.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {
BOOL MakeControl(CWnd& w, LPCSTR cls, LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
  // A child window has no menu, so that argument carries the control's id. The rectangle's right
  // and bottom edges become a width and a height.
  return w.CreateEx(0, cls, text, style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

// Asks for the length first to size the buffer, with one byte more for the closing null. A
// negative answer empties out and is returned as it is, so a bad index differs from an empty text,
// which gives 0.
int TextAt(const CWnd& w, UINT lenMsg, UINT textMsg, int index, CString& out) {
  auto n = w.SendMessage(lenMsg, static_cast<WPARAM>(index));
  if (n < 0) {
    out.Empty();
    return static_cast<int>(n);
  }
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  w.SendMessage(textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  out = buf.c_str();
  return out.GetLength();
}
}  // namespace

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, "Static", text, style, rect, parent, id);
}
BOOL CButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, "Button", text, style, rect, parent, id);
}
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, "Edit", "", style, rect, parent, id);
}
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, "ListBox", "", style, rect, parent, id);
}
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, "ComboBox", "", style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD a = 0, b = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = static_cast<int>(a);
  end = static_cast<int>(b);
}

int CEdit::GetLine(int line, LPSTR buffer, int max) const {
  if (!buffer || max < 2) return 0;
  // EM_GETLINE expects the buffer's size in its first WORD, which is why fewer than 2 bytes are
  // refused above. The cap keeps 65536 from wrapping to 0.
  WORD size = static_cast<WORD>(std::min(max, 0xFFFF));
  std::memcpy(buffer, &size, sizeof size);
  return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

int CListBox::GetText(int index, CString& text) const { return TextAt(*this, LB_GETTEXTLEN, LB_GETTEXT, index, text); }
int CComboBox::GetLBText(int index, CString& text) const {
  return TextAt(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}
