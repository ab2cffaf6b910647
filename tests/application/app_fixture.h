// The application started as the program starts it, headless, for the
// tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "application/KRQVNotebookApp.h"
#include "foundation/Settings.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace fs = std::filesystem;

// Whatever an earlier run left under the name is deleted first, so two callers must not share a
// name. With VENNORA_TEST_TMP unset, "DesktopFiles" gives /tmp/application_tests/DesktopFiles.
inline std::string Scratch(const std::string& name) {
  const char* base = std::getenv("VENNORA_TEST_TMP");
  fs::path p = fs::path(base ? base : "/tmp/application_tests") / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

inline void DrainQueue() {
  MSG msg;
  // Messages are removed but not dispatched, so work posted to a window is dropped, not run.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// An application started as the program starts it, headless, with its own
// settings file, running-copy folder and gallery place.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ini_ = dir_ + "/vennora.INI";
    // extraIni_ continues the [Application] section unless it opens its own, and must be set
    // before SetUp runs.
    std::ofstream(ini_) << "[Application]\nGraph Gallery File=" << dir_ << "/gallery.KGG\n" << extraIni_;
    ResetIniFilePathForTesting();
    setenv("VENNORA_CONFIG_DIR", dir_.c_str(), 1);
    app_ = std::make_unique<KRQVNotebookApp>();
    ini_ = dir_ + "/" + platform::ProgramBaseName() + ".INI";
    fs::copy_file(dir_ + "/vennora.INI", ini_, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // A test that calls ExitInstance itself clears started_ to avoid a second call; after
    // File/Exit m_pMainWnd is null and only ExitInstance remains.
    if (started_) {
      if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) {
        app_->CloseAllDocuments(TRUE);
        app_->m_pMainWnd->DestroyWindow();
      }
      app_->ExitInstance();
    }
    DrainQueue();
    app_.reset();
    ResetIniFilePathForTesting();
  }
  BOOL Start(std::vector<const char*> args = {}) {
    std::vector<const char*> argv = {"vennora"};
    argv.insert(argv.end(), args.begin(), args.end());
    app_->SetCommandLine(static_cast<int>(argv.size()), argv.data());
    // Set before InitInstance, so a start that fails is still wound up by TearDown.
    started_ = true;
    return app_->InitInstance();
  }
  std::string dir_, ini_, extraIni_;
  std::unique_ptr<KRQVNotebookApp> app_;
  bool started_ = false;
  platform::ScriptedUiDriver ui_;
  // Declared after ui_, so it is destroyed first and never outlives the driver it refers to.
  platform::ScopedUiDriver scope_{ui_};
};
