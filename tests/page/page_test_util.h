// A page made and destroyed around each test, with a leak check on the
// engine's object table.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engines/page/page.h"

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = PageObjectCount();
    page_ = PageCreatePage();
    ASSERT_NE(page_, 0u);
  }
  void TearDown() override {
    if (page_) {
      EXPECT_EQ(PageDestroyPage(page_), PAGE_OK);
    }
    EXPECT_EQ(PageObjectCount(), before_) << "objects left behind";
  }
  PAGEHANDLE NewGraph(LONG type = 1, LONG plotType = 1) {
    EXPECT_EQ(PageSetPageAttribute(page_, 277, (plotType << 16) | type), PAGE_OK);
    return static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  }
  PAGEHANDLE CurrentPlot(PAGEHANDLE graph) {
    return static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0));
  }
  std::string Text(PAGEHANDLE h, LONG id) {
    char buf[PAGE_TEXT_CHARS];
    EXPECT_EQ(PageGetObjectAttribute(h, id, reinterpret_cast<PAGEVALUE>(buf)), PAGE_OK);
    return buf;
  }
  static PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

  PAGEHANDLE page_ = 0;
  size_t before_ = 0;
};

// The page saved and read into another page gives the same dump.
inline void ExpectReloadedWhole(PAGEHANDLE page) {
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(page, &bytes, 0), PAGE_OK);
  PAGEHANDLE other = PageCreatePage();
  EXPECT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
  EXPECT_EQ(PageDumpText(other), PageDumpText(page));
  PageDestroyPage(other);
}
