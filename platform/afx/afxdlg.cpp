// Dialogs, dialog data exchange, property sheets and the common dialogs.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/core/mapwindow.h"
#include "platform/controls/commctrl.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/gdi/printers.h"

// Runs dialogs made from templates, moves values between controls and variables, hosts pages in a
// tabbed sheet and asks for files, colours, fonts, printers and margins. An object's address
// travels through the creation call to the dialog procedure, which binds it to the window at
// WM_INITDIALOG; OnInitDialog then fills the controls and OnOK reads them back. A failed exchange
// shows a message, focuses the last prepared control and throws. A sheet builds its template from
// its pages at run time, makes each page when it is first shown, and asks the active page before
// leaving it. The common dialogs pass a record of text fields to the driver and take the answers
// over when it reports ok.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)
IMPLEMENT_DYNAMIC(CPageSetupDialog, CDialog)

namespace {

// The dialog procedure of every CDialog: it hands the window to its object
// at WM_INITDIALOG; from then on the object's window procedure sees
// everything first.
// Runs a dialog's (or property sheet's) initialisation: a top-level one that
// it left where the template put it is centred over its owner (kept on the
// screen).
template <typename Init>
INT_PTR InitCentred(HWND hwnd, CWnd* dlg, Init init) {
  // Kept for comparison: a dialog that moves or resizes itself while initialising has chosen its
  // place and is not centred afterwards.
  RECT before{};
  ::GetWindowRect(hwnd, &before);
  INT_PTR result = init();
  RECT after{};
  LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  // The initialisation may have destroyed the window, so it is checked again. Child windows and
  // windows already visible stay where they are.
  if (::IsWindow(hwnd) && !(style & (WS_CHILD | WS_VISIBLE)) && ::GetWindowRect(hwnd, &after) &&
      before.left == after.left && before.top == after.top && before.right == after.right &&
      before.bottom == after.bottom)
    dlg->CenterWindow();
  // The result goes back unchanged, as it tells the dialog manager whether to set the first focus
  // itself.
  return result;
}

// Returns FALSE for all but the first WM_INITDIALOG, which leaves those messages to the default
// dialog handling. A window that already has its object is turned away here, so it is not
// subclassed and initialised twice.
INT_PTR AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd)) return FALSE;
  // The creation calls must pass a CWnd pointer, which is why they cast to CWnd before going
  // through LPARAM; casting back to another type than the one stored would be wrong.
  auto* dlg = reinterpret_cast<CWnd*>(lParam);
  if (!dlg) return FALSE;
  dlg->SubclassWindow(hwnd);
  // This message reached the window before it was subclassed, so the object has not seen it yet
  // and it is handed over directly.
  return InitCentred(hwnd, dlg, [&] { return dlg->WindowProc(WM_INITDIALOG, wParam, lParam); });
}

// A parent that is given wins even while it has no window, and its null handle is then the answer;
// the main window stands in for a missing parent.
HWND OwnerFor(CWnd* parent) {
  if (parent) return parent->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

}  // namespace

// CDialog.

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_COMMAND(ID_HELP, &CDialog::OnHelp)
ON_MESSAGE(WM_INITDIALOG, &CDialog::OnInitDialogMessage)
ON_MESSAGE(WM_COMMANDHELP, &CDialog::OnCommandHelp)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}
// The name is kept as a pointer, so the string must still be there when the dialog is made. The
// help id is not set from the template here, as it is with a numeric one.
CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}
CDialog::~CDialog() = default;

// Blocks until the dialog ends and returns the value given to EndDialog, or -1 when no dialog
// could be made.
INT_PTR CDialog::DoModal() {
  AfxWinInit();
  m_bModal = TRUE;
  INT_PTR r = DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, OwnerFor(m_pParentWnd), AfxDlgProc,
                              reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
  m_bModal = FALSE;
  // A numeric template id is packed into the pointer itself. Printing it as a string would read
  // memory at that small address, so the two kinds are told apart first.
  if (r == -1 && !IS_INTRESOURCE(m_lpszTemplateName))
    std::fprintf(stderr, "dialog \"%s\" could not be made\n", m_lpszTemplateName);
  else if (r == -1)
    std::fprintf(stderr, "dialog %u could not be made\n", static_cast<UINT>(reinterpret_cast<uintptr_t>(m_lpszTemplateName)));
  return r;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEA(templateId), parent); }

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  AfxWinInit();
  // Replaces what the constructor was given, so one object can be made from another template.
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
  // A modeless dialog without a parent belongs to the main window: it stays
  // above it and goes with it.
  CWnd* owner = parent ? parent : AfxGetMainWnd();
  HWND h = CreateDialogParamA(AfxGetResourceHandle(), templateName, owner ? owner->m_hWnd : nullptr, AfxDlgProc,
                              reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
  // The dialog procedure attaches the object during creation. A handle that differs means that the
  // object was not bound or has lost its window again, which counts as failure.
  return h != nullptr && m_hWnd == h;
}

// Leads from the message map to OnInitDialog; its answer travels back through AfxDlgProc as the
// result of WM_INITDIALOG.
LRESULT CDialog::OnInitDialogMessage(WPARAM, LPARAM) { return OnInitDialog(); }

// TRUE lets the dialog manager focus the first control; an override that sets the focus itself
// returns FALSE.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// A field that fails its exchange or check makes UpdateData return FALSE, and the dialog stays
// open for a correction.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

// Keyboard messages for the dialog or a window inside it go to IsDialogMessageA, which handles
// Tab, arrows, Enter and Escape. A message it uses up must not be dispatched again, hence its
// result is returned; other messages go on as usual.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageA(m_hWnd, msg);
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  return CWnd::OnCmdMsg(id, code, extra, info);
}

// With lParam 0, wParam gives the direction: 0 for the next tab stop, 1 for the previous one.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// A nonzero lParam makes wParam a window handle instead of a direction. Going through the message
// also keeps the default button's look in step, which a plain SetFocus would not.
void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}
void CDialog::SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
// The low word is the id and the high word is DC_HASDEFID; the result is 0 when there is no
// default button.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
  // Zero means that the sender named no help topic, so one is derived from the template id:
  // template 100 gives 0x20000 + 100 = 0x20064.
  if (lParam == 0 && m_nIDHelp) lParam = 0x20000 + m_nIDHelp;  // HID_BASE_RESOURCE
  if (lParam) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(lParam), HELP_CONTEXT);
    // Counts as handled once there is a topic, even without an application object to show it.
    return TRUE;
  }
  return FALSE;
}

// Passing 0 selects the topic derived from the dialog's own template.
void CDialog::OnHelp() { OnCommandHelp(0, 0); }

// Data exchange.

