/*
 * Runs the about box, the scrolling credits and the module report opened from it, and a separate
 * splash window. The credits and splash windows share CreateCentredPopup; both load a picture and
 * start a timer in OnCreate, give up what they hold in OnClose, and delete themselves in
 * PostNcDestroy. The report dialog posts itself a command that leads to FillReport, which walks
 * several settings sections and has ReportEntry append the text for a key, asking the module hook
 * for version and folder.
 */
#include "mainframe/KAboutDlg.h"
#include "platform/core/mapwindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Bitmaps.h"
#include "foundation/Settings.h"
#include "foundation/Utilities.h"

namespace {

constexpr COLORREF kLogoKey = RGB(128, 0, 128);
constexpr COLORREF kPictureKey = RGB(0, 128, 0);
constexpr UINT IDC_VERSION_LINE = 1312;
constexpr UINT IDC_SYSTEM_INFO = 1135;
constexpr UINT IDC_CREDITS = 1103;
constexpr UINT IDS_VERSION_LINE = 12027;
constexpr UINT IDC_COPY = 1303;
constexpr UINT IDC_REPORT = 1304;
// Posted by the report dialog to itself. It must fit in 16 bits, since OnCommand looks at the low
// word, and must differ from the ids of the dialog's controls.
constexpr UINT kFillReport = 20000;
constexpr int kLabelChars = 18;

std::string LoadText(UINT id) {
  char text[256] = "";
  ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The string with its "\n" as line ends of an edit control.
std::string Lines(const std::string& text) {
  // The text must come with bare "\n": a "\r\n" already in it would come out as "\r\r\n".
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// The loaded string is itself the format, so it may hold no conversion other than one %s. The
// result is cut to 599 characters before its line ends are widened.
std::string Format(UINT id, const char* value) {
  char text[600];
  std::snprintf(text, sizeof text, LoadText(id).c_str(), value);
  return Lines(text);
}

// Byte alignment of the window means nothing to our windows: a plain class
// without cursor, brush or icon.
LPCSTR BorderlessClass() { return AfxRegisterWndClass(0); }

// Makes wnd a pop-up without caption or border owned by parent, centred on
// it, shown and painted at once.
BOOL CreateCentredPopup(CWnd* wnd, CWnd* parent) {
  // The 100 by 100 size is provisional: WM_CREATE is handled inside this call, where OnCreate
  // gives the window its picture's size. Centring therefore has to come afterwards.
  if (!wnd->CreateEx(0, BorderlessClass(), "", WS_POPUP, 0, 0, 100, 100, parent ? parent->m_hWnd : nullptr, nullptr))
    return FALSE;
  wnd->CenterWindow(parent);
  wnd->ShowWindow(SW_SHOWNORMAL);
  // Paints now instead of waiting for a message loop to deliver WM_PAINT.
  wnd->UpdateWindow();
  return TRUE;
}

}  // namespace

// --- About box ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KAboutDlg, CDialog)
ON_WM_PAINT()
ON_WM_CLOSE()
ON_COMMAND(IDC_SYSTEM_INFO, &KAboutDlg::OnSystemInfo)
ON_COMMAND(IDC_CREDITS, &KAboutDlg::OnCredits)
END_MESSAGE_MAP()

KAboutDlg::KAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT, parent) {}

BOOL KAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without its logo the box still shows its text and buttons.
  m_logo.LoadBitmap(IDB_ABOUT_LOGO);
  SetDlgItemText(IDC_VERSION_LINE, LoadText(IDS_VERSION_LINE).c_str());
  return TRUE;
}

void KAboutDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_logo.m_hObject) return;
  int width = 0, height = 0;
  GetBitmapSize(static_cast<HBITMAP>(m_logo.m_hObject), &width, &height);
  // The area is 18 pixels larger than the logo both ways, so a centred logo has a margin of 9 on
  // every side; a 200 by 100 logo gets 218 by 118.
  RECT area{0, 0, width + 18, height + 18};
  HDC offscreen = BeginOffscreenDraw(dc.m_hDC, &area);
  HDC target = offscreen ? offscreen : dc.m_hDC;
  if (offscreen) {
    // The buffer starts as the dialog's face.
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(offscreen, &area, face);
  }
  DrawTransparentBitmapCentered(target, &area, static_cast<HBITMAP>(m_logo.m_hObject), kLogoKey);
  if (offscreen) EndOffscreenDraw(dc.m_hDC, offscreen, TRUE);
}

