/*
 * Reads single lines from a text file and shows them in a dialog, keeping the reading position in
 * the settings between showings. The constructor opens the file, checks its time stamp to see
 * whether the stored position still holds, and reads the first tip before a window exists.
 * ReadNextTip moves the shared stream on and fills m_strTip, which the data exchange then carries
 * to the control. The destructor saves the stream's position, so the stream stays open as long as
 * the dialog object lives.
 */
#include "mainframe/CTipDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "foundation/Settings.h"
#include "platform/core/winbase.h"

namespace {

constexpr const char* kSection = "Tip";

std::string LoadText(UINT id) {
  char buf[512] = "";
  ::LoadStringA(AfxGetResourceHandle(), id, buf, sizeof buf);
  return buf;
}

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  size_t slash = p.find_last_of("/\\");
  // A path without a slash, the empty one included, falls back to the current directory.
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

bool IsTipLine(const char* line) {
  return line[0] != ' ' && line[0] != '\t' && line[0] != '\n' && line[0] != '\r' && line[0] != ';' && line[0];
}

}  // namespace

BEGIN_MESSAGE_MAP(CTipDlg, CDialog)
ON_COMMAND(1002, &CTipDlg::OnNextTip)
END_MESSAGE_MAP()

LRESULT CTipPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Claiming the erase as done leaves the background to WM_PAINT, which fills it white itself.
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc) {
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    if (m_bHeading) {
      // "Did you know..." on one line, centred in the strip's height.
      std::string heading = LoadText(IDS_DID_YOU_KNOW);
      r.left += 8;
      ::DrawTextA(dc, heading.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
      char text[1024] = "";
      ::GetWindowTextA(m_hWnd, text, sizeof text);
      ::DrawTextA(dc, text, -1, &r, DT_LEFT | DT_WORDBREAK);
    }
    ::SelectObject(dc, oldFont);
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// One flag for the whole program; the constructor reads it to pick the file, so it must be set
// before a dialog is made.
bool& CTipDlg::CombinedEdition() {
  static bool combined = false;
  return combined;
}

CTipDlg::CTipDlg(CWnd* parent, const char* directory) : CDialog(IDD_TIP, parent) {
  // The setting is stored inverted: 0 or a missing entry ticks the box, and OnOK writes 0 for a
  // ticked one.
  m_bStartup = GetIniInt(kSection, "StartUp", 0) == 0;
  long position = GetIniInt(kSection, "FilePos", 0);
  std::string path = (directory ? std::string(directory) : ProgramDirectory()) + "/" +
                     (CombinedEdition() ? "combotips.txt" : "tips.txt");
  m_pStream = std::fopen(path.c_str(), "r");
  if (!m_pStream) {
    m_strTip = LoadText(IDS_TIP_FILE_ABSENT).c_str();
    return;
  }
  struct stat info {};
  if (::fstat(::fileno(m_pStream), &info) == 0) {
    char stamp[64] = "";
    // The status change time also moves when the file is renamed or its permissions change, so
    // that too restarts the tips.
    time_t t = info.st_ctime;
    if (const char* text = std::ctime(&t)) std::snprintf(stamp, sizeof stamp, "%s", text);
    size_t n = std::strlen(stamp);
    while (n && (stamp[n - 1] == '\n' || stamp[n - 1] == ' ')) stamp[--n] = 0;
    char stored[64] = "";
    GetIniString(kSection, "TimeStamp", "", stored, sizeof stored);
    if (std::strcmp(stored, stamp) != 0) {
      position = 0;
      WriteIniString(kSection, "TimeStamp", stamp);
    }
  }
  // A position past the end does not fail here: fseek accepts it, and ReadNextTip then wraps round
  // to the start.
  if (position < 0 || std::fseek(m_pStream, position, SEEK_SET) != 0) {
    ::MessageBoxA(nullptr, LoadText(IDS_TIP_FILE_TROUBLE).c_str(), nullptr, MB_OK);
    return;
  }
  ReadNextTip();
}

CTipDlg::~CTipDlg() {
  if (m_pStream) {
    WriteIniInt(kSection, "FilePos", static_cast<int32_t>(std::ftell(m_pStream)), 1);
    std::fclose(m_pStream);
  }
}

bool CTipDlg::ReadNextTip() {
  if (!m_pStream) return false;
  char line[1000];
  bool rewound = false;
  for (;;) {
    if (!std::fgets(line, sizeof line, m_pStream)) {
      // End of the file: once round to its start. A second end in the same
      // search means the file holds no tip at all.
      if (rewound) {
        m_strTip = "";
        return false;
      }
      rewound = true;
      // Seeking also clears the stream's end-of-file mark, so fgets can read again.
      if (std::fseek(m_pStream, 0, SEEK_SET) != 0) {
        ::MessageBoxA(nullptr, LoadText(IDS_TIP_FILE_TROUBLE).c_str(), nullptr, MB_OK);
        return false;
      }
      continue;
    }
    if (IsTipLine(line)) {
      m_strTip = line;
      return true;
    }
  }
}

void CTipDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, 1001, m_bStartup);
  DDX_Text(dx, 1004, m_strTip);
}

BOOL CTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_heading.SubclassDlgItem(1000, this);
  m_text.SubclassDlgItem(1004, this);
  if (!m_pStream)
    if (CWnd* next = GetDlgItem(1002)) next->EnableWindow(FALSE);
  return TRUE;
}

void CTipDlg::OnNextTip() {
  // UpdateData(FALSE) writes both fields and would reset the check box to m_bStartup. The user's
  // unconfirmed tick is therefore read first and put back afterwards.
  HWND box = ::GetDlgItem(m_hWnd, 1001);
  LRESULT checked = box ? ::SendMessageA(box, BM_GETCHECK, 0, 0) : m_bStartup;
  ReadNextTip();
  UpdateData(FALSE);
  if (box) ::SendMessageA(box, BM_SETCHECK, static_cast<WPARAM>(checked), 0);
}

void CTipDlg::OnOK() {
  // The base call brings the check box into m_bStartup, so the setting has to be written after it.
  CDialog::OnOK();
  WriteIniInt(kSection, "StartUp", m_bStartup ? 0 : 1, 1);
}

