// What the equation dialog tests share: the subsystem's resources, a
// settings file, a scripted UI driver and an engine holding one equation.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitWizard.h"
#include "foundation/Settings.h"
#include "guru_fixture.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace dialogs_test {

// The tests compare section texts and option values with this text exactly, so a change to a \r\n,
// the tolerance or the iterations also changes what they must expect.
inline constexpr const char* kGrowth =
    "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 2\r\nb = 0.4\r\n"
    "[Equation]\r\nf = a*exp(b*x)\r\nfit f to y\r\n[Constraints]\r\n[Options]\r\ntolerance=1e-10\r\n"
    "stepsize=100\r\niterations=200\r\n";

inline std::string Text(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthA(control);
  // One character more than the length leaves room for the terminator, which the resize below
  // drops again; an empty control gives an empty string.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

inline std::string Caption(HWND dialog) {
  char text[256] = {};
  GetWindowTextA(dialog, text, sizeof text);
  return text;
}

inline std::vector<std::string> Items(HWND dialog, int id, bool combo) {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessageA(dialog, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  // An error count is negative, so a missing list gives an empty vector.
  for (LRESULT i = 0; i < n; ++i) {
    char buffer[512] = {};
    SendDlgItemMessageA(dialog, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(buffer));
    out.push_back(buffer);
  }
  return out;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    // Resources are registered once per process, but the item factories on every SetUp, because
    // TearDown takes the curve fit factory away.
    static bool registered = false;
    if (!registered) RegisterEquationResources(GetModuleHandleA(nullptr));
    registered = true;
    RegisterEquationItems();
    vennora::curvefit::CfCreateEngine(&engine_, nullptr, 1);
    vennora::curvefit::CfSetText(engine_, kGrowth);
  }
  void TearDown() override {
    // Notebooks are destroyed while the engine and the item factory still exist.
    notebooks_.clear();
    vennora::curvefit::CfDestroyEngine(engine_, 0);
    KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  }
  KNotebookDoc& NewNotebook() {
    notebooks_.push_back(std::make_unique<KNotebookDoc>());
    KNotebookDoc& doc = *notebooks_.back();
    // The unique_ptr owns the document; with auto-delete on, closing it would delete it a second
    // time.
    doc.m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc.OnNewDocument());
    return doc;
  }

  guru_test::SettingsFile settings_;
  platform::ScriptedUiDriver ui_;
  // Declared after ui_, which it refers to, so it is destroyed first.
  platform::ScopedUiDriver scope_{ui_};
  vennora::curvefit::CfEngine* engine_ = nullptr;
  std::vector<std::unique_ptr<KNotebookDoc>> notebooks_;
};

}  // namespace dialogs_test
