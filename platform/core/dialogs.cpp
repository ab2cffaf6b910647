// The dialog manager: dialogs made from dialog resources, modal runs through
// the UI driver, and the dialog-item helpers.
//
// The controls' window classes come from platform/controls
// (platform::RegisterControlClasses); a dialog that names a class nobody has
// registered is not made.
#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

constexpr const char* kDialogClass = "#32770";
constexpr int kDialogExtra = 24;  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER

struct DialogState {
  UINT templateId = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int defId = IDOK;
  bool hasDef = false;
};

std::map<HWND, DialogState>& States() {
  static std::map<HWND, DialogState> states;
  return states;
}

DialogState* StateOf(HWND dialog) {
  auto it = States().find(dialog);
  return it == States().end() ? nullptr : &it->second;
}

// Messages whose dialog-procedure result is the message result itself.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON || (msg >= 0x0132 && msg <= 0x0138) || msg == WM_CTLCOLOR;
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  if (msg == WM_NCDESTROY) {
    LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    States().erase(hwnd);
    DefWindowProcA(hwnd, msg, wParam, lParam);
    return r;
  }
  if (proc) {
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hwnd, msg, wParam, lParam);
    if (r) return ReturnsDirectly(msg) ? r : GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
    if (!IsWindow(hwnd)) return 0;
  }
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

void EnsureDialogClass() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kDialogClass, &wc)) return;
  wc.lpfnWndProc = DialogWndProc;
  wc.cbWndExtra = kDialogExtra;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));  // a system colour
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
}

int BaseX(WORD points) { return std::max(1, 6 * points / 8); }
int BaseY(WORD points) { return std::max(1, 13 * points / 8); }

// The styles a dialog's window is made with: shown only once its controls are.
DWORD DialogStyle(const platform::DialogTemplate& t) { return t.style & ~WS_VISIBLE; }
DWORD DialogExStyle(const platform::DialogTemplate& t) {
  return t.exStyle | ((t.style & DS_CONTEXTHELP) ? WS_EX_CONTEXTHELP : 0);
}

UINT TemplateNumber(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  if (name && name[0] == '#') return static_cast<UINT>(std::atoi(name + 1));
  return 0;
}

bool DialogHasEndedInternal(HWND dialog) {
  DialogState* st = StateOf(dialog);
  return st && st->ended;
}

// What dialog-manager codes a control answers (lParam: the key's MSG, if any).
constexpr LRESULT kWantArrows = 0x0001, kWantMessage = 0x0004, kHasSetSel = 0x0008, kDefPush = 0x0010,
                  kUndefPush = 0x0020, kRadio = 0x0040, kWantChars = 0x0080, kStatic = 0x0100, kButton = 0x2000;

