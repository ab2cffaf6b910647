// A page window holding one graph of the given type on a 4 by 4 in area
// around the page's centre, in inches, with the dialogs' answers scripted.
#pragma once

#include <gtest/gtest.h>

#include "engines/page/page.h"
#include "platform/core/uidriver.h"

class GraphPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    SendMessageA(window_, PM_SETUNIT, 1, PAGE_UNIT_INCH);
    page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    PageSetPageAttribute(page_, 277, (1 << 16) | 1);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0));
    RECT r{-2000, 2000, 2000, -2000};
    PageSetObjectAttribute(graph_, 11, reinterpret_cast<PAGEVALUE>(&r));
  }
  void TearDown() override { PageDestroyWindow(window_); }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0, graph_ = 0;
};