HWND CDataExchange::PrepareCtrl(int id) {
  HWND c = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!c) {
    std::fprintf(stderr, "data exchange: the dialog has no control %d\n", id);
    m_hWndLastControl = nullptr;
    // Throws, so a missing control ends the whole exchange and callers go on with a valid handle.
    AfxThrowUserException();
  }
  // Fail and DDV_MaxChars act on this control. A check must therefore follow the exchange of its
  // own field, before another control is prepared.
  m_hWndLastControl = c;
  m_bEditLastControl = FALSE;
  return c;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND c = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears the flag. It lets Fail select the text, so that typing
  // replaces the wrong entry.
  m_bEditLastControl = TRUE;
  return c;
}

// Does not return. Callers rely on this: the assignments that follow their failure branches are
// not reached, and the variable keeps its old value.
void CDataExchange::Fail() {
  // The focus moves when reading from the controls; while filling them there is no user entry to
  // correct. The range 0 to -1 selects the whole text.
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

// A null argument counts as empty text, so its marker disappears from the message;
// AfxFormatString1 uses this for a text with one value.
CString AfxFormatString2(UINT id, LPCSTR s1, LPCSTR s2) {
  CString text;
  text.LoadString(id);
  text.Replace("%1", s1 ? s1 : "");
  text.Replace("%2", s2 ? s2 : "");
  return text;
}

CString AfxFormatString1(UINT id, LPCSTR s1) { return AfxFormatString2(id, s1, nullptr); }

namespace {

// A message of the program's module when it has one, else the standard text.
CString Prompt(UINT id, const char* fallback, LPCSTR s1 = nullptr, LPCSTR s2 = nullptr) {
  CString text = AfxFormatString2(id, s1, s2);
  if (!text.IsEmpty()) return text;
  text = fallback;
  text.Replace("%1", s1 ? s1 : "");
  text.Replace("%2", s2 ? s2 : "");
  return text;
}

// Prepared as an edit control, so a parse failure right afterwards focuses this field and selects
// its text.
CString Text(CDataExchange* dx, int id) {
  HWND c = dx->PrepareEditCtrl(id);
  CString s;
  CWnd::FromHandle(c)->GetWindowText(s);
  return s;
}

// The whole text must be one decimal number, with blanks allowed around it: " 12 " gives 12, while
// "12a", "abc" and an empty field fail.
bool ParseLong(const CString& text, long long& out) {
  const char* p = text.GetString();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an older ERANGE
  // would reject a good number.
  errno = 0;
  out = std::strtoll(p, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0 && errno != ERANGE;
}

bool ParseDouble(const CString& text, double& out) {
  const char* p = text.GetString();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(p, &end);
  while (*end == ' ' || *end == '\t') ++end;
  // strtod also accepts words such as "inf" and "nan"; the finite check turns them away.
  return *end == 0 && errno != ERANGE && std::isfinite(out);
}

// Reads into a long long and checks the limits before narrowing, so -1 for an unsigned field is
// refused rather than wrapped to 4294967295. The format must fit T, because the value is passed to
// snprintf as it is.
template <typename T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, long long lo, long long hi, const char* fmt) {
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseLong(Text(dx, id), v) || v < lo || v > hi) {
      AfxMessageBox(Prompt(AFX_IDP_PARSE_INT, "Please enter an integer."), MB_ICONEXCLAMATION, AFX_IDP_PARSE_INT);
      // Throws, so the variable is assigned just from a number that was parsed and lies within the
      // limits.
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, value);
    ::SetWindowTextA(dx->PrepareEditCtrl(id), buf);
  }
}

// Parses as double even for a float, then checks the size: 1e39 is a good double but above FLT_MAX
// and is refused.
template <typename T>
void ExchangeReal(CDataExchange* dx, int id, T& value, int digits) {
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(Text(dx, id), v) || (sizeof(T) == sizeof(float) && std::fabs(v) > FLT_MAX)) {
      AfxMessageBox(Prompt(AFX_IDP_PARSE_REAL, "Please enter a number."), MB_ICONEXCLAMATION, AFX_IDP_PARSE_REAL);
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    char buf[64];
    // Limiting the digits hides the rounding of the binary value: 0.1f, which is 0.100000001 as a
    // double, appears as "0.1" with six digits.
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    ::SetWindowTextA(dx->PrepareEditCtrl(id), buf);
  }
}

// The box comes first and the focus change after it, so the keyboard ends in the faulty field once
// the box is closed. Like Fail, this does not return.
void RangeFail(CDataExchange* dx, UINT id, const char* fallback, const CString& lo, const CString& hi) {
  AfxMessageBox(Prompt(id, fallback, lo, hi), MB_ICONEXCLAMATION, id);
  dx->Fail();
}

// The widest integer type serves the int, UINT and long checks alike; UINT 4294967295 is not taken
// for -1.
CString Num(long long v) {
  CString s;
  s.Format("%lld", v);
  return s;
}

CString Num(double v, int digits) {
  CString s;
  s.Format("%.*g", digits, v);
  return s;
}

}  // namespace

// Text is taken as it stands, blanks and empty text included; a length limit is the business of
// DDV_MaxChars.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND c = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    CWnd::FromHandle(c)->GetWindowText(value);
  } else {
    ::SetWindowTextA(c, value);
  }
}

// The overloads for numbers differ in limits and format; both must be changed together with the
// variable's type.
void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value, INT32_MIN, INT32_MAX, "%d"); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value, 0, UINT32_MAX, "%u"); }
// Held to the 32-bit range, also on platforms where long is wider.
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeInteger(dx, id, value, INT32_MIN, INT32_MAX, "%ld"); }
void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, DBL_DIG); }

// The values are the button states: 0 unchecked, 1 checked, 2 indeterminate. When filling the
// control, a number outside these, such as 5, shows as unchecked.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND c = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageA(c, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageA(c, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
  }
}

