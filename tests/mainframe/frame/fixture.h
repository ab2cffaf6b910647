// A small application around the main frame: the frame's resources and the
// tests' menu, a worksheet-like document type, and a settings file of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Settings.h"
#include "mainframe/KMainFrame.h"
#include "platform/core/afxprofile.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

void RegisterFrameTestResources(HINSTANCE module);

namespace frametest {

std::string TmpPath(const std::string& name);
// The settings file's text.
std::string IniText();

class SheetDoc : public CDocument {
  DECLARE_DYNCREATE(SheetDoc)
};
class SheetView : public CView {
  DECLARE_DYNCREATE(SheetView)
 public:
  void OnDraw(CDC* dc) override;
};
class SheetChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(SheetChild)
};

class FrameApp : public CWinApp {
  DECLARE_MESSAGE_MAP()
 public:
  FrameApp() : CWinApp("Vennora") {}
  BOOL InitInstance() override;
  KMainFrame* Frame() const { return static_cast<KMainFrame*>(m_pMainWnd); }
  // Help topics asked for, in order (no help viewer runs).
  void WinHelp(DWORD_PTR data, UINT) override { helped.push_back(data); }
  std::vector<DWORD_PTR> helped;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Closes the frame as the user does and starts the application again.
  void Restart();
  void Start();
  void Close();
  CMDIChildWnd* NewChild();
  KMainFrame* frame() const { return app_->Frame(); }
  platform::ScriptedUiDriver driver_;
  std::unique_ptr<platform::ScopedUiDriver> scope_;
  std::unique_ptr<FrameApp> app_;
  std::string ini_;
};

}  // namespace frametest