LRESULT DialogCode(HWND control, const MSG* msg = nullptr) {
  return control ? SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

// Gives a control the keyboard as the dialog does: an edit field's text is
// all selected, so that typing replaces it.
void FocusControl(HWND control) {
  SetFocus(control);
  if (IsWindow(control) && GetFocus() == control && (DialogCode(control) & kHasSetSel))
    SendMessageA(control, EM_SETSEL, 0, -1);
}

bool IsStaticClass(HWND hwnd) {
  char name[32] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return _stricmp(name, "Static") == 0;
}

// The letter after the single '&' in a label, 0 when it has none.
char MnemonicOf(HWND control) {
  char text[256] = {};
  GetWindowTextA(control, text, sizeof text);
  for (const char* p = text; *p; ++p)
    if (*p == '&') {
      if (p[1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
      ++p;
    }
  return 0;
}

bool Usable(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

bool IsRadio(HWND control) { return (DialogCode(control) & kRadio) != 0; }

// The controls of c's group: from the last WS_GROUP at or before it to the
// next WS_GROUP among its siblings.
std::vector<HWND> GroupOf(HWND c) {
  const std::vector<HWND> siblings = platform::ChildWindows(GetParent(c));
  const auto it = std::find(siblings.begin(), siblings.end(), c);
  if (it == siblings.end()) return {c};
  auto first = it, last = it + 1;
  while (first != siblings.begin() && !(GetWindowLongA(*first, GWL_STYLE) & WS_GROUP)) --first;
  while (last != siblings.end() && !(GetWindowLongA(*last, GWL_STYLE) & WS_GROUP)) ++last;
  return std::vector<HWND>(first, last);
}

// Where the keyboard lands on a tab stop: a radio button stands for its
// group, entered at the group's checked button. Siblings share their
// parent's visibility, so a button's own WS_VISIBLE is enough here, also
// in a dialog not shown yet.
HWND StopOf(HWND c) {
  if (!IsRadio(c)) return c;
  for (HWND m : GroupOf(c))
    if (m != c && (GetWindowLongA(m, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(m) && IsRadio(m) &&
        SendMessageA(m, BM_GETCHECK, 0, 0) == BST_CHECKED)
      return m;
  return c;
}

// A child whose own controls take part in its parent dialog's keys (Tab,
// mnemonics) as if they were the parent's: one with WS_EX_CONTROLPARENT,
// and a dialog made a child of another (a property page in its sheet).
bool IsControlParent(HWND hwnd) {
  if (!hwnd) return false;
  if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) return true;
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return false;
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::strcmp(name, kDialogClass) == 0;
}

// The controls of a dialog in their order, those of a nested control
// parent in its place.
void CollectControls(HWND parent, std::vector<HWND>* out) {
  for (HWND c : platform::ChildWindows(parent)) {
    if (IsControlParent(c)) CollectControls(c, out);
    else out->push_back(c);
  }
}

std::vector<HWND> ControlsOf(HWND dialog) {
  std::vector<HWND> all;
  CollectControls(dialog, &all);
  return all;
}

// The control of the dialog a window stands for: itself, or the control it
// is inside (a combo box's edit field stands for the combo box).
HWND ControlOf(HWND dialog, HWND hwnd) {
  while (hwnd && IsChild(dialog, hwnd)) {
    HWND parent = GetParent(hwnd);
    if (parent == dialog || IsControlParent(parent)) return hwnd;
    hwnd = parent;
  }
  return nullptr;
}

// A letter typed as a mnemonic: the button or label whose text marks it,
// searched from the control after the one with the keyboard. A push button
// is clicked; a check box or radio button takes the keyboard and is
// clicked; a label (or group box) gives the keyboard to the next control
// that takes it. False when no control has that mnemonic.
bool TakeMnemonic(HWND dialog, char letter) {
  letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (!letter) return false;
  std::vector<HWND> all = ControlsOf(dialog);
  if (all.empty()) return false;
  HWND focus = ControlOf(dialog, GetFocus());
  size_t start = static_cast<size_t>(std::find(all.begin(), all.end(), focus) - all.begin());
  for (size_t k = 1; k <= all.size(); ++k) {
    HWND c = all[(start + k) % all.size()];
    if (!Usable(c)) continue;
    LRESULT code = DialogCode(c);
    bool label = IsStaticClass(c) || (code & kStatic);
    if (!label && !(code & (kButton | kDefPush | kUndefPush))) continue;
    constexpr LONG kNoPrefix = 0x0080;  // SS_NOPREFIX: an ampersand is shown as it is
    if (IsStaticClass(c) && (GetWindowLongA(c, GWL_STYLE) & kNoPrefix)) continue;
    if (MnemonicOf(c) != letter) continue;
    if (label) {
      // The control after the label, as the tab order runs.
      for (size_t j = 1; j < all.size(); ++j) {
        HWND next = all[(std::find(all.begin(), all.end(), c) - all.begin() + j) % all.size()];
        if (Usable(next) && !IsStaticClass(next) && !(DialogCode(next) & kStatic)) {
          FocusControl(next);
          break;
        }
      }
    } else if (code & (kDefPush | kUndefPush)) {
      SendMessageA(c, BM_CLICK, 0, 0);
    } else {
      SetFocus(c);
      if (IsWindow(c)) SendMessageA(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// An arrow key on a control that does not take the arrows moves to the
// next (Right, Down) or previous (Left, Up) usable control of its group;
// a radio button moved to is checked.
bool MoveInGroup(HWND focus, bool previous) {
  HWND next = focus, parent = GetParent(focus);
  for (int guard = 0; guard < 1000; ++guard) {
    next = GetNextDlgGroupItem(parent, next, previous);
    if (!next || next == focus) return false;
    if (Usable(next) && !IsStaticClass(next) && !(DialogCode(next) & kStatic)) break;
  }
  if (!next || next == focus) return false;
  FocusControl(next);
  if (IsWindow(next) && (DialogCode(next) & kRadio) && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendMessageA(next, BM_CLICK, 0, 0);
  return true;
}

// A push button of the dialog drawn as the default one or as a plain one.
void MarkDefaultButton(HWND dialog, int id, bool isDefault) {
  HWND button = id ? GetDlgItem(dialog, id) : nullptr;
  if (button && (SendMessageA(button, WM_GETDLGCODE, 0, 0) & (kDefPush | kUndefPush)))
    SendMessageA(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

}  // namespace

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* st = StateOf(dialog);
  switch (msg) {
    case WM_CLOSE:
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case DM_GETDEFID:
      if (st && st->hasDef) return MAKELONG(static_cast<WORD>(st->defId), static_cast<WORD>(DC_HASDEFID));
      return 0;
    case DM_SETDEFID:
      if (st) {
        const int old = st->hasDef ? st->defId : 0;
        st->defId = static_cast<int>(wParam);
        st->hasDef = true;
        // The default frame goes from the old default push button to the new.
        if (old != st->defId) {
          MarkDefaultButton(dialog, old, false);
          MarkDefaultButton(dialog, st->defId, true);
        }
      }
      return TRUE;
    case WM_SETFOCUS: {
      // The dialog takes no keys itself: they go back to its control that
      // had them just before, else on to its first stop (a group of radio
      // buttons at its checked button), an edit's text selected.
      HWND old = reinterpret_cast<HWND>(wParam);
      if (old && IsWindow(old) && IsChild(dialog, old) && Usable(old)) SetFocus(old);
      else if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) FocusControl(first);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (next) FocusControl(next);
      return 0;
    }
    default:
      return DefWindowProcA(dialog, msg, wParam, lParam);
  }
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const platform::DialogTemplate* t = platform::FindDialog(instance, templateName);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  EnsureDialogClass();
  for (const auto& item : t->items)
    if (!GetClassInfoA(instance, item.className.c_str(), nullptr)) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  int bx = BaseX(t->pointSize), by = BaseY(t->pointSize);
  const DWORD style = DialogStyle(*t), exStyle = DialogExStyle(*t);
  const RECT frame = platform::DialogWindowRect(*t);
  HWND dialog = CreateWindowExA(exStyle, kDialogClass, t->caption.c_str(), style, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  DialogState& st = States()[dialog];
  st.templateId = TemplateNumber(templateName);
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND firstTab = nullptr;
  for (const auto& item : t->items) {
    DWORD cs = item.style | WS_CHILD;
    HWND c = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), cs, item.x * bx / 4,
                             item.y * by / 8, item.cx * bx / 4, item.cy * by / 8, dialog,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dialog);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (!firstTab && (cs & WS_TABSTOP)) firstTab = c;
    if (!st.hasDef && _stricmp(item.className.c_str(), "Button") == 0 && (cs & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      st.defId = item.id;
      st.hasDef = true;
    }
  }
  // The first stop takes the keyboard once WM_INITDIALOG has set the
  // controls: a group of radio buttons at the button it checked; a stop it
  // disabled or hid is passed over for the next one that can take it. The
  // dialog is not shown yet, so a control's own visible style counts.
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && IsWindow(dialog) && firstTab &&
      IsWindow(firstTab)) {
    auto canTake = [](HWND c) {
      const LONG style = GetWindowLongA(c, GWL_STYLE);
      return (style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(c);
    };
    HWND first = firstTab;
    if (!canTake(first)) {
      const std::vector<HWND> all = ControlsOf(dialog);
      auto at = std::find(all.begin(), all.end(), first);
      while (at != all.end() && !canTake(*at)) ++at;
      first = at != all.end() ? *at : nullptr;
    }
    if (first) FocusControl(StopOf(first));
  }
  if (IsWindow(dialog) && (t->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
  return IsWindow(dialog) ? dialog : nullptr;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  platform::ModalFocus focus;  // given back once the owner is enabled again
  HWND owner = parent;
  while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  HWND dialog = CreateDialogParamA(instance, templateName, owner, proc, param);
  if (!dialog) {
    if (reenable) EnableWindow(owner, TRUE);
    return -1;
  }
  DialogState* st = StateOf(dialog);
  st->modal = true;
  if (!st->ended) {
    ShowWindow(dialog, SW_SHOW);
    platform::DialogRecord rec;
    rec.dialog = dialog;
    rec.templateId = st->templateId;
    char caption[256] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    rec.caption = caption;
    // The owner hears that a dialog waits for input (MSGF_DIALOGBOX).
    if (owner && IsWindow(owner)) SendMessageA(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dialog));
    if (IsWindow(dialog) && !DialogHasEndedInternal(dialog)) platform::CurrentUiDriver().RunDialog(rec);
  }
  INT_PTR result = IDCANCEL;
  if ((st = StateOf(dialog)) != nullptr) {
    if (!st->ended) {
      std::fprintf(stderr, "dialog %u did not end: cancelled\n", st->templateId);
      st->result = IDCANCEL;
    }
    result = st->result;
  }
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* st = StateOf(dialog);
  if (!st) return FALSE;
  st->ended = true;
  st->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

namespace platform {
UINT DialogTemplateId(HWND dialog) {
  DialogState* st = StateOf(dialog);
  return st ? st->templateId : 0;
}

HWND DialogStopOf(HWND control) { return StopOf(control); }

void KeepDialogFocusUsable(HWND dialog) {
  HWND focus = GetFocus();
  if (!focus || !IsWindow(dialog) || !IsChild(dialog, focus)) return;
  HWND control = ControlOf(dialog, focus);
  if (control && Usable(control)) return;
  if (HWND next = GetNextDlgTabItem(dialog, control, FALSE)) FocusControl(next);
}

bool DialogHasEnded(HWND dialog, INT_PTR* result) {
  DialogState* st = StateOf(dialog);
  if (!st || !st->ended) return false;
  if (result) *result = st->result;
  return true;
}

RECT DialogWindowRect(const DialogTemplate& t) {
  const int bx = BaseX(t.pointSize), by = BaseY(t.pointSize);
  // The template gives the client area; the frame comes around it.
  RECT frame{t.x * bx / 4, t.y * by / 8, t.x * bx / 4 + t.cx * bx / 4, t.y * by / 8 + t.cy * by / 8};
  AdjustWindowRectEx(&frame, DialogStyle(t), FALSE, DialogExStyle(t));
  return frame;
}
}  // namespace platform

UINT platform::DialogKeyMessage() { return RegisterWindowMessageA("VennoraDialogKey"); }

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN &&
      SendMessageA(dialog, platform::DialogKeyMessage(), 0, reinterpret_cast<LPARAM>(msg))) {
    // The key the dialog took (Ctrl+Tab turning a page) types nothing in
    // the control it came from.
    platform::DropCharactersOfKey(*msg);
    return TRUE;
  }
  // A letter with Alt, or alone where the control with the keyboard takes
  // no characters, is a mnemonic.
  if ((msg->message == WM_SYSCHAR || msg->message == WM_CHAR) && msg->wParam > ' ' && msg->wParam < 0x80) {
    HWND focus = GetFocus();
    bool asMnemonic = msg->message == WM_SYSCHAR ||
                      !focus || !IsChild(dialog, focus) || !(DialogCode(focus, msg) & (kWantChars | kWantMessage));
    if (asMnemonic && TakeMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
  }
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
    HWND focus = GetFocus();
    if (focus && ControlOf(dialog, focus) == focus && !(DialogCode(focus, msg) & (kWantArrows | kWantMessage))) {
      MoveInGroup(focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      return TRUE;
    }
  }
  // Return and Esc go to a control that asks for them (DLGC_WANTMESSAGE): a
  // multi-line edit with ES_WANTRETURN breaks its line on Return.
  bool controlTakes = msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
                      msg->hwnd != dialog &&
                      (SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & kWantMessage);
  if (msg->message == WM_KEYDOWN && !controlTakes) {
    // A key the dialog takes types nothing in the control.
    if (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN || msg->wParam == VK_TAB)
      platform::DropCharactersOfKey(*msg);
    switch (msg->wParam) {
      case VK_ESCAPE:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
      case VK_RETURN: {
        // A push button with the focus is the one Enter clicks; else the default one.
        constexpr LRESULT kPushButton = kDefPush | kUndefPush;
        if (HWND focus = GetFocus(); focus && IsChild(dialog, focus) && IsWindowEnabled(focus) &&
                                     (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & kPushButton)) {
          SendMessageA(focus, BM_CLICK, 0, 0);
          return TRUE;
        }
        LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        // A default button that is disabled is not pressed.
        if (HWND button = GetDlgItem(dialog, id); button && !IsWindowEnabled(button)) return TRUE;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return TRUE;
      }
      case VK_TAB:
        SendMessageA(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        return TRUE;
      case VK_F1: {
        // Help for the control with the focus; unhandled, it goes up to the dialog.
        HWND target = msg->hwnd;
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(target), target, 0, {0, 0}};
        SendMessageA(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return TRUE;
      }
      default:
        break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsWindow(dialog)) return FALSE;
  int bx = BaseX(8), by = BaseY(8);
  rect->left = rect->left * bx / 4;
  rect->right = rect->right * bx / 4;
  rect->top = rect->top * by / 8;
  rect->bottom = rect->bottom * by / 8;
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(static_cast<WORD>(BaseX(8)), static_cast<WORD>(BaseY(8))); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  // A window inside a control (a combo box's edit field) stands for the
  // control; the controls of a page in a sheet are the sheet's too. The
  // walk starts where the control is, a tab stop or not (a radio button the
  // arrows reached).
  control = ControlOf(dialog, control);
  const std::vector<HWND> all = ControlsOf(dialog);
  const size_t n = all.size();
  if (n == 0) return nullptr;
  auto stop = [](HWND c) {
    return (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c) && IsWindowVisible(c);
  };
  const auto at = std::find(all.begin(), all.end(), control);
  const size_t start = at != all.end() ? static_cast<size_t>(at - all.begin()) : previous ? 0 : n - 1;
  std::vector<HWND> fromGroup;
  if (control && at != all.end() && IsRadio(control)) fromGroup = GroupOf(control);
  for (size_t k = 1; k <= n; ++k) {
    HWND c = all[previous ? (start + n - k % n) % n : (start + k) % n];
    if (!stop(c)) continue;
    // A group of radio buttons is one stop, at its checked button.
    if (IsRadio(c) && std::find(fromGroup.begin(), fromGroup.end(), c) != fromGroup.end()) continue;
    return StopOf(c);
  }
  return control && at != all.end() && stop(control) ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  // The controls of control's group: from the last WS_GROUP at or before it
  // to the next WS_GROUP.
  std::vector<HWND> all = platform::ChildWindows(dialog);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return nullptr;
  size_t i = static_cast<size_t>(it - all.begin()), first = i, last = i;
  while (first > 0 && !(GetWindowLongA(all[first], GWL_STYLE) & WS_GROUP)) --first;
  while (last + 1 < all.size() && !(GetWindowLongA(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  size_t n = last - first + 1;
  size_t pos = i - first;
  return all[first + (previous ? (pos + n - 1) % n : (pos + 1) % n)];
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[16];
  std::snprintf(buf, sizeof buf, isSigned ? "%d" : "%u", isSigned ? static_cast<int>(value) : value);
  return SetDlgItemTextA(dialog, id, buf);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64] = {};
  if (!GetDlgItemTextA(dialog, id, buf, sizeof buf)) return 0;
  const char* p = buf;
  while (*p == ' ') ++p;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (end == p || (end && *end) || errno == ERANGE) return 0;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