// The id names the first button of a group, and the value is the position of the checked one,
// counted from 0: with the second of three checked it is 1. Filling with -1, or with a number past
// the end, unchecks them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND c = dx->PrepareCtrl(id);
  // Stays -1 when no button of the group is checked.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  const std::vector<HWND> siblings = c ? platform::ChildWindows(::GetParent(c)) : std::vector<HWND>{};
  for (auto it = std::find(siblings.begin(), siblings.end(), c); it != siblings.end(); ++it) {
    HWND h = *it;
    // WS_GROUP marks the start of the next group. The first button normally carries that style
    // itself, so it is exempt.
    if (h != c && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
    // Button types are numbers in the low style bits, not separate flags, so they are masked and
    // compared. Other controls between the buttons are passed over without being counted.
    DWORD type = static_cast<DWORD>(::GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
    if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
    if (dx->m_bSaveAndValidate) {
      if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

namespace {
// Both list kinds report -1 when nothing is selected, and setting -1 clears the selection, so -1
// survives the round trip.
void ExchangeIndex(CDataExchange* dx, int id, int& index, UINT get, UINT set) {
  HWND c = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    index = static_cast<int>(::SendMessageA(c, get, 0, 0));
  } else {
    ::SendMessageA(c, set, static_cast<WPARAM>(index), 0);
  }
}

void ExchangeString(CDataExchange* dx, int id, CString& value, bool combo, bool exact) {
  HWND c = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    // The text of a combo box is read rather than its selection, as an editable one may hold words
    // that are not in its list.
    if (combo) {
      CWnd::FromHandle(c)->GetWindowText(value);
    } else {
      LRESULT i = ::SendMessageA(c, LB_GETCURSEL, 0, 0);
      // Cleared first: a list box without a selection gives an empty string, not the previous
      // value.
      value.Empty();
      if (i >= 0) {
        // One byte more than the length, for the terminating null that LB_GETTEXT writes.
        std::string buf(static_cast<size_t>(::SendMessageA(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, '\0');
        ::SendMessageA(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        value = buf.c_str();
      }
    }
    return;
  }
  UINT find = combo ? (exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING) : (exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING);
  // Starting at -1 searches the list from its top. The inexact search matches beginnings, so "Re"
  // selects an entry "Red".
  LRESULT i = ::SendMessageA(c, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
  // Without a match a list box keeps its present selection, while a combo box is given the text
  // itself.
  if (i >= 0) {
    ::SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  } else if (combo) {
    ::SetWindowTextA(c, value);  // editable combo boxes take any text
  }
}
}  // namespace

void DDX_CBIndex(CDataExchange* dx, int id, int& index) { ExchangeIndex(dx, id, index, CB_GETCURSEL, CB_SETCURSEL); }
void DDX_LBIndex(CDataExchange* dx, int id, int& index) { ExchangeIndex(dx, id, index, LB_GETCURSEL, LB_SETCURSEL); }
void DDX_CBString(CDataExchange* dx, int id, CString& value) { ExchangeString(dx, id, value, true, false); }
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) { ExchangeString(dx, id, value, true, true); }
void DDX_LBString(CDataExchange* dx, int id, CString& value) { ExchangeString(dx, id, value, false, false); }

// Binds the object on the first exchange, normally the one from OnInitDialog. Later exchanges find
// it bound and do nothing, since subclassing the same window again would be wrong.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND c = dx->PrepareCtrl(id);
  control.SubclassWindow(c);
}

// Acts when reading from the controls and leaves the filling alone. Both limits are allowed
// values, and the variable has already been assigned by the exchange before it.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2.", Num(minValue), Num(maxValue));
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2.", Num(minValue), Num(maxValue));
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) {
  if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2.", Num(minValue), Num(maxValue));
}

// The limits in the message use the same number of digits as DDX_Text shows for this type, so they
// look like what the user can type.
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue) {
  if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    RangeFail(dx, AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2.", Num(minValue, DBL_DIG),
              Num(maxValue, DBL_DIG));
}

void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float minValue, float maxValue) {
  if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    RangeFail(dx, AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2.", Num(minValue, FLT_DIG),
              Num(maxValue, FLT_DIG));
}

// When filling, limits what can be typed into the control prepared last; when reading, checks the
// length again, because text put there by the program is not held to that limit.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_hWndLastControl) ::SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
    return;
  }
  if (value.GetLength() > count) {
    AfxMessageBox(Prompt(AFX_IDP_PARSE_STRING_SIZE, "Enter no more than %1 characters.", Num(count)), MB_ICONEXCLAMATION,
                  AFX_IDP_PARSE_STRING_SIZE);
    dx->Fail();
  }
}

// Property pages.

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  // Without a caption of its own the page's tab shows the title of its dialog template.
  if (captionId) m_strCaption.LoadString(captionId);
}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : CDialog(templateName) {
  if (captionId) m_strCaption.LoadString(captionId);
}

// Refills the controls each time the page comes up, so it shows what other pages may have changed
// meanwhile. An override that returns FALSE keeps the page from being shown.
BOOL CPropertyPage::OnSetActive() {
  if (m_hWnd) UpdateData(FALSE);
  return TRUE;
}

// Saves and checks the page before it is left; FALSE keeps the sheet on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// The variables need no saving here: the page stored them when it was left, or through
// OnKillActive at the start of the sheet's Apply.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

// Does not call the CDialog version, which would end the dialog; closing is the sheet's part.
// OnCancel keeps to the same rule.
void CPropertyPage::OnOK() { m_bModified = FALSE; }
void CPropertyPage::OnCancel() { OnReset(); }

