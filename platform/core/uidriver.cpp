// The UI driver and the calls that go to it.
#include "platform/core/uidriver.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

StderrUiDriver g_stderrDriver;
// This pointer is never null: it starts at g_stderrDriver, and SetUiDriver goes back to that
// driver when it is given null. CurrentUiDriver relies on this and dereferences it unchecked.
UiDriver* g_driver = &g_stderrDriver;

// The EnumPropsA callback has no parameter for a context, so MessageBoxA points this at the
// record's map just for the enumeration and sets it back to null. CollectProperty may run only in
// between, as it does not test the pointer.
std::map<std::string, HANDLE>* g_snapshot = nullptr;

BOOL CollectProperty(HWND, LPCSTR name, HANDLE data) {
  (*g_snapshot)[name] = data;
  // TRUE asks for the next property; FALSE would end the enumeration early.
  return TRUE;
}

const char* ButtonName(int answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

}  // namespace

// The low bits of the style pick the row and the MB_DEFBUTTONn bits the column. MB_YESNOCANCEL |
// MB_DEFBUTTON2 is 0x103: row 3, column 1, so the answer is IDNO. Rows for sets of fewer than
// three buttons repeat their last button, so a third default on a Yes/No box still gives IDNO.
int DefaultMessageBoxAnswer(UINT style) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},      {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT type = style & MB_TYPEMASK;
  // A type beyond the six rows counts as a plain OK box, which keeps the index inside the table.
  if (type > 5) type = 0;
  UINT which = (style & MB_DEFMASK) >> 8;
  // MB_DEFBUTTON4 (0x300) would give column 3, so it falls back to the first button.
  if (which > 2) which = 0;
  return kButtons[type][which];
}

int StderrUiDriver::ShowMessageBox(const MessageBoxRecord& box) {
  int answer = DefaultMessageBoxAnswer(box.style);
  std::fprintf(stderr, "[%s] %s (%s)\n", box.caption.c_str(), box.text.c_str(), ButtonName(answer));
  return answer;
}

ScriptedUiDriver& ScriptedUiDriver::Answer(int button) {
  // A fixed answer is wrapped as a function, so the queue holds one kind of entry and keeps the
  // order in which both forms of Answer were called.
  script_.push_back([button](const MessageBoxRecord&) { return button; });
  return *this;
}

ScriptedUiDriver& ScriptedUiDriver::Answer(Responder responder) {
  script_.push_back(std::move(responder));
  return *this;
}

int ScriptedUiDriver::ShowMessageBox(const MessageBoxRecord& box) {
  MessageBoxRecord rec = box;
  if (script_.empty()) {
    rec.answer = DefaultMessageBoxAnswer(box.style);
  } else {
    // The responder leaves the queue before it runs. If it brings up another box, that box takes
    // the next answer, and is also recorded before this one.
    Responder next = std::move(script_.front());
    script_.pop_front();
    rec.answer = next(rec);
  }
  boxes_.push_back(rec);
  return rec.answer;
}

// Dialog scripts.

DialogScript& DialogScript::Set(int id, std::string value) {
  actions_.push_back({DialogAction::kSet, id, std::move(value), {}});
  return *this;
}
DialogScript& DialogScript::Page(int index) {
  // The page index travels in the id member; ApplyDialogAction passes it on as the wParam of
  // kSheetSetCurSel.
  actions_.push_back({DialogAction::kPage, index, {}, {}});
  return *this;
}
DialogScript& DialogScript::Press(int id) {
  actions_.push_back({DialogAction::kPress, id, {}, {}});
  return *this;
}
DialogScript& DialogScript::Call(std::function<void(HWND)> fn) {
  actions_.push_back({DialogAction::kCall, 0, {}, std::move(fn)});
  return *this;
}

namespace {

constexpr UINT kSheetSetCurSel = WM_USER + 101;       // PSM_SETCURSEL
constexpr UINT kSheetCurrentPage = WM_USER + 118;     // PSM_GETCURRENTPAGEHWND

// The direct children are all tried before any of them is searched deeper, so a direct child wins
// over a control with the same id nested in an earlier sibling.
HWND FindDescendant(HWND parent, int id) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND found = FindDescendant(c, id)) return found;
  return nullptr;
}

// The active page goes first because pages of one sheet may use the same ids. The message number
// has this meaning only for a property sheet, so the answer is checked with IsWindow before it is
// used as a window.
HWND FindControl(HWND dialog, int id) {
  if (auto page = reinterpret_cast<HWND>(SendMessageA(dialog, kSheetCurrentPage, 0, 0)); page && IsWindow(page))
    if (HWND c = FindDescendant(page, id)) return c;
  return FindDescendant(dialog, id);
}

// Window class names do not depend on case, so the name is lowered to match the lower-case
// literals in ApplyDialogAction. The zeroed buffer gives an empty string when no name is written.
std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return name;
}

