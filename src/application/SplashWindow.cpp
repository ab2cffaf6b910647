// The logo window at start-up: shown over the main frame while the program
// comes up, gone after about four seconds, at a click, or before the first
// message box so that no question is hidden behind it.
#include "application/KRQVNotebookApp.h"
#include "mainframe/KAboutDlg.h"
#include "platform/core/uidriver.h"

namespace {

// Stands in front of the UI driver while a splash may be up: every message
// box, whoever asks for it, closes the splash first. Forwards everything
// else unchanged.
class SplashClosingDriver : public platform::UiDriver {
 public:
  platform::UiDriver* inner = nullptr;
  int ShowMessageBox(const platform::MessageBoxRecord& box) override {
    KSplashWnd::CloseCurrent();
    return inner->ShowMessageBox(box);
  }
  void Beep(UINT type) override { inner->Beep(type); }
  void RunDialog(platform::DialogRecord& dialog) override { inner->RunDialog(dialog); }
  void RunCommonDialog(platform::CommonDialogRecord& dialog) override { inner->RunCommonDialog(dialog); }
  UINT TrackPopupMenu(platform::PopupMenuRecord& menu) override { return inner->TrackPopupMenu(menu); }
};

SplashClosingDriver& ClosingDriver() {
  static SplashClosingDriver driver;
  return driver;
}

}  // namespace

KSplashWnd* KRQVNotebookApp::GetSplashWnd() const { return KSplashWnd::Current(); }

void KRQVNotebookApp::ShowSplash(CWnd* frame) {
  CloseSplash();
  SplashClosingDriver& driver = ClosingDriver();
  if (&platform::CurrentUiDriver() != &driver) {
    driver.inner = &platform::CurrentUiDriver();
    platform::SetUiDriver(&driver);
  }
  // A logo that cannot be loaded has shown its message; the start goes on.
  (new KSplashWnd)->Create(frame);
}

void KRQVNotebookApp::CloseSplash() { KSplashWnd::CloseCurrent(); }

void KRQVNotebookApp::RaiseSplash() {
  // The main window shown after it went above it: a new logo window (the
  // tick count goes on, so it still goes about four seconds after the
  // first) is on top again.
  KSplashWnd* splash = KSplashWnd::Current();
  if (!splash || !splash->m_hWnd || !splash->IsWindowVisible() || !m_pMainWnd) return;
  splash->SendMessage(WM_CLOSE);
  (new KSplashWnd)->Create(m_pMainWnd);
}

void KRQVNotebookApp::ReleaseSplash() {
  CloseSplash();
  SplashClosingDriver& driver = ClosingDriver();
  if (&platform::CurrentUiDriver() == &driver) platform::SetUiDriver(driver.inner);
}