void CPropertyPage::SetModified(BOOL changed) {
  // Stored before the message is sent, because the sheet looks at the flags of its pages while
  // handling it.
  m_bModified = changed;
  if (m_pSheet && m_pSheet->m_hWnd) ::SendMessageA(m_pSheet->m_hWnd, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
  if (m_pSheet && m_pSheet->m_hWnd) return FALSE;  // the sheet, further up, takes it
  return CDialog::PreTranslateMessage(msg);
}

void CPropertyPage::CancelToClose() {
  if (m_pSheet && m_pSheet->m_hWnd) ::SendMessageA(m_pSheet->m_hWnd, PSM_CANCELTOCLOSE, 0, 0);
}

// Property sheets.

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

namespace {

constexpr const char* kSheetTemplate = "AfxPropertySheet";
// In dialog units, as a first estimate; FitTabToPages corrects the layout for the real font.
constexpr short kTabHeight = 14;
constexpr int kTabControlId = 0x3020;

// A page's tab text: its caption, else its dialog's.
CString PageCaption(const CPropertyPage& page) {
  CString caption = page.m_strCaption;
  if (caption.IsEmpty())
    if (const platform::DialogTemplate* t = platform::FindDialog(AfxGetResourceHandle(), page.m_lpszTemplateName))
      caption = t->caption.c_str();
  return caption;
}

// Builds the sheet's dialog from its pages' sizes: the pages under a tab row,
// the buttons under the pages.
HINSTANCE SheetModule(const CPropertySheet& sheet, DWORD exStyle) {
  // One module serves all sheets. Each call adds a template under the same name, so it has to run
  // right before the dialog is made from it.
  static HINSTANCE module = platform::CreateResourceModule("afx-sheets");
  // The tab control's window class must be registered before a template that names it is used.
  InitCommonControls();
  // The smallest page area in dialog units. It also keeps the sheet wide enough for its four
  // buttons.
  short cx = 212, cy = 114;
  for (CPropertyPage* p : sheet.m_pages)
    if (const platform::DialogTemplate* t = platform::FindDialog(AfxGetResourceHandle(), p->m_lpszTemplateName)) {
      cx = std::max(cx, t->cx);
      cy = std::max(cy, t->cy);
    }
  platform::DialogTemplate d;
  d.caption = sheet.m_strCaption.str();
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.exStyle = exStyle | WS_EX_CONTROLPARENT;
  // For a page area of 212 by 114 the sheet is 230 by 162. The buttons stand at y 142 and start at
  // x 230 - 224 = 6; the last ends at 6 + 168 + 50 = 224, which leaves 6 units on the right too.
  d.cx = static_cast<short>(cx + 18);
  d.cy = static_cast<short>(cy + kTabHeight + 34);
  short by = static_cast<short>(cy + kTabHeight + 14), bx = static_cast<short>(d.cx - 4 * 56);
  // The order is the tab order, and Apply must stay the fourth entry because it is removed by its
  // position.
  d.items = {{WC_TABCONTROLA, "", kTabControlId, WS_TABSTOP | WS_VISIBLE | WS_GROUP, 0, 7, 7, static_cast<short>(cx + 4),
              static_cast<short>(cy + kTabHeight + 4)},
             {"Button", "OK", IDOK, WS_TABSTOP | WS_VISIBLE | WS_GROUP | BS_DEFPUSHBUTTON, 0, bx, by, 50, 14},
             {"Button", "Cancel", IDCANCEL, WS_TABSTOP | WS_VISIBLE | BS_PUSHBUTTON, 0, static_cast<short>(bx + 56), by, 50, 14},
             {"Button", "&Apply", static_cast<int>(ID_APPLY_NOW), WS_TABSTOP | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 0,
              static_cast<short>(bx + 112), by, 50, 14},
             {"Button", "Help", IDHELP, WS_TABSTOP | BS_PUSHBUTTON | ((sheet.m_dwFlags & PSH_HASHELP) ? WS_VISIBLE : 0), 0,
              static_cast<short>(bx + 168), by, 50, 14}};
  // Help keeps its place, so the row has a gap. Code that looks for the Apply button has to cope
  // with its absence.
  if (sheet.m_dwFlags & PSH_NOAPPLYNOW) d.items.erase(d.items.begin() + 3);
  platform::AddDialog(module, kSheetTemplate, std::move(d));
  return module;
}

// The sheet's template gives the tab control its pages' size in dialog units,
// but the tab row's height and the margins around the display area follow the
// font: the tab control grows until its display area holds the largest page,
// the buttons move with its bottom right corner and the sheet grows as much.
void FitTabToPages(CPropertySheet& sheet) {
  HWND tab = sheet.GetTabControl();
  if (!tab) return;
  RECT need{0, 0, 0, 0};
  for (CPropertyPage* page : sheet.m_pages)
    if (const platform::DialogTemplate* t = platform::FindDialog(AfxGetResourceHandle(), page->m_lpszTemplateName)) {
      // In pixels, to match the window rectangles below; width and height may come from different
      // pages.
      const RECT page = platform::DialogWindowRect(*t);
      need.right = std::max(need.right, page.right - page.left);
      need.bottom = std::max(need.bottom, page.bottom - page.top);
    }
  ::SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&need));
  RECT tr{};
  ::GetWindowRect(tab, &tr);
  // The enlarged rectangle can start at negative coordinates, so sizes are compared, not edges.
  // The control grows but does not shrink: with 420 pixels needed and 400 there, dx is 20, and the
  // buttons and the sheet's right edge move by 20.
  const int dx = std::max(0, static_cast<int>((need.right - need.left) - (tr.right - tr.left)));
  const int dy = std::max(0, static_cast<int>((need.bottom - need.top) - (tr.bottom - tr.top)));
  if (dx == 0 && dy == 0) return;
  constexpr UINT kResize = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(tab, nullptr, 0, 0, tr.right - tr.left + dx, tr.bottom - tr.top + dy, kResize);
  for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW), IDHELP})
    if (HWND button = ::GetDlgItem(sheet.m_hWnd, id)) {
      const RECT br = RectInParent(button);
      ::SetWindowPos(button, nullptr, br.left + dx, br.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  RECT sr{};
  ::GetWindowRect(sheet.m_hWnd, &sr);
  ::SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, sr.right - sr.left + dx, sr.bottom - sr.top + dy, kResize);
}

// The counterpart of AfxDlgProc for sheets. Here lParam must hold a CPropertySheet pointer, and
// OnInitDialog is called directly instead of through the window procedure.
INT_PTR AfxSheetProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd)) return FALSE;
  auto* sheet = reinterpret_cast<CPropertySheet*>(lParam);
  sheet->SubclassWindow(hwnd);
  FitTabToPages(*sheet);  // before the sheet is centred, and before its own OnInitDialog
  return InitCentred(hwnd, sheet, [&] { return static_cast<INT_PTR>(sheet->OnInitDialog()); });
}

}  // namespace

// The page to start with is just noted, as no pages exist yet; OnInitDialog checks it against the
// final list.
CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_nActive(static_cast<int>(selectPage)) {
  if (captionId) m_strCaption.LoadString(captionId);
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent), m_nActive(static_cast<int>(selectPage)) {}

// Takes a window that is still up along with the object, so it is not left without one.
CPropertySheet::~CPropertySheet() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

// Keeps the pointer without taking ownership, so the page must live as long as the sheet uses it.
// Pages go in before the window is made, since OnInitDialog creates the tabs from this list.
void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_pSheet = this;
  m_pages.push_back(page);
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
  int i = GetPageIndex(page);
  if (i < 0) return;
  if (page->m_hWnd) page->DestroyWindow();
  m_pages.erase(m_pages.begin() + i);
  // With three pages and the last one active, removing that one moves the index from 2 to 1;
  // removing the sole page makes it -1, meaning none.
  if (m_nActive >= GetPageCount()) m_nActive = GetPageCount() - 1;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i] == page) return static_cast<int>(i);
  return -1;
}

// Null while no page is active, as during the start of OnInitDialog, so callers test for it.
CPropertyPage* CPropertySheet::GetActivePage() const {
  return m_nActive >= 0 && m_nActive < GetPageCount() ? m_pages[static_cast<size_t>(m_nActive)] : nullptr;
}

BOOL CPropertySheet::PreCreateWindow(CREATESTRUCTA& cs) { return TRUE; }

HWND CPropertySheet::GetTabControl() const { return m_hWnd ? ::GetDlgItem(m_hWnd, kTabControlId) : nullptr; }

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  // Before the window exists the choice is merely stored, for OnInitDialog to carry out.
  if (!m_hWnd) {
    m_nActive = index;
    return TRUE;
  }
  CPropertyPage* old = GetActivePage();
  if (old == m_pages[static_cast<size_t>(index)]) return TRUE;
  // The old page saves and checks its fields first; when it refuses, nothing has changed yet.
  if (old && old->m_hWnd && !old->OnKillActive()) return FALSE;
  return ShowPage(index, false);
}

