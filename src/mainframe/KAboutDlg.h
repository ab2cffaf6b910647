// The About box with its logo and version line, the credits window that
// scrolls the credits picture upward, the diagnostics report of the modules
// the settings file names, and the splash window shown while the program
// starts.
#pragma once

#include <functional>
#include <string>

#include "platform/afx/afxwin.h"

constexpr UINT IDD_ABOUT = 100;
constexpr UINT IDD_DIAGNOSTICS = 306;
constexpr UINT IDB_CREDITS = 304;
constexpr UINT IDB_ABOUT_LOGO = 305;
constexpr UINT IDB_SPLASH = 306;
constexpr UINT IDB_SPLASH_8BIT = 307;
constexpr UINT IDB_SPLASH_MONO = 139;
constexpr UINT kCreditsTimer = 2;
constexpr UINT kSplashTimer = 2;
constexpr int kCreditsHeight = 350;

class KAboutDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KAboutDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnPaint();
  void OnClose();
  void OnSystemInfo();
  void OnCredits();

  CBitmap m_logo;
};

class KCreditsWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  // Makes the window over parent; FALSE (and the object deleted) on failure.
  BOOL Create(CWnd* parent);
  int OnCreate(LPCREATESTRUCT cs);
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnClose();
  void OnPaint();
  void PostNcDestroy() override;
  // Shows the next row; FALSE (after closing) when the picture has passed.
  BOOL ScrollStep();

  CBitmap m_bitmap;
  RECT m_rcPicture{};
  HDC m_hOffscreen = nullptr;
  HDC m_hWindowDC = nullptr;
  LONG m_nOffset = 0;
  LONG m_nHeight = 0;

 private:
  BOOL PrepareImage();
};

// Where a module the settings file names is found: its version text and
// folder. The application answers from its linked modules' version records.
struct KModuleInfo {
  std::string version;
  std::string location;
};
std::function<bool(const std::string& name, KModuleInfo& info)>& DiagnosticsModuleHook();

class CDiagnosticsDialog : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit CDiagnosticsDialog(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void FillReport();
  // The report line of one key (without the line end when the module is a
  // built-in filter); appended to text.
  static void ReportEntry(const char* key, const char* section, std::string& text);
};

class KSplashWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  KSplashWnd();
  ~KSplashWnd() override;
  BOOL Create(CWnd* parent);
  int OnCreate(LPCREATESTRUCT cs);
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnClose();
  void OnLButtonDown(UINT flags, CPoint point);
  void PostNcDestroy() override;

  // The one splash window, null when there is none.
  static KSplashWnd*& Current();
  // Closes the splash window when there is one (before a message box).
  static void CloseCurrent();

  CBitmap m_logo;
  int m_nColorDepth = 0;
  UINT m_nBitmapId = 0;
  static int s_nTicks;
};