// The notification goes to the control's direct parent, which on a property sheet is the page and
// not the sheet. Setting a selection by message does not notify by itself, so SelectItem has to
// call this.
void Notify(HWND control, WORD code) {
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

BOOL SelectItem(HWND control, const std::string& value, bool combo) {
  LRESULT index;
  // "#2" means the item at index 2. A lone "#" is looked up as text, while a longer text starting
  // with "#" is taken as an index.
  if (value.size() > 1 && value[0] == '#') {
    index = std::atoi(value.c_str() + 1);
    if (index < 0 || index >= SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0)) return FALSE;
  } else {
    // Starting after index -1 searches the list from its first item.
    index = SendMessageA(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(value.c_str()));
  }
  if (index < 0) {
    // The two low style bits hold the kind of combo box. A CBS_DROPDOWNLIST has no edit field, so
    // an unknown text fails there; the other kinds take it as typed text.
    if (!combo || (GetWindowLongA(control, GWL_STYLE) & 3) == CBS_DROPDOWNLIST) return FALSE;
    SetWindowTextA(control, value.c_str());
    Notify(control, CBN_EDITCHANGE);
    return TRUE;
  }
  SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // A combo box tells a finished choice as taken first, then as a change.
  if (combo) Notify(control, CBN_SELENDOK);
  Notify(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  return TRUE;
}

// A dialog can be marked as ended while its window still exists, so both signs are checked.
bool Ended(HWND dialog) { return !IsWindow(dialog) || DialogHasEnded(dialog); }

}  // namespace

// Set and Press return FALSE for a disabled control too, since a person could not work it either.
// Set leaves the switch and is carried out below it, by the class of the control.
BOOL ApplyDialogAction(HWND dialog, const DialogAction& action) {
  switch (action.kind) {
    case DialogAction::kCall:
      if (action.call) action.call(dialog);
      return TRUE;
    case DialogAction::kPage:
      return SendMessageA(dialog, kSheetSetCurSel, static_cast<WPARAM>(action.id), 0) != 0;
    case DialogAction::kPress: {
      HWND button = FindControl(dialog, action.id);
      if (button && !IsWindowEnabled(button)) return FALSE;
      if (!button && action.id != IDOK && action.id != IDCANCEL) return FALSE;  // Enter and Escape always work
      // The message is sent, not posted, so the dialog procedure has handled the press when this
      // returns and callers can test Ended at once.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(action.id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      return TRUE;
    }
    case DialogAction::kSet:
      break;
  }
  HWND control = FindControl(dialog, action.id);
  if (!control || !IsWindowEnabled(control)) return FALSE;
  std::string cls = ClassOf(control);
  if (cls == "button") {
    UINT want = action.value == "1" ? BST_CHECKED : action.value == "2" ? BST_INDETERMINATE : BST_UNCHECKED;
    // The click comes first because it notifies the dialog; a button already in the wanted state
    // gets none. If one click does not reach the state, BM_SETCHECK sets it: an automatic
    // three-state box going from 0 to 2 stops at 1 after the click.
    if (static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) != want) SendMessageA(control, BM_CLICK, 0, 0);
    if (static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) != want)
      SendMessageA(control, BM_SETCHECK, want, 0);
    return TRUE;
  }
  if (cls == "combobox") return SelectItem(control, action.value, true);
  if (cls == "listbox") return SelectItem(control, action.value, false);
  SetFocus(control);
  SetWindowTextA(control, action.value.c_str());
  return TRUE;
}

// A default button that is missing or disabled is not pressed, and a dialog may refuse to close on
// it; both cases lead to the Cancel press.
void PressDefaultButton(HWND dialog) {
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  ApplyDialogAction(dialog, {DialogAction::kPress, id, {}, {}});
  if (!Ended(dialog)) ApplyDialogAction(dialog, {DialogAction::kPress, IDCANCEL, {}, {}});
}

void UiDriver::RunDialog(DialogRecord& dialog) { PressDefaultButton(dialog.dialog); }
void UiDriver::RunCommonDialog(CommonDialogRecord& dialog) {
  // A file dialog without a file name (none, or only the folder it starts
  // in) cannot be ended with OK.
  const std::string& file = dialog.fields["file"];
  // A file of "docs/" turns ok off, while "docs/a.txt" leaves ok as the caller set it.
  if ((dialog.kind == "open" || dialog.kind == "save") && (file.empty() || file.back() == '/')) dialog.ok = false;
}
UINT UiDriver::TrackPopupMenu(PopupMenuRecord&) { return 0; }