// Brings up a page whose index is valid and whose predecessor has already agreed to go; callers
// see to both. The new page is accepted before the old one is hidden, so a refusal leaves the
// sheet as it was.
BOOL CPropertySheet::ShowPage(int index, bool byUser) {
  CPropertyPage* old = GetActivePage();
  CPropertyPage* page = m_pages[static_cast<size_t>(index)];
  HWND tab = GetTabControl();
  if (!page->m_hWnd) {
    // Made, a page's dialog gives its first control the keyboard; where it
    // is not to take it, the keyboard goes back (to the tabs).
    HWND before = ::GetFocus();
    // The dialog is first made as its template says, perhaps as a captioned popup, and then turned
    // into a plain child so that it can sit inside the sheet.
    if (!page->Create(page->m_lpszTemplateName, this)) return FALSE;
    if (!byUser && before != ::GetFocus() && ::IsWindow(before) && ::IsChild(m_hWnd, before)) ::SetFocus(before);
    ::SetWindowLongA(page->m_hWnd, GWL_STYLE,
                     static_cast<LONG>((page->GetStyle() & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD));
    // The page sits in the tab control's display area, above the control.
    RECT area{9, 7 + kTabHeight + 2, 0, 0};
    ::MapDialogRect(m_hWnd, &area);
    // The fixed position above serves when there is no tab control; otherwise the control's own
    // rectangle is reduced to its display area.
    if (tab) {
      area = RectInParent(tab);
      ::SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    }
    RECT pr;
    ::GetWindowRect(page->m_hWnd, &pr);
    ::SetWindowPos(page->m_hWnd, HWND_TOP, area.left, area.top, pr.right - pr.left, pr.bottom - pr.top, SWP_NOACTIVATE);
  }
  if (!page->OnSetActive()) {
    // A click has already moved the tab selection, so it is set back to the page that stays. The
    // index still names that page, as it changes further down.
    if (tab) ::SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
    return FALSE;
  }
  HWND focus = ::GetFocus();
  // Noted before the old page is hidden, because hiding a window that holds the focus takes it
  // away.
  bool focusInOld = old && old->m_hWnd && focus && (focus == old->m_hWnd || ::IsChild(old->m_hWnd, focus));
  if (old && old->m_hWnd && old != page) old->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
  m_nActive = index;
  if (tab && ::SendMessageA(tab, TCM_GETCURSEL, 0, 0) != index) ::SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  // The keyboard follows when the user turned the page or when it would be left in the hidden one;
  // otherwise it stays put. A page without a tab stop leaves it to the tabs, or else to the sheet.
  if (byUser || focusInOld) {
    HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE);
    ::SetFocus(first ? first : (tab ? tab : m_hWnd));
  }
  return TRUE;
}

// Handles Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up; a negative key state means
// that the key is down, and Alt rules them out. True means the key is used up, even if the page
// did not change.
bool CPropertySheet::TurnPage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || ::GetKeyState(VK_CONTROL) >= 0 || ::GetKeyState(VK_MENU) < 0) return false;
  int step = 0;
  if (msg.wParam == VK_TAB) step = ::GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
  else if (msg.wParam == VK_NEXT) step = 1;
  else if (msg.wParam == VK_PRIOR) step = -1;
  int n = GetPageCount();
  if (step == 0 || n == 0) return false;
  // Adding n keeps the remainder from going negative: from page 0 of 3, a step back gives (0 - 1 +
  // 3) % 3 = 2.
  int next = ((m_nActive < 0 ? 0 : m_nActive) + step + n) % n;
  if (next == m_nActive) return true;
  CPropertyPage* old = GetActivePage();
  if (old && old->m_hWnd && !old->OnKillActive()) return true;  // the page keeps the sheet on it
  ShowPage(next, true);
  return true;
}

// Also covers controls inside the pages, as they are descendants of the sheet; the pages leave
// these keys to it.
BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageA(m_hWnd, msg);
  return FALSE;
}

BOOL CPropertySheet::OnInitDialog() {
  SetWindowText(m_strCaption);
  if (HWND tab = GetTabControl())
    for (int i = 0; i < GetPageCount(); ++i) {
      CString caption = PageCaption(*m_pages[static_cast<size_t>(i)]);
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(caption.GetString());
      ::SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
  int first = m_nActive;
  // With the index still set, SetActivePage would take the wanted page for the active one and
  // return without making it. An invalid or refused start page falls back to the first.
  m_nActive = -1;
  if (!SetActivePage(first < GetPageCount() && first >= 0 ? first : 0)) SetActivePage(0);
  // The first focus goes into the active page, to its first tab stop (an
  // edit's text all selected), so that typing goes to the page; a page
  // without one leaves it to the sheet's own first control.
  constexpr LRESULT kHasSetSel = 0x0008;  // the control selects its text when focused by the keyboard
  CPropertyPage* page = GetActivePage();
  if (!page || !page->m_hWnd) return TRUE;
  for (HWND c : platform::ChildWindows(page->m_hWnd)) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(c, GWL_STYLE));
    // A tab stop counts when it is visible and not disabled; the comparison requires the disabled
    // bit to be clear.
    if ((style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) != (WS_TABSTOP | WS_VISIBLE)) continue;
    c = platform::DialogStopOf(c);  // a group of radio buttons at its checked one
    ::SetFocus(c);
    // The focus is checked because a control may pass it on when it gets it.
    if (::GetFocus() == c && (::SendMessageA(c, WM_GETDLGCODE, 0, 0) & kHasSetSel))
      ::SendMessageA(c, EM_SETSEL, 0, -1);
    return FALSE;  // the focus is set
  }
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  AfxWinInit();
  CREATESTRUCTA cs{};
  cs.dwExStyle = 0;
  // A derived sheet can adjust the window here; the extended style is what is taken over from it.
  PreCreateWindow(cs);
  HINSTANCE module = SheetModule(*this, cs.dwExStyle);
  m_bModal = TRUE;
  m_bEnded = FALSE;
  // The answer for a sheet that closes without a call to EndDialog.
  m_nResult = IDCANCEL;
  INT_PTR r = DialogBoxParamA(module, kSheetTemplate, OwnerFor(m_pParentWnd), AfxSheetProc, reinterpret_cast<LPARAM>(this));
  m_bModal = FALSE;
  // ShowPage makes a page when its handle is null, so clearing the handles lets the same sheet be
  // run again.
  for (CPropertyPage* p : m_pages) p->m_hWnd = nullptr;  // the pages went with the sheet
  return r == -1 ? -1 : m_nResult;
}

// The style argument is ignored. Without a parent the sheet has no owner, unlike a modeless
// dialog, which takes the main window.
BOOL CPropertySheet::Create(CWnd* parent, DWORD, DWORD exStyle) {
  AfxWinInit();
  m_pParentWnd = parent;
  CREATESTRUCTA cs{};
  cs.dwExStyle = exStyle;
  PreCreateWindow(cs);
  HINSTANCE module = SheetModule(*this, cs.dwExStyle);
  HWND h = CreateDialogParamA(module, kSheetTemplate, parent ? parent->m_hWnd : nullptr, AfxSheetProc,
                              reinterpret_cast<LPARAM>(this));
  // The template does not carry WS_VISIBLE, so the sheet has to be shown explicitly.
  if (h) ::ShowWindow(h, SW_SHOW);
  return h != nullptr;
}