void KAboutDlg::OnClose() {
  m_logo.DeleteObject();
  CDialog::OnClose();
}

void KAboutDlg::OnSystemInfo() {
  CDiagnosticsDialog dialog(this);
  dialog.DoModal();
}

void KAboutDlg::OnCredits() {
  // The credits run beside the about box. The pointer is not kept, because the window deletes
  // itself when it is destroyed.
  auto* credits = new KCreditsWnd;
  credits->Create(this);
}

// --- Credits -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KCreditsWnd, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL KCreditsWnd::Create(CWnd* parent) {
  if (CreateCentredPopup(this, parent)) return TRUE;
  // A window that never came has no close to delete it.
  if (!m_hWnd) delete this;
  return FALSE;
}

int KCreditsWnd::OnCreate(LPCREATESTRUCT cs) {
  if (!m_bitmap.LoadBitmap(IDB_CREDITS)) {
    ::MessageBoxA(nullptr, "Not Enough Memory to load Credits Bitmap", nullptr, MB_OK);
    return -1;
  }
  int width = 0, height = 0;
  GetBitmapSize(static_cast<HBITMAP>(m_bitmap.m_hObject), &width, &height);
  // The window keeps its corner and takes the picture's width but a fixed height; the rest of the
  // picture comes into view by scrolling.
  const RECT r = RectInParent(m_hWnd);
  ::MoveWindow(m_hWnd, r.left, r.top, width, kCreditsHeight, FALSE);
  m_rcPicture = RECT{0, 0, width, height};
  m_nHeight = height;
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!PrepareImage()) return -1;
  // One pixel row per tick makes about ten rows a second, so a picture 600 rows high runs for
  // about a minute.
  SetTimer(kCreditsTimer, 100, nullptr);
  return 0;
}

// Draws the whole picture once into a buffer, so that a scroll step is a plain copy. The window's
// device context is held until OnClose, which needs it to end the buffer.
BOOL KCreditsWnd::PrepareImage() {
  m_hWindowDC = ::GetDC(m_hWnd);
  if (!m_hWindowDC) return FALSE;
  m_hOffscreen = BeginOffscreenDraw(m_hWindowDC, &m_rcPicture);
  if (!m_hOffscreen) return FALSE;
  ::FillRect(m_hOffscreen, &m_rcPicture, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  DrawTransparentBitmapCentered(m_hOffscreen, &m_rcPicture, static_cast<HBITMAP>(m_bitmap.m_hObject), kPictureKey);
  m_nOffset = 0;
  return TRUE;
}

BOOL KCreditsWnd::ScrollStep() {
  // By now the last row has passed the top edge. SendMessage returns only after OnClose has
  // destroyed the window and PostNcDestroy has deleted this object, so no member may be touched
  // afterwards; FALSE keeps OnTimer from calling Invalidate.
  if (m_nOffset >= m_nHeight) {
    SendMessage(WM_CLOSE);
    return FALSE;
  }
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::BitBlt(m_hWindowDC, 0, 0, client.right, client.bottom, m_hOffscreen, 0, m_nOffset, SRCCOPY);
  ++m_nOffset;
  return TRUE;
}

// ScrollStep advances the offset after drawing, so the rows on screen start one before it: after a
// step drawn from row 5 the offset is 6, and painting starts from 5 again.
void KCreditsWnd::OnPaint() {
  CPaintDC dc(this);
  if (!m_hOffscreen) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::BitBlt(dc.m_hDC, 0, 0, client.right, client.bottom, m_hOffscreen, 0, m_nOffset > 0 ? m_nOffset - 1 : 0, SRCCOPY);
}

void KCreditsWnd::OnTimer(UINT_PTR id) {
  if (id != kCreditsTimer) return;
  if (ScrollStep()) Invalidate(FALSE);
}

void KCreditsWnd::OnLButtonDown(UINT, CPoint) { SendMessage(WM_CLOSE); }

// The order matters: the buffer ends while its window context is still held, and the context is
// released while the window still exists. DestroyWindow comes last because it leads to the
// deletion of this object.
void KCreditsWnd::OnClose() {
  if (m_hOffscreen) {
    EndOffscreenDraw(m_hWindowDC, m_hOffscreen, FALSE);
    m_hOffscreen = nullptr;
  }
  if (m_hWindowDC) {
    ::ReleaseDC(m_hWnd, m_hWindowDC);
    m_hWindowDC = nullptr;
  }
  KillTimer(kCreditsTimer);
  m_bitmap.DeleteObject();
  DestroyWindow();
}

// The window must therefore be made with new, never on the stack or as a member.
void KCreditsWnd::PostNcDestroy() { delete this; }

// --- Diagnostics -------------------------------------------------------------------------------

std::function<bool(const std::string&, KModuleInfo&)>& DiagnosticsModuleHook() {
  // Empty until someone assigns it; ReportEntry tests for that before calling.
  static std::function<bool(const std::string&, KModuleInfo&)> hook;
  return hook;
}

BEGIN_MESSAGE_MAP(CDiagnosticsDialog, CDialog)
END_MESSAGE_MAP()

CDiagnosticsDialog::CDiagnosticsDialog(CWnd* parent) : CDialog(IDD_DIAGNOSTICS, parent) {}

BOOL CDiagnosticsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Posted rather than called, so the filling runs from the message loop after initialisation is
  // over, and the focus FillReport sets is not overridden by the dialog's first focus.
  PostMessage(WM_COMMAND, kFillReport, 0);
  return TRUE;
}