void StderrUiDriver::RunDialog(DialogRecord& dialog) {
  LRESULT def = SendMessageA(dialog.dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  // Printed before the press, so this line comes ahead of any box the press brings up.
  std::fprintf(stderr, "[%s] dialog %u: default button %d\n", dialog.caption.c_str(), dialog.templateId, id);
  PressDefaultButton(dialog.dialog);
}

void StderrUiDriver::RunCommonDialog(CommonDialogRecord& dialog) {
  // The base class settles ok first, so the line printed below shows the final outcome.
  UiDriver::RunCommonDialog(dialog);
  std::fprintf(stderr, "[%s] %s dialog (%s)\n", dialog.title.c_str(), dialog.kind.c_str(), dialog.ok ? "OK" : "Cancel");
}

// Adding to the end of a deque leaves references to its elements valid, so the caller may go on
// filling this script after adding others. The reference ends when RunDialog takes the script or
// Clear is called.
DialogScript& ScriptedUiDriver::Dialog(const char* caption) {
  dialogScripts_.emplace_back();
  if (caption) dialogScripts_.back().caption = caption;
  return dialogScripts_.back();
}

ScriptedUiDriver& ScriptedUiDriver::CommonDialog(const char* kind, std::map<std::string, std::string> fields, bool ok) {
  CommonDialogRecord r;
  r.kind = kind ? kind : "";
  r.fields = std::move(fields);
  r.ok = ok;
  commonScripts_.push_back(std::move(r));
  return *this;
}

ScriptedUiDriver& ScriptedUiDriver::ChooseMenuCommand(UINT id) {
  menuChoices_.push_back(id);
  return *this;
}

void ScriptedUiDriver::RunDialog(DialogRecord& dialog) {
  dialog.scripted = false;
  // Only the front script is considered. One with another caption stays in front and holds back
  // those behind it, and this dialog gets its default button.
  if (!dialogScripts_.empty() &&
      (dialogScripts_.front().caption.empty() || dialogScripts_.front().caption == dialog.caption)) {
    // Taken off the queue before its steps run, so a dialog opened by one of them finds the next
    // script in front.
    DialogScript script = std::move(dialogScripts_.front());
    dialogScripts_.pop_front();
    dialog.scripted = true;
    for (const auto& a : script.actions()) {
      if (Ended(dialog.dialog)) break;
      ApplyDialogAction(dialog.dialog, a);
    }
  }
  if (!Ended(dialog.dialog)) PressDefaultButton(dialog.dialog);
  // The result has to be filled in before the record is copied into dialogs_.
  DialogHasEnded(dialog.dialog, &dialog.result);
  dialogs_.push_back(dialog);
}

void ScriptedUiDriver::RunCommonDialog(CommonDialogRecord& dialog) {
  // Unlike RunDialog, this searches the whole queue for the first entry of the kind, so scripts
  // for different kinds can be queued in any order. Fields the script does not name keep their
  // values.
  for (auto it = commonScripts_.begin(); it != commonScripts_.end(); ++it) {
    if (it->kind != dialog.kind) continue;
    for (auto& [k, v] : it->fields) dialog.fields[k] = v;
    dialog.ok = it->ok;
    commonScripts_.erase(it);
    commonDialogs_.push_back(dialog);
    return;
  }
  UiDriver::RunCommonDialog(dialog);
  commonDialogs_.push_back(dialog);
}

UINT ScriptedUiDriver::TrackPopupMenu(PopupMenuRecord& menu) {
  if (!menuChoices_.empty()) {
    menu.chosen = menuChoices_.front();
    menuChoices_.pop_front();
  }
  popups_.push_back(menu);
  return menu.chosen;
}

ModalFocus::ModalFocus() : saved_(GetFocus()) {}

void ModalFocus::Restore() {
  // Emptying saved_ makes this work once: after an early Restore, the destructor does nothing.
  HWND saved = std::exchange(saved_, nullptr);
  if (!saved || !IsWindow(saved)) return;
  HWND now = GetFocus();
  if (now == saved || (now && IsWindowVisible(now))) return;
  // A window that is hidden or lies under a disabled top-level window could not take input, so it
  // does not get the focus.
  if (!IsWindowEnabled(GetAncestor(saved, GA_ROOT)) || !IsWindowVisible(saved)) return;
  SetFocus(saved);
}

void RunCommonDialog(CommonDialogRecord& dialog) {
  // Declared before the driver runs, so its destructor gives the focus back after the dialog is
  // done.
  ModalFocus focus;
  CurrentUiDriver().RunCommonDialog(dialog);
}

UiDriver& CurrentUiDriver() { return *g_driver; }

// The old driver is returned so that ScopedUiDriver can put it back; nested scopes must therefore
// end in reverse order.
UiDriver* SetUiDriver(UiDriver* driver) {
  UiDriver* old = g_driver;
  g_driver = driver ? driver : &g_stderrDriver;
  return old;
}

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  platform::MessageBoxRecord box;
  box.owner = owner;
  box.text = text ? text : "";
  box.caption = caption ? caption : platform::kDefaultMessageBoxCaption;
  box.style = style;
  // The properties are copied before the driver is called, because the driver gets the finished
  // record by const reference and a responder may read them.
  platform::g_snapshot = &box.desktopProperties;
  EnumPropsA(GetDesktopWindow(), platform::CollectProperty);
  platform::g_snapshot = nullptr;
  platform::ModalFocus focus;
  return platform::CurrentUiDriver().ShowMessageBox(box);
}

BOOL MessageBeep(UINT type) {
  platform::CurrentUiDriver().Beep(type);
  return TRUE;
}