void CPropertySheet::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = TRUE;
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

// Checks the active page, then applies the pages in order. The others passed their check when they
// were left, and those not yet shown have no window and are skipped. A page that refuses is
// brought up and ends the run, though the pages before it have already applied.
BOOL CPropertySheet::Apply() {
  CPropertyPage* active = GetActivePage();
  if (active && active->m_hWnd && !active->OnKillActive()) return FALSE;
  for (CPropertyPage* p : m_pages)
    if (p->m_hWnd && !p->OnApply()) {
      SetActivePage(p);
      return FALSE;
    }
  if (CWnd* apply = GetDlgItem(static_cast<int>(ID_APPLY_NOW))) apply->EnableWindow(FALSE);
  return TRUE;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // A null lParam is a command without a control. Otherwise the button must belong to the sheet
  // itself, so one in a page with the same id is not mistaken for it.
  if (HIWORD(wParam) == BN_CLICKED && (lParam == 0 || ::GetParent(reinterpret_cast<HWND>(lParam)) == m_hWnd)) {
    switch (id) {
      case IDOK:
        if (Apply()) EndDialog(IDOK);
        return TRUE;
      case IDCANCEL: {
        if (m_bCancelToClose) {  // "Close": nothing left to undo
          EndDialog(IDOK);
          return TRUE;
        }
        CPropertyPage* active = GetActivePage();
        // The active page may refuse the cancel; once it agrees, the pages that were made are told
        // to reset.
        if (active && active->m_hWnd && !active->OnQueryCancel()) return TRUE;
        for (CPropertyPage* p : m_pages)
          if (p->m_hWnd) p->OnCancel();
        EndDialog(IDCANCEL);
        return TRUE;
      }
      case ID_APPLY_NOW:
        Apply();
        return TRUE;
      case IDHELP:
        if (CPropertyPage* active = GetActivePage())
          ::SendMessageA(active->m_hWnd, WM_COMMANDHELP, 0, 0);
        return TRUE;
      default:
        break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PSM_SETCURSEL:
      return SetActivePage(static_cast<int>(wParam));
    case PSM_GETCURRENTPAGEHWND: {
      CPropertyPage* p = GetActivePage();
      return reinterpret_cast<LRESULT>(p ? p->m_hWnd : nullptr);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      bool any = message == PSM_CHANGED;
      // A page that reports no changes does not switch Apply off while another still has some:
      // with pages A and B modified, the button stays enabled until both are clear.
      for (CPropertyPage* p : m_pages) any = any || p->m_bModified;
      if (CWnd* apply = GetDlgItem(static_cast<int>(ID_APPLY_NOW))) apply->EnableWindow(any);
      return 0;
    }
    case PSM_CANCELTOCLOSE:
      m_bCancelToClose = TRUE;
      if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText("Close");
      if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
      return 0;
    case PSM_APPLY:
      return Apply();
    // The tab control asks with TCN_SELCHANGING and reports with TCN_SELCHANGE. The old page saves
    // itself in the first step, so the second calls ShowPage directly; SetActivePage would ask the
    // page again.
    case WM_NOTIFY: {
      // The user picks a tab: the active page may refuse to go.
      auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (!hdr || hdr->hwndFrom != GetTabControl()) break;
      if (hdr->code == TCN_SELCHANGING) {
        CPropertyPage* old = GetActivePage();
        // A nonzero answer forbids the change of tab.
        return old && old->m_hWnd && !old->OnKillActive();
      }
      if (hdr->code == TCN_SELCHANGE) {
        // A click from elsewhere takes the keyboard into the new page; the
        // arrows on the tabs keep it there, to go on turning them.
        int index = static_cast<int>(::SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
        if (index >= 0 && index < GetPageCount() && index != m_nActive) ShowPage(index, ::GetFocus() != hdr->hwndFrom);
        return 0;
      }
      break;
    }
    default:
      if (message == platform::DialogKeyMessage() && lParam) return TurnPage(*reinterpret_cast<const MSG*>(lParam));
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Common dialogs.

namespace {

// A missing or empty field gives the fallback, but text that is not a number gives 0, so callers
// limit the result where it matters.
int Field(const platform::CommonDialogRecord& r, const char* key, int fallback) {
  auto it = r.fields.find(key);
  return it == r.fields.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
}

CString FieldText(const platform::CommonDialogRecord& r, const char* key) {
  auto it = r.fields.find(key);
  return it == r.fields.end() ? CString() : CString(it->second);
}

}  // namespace

// There is no template, as the driver draws the dialog. The structure points into this object's
// own buffer and filter text, so a copied object would still point into the first one.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), m_bOpenFileDialog(openFileDialog) {
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = defExt;
  m_ofn.hwndOwner = OwnerFor(parent);
  if (fileName) lstrcpynA(m_szFileName, fileName, MAX_PATH);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  if (filter) {
    // "Text|*.txt||" becomes "Text", null, "*.txt", null, null, the list form the structure
    // expects.
    std::string f = filter;
    for (auto& c : f)
      if (c == '|') c = '\0';
    // The length is passed along, since the text now has nulls inside and would otherwise end at
    // the first.
    m_strFilter = CString(f.data(), static_cast<int>(f.size()));
    m_ofn.lpstrFilter = m_strFilter.GetString();
  }
}

namespace {

// The extension the file type `index` (from 1) of a filter names by its
// first pattern ("*.txt;*.dat" gives "txt"), empty for one such as "*.*".
std::string TypeExtension(const char* filter, DWORD index) {
  if (!filter || index == 0) return std::string();
  const char* p = filter;
  for (DWORD k = 1; *p; ++k) {
    const char* pattern = p + std::strlen(p) + 1;
    if (!*pattern) break;
    if (k == index) {
      std::string first(pattern, std::strcspn(pattern, ";"));
      if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return std::string();
      std::string ext = first.substr(2);
      // An extension with a further dot is refused too, so "*.tar.gz" gives nothing.
      return ext.find_first_of("*?.") == std::string::npos ? ext : std::string();
    }
    p = pattern + std::strlen(pattern) + 1;
  }
  return std::string();
}

// The folder a chosen name is in ("." for a bare name).
std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // "/tmp/a.txt" gives "/tmp", and "/a.txt" gives "/" instead of an empty string.
  return slash == 0 ? "/" : file.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  // Taking the error code keeps this from throwing; a path that cannot be examined counts as no
  // folder.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  // The type list as "Name|pattern|..." for the driver.
  std::string filter;
  if (m_ofn.lpstrFilter)
    for (const char* p = m_ofn.lpstrFilter; *p; p += std::strlen(p) + 1) filter += std::string(p) + "|";
  std::string typed;  // a refused name comes back as it was typed, to be corrected
  // Each refused name starts another round, and the limit ends the exchange with a driver that
  // keeps giving the same answer.
  for (int round = 0; round < 8; ++round) {
    platform::CommonDialogRecord rec;
    rec.kind = m_bOpenFileDialog ? "open" : "save";
    rec.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? "Open" : "Save As");
    rec.fields["file"] = !typed.empty() ? typed : m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    rec.fields["filter"] = filter;
    rec.fields["type"] = std::to_string(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    if (round == 0) OnInitDialog();
    platform::RunCommonDialog(rec);
    if (!rec.ok) return IDCANCEL;
    DWORD type = static_cast<DWORD>(Field(rec, "type", 1));
    // An index of 0 in the structure counts as the first type, so it is not seen as a change.
    if (type != (m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1)) {
      m_ofn.nFilterIndex = type;
      OnTypeChange();
      OnLBSelChangedNotify(kFileTypeList, type - 1, CD_LBSELCHANGE);
    }
    CString file = FieldText(rec, "file");
    // Without an extension the file takes that of the type chosen (its
    // first pattern, when it names one), else the default one.
    if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt && !file.IsEmpty()) {
      int slash = std::max(file.ReverseFind('/'), file.ReverseFind('\\'));
      // A dot before the last slash belongs to a folder: "dir.d/file" still needs an extension. A
      // bare "file" has neither, and -1 <= -1 holds, so it gets one as well.
      if (file.ReverseFind('.') <= slash) {
        const std::string chosen = TypeExtension(m_ofn.lpstrFilter, type);
        file = file + "." + (chosen.empty() ? std::string(m_ofn.lpstrDefExt) : chosen).c_str();
      }
    }
    if (file.IsEmpty()) return IDCANCEL;
    typed = FieldText(rec, "file").GetString();
    // A name the dialog's buffer cannot hold whole is refused rather than cut
    // short: the file would be saved or looked for under another name.
    if (file.GetLength() >= static_cast<int>(MAX_PATH)) {
      CString text;
      text.Format("%s\nThe file name is too long.\nPlease choose a name of at most %d characters.",
                  file.GetString(), MAX_PATH - 1);
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      continue;
    }
    // A name in a folder that is not there, or (saving) in one that takes no
    // new file, is refused and the dialog stays for another choice.
    const std::string folder = FolderOf(file.GetString());
    if ((m_ofn.Flags & OFN_PATHMUSTEXIST) && !IsFolder(folder)) {
      CString text;
      text.Format("%s\nPath does not exist.\nPlease verify the correct path was given.", file.GetString());
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      continue;
    }
    // Making a file in a folder needs both write and search permission on it. A folder that is not
    // there is left to the path check above, which depends on its own flag.
    if (!m_bOpenFileDialog && !(m_ofn.Flags & OFN_NOTESTFILECREATE) && IsFolder(folder) &&
        ::access(folder.c_str(), W_OK | X_OK) != 0) {
      CString text;
      text.Format("%s\nAccess denied: no file can be made in this folder.\nPlease choose another folder.",
                  file.GetString());
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      continue;
    }
    // 0xFFFFFFFF is the answer of GetFileAttributesA for a file it cannot find.
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && GetFileAttributesA(file) == 0xFFFFFFFF) {
      CString text;
      text.Format("%s\nFile not found.\nPlease verify the correct file name was given.", file.GetString());
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      continue;
    }
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && GetFileAttributesA(file) != 0xFFFFFFFF) {
      CString text;
      text.Format("%s already exists.\nDo you want to replace it?", file.GetString());
      // No is the default: Enter, or a run that answers every question with
      // its default button, keeps the existing file.
      if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) continue;
    }
    // The result is stored before the hook runs, so OnFileNameOK can use the name functions. For
    // "/tmp/a.txt" the name starts at offset 5 and the extension at 7; 0 means no extension.
    lstrcpynA(m_szFileName, file, MAX_PATH);
    m_strPath = m_szFileName;
    int slash = std::max(m_strPath.ReverseFind('/'), m_strPath.ReverseFind('\\'));
    int dot = m_strPath.ReverseFind('.');
    m_ofn.nFileOffset = static_cast<WORD>(slash + 1);
    m_ofn.nFileExtension = static_cast<WORD>(dot > slash ? dot + 1 : 0);
    if (OnFileNameOK()) continue;  // the hook refused the name: the dialog stays
    return IDOK;
  }
  std::fprintf(stderr, "file dialog: no acceptable name chosen; cancelled\n");
  return IDCANCEL;
}