BOOL CDiagnosticsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kFillReport:
      FillReport();
      return TRUE;
    case IDC_COPY:
      if (CWnd* edit = GetDlgItem(IDC_REPORT)) CopyEditText(edit->m_hWnd);
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

// Appends the text for one key. For example, key "&Text Files" with value "textin,3" gives the
// label "Text Files:", then the name "textin.DLL" unless "textin" is in the built-in list, then
// what the hook reports.
void CDiagnosticsDialog::ReportEntry(const char* key, const char* section, std::string& text) {
  // 1. The label: the key without its first "&", at most 18 characters.
  std::string label(key, strnlen(key, 71));
  if (size_t amp = label.find('&'); amp != std::string::npos) label.erase(amp, 1);
  if (label.size() > kLabelChars) label.resize(kLabelChars);
  text += label + ":\t";
  // 2.-3.
  char value[80] = "";
  GetIniString(section, key, "", value, sizeof value);
  // A leading comma means the entry names no module, so the label stands alone.
  if (value[0] == ',') {
    text += "\r\n";
    return;
  }
  if (!value[0]) {
    text += LoadText(12015) + "\r\n";
    return;
  }
  // 4. The module name.
  std::string name = value;
  // A bar takes precedence over a comma: "a,b|c" yields "a,b", while "a,b" yields "a".
  size_t end = name.find('|');
  if (end == std::string::npos) end = name.find(',');
  if (end != std::string::npos) name.resize(end);
  if (name.find('.') == std::string::npos) {
    std::string builtIn = "|" + LoadText(40268) + "|";
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string listUpper = builtIn;
    for (char& c : listUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The bars on both sides make this a whole-name match, so "ABC" is not found in "|ABCD|". An
    // empty name is ruled out because its "||" would match an empty list.
    if (!name.empty() && listUpper.find("|" + upper + "|") != std::string::npos) {
      // No line end is added here, so the loaded text has to bring its own.
      text += Lines(LoadText(40267));
      return;
    }
    name += ".DLL";
  }
  // 5.-7. The module's version and folder from its version record.
  text += name + "\t";
  KModuleInfo info;
  const auto& hook = DiagnosticsModuleHook();
  if (!hook || !hook(name, info)) {
    text += LoadText(12014);
  } else {
    text += (info.version.empty() ? LoadText(12013) : info.version) + "\t" + info.location;
  }
  text += "\r\n";
}

namespace {
// Carries two values through the single LPARAM of the enumeration. It lives on FillReport's stack,
// so it holds only while that call runs.
struct ReportWalk {
  const char* section;
  std::string* text;
};
int ReportKey(const char* key, LPARAM user) {
  auto* walk = reinterpret_cast<ReportWalk*>(user);
  CDiagnosticsDialog::ReportEntry(key, walk->section, *walk->text);
  return 0;
}
}  // namespace

void CDiagnosticsDialog::FillReport() {
  CWnd* edit = GetDlgItem(IDC_REPORT);
  if (!edit) {
    ::MessageBeep(0);
    return;
  }
  if (HFONT font = GetDialogFont()) edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Stops in dialog units for the three columns after the label: module name, version and folder.
  int tabs[3] = {80, 142, 200};
  edit->SendMessage(EM_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(tabs));
  std::string text;
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryCache(directory, sizeof directory, 0);
  text += Format(12018, directory);
  // The settings file's folder holds what the Windows folder held; the
  // system libraries live in /usr/lib.
  char ini[MAX_PATH] = "";
  GetIniFilePath(ini, sizeof ini);
  std::string settings = ini;
  if (size_t slash = settings.rfind('/'); slash != std::string::npos) settings.resize(slash);
  text += Format(12021, settings.c_str());
  text += Format(12022, "/usr/lib");
  BeginWaitCursor();
  for (const char* section : {"Libraries", "Open Filters", "Import Filters", "Export Worksheet", "Export Page LEAD"}) {
    text += Format(12016, section);
    ReportWalk walk{section, &text};
    EnumIniSectionKeys(section, ReportKey, reinterpret_cast<LPARAM>(&walk));
  }
  edit->SetWindowText(text.c_str());
  edit->SendMessage(EM_SETSEL, 0, 0);
  edit->SetFocus();
  EndWaitCursor();
}

// --- Splash ------------------------------------------------------------------------------------

int KSplashWnd::s_nTicks = 0;

BEGIN_MESSAGE_MAP(KSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

KSplashWnd*& KSplashWnd::Current() {
  static KSplashWnd* current = nullptr;
  return current;
}

void KSplashWnd::CloseCurrent() {
  // The constructor registers the object before it has a window, hence the test of m_hWnd.
  // SendMessage closes the splash before this returns.
  if (KSplashWnd* splash = Current(); splash && splash->m_hWnd) splash->SendMessage(WM_CLOSE);
}

KSplashWnd::KSplashWnd() { Current() = this; }

KSplashWnd::~KSplashWnd() {
  // A newer splash may have registered since, and it must stay registered.
  if (Current() == this) Current() = nullptr;
}

BOOL KSplashWnd::Create(CWnd* parent) {
  if (CreateCentredPopup(this, parent)) return TRUE;
  if (!m_hWnd) delete this;
  return FALSE;
}

int KSplashWnd::OnCreate(LPCREATESTRUCT cs) {
  HDC dc = ::GetDC(m_hWnd);
  // Colour depth is bits times planes: one plane of 24 bits gives 24, four planes of 1 bit give 4.
  // Without a device context 24 is assumed, which picks the full-colour picture.
  m_nColorDepth = dc ? ::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES) : 24;
  if (dc) ::ReleaseDC(m_hWnd, dc);
  m_nBitmapId = m_nColorDepth > 8 ? IDB_SPLASH : m_nColorDepth == 8 ? IDB_SPLASH_8BIT : IDB_SPLASH_MONO;
  if (!m_logo.LoadBitmap(m_nBitmapId)) {
    ::MessageBoxA(nullptr, "Not Enough Memory to Load Logo Bitmap", nullptr, MB_OK);
    return -1;
  }
  int width = 0, height = 0;
  GetBitmapSize(static_cast<HBITMAP>(m_logo.m_hObject), &width, &height);
  const RECT r = RectInParent(m_hWnd);
  ::MoveWindow(m_hWnd, r.left, r.top, width, height, FALSE);
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetTimer(kSplashTimer, 1000, nullptr);
  return 0;
}

void KSplashWnd::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // An 8-bit screen shows the 4-bit picture as it is; the others the logo
  // with its dark-green pixels left out.
  if (m_nColorDepth == 8) {
    HDC memory = ::CreateCompatibleDC(dc.m_hDC);
    HGDIOBJ old = ::SelectObject(memory, m_logo.m_hObject);
    ::BitBlt(dc.m_hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  } else {
    DrawTransparentBitmapCentered(dc.m_hDC, &client, static_cast<HBITMAP>(m_logo.m_hObject), kPictureKey);
  }
}

void KSplashWnd::OnTimer(UINT_PTR id) {
  if (id != kSplashTimer) return;
  // Counting from 0, three ticks raise the count and the fourth closes the window, about four
  // seconds after its creation. The close deletes this object, so nothing follows it.
  if (s_nTicks == 3) SendMessage(WM_CLOSE);
  else ++s_nTicks;
}

void KSplashWnd::OnLButtonDown(UINT, CPoint) { SendMessage(WM_CLOSE); }

void KSplashWnd::OnClose() {
  // Unregistered first, so CloseCurrent cannot reach a window that is already being taken down.
  if (Current() == this) Current() = nullptr;
  KillTimer(kSplashTimer);
  m_logo.DeleteObject();
  DestroyWindow();
}

void KSplashWnd::PostNcDestroy() { delete this; }
