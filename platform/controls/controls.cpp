// Static, button, edit, list box and combo box windows.
#include "platform/controls/controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

namespace {

// Each control keeps its state object behind the first extra bytes.
template <typename T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

template <typename T>
T* MakeState(HWND hwnd) {
  auto* s = new T;
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}

template <typename T>
void FreeState(HWND hwnd) {
  delete StateOf<T>(hwnd);
  SetWindowLongPtrA(hwnd, 0, 0);
}

void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  auto* buf = reinterpret_cast<char*>(buffer);
  if (!buf || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
  return static_cast<LRESULT>(n);
}

const char* TextArg(LPARAM lParam) { return lParam ? reinterpret_cast<const char*>(lParam) : ""; }

// Static.

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP && (Style(hwnd) & SS_NOTIFY)) Notify(hwnd, 0);  // STN_CLICKED
  if (msg == WM_PAINT) {
    platform::controls::PaintStatic(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Buttons.

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
};

DWORD ButtonType(HWND hwnd) { return Style(hwnd) & BS_TYPEMASK; }

void UncheckGroupSiblings(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd; c = GetNextDlgGroupItem(parent, c, FALSE)) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0 && (Style(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      MakeState<ButtonState>(hwnd);
      break;
    case WM_NCDESTROY:
      FreeState<ButtonState>(hwnd);
      break;
    case BM_GETCHECK:
      return StateOf<ButtonState>(hwnd)->check;
    case BM_SETCHECK: {
      DWORD type = ButtonType(hwnd);
      UINT v = static_cast<UINT>(wParam);
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX) return 0;
      StateOf<ButtonState>(hwnd)->check = v;
      return 0;
    }
    case BM_GETSTATE: {
      auto* s = StateOf<ButtonState>(hwnd);
      return s->check | (s->pushed ? BST_PUSHED : 0);
    }
    case BM_SETSTATE:
      StateOf<ButtonState>(hwnd)->pushed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((Style(hwnd) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      return 0;
    case WM_LBUTTONUP:
    case BM_CLICK: {
      if (!IsWindowEnabled(hwnd) || ButtonType(hwnd) == BS_GROUPBOX) return 0;
      auto* s = StateOf<ButtonState>(hwnd);
      switch (ButtonType(hwnd)) {
        case BS_AUTOCHECKBOX:
          s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
          break;
        case BS_AUTO3STATE:
          s->check = (s->check + 1) % 3;
          break;
        case BS_AUTORADIOBUTTON:
          s->check = BST_CHECKED;
          UncheckGroupSiblings(hwnd);
          break;
        default:
          break;
      }
      Notify(hwnd, BN_CLICKED);
      return 0;
    }
    case WM_GETDLGCODE:
      return ButtonType(hwnd) == BS_DEFPUSHBUTTON ? 0x0010 : 0x0020;  // DLGC_DEFPUSHBUTTON / DLGC_UNDEFPUSHBUTTON
    case WM_PAINT: {
      auto* s = StateOf<ButtonState>(hwnd);
      platform::controls::PaintButton(hwnd, s->check, s->pushed);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Edits.

struct EditState {
  std::string text;
  size_t selStart = 0, selEnd = 0;
  size_t limit = 0x7FFFFFFE;
  bool modified = false;
};

std::vector<size_t> LineStarts(const std::string& t) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == '\r' && t[i + 1] == '\n') starts.push_back(i + 2);
  return starts;
}

size_t LineEnd(const std::string& t, size_t start) {
  size_t p = t.find("\r\n", start);
  return p == std::string::npos ? t.size() : p;
}

void ReplaceSelection(HWND hwnd, EditState* s, std::string in, bool byUser) {
  DWORD style = Style(hwnd);
  if (!(style & ES_MULTILINE)) {
    size_t cut = in.find_first_of("\r\n");
    if (cut != std::string::npos) in.resize(cut);
  }
  if (style & ES_UPPERCASE)
    for (auto& c : in) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (style & ES_LOWERCASE)
    for (auto& c : in) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
  bool cut = in.size() > room;
  if (cut) in.resize(room);
  s->text.replace(a, b - a, in);
  s->selStart = s->selEnd = a + in.size();
  s->modified = true;
  if (cut && byUser) Notify(hwnd, EN_MAXTEXT);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<EditState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      s = MakeState<EditState>(hwnd);
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCDESTROY:
      FreeState<EditState>(hwnd);
      return 0;
    case WM_SETTEXT:
      s->text = TextArg(lParam);
      s->selStart = s->selEnd = 0;
      s->modified = false;
      Notify(hwnd, EN_UPDATE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(s->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case EM_GETSEL: {
      auto a = static_cast<DWORD>(std::min(s->selStart, s->selEnd)), b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      auto clamp = [&](LONG_PTR v) { return v < 0 ? s->text.size() : std::min<size_t>(static_cast<size_t>(v), s->text.size()); };
      if (static_cast<LONG>(wParam) == -1) {
        s->selEnd = s->selStart;  // remove the selection
      } else {
        s->selStart = clamp(static_cast<LONG>(wParam));
        s->selEnd = clamp(static_cast<LONG>(lParam));
      }
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, s, TextArg(lParam), false);
      return 0;
    case EM_LIMITTEXT:
      s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (Style(hwnd) | ES_READONLY) : (Style(hwnd) & ~ES_READONLY)));
      return TRUE;
    case EM_CANUNDO:
      return FALSE;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(LineStarts(s->text).size());
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_LINEINDEX: {
      auto starts = LineStarts(s->text);
      LONG line = static_cast<LONG>(wParam);
      if (line == -1) {
        size_t caret = s->selEnd;
        line = static_cast<LONG>(std::upper_bound(starts.begin(), starts.end(), caret) - starts.begin() - 1);
      }
      return line >= 0 && static_cast<size_t>(line) < starts.size() ? static_cast<LRESULT>(starts[static_cast<size_t>(line)]) : -1;
    }
    case EM_LINEFROMCHAR: {
      auto starts = LineStarts(s->text);
      size_t at = static_cast<LONG>(wParam) < 0 ? s->selStart : static_cast<size_t>(wParam);
      return std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    }
    case EM_LINELENGTH: {
      auto starts = LineStarts(s->text);
      size_t at = static_cast<LONG>(wParam) < 0 ? s->selStart : std::min<size_t>(static_cast<size_t>(wParam), s->text.size());
      size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
      return static_cast<LRESULT>(LineEnd(s->text, starts[line]) - starts[line]);
    }
    case EM_GETLINE: {
      // The buffer's first WORD gives its size; the line is not terminated.
      auto starts = LineStarts(s->text);
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam >= starts.size()) return 0;
      WORD size = 0;
      std::memcpy(&size, buf, sizeof size);
      size_t a = starts[wParam], n = std::min<size_t>(LineEnd(s->text, a) - a, size);
      std::memcpy(buf, s->text.data() + a, n);
      return static_cast<LRESULT>(n);
    }
    case WM_CHAR: {
      if (Style(hwnd) & ES_READONLY) return 0;
      char c = static_cast<char>(wParam);
      if (c == '\b') {
        if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
        ReplaceSelection(hwnd, s, "", true);
      } else if (c == '\r') {
        if ((Style(hwnd) & ES_MULTILINE)) ReplaceSelection(hwnd, s, "\r\n", true);
      } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
        if ((Style(hwnd) & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) {
          MessageBeep(0);
          return 0;
        }
        ReplaceSelection(hwnd, s, std::string(1, c), true);
      }
      return 0;
    }
    case WM_CLEAR:
    case WM_CUT:
      if (msg == WM_CUT) SendMessageA(hwnd, WM_COPY, 0, 0);
      if (!(Style(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, "", false);
      return 0;
    case WM_COPY: {
      size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
      if (b > a) platform::SetClipboardText(s->text.substr(a, b - a).c_str());
      return 0;
    }
    case WM_PASTE:
      if (!(Style(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, platform::GetClipboardText(), true);
      return 0;
    case WM_SETFOCUS:
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_PAINT:
      platform::controls::PaintEdit(hwnd, s->text, (Style(hwnd) & ES_PASSWORD) != 0);
      return 0;
    case WM_KILLFOCUS:
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// List and combo boxes share their item list.

struct Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

struct ListState {
  std::vector<Item> items;
  LRESULT cur = -1;
  // Combo boxes only.
  std::string edit;
  size_t limit = 0x7FFFFFFE;
  bool dropped = false;
};

LRESULT FindItem(const ListState* s, WPARAM startAfter, LPARAM text, bool exact) {
  std::string want = TextArg(text);
  size_t n = s->items.size();
  if (n == 0) return -1;
  size_t first = (static_cast<LONG>(startAfter) < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (first + k) % n;
    const std::string& t = s->items[i].text;
    bool match = exact ? _stricmp(t.c_str(), want.c_str()) == 0
                       : t.size() >= want.size() && _strnicmp(t.c_str(), want.c_str(), want.size()) == 0;
    if (match) return static_cast<LRESULT>(i);
  }
  return -1;
}

LRESULT Insert(ListState* s, LONG_PTR at, const char* text, bool sorted) {
  Item item{text ? text : "", 0, false};
  size_t index;
  if (sorted) {
    index = 0;
    while (index < s->items.size() && _stricmp(s->items[index].text.c_str(), item.text.c_str()) <= 0) ++index;
  } else {
    index = at < 0 || static_cast<size_t>(at) > s->items.size() ? s->items.size() : static_cast<size_t>(at);
  }
  s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(index), item);
  if (s->cur >= static_cast<LRESULT>(index)) ++s->cur;
  return static_cast<LRESULT>(index);
}

// The messages list and combo boxes answer alike; codes differ.
struct ListCodes {
  UINT add, insert, del, reset, setcur, getcur, gettext, gettextlen, count, find, findexact, select, getdata, setdata;
  LRESULT err;
  DWORD sortStyle;
};
constexpr ListCodes kListBox{LB_ADDSTRING,     LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,
                             LB_GETCURSEL,     LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETCOUNT,     LB_FINDSTRING,
                             LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_GETITEMDATA, LB_SETITEMDATA, LB_ERR, LBS_SORT};
constexpr ListCodes kComboBox{CB_ADDSTRING,     CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_SETCURSEL,
                              CB_GETCURSEL,     CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETCOUNT,     CB_FINDSTRING,
                              CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_GETITEMDATA, CB_SETITEMDATA, CB_ERR, CBS_SORT};

bool ValidIndex(const ListState* s, WPARAM i) { return i < s->items.size(); }

// Handles the shared item messages; false when msg is not one of them.
bool ItemMessage(HWND hwnd, ListState* s, const ListCodes& k, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out) {
  LRESULT& r = *out;
  if (msg == k.add) {
    r = Insert(s, -1, TextArg(lParam), (Style(hwnd) & k.sortStyle) != 0);
  } else if (msg == k.insert) {
    r = Insert(s, static_cast<LONG>(wParam), TextArg(lParam), false);
  } else if (msg == k.del) {
    if (!ValidIndex(s, wParam)) {
      r = k.err;
    } else {
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (s->cur == static_cast<LRESULT>(wParam)) s->cur = -1;
      else if (s->cur > static_cast<LRESULT>(wParam)) --s->cur;
      r = static_cast<LRESULT>(s->items.size());
    }
  } else if (msg == k.reset) {
    s->items.clear();
    s->cur = -1;
    r = 0;
  } else if (msg == k.setcur) {
    bool valid = ValidIndex(s, wParam);
    s->cur = valid ? static_cast<LRESULT>(wParam) : -1;
    for (size_t i = 0; i < s->items.size(); ++i) s->items[i].selected = static_cast<LRESULT>(i) == s->cur;
    if (&k == &kComboBox) s->edit = valid ? s->items[wParam].text : std::string();
    r = valid ? s->cur : k.err;
  } else if (msg == k.getcur) {
    r = s->cur;
  } else if (msg == k.gettext) {
    if (!ValidIndex(s, wParam)) {
      r = k.err;
    } else {
      const std::string& t = s->items[wParam].text;
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
      r = static_cast<LRESULT>(t.size());
    }
  } else if (msg == k.gettextlen) {
    r = ValidIndex(s, wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : k.err;
  } else if (msg == k.count) {
    r = static_cast<LRESULT>(s->items.size());
  } else if (msg == k.find || msg == k.findexact) {
    r = FindItem(s, wParam, lParam, msg == k.findexact);
  } else if (msg == k.select) {
    LRESULT i = FindItem(s, wParam, lParam, false);
    if (i >= 0) ItemMessage(hwnd, s, k, k.setcur, static_cast<WPARAM>(i), 0, &r);
    r = i >= 0 ? i : k.err;
  } else if (msg == k.getdata) {
    r = ValidIndex(s, wParam) ? s->items[wParam].data : k.err;
  } else if (msg == k.setdata) {
    if (ValidIndex(s, wParam)) s->items[wParam].data = lParam;
    r = ValidIndex(s, wParam) ? 0 : k.err;
  } else {
    return false;
  }
  return true;
}

void PaintItems(HWND hwnd, const ListState* s, bool combo) {
  std::vector<std::string> texts;
  std::vector<bool> selected;
  for (const auto& i : s->items) {
    texts.push_back(i.text);
    selected.push_back(i.selected);
  }
  platform::controls::PaintList(hwnd, texts, static_cast<int>(s->cur), selected, combo, s->edit);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListState>(hwnd);
  LRESULT r = 0;
  switch (msg) {
    case WM_NCCREATE:
      MakeState<ListState>(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<ListState>(hwnd);
      return 0;
    case LB_SETSEL: {
      bool on = wParam != 0;
      LONG index = static_cast<LONG>(lParam);
      if (index == -1) {
        for (auto& i : s->items) i.selected = on;
      } else if (ValidIndex(s, static_cast<WPARAM>(index))) {
        s->items[static_cast<size_t>(index)].selected = on;
        if (on) s->cur = index;
      } else {
        return LB_ERR;
      }
      return 0;
    }
    case LB_GETSEL:
      return ValidIndex(s, wParam) ? (s->items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
      auto* out = reinterpret_cast<int*>(lParam);
      LRESULT n = 0;
      for (size_t i = 0; i < s->items.size() && n < static_cast<LRESULT>(wParam); ++i)
        if (s->items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
    case WM_LBUTTONDBLCLK:
      if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_PAINT:
      PaintItems(hwnd, s, false);
      return 0;
    default:
      if (ItemMessage(hwnd, s, kListBox, msg, wParam, lParam, &r)) return r;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListState>(hwnd);
  LRESULT r = 0;
  switch (msg) {
    case WM_NCCREATE:
      MakeState<ListState>(hwnd);
      return TRUE;
    case WM_NCDESTROY:
      FreeState<ListState>(hwnd);
      return 0;
    case WM_SETTEXT:
      if ((Style(hwnd) & 3) == CBS_DROPDOWNLIST) {
        LRESULT i = FindItem(s, static_cast<WPARAM>(-1), lParam, true);
        if (i < 0) return CB_ERR;
        ItemMessage(hwnd, s, kComboBox, CB_SETCURSEL, static_cast<WPARAM>(i), 0, &r);
        return TRUE;
      }
      s->edit = TextArg(lParam);
      if (s->edit.size() > s->limit) s->edit.resize(s->limit);
      s->cur = FindItem(s, static_cast<WPARAM>(-1), lParam, true);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(s->edit, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->edit.size());
    case CB_LIMITTEXT:
      s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (s->dropped != (wParam != 0)) {
        s->dropped = wParam != 0;
        Notify(hwnd, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETEDITSEL:
      return MAKELONG(0, static_cast<WORD>(std::min<size_t>(s->edit.size(), 0xFFFF)));
    case CB_SETEDITSEL:
      return TRUE;
    case WM_SETFOCUS:
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_PAINT:
      PaintItems(hwnd, s, true);
      return 0;
    case WM_KILLFOCUS:
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      if (ItemMessage(hwnd, s, kComboBox, msg, wParam, lParam, &r)) return r;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Messages after which a control looks different.
bool Changes(UINT msg) {
  switch (msg) {
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_LBUTTONUP:
    case EM_REPLACESEL:
    case EM_SETREADONLY:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_CLICK:
      return true;
    default:
      return (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) || (msg >= CB_LIMITTEXT && msg <= CB_FINDSTRINGEXACT);
  }
}

template <WNDPROC inner>
LRESULT Repainting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = inner(hwnd, msg, wParam, lParam);
  if (Changes(msg) && IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

}  // namespace

namespace platform {

void RegisterControlClasses() {
  struct Class {
    const char* name;
    WNDPROC proc;
  };
  static const Class kClasses[] = {{"Static", Repainting<StaticProc>},
                                   {"Button", Repainting<ButtonProc>},
                                   {"Edit", Repainting<EditProc>},
                                   {"ListBox", Repainting<ListBoxProc>},
                                   {"ComboBox", Repainting<ComboBoxProc>}};
  for (const auto& c : kClasses) {
    if (GetClassInfoA(nullptr, c.name, nullptr)) continue;
    WNDCLASSA wc{};
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));  // a system colour
    wc.lpszClassName = c.name;
    RegisterClassA(&wc);
  }
}

}  // namespace platform