CString CFileDialog::GetFileName() const {
  int slash = std::max(m_strPath.ReverseFind('/'), m_strPath.ReverseFind('\\'));
  return m_strPath.Mid(slash + 1);
}

// The last dot decides: "a.tar.gz" has the extension "gz" and the title "a.tar".
CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

void CFileDialog::SetControlText(int id, LPCSTR text) { m_controlTexts.emplace_back(id, CString(text)); }

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), m_color(initial), m_dwFlags(flags) {}

// Shared by all colour dialogs for the life of the program; an accepted dialog overwrites it, a
// cancelled one does not.
COLORREF* CColorDialog::GetSavedCustomColors() {
  static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return custom;
}

INT_PTR CColorDialog::DoModal() {
  platform::CommonDialogRecord rec;
  rec.kind = "color";
  rec.title = "Color";
  rec.fields["color"] = std::to_string(m_color);
  COLORREF* custom = GetSavedCustomColors();
  for (int i = 0; i < 16; ++i) rec.fields["custom" + std::to_string(i)] = std::to_string(custom[i]);
  platform::RunCommonDialog(rec);
  if (!rec.ok) return IDCANCEL;
  // The mask keeps the three colour bytes. A missing field reads as 0, which is black.
  m_color = static_cast<COLORREF>(std::strtoul(FieldText(rec, "color"), nullptr, 10)) & 0xFFFFFF;
  for (int i = 0; i < 16; ++i)
    custom[i] = static_cast<COLORREF>(std::strtoul(FieldText(rec, ("custom" + std::to_string(i)).c_str()), nullptr, 10)) & 0xFFFFFF;
  return IDOK;
}

CFontDialog::CFontDialog(LPCSTR face, int pointSize, CWnd* parent)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), m_strFace(face ? face : "Arial"), m_nPointSize(pointSize) {}

INT_PTR CFontDialog::DoModal() {
  platform::CommonDialogRecord rec;
  rec.kind = "font";
  rec.title = "Font";
  rec.fields = {{"face", m_strFace.str()},
                {"size", std::to_string(m_nPointSize)},
                {"weight", std::to_string(m_nWeight)},
                {"italic", m_bItalic ? "1" : "0"}};
  platform::RunCommonDialog(rec);
  if (!rec.ok) return IDCANCEL;
  m_strFace = FieldText(rec, "face");
  // A missing size or weight keeps its present value, while a missing italic field turns italic
  // off.
  m_nPointSize = std::clamp(Field(rec, "size", m_nPointSize), 1, 1638);
  m_nWeight = std::clamp(Field(rec, "weight", m_nWeight), 0, 1000);
  m_bItalic = Field(rec, "italic", 0) != 0;
  return IDOK;
}

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), m_bPrintSetupOnly(printSetupOnly), m_dwFlags(flags) {}

INT_PTR CPrintDialog::DoModal() {
  platform::CommonDialogRecord rec;
  rec.kind = m_bPrintSetupOnly ? "printsetup" : "print";
  rec.title = m_bPrintSetupOnly ? "Print Setup" : "Print";
  // "printers" offers the printers there are, one a line, the default first.
  std::string printers;
  for (const std::string& name : platform::PrinterNames()) printers += name + "\n";
  rec.fields = {{"from", std::to_string(m_nFromPage)}, {"to", std::to_string(m_nToPage)},
                {"copies", std::to_string(m_nCopies)}, {"printer", m_strPrinter.str()}, {"file", m_strFile.str()},
                {"printers", printers}};
  platform::RunCommonDialog(rec);
  if (!rec.ok) return IDCANCEL;
  int from = Field(rec, "from", m_nFromPage), to = Field(rec, "to", m_nToPage);
  // 0xFFFF stands for an open end and is replaced before the check, which it would fail in a
  // document with fewer pages.
  if (to == 0xFFFF) to = m_nMaxPage;  // no last page given: to the end
  if (!(m_dwFlags & PD_NOPAGENUMS) && (from < m_nMinPage || to > m_nMaxPage || from > to)) {
    CString text;
    text.Format("This value is not within the page range.\nEnter a number between %d and %d.", m_nMinPage, m_nMaxPage);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    // Returns before anything is stored, so a range that is refused leaves the earlier choices
    // unchanged.
    return IDCANCEL;
  }
  m_nFromPage = from;
  m_nToPage = to;
  // The pair 1 and 0xFFFF means the whole document and sets no flag; another pair counts as a
  // range, also 1 to 10 where 10 is the last page.
  if (from != 1 || to != 0xFFFF) m_dwFlags |= PD_PAGENUMS;
  m_nCopies = std::clamp(Field(rec, "copies", 1), 1, 9999);
  m_strPrinter = FieldText(rec, "printer");
  if (m_strPrinter.IsEmpty()) m_strPrinter = kDefaultPrinterName;
  m_strFile = FieldText(rec, "file");
  if (!m_strFile.IsEmpty() && !(m_dwFlags & PD_HIDEPRINTTOFILE)) m_dwFlags |= PD_PRINTTOFILE;
  m_pd.Flags = m_dwFlags;
  m_pd.nFromPage = static_cast<WORD>(m_nFromPage);
  m_pd.nToPage = static_cast<WORD>(m_nToPage);
  m_pd.nCopies = static_cast<WORD>(m_nCopies);
  // Done before a device context is made, which takes its settings from this memory. GetDevMode
  // returns it locked, so it is unlocked after use.
  if (DEVMODEA* mode = GetDevMode()) {
    mode->dmCopies = static_cast<short>(m_nCopies);
    lstrcpynA(reinterpret_cast<char*>(mode->dmDeviceName), m_strPrinter, CCHDEVICENAME);
    ::GlobalUnlock(m_pd.hDevMode);
  }
  if (!m_bPrintSetupOnly && (m_dwFlags & PD_RETURNDC)) CreatePrinterDC();
  return IDOK;
}

// The device context and the settings memory belong to this object; neither can be used after it
// is gone.
CPrintDialog::~CPrintDialog() {
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  if (m_pd.hDevMode) {
    ::GlobalUnlock(m_pd.hDevMode);
    ::GlobalFree(m_pd.hDevMode);
  }
}

// Makes the settings on first use, with portrait letter paper and one copy, and locks them in both
// cases: the caller must unlock after each successful call.
DEVMODEA* CPrintDialog::GetDevMode() {
  if (!m_pd.hDevMode) {
    m_pd.hDevMode = ::GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* mode = static_cast<DEVMODEA*>(::GlobalLock(m_pd.hDevMode));
    if (!mode) return nullptr;
    lstrcpynA(reinterpret_cast<char*>(mode->dmDeviceName), m_strPrinter, CCHDEVICENAME);
    mode->dmSize = sizeof(DEVMODEA);
    // Names the fields that hold valid values; the rest are zero, as GHND clears the memory.
    mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmPaperSize = DMPAPER_LETTER;
    mode->dmCopies = 1;
    return mode;
  }
  return static_cast<DEVMODEA*>(::GlobalLock(m_pd.hDevMode));
}

// Replaces an earlier device context, so a handle fetched before this call is no longer valid.
HDC CPrintDialog::CreatePrinterDC() {
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  const DEVMODEA* mode = GetDevMode();
  if (mode) ::GlobalUnlock(m_pd.hDevMode);  // GetDevMode locked it once more
  // Output goes to a file when both the flag and a name are set; otherwise no output file is
  // passed.
  bool toFile = (m_dwFlags & PD_PRINTTOFILE) && !m_strFile.IsEmpty();
  m_pd.hDC = ::CreateDCA(nullptr, m_strPrinter, toFile ? static_cast<LPCSTR>(m_strFile) : nullptr, mode);
  return m_pd.hDC;
}

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : CDialog(static_cast<LPCSTR>(nullptr), parent), m_dwFlags(flags) {}

INT_PTR CPageSetupDialog::DoModal() {
  platform::CommonDialogRecord rec;
  rec.kind = "pagesetup";
  rec.title = "Page Setup";
  char margins[64];
  std::snprintf(margins, sizeof margins, "%d,%d,%d,%d", m_rtMargin.left, m_rtMargin.top, m_rtMargin.right,
                m_rtMargin.bottom);
  rec.fields = {{"paper", m_strPaper.str()}, {"margins", margins}};
  platform::RunCommonDialog(rec);
  if (!rec.ok) return IDCANCEL;
  m_strPaper = FieldText(rec, "paper");
  RECT r{};
  // The margins are taken over when all four numbers are there and none is negative; "10,10,-1,10"
  // or "10,10" leaves the old ones. The paper name is accepted either way.
  if (std::sscanf(FieldText(rec, "margins"), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4 &&
      r.left >= 0 && r.top >= 0 && r.right >= 0 && r.bottom >= 0)
    m_rtMargin = r;
  return IDOK;
}

// Either pointer may be null when that value is not wanted; the smallest margins are reported as
// zero.
void CPageSetupDialog::GetMargins(LPRECT margins, LPRECT minMargins) const {
  if (margins) *margins = m_rtMargin;
  if (minMargins) *minMargins = RECT{0, 0, 0, 0};
}
